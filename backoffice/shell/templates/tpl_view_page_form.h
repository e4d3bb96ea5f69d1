#pragma once

#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_view_form.h"

class QFrame;
class QTabWidget;

// The view laid out on pages: Prev/Next, Enter on the last field of a page goes on to the next
// visible page and from the last one back to page 0.
class TTPLViewPageForm : public TTPLViewForm
{
public:
    explicit TTPLViewPageForm(QWidget *owner = nullptr);

    void NFormCreate() override;
    void FocusRecordPanel() override;
    void ShowPanel(int panel) override;
    void UpdateButtons() override;
    void SetMode(int mode) override;

    int VisiblePageCount() const;
    // Registers a page's scroll box so that leaving it runs FScrollBox0Exit.
    void WatchScrollBox(QScrollArea *box);

    void FPrevButtonClick();
    void FNextButtonClick();
    void FPageControlChange();
    void FPageControlChanging();
    void FScrollBox0Exit();

    QPushButton *FPrevButton;
    QPushButton *FNextButton;
    QTabWidget *FPageControl;
    QWidget *FTab0;
    QFrame *FBevel0;
    TNPanel *FTopPanel0;
    QScrollArea *FScrollBox0;
    QWidget *FContent0; // descendants add the fields of page 0 here

protected:
    QScrollArea *ActiveScrollBox() const override;
    void selectPage(bool forward);

    bool FPageChanging = false;
    bool FInScrollBoxExit = false;
    QList<QScrollArea *> FWatched;
    // Ends the focus watch before the widgets are freed (the focus moves then).
    TTPLHandlerScope FHandlers;
};

#pragma once

#include "shell/templates/tpl_detail_fixed_form.h"

class QTabWidget;

// The fixed detail with its record on the pages of FPageControl: each page is validated by
// ValidatePage (never BeforeApply), Enter on the last field of a page moves to the next, on the
// last page applies.
class TTPLDetailFixedPageForm : public TTPLDetailFixedForm
{
public:
    explicit TTPLDetailFixedPageForm(QWidget *owner = nullptr);

    void NFormCreate() override;

    // Hooks.
    void ValidateBeforeApply() override;
    void UpdateButtons() override;
    void SetMode(quint8 mode) override;
    QScrollArea *GetRecordScrollBox() override;
    virtual void ValidatePage(TNQuery *dataSet, int pageIndex);

    // Other operations.
    void SelectPage(bool forward);
    // Binds a further page's scroll box to FScrollBox0Exit.
    void BindScrollBoxExit(QScrollArea *scrollBox);

    // Event handlers.
    void FScrollBox0Exit();
    void FPageControlChanging();
    void FPageControlChange();

    TNSpeedButton *FPrevButton, *FNextButton;
    QTabWidget *FPageControl = nullptr;
    QWidget *FTab0;
    TNPanel *FTopPanel0;
    QFrame *FBBevel;
    QScrollArea *FScrollBox0;
    TNPanel *FManUnitPanel_;
    QLabel *FManUnitLabel_;
    TNKeyDBEdit *FManEditUnit_;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void ManFillUnit() override;

private:
    bool FPageChanging = false;
    bool FValidatingPages = false;
};

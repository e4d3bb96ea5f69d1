#pragma once

#include "shell/templates/tpl_data_form.h"

#include <QString>

#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class TNImage;
class TNKeyEdit;
class TNKeyProvider;
class TNQuery;
class TNStoredProc;

// A read-only view of FQV_, found from a search panel (or opened at creation without one).
// The dataset's state decides the mode: inactive shows the search panel, browse the view.
class TTPLViewForm : public TTPLDataForm
{
public:
    explicit TTPLViewForm(QWidget *owner = nullptr);
    ~TTPLViewForm() override;

    void NFormCreate() override;
    void ShowWait(bool show) override;
    void QueryClose(QObject *sender, bool &canClose) override;

    // Hooks, in slot order.
    virtual void FocusRecordPanel();
    virtual void OpenView();
    virtual void ShowPanel(int panel);
    virtual void ScrollTopAndFocus(bool focus);
    virtual void FocusFirstEdit();
    virtual void SearchAgain(bool refresh);
    virtual void SearchRecord();
    virtual void CloseView();
    virtual void UpdateButtons();
    virtual void SetMode(int mode);
    virtual void HandleScrollKey(int key, Qt::KeyboardModifiers shift);

    bool HasRecord() const { return FHasRecord; }
    QString WaitText() const { return FWaitText; }
    void SetWaitText(const QString &text) { FWaitText = text; }

    // Handlers.
    void FSearchButtonClick();
    void FSearchSubPanelEnter();
    void FDataSourceStateChange();
    void FQV_AfterOpen();
    void FQV_AfterClose();

    TNQuery *FQV_;
    TNKeyProvider *FKV;
    std::unique_ptr<TNStoredProc> FSP_; // created by a descendant with its procedure's name
    TNPanel *FButtonsPanel;
    QPushButton *FSearchButton;
    TNPanel *FSearchPanel;
    TNPanel *FUnitPanel;
    QLabel *FUnitLabel;
    TNKeyEdit *FEditUnit;
    TNPanel *FSearchSubPanel;
    TNImage *FImage;
    TNPanel *FSubConteinerPanel;
    QScrollArea *FViewScrollBox;
    QWidget *FViewContent; // descendants add their view fields here
    TNKeyProvider *FKeyUnit;
    TNQuery *FQA_;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // The scroll box that holds the view (the active page's in the page variant).
    virtual QScrollArea *ActiveScrollBox() const;

    // Settings, set by descendants before the inherited NFormCreate.
    bool FUseUnit = false;
    bool FUseSearchPanel = false;

    QString FWaitText;
    bool FHasRecord = false;
    bool FSingleUnit = false;
    int FScrollStep = 8;
};

#pragma once

#include "core/db/ndataset.h"
#include "shell/templates/tpl_data_form.h"
#include "shell/templates/tpl_man_core.h"

class QLabel;
class QScrollArea;
class QTabWidget;
class TNKeyEdit;
class TNKeyProvider;
class TNSpeedButton;

// The settings that exist once per business unit: the search panel asks for the unit only, the
// unit's one parameter row is opened (a unit without its row starts inserting it at once), and
// saved in one transaction with its audit entry. No New and no Delete.
class TTPLManParamForm : public TTPLDataForm, protected TTPLManHost
{
public:
    explicit TTPLManParamForm(QWidget *owner = nullptr);
    ~TTPLManParamForm() override;

    void NFormCreate() override;
    void LoadResources() override;
    void QueryClose(QObject *sender, bool &canClose) override;

    // Hooks, in slot order.
    virtual void ScrollTopAndFocus(bool focus);
    void ExecuteAction(quint8 action) override; // 0 insert, 1 search, 3 edit, 5 cancel, 6 apply
    virtual void SearchRecord();
    void CloseRecord() override;
    void CloseDetails() override;
    virtual void UpdateButtons();
    virtual void BeforeApply(TNQuery *dataSet);
    void SetMode(quint8 mode) override; // 0 insert, 1 search, 2 browse, 3 edit
    bool FillAuditInfo(TArchLogInfo &info) override;

    // Other operations.
    int GetState() const { return FMan.GetState(); } // 0 inactive, 1 browse, 2 edit, 3 insert
    void OpenEmpty(bool force) override;
    void ShowUnitName();
    void UpdateUnitPanel();
    void SelectPage(bool forward);
    QScrollArea *GetActiveScrollBox() const;
    bool WriteAudit(quint8 kind, const QString &keyText);
    const TTPLManCore &Man() const { return FMan; }
    QList<TNQuery *> &ApplyList() { return FMan.ApplyList; }
    QStringList &PreSQL() { return FMan.PreSQL; }
    QStringList &PostSQL() { return FMan.PostSQL; }

    // Event handlers.
    void FDataSourceStateChange();
    void FQM_AfterOpen();
    void FSearchSubPanelEnter();
    void FScrollBox0Exit();
    void FPageControlChanging();
    void FPageControlChange();

    TNQuery *FQM_;
    TNUpdateSQL FUpdateQM;
    TNQuery *FQA_;
    TNKeyProvider *FKeyUnit;
    TNQuery *FQU_;
    TNPanel *FButtonsPanel;
    TNSpeedButton *FCancelButton, *FApplyButton, *FSearchButton, *FEditButton, *FPrevButton,
        *FNextButton, *FReportButton;
    TNPanel *FSearchPanel;
    TNPanel *FUnitPanel;
    QLabel *FUnitLabel;
    TNKeyEdit *FEditUnit;
    TTPLFocusStrip *FSearchSubPanel;
    QLabel *FSearchPanelImage;
    TNPanel *FDetailClientPanel;
    TNPanel *FDetailPanel;
    QLabel *FDetailImage;
    QLabel *FUnitNameLabel;
    TNPanel *FStatusPanel;
    QLabel *FStatusLabel;
    QLabel *FStatusValueLabel;
    QTabWidget *FPageControl = nullptr;
    QWidget *Tab0;
    QScrollArea *FScrollBox0;

    // Unit texts.
    QString SInsert, SEdit, SBrowse, SCancel, SIsDataOk;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void CheckRecordExists() override {}
    bool GenerateKey(QString &, QString &) override { return false; }
    void ManApplyChecks() override;
    void ManFillUnit() override {}

    TTPLManCore FMan;

private:
    void focusPageIfUnfocused();
    bool FPageChanging = false;
};

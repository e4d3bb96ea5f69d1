#pragma once

#include "core/db/ndataset.h"
#include "shell/templates/tpl_data_form.h"
#include "shell/templates/tpl_man_core.h"
#include "shell/templates/tpl_record_owner.h"
#include "shell/templates/tpl_record_panel.h"

class QLabel;
class TNKeyEdit;
class TNKeyProvider;
class TNSpeedButton;

// The single-record maintenance template: search a record, browse, insert, edit or delete it,
// saved with its details in one transaction, with an optional generated key, an audit entry per
// saved change and a permission mask over New, Edit and Delete. Descendants put their search
// edits into FSearchPanel and their record edits into FManScrollBox's widget, give FQM_ its SQL
// and fields, FUpdateQM its statements, FKeyInfo its key list, and override SearchRecord.
class TTPLManForm : public TTPLDataForm,
                    public TTPLRecordPanel,
                    public TTPLRecordOwner,
                    protected TTPLManHost
{
public:
    explicit TTPLManForm(QWidget *owner = nullptr);
    ~TTPLManForm() override;

    void NFormCreate() override;
    void LoadResources() override;
    void QueryClose(QObject *sender, bool &canClose) override;

    // Hooks, in slot order.
    void CheckRecordExists() override;
    virtual void ScrollTopAndFocus(bool focus);
    void ExecuteAction(quint8 action) override;
    void OpenEmpty(bool force) override;
    virtual void SearchRecord();
    void CloseRecord() override;
    void CloseDetails() override;
    virtual void UpdateButtons();
    virtual void BeforeApply(TNQuery *dataSet);
    void SetMode(quint8 mode) override;
    virtual void HandleScrollKey(int key, Qt::KeyboardModifiers shift);
    virtual void DataChanged();
    bool FillAuditInfo(TArchLogInfo &info) override;
    bool GenerateKey(QString &key, QString &checkDigit) override;

    // Event handlers.
    void NFormChildKeyPressed(int key, Qt::KeyboardModifiers shift);
    void NFormKeyDown(int key, Qt::KeyboardModifiers shift);
    void FSearchSubPanelEnter();
    void FStatusPanelEnter();
    void FDataSourceStateChange();
    void FDataSourceDataChange();

    bool UpdateUnitPanels();
    bool WriteAudit(quint8 kind, const QString &keyText);
    int GetState() const { return FMan.GetState(); }
    bool MayChangeRecord() override;

    // Settings (descendants set them in their create handler).
    TTPLManSettings &Settings() { return FMan.Settings; }
    bool AutoKey() const { return FMan.Settings.AutoKeyMode == 1; }
    void SetAutoKey(bool value) { FMan.Settings.AutoKeyMode = value ? 1 : 0; }
    QList<TNQuery *> &ApplyList() { return FMan.ApplyList; }
    QStringList &PreSQL() { return FMan.PreSQL; }
    QStringList &PostSQL() { return FMan.PostSQL; }
    const TTPLManCore &Man() const { return FMan; }

    TNQuery *FQM_;
    TNUpdateSQL FUpdateQM;
    TNKeyProvider *FKeyInfo;
    TNKeyProvider *FKeyUnit;
    TNQuery *FQA_;
    TNPanel *FButtonsPanel;
    TNSpeedButton *FEditButton, *FNewButton, *FDeleteButton, *FCancelButton, *FApplyButton,
        *FSearchButton, *FPrintButton;
    TNPanel *FSearchPanel;
    TNPanel *FUnitPanel;
    QLabel *FUnitLabel;
    TNKeyEdit *FEditUnit;
    TTPLFocusStrip *FSearchSubPanel;

    // Unit texts.
    QString SConfirmHeader, SInfoHeader, SInsert, SEdit, SBrowse, SSearch, SCommited, SCannotDelete,
        SEmpty, SConfirmCancel, SConfirmDelete, SConfirmCommit, SSeqError;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void ManApplyChecks() override;
    void ManFillUnit() override;

    TTPLManCore FMan;

private:
    QString keyFieldNames() const;
    bool recordHasFocus() const;
};

// The single-panel maintenance template; adds nothing to TTPLManForm.
class TTPLManSingleForm : public TTPLManForm
{
public:
    explicit TTPLManSingleForm(QWidget *owner = nullptr);
};

#pragma once

#include "core/db/ndataset.h"
#include "shell/templates/tpl_data_form.h"
#include "shell/templates/tpl_man_core.h"

#include <QStringList>
#include <QVariant>

class QFrame;
class QLabel;
class QScrollArea;
class TNDBGrid;
class TNKeyDBEdit;
class TNKeyProvider;
class TNSpeedButton;

// The rows fixed to one parent record, maintained in a modal form of their own: a read-only
// grid of the rows, a record panel for the current row; every saved or deleted row is applied
// at once in a transaction of this form, with its generated key and its audit entry.
class TTPLDetailFixedForm : public TTPLDataForm, protected TTPLManHost
{
public:
    explicit TTPLDetailFixedForm(QWidget *owner = nullptr);
    ~TTPLDetailFixedForm() override;

    void NFormCreate() override;
    void LoadResources() override;
    void QueryClose(QObject *sender, bool &canClose) override;

    // Hooks, in slot order.
    virtual void ValidateBeforeApply();
    virtual void SetMasterKeys(const QStringList &values);
    virtual void ScrollTopAndFocus(bool focus);
    virtual void FocusFirstEdit();
    void ExecuteAction(quint8 action) override; // 0 new, 2 edit, 3 delete, 4 cancel, 5 apply
    virtual void CloseDataSet();
    virtual void UpdateButtons();
    virtual void BeforeApply(TNQuery *dataSet);
    void SetMode(quint8 mode) override; // 0 insert, 1 browse, 2 edit
    virtual void HandleScrollKey(int key, Qt::KeyboardModifiers shift);
    virtual void InitNewRecord(const QVariant &masterKey);
    virtual void DataChanged();
    virtual QScrollArea *GetRecordScrollBox();
    bool GenerateKey(QString &key, QString &checkDigit) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // Other operations.
    // MasterKey: one value or a QVariantList in parameter order.
    void OpenDetail(const QVariant &masterKey, const QStringList &values);
    int GetState() const { return FMan.GetState(); } // 0 inactive, 1 browse, 2 edit, 3 insert
    bool IsEmpty() const { return !FQD_->Active() || FQD_->IsEmpty(); }
    void ClearSQLLists();
    void SetStatusVisible(bool visible);
    bool WriteAudit(quint8 kind, const QString &keyText);
    QVariant MasterKey() const { return FMasterKey; }
    const TTPLManCore &Man() const { return FMan; }

    // Event handlers.
    void FStatusPanelEnter();
    void FDataSourceStateChange();
    void FDataSourceDataChange();
    void NFormChildKeyPressed(int key, Qt::KeyboardModifiers shift);
    void NFormKeyDown(int key, Qt::KeyboardModifiers shift);

    // Settings (UnitScoped before the inherited create handler, the others after it).
    TTPLManSettings &Settings() { return FMan.Settings; }
    bool ContinuousInsert = false;
    QList<TNQuery *> &ApplyList() { return FMan.ApplyList; }
    QStringList &PreSQL() { return FMan.PreSQL; }
    QStringList &PostSQL() { return FMan.PostSQL; }

    TNQuery *FQD_;
    TNKeyProvider *FKD_;
    TNUpdateSQL FUpdateQD;
    TNKeyProvider *FKeyUnit;
    TNQuery *FQA_;
    TNPanel *FButtonsPanel;
    TNSpeedButton *FEditButton, *FNewButton, *FDeleteButton, *FCancelButton, *FApplyButton,
        *FPrintButton;
    TTPLFocusStrip *FStatusPanel;
    QLabel *FStatusLabel;
    QLabel *FStatusValueLabel;
    QScrollArea *FManScrollBox;
    TNPanel *FManUnitPanel;
    QLabel *FManUnitLabel;
    TNKeyDBEdit *FManEditUnit;
    TNPanel *FHeaderConteinerPanel;
    QLabel *FImage;
    TNPanel *FHeaderInfoPanel;
    TNPanel *FHeaderValuePanel;
    TNDBGrid *FGrid;
    QFrame *FGridBevel;

    // Unit texts.
    QString SConfirmHeader, SInsert, SEdit, SBrowse, SCannotDelete, SConfirmDelete, SConfirmCommit,
        SSeqError;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void ManApplyChecks() override {}
    void ManFillUnit() override;
    void CheckRecordExists() override {}
    void OpenEmpty(bool force) override;
    void CloseRecord() override {}
    void CloseDetails() override;
    bool RecordHasFocus() const;

    TTPLManCore FMan;
    QVariant FMasterKey;
};

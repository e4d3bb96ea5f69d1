#pragma once

#include "core/db/ndataset.h"
#include "shell/templates/tpl_detail_base.h"
#include "shell/templates/tpl_man_core.h"

#include <QStringList>
#include <QVariant>

class QFrame;
class TNDBGrid;
class TNKeyProvider;
class TNSpeedButton;

// The rows fixed to one parent record, maintained in a modal form of their own: a read-only
// grid of the rows, a record panel for the current row; every saved or deleted row is applied
// at once in a transaction of this form, with its generated key and its audit entry.
class TTPLDetailFixedForm : public TTPLDetailBase, protected TTPLManHost
{
public:
    explicit TTPLDetailFixedForm(QWidget *owner = nullptr);
    ~TTPLDetailFixedForm() override;

    void NFormCreate() override;
    void LoadResources() override;
    void QueryClose(QObject *sender, bool &canClose) override;

    // Hooks, in slot order (the others are TTPLDetailBase's).
    void ExecuteAction(quint8 action) override; // 0 new, 2 edit, 3 delete, 4 cancel, 5 apply
    void SetMode(quint8 mode) override;         // 0 insert, 1 browse, 2 edit
    virtual void InitNewRecord(const QVariant &masterKey);
    bool GenerateKey(QString &key, QString &checkDigit) override;
    bool FillAuditInfo(TArchLogInfo &info) override;

    // Other operations.
    // MasterKey: one value or a QVariantList in parameter order.
    void OpenDetail(const QVariant &masterKey, const QStringList &values);
    int GetState() const { return FMan.GetState(); } // 0 inactive, 1 browse, 2 edit, 3 insert
    void ClearSQLLists();
    bool WriteAudit(quint8 kind, const QString &keyText);
    QVariant MasterKey() const { return FMasterKey; }
    const TTPLManCore &Man() const { return FMan; }

    // Event handlers.
    void FStatusPanelEnter();
    void FDataSourceStateChange();
    void NFormKeyDown(int key, Qt::KeyboardModifiers shift);

    // Settings (UnitScoped before the inherited create handler, the others after it).
    TTPLManSettings &Settings() { return FMan.Settings; }
    bool ContinuousInsert = false;
    QList<TNQuery *> &ApplyList() { return FMan.ApplyList; }
    QStringList &PreSQL() { return FMan.PreSQL; }
    QStringList &PostSQL() { return FMan.PostSQL; }

    TNKeyProvider *FKD_;
    TNSpeedButton *FPrintButton;
    TNDBGrid *FGrid;
    QFrame *FGridBevel;

    // Unit texts (with TTPLDetailBase's).
    QString SCannotDelete, SSeqError;

protected:
    int ScrollStep() const override;
    void ManApplyChecks() override {}
    void ManFillUnit() override;
    void CheckRecordExists() override {}
    void OpenEmpty(bool force) override;
    void CloseRecord() override {}
    void CloseDetails() override;

    TTPLManCore FMan;
    QVariant FMasterKey;
};

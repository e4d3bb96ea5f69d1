#pragma once

#include "core/db/ndataset.h"
#include "shell/templates/tpl_detail_base.h"
#include "shell/templates/tpl_handler_scope.h"
#include "shell/templates/tpl_man_page_form.h"

#include <QStringList>
#include <QVariant>

class TNKeyProvider;

// The duplicate-key guard of a cached detail: the keys of all rows (the values of key 0 joined
// by ";"), the key of the row before the current change and the key of the current row.
class TListener
{
public:
    explicit TListener(TNKeyProvider &keys) : m_keys(keys) {}

    // The key of the dataset's current row, one value per entry.
    QStringList CurrentValues() const;
    // Reads the key of every row (controls disabled; back to the first row).
    void ReadAll(TNQuery &dataSet);
    void Clear();
    // The current row is about to change (edit or delete).
    void RememberOld();
    // True when the current row may be posted: an insert whose key is not listed, or an edit
    // whose key is unchanged or not listed.
    bool Accepts(bool inserting);
    void Posted(bool inserted);
    void Deleted();

    QStringList Keys;   // every row's key
    QStringList OldKey; // the row before the current change
    QStringList CurrentKey;

private:
    TNKeyProvider &m_keys;
};

// Settings of a cached detail form, set by descendants after the inherited create handler.
struct TTPLDetailSettings
{
    int ScrollStep = 8;
    bool ApplyOnEnter = true; // Enter on the status strip in edit or insert applies
    bool ConfirmApply = true; // apply asks SConfirmCommit
    bool ContinuousInsert = false;
    bool DuplicateCheck = false;
    QString DuplicateMessage; // empty: SValueExists
    bool AllowNew = true;     // false: New off for single-unit users, continuous insert stops
};

// A modal detail of a paged maintenance master: its rows are held in the cache of FQD_ and
// written by the master's apply, in the master's transaction.
class TTPLCustomDetailForm : public TTPLDetailBase, public TTPLMasterKeysTarget
{
public:
    explicit TTPLCustomDetailForm(QWidget *owner = nullptr);
    ~TTPLCustomDetailForm() override;

    void NFormCreate() override;
    void LoadResources() override;
    void QueryClose(QObject *sender, bool &canClose) override;

    // Hooks, in slot order (the others are TTPLDetailBase's).
    virtual void ShowDetail();
    virtual void FocusCurrentOrFirst();
    void ExecuteAction(quint8 action) override; // and 6 close
    void UpdateButtons() override;
    void SetMode(quint8 mode) override;
    virtual void CheckDuplicateKey();
    // MasterKey: one value or a QVariantList in parameter order.
    virtual void OpenDetail(const QVariant &masterKey, const QStringList &values);

    // Other operations.
    int GetState() const { return int(FQD_->State()); } // 0 inactive, 1 browse, 2 edit, 3 insert
    bool IsEditing() const { return FQD_->IsEditing(); }
    TTPLManPageForm *GetMaster() const;
    void CopyMasterKeys() override;
    bool Inserting() const { return FInserting; }
    bool HasRecord() const { return FHasRecord; }
    bool SingleUnit() const { return FSingleUnit; }
    bool ApplyError() const { return FApplyError; }
    quint8 ActionCode() const { return FActionCode; }
    TListener &Listener() { return FListener; }

    // Event handlers.
    void FStatusPanelEnter();
    void FDataSourceStateChange();
    void FQD_BeforeInsert();
    void FQD_AfterInsert();
    void FQD_BeforeEdit();
    void FQD_AfterPost();
    void FQD_BeforeDelete();
    void FQD_AfterDelete();
    void FQD_AfterOpen();
    void FQD_AfterClose();
    void FQD_NewRecord();
    void FQD_UpdateError();
    void NFormKeyDown(int key, Qt::KeyboardModifiers shift);

    TTPLDetailSettings Settings;

    TNKeyProvider *FKD;

    // Unit texts (with TTPLDetailBase's).
    QString SSearch, SNotFound, SValueExists;

protected:
    int ScrollStep() const override;
    // Yes/No question with No as default; No refocuses the form's focused control.
    bool Confirm(const QString &text);
    // Copies the master's key-0 values into the current row's FKD key-0 fields.
    void CopyMasterKeyToRow();

    bool FApplyError = false;
    bool FHasRecord = false;
    bool FInserting = false;
    bool FSingleUnit = false;
    bool FCopyingKeys = false;
    bool FInQueryClose = false;
    quint8 FActionCode = 0;
    TListener FListener;
    // Last, so that the detail query's handlers end before the members they call.
    TTPLHandlerScope FHandlers;
};

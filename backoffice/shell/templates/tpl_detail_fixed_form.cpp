/*
 * Runs a modal editor for the rows of one master record. OpenDetail keeps the master key, opens
 * the query and shows the form. User actions go to ExecuteAction, which works on the dataset; the
 * state change that follows comes back through FDataSourceStateChange, which sets FMan's flags and
 * has SetMode switch the grid and the edits. FMan is bound to the query and its key provider, and
 * the form serves as its host with methods such as ManFillUnit and GenerateKey. NFormCreate resets
 * the settings, so descendants have to configure the form around that call.
 */
#include "shell/templates/tpl_detail_fixed_form.h"

#include "core/common/ni18n.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/nkeysql.h"
#include "shell/templates/tpl_man_bar.h"
#include "shell/templates/tpl_record_owner.h"
#include "shell/templates/tpl_record_parts.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/grids/ndbgrids.h"
#include "ui/helpers/nprocsui.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

// Queries and key providers are created before the panels and bindings that use them. The panels
// then go into the client layout from top to bottom: buttons, header, record, grid.
TTPLDetailFixedForm::TTPLDetailFixedForm(QWidget *owner) : TTPLDetailBase(owner), FMan(*this, *this)
{
    setObjectName(QStringLiteral("TPLDetailFixedForm"));
    setWindowTitle(QStringLiteral("TPL_DETAIL_FIXED_FORM - PADRAO MANUTENCAO DETALHE FIXO"));
    CreateDetailQuery();
    FKD_ = ManNamed(new TNKeyProvider(this), "FKD_");
    FKD_->SetQuery(FQD_);
    CreateUnitLookup();

    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());

    FButtonsPanel = ManButtonsPanel(FClientConteinerPanel);
    ManBarButtons(*this, DetailBarActions);
    FPrintButton = ManButton(FButtonsPanel, "FPrintButton", QStringLiteral("&Relatório"), {});
    static_cast<QHBoxLayout *>(FButtonsPanel->layout())->addStretch();
    client->addWidget(FButtonsPanel);

    ManAddHeader(*this, client);
    ManAddRecordPanels(*this, client);
    ManAddDetailGrid(*this, client);

    FMan.Texts.CancelHeader.clear();
    // The modes of this template follow the dataset's state with their own numbers.
    FMan.Bind(*FQD_, *FKD_, [this] { FDataSourceStateChange(); });
    // A row changes only as the master's own Edit may change its record.
    for (TNQuery::Event TNQuery::*event :
         {&TNQuery::BeforeInsert, &TNQuery::BeforeEdit, &TNQuery::BeforeDelete})
        FMan.Before(event, [this](TNQuery &) { CheckMasterAllowsChange(this); });
    connect(FQD_, &TNQuery::dataChanged, FMan.Handlers().Context(),
            [this] { FDataSourceDataChange(); });

    OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) { NFormKeyDown(key, shift); };
}

TTPLDetailFixedForm::~TTPLDetailFixedForm() = default;

void TTPLDetailFixedForm::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    FKD_->CheckKeys();
    // UnitScoped is carried over the reset because descendants set it beforehand. The other
    // settings return to their defaults, and ContinuousInsert, ApplyList and the SQL lists are
    // reset too: a ScrollStep assigned before this handler is lost, one assigned after it stays.
    const bool unitScoped = FMan.Settings.UnitScoped;
    FMan.Settings = TTPLManSettings();
    FMan.Settings.UnitScoped = unitScoped;
    ContinuousInsert = false;
    FMan.ApplyError = FMan.HasRecord = FMan.Inserting = FMan.Editing = false;
    SetStatusVisible(true);
    FMan.ApplyList = {FQD_};
    ClearSQLLists();
    FMan.SingleUnit = UserSingleUnit();
    // A single-unit user gets no unit edit to fill in; ManFillUnit writes the unit into the row
    // instead.
    FManUnitPanel->setVisible(!FMan.SingleUnit && unitScoped);
    FMan.Settings.KeyFilter.clear();
    FinishCreate();
}

void TTPLDetailFixedForm::LoadResources()
{
    TTPLDataForm::LoadResources();
    ManLoadTexts(QStringLiteral("TPL_DETAIL_FIXED_FORM"), {{&SConfirmHeader, "SConfirmHeader"},
                                                           {&SInsert, "SInsert"},
                                                           {&SEdit, "SEdit"},
                                                           {&SBrowse, "SBrowse"},
                                                           {&SCannotDelete, "SCannotDelete"},
                                                           {&SConfirmDelete, "SConfirmDelete"},
                                                           {&SConfirmCommit, "SConfirmCommit"},
                                                           {&SSeqError, "SSeqError"}});
    // FMan reads its own set of texts, so they are handed over only after ManLoadTexts has filled
    // the form's strings.
    FMan.Texts.SConfirmHeader = SConfirmHeader;
    FMan.Texts.SInsert = SInsert;
    FMan.Texts.SEdit = SEdit;
    FMan.Texts.SBrowse = SBrowse;
    FMan.Texts.SCannotDelete = SCannotDelete;
    FMan.Texts.SConfirmDelete = SConfirmDelete;
    FMan.Texts.SConfirmCommit = SConfirmCommit;
    FMan.Texts.SSeqError = SSeqError;
}

void TTPLDetailFixedForm::QueryClose(QObject *sender, bool &canClose)
{
    TTPLDataForm::QueryClose(sender, canClose);
    // Closing during an edit or insert only cancels it and keeps the form open; it takes a second
    // close request, now with nothing being edited, to close the dataset and let the form go.
    if (FQD_->IsEditing()) {
        ExecuteAction(4);
        canClose = false;
        return;
    }
    CloseDataSet();
    canClose = true;
}

// --- hooks ------------------------------------------------------------------------------------

void TTPLDetailFixedForm::ExecuteAction(quint8 action)
{
    FMan.ActionCode = action;
    switch (action) {
    case 0:
        // Append needs an open dataset, so the query is opened first.
        OpenQuery(*FQD_, {}, RaiseOpenError);
        FQD_->Append();
        break;
    case 2:
        FQD_->Edit();
        break;
    case 3:
        // The empty test comes first, so no question is asked when there is no row to delete.
        if (IsEmpty() || !FMan.Confirm(SConfirmDelete, SConfirmHeader))
            return;
        // Read before Delete, while the row is still the current one and its key can be fetched.
        FMan.RememberedKey = GetKeyFieldValue(*FQD_, *FKD_, 0, 0);
        FQD_->Delete();
        break;
    case 4:
        FQD_->Cancel();
        break;
    case 5: {
        // The bound edits write their pending text first, so that the checks see it.
        emit FQD_->updateRecordRequested();
        // A check rejects the row by throwing, which skips the question and the Post and leaves
        // the row in edit.
        ValidateBeforeApply();
        if (FMan.Settings.ConfirmApply && !FMan.Confirm(SConfirmCommit, SConfirmHeader))
            return;
        // A row still pending as an insert (its earlier apply failed) is an insert too.
        const bool inserted = IsPendingInsert(*FQD_);
        // The insert test above has to precede Post, which ends the insert state. With
        // ContinuousInsert on, posting a new row goes straight on to another blank one, while
        // posting an edited row stops here.
        FQD_->Post();
        if (inserted && ContinuousInsert)
            ExecuteAction(0);
        break;
    }
    default:
        break;
    }
}

// The grid is disabled in insert and edit, so the current row can't be changed from it while the
// record is being written. The record pointer may be null when the hook returns no scroll box,
// hence the tests before its edits are touched.
void TTPLDetailFixedForm::SetMode(quint8 mode)
{
    ShowMode(mode, [this, mode] {
        QWidget *record = GetRecordScrollBox() ? GetRecordScrollBox()->widget() : nullptr;
        const QString keyFields = GetKeyFieldsText(*FKD_, 0, QLatin1Char(','), true);
        switch (mode) {
        case 0:
            FGrid->setEnabled(false);
            // With automatic keys only this one key field is locked on insert; any further key
            // fields stay open for typing. Mode 2 locks the whole key list instead.
            if (FMan.Settings.AutoKeyMode != 0 && record)
                EnableFieldEdits(GetKeyFieldName(*FKD_, 0, 0, true), record, false, false);
            ScrollTopAndFocus(true);
            break;
        case 1:
            // Browse unlocks the key edits that an insert or edit locked, so the next insert
            // starts with them enabled.
            if (record)
                EnableFieldEdits(keyFields, record, true, false);
            FGrid->setEnabled(FQD_->Active() && !FQD_->IsEmpty());
            if (FGrid->isEnabled())
                FGrid->setFocus();
            break;
        case 2:
            FGrid->setEnabled(false);
            if (record)
                EnableFieldEdits(keyFields, record, false, false);
            // If the focus is already inside the record it stays on its edit; otherwise, for
            // example after pressing the Edit button, it goes to the first one.
            if (!RecordHasFocus())
                ScrollTopAndFocus(true);
            break;
        default:
            break;
        }
    });
}

int TTPLDetailFixedForm::ScrollStep() const
{
    return FMan.Settings.ScrollStep;
}

void TTPLDetailFixedForm::InitNewRecord(const QVariant &masterKey)
{
    Q_UNUSED(masterKey);
}

bool TTPLDetailFixedForm::GenerateKey(QString &key, QString &checkDigit)
{
    return FMan.GenerateKey(key, checkDigit);
}

bool TTPLDetailFixedForm::FillAuditInfo(TArchLogInfo &info)
{
    Q_UNUSED(info);
    return false;
}

// --- other operations -------------------------------------------------------------------------

void TTPLDetailFixedForm::OpenDetail(const QVariant &masterKey, const QStringList &values)
{
    // Stored before the query opens because the ExecuteAction(0) below may start a new row, whose
    // InitNewRecord receives this key.
    FMasterKey = masterKey;
    SetMasterKeys(values);
    // When OpenQuery returns false the form starts directly on a new row, but only if the master
    // may be changed; otherwise it just opens without one.
    if (!OpenQuery(*FQD_, masterKey, RaiseOpenError) && MasterAllowsChange(this))
        ExecuteAction(0);
    UpdateButtons();
    ShowModal();
}

void TTPLDetailFixedForm::ClearSQLLists()
{
    FMan.PreSQL.clear();
    FMan.PostSQL.clear();
}

bool TTPLDetailFixedForm::WriteAudit(quint8 kind, const QString &keyText)
{
    return FMan.WriteAudit(kind, keyText);
}

void TTPLDetailFixedForm::OpenEmpty(bool force)
{
    FMan.OpenEmpty(force);
}

void TTPLDetailFixedForm::CloseDetails()
{
    FMan.CloseDetails();
}

void TTPLDetailFixedForm::ManFillUnit()
{
    // Needs a unit edit bound to a field; with an empty DataField there is no column to write to
    // and the step is skipped.
    if (FMan.SingleUnit && FMan.Settings.UnitScoped && !FManEditUnit->DataField().isEmpty()) {
        TInstanceUserInfo info;
        GetInstanceUserInfo(info);
        FQD_->FieldByName(FManEditUnit->DataField())->SetValue(info.UnitID);
    }
    // Called last and for every user, so an override sees the unit already filled in and can still
    // replace it.
    InitNewRecord(FMasterKey);
}

// --- event handlers ---------------------------------------------------------------------------

void TTPLDetailFixedForm::FStatusPanelEnter()
{
    // This strip follows the last record edit in the tab order. Leaving that edit with Enter
    // therefore applies the row if ApplyOnEnter is set, while arriving with Tab wraps round to the
    // first edit.
    if (FQD_->IsEditing() && FMan.Settings.ApplyOnEnter && IsEnterKey(FLastKey))
        ExecuteAction(5);
    else
        FocusFirstEdit();
}

void TTPLDetailFixedForm::FDataSourceStateChange()
{
    // Exactly one flag is set on entering: an insert gives Inserting true and Editing false, an
    // edit the reverse.
    FollowState([this](bool inserting) {
        FMan.Inserting = inserting;
        FMan.Editing = !inserting;
    });
}

void TTPLDetailFixedForm::NFormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Done before the grid test, so scroll keys reach the record even when the grid takes the key
    // and the handler returns early.
    HandleScrollKey(key, shift);
    // Enter taken by the grid does not go on to the form's own Enter handling.
    if (ManDetailGridKey(*this, key))
        return;
    TTPLDataForm::NFormKeyDown(key, shift);
}

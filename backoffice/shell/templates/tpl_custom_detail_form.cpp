/*
 * Edits the detail rows of a master record in a modal form over the cached dataset FQD_, with an
 * optional guard against repeated keys. OpenDetail opens the rows or starts a new one and shows
 * the form; ExecuteAction turns action codes into dataset calls. The dataset's events come back to
 * the FQD_ handlers, which put the master in edit, fill the new row's key and keep the listener's
 * key list in step. That list relies on an order: read on open, old key remembered before a
 * change, key tested before the post, list updated after it. CopyMasterKeys later rewrites the key
 * of inserted rows with those handlers switched off.
 */
#include "shell/templates/tpl_custom_detail_form.h"

#include "core/common/ni18n.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/nkeysql.h"
#include "shell/templates/tpl_man_bar.h"
#include "shell/templates/tpl_record_owner.h"
#include "shell/templates/tpl_record_parts.h"
#include "ui/edits/ndbvalid.h"
#include "ui/edits/nfailvalidation.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

// --- TListener --------------------------------------------------------------------------------

QStringList TListener::CurrentValues() const
{
    QStringList values;
    GetKeyValuesText(m_keys, 0, QLatin1Char(';'), &values);
    return values;
}

void TListener::ReadAll(TNQuery &dataSet)
{
    // The walk moves the dataset's cursor, so bound controls are disabled meanwhile. The catch
    // enables them again before passing the error on, otherwise the form would stay frozen.
    Keys.clear();
    dataSet.DisableControls();
    try {
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
            Keys.append(CurrentValues().join(QLatin1Char(';')));
        dataSet.First();
    } catch (...) {
        dataSet.EnableControls();
        throw;
    }
    dataSet.EnableControls();
}

void TListener::Clear()
{
    Keys.clear();
    OldKey.clear();
    CurrentKey.clear();
}

void TListener::RememberOld()
{
    // Must run while the row still holds its old values: Accepts, Posted and Deleted all compare
    // with or remove this key.
    OldKey = CurrentValues();
}

bool TListener::Accepts(bool inserting)
{
    CurrentKey = CurrentValues();
    const QString key = CurrentKey.join(QLatin1Char(';'));
    if (inserting)
        return !Keys.contains(key);
    // An edited row's own key is in Keys, so an unchanged key has to pass before the lookup. With
    // "1;2" and "1;3" listed, editing "1;2" without touching its key passes, while changing it to
    // "1;3" is refused.
    return CurrentKey == OldKey || !Keys.contains(key);
}

void TListener::Posted(bool inserted)
{
    CurrentKey = CurrentValues();
    const QString key = CurrentKey.join(QLatin1Char(';'));
    if (inserted) {
        Keys.append(key);
    } else if (CurrentKey != OldKey) {
        // Changing "1;2" to "1;3" appends "1;3" and drops one "1;2". removeOne takes a single
        // entry, so another row with the same old key stays listed.
        Keys.append(key);
        Keys.removeOne(OldKey.join(QLatin1Char(';')));
    }
}

void TListener::Deleted()
{
    // By now the deleted row is no longer current, so its key comes from OldKey, stored by the
    // before-delete handler.
    Keys.removeOne(OldKey.join(QLatin1Char(';')));
}

// --- TTPLCustomDetailForm ---------------------------------------------------------------------

TTPLCustomDetailForm::TTPLCustomDetailForm(QWidget *owner)
    : TTPLDetailBase(owner), FListener(*(FKD = new TNKeyProvider(this)))
{
    // FKD already exists here: the initializer of FListener creates it, because the listener keeps
    // a reference to it from its construction on.
    setObjectName(QStringLiteral("TPLCustomDetailForm"));
    FKD->setObjectName(QStringLiteral("FKD"));
    CreateDetailQuery();
    FKD->SetQuery(FQD_);
    CreateUnitLookup();

    // The cast is unchecked, so the client panel must carry a QVBoxLayout. Widgets are added in
    // screen order: buttons, header, record panels.
    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());

    FButtonsPanel = ManButtonsPanel(FClientConteinerPanel);
    ManBarButtons(*this, DetailBarActions, QStringLiteral("&Aplicar"));
    static_cast<QHBoxLayout *>(FButtonsPanel->layout())->addStretch();
    client->addWidget(FButtonsPanel);

    ManAddHeader(*this, client);
    FHeaderConteinerPanel->layout()->setSizeConstraint(QLayout::SetMinimumSize);
    ManAddRecordPanels(*this, client);

    FQD_->BeforeInsert = FHandlers.Guard([this](TNQuery &) { FQD_BeforeInsert(); });
    FQD_->AfterInsert = FHandlers.Guard([this](TNQuery &) { FQD_AfterInsert(); });
    FQD_->BeforeEdit = FHandlers.Guard([this](TNQuery &) { FQD_BeforeEdit(); });
    FQD_->AfterPost = FHandlers.Guard([this](TNQuery &) { FQD_AfterPost(); });
    FQD_->BeforeDelete = FHandlers.Guard([this](TNQuery &) { FQD_BeforeDelete(); });
    FQD_->AfterDelete = FHandlers.Guard([this](TNQuery &) { FQD_AfterDelete(); });
    FQD_->AfterOpen = FHandlers.Guard([this](TNQuery &) { FQD_AfterOpen(); });
    FQD_->AfterClose = FHandlers.Guard([this](TNQuery &) { FQD_AfterClose(); });
    FQD_->OnNewRecord = FHandlers.Guard([this](TNQuery &) { FQD_NewRecord(); });
    FQD_->OnUpdateError = FHandlers.Guard(
        [this](TNQuery &, const std::exception &, TNUpdateKind) { FQD_UpdateError(); });
    // FHandlers.Context() is the context object of both connections, so Qt drops them when it is
    // destroyed.
    connect(FQD_, &TNQuery::stateChanged, FHandlers.Context(),
            [this] { FDataSourceStateChange(); });
    connect(FQD_, &TNQuery::dataChanged, FHandlers.Context(), [this] { FDataSourceDataChange(); });

    OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) { NFormKeyDown(key, shift); };
}

TTPLCustomDetailForm::~TTPLCustomDetailForm() = default;

void TTPLCustomDetailForm::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    FKD->CheckKeys();
    FApplyError = FHasRecord = FInserting = false;
    // Goes back to the defaults on every create, so values a descendant sets before calling this
    // handler are lost. FinishCreate below also runs with these defaults.
    Settings = TTPLDetailSettings();
    SetStatusVisible(true);
    FHeaderConteinerPanel->layout()->setSizeConstraint(QLayout::SetMinimumSize);
    FListener.Clear();
    FSingleUnit = UserSingleUnit();
    // A single-unit user has no unit to choose; FQD_AfterInsert fills the field instead.
    FManUnitPanel->setVisible(!FSingleUnit);
    FinishCreate();
}

void TTPLCustomDetailForm::LoadResources()
{
    TTPLDataForm::LoadResources();
    ManLoadTexts(QStringLiteral("TPL_CUSTOM_DETAIL_FORM"), {{&SConfirmHeader, "SConfirmHeader"},
                                                            {&SInsert, "SInsert"},
                                                            {&SEdit, "SEdit"},
                                                            {&SBrowse, "SBrowse"},
                                                            {&SSearch, "SSearch"},
                                                            {&SNotFound, "SNotFound"},
                                                            {&SValueExists, "SValueExists"},
                                                            {&SConfirmDelete, "SConfirmDelete"},
                                                            {&SConfirmCommit, "SConfirmCommit"}});
}

void TTPLCustomDetailForm::QueryClose(QObject *sender, bool &canClose)
{
    TTPLDataForm::QueryClose(sender, canClose);
    // With no change open the form may close. During an edit or insert the close request acts as a
    // cancel, and after an edit the form stays open, so a second request is needed to leave.
    switch (FQD_->State()) {
    case TNDataSetState::Inactive:
    case TNDataSetState::Browse:
        canClose = true;
        break;
    case TNDataSetState::Edit:
    case TNDataSetState::Insert: {
        // After a cancelled insert the form closes only when no row was left behind.
        const bool closes = FQD_->State() == TNDataSetState::Insert && !FHasRecord;
        {
            // While the flag is set, a cancel that leaves no rows and so reaches action 6 only
            // stores the modal result and does not end the show a second time.
            const TTPLTransitionScope closing(FInQueryClose);
            ExecuteAction(4);
        }
        canClose = closes;
        break;
    }
    }
}

// --- hooks ------------------------------------------------------------------------------------

void TTPLCustomDetailForm::ShowDetail()
{
    ShowModal();
}

void TTPLCustomDetailForm::FocusCurrentOrFirst()
{
    QWidget *focus = focusWidget();
    if (RecordHasFocus() && focus->isEnabled())
        focus->setFocus();
    else
        ScrollTopAndFocus(true);
}

bool TTPLCustomDetailForm::Confirm(const QString &text)
{
    if (ShowDialog(text, SConfirmHeader, doYesNo, diDefault, dbNo) == drYes)
        return true;
    FocusActiveControl(this);
    return false;
}

void TTPLCustomDetailForm::ExecuteAction(quint8 action)
{
    FActionCode = action;
    switch (action) {
    case 0:
        // Append needs an open dataset. OpenDetail counts on this when it clears the parameters
        // and calls the action with the query still closed.
        if (!FQD_->Active())
            OpenQuery(*FQD_);
        FQD_->Append();
        break;
    case 2:
        FQD_->Edit();
        break;
    case 3:
        if (Confirm(SConfirmDelete))
            FQD_->Delete();
        break;
    case 4:
        FQD_->Cancel();
        // With no row left there is nothing to show, so cancelling the only insert also closes the
        // form.
        if (FQD_->IsEmpty())
            ExecuteAction(6);
        break;
    case 5: {
        // The bound edits write their pending text first, so that the checks see it.
        emit FQD_->updateRecordRequested();
        ValidateBeforeApply();
        if (Settings.DuplicateCheck)
            CheckDuplicateKey();
        // Answering No leaves the row in edit or insert with nothing posted, and skips the
        // continuous insert as well.
        if (Settings.ConfirmApply && !Confirm(SConfirmCommit))
            return;
        // Taken before Post, which ends the insert state that the continuous insert depends on.
        const bool inserted = FQD_->State() == TNDataSetState::Insert;
        FQD_->Post();
        if (inserted && Settings.ContinuousInsert && Settings.AllowNew)
            ExecuteAction(0);
        break;
    }
    case 6:
        // A close request under way ends the modal show itself.
        SetModalResultValue(-1);
        if (!FInQueryClose)
            SetModalResult(-1);
        break;
    default:
        break;
    }
}

void TTPLCustomDetailForm::UpdateButtons()
{
    // New is withheld only when AllowNew is false and the user has a single unit. Continuous
    // insert in ExecuteAction is stricter: AllowNew false stops it for everybody.
    SetButtonsByState(Settings.AllowNew || !FSingleUnit, MasterAllowsChange(this));
}

void TTPLCustomDetailForm::SetMode(quint8 mode)
{
    ShowMode(mode, [this, mode] {
        if (mode == 0)
            ScrollTopAndFocus(true);
        else if (mode == 1 || mode == 2)
            FocusCurrentOrFirst();
    });
}

int TTPLCustomDetailForm::ScrollStep() const
{
    return Settings.ScrollStep;
}

void TTPLCustomDetailForm::CheckDuplicateKey()
{
    if (FListener.Accepts(FQD_->State() == TNDataSetState::Insert))
        return;
    const QString text =
        Settings.DuplicateMessage.isEmpty() ? SValueExists : Settings.DuplicateMessage;
    FailValidation(focusWidget(), text, SAlertHeader);
}

void TTPLCustomDetailForm::OpenDetail(const QVariant &masterKey, const QStringList &values)
{
    // The keys are set before any row is opened or appended. A master still being inserted, with
    // no detail rows yet, goes straight to a new row; otherwise the query is opened for masterKey.
    // Rows with pending updates are kept as they are, since reopening would replace the cache that
    // holds them.
    SetMasterKeys(values);
    TTPLManPageForm *master = GetMaster();
    if (master && master->GetState() == int(TNDataSetState::Insert) && IsEmpty()) {
        ClearQueryParams(*FQD_);
        ExecuteAction(0);
    } else if (!(FQD_->Active() && FQD_->UpdatesPending())) {
        if (!OpenQuery(*FQD_, masterKey, RaiseOpenError))
            FailValidation(nullptr, SNotFound, SAlertHeader);
    }
    // The master's rights may have changed since the rows were last shown.
    UpdateButtons();
    ShowDetail();
}

// --- other operations -------------------------------------------------------------------------

TTPLManPageForm *TTPLCustomDetailForm::GetMaster() const
{
    return dynamic_cast<TTPLManPageForm *>(parentWidget());
}

void TTPLCustomDetailForm::CopyMasterKeyToRow()
{
    TTPLManPageForm *master = GetMaster();
    if (!master)
        return;
    // Fields are paired by position, not by name, and the master's key sets the count. A one-field
    // master key fills only the first field of a two-field detail key, so FKD's key 0 must start
    // with the master's fields in the same order.
    const int count = GetKeyFieldCount(*master->FKM, 0);
    for (int i = 0; i < count; ++i) {
        const QString from = GetKeyFieldName(*master->FKM, 0, i, true);
        const QString to = GetKeyFieldName(*FKD, 0, i, true);
        FQD_->FieldByName(to)->SetValue(master->FQM_->FieldByName(from)->Value());
    }
}

void TTPLCustomDetailForm::CopyMasterKeys()
{
    if (!FQD_->Active())
        return;
    // The handlers are saved and cleared because these edits are internal: they must not check the
    // master's rights, put it in edit or update the listener.
    const TNQuery::Event calcFields = FQD_->OnCalcFields, beforePost = FQD_->BeforePost,
                         afterPost = FQD_->AfterPost, beforeEdit = FQD_->BeforeEdit,
                         afterEdit = FQD_->AfterEdit;
    const bool filtered = FQD_->Filtered();
    auto restore = [&] {
        FQD_->OnCalcFields = calcFields;
        FQD_->BeforePost = beforePost;
        FQD_->AfterPost = afterPost;
        FQD_->BeforeEdit = beforeEdit;
        FQD_->AfterEdit = afterEdit;
        // The filter returns before the controls are enabled, so bound controls first see the
        // final set of rows.
        FQD_->SetFiltered(filtered);
        FQD_->EnableControls();
        FCopyingKeys = false;
    };
    FQD_->OnCalcFields = FQD_->BeforePost = FQD_->AfterPost = FQD_->BeforeEdit = FQD_->AfterEdit =
        nullptr;
    // Inserted rows hidden by a filter need the new key too, and a row must not drop out of the
    // walk when its key changes.
    FQD_->SetFiltered(false);
    FQD_->DisableControls();
    // Keeps FDataSourceStateChange from following the Edit and Post of each row.
    FCopyingKeys = true;
    try {
        // Only the rows inserted in this session take the new master key.
        for (FQD_->First(); !FQD_->Eof(); FQD_->Next()) {
            if (FQD_->UpdateStatus() != TNUpdateStatus::Inserted)
                continue;
            FQD_->Edit();
            CopyMasterKeyToRow();
            FQD_->Post();
        }
    } catch (...) {
        // The half-changed row is cancelled while the handlers are still off, and only then is the
        // dataset restored.
        if (FQD_->IsEditing())
            FQD_->Cancel();
        restore();
        throw;
    }
    restore();
}

// --- event handlers ---------------------------------------------------------------------------

void TTPLCustomDetailForm::FStatusPanelEnter()
{
    // Reaching the strip with Enter applies the row; with another key, outside edit, or with
    // ApplyOnEnter off, focus wraps round to the first edit.
    if (IsEnterKey(FLastKey) && FQD_->IsEditing() && Settings.ApplyOnEnter)
        ExecuteAction(5);
    else
        FocusFirstEdit();
}

void TTPLCustomDetailForm::FDataSourceStateChange()
{
    if (!FCopyingKeys)
        FollowState([this](bool inserting) { FInserting = inserting; });
}

void TTPLCustomDetailForm::FQD_BeforeInsert()
{
    // The rows change only as the master's own Edit may change its record.
    CheckMasterAllowsChange(this);
    if (TTPLManPageForm *master = GetMaster())
        master->EditIfBrowsing();
}

void TTPLCustomDetailForm::FQD_AfterInsert()
{
    // Only for single-unit users, whose unit panel is hidden, and only when the unit edit is bound
    // to a field.
    if (!FSingleUnit || FManEditUnit->DataField().isEmpty())
        return;
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FQD_->FieldByName(FManEditUnit->DataField())->SetValue(info.UnitID);
}

void TTPLCustomDetailForm::FQD_BeforeEdit()
{
    CheckMasterAllowsChange(this);
    if (TTPLManPageForm *master = GetMaster())
        master->EditIfBrowsing();
    if (Settings.DuplicateCheck)
        FListener.RememberOld();
}

void TTPLCustomDetailForm::FQD_AfterPost()
{
    // FInserting, kept by the state handler, tells whether the posted row adds a key or replaces
    // one.
    if (Settings.DuplicateCheck)
        FListener.Posted(FInserting);
}

void TTPLCustomDetailForm::FQD_BeforeDelete()
{
    FQD_BeforeEdit(); // a delete is prepared as an edit: the master editing, the old key kept
}

void TTPLCustomDetailForm::FQD_AfterDelete()
{
    if (Settings.DuplicateCheck)
        FListener.Deleted();
}

void TTPLCustomDetailForm::FQD_AfterOpen()
{
    FHasRecord = !FQD_->IsEmpty();
    // The list is read only if DuplicateCheck is already on, so the setting has to be made before
    // the query opens.
    if (Settings.DuplicateCheck)
        FListener.ReadAll(*FQD_);
}

void TTPLCustomDetailForm::FQD_AfterClose()
{
    FHasRecord = false;
    // Keys from a closed query must not be held against the rows of the next master.
    FListener.Clear();
}

void TTPLCustomDetailForm::FQD_NewRecord()
{
    // Gives a new row its link to the master; without a paged master as parent the key fields stay
    // as they are.
    CopyMasterKeyToRow();
}

void TTPLCustomDetailForm::FQD_UpdateError()
{
    FApplyError = true;
}

void TTPLCustomDetailForm::NFormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    TTPLDataForm::NFormKeyDown(key, shift);
    HandleScrollKey(key, shift);
}

/*
 * Puts a one-record maintenance screen on top of the shared core FMan: a search panel and a
 * scrollable record panel take turns, above a bar of action buttons. Requests such as
 * ExecuteAction or CloseRecord are handed to FMan, which calls back through the TTPLManHost
 * virtuals, so a descendant's override takes part in both directions. SetMode is where the visible
 * panels, the key edits, the focus, the status text and the buttons are brought in line with each
 * other. The constructor builds the controls and binds the query; NFormCreate then resets the
 * settings, fills the unit edit and enters search mode.
 */
#include "shell/templates/tpl_man_form.h"

#include "core/common/ni18n.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/nkeysql.h"
#include "shell/templates/tpl_man_bar.h"
#include "shell/templates/tpl_record_parts.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

// The core gets the form twice: as the data form it works on and as the host whose virtual hooks
// it calls.
TTPLManForm::TTPLManForm(QWidget *owner) : TTPLDataForm(owner), FMan(*this, *this)
{
    setObjectName(QStringLiteral("TPLManForm"));
    FQM_ = ManNamed(new TNQuery(this), "FQM_");
    FQM_->SetCachedUpdates(true);
    FQM_->SetUpdateObject(&FUpdateQM);
    FKeyInfo = ManNamed(new TNKeyProvider(this), "FKeyInfo");
    FKeyInfo->AutoSyncFields = true;
    FKeyInfo->SetQuery(FQM_);
    FQA_ = ManNamed(new TNQuery(this), "FQA_");
    FKeyUnit = ManNamed(new TNKeyProvider(this), "FKeyUnit");
    SetupManKeyUnit(*this, *FKeyUnit, *FQA_);

    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());

    FButtonsPanel = ManButtonsPanel(FClientConteinerPanel);
    ManBarButtons(*this, ManBarActions);
    // The empty handler leaves the click without an action here. UpdateButtons does not touch this
    // button either, so its enabled state is not tied to the record.
    FPrintButton = ManButton(FButtonsPanel, "FPrintButton", QStringLiteral("&Relatório"), {});
    static_cast<QHBoxLayout *>(FButtonsPanel->layout())->addStretch();
    for (TNSpeedButton *b : {FEditButton, FDeleteButton, FCancelButton, FApplyButton})
        b->setEnabled(false);
    client->addWidget(FButtonsPanel);

    ManAddSearchPanel(*this, client)->setSizeConstraint(QLayout::SetMinimumSize);
    ManAddRecordPanels(*this, client);
    FManEditUnit->SetButtonVisible(true);

    // The context is the core's handler scope, not the form. FMan is a member and goes before the
    // QObject base deletes its child FQM_, so a late signal of the query cannot call into a form
    // already partly destroyed.
    connect(FQM_, &TNQuery::dataChanged, FMan.Handlers().Context(),
            [this] { FDataSourceDataChange(); });
    FMan.Bind(*FQM_, *FKeyInfo);

    OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) { NFormKeyDown(key, shift); };
    OnChildKeyPressed = [this](int key, Qt::KeyboardModifiers shift) {
        NFormChildKeyPressed(key, shift);
    };
}

TTPLManForm::~TTPLManForm() = default;

void TTPLManForm::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    SetInstanceType(TInstanceType::itCrud);
    FKeyInfo->CheckKeys();
    // UnitScoped survives the reset because descendants set it before the inherited call. Other
    // settings must be set after it: a PermissionMask of 3 given earlier would be back at 7 here.
    const bool unitScoped = FMan.Settings.UnitScoped;
    FMan.Settings = TTPLManSettings();
    FMan.Settings.UnitScoped = unitScoped;
    SetShown(FStatusPanel, true);
    // The record query has to stay first in this list; descendants add their detail queries behind
    // it.
    FMan.ApplyList = {FQM_};
    FMan.PreSQL.clear();
    FMan.PostSQL.clear();
    // Descendants' search edits come before the search strip, their record edits before the
    // status strip.
    MoveToEnd(FSearchSubPanel);
    const QList<QWidget *> recordEdits = TabOrderList(FManScrollBox->widget());
    if (!recordEdits.isEmpty())
        setTabOrder(recordEdits.last(), FStatusPanel);
    // Needs the UnitScoped value kept above, since it decides whether the unit panels are shown.
    FMan.SingleUnit = UpdateUnitPanels();
    FMan.Settings.KeyFilter.clear();
    SetMode(1);
}

void TTPLManForm::LoadResources()
{
    TTPLDataForm::LoadResources();
    ManLoadTexts(QStringLiteral("TPL_MAN_FORM"), {{&SConfirmHeader, "SConfirmHeader"},
                                                  {&SAlertHeader, "SAlertHeader"},
                                                  {&SInfoHeader, "SInfoHeader"},
                                                  {&SInsert, "SInsert"},
                                                  {&SEdit, "SEdit"},
                                                  {&SBrowse, "SBrowse"},
                                                  {&SSearch, "SSearch"},
                                                  {&SCommited, "SCommited"},
                                                  {&SCannotDelete, "SCannotDelete"},
                                                  {&SEmpty, "SEmpty"},
                                                  {&SConfirmCancel, "SConfirmCancel"},
                                                  {&SConfirmDelete, "SConfirmDelete"},
                                                  {&SConfirmCommit, "SConfirmCommit"},
                                                  {&SSeqError, "SSeqError"}});
    // Must follow the loading above: the core holds its own copies of the strings, so changing a
    // member such as SInsert later does not reach FMan.Texts.
    FMan.Texts = ManCoreTexts(*this, SAlertHeader, SInfoHeader);
}

void TTPLManForm::QueryClose(QObject *sender, bool &canClose)
{
    TTPLDataForm::QueryClose(sender, canClose);
    canClose = FMan.QueryClose();
}

void TTPLManForm::showEvent(QShowEvent *event)
{
    TTPLDataForm::showEvent(event);
    ManShowBars(event, {FButtonsPanel}, true);
    // The buttons the state, the permission mask and the form's own hiding allow.
    if (!event->spontaneous())
        UpdateButtons();
}

void TTPLManForm::hideEvent(QHideEvent *event)
{
    TTPLDataForm::hideEvent(event);
    ManShowBars(event, {FButtonsPanel}, false);
}

void TTPLManForm::CheckRecordExists()
{
    FMan.CheckRecordExists();
}

// Opens its own transition scope because HandleScrollKey also calls it outside SetMode. With
// `focus` false the view moves and the user stays in the current field.
void TTPLManForm::ScrollTopAndFocus(bool focus)
{
    const TTPLTransitionScope transition(FInTransition);
    ManScrollToTop(FManScrollBox);
    if (focus)
        FocusFirstEdit(FManScrollBox->widget());
}

void TTPLManForm::ExecuteAction(quint8 action)
{
    FMan.ExecuteAction(action);
}

void TTPLManForm::OpenEmpty(bool force)
{
    FMan.OpenEmpty(force);
}

// Checks the unit typed in the search panel and opens no query itself; without UnitScoped it does
// nothing.
void TTPLManForm::SearchRecord()
{
    if (FMan.Settings.UnitScoped)
        ValidateUnitAccess(FEditUnit);
}

void TTPLManForm::CloseRecord()
{
    FMan.CloseRecord();
}

void TTPLManForm::CloseDetails()
{
    FMan.CloseDetails();
}

void TTPLManForm::UpdateButtons()
{
    const TTPLManButtons b = FMan.Buttons();
    FSearchButton->setEnabled(b.Search);
    FNewButton->setEnabled(b.New);
    FEditButton->setEnabled(b.Edit);
    FDeleteButton->setEnabled(b.Delete);
    FCancelButton->setEnabled(b.Cancel);
    FApplyButton->setEnabled(b.Apply);
}

bool TTPLManForm::MayChangeRecord()
{
    return MayChangeInState(
        GetState(), [this] { UpdateButtons(); }, FEditButton, FButtonsPanel);
}

void TTPLManForm::BeforeApply(TNQuery *dataSet)
{
    Q_UNUSED(dataSet);
}

QString TTPLManForm::keyFieldNames() const
{
    return GetKeyFieldsText(*FKeyInfo, 0, QLatin1Char(','), true);
}

// False also when no widget of the application has the focus, in which case SetMode puts it on the
// first edit.
bool TTPLManForm::recordHasFocus() const
{
    QWidget *focus = QApplication::focusWidget();
    return focus && FManScrollBox->widget()->isAncestorOf(focus);
}

// Modes are 0 insert, 1 search, 2 browse and 3 edit. They are not the codes of GetState, where 1
// is browse, 2 edit and 3 insert, so a state must not be passed here unconverted. Another value
// shows the record panels and leaves the focus and status text alone.
void TTPLManForm::SetMode(quint8 mode)
{
    {
        // The enclosing block ends the transition before UpdateButtons runs.
        const TTPLTransitionScope transition(FInTransition);
        const bool search = mode == 1;
        SetShown(FSearchPanel, search);
        SetShown(FManScrollBox, !search);
        SetShown(FStatusPanel, !search);
        switch (mode) {
        case 1:
            ClearEdits(FSearchPanel, {QStringLiteral("FEditUnit")});
            FocusFirstEdit(FSearchPanel);
            FStatusValueLabel->setText(SSearch);
            break;
        case 2:
        case 3:
            // Key edits are open while browsing and locked while editing, so that the key of an
            // existing record is not typed over.
            EnableFieldEdits(keyFieldNames(), FManScrollBox->widget(), mode == 2, false);
            // Going from browse to edit inside a field must not throw the user back to the top, so
            // the focus moves only if it is outside the record.
            if (!recordHasFocus())
                ScrollTopAndFocus(true);
            FStatusValueLabel->setText(mode == 2 ? SBrowse : SEdit);
            break;
        case 0:
            // With an automatic key just the first field of key 0 is locked; further fields of a
            // composite key are left as they are.
            if (AutoKey())
                EnableFieldEdits(GetKeyFieldName(*FKeyInfo, 0, 0, true), FManScrollBox->widget(),
                                 false, false);
            ScrollTopAndFocus(true);
            FStatusValueLabel->setText(SInsert);
            break;
        default:
            break;
        }
    }
    UpdateButtons();
}

// Both key handlers end here. PageUp and PageDown are done inside ManScrollKey, by 8 pixels with
// the default step; true comes back for Ctrl+Home alone, which leads to the top without moving the
// focus.
void TTPLManForm::HandleScrollKey(int key, Qt::KeyboardModifiers shift)
{
    if (ManScrollKey(FManScrollBox, key, shift, FMan.Settings.ScrollStep))
        ScrollTopAndFocus(false);
}

// Empty hook for descendants, run on the query's dataChanged signal.
void TTPLManForm::DataChanged() {}

bool TTPLManForm::FillAuditInfo(TArchLogInfo &info)
{
    Q_UNUSED(info);
    return false;
}

bool TTPLManForm::GenerateKey(QString &key, QString &checkDigit)
{
    return FMan.GenerateKey(key, checkDigit);
}

void TTPLManForm::NFormChildKeyPressed(int key, Qt::KeyboardModifiers shift)
{
    TTPLDataForm::NFormChildKeyPressed(key, shift);
    HandleScrollKey(key, shift);
}

void TTPLManForm::NFormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    TTPLDataForm::NFormKeyDown(key, shift);
    HandleScrollKey(key, shift);
}

void TTPLManForm::FSearchSubPanelEnter()
{
    ManSearchStripEnter(*this);
}

// The strip follows the last record edit in the tab order, so entering it means leaving the
// record. Enter during an edit applies, given ApplyOnEnter; otherwise, as with Tab, the focus
// wraps round to the first record edit.
void TTPLManForm::FStatusPanelEnter()
{
    if (FQM_->IsEditing() && FMan.Settings.ApplyOnEnter && IsEnterKey(FLastKey))
        ExecuteAction(6);
    else
        FocusFirstEdit(FManScrollBox->widget());
}

void TTPLManForm::FDataSourceStateChange()
{
    FMan.DataSourceStateChange();
}

void TTPLManForm::FDataSourceDataChange()
{
    DataChanged();
}

// The unit edit is filled even when its panel is hidden, so SearchRecord still has a unit to check
// for a single-unit user. UnitID 12 gives "12", 0 gives an empty edit.
bool TTPLManForm::UpdateUnitPanels()
{
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    const bool hide = info.SingleUnit || !FMan.Settings.UnitScoped;
    SetShown(FUnitPanel, !hide);
    SetShown(FManUnitPanel, !hide);
    FEditUnit->SetText(info.UnitID ? QString::number(info.UnitID) : QString());
    return info.SingleUnit;
}

bool TTPLManForm::WriteAudit(quint8 kind, const QString &keyText)
{
    return FMan.WriteAudit(kind, keyText);
}

void TTPLManForm::ManApplyChecks()
{
    // The pending text of the bound edits is written first, so that the checks see it.
    if (FQM_->IsEditing())
        emit FQM_->updateRecordRequested();
    BeforeApply(FQM_);
}

// A single-unit user never sees the unit panel, so the new row takes its unit from the user's data
// here. The test for an empty DataField keeps FieldByName from being asked for a nameless field.
void TTPLManForm::ManFillUnit()
{
    if (!FMan.Settings.UnitScoped || FManEditUnit->DataField().isEmpty())
        return;
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FQM_->FieldByName(FManEditUnit->DataField())->SetValue(info.UnitID);
}

// Differs from its base in the object name alone, which replaces the one the base constructor has
// just set.
TTPLManSingleForm::TTPLManSingleForm(QWidget *owner) : TTPLManForm(owner)
{
    setObjectName(QStringLiteral("TPLManSingleForm"));
}

/*
 * Runs the editing of one settings row per unit: pick the unit, open its row, change it and save
 * it. Action codes go through ExecuteAction, which hands insert, search, edit and apply to FMan
 * and carries out cancel itself. SetMode swaps the search panel and the detail panel, and
 * UpdateButtons derives the enabled buttons from FMan's state. Opening FQM_ shows the unit's name
 * and starts an insert when there is no record. FMan.SingleUnit has to be set before the first
 * search, because the search, cancel and close paths branch on it.
 */
#include "shell/templates/tpl_man_param_form.h"

#include "core/common/ni18n.h"
#include "core/common/nprocs.h"
#include "core/db/nsql.h"
#include "core/validation/nkeyprovider.h"
#include "shell/templates/tpl_man_bar.h"
#include "shell/templates/tpl_record_parts.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nfocuswatch.h"
#include "ui/helpers/nprocsui.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
QHBoxLayout *row(QWidget *panel)
{
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}
} // namespace

TTPLManParamForm::TTPLManParamForm(QWidget *owner) : TTPLDataForm(owner), FMan(*this, *this)
{
    setObjectName(QStringLiteral("TPLManParamForm"));
    FQM_ = ManNamed(new TNQuery(this), "FQM_");
    // Cached updates hold the edits in the dataset until they are applied, so a cancel can still
    // drop them.
    FQM_->SetCachedUpdates(true);
    FQM_->SetUpdateObject(&FUpdateQM);
    FQA_ = ManNamed(new TNQuery(this), "FQA_");
    FKeyUnit = ManNamed(new TNKeyProvider(this), "FKeyUnit");
    SetupManKeyUnit(*this, *FKeyUnit, *FQA_);
    FQU_ = ManNamed(new TNQuery(this), "FQU_");
    // Unquoted names: a quoted alias does not match the unquoted column references here.
    FQU_->SetSQL(
        QStringLiteral("SELECT TUND_UNIDADE.TUND_UNIDADE_PK, TUND_UNIDADE.TUND_RAZAO_SOCIAL\n"
                       "FROM TUND_UNIDADE TUND_UNIDADE\n"
                       "WHERE TUND_UNIDADE.TUND_UNIDADE_PK = :TUND_UNIDADE_PK"));
    FQU_->AddField(QStringLiteral("TUND_UNIDADE_PK"), TNFieldType::Float);
    FQU_->AddField(QStringLiteral("TUND_RAZAO_SOCIAL"), TNFieldType::String, 50);

    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());

    FButtonsPanel = ManButtonsPanel(FClientConteinerPanel);
    // The number in each pair is the code ExecuteAction switches on, so a change there has to be
    // made here too.
    static constexpr TTPLBarAction buttons[] = {{TTPLBarButton::Cancel, 5},
                                                {TTPLBarButton::Apply, 6},
                                                {TTPLBarButton::Search, 1},
                                                {TTPLBarButton::Edit, 3}};
    ManBarButtons(*this, buttons);
    FPrevButton = ManButton(FButtonsPanel, "FPrevButton", QStringLiteral("Anteri&or"),
                            [this] { SelectPage(false); });
    FNextButton = ManButton(FButtonsPanel, "FNextButton", QStringLiteral("Próxi&mo"),
                            [this] { SelectPage(true); });
    FReportButton = ManButton(FButtonsPanel, "FReportButton", QStringLiteral("&Relatório"), {});
    static_cast<QHBoxLayout *>(FButtonsPanel->layout())->addStretch();
    client->addWidget(FButtonsPanel);

    ManAddSearchPanel(*this, client);
    // Has to follow ManAddSearchPanel, which sets up FEditUnit; a handler cleared earlier would be
    // cleared on an unset pointer.
    FEditUnit->OnValidate = nullptr; // the unit is validated by SearchRecord
    FUnitPanel->hide();
    FSearchPanelImage = ManLabel(FSearchSubPanel, "FSearchPanelImage", QString());

    FDetailClientPanel = ManPanel(FClientConteinerPanel, "FDetailClientPanel");
    auto *detailClient = new QVBoxLayout(FDetailClientPanel);
    detailClient->setContentsMargins(0, 0, 0, 0);
    FDetailPanel = ManPanel(FDetailClientPanel, "FDetailPanel");
    auto *detail = row(FDetailPanel);
    FDetailImage = ManLabel(FDetailPanel, "FDetailImage", QString());
    FUnitNameLabel = ManLabel(FDetailPanel, "FUnitNameLabel", QString());
    FStatusPanel = ManPanel(FDetailPanel, "FStatusPanel");
    ManStatusLabels(FStatusPanel, QMargins(), FStatusLabel, FStatusValueLabel);
    detail->addWidget(FDetailImage);
    detail->addWidget(FUnitNameLabel);
    detail->addWidget(FStatusPanel, 1);
    detailClient->addWidget(FDetailPanel);
    FPageControl = ManNamed(new QTabWidget(FDetailClientPanel), "FPageControl");
    // Created without a parent: addTab below hands the page to the tab widget, which then owns it.
    Tab0 = ManNamed(new QWidget, "Tab0");
    auto *tab0 = new QVBoxLayout(Tab0);
    tab0->setContentsMargins(0, 0, 0, 0);
    FScrollBox0 = ManNamed(new TTPLScrollBox(Tab0), "FScrollBox0");
    tab0->addWidget(FScrollBox0);
    FPageControl->addTab(Tab0, QStringLiteral("Pagina"));
    new TNFocusWatch(FScrollBox0, [this] { FScrollBox0Exit(); });
    // The filter sees a mouse press before the tab bar acts on it, so FPageChanging is already set
    // when the press moves the focus or changes the page.
    FPageControl->tabBar()->installEventFilter(this);
    // Connected after addTab, because adding the first page moves the current index from -1 to 0
    // and would already emit currentChanged.
    connect(FPageControl, &QTabWidget::currentChanged, this, [this] { FPageControlChange(); });
    detailClient->addWidget(FPageControl, 1);
    client->addWidget(FDetailClientPanel, 1);

    FMan.Bind(*FQM_, [this] { FDataSourceStateChange(); });
    FMan.AuditKeyText = [this] { return FEditUnit->Text(); };
    FMan.After(&TNQuery::AfterOpen, [this](TNQuery &) { FQM_AfterOpen(); });
}

TTPLManParamForm::~TTPLManParamForm() = default;

// Resets FMan to its starting state and then opens the first view. A derived form has to add its
// own queries and statements to ApplyList, PreSQL and PostSQL after this call, since they are
// overwritten or cleared here.
void TTPLManParamForm::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    SetInstanceType(TInstanceType::itCrud);
    FMan.Settings = TTPLManSettings();
    FMan.Settings.AutoKeyMode = 0; // the row's key is the unit
    FPageChanging = FMan.ApplyError = FMan.HasRecord = false;
    FMan.Inserting = FMan.Editing = false;
    FMan.ApplyList = {FQM_};
    FMan.PreSQL.clear();
    FMan.PostSQL.clear();
    MoveToEnd(FSearchSubPanel);
    // Has to come before the branch: it sets FMan.SingleUnit and, for a single unit, fills in the
    // unit that SearchRecord validates.
    UpdateUnitPanel();
    if (FMan.SingleUnit)
        SearchRecord();
    else
        SetMode(1);
}

void TTPLManParamForm::LoadResources()
{
    TTPLDataForm::LoadResources();
    // The members are filled first because the lines below pass their values on to FMan's prompts;
    // in the other order FMan would get the old texts.
    ManLoadTexts(QStringLiteral("TPL_MAN_PARAM_FORM"), {{&SInsert, "SInsert"},
                                                        {&SEdit, "SEdit"},
                                                        {&SBrowse, "SBrowse"},
                                                        {&SCancel, "SCancel"},
                                                        {&SAlertHeader, "SAlertHeader"},
                                                        {&SIsDataOk, "SIsDataOk"}});
    FMan.Texts.SConfirmHeader = SAlertHeader;
    FMan.Texts.SConfirmCommit = SIsDataOk;
    FMan.Texts.SConfirmCancel = SCancel;
    FMan.Texts.CancelHeader = SAlertHeader;
}

// Closing steps back one level at a time. An inactive form closes; one in browse closes only for a
// single unit and otherwise returns to the search; one in edit or insert starts a cancel. This
// overrides the answer the base class gave.
void TTPLManParamForm::QueryClose(QObject *sender, bool &canClose)
{
    TTPLDataForm::QueryClose(sender, canClose);
    switch (GetState()) {
    case 0:
        canClose = true;
        break;
    case 1:
        canClose = FMan.SingleUnit;
        if (!canClose)
            ExecuteAction(1);
        break;
    default:
        // The request is refused whatever the user answers to the cancel question, so leaving an
        // edit of an existing row takes a further close.
        ExecuteAction(5);
        canClose = false;
    }
}

void TTPLManParamForm::showEvent(QShowEvent *event)
{
    TTPLDataForm::showEvent(event);
    ManShowBars(event, {FButtonsPanel}, true);
    // The buttons the state and the form's own hiding allow.
    if (!event->spontaneous())
        UpdateButtons();
}

void TTPLManParamForm::hideEvent(QHideEvent *event)
{
    TTPLDataForm::hideEvent(event);
    ManShowBars(event, {FButtonsPanel}, false);
}

bool TTPLManParamForm::eventFilter(QObject *watched, QEvent *event)
{
    // The null test covers events that arrive before the constructor has built the tab widget. The
    // press is only noted, and the event still goes on to the base class.
    if (FPageControl && watched == FPageControl->tabBar() &&
        event->type() == QEvent::MouseButtonPress)
        FPageControlChanging();
    return TTPLDataForm::eventFilter(watched, event);
}

// --- hooks ------------------------------------------------------------------------------------

void TTPLManParamForm::ScrollTopAndFocus(bool focus)
{
    // Scrolls first, then focuses, so that a first edit outside the view can still be scrolled to
    // afterwards. Without a scroll box on the current page nothing happens.
    QScrollArea *box = GetActiveScrollBox();
    ManScrollToTop(box);
    if (box && focus)
        FocusFirstEdit(box->widget());
}

void TTPLManParamForm::ExecuteAction(quint8 action)
{
    switch (action) {
    case 0:
    case 1:
    case 3: // no existence re-check (CheckRecordExists does nothing here)
    case 6:
        FMan.ExecuteAction(action);
        break;
    case 5:
        // The code is recorded before the question is asked, so it stays set even when the user
        // declines and nothing is cancelled.
        FMan.ActionCode = action;
        if (!FMan.Confirm(SCancel, SAlertHeader))
            return;
        // After the cancel, an existing row simply stays open. With no record, as after a
        // cancelled insert, there is nothing to show: the form goes back to the search, or closes
        // for a single unit, which has no other unit to search for.
        FQM_->Cancel();
        if (!FMan.HasRecord) {
            if (FMan.SingleUnit) {
                // A form embedded in a TNForm is closed through that parent; one without such a
                // parent closes itself.
                if (auto *parent = dynamic_cast<TNForm *>(parentWidget()))
                    parent->Close(this);
                else
                    close();
            } else {
                ExecuteAction(1);
            }
        }
        break;
    default:
        // Other codes are only recorded, which leaves their handling to a derived form's override.
        FMan.ActionCode = action;
    }
}

void TTPLManParamForm::SearchRecord()
{
    ValidateUnitAccess(FEditUnit);
}

void TTPLManParamForm::CloseRecord()
{
    FMan.CloseRecord();
}

void TTPLManParamForm::CloseDetails()
{
    FMan.CloseDetails();
}

// Works from GetState, not from the mode. State 0 disables the six buttons set here, state 1
// allows Edit and, unless there is a single unit, Search, and states 2 and 3 allow Cancel and
// Apply.
void TTPLManParamForm::UpdateButtons()
{
    const int state = GetState();
    const bool browse = state == 1, editing = state >= 2;
    FSearchButton->setEnabled(browse && !FMan.SingleUnit);
    FEditButton->setEnabled(browse);
    FCancelButton->setEnabled(editing);
    FApplyButton->setEnabled(editing);
    // Paging needs a second tab: with Tab0 alone the count is 1 and both buttons stay disabled in
    // each state.
    const bool pages = state != 0 && FPageControl->count() > 1;
    FPrevButton->setEnabled(pages);
    FNextButton->setEnabled(pages);
}

// Hook for a derived form's checks, called by ManApplyChecks. Throwing from it stops the apply, as
// the exception is passed on to the caller.
void TTPLManParamForm::BeforeApply(TNQuery *dataSet)
{
    Q_UNUSED(dataSet);
}

// Leaves the focus alone when it is already inside the current page, so a user who clicked into a
// field and then starts editing keeps that field.
void TTPLManParamForm::focusPageIfUnfocused()
{
    QWidget *focus = QApplication::focusWidget();
    QScrollArea *box = GetActiveScrollBox();
    if (box && (!focus || !box->isAncestorOf(focus)))
        FocusFirstEdit(box->widget());
}

// Mode numbers differ from those of GetState: mode 1 is search while state 1 is browse, and mode 3
// is edit while state 3 is insert. Passing a state here would show the wrong panel.
void TTPLManParamForm::SetMode(quint8 mode)
{
    {
        // The extra block ends the transition scope before UpdateButtons runs.
        const TTPLTransitionScope transition(FInTransition);
        switch (mode) {
        case 0:
            FSearchPanel->hide();
            FDetailClientPanel->show();
            ScrollTopAndFocus(true);
            FStatusValueLabel->setText(SInsert);
            break;
        case 1:
            FDetailClientPanel->hide();
            FSearchPanel->show();
            // A single unit's code was filled in by UpdateUnitPanel and its row is hidden, so
            // clearing it would leave the user no way to enter it again.
            if (!FMan.SingleUnit)
                ClearEdits(FSearchPanel);
            FocusFirstEdit(FSearchPanel);
            break;
        case 2:
            FSearchPanel->hide();
            FDetailClientPanel->show();
            // Browse starts on the first page, whereas mode 3 keeps the current page so that
            // editing begins where the user was reading.
            FPageControl->setCurrentIndex(0);
            focusPageIfUnfocused();
            FStatusValueLabel->setText(SBrowse);
            break;
        case 3:
            focusPageIfUnfocused();
            FStatusValueLabel->setText(SEdit);
            break;
        default:
            break;
        }
    }
    UpdateButtons();
}

bool TTPLManParamForm::FillAuditInfo(TArchLogInfo &info)
{
    Q_UNUSED(info);
    return false;
}

void TTPLManParamForm::ManApplyChecks()
{
    // The pending text of the bound edits is written first, so that the checks see it.
    emit FQM_->updateRecordRequested();
    // The checks' focus moves change the form's remembered control: it is put back as it was.
    // The keyboard stays where a failed check put it, on the control its message names.
    const QPointer<QWidget> focused = FocusedControl();
    // The QPointer becomes null if the control is destroyed during the checks, so no dangling
    // pointer is put back.
    auto restore = [this, focused] { SetFocusedControl(focused); };
    try {
        BeforeApply(FQM_);
    } catch (...) {
        // Restored on the failing path as well, then rethrown so that the caller learns of the
        // failed check.
        restore();
        throw;
    }
    restore();
}

// --- other operations -------------------------------------------------------------------------

void TTPLManParamForm::OpenEmpty(bool force)
{
    FMan.OpenEmpty(force);
}

void TTPLManParamForm::ShowUnitName()
{
    // The code is padded to two digits: " 7 " is trimmed to "7", read as 7 and shown as "07 - "
    // plus the name, while 12 stays "12". The label changes only when OpenQuery succeeds.
    const QString unit = Trim(FEditUnit->Text());
    if (OpenQuery(*FQU_, unit.toInt(), RaiseOpenError))
        FUnitNameLabel->setText(
            QStringLiteral("%1 - %2")
                .arg(unit.toInt(), 2, 10, QLatin1Char('0'))
                .arg(FQU_->FieldByName(QStringLiteral("TUND_RAZAO_SOCIAL"))->AsString()));
}

// Takes the unit from the logged-in user's data when only one applies, and hides the unit row
// because there is nothing to choose.
void TTPLManParamForm::UpdateUnitPanel()
{
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FMan.SingleUnit = info.SingleUnit;
    if (FMan.SingleUnit)
        FEditUnit->SetText(QString::number(info.UnitID));
    FUnitPanel->setVisible(!FMan.SingleUnit);
}

void TTPLManParamForm::SelectPage(bool forward)
{
    SelectVisiblePage(FPageControl, forward);
}

QScrollArea *TTPLManParamForm::GetActiveScrollBox() const
{
    return ActivePageScrollBox(FPageControl);
}

bool TTPLManParamForm::WriteAudit(quint8 kind, const QString &keyText)
{
    return FMan.WriteAudit(kind, keyText);
}

// --- event handlers ---------------------------------------------------------------------------

void TTPLManParamForm::FDataSourceStateChange()
{
    FMan.DataSourceStateChange();
}

void TTPLManParamForm::FQM_AfterOpen()
{
    // The name is shown before the insert starts, so a unit without a row is already labelled when
    // its empty form appears.
    ShowUnitName();
    if (!FMan.HasRecord)
        ExecuteAction(0);
}

void TTPLManParamForm::FSearchSubPanelEnter()
{
    // Reaching the strip by an advancing key means the unit has been entered, so the search
    // starts; otherwise the focus goes back to the active control.
    if (LastKeyAdvances())
        SearchRecord();
    else
        FocusActiveControl(this);
}

void TTPLManParamForm::FScrollBox0Exit()
{
    // Focus also leaves the box while the form closes or is hidden; neither may trigger an apply
    // or a page change.
    if (!IsNotClosing() || !isVisible())
        return;
    // RunPageExit chooses between applying, returning to the top of this page and moving to the
    // next one. Its third argument is false while a tab press is being handled or nothing is being
    // edited.
    RunPageExit(
        FPageControl, IsEnterKey(FLastKey), !FPageChanging && FQM_->IsEditing(),
        [this] { ExecuteAction(6); }, [this] { ScrollTopAndFocus(true); },
        [this] {
            SelectPage(true);
            ScrollTopAndFocus(true);
        });
}

void TTPLManParamForm::FPageControlChanging()
{
    FPageChanging = true;
}

// The timer has the form as its context, so the callback is dropped if the form is destroyed
// first.
void TTPLManParamForm::FPageControlChange()
{
    // Cleared after the exit checks that the same press queued.
    QTimer::singleShot(0, this, [this] { FPageChanging = false; });
}

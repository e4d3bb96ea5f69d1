/*
 * Builds and runs a paged maintenance form that switches between three panels: search, record
 * pages and custom parameters. The constructor creates the widgets and ties FMan to the query,
 * then NFormCreate resets the state, lets AfterCreate extend it and enters the first mode. Actions
 * are forwarded to FMan, while SetMode moves the screen by choosing the panel, the enabled key
 * edits, the focus and the status text, and ends by refreshing the buttons. The exit handlers read
 * FLastKey and FPageChanging to tell an Enter that finishes a page from a click on a tab.
 * FCurrentPanel and FPreviousPanel let the custom panel return to where it was opened from.
 */
#include "shell/templates/tpl_man_page_form.h"

#include "core/common/ni18n.h"
#include "core/silentabort.h"
#include "core/validation/nkeyprovider.h"
#include "core/validation/nkeysql.h"
#include "shell/modules/dm_system.h"
#include "shell/templates/tpl_man_bar.h"
#include "shell/templates/tpl_record_parts.h"
#include "ui/edits/nkeyctrls.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/helpers/nfocuswatch.h"
#include "ui/helpers/nprocsui.h"
#include "ui/prefs/nlogcontrol.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// The inner widget gets its own name made from the box's name, so "FScrollBox0" holds
// "FScrollBox0Client". Edits belong in that inner widget, not in the box.
QScrollArea *scrollBox(QWidget *parent, const char *name)
{
    auto *box = ManNamed(new TTPLScrollBox(parent), name);
    box->widget()->setObjectName(QLatin1String(name) + QLatin1String("Client"));
    return box;
}

QHBoxLayout *row(QWidget *panel)
{
    auto *layout = new QHBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}
} // namespace

// FMan is constructed before the body runs, so at that point the form has none of its widgets or
// queries yet. It learns the query and the key provider from the Bind call near the end of the
// body.
TTPLManPageForm::TTPLManPageForm(QWidget *owner) : TTPLDataForm(owner), FMan(*this, *this)
{
    setObjectName(QStringLiteral("TPLManPageForm"));
    FQM_ = ManNamed(new TNQuery(this), "FQM_");
    FQM_->SetCachedUpdates(true);
    FQM_->SetUpdateObject(&FUpdateQM);
    FKM = ManNamed(new TNKeyProvider(this), "FKM");
    FKM->AutoSyncFields = true;
    FKM->SetQuery(FQM_);
    FQA_ = ManNamed(new TNQuery(this), "FQA_");
    FKeyUnit = ManNamed(new TNKeyProvider(this), "FKeyUnit");
    SetupManKeyUnit(*this, *FKeyUnit, *FQA_);
    FLG_ = ManNamed(new TNLogControl(this), "FLG_");
    // The names run from the log control's side: OnGetValues hands over a value that is put into
    // the widget, while OnSetValues asks for the widget's current content.
    FLG_->OnGetValues = [this](const QString &value, QWidget *c) { FLG_GetValues(value, c); };
    FLG_->OnSetValues = [this](QString &value, QWidget *c) { FLG_SetValues(value, c); };

    // The cast is unchecked, so the container panel must already have a vertical layout. The
    // sections stack in the order they are added to it below.
    auto *client = static_cast<QVBoxLayout *>(FClientConteinerPanel->layout());

    FButtonsPanel = ManButtonsPanel(FClientConteinerPanel);
    ManBarButtons(*this, ManBarActions);
    FPrintButton = ManButton(FButtonsPanel, "FPrintButton", QStringLiteral("&Relatório"), {});
    FPrevButton = ManButton(FButtonsPanel, "FPrevButton", QStringLiteral("Anteri&or"),
                            [this] { SelectPage(false); });
    FNextButton = ManButton(FButtonsPanel, "FNextButton", QStringLiteral("Próxi&mo"),
                            [this] { SelectPage(true); });
    static_cast<QHBoxLayout *>(FButtonsPanel->layout())->addStretch();
    client->addWidget(FButtonsPanel);

    ManAddSearchPanel(*this, client);

    FDetailPanel = ManPanel(FClientConteinerPanel, "FDetailPanel");
    auto *detail = row(FDetailPanel);
    FDetailButtonsPanel = ManPanel(FDetailPanel, "FDetailButtonsPanel");
    row(FDetailButtonsPanel);
    // Starts hidden and appears with panel 1, because ShowPanel ties its visibility to the record
    // pages.
    FDetailButtonsPanel->hide();
    FStatusPanel = ManNamed(new TNPanel(FDetailPanel), "FStatusPanel");
    ManStatusLabels(FStatusPanel, QMargins(), FStatusLabel, FStatusValueLabel);
    detail->addWidget(FDetailButtonsPanel);
    detail->addWidget(FStatusPanel, 1);
    client->addWidget(FDetailPanel);

    FPageControl = ManNamed(new QTabWidget(FClientConteinerPanel), "FPageControl");
    // Created without a parent; addTab below reparents it into the tab widget, which then owns it.
    FTab0 = ManNamed(new QWidget, "FTab0");
    auto *tab0 = new QVBoxLayout(FTab0);
    tab0->setContentsMargins(0, 0, 0, 0);
    FDetailPanel0 = ManPanel(FTab0, "FDetailPanel0");
    auto *detail0 = new QVBoxLayout(FDetailPanel0);
    detail0->setContentsMargins(0, 0, 0, 0);
    FTopPanel0 = ManPanel(FDetailPanel0, "FTopPanel0");
    FBBevel = ManNamed(new QFrame(FDetailPanel0), "FBBevel");
    FBBevel->setFrameShape(QFrame::HLine);
    FScrollBox0 = scrollBox(FDetailPanel0, "FScrollBox0");
    detail0->addWidget(FTopPanel0);
    detail0->addWidget(FBBevel);
    detail0->addWidget(FScrollBox0, 1);
    tab0->addWidget(FDetailPanel0);
    FPageControl->addTab(FTab0, QStringLiteral(" Informações Gerais"));
    FManEditUnit = ManRecordUnitRow(*this, FScrollBox0->widget(), kManUnitRow,
                                    QStringLiteral("Selecionar Unidade"), FKeyUnit, FManUnitPanel,
                                    FManUnitLabel);
    client->addWidget(FPageControl, 1);
    BindScrollBoxExit(FScrollBox0);
    new TNFocusWatch(FPageControl, [this] { FPageControlExit(); });
    // The filter sees the mouse press before the tab bar acts on it, so FPageChanging is already
    // set when the page changes and the focus leaves the old page.
    FPageControl->tabBar()->installEventFilter(this);
    connect(FPageControl, &QTabWidget::currentChanged, this, [this] { FPageControlChange(); });

    FCustomPanel = ManPanel(FClientConteinerPanel, "FCustomPanel");
    auto *custom = new QVBoxLayout(FCustomPanel);
    custom->setContentsMargins(0, 0, 0, 0);
    FCustomTopPanel = ManNamed(new TTPLFocusStrip(FCustomPanel), "FCustomTopPanel");
    auto *customTop = row(FCustomTopPanel);
    FCustomInfoPanel = ManPanel(FCustomTopPanel, "FCustomInfoPanel");
    FCustomInfoPanel->SetCaption(QStringLiteral(" Parâmetros Personalizados"));
    FCustomInfoPanel->SetAlignment(Qt::AlignLeft);
    FCustomInfoPanel->setMinimumHeight(20);
    customTop->addWidget(FCustomInfoPanel);
    FCustomHeaderPanel = ManPanel(FCustomPanel, "FCustomHeaderPanel");
    // The header's texts are lines of one note, one under the other.
    auto *header = new QVBoxLayout(FCustomHeaderPanel);
    header->setContentsMargins(0, 0, 0, 0);
    FLABEL_0 = ManLabel(FCustomHeaderPanel, "FLABEL_0", QString());
    FLABEL_1 = ManLabel(FCustomHeaderPanel, "FLABEL_1", QString());
    FLABEL_2 = ManLabel(FCustomHeaderPanel, "FLABEL_2", QString());
    for (QLabel *l : {FLABEL_0, FLABEL_1, FLABEL_2})
        header->addWidget(l);
    FCusScrollBox = scrollBox(FCustomPanel, "FCusScrollBox");
    custom->addWidget(FCustomTopPanel);
    custom->addWidget(FCustomHeaderPanel);
    custom->addWidget(FCusScrollBox, 1);
    FCustomPanel->hide();
    // FPageControl has the same stretch of 1, but ShowPanel never shows both, so whichever is
    // visible takes the free height.
    client->addWidget(FCustomPanel, 1);
    new TNFocusWatch(FCusScrollBox, [this] { FCusScrollBoxExit(); });

    FMan.Texts.CancelHeader.clear();
    FMan.Bind(*FQM_, *FKM);

    OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) { NFormKeyDown(key, shift); };
    OnChildKeyPressed = [this](int key, Qt::KeyboardModifiers shift) {
        NFormChildKeyPressed(key, shift);
    };
}

TTPLManPageForm::~TTPLManPageForm()
{
    // The loop passes the list's own pointers. The pointer that a descendant received from
    // CreateDetail is a separate copy and is not changed here, so it must not be used after this
    // point.
    for (TTPLCustomForm *&form : FDetailForms)
        FreeModalForm(form);
}

// The order matters: the state is reset first, AfterCreate then adds detail forms, settings and
// parameter controls, and the first SetMode comes after that. A detail form or SQL line added
// before the inherited handler runs is dropped from the lists by the reset.
void TTPLManPageForm::NFormCreate()
{
    TTPLDataForm::NFormCreate();
    SetInstanceType(TInstanceType::itCrud);
    if (DM_SYSTEM)
        DM_SYSTEM->SetLogControlPath(*FLG_);
    FKM->CheckKeys();
    // UnitScoped is the one setting carried across the reset, so a descendant can set it before
    // calling the inherited handler. Other settings made that early fall back to their defaults.
    const bool unitScoped = FMan.Settings.UnitScoped;
    FMan.Settings = TTPLManSettings();
    FMan.Settings.UnitScoped = unitScoped;
    FMan.ApplyError = FMan.HasRecord = FMan.Inserting = FMan.Editing = false;
    // The master query goes in first, and CreateDetail appends the detail queries behind it.
    FMan.ApplyList = {FQM_};
    FDetailForms.clear();
    FMan.PreSQL.clear();
    FMan.PostSQL.clear();
    MoveToEnd(FSearchSubPanel);

    // Unit panels.
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    // The unit rows show only when the user has several units and the form is unit-scoped. When
    // they are hidden the search edit is filled here instead: a UnitID of 12 gives the text "12",
    // and 0 gives an empty text.
    const bool hide = info.SingleUnit || !FMan.Settings.UnitScoped;
    SetShown(FUnitPanel, !hide);
    SetShown(FManUnitPanel, !hide);
    if (hide)
        FEditUnit->SetText(info.UnitID ? QString::number(info.UnitID) : QString());
    // Must be set before SetMode(1) below, which leaves FEditUnit out of the clearing for a
    // single-unit user. Otherwise the unit just written would be wiped and the user, who cannot
    // see the row, could not retype it.
    FMan.SingleUnit = info.SingleUnit;

    AfterCreate();
    // Counted after AfterCreate, so that controls registered there are included. With LocalParams
    // set but no control registered the result is false, and F4 does nothing.
    FHasLocalParams = LocalParams && FLG_->ControlCount() > 0;
    if (FHasLocalParams) {
        FLG_->Initialize(GetDatabase(),
                         DM_SYSTEM ? DM_SYSTEM->Kernel.ProductInfo.SystemName() : QString(),
                         objectName(), info.UserID);
        // The INI values are imported only when nothing is stored yet, so they cannot replace
        // values that are already there.
        if (!FLG_->HasStoredValues())
            FLG_->ImportIniValues();
        if (FLG_->LoadValues()) {
            SetMode(1);
        } else {
            // FCurrentPanel is still 0 on a newly built form, so this opens the custom panel and
            // remembers the search panel as the one to return to. The panel is already in place
            // when the message appears.
            SetMode(7);
            ShowDialog(QString(SLoadParams).replace(QLatin1String("%s"), windowTitle()),
                       info.UserName, doOk, diWarning, dbDefault);
        }
    } else {
        SetMode(1);
    }
    // These two assignments follow AfterCreate, so a KeyFilter or ConfirmApply set in that hook is
    // overwritten. A descendant has to set them after the inherited NFormCreate returns.
    FMan.Settings.KeyFilter.clear();
    FMan.Settings.ConfirmApply = true;
    SetCustomTopVisible(false);
}

void TTPLManPageForm::LoadResources()
{
    TTPLDataForm::LoadResources();
    ManLoadTexts(QStringLiteral("TPL_MAN_PAGE_FORM"), {{&SConfirmHeader, "SConfirmHeader"},
                                                       {&SInsert, "SInsert"},
                                                       {&SEdit, "SEdit"},
                                                       {&SBrowse, "SBrowse"},
                                                       {&SSearch, "SSearch"},
                                                       {&SCannotDelete, "SCannotDelete"},
                                                       {&SSaveParams, "SSaveParams"},
                                                       {&SLoadParams, "SLoadParams"},
                                                       {&SEmpty, "SEmpty"},
                                                       {&SConfirmCancel, "SConfirmCancel"},
                                                       {&SConfirmDelete, "SConfirmDelete"},
                                                       {&SConfirmCommit, "SConfirmCommit"},
                                                       {&SSeqError, "SSeqError"}});
    // Runs after the texts are loaded, because it builds FMan's texts from this form's members.
    FMan.Texts = ManCoreTexts(*this, SConfirmHeader, QString());
}

void TTPLManPageForm::QueryClose(QObject *sender, bool &canClose)
{
    TTPLDataForm::QueryClose(sender, canClose);
    // With the custom panel open, a request to close only leaves that panel: SetMode(7) goes back
    // to the previous one and the form stays. Otherwise FMan decides.
    if (FCurrentPanel == 2) {
        SetMode(7);
        canClose = false;
        return;
    }
    canClose = FMan.QueryClose();
}

void TTPLManPageForm::showEvent(QShowEvent *event)
{
    TTPLDataForm::showEvent(event);
    // Spontaneous events come from the window system, for example when the window is minimised or
    // restored. They are skipped, so the bar buttons follow only the program's own show and hide
    // calls.
    if (!event->spontaneous()) {
        setButtonsVisible(true);
        // The buttons the state, the permission mask and the form's own hiding allow.
        UpdateButtons();
    }
}

void TTPLManPageForm::hideEvent(QHideEvent *event)
{
    TTPLDataForm::hideEvent(event);
    if (!event->spontaneous())
        setButtonsVisible(false);
}

void TTPLManPageForm::setButtonsVisible(bool visible)
{
    ShowBarButtons(FButtonsPanel, visible);
    ShowBarButtons(FDetailButtonsPanel, visible);
}

bool TTPLManPageForm::eventFilter(QObject *watched, QEvent *event)
{
    if (FPageControl && watched == FPageControl->tabBar() &&
        event->type() == QEvent::MouseButtonPress)
        FPageControlChanging();
    // The press is passed on rather than consumed, so the tab bar still switches the page.
    return TTPLDataForm::eventFilter(watched, event);
}

// --- hooks ------------------------------------------------------------------------------------

void TTPLManPageForm::ValidatePages()
{
    // The pending text of the bound edits is written first (their buttons take no focus), so
    // that the checks and whatever reads the record after them see what is typed.
    if (FQM_->IsEditing())
        emit FQM_->updateRecordRequested();
    for (int i = 0; i < FPageControl->count(); ++i) {
        try {
            ValidatePage(FQM_, i);
        } catch (...) {
            // The page of the failed check is shown and its control focused.
            QWidget *control = focusWidget();
            // The focused control was read before this call, since switching the tab can move the
            // focus elsewhere.
            FPageControl->setCurrentIndex(i);
            if (control)
                control->setFocus();
            // Rethrown so that ManApplyChecks stops here: later pages are not checked and
            // BeforeApply is not reached.
            throw;
        }
    }
}

void TTPLManPageForm::BeforeApply(TNQuery *dataSet)
{
    Q_UNUSED(dataSet);
}

void TTPLManPageForm::CheckRecordExists()
{
    FMan.CheckRecordExists();
}

void TTPLManPageForm::ScrollTopAndFocus(bool focus)
{
    QScrollArea *box = ActiveScrollBox();
    ManScrollToTop(box);
    if (box && focus)
        FocusFirstEdit(box->widget());
}

void TTPLManPageForm::ExecuteAction(quint8 action)
{
    FMan.ExecuteAction(action);
}

void TTPLManPageForm::OpenEmpty(bool force)
{
    FMan.OpenEmpty(force);
}

// Checks the unit but runs no query; the search itself comes from the descendant's override, which
// should call this first to keep the unit check.
void TTPLManPageForm::SearchRecord()
{
    if (FMan.Settings.UnitScoped)
        ValidateUnitAccess(FEditUnit);
}

void TTPLManPageForm::CloseRecord()
{
    FMan.CloseRecord();
}

void TTPLManPageForm::CloseDetails()
{
    FMan.CloseDetails();
}

// Every action button is off while the custom panel is open, whatever FMan allows. The page
// buttons also need a non-zero state and at least two visible pages, so a form with one visible
// page keeps them disabled.
void TTPLManPageForm::UpdateButtons()
{
    const bool custom = FCurrentPanel == 2;
    const bool twoPages = VisiblePageCount(FPageControl) >= 2;
    const TTPLManButtons b = FMan.Buttons();
    FSearchButton->setEnabled(b.Search && !custom);
    FNewButton->setEnabled(b.New && !custom);
    FEditButton->setEnabled(b.Edit && !custom);
    FDeleteButton->setEnabled(b.Delete && !custom);
    FCancelButton->setEnabled(b.Cancel && !custom);
    FApplyButton->setEnabled(b.Apply && !custom);
    const bool paging = GetState() != 0 && twoPages && !custom;
    FPrevButton->setEnabled(paging);
    FNextButton->setEnabled(paging);
    SetChildrenVisible(FDetailButtonsPanel, !custom);
}

void TTPLManPageForm::ValidatePage(TNQuery *dataSet, int pageIndex)
{
    Q_UNUSED(dataSet);
    Q_UNUSED(pageIndex);
}

void TTPLManPageForm::BeforeSaveParams() {}

// Mode 0 is insert, 1 search, 2 browse, 3 edit, and 7 toggles the custom panel. Another value
// changes no panel or focus and just refreshes the buttons. FMan.Inserting and FMan.Editing are
// written only by modes 0 and 3, which leave exactly one of them true.
void TTPLManPageForm::SetMode(quint8 mode)
{
    {
        // The braces end this guard's life before UpdateButtons runs, so the buttons are refreshed
        // outside the transition.
        const TTPLTransitionScope transition(FInTransition);
        // keyField is used on insert, while the comma-separated keyFields serves browse and edit.
        const QString keyField = GetKeyFieldName(*FKM, 0, 0, true);
        const QString keyFields = GetKeyFieldsText(*FKM, 0, QLatin1Char(','), true);
        switch (mode) {
        case 0:
            FMan.Inserting = true;
            FMan.Editing = false;
            ShowPanel(1);
            FPageControl->setCurrentIndex(0);
            // The key can be typed only when AutoKeyMode is 0; with any other value its edit is
            // disabled during an insert.
            EnableFieldEdits(keyField, FScrollBox0->widget(), FMan.Settings.AutoKeyMode == 0,
                             false);
            ScrollTopAndFocus(true);
            FStatusValueLabel->setText(SInsert);
            break;
        case 1:
            FPageControl->setCurrentIndex(0);
            ShowPanel(0);
            // For a single-unit user FEditUnit is exempt, because NFormCreate filled it once and
            // its row is hidden.
            ClearEdits(FSearchPanel,
                       FMan.SingleUnit ? QStringList{QStringLiteral("FEditUnit")} : QStringList{});
            FocusFirstEdit(FSearchPanel);
            FStatusValueLabel->setText(SSearch);
            break;
        case 2:
            ShowPanel(1);
            FPageControl->setCurrentIndex(0);
            // Forgets the key that led here. The exit handlers test FLastKey, so an Enter left
            // over from the search could otherwise count as leaving a page.
            ClearLastKey();
            EnableFieldEdits(keyFields, FScrollBox0->widget(), true, false);
            ScrollTopAndFocus(true);
            FStatusValueLabel->setText(SBrowse);
            break;
        case 3: {
            FMan.Inserting = false;
            FMan.Editing = true;
            // The key identifies the record being changed, so its edits are locked until another
            // mode enables them.
            EnableFieldEdits(keyFields, FScrollBox0->widget(), false, false);
            QWidget *focus = QApplication::focusWidget();
            QScrollArea *box = ActiveScrollBox();
            // A focus already inside the active page is left alone, so an edit started from a
            // field keeps the user in that field. Focus elsewhere, such as on a button, is brought
            // back to the page.
            if (!focus || !box || !box->isAncestorOf(focus))
                RestorePanelFocus();
            FStatusValueLabel->setText(SEdit);
            break;
        }
        case 7:
            if (!LocalParams)
                break;
            if (FCurrentPanel == 2) {
                // Only leaving by F4 saves the parameters. Leaving by another route, such as the
                // close request in QueryClose, skips the save and just switches panels.
                if (IsNotClosing() && FLastKey == Qt::Key_F4) {
                    try {
                        SaveParamsIfModified();
                    } catch (...) {
                        // A failed save keeps the custom panel; the error is not passed on.
                        break;
                    }
                }
                ShowPanel(FPreviousPanel);
                RestorePanelFocus();
            } else {
                ShowPanel(2);
                RestorePanelFocus();
            }
            break;
        default:
            break;
        }
    }
    // Needed even when the mode changed nothing else, because the button states depend on
    // FCurrentPanel as well as on FMan.
    UpdateButtons();
}

void TTPLManPageForm::HandleScrollKey(int key, Qt::KeyboardModifiers shift)
{
    if (ManScrollKey(ActiveScrollBox(), key, shift, FMan.Settings.ScrollStep))
        ScrollTopAndFocus(true);
}

void TTPLManPageForm::AfterCreate() {}

// Creates the form once: a reference that is already set returns at once, so repeated calls add no
// duplicate to the lists. The form is remembered for CopyKeysToDetails and the destructor. Its
// query joins the apply list only if it is a child object named "FQD_"; without one the form is
// still tracked.
void TTPLManPageForm::CreateDetail(const TFormClass &formClass, TTPLCustomForm *&reference)
{
    if (reference)
        return;
    CreateModalForm(formClass, reference);
    if (!reference)
        return;
    FDetailForms.append(reference);
    if (auto *detail = reference->findChild<TNQuery *>(QStringLiteral("FQD_")))
        FMan.ApplyList.append(detail);
}

void TTPLManPageForm::CopyKeysToDetails()
{
    // A detail form that does not implement TTPLMasterKeysTarget is passed over. The const view
    // keeps the loop from detaching the shared list.
    for (TTPLCustomForm *form : std::as_const(FDetailForms))
        if (auto *target = dynamic_cast<TTPLMasterKeysTarget *>(form))
            target->CopyMasterKeys();
}

bool TTPLManPageForm::FillAuditInfo(TArchLogInfo &info)
{
    Q_UNUSED(info);
    return false;
}

bool TTPLManPageForm::ValidateCustomKey(bool checkDigit, TNQuery *dataSet)
{
    Q_UNUSED(checkDigit);
    Q_UNUSED(dataSet);
    return false;
}

bool TTPLManPageForm::GenerateKey(QString &key, QString &checkDigit)
{
    return FMan.GenerateKey(key, checkDigit);
}

// Acts only in state 1. In other states, such as when the record is already being edited, it
// returns false and leaves everything as it is. A refusal throws instead of returning, so the
// calling detail's change is cut short as well.
bool TTPLManPageForm::EditIfBrowsing()
{
    if (GetState() != 1)
        return false;
    if (!MayChangeRecord())
        throw SilentAbort();
    ExecuteAction(3);
    return true;
}

bool TTPLManPageForm::MayChangeRecord()
{
    return MayChangeInState(
        GetState(), [this] { UpdateButtons(); }, FEditButton, FButtonsPanel);
}

// --- other operations -------------------------------------------------------------------------

void TTPLManPageForm::CheckRecordExistsIfEditing()
{
    if (FQM_->State() == TNDataSetState::Edit)
        CheckRecordExists();
}

// Call this no later than AfterCreate. NFormCreate counts the controls right after that hook, and
// a control registered later does not turn FHasLocalParams on.
void TTPLManPageForm::RegisterLocalParams(const QList<QWidget *> &controls)
{
    FLG_->RegisterControls(controls);
}

void TTPLManPageForm::ClearSQLLists()
{
    FMan.PreSQL.clear();
    FMan.PostSQL.clear();
}

void TTPLManPageForm::SelectPage(bool forward)
{
    SelectVisiblePage(FPageControl, forward);
}

// The panel numbers are 0 for search, 1 for the record pages and 2 for custom. They also index
// FPanelFocus, so a further panel would need a larger array as well as a case here.
QWidget *TTPLManPageForm::panelWidget(int panel) const
{
    switch (panel) {
    case 0:
        return FSearchPanel;
    case 1:
        return FPageControl;
    default:
        return FCustomPanel;
    }
}

void TTPLManPageForm::RememberPanelFocus()
{
    QWidget *focus = QApplication::focusWidget();
    QWidget *panel = panelWidget(FCurrentPanel);
    // Only a control inside the panel is recorded. When the focus is on the panel itself or
    // outside it, for example on a bar button, the control remembered earlier stays.
    if (focus && focus != panel && panel->isAncestorOf(focus))
        FPanelFocus[FCurrentPanel] = focus;
}

void TTPLManPageForm::RestorePanelFocus()
{
    QWidget *remembered = FPanelFocus[FCurrentPanel];
    // The pointer turns null by itself if the control was deleted. isVisibleTo asks whether the
    // control would show once the form is shown, so this also works before the form appears, and
    // it rejects a control on a page that is not current.
    if (remembered && IsControlUsable(remembered) && remembered->isVisibleTo(this)) {
        remembered->setFocus();
        return;
    }
    switch (FCurrentPanel) {
    case 0:
        FocusFirstEdit(FSearchPanel);
        break;
    case 1:
        ScrollTopAndFocus(true);
        break;
    default:
        FocusFirstEdit(FCusScrollBox->widget());
    }
}

// Switches the visible panel but not the buttons, so a caller that enters or leaves panel 2 must
// also call UpdateButtons.
void TTPLManPageForm::ShowPanel(int panel)
{
    // Must come before the panels are hidden, since hiding a panel takes the focus away from its
    // controls.
    RememberPanelFocus();
    // Panel 2 is never stored as the previous one. Opening it from panel 1 stores 1, and going
    // back with ShowPanel(FPreviousPanel) leaves that 1 in place.
    if (FCurrentPanel != 2)
        FPreviousPanel = FCurrentPanel;
    FCurrentPanel = panel;
    SetShown(FSearchPanel, panel == 0);
    SetShown(FPageControl, panel == 1);
    SetShown(FDetailPanel, panel == 1);
    SetShown(FDetailButtonsPanel, panel == 1);
    SetShown(FCustomPanel, panel == 2);
}

QScrollArea *TTPLManPageForm::ActiveScrollBox() const
{
    return ActivePageScrollBox(FPageControl);
}

void TTPLManPageForm::BindScrollBoxExit(QScrollArea *scrollBox)
{
    // Keeps the box itself from taking the focus, so Tab moves between the edits inside it.
    scrollBox->setFocusPolicy(Qt::NoFocus);
    new TNFocusWatch(scrollBox, [this] { FScrollBox0Exit(); });
}

void TTPLManPageForm::SetCustomTopVisible(bool visible)
{
    FCustomTopPanel->setVisible(visible);
    FCustomHeaderPanel->setFocusPolicy(Qt::TabFocus);
}

void TTPLManPageForm::SaveParamsIfModified()
{
    // The hook runs first, so values it adjusts are the ones saved, and an exception from it stops
    // the save.
    BeforeSaveParams();
    ManSaveLocalParams(*this, *FLG_, SSaveParams);
}

bool TTPLManPageForm::WriteAudit(quint8 kind, const QString &keyText)
{
    return FMan.WriteAudit(kind, keyText);
}

// --- event handlers ---------------------------------------------------------------------------

void TTPLManPageForm::NFormChildKeyPressed(int key, Qt::KeyboardModifiers shift)
{
    TTPLDataForm::NFormChildKeyPressed(key, shift);
    if (key == Qt::Key_F4 && FHasLocalParams)
        SetMode(7);
    HandleScrollKey(key, shift);
}

void TTPLManPageForm::NFormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    TTPLDataForm::NFormKeyDown(key, shift);
    // This handler toggles the panel only for a modal form, unlike the child key handler above,
    // which has no such condition.
    if (key == Qt::Key_F4 && FHasLocalParams && Modal())
        SetMode(7);
    HandleScrollKey(key, shift);
}

void TTPLManPageForm::FSearchSubPanelEnter()
{
    ManSearchStripEnter(*this);
}

void TTPLManPageForm::FScrollBox0Exit()
{
    // Closing or hiding the form also takes the focus out of the page; without this check that
    // would be treated as the user leaving the last field.
    if (!IsNotClosing() || !isVisible())
        return;
    RunPageExit(
        FPageControl, IsEnterKey(FLastKey),
        FMan.Settings.ApplyOnEnter && !FPageChanging && IsEditing(), [this] { ExecuteAction(6); },
        [this] { ScrollTopAndFocus(true); },
        [this] {
            SelectPage(true);
            ScrollTopAndFocus(true);
        });
}

void TTPLManPageForm::FCusScrollBoxExit()
{
    if (!FHasLocalParams || FCurrentPanel != 2 || !isVisible())
        return;
    // Enter saves and returns to the previous panel. If the save throws, the lines after it are
    // skipped and the custom panel stays open. Leaving in another way puts the focus back on the
    // first edit, so it circles within the panel.
    if (IsEnterKey(FLastKey)) {
        SaveParamsIfModified();
        ShowPanel(FPreviousPanel);
        RestorePanelFocus();
        UpdateButtons();
    } else {
        FocusFirstEdit(FCusScrollBox->widget());
    }
}

void TTPLManPageForm::FPageControlExit()
{
    if (FCurrentPanel != 1 || !isVisible())
        return;
    // Enter, Up or Down pressed on the tabs leads into the first edit of the page. Leaving with
    // another key, such as Tab, keeps the normal focus order.
    if (IsEnterKey(FLastKey) || FLastKey == Qt::Key_Up || FLastKey == Qt::Key_Down)
        ScrollTopAndFocus(true);
}

void TTPLManPageForm::FPageControlChanging()
{
    FPageChanging = true;
}

void TTPLManPageForm::FPageControlChange()
{
    // Cleared after the exit checks that the same press queued.
    QTimer::singleShot(0, this, [this] { FPageChanging = false; });
}

void TTPLManPageForm::FDataSourceStateChange()
{
    FMan.DataSourceStateChange();
}

void TTPLManPageForm::FLG_GetValues(const QString &value, QWidget *control)
{
    SetControlValue(control, value);
}

void TTPLManPageForm::FLG_SetValues(QString &value, QWidget *control)
{
    value = GetControlValue(control);
}

// --- core hooks -------------------------------------------------------------------------------

void TTPLManPageForm::ManApplyChecks()
{
    // ValidatePages comes first because it also writes pending text into the record, so
    // BeforeApply works on what the user typed and runs only when every page has passed.
    ValidatePages();
    BeforeApply(FQM_);
}

bool TTPLManPageForm::ManValidateCustomKey()
{
    return ValidateCustomKey(FMan.Settings.CheckDigit, FQM_);
}

// The details receive the master's key only when an insert is applied; on an edit SetMode has
// locked the key, so their copies still match.
void TTPLManPageForm::ManInsertApplying()
{
    CopyKeysToDetails();
}

// Fills the unit for a user who cannot choose it, since NFormCreate hides the unit row for a
// single-unit user. With a UnitID of 12 the bound field becomes 12. If the form is not unit-scoped
// or the edit has no field name, the record is left alone, which also avoids looking up a field
// with an empty name.
void TTPLManPageForm::ManFillUnit()
{
    if (!FMan.SingleUnit || !FMan.Settings.UnitScoped || FManEditUnit->DataField().isEmpty())
        return;
    TInstanceUserInfo info;
    GetInstanceUserInfo(info);
    FQM_->FieldByName(FManEditUnit->DataField())->SetValue(info.UnitID);
}

/*
 * Shows the home page inside the main window: a searchable tree of the main menu on the left, the
 * open forms and function-key buttons on the right. FTMConnect links the menu to the tree and runs
 * the selected entry, while the task list is rebuilt from the main window's history. ShowState
 * refreshes both sides whenever the page is shown. Keys, buttons and double clicks end in the same
 * few methods. The main window must be the direct parent; without it there is no menu to link and
 * the task list stays empty.
 */
#include "shell/main/sys_framework.h"

#include "core/common/ni18n.h"
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "shell/modules/dm_system.h"
#include "shell/templates/tpl_custom_select_form.h"
#include "shell/templates/tpl_main_form.h"
#include "shell/templates/tpl_report_select_form.h"
#include "shell/templates/tpl_report_select_form_fast_rep.h"
#include "shell/templates/tpl_view_form.h"
#include "ui/browse/ntmconnect.h"
#include "ui/forms/ndialog.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nuiclasses.h"
#include "ui/helpers/nsysui.h"
#include "ui/helpers/ntreemenu.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Looks at the direct parent only and gives nullptr when that is missing or of another class, so
// each caller tests the result.
TTPLMainForm *mainWindowOf(const QWidget *form)
{
    return dynamic_cast<TTPLMainForm *>(form->parentWidget());
}

// Qt reports the main Enter key and the keypad one as two different codes.
bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

// Builds the widgets and their wiring; texts follow in LoadResources and the session's data in
// ShowState.
TFrameWork::TFrameWork(QWidget *owner) : TTPLCustomForm(owner)
{
    setObjectName(QStringLiteral("FrameWork"));
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    // Relies on the panel having a QVBoxLayout, as static_cast does not check.
    static_cast<QVBoxLayout *>(FClientConteinerPanel->layout())->addLayout(body, 1);

    pnlTree = new QWidget(FClientConteinerPanel);
    pnlTree->setObjectName(QStringLiteral("pnlTree"));
    auto *tree = new QVBoxLayout(pnlTree);
    lblUnit = new QLabel(pnlTree);
    lblUnit->setObjectName(QStringLiteral("lblUnit"));
    FTreeView = new QTreeWidget(pnlTree);
    FTreeView->setObjectName(QStringLiteral("FTreeView"));
    FTreeView->setHeaderHidden(true);
    // Takes the tree's place while the tree is empty; lblMonitorCaption does the same for the task
    // list.
    lblTreeCaption = new QLabel(pnlTree);
    lblTreeCaption->setObjectName(QStringLiteral("lblTreeCaption"));
    lblTreeCaption->setAlignment(Qt::AlignCenter);
    auto *search = new QHBoxLayout;
    btnSearch = new QPushButton(pnlTree);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    edtSearch = new QLineEdit(pnlTree);
    edtSearch->setObjectName(QStringLiteral("edtSearch"));
    search->addWidget(btnSearch);
    search->addWidget(edtSearch, 1);
    tree->addWidget(lblUnit);
    tree->addWidget(FTreeView, 1);
    tree->addWidget(lblTreeCaption, 1);
    tree->addLayout(search);
    body->addWidget(pnlTree, 1);

    btnDivider = new QPushButton(FClientConteinerPanel);
    btnDivider->setObjectName(QStringLiteral("btnDivider"));
    btnDivider->setFixedWidth(12);
    body->addWidget(btnDivider);

    pnlMonitor = new QWidget(FClientConteinerPanel);
    pnlMonitor->setObjectName(QStringLiteral("pnlMonitor"));
    auto *monitor = new QVBoxLayout(pnlMonitor);
    auto *keys = new QHBoxLayout;
    // Takes the member pointer by reference so that it can fill it. The tag is captured by value
    // because the click comes long after this call has ended: key(btnF5, 5) makes a button "F5"
    // named btnF5 that calls btnActionClick(5).
    auto key = [this, keys](QPushButton *&button, int tag) {
        button = new QPushButton(QStringLiteral("F%1").arg(tag), pnlMonitor);
        button->setObjectName(QStringLiteral("btnF%1").arg(tag));
        SetTag(button, tag);
        keys->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, tag] { btnActionClick(tag); });
    };
    key(btnF2, 2);
    key(btnF5, 5);
    key(btnF6, 6);
    key(btnF7, 7);
    key(btnF9, 9);
    key(btnF10, 10);
    key(btnF11, 11);
    key(btnF12, 12);
    monitor->addLayout(keys);
    FListView = new QListWidget(pnlMonitor);
    FListView->setObjectName(QStringLiteral("FListView"));
    lblMonitorCaption = new QLabel(pnlMonitor);
    lblMonitorCaption->setObjectName(QStringLiteral("lblMonitorCaption"));
    lblMonitorCaption->setAlignment(Qt::AlignCenter);
    monitor->addWidget(FListView, 1);
    monitor->addWidget(lblMonitorCaption, 1);
    auto *bottom = new QHBoxLayout;
    lblSchema = new QLabel(pnlMonitor);
    lblSchema->setObjectName(QStringLiteral("lblSchema"));
    lblSID = new QLabel(pnlMonitor);
    lblSID->setObjectName(QStringLiteral("lblSID"));
    lblAppName = new QLabel(pnlMonitor);
    lblAppName->setObjectName(QStringLiteral("lblAppName"));
    lblVersion = new QLabel(pnlMonitor);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    for (QLabel *l : {lblSchema, lblSID, lblAppName, lblVersion})
        bottom->addWidget(l);
    monitor->addLayout(bottom);
    body->addWidget(pnlMonitor, 1);

    FTMConnect = new TNTMConnect(this);
    FTMConnect->setObjectName(QStringLiteral("FTMConnect"));

    // One filter serves the three widgets; eventFilter tells them apart by `watched`.
    for (QWidget *w : {static_cast<QWidget *>(FTreeView), static_cast<QWidget *>(FListView),
                       static_cast<QWidget *>(edtSearch)})
        w->installEventFilter(this);
    connect(FTreeView, &QTreeWidget::itemDoubleClicked, this,
            [this] { FTMConnect->ExecuteSelected(); });
    connect(FListView, &QListWidget::itemDoubleClicked, this, [this] { ActivateSelectedTask(); });
    connect(edtSearch, &QLineEdit::textChanged, this,
            [this](const QString &t) { SearchChanged(t); });
    connect(btnSearch, &QPushButton::clicked, this, [this] {
        if (FTreeView->isVisible())
            FTreeView->collapseAll();
    });
    connect(btnDivider, &QPushButton::clicked, this, [this] {
        // The divider's own tag keeps the state: 0 while the tree panel is shown, 100 while it is
        // hidden. Focus moves along, since a hidden tree cannot hold it.
        const bool hide = Tag(btnDivider) == 0;
        SetTag(btnDivider, hide ? 100 : 0);
        pnlTree->setVisible(!hide);
        if (hide)
            FListView->setFocus();
        else
            FTreeView->setFocus();
    });
}

// Nothing is freed by hand: the widgets and FTMConnect are created with this form or one of its
// panels as owner.
TFrameWork::~TFrameWork() = default;

void TFrameWork::LoadResources()
{
    TTPLCustomForm::LoadResources();
    const Ti18n texts(QStringLiteral("SYS_FRAMEWORK"));
    SVersion = texts.Get(QStringLiteral("SVersion"));
    SRestart = texts.Get(QStringLiteral("SRestart"));
    SAlertHeader = texts.Get(QStringLiteral("SAlertHeader"));
    SCaption = texts.Get(QStringLiteral("SCaption"));
    STreeHint = texts.Get(QStringLiteral("STreeHint"));
    STreeCaption = texts.Get(QStringLiteral("STreeCaption"));
    SMonitorCaption = texts.Get(QStringLiteral("SMonitorCaption"));
    SSearchHint = texts.Get(QStringLiteral("SSearchHint"));
    SCollapse = texts.Get(QStringLiteral("SCollapse"));
    setWindowTitle(SCaption);
    FTreeView->setToolTip(STreeHint);
    lblTreeCaption->setText(STreeCaption);
    lblMonitorCaption->setText(SMonitorCaption);
    edtSearch->setToolTip(SSearchHint);
    edtSearch->setPlaceholderText(SSearchHint);
    btnSearch->setToolTip(SCollapse);
}

void TFrameWork::showEvent(QShowEvent *event)
{
    // The base runs first, so the refresh below works on a form whose show has been handled.
    TTPLCustomForm::showEvent(event); // records the user's task
    ShowState();
}

void TFrameWork::NFormShow()
{
    TTPLCustomForm::NFormShow();
    // Home is where the user's task comes back to: its hide gives back its own task, just
    // written (known, not read back), not the one before it.
    if (DM_USRLOG && DM_SYSTEM)
        DM_USRLOG->CurrentUserTask(DM_SYSTEM->Connection.UserID, FSavedTask);
}

// Does the show work and the refresh without waiting for a show event.
void TFrameWork::FrameShow()
{
    NFormShow();
    ShowState();
}

void TFrameWork::ShowState()
{
    if (TTPLMainForm *main = mainWindowOf(this)) {
        // The link is made once, and the menu and tree are set before it is activated. If the main
        // menu does not exist yet, a later show tries again.
        if (!FTMConnect->Active() && main->MainMenu()) {
            FTMConnect->SetSourceMenu(main->MainMenu());
            FTMConnect->SetSourceTree(FTreeView);
            FTMConnect->SetActive(true);
        }
    }
    // Counted after the link is active, so that nodes it has put in the tree are seen.
    const bool empty = FTreeView->topLevelItemCount() == 0;
    FTreeView->setVisible(!empty);
    lblTreeCaption->setVisible(empty);
    RefreshTaskList();
    // Cleared first, so the unit's name does not remain when the user is no longer connected.
    lblUnit->clear();
    if (DM_SYSTEM) {
        TNSysConnection &connection = DM_SYSTEM->Connection;
        if (connection.IsUserConnected(connection.UserID))
            lblUnit->setText(RemoveAccents(connection.UnitName.toUpper()));
        const TProductInfo &product = DM_SYSTEM->Kernel.ProductInfo;
        lblAppName->setText(product.ProductName());
        // MM is the month and mm the minutes. Passing all three strings to one arg() call keeps a
        // "%1" inside a value from being replaced.
        lblVersion->setText(
            QStringLiteral("%1 %2 [%3]")
                .arg(SVersion, product.GetProductVersionText(),
                     product.ReleaseDate.toString(QStringLiteral("dd/MM/yyyy hh:mm"))));
        lblSchema->setText(DM_SYSTEM->Kernel.RemoteConfig().DatabaseUser.toUpper());
        lblSID->setText(DM_SYSTEM->Kernel.RemoteConfig().DatabaseName.toUpper());
    }
    UpdateF12();
}

// The first match wins, so the order counts for a form that fits more than one test: the name,
// then the view, report and selection classes, then the record query. Forms that fit none get 5.
int TFrameWork::TaskIcon(const TNForm *form)
{
    if (form->objectName() == QLatin1String("FWEB"))
        return 7;
    if (dynamic_cast<const TTPLViewForm *>(form))
        return 3;
    if (dynamic_cast<const TTPLReportSelectForm *>(form) ||
        dynamic_cast<const TTPLReportSelectFormFastRep *>(form))
        return 4;
    if (dynamic_cast<const TTPLCustomSelectForm *>(form))
        return 6;
    // A maintenance form: by the state of its record query.
    if (const auto *record = form->findChild<TNQuery *>(QStringLiteral("FQM_"))) {
        // Insert gives 0, Edit gives 1 and any other state 2. The number is taken when the list is
        // built, so a later change of state shows only after the next refresh.
        if (record->State() == TNDataSetState::Insert)
            return 0;
        if (record->State() == TNDataSetState::Edit)
            return 1;
        return 2;
    }
    return 5;
}

// Rebuilds the list from nothing, so forms that have left the history drop out.
void TFrameWork::RefreshTaskList()
{
    FListView->clear();
    if (TTPLMainForm *main = mainWindowOf(this)) {
        const TFormHistory &history = main->History();
        for (int i = 0; i < history.Count(); ++i) {
            TNForm *form = history.InstanceOf(i);
            // Skips history positions without an instance, and this page itself.
            if (!form || form == this)
                continue;
            auto *item = new QListWidgetItem(form->windowTitle(), FListView);
            // Stored as QObject *, which ActivateSelectedTask casts back to TNForm. The pointer
            // does not own the form, so the entry is usable only while the form lives.
            item->setData(Qt::UserRole, QVariant::fromValue<QObject *>(form));
            item->setData(Qt::UserRole + 1, TaskIcon(form));
        }
    }
    const bool empty = FListView->count() == 0;
    FListView->setVisible(!empty);
    lblMonitorCaption->setVisible(empty);
}

// Refreshes the link, then settles again which of tree and caption is shown. The tree is made
// visible before it gets the focus, and its first node is taken only when there is one.
void TFrameWork::ReloadNavigator()
{
    FTMConnect->Refresh();
    const bool empty = FTreeView->topLevelItemCount() == 0;
    FTreeView->setVisible(!empty);
    lblTreeCaption->setVisible(empty);
    if (!empty) {
        FTreeView->setFocus();
        FTreeView->setCurrentItem(FTreeView->topLevelItem(0));
    }
}

// F12 is open to internal users only. The null test comes first, so the connection is not touched
// without the data module.
void TFrameWork::UpdateF12()
{
    btnF12->setEnabled(DM_SYSTEM &&
                       DM_SYSTEM->Connection.IsInternalUser(DM_SYSTEM->Connection.UserID));
}

// Text equal to the hint is not searched for; empty text is passed on like any other.
void TFrameWork::SearchChanged(const QString &text)
{
    if (text != SSearchHint)
        FindTreeNode(FTreeView, text);
}

// When no further node matches, beeps and starts the search anew, as typing the text would. Blank
// text gives neither the beep nor the new search.
void TFrameWork::SearchNext()
{
    if (!FindNextTreeNode(edtSearch, FTreeView) && !edtSearch->text().trimmed().isEmpty()) {
        QApplication::beep();
        FindTreeNode(FTreeView, edtSearch->text());
    }
}

void TFrameWork::ActivateSelectedTask()
{
    QListWidgetItem *item = FListView->currentItem();
    TTPLMainForm *main = mainWindowOf(this);
    if (!item || !main)
        return;
    // The cast gives nullptr for an empty or unsuitable pointer, and then nothing is shown.
    if (auto *form = dynamic_cast<TNForm *>(item->data(Qt::UserRole).value<QObject *>()))
        main->Show(form);
}

void TFrameWork::btnActionClick(int tag)
{
    TTPLMainForm *main = mainWindowOf(this);
    switch (tag) {
    case 2:
        edtSearch->setFocus();
        break;
    case 5:
    case 6:
        // F5 and F6 belong to the main window, so a click is passed on as if the key had been
        // pressed there.
        if (main)
            main->HandleTaskKey(tag == 5 ? Qt::Key_F5 : Qt::Key_F6, Qt::NoModifier);
        break;
    default:
        // Qt numbers the function keys in sequence: tag 7 gives Key_F1 + 6, which is Key_F7, and
        // tag 12 gives Key_F12.
        HandleFunctionKey(Qt::Key_F1 + tag - 1);
        break;
    }
    UpdateF12();
}

// Handles the page's own keys and leaves the rest to the base class.
void TFrameWork::HandleFunctionKey(int key)
{
    if (key == Qt::Key_F12) {
        // Checked here as well, because a key press does not pass through the button and its
        // disabled state.
        if (DM_SYSTEM && DM_SYSTEM->Connection.IsInternalUser(DM_SYSTEM->Connection.UserID))
            AdminAction();
    } else if (key == Qt::Key_F2) {
        // F2 always goes to the search box. F3 does so only when the box lacks the focus; pressed
        // again inside it, F3 looks for the next match, which is why the hasFocus case is tested
        // first.
        edtSearch->setFocus();
    } else if (key == Qt::Key_F3 && edtSearch->hasFocus()) {
        SearchNext();
    } else if (key == Qt::Key_F3) {
        edtSearch->setFocus();
    } else {
        TTPLCustomForm::HandleFunctionKey(key);
    }
    UpdateF12();
}

// Uses DM_SYSTEM without a test, so callers must check it first, as HandleFunctionKey does.
// Answers other than 1 and 2 end here.
void TFrameWork::AdminAction()
{
    const int answer = DM_SYSTEM->APP.ShowAdminDialog();
    if (answer != 1 && answer != 2)
        return;
    // No is the preselected answer, and nothing has been changed up to this point.
    if (ShowDialog(SRestart, SAlertHeader, doYesNo, diWarning, dbNo) != drYes)
        return;
    if (answer == 1) {
        // The pending reset is saved before the logout and restart, because the restarted program
        // can learn of it only from what was stored.
        DM_SYSTEM->Kernel.RemoteConfig().SetResetPending(true);
        DM_SYSTEM->Kernel.RemoteConfig().Save();
        DM_SYSTEM->Logout(true);
        RestartApplication();
    } else {
        // The session is ended before the update begins.
        DM_SYSTEM->Logout(false);
        DM_SYSTEM->Kernel.BeginUpdate();
    }
}

// The page does not close on its own: the request is refused and, if the page is the active child,
// becomes a request to close the main window.
void TFrameWork::QueryClose(QObject *, bool &canClose)
{
    canClose = false;
    TTPLMainForm *main = mainWindowOf(this);
    // Queued so that the main window starts closing only after this close request has returned.
    // With `main` as context the call is dropped if the window is destroyed first.
    if (main && main->ActiveChild() == this)
        QMetaObject::invokeMethod(
            main, [main] { main->close(); }, Qt::QueuedConnection);
}

bool TFrameWork::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (watched == FTreeView && isEnter(key)) {
            FTMConnect->ExecuteSelected();
            return true;
        }
        if (watched == FListView && isEnter(key)) {
            ActivateSelectedTask();
            return true;
        }
        // Enter in the search box moves to the tree, where a second Enter runs the selected node.
        if (watched == edtSearch && isEnter(key)) {
            FTreeView->setFocus();
            return true;
        }
    }
    // Whatever is not consumed above goes on to the base class.
    return TTPLCustomForm::eventFilter(watched, event);
}

/*
 * Builds the application's main window and runs its tasks as child forms, keeping one form for a
 * class name in FForms. OpenForm finds a factory and hands it to OpenTask, which notes the caller,
 * creates the form if none is open and shows it; ShowHome takes the same path for the home task.
 * AfterConstruction must run before the first show, because it creates the timer and loads the
 * texts and menu rights that the show relies on. Closing goes through CloseQueryDecide, which may
 * end the session, log in again within the same window or restart the application.
 */
#include "shell/templates/tpl_main_form.h"

#include "core/clock.h"
#include "core/common/ni18n.h"
#include "core/common/nprocs.h"
#include "core/db/nsql.h"
#include "shell/main/formregistry.h"
#include "shell/main/sys_framework.h"
#include "shell/modules/dm_access.h"
#include "shell/modules/dm_system.h"
#include "shell/modules/dm_usrlog.h"
#include "shell/templates/tpl_custom_form.h"
#include "shell/templates/tpl_modal_form_holder.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nimage.h"
#include "ui/graphics/nlayout.h"
#include "ui/helpers/nprocsui.h"
#include "ui/helpers/nsysui.h"

#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Counted in timer ticks of 1000 ms, so the billing date is read again about every 11 seconds.
constexpr int BillingTicks = 11;

// The task a class without a registered factory opens.
class TPlaceholderForm : public TTPLCustomForm
{
public:
    TPlaceholderForm(const QString &className, const QString &text, QWidget *owner)
        : TTPLCustomForm(owner)
    {
        // The object name is the class name without its first letter: TFWEB becomes FWEB. The text
        // passed in must hold a %1, which takes the whole class name.
        setObjectName(className.mid(1));
        setWindowTitle(className);
        auto *label = new QLabel(text.arg(className), FClientConteinerPanel);
        label->setObjectName(QStringLiteral("lblPlaceholder"));
        label->setAlignment(Qt::AlignCenter);
        FClientConteinerPanel->layout()->addWidget(label);
    }
};

// The task shown replaces the one hidden: the user's task is written once for both (see
// TDM_USRLOG::BeginTaskSwitch); a write still held at the end goes out then, its failure reported
// as a hide's is.
class TTaskSwitch
{
public:
    TTaskSwitch() : m_log(DM_USRLOG)
    {
        if (m_log)
            m_log->BeginTaskSwitch();
    }
    ~TTaskSwitch()
    {
        // The pointer is a QPointer, so it reads null if the module was destroyed during the
        // switch. The call is guarded because an exception leaving a destructor would end the
        // program.
        if (m_log)
            Zemora::guarded([this] {
                m_log->EndTaskSwitch();
                return true;
            });
    }
    TTaskSwitch(const TTaskSwitch &) = delete;
    TTaskSwitch &operator=(const TTaskSwitch &) = delete;

private:
    QPointer<TDM_USRLOG> m_log;
};

// Dots are removed because some locales write one after a shortened month name.
QString dateText(const QDate &date)
{
    return FormatDateTimeText(QStringLiteral("dd MMM yyyy"), true, QDateTime(date, QTime()))
        .remove(QLatin1Char('.'));
}

} // namespace

TTPLMainForm::TTPLMainForm(const TFormRegistry *registry, QWidget *owner)
    : TNForm(owner), FRegistry(registry)
{
    setObjectName(QStringLiteral("TPLMainForm"));
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    pnlHeader = new QWidget(this);
    pnlHeader->setObjectName(QStringLiteral("pnlHeader"));
    pnlHeader->setFixedHeight(80);
    auto *header = new QHBoxLayout(pnlHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    pnlLogo = new TNBitmapPanel(pnlHeader);
    pnlLogo->setObjectName(QStringLiteral("pnlLogo"));
    pnlLogo->setFixedWidth(200);
    imgLogo = new TNImage(pnlLogo);
    imgLogo->setObjectName(QStringLiteral("imgLogo"));
    header->addWidget(pnlLogo);

    pnlCenter = new QWidget(pnlHeader);
    pnlCenter->setObjectName(QStringLiteral("pnlCenter"));
    auto *center = new QVBoxLayout(pnlCenter);
    center->setContentsMargins(0, 0, 0, 0);
    center->setSpacing(0);
    pnlTop = new TNBitmapPanel(pnlCenter);
    pnlTop->setObjectName(QStringLiteral("pnlTop"));
    pnlTop->setFixedHeight(30);
    auto *top = new QHBoxLayout(pnlTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->addStretch();
    pnlInfo = new TNBitmapPanel(pnlTop);
    pnlInfo->setObjectName(QStringLiteral("pnlInfo"));
    auto *info = new QHBoxLayout(pnlInfo);
    info->setContentsMargins(2, 0, 2, 0);
    info->setSpacing(2);
    imgUser = new TNImage(pnlInfo);
    imgUser->setObjectName(QStringLiteral("imgUser"));
    lblUser = new QLabel(pnlInfo);
    lblUser->setObjectName(QStringLiteral("lblUser"));
    imgSpace = new TNImage(pnlInfo);
    imgSpace->setObjectName(QStringLiteral("imgSpace"));
    imgDate = new TNImage(pnlInfo);
    imgDate->setObjectName(QStringLiteral("imgDate"));
    lblDate = new QLabel(pnlInfo);
    lblDate->setObjectName(QStringLiteral("lblDate"));
    // The casts give the braced list a single element type; with a mix of image and label pointers
    // the loop would not compile.
    for (QWidget *w : {static_cast<QWidget *>(imgUser), static_cast<QWidget *>(lblUser),
                       static_cast<QWidget *>(imgSpace), static_cast<QWidget *>(imgDate),
                       static_cast<QWidget *>(lblDate)})
        info->addWidget(w);
    top->addWidget(pnlInfo);
    center->addWidget(pnlTop);
    pnlCaption = new TNBitmapPanel(pnlCenter);
    pnlCaption->setObjectName(QStringLiteral("pnlCaption"));
    auto *caption = new QHBoxLayout(pnlCaption);
    caption->setContentsMargins(8, 0, 8, 0);
    lblCaption = new QLabel(pnlCaption);
    lblCaption->setObjectName(QStringLiteral("lblCaption"));
    caption->addWidget(lblCaption);
    center->addWidget(pnlCaption, 1);
    header->addWidget(pnlCenter, 1);

    pnlButtons = new TNBitmapPanel(pnlHeader);
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedWidth(231);
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(2, 2, 2, 2);
    auto button = [this, buttons](const char *name) {
        auto *b = new TNTileImageButton(pnlButtons);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(44, 44);
        buttons->addWidget(b);
        return b;
    };
    btnWeb = button("btnWeb");
    btnPrev = button("btnPrev");
    btnHome = button("btnHome");
    btnNext = button("btnNext");
    btnStop = button("btnStop");
    header->addWidget(pnlButtons);
    root->addWidget(pnlHeader);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(0);
    pnlLeft = new QWidget(this);
    pnlLeft->setObjectName(QStringLiteral("pnlLeft"));
    pnlLeft->setFixedWidth(4);
    pnlClient = new QWidget(this);
    pnlClient->setObjectName(QStringLiteral("pnlClient"));
    pnlRight = new QWidget(this);
    pnlRight->setObjectName(QStringLiteral("pnlRight"));
    pnlRight->setFixedWidth(4);
    middle->addWidget(pnlLeft);
    middle->addWidget(pnlClient, 1);
    middle->addWidget(pnlRight);
    root->addLayout(middle, 1);
    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFixedHeight(4);
    root->addWidget(pnlBottom);
    // Belongs to no layout of this form: it stays hidden here and is handed to the header layout
    // code in LoadResources.
    lblWarning = new QLabel(this);
    lblWarning->setObjectName(QStringLiteral("lblWarning"));
    lblWarning->hide();

    // The switch object lives until the handler returns, so the hide of one task and the show of
    // the next fall within the same begin and end.
    connect(btnPrev, &QAbstractButton::clicked, this, [this] {
        const TTaskSwitch taskSwitch;
        Previous();
    });
    connect(btnNext, &QAbstractButton::clicked, this, [this] {
        const TTaskSwitch taskSwitch;
        Next();
    });
    connect(btnStop, &QAbstractButton::clicked, this, [this] {
        const TTaskSwitch taskSwitch;
        CloseActiveChild();
    });
    // Home and web need no switch object here, since both end in OpenTask, which makes its own.
    connect(btnHome, &QAbstractButton::clicked, this, [this] { ShowHome(); });
    connect(btnWeb, &QAbstractButton::clicked, this, [this] { btnWebClick(); });

    // Maximised; where nothing maximises it (no window manager, a kiosk) its own geometry
    // already is the screen's work area.
    if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen())
        setGeometry(s->availableGeometry());
    setWindowState(windowState() | Qt::WindowMaximized);
    SetKeyPreview(true);
    OnCloseQuery = [this](bool &canClose) {
        // The session watch is off while the exit dialog or a new login is running, and comes back
        // only if the window stays open. An accepted close returns first and leaves it off.
        if (DM_SYSTEM)
            DM_SYSTEM->Connection.SetSessionWatch(false);
        CloseQueryDecide(canClose);
        if (canClose)
            return;
        if (DM_SYSTEM)
            DM_SYSTEM->Connection.SetSessionWatch(true);
    };
    OnClose = [] {
        if (DM_SYSTEM)
            DM_SYSTEM->Logout(true);
    };
    // The caption follows the active child, not the form passed in, and is emptied when there is
    // none.
    OnChildShow = [this](TNForm *) {
        TNForm *active = ActiveChild();
        lblCaption->setText(active ? active->windowTitle() : QString());
    };
    OnChildClose = [this](TNForm *) {
        if (FHome)
            FHome->RefreshTaskList();
    };
    // The home task is let through without asking for the global lock, as FOpeningHome tells. For
    // other tasks the check receives FLockText, the text OnHaltCreate shows when the creation is
    // stopped.
    OnBeforeCreate = [this](TNForm *, bool &accept) {
        if (!FOpeningHome && DM_SYSTEM)
            accept = DM_SYSTEM->CheckGlobalLock(FLockText);
    };
    OnHaltCreate = [this](TNForm *) {
        ShowDialog(FLockText, SAlertHeader, doOk, diInformation, dbOk);
    };
}

TTPLMainForm::~TTPLMainForm()
{
    NFormDestroy();
}

// Looks up the parent chain first, so a widget inside a main window gets its own one, and then
// among the top-level windows. The result is null when neither search finds one.
TTPLMainForm *TTPLMainForm::Find(const QWidget *from)
{
    for (const QWidget *w = from; w; w = w->parentWidget())
        if (auto *main = dynamic_cast<TTPLMainForm *>(const_cast<QWidget *>(w)))
            return main;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *main = dynamic_cast<TTPLMainForm *>(w))
            return main;
    return nullptr;
}

// The constructor does not do this step, so code that builds the window must call it before
// showing it: NFormShow starts a timer that NFormCreate makes.
void TTPLMainForm::AfterConstruction()
{
    NFormCreate();
}

void TTPLMainForm::NFormCreate()
{
    FTimer = new QTimer(this);
    FTimer->setInterval(1000);
    connect(FTimer, &QTimer::timeout, this, [this] { TimerTick(); });
    FTickCount = 0;
    LoadResources();
    LoadMenuRights();
}

void TTPLMainForm::NFormDestroy()
{
    if (FTimer)
        FTimer->stop();
    // Clearing the pointer after the delete makes a second call harmless.
    delete FTimer;
    FTimer = nullptr;
}

void TTPLMainForm::LoadResources()
{
    const Ti18n texts(QStringLiteral("TPL_MAIN_FORM"));
    SLoading = texts.Get(QStringLiteral("SLoading"));
    SAlertHeader = texts.Get(QStringLiteral("SAlertHeader"));
    SInfoHeader = texts.Get(QStringLiteral("SInfoHeader"));
    SNoProcess = texts.Get(QStringLiteral("SNoProcess"));
    SHomeHint = texts.Get(QStringLiteral("SHomeHint"));
    SPrevHint = texts.Get(QStringLiteral("SPrevHint"));
    SStopHint = texts.Get(QStringLiteral("SStopHint"));
    SNextHint = texts.Get(QStringLiteral("SNextHint"));
    SNotRegistered = texts.Get(QStringLiteral("SNotRegistered"));
    btnHome->setToolTip(SHomeHint);
    btnPrev->setToolTip(SPrevHint);
    btnStop->setToolTip(SStopHint);
    btnNext->setToolTip(SNextHint);

    NLayout::MainFormHeader h;
    h.pnlHeader = pnlHeader;
    // The names cross here: the structure's pnlLeft is the logo panel, while this form's pnlLeft,
    // the thin strip beside the client area, goes in as pnlLeftEdge.
    h.pnlLeft = pnlLogo;
    h.imgLogo = imgLogo;
    h.pnlCenter = pnlCenter;
    h.pnlTop = pnlTop;
    h.pnlInfo = pnlInfo;
    h.imgUser = imgUser;
    h.imgDate = imgDate;
    h.imgSpace = imgSpace;
    h.pnlButtons = pnlButtons;
    h.btnStop = btnStop;
    h.btnHome = btnHome;
    h.btnPrev = btnPrev;
    h.btnNext = btnNext;
    h.pnlCaption = pnlCaption;
    h.lblCaption = lblCaption;
    h.pnlLeftEdge = pnlLeft;
    h.pnlRightEdge = pnlRight;
    h.pnlBottomEdge = pnlBottom;
    h.lblWarning = lblWarning;
    NLayout::LayoutMainFormHeader(
        DM_SYSTEM ? DM_SYSTEM->Kernel.ProductInfo.SystemName() : QString(), h);
}

// LoadMenuRights works on the menus stored here, so they must be set before NFormCreate for its
// first pass to reach them. The menu bar goes in at position 0, above the header.
void TTPLMainForm::SetMenus(QMenuBar *mainMenu, QMenu *viewMenu)
{
    FMainMenu = mainMenu;
    FViewMenu = viewMenu;
    if (mainMenu)
        static_cast<QVBoxLayout *>(layout())->insertWidget(0, mainMenu);
}

QRect TTPLMainForm::ChildArea() const
{
    return pnlClient->geometry();
}

void TTPLMainForm::showEvent(QShowEvent *event)
{
    TNForm::showEvent(event);
    // A window can receive this event again, for example after being hidden, and the flag keeps
    // the start-up steps to the first time.
    if (!FShown) {
        FShown = true;
        NFormShow();
    }
}

void TTPLMainForm::NFormShow()
{
    ShowHome();
    LoadHeader();
    if (DM_SYSTEM)
        DM_SYSTEM->Connection.SetSessionWatch(true);
    FTimer->start();
}

// The result can always be called: an unregistered class, or a missing registry, gives a factory
// for a placeholder. The text is copied into it, so that factory does not refer back to this
// window.
TTPLMainForm::TFactory TTPLMainForm::FactoryOf(const QString &className) const
{
    if (FRegistry)
        if (TFactory factory = FRegistry->Find(className))
            return factory;
    const QString text = SNotRegistered;
    return [className, text](QWidget *owner) -> TNForm * {
        return new TPlaceholderForm(className, text, owner);
    };
}

// No sender clears the form ID, a menu action gives its object name and a form passes on its own
// ID. Another kind of sender, such as the web button, leaves the previous ID in place.
void TTPLMainForm::NoteCaller(QObject *sender)
{
    if (!sender)
        InitializeInternalFormID(QString());
    else if (auto *item = qobject_cast<QAction *>(sender))
        InitializeInternalFormID(item->objectName());
    else if (auto *form = dynamic_cast<TNForm *>(sender))
        InitializeInternalFormID(form->FormID());
}

void TTPLMainForm::OpenTask(const QString &className, const TFactory &factory, QObject *sender)
{
    // The user's unit lists do not change while the form opens: each is read once.
    const TNSysConnection::TUnitListScope units(DM_SYSTEM ? &DM_SYSTEM->Connection : nullptr);
    NoteCaller(sender);
    // The entry is a QPointer and the form deletes itself on closing, so a closed task reads as
    // null here and is built anew. One that is still open is just shown again.
    QPointer<TNForm> &form = FForms[className];
    if (!form) {
        form = CreateChild([&factory](TNForm *host) { return factory(host); });
        form->setAttribute(Qt::WA_DeleteOnClose);
    }
    // Starts after the creation, so it spans only the change from the shown task to this one.
    const TTaskSwitch taskSwitch;
    Show(form);
}

void TTPLMainForm::OpenForm(const QString &className, QObject *sender)
{
    OpenTask(className, FactoryOf(className), sender);
}

void TTPLMainForm::ShowModalForm(const QString &className, QObject *sender)
{
    // A class that already has a living form is not opened a second time, and the request ends
    // without a message.
    if (FForms.value(className))
        return;
    NoteCaller(sender);
    CheckCreate();
    TNForm *form = FactoryOf(className)(this);
    // Registered before it runs, so a second request for the same class while the form is up stops
    // at the test above.
    FForms[className] = form;
    const TModalFormHolder<TNForm> holder(nullptr, form);
    // This form does not come from CreateChild, so its create step is called by hand. It must come
    // before SetModal and ShowModal, which work on a finished form.
    form->AfterConstruction();
    form->hide();
    if (auto *custom = dynamic_cast<TTPLCustomForm *>(form))
        custom->SetModal(true);
    form->ShowModal();
}

TNForm *TTPLMainForm::FormOf(const QString &className) const
{
    return FForms.value(className);
}

void TTPLMainForm::ShowHome()
{
    FOpeningHome = true;
    // Resets the flag on every way out, exceptions included. Left set, it would let later tasks
    // skip the global lock check.
    struct Clear
    {
        bool &flag;
        ~Clear() { flag = false; }
    } clear{FOpeningHome};
    // Read before OpenTask, which brings home to the front. If home was in front already, it is
    // refreshed explicitly below.
    const bool wasActive = FHome && ActiveChild() == FHome;
    OpenTask(
        QStringLiteral("TFrameWork"),
        [](QWidget *owner) -> TNForm * { return new TFrameWork(owner); }, nullptr);
    FHome = static_cast<TFrameWork *>(FForms.value(QStringLiteral("TFrameWork")).data());
    if (wasActive && FHome)
        FHome->FrameShow();
}

// Left and Right count only together with Alt, so plain arrows still reach the tasks; Escape, F5
// and F6 count with or without modifiers.
bool TTPLMainForm::IsTaskKey(int key, Qt::KeyboardModifiers shift) const
{
    const bool alt = shift & Qt::AltModifier;
    return key == Qt::Key_Escape || key == Qt::Key_F5 || key == Qt::Key_F6 ||
           (alt && (key == Qt::Key_Left || key == Qt::Key_Right));
}

void TTPLMainForm::KeyDown(int key, Qt::KeyboardModifiers shift)
{
    // Task keys belong to the main window; the tasks see every other key.
    if (IsTaskKey(key, shift))
        HandleTaskKey(key, shift);
    else
        TNForm::KeyDown(key, shift);
}

void TTPLMainForm::HandleTaskKey(int key, Qt::KeyboardModifiers shift)
{
    if (key == Qt::Key_F5) {
        // The logout: no task write is held past it.
        close();
        return;
    }
    // Covers whichever branch runs, so a key that closes one task and uncovers another is handled
    // as a single switch.
    const TTaskSwitch taskSwitch;
    const bool alt = shift & Qt::AltModifier;
    if (key == Qt::Key_Escape) {
        CloseActiveChild();
    } else if (alt && key == Qt::Key_Left) {
        Previous();
    } else if (alt && key == Qt::Key_Right) {
        Next();
    } else if (key == Qt::Key_F6) {
        // F6 works as a toggle: from a task it goes home, and from home it goes back to a task.
        // Fewer than 2 entries in the history means there is no task to return to.
        if (!FHome || ActiveChild() != FHome) {
            ShowHome();
        } else if (History().Count() < 2) {
            ShowDialog(SNoProcess, SInfoHeader, doOk, diInformation, dbOk);
        } else {
            // The last task shown before home comes back.
            for (int i = History().Count() - 1; i >= 0; --i) {
                TNForm *task = History().InstanceOf(i);
                // With a history of A, B and home, the walk from the end skips home and shows B.
                // Null entries are skipped as well.
                if (task && task != FHome) {
                    Show(task);
                    break;
                }
            }
        }
    }
}

void TTPLMainForm::CloseQueryDecide(bool &canClose)
{
    // The close is already under way, so no question is asked and it is accepted once home has
    // been shown and its task list refreshed.
    if (InstanceState() & TInstanceStateFlag::isClosing) {
        Terminate(QStringList{QStringLiteral("FrameWork")});
        ShowHome();
        if (FHome)
            FHome->RefreshTaskList();
        canClose = true;
        return;
    }
    // One is taken off for home: with home and two tasks open, the dialog is given 2. Without
    // DM_SYSTEM the answer is 0, which is why the branch for answer 1 can use it unchecked.
    const int answer = DM_SYSTEM ? DM_SYSTEM->APP.ShowExitDialog(History().Count() - 1) : 0;
    switch (answer) {
    case 0:
        canClose = true;
        break;
    case 1:
        // Tasks are ended and the header emptied before the login is asked for, so the previous
        // user's name and date are not on show meanwhile. A login that does not succeed closes the
        // window.
        Terminate(QStringList{QStringLiteral("FrameWork")});
        ShowHome();
        ClearHeader();
        if (!DM_SYSTEM->Relogin()) {
            canClose = true;
            break;
        }
        // The window stays for the new session, so the header and the menu rights are loaded again
        // for the new user and unit.
        canClose = false;
        LoadHeader();
        LoadMenuRights();
        if (FHome) {
            // The home stays open across the new login: what it shows of the user and the unit
            // (unit name, F12, the user's current task) is taken again from the new session.
            FHome->FrameShow();
            FHome->ReloadNavigator();
        }
        break;
    case 3:
        RestartApplication();
        canClose = true;
        break;
    default:
        canClose = false;
        break;
    }
}

void TTPLMainForm::LoadHeader()
{
    if (!DM_SYSTEM)
        return;
    const TProductInfo &product = DM_SYSTEM->Kernel.ProductInfo;
    setWindowTitle(
        QStringLiteral("%1 (%2)").arg(product.GetTitle(), product.GetSystemVersionText()));
    TNSysConnection &connection = DM_SYSTEM->Connection;
    // Without a connected user the info panel is hidden, so it must be shown again here after a
    // new login.
    if (connection.IsUserConnected(connection.UserID)) {
        pnlInfo->show();
        ShowUser();
        ShowDate();
        // At least the width of its contents; its layout widens it to what its labels need.
        pnlInfo->setMinimumWidth(PanelContentWidth(pnlInfo, 10));
    } else {
        ClearHeader();
    }
}

void TTPLMainForm::ClearHeader()
{
    lblUser->clear();
    lblDate->clear();
    pnlInfo->hide();
}

void TTPLMainForm::ShowUser()
{
    const TNSysConnection &connection = DM_SYSTEM->Connection;
    // The name is inserted last, so a percent sign and digit within it stay plain text. User 7
    // named José appears as 7-JOSE.
    lblUser->setText(QStringLiteral("%1-%2")
                         .arg(connection.UserID)
                         .arg(RemoveAccents(connection.UserName.toUpper())));
}

void TTPLMainForm::ShowDate()
{
    const TMainFormDateType type = DM_SYSTEM
                                       ? DM_SYSTEM->Kernel.InstanceInfo.MainFormFeatures.DateType
                                       : TMainFormDateType::mfNone;
    const bool visible = type != TMainFormDateType::mfNone;
    imgDate->setVisible(visible);
    lblDate->setVisible(visible);
    if (type == TMainFormDateType::mfNone) {
        lblDate->clear();
    } else if (type == TMainFormDateType::mfSystem) {
        const QString text = dateText(Clock::today());
        // The timer comes here each second, and the comparison spares the label a new text until
        // the day changes.
        if (lblDate->text() != text)
            lblDate->setText(text);
    } else {
        // Starts from the text on show, so a negative unit, a failed query or an unreadable date
        // leaves the last good date standing.
        QString text = lblDate->text();
        const int unit = DM_SYSTEM->Connection.UnitID;
        if (unit >= 0) {
            try {
                const QString value =
                    SelectValue(DM_SYSTEM->DBSession, QStringLiteral("TPAR_FATURAMENTO_ATACADO"),
                                QStringLiteral("TPAR_DATA_FATURAMENTO"),
                                QStringLiteral("TPAR_UNIDADE_FK_PK = %1").arg(unit));
                // The first 10 characters drop a time part: 2024-03-05T00:00:00 is read as
                // 2024-03-05. A value that is not in ISO form is tried as day, month and year,
                // such as 05/03/2024.
                QDate date = QDate::fromString(value.left(10), Qt::ISODate);
                if (!date.isValid())
                    date = QDate::fromString(value.left(10), QStringLiteral("dd/MM/yyyy"));
                if (date.isValid())
                    text = dateText(date);
            } catch (...) {
                // keeps the previous text
            }
        }
        lblDate->setText(text);
    }
}

void TTPLMainForm::TimerTick()
{
    if (!DM_SYSTEM)
        return;
    switch (DM_SYSTEM->Kernel.InstanceInfo.MainFormFeatures.DateType) {
    case TMainFormDateType::mfSystem:
        ShowDate();
        break;
    case TMainFormDateType::mfBilling:
        // The system date costs no query and is looked at on each tick; the billing date needs
        // one, so it waits for the 11th tick and the count then starts over.
        if (++FTickCount >= BillingTicks) {
            FTickCount = 0;
            ShowDate();
        }
        break;
    case TMainFormDateType::mfNone:
        break;
    }
}

void TTPLMainForm::LoadMenuRights()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (isMaximized() && screen && screen->geometry().width() <= 800) {
        showNormal();
        showMaximized();
    }
    // Hide is reached after a failure too, because the catch takes every exception; otherwise the
    // wait message would stay on the screen.
    Wait.Show(SLoading, false);
    try {
        if (DM_ACCESS && DM_SYSTEM)
            DM_ACCESS->ApplyUserAccess(DM_SYSTEM->Connection.UserID, DM_SYSTEM->Connection.UnitID,
                                       FViewMenu, FMainMenu);
    } catch (...) {
        // the menus keep their state
    }
    Wait.Hide();
}

void TTPLMainForm::btnWebClick()
{
    OpenForm(QStringLiteral("TFWEB"), btnWeb);
}

TFrameWork *TTPLMainForm::Home() const
{
    return FHome;
}

// Walks QObject parents, so it also serves objects that are not widgets, such as actions. Without
// a main form among them it falls back to the application's main form, and the result is null if
// that is of another type.
TTPLMainForm *MainFormOf(QObject *widget)
{
    for (QObject *o = widget; o; o = o->parent())
        if (auto *main = dynamic_cast<TTPLMainForm *>(o))
            return main;
    return dynamic_cast<TTPLMainForm *>(MainForm());
}

std::function<TTPLCustomForm *(QWidget *owner)> RegisteredModalForm(QObject *widget,
                                                                    const QString &className)
{
    TTPLMainForm *main = MainFormOf(widget);
    TFormRegistry::TFactory factory;
    if (main && main->Registry())
        factory = main->Registry()->Find(className);
    // The window's text is preferred; it is read from the resources when there is no window or its
    // texts are not loaded yet.
    QString text = main ? main->SNotRegistered : QString();
    if (text.isEmpty())
        text = Ti18n(QStringLiteral("TPL_MAIN_FORM")).Get(QStringLiteral("SNotRegistered"));
    // Everything is captured by value, so the returned function does not need the main window to
    // exist when it is called.
    return [factory, className, text](QWidget *owner) -> TTPLCustomForm * {
        if (factory) {
            TNForm *form = factory(owner);
            if (auto *custom = dynamic_cast<TTPLCustomForm *>(form))
                return custom;
            // A registered form of another type cannot be returned as a TTPLCustomForm, so it is
            // deleted and the placeholder takes its place.
            delete form;
        }
        return new TPlaceholderForm(className, text, owner);
    };
}

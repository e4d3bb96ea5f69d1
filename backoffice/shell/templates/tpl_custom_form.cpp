/*
 * Builds the shell shared by back-office forms: a container panel around a client panel whose
 * vertical layout starts with a hidden caption bar. The constructor only creates these parts and
 * binds handlers; AfterConstruction then runs NFormCreate, which calls the virtual hooks. Keys
 * arrive through NFormKeyDown for a modal window or NFormChildKeyPressed for an embedded form, are
 * stored as the last key, and end in HandleFunctionKey. Showing saves the user's earlier task in
 * FSavedTask and hiding puts it back. CreateModalForm and FreeModalForm form the pair that builds
 * and destroys a modal child.
 */
#include "shell/templates/tpl_custom_form.h"

#include "core/session/nsysconnection.h"
#include "shell/modules/dm_system.h"
#include "shell/templates/tpl_main_form.h"
#include "ui/forms/exceptionboundary.h"
#include "ui/forms/nclh.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nimage.h"
#include "ui/graphics/nlayout.h"
#include "ui/graphics/nuiclasses.h"
#include "ui/helpers/nprocsui.h"

#include <QFont>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace {
constexpr TColor ConteinerColor = 6053216;
constexpr TColor ClientColor = 15329769;
constexpr int TopBarHeight = 23;
constexpr int ColorSchemeTag = 1000;

// Falls back from the form's screen to the primary one and then to a fixed size, so centring has a
// usable rectangle even without a screen. The origin need not be 0,0 with several monitors, which
// is why callers add x() and y().
QRect screenRect(const QWidget *form)
{
    const QScreen *s = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    return s ? s->geometry() : QRect(0, 0, 1024, 768);
}
} // namespace

TTPLCustomForm::TTPLCustomForm(QWidget *owner) : TNForm(owner)
{
    setObjectName(QStringLiteral("TPLCustomForm"));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    // No layout manages this panel: resizeEvent and ShowModal set its geometry by hand.
    FConteinerPanel = new TNPanel(this);
    FConteinerPanel->setObjectName(QStringLiteral("FConteinerPanel"));
    FConteinerPanel->SetGradient(false);
    FConteinerPanel->SetColor(ConteinerColor);
    FConteinerPanel->SetBevelOuter(TBevelCut::bvNone);

    FClientConteinerPanel = new TNPanel(FConteinerPanel);
    FClientConteinerPanel->setObjectName(QStringLiteral("FClientConteinerPanel"));
    FClientConteinerPanel->SetGradient(false);
    FClientConteinerPanel->SetColor(ClientColor);
    FClientConteinerPanel->SetBevelOuter(TBevelCut::bvNone);
    // The caption bar is the first row added, so rows that lower templates append land below it.
    auto *clientLayout = new QVBoxLayout(FClientConteinerPanel);
    clientLayout->setContentsMargins(0, 0, 0, 0);
    clientLayout->setSpacing(0);

    FTopBar = new TNPanel(FClientConteinerPanel);
    FTopBar->setObjectName(QStringLiteral("FTopBar"));
    SetTag(FTopBar, ColorSchemeTag);
    FTopBar->setFixedHeight(TopBarHeight);
    FTopBar->SetBevelOuter(TBevelCut::bvNone);
    FTopBar->SetAlignment(Qt::AlignLeft);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPixelSize(15);
    FTopBar->setFont(font);
    QPalette barPal = FTopBar->palette();
    barPal.setColor(QPalette::WindowText, Qt::white);
    FTopBar->setPalette(barPal);
    FTopBar->hide();
    clientLayout->addWidget(FTopBar);

    // Mouse presses on the bar reach eventFilter, which may start a window drag.
    FTopBar->installEventFilter(this);

    // Borrowed pointer into DM_SYSTEM, not owned. It stays null without that module, so
    // HandleFunctionKey tests it before use.
    if (DM_SYSTEM)
        FApplication = &DM_SYSTEM->APP;

    SetKeyPreview(true);
    // Each event holds one handler. A derived constructor that assigns its own replaces this one
    // and must call the NForm method itself to keep the behaviour; TakeKeys wraps the handler
    // instead.
    OnKeyDown = [this](int key, Qt::KeyboardModifiers shift) { NFormKeyDown(key, shift); };
    OnCloseQuery = [this](bool &canClose) { NFormCloseQuery(canClose); };
    OnChildCloseQuery = [this](TNForm *sender, bool &canClose) {
        NFormChildCloseQuery(sender, canClose);
    };
    OnChildKeyPressed = [this](int key, Qt::KeyboardModifiers shift) {
        NFormChildKeyPressed(key, shift);
    };
}

// FDestroyed keeps DestroyObjects from running a second time after FreeModalForm.
TTPLCustomForm::~TTPLCustomForm()
{
    // Overrides of DestroyObjects have gone with their classes here; FreeModalForm runs them
    // before the delete.
    if (!FDestroyed)
        NFormDestroy();
}

void TTPLCustomForm::AfterConstruction()
{
    NFormCreate();
}

// CreateObjects runs before the margins and FFitToScreen are set, so values an override gives them
// there are overwritten. A form with its own size must change them after this call.
void TTPLCustomForm::NFormCreate()
{
    CreateObjects();
    FWidthMargin = 20;
    FHeightMargin = 70;
    FFitToScreen = true;
    LoadResources();
    SetTopBarVisible(false);
}

void TTPLCustomForm::NFormDestroy()
{
    // Set before the hook, so the destructor does not repeat the teardown even when DestroyObjects
    // throws.
    FDestroyed = true;
    DestroyObjects();
}

void TTPLCustomForm::NFormShow()
{
    if (!DM_USRLOG || !DM_SYSTEM)
        return;
    const int user = DM_SYSTEM->Connection.UserID;
    // The earlier task must be read before this form is recorded; in the opposite order the form
    // would save itself as the task to return to.
    DM_USRLOG->CurrentUserTask(user, FSavedTask);
    DM_USRLOG->RecordCurrentTask(user, windowTitle(), objectName());
    SetTopBarCaption(windowTitle());
}

void TTPLCustomForm::NFormHide()
{
    // After a logout (the main window closing) there is no user to record a task for.
    if (!DM_USRLOG || !DM_SYSTEM || !FSavedTask.Found || !DM_SYSTEM->Connection.Connected)
        return;
    // Hands back the task found by NFormShow, so the user's record returns to what it was before
    // this form appeared.
    DM_USRLOG->HoldCurrentTask(DM_SYSTEM->Connection.UserID, FSavedTask.Task, FSavedTask.Instance);
}

void TTPLCustomForm::NFormChildKeyPressed(int key, Qt::KeyboardModifiers shift)
{
    FLastKey = key;
    FLastShift = shift;
    HandleFunctionKey(key);
}

// Outside modal mode the key is only remembered; function keys then run through
// NFormChildKeyPressed alone.
void TTPLCustomForm::NFormKeyDown(int key, Qt::KeyboardModifiers shift)
{
    FLastKey = key;
    FLastShift = shift;
    if (FModal)
        HandleFunctionKey(key);
}

// Calls nest, the latest first: after TakeKeys(a) and TakeKeys(b), a key goes to b, then to a if b
// returns false, then to the template's handler.
void TTPLCustomForm::TakeKeys(std::function<bool(int key, Qt::KeyboardModifiers shift)> keys)
{
    using Handler = std::function<void(int key, Qt::KeyboardModifiers shift)>;
    const auto ahead = [this, keys](Handler next) -> Handler {
        return [this, keys, next](int key, Qt::KeyboardModifiers shift) {
            FLastKey = key;
            FLastShift = shift;
            // An empty earlier handler is skipped, because calling an empty std::function throws.
            if (keys(key, shift))
                ConsumeKey();
            else if (next)
                next(key, shift);
        };
    };
    // The old handler is copied into the new one before the assignment, so the wrapper calls its
    // predecessor and not itself.
    OnKeyDown = ahead(OnKeyDown);
    OnChildKeyPressed = ahead(OnChildKeyPressed);
}

void TTPLCustomForm::NFormChildCloseQuery(TNForm *sender, bool &canClose)
{
    QueryClose(sender, canClose);
}

// Only a modal form is asked here; an embedded one is asked through NFormChildCloseQuery. Both end
// in QueryClose.
void TTPLCustomForm::NFormCloseQuery(bool &canClose)
{
    if (FModal)
        QueryClose(this, canClose);
}

// A modal form has no window frame to drag by, so the caption bar stands in for it.
void TTPLCustomForm::pnlTopMouseDown(Qt::MouseButton button)
{
    if (FModal && button == Qt::LeftButton)
        StartFormDrag(this);
}

void TTPLCustomForm::TPLBeforeExit(QWidget *sender, bool &validate)
{
    BeforeControlExit(sender, validate);
}

// Remembers the control being left, which FocusActiveControl later prefers when it gives the focus
// back. The base accepts the exit by leaving validate untouched.
void TTPLCustomForm::BeforeControlExit(QWidget *sender, bool &validate)
{
    Q_UNUSED(validate);
    SetFocusedControl(sender);
}

void TTPLCustomForm::CreateObjects() {}

void TTPLCustomForm::DestroyObjects() {}

void TTPLCustomForm::HandleFunctionKey(int key)
{
    switch (key) {
    case Qt::Key_Escape:
        if (FModal)
            SetModalResult(-1);
        break;
    case Qt::Key_F1:
        ShowHelp();
        break;
    case Qt::Key_F7:
        if (FApplication)
            FApplication->ShowCalculator();
        break;
    case Qt::Key_F9:
        if (FApplication) {
            // Without a main form above this one the views are shown with a null menu.
            const TTPLMainForm *main = TTPLMainForm::Find(this);
            FApplication->ShowViews(main ? main->ViewMenu() : nullptr);
        }
        break;
    case Qt::Key_F10:
        if (FApplication)
            FApplication->ShowNotepad();
        break;
    case Qt::Key_F11:
        if (FApplication)
            FApplication->ShowCalendar();
        break;
    default:
        break;
    }
}

void TTPLCustomForm::ShowHelp()
{
    ShowFormHelp(this);
}

// Leaves canClose as the caller set it; an override vetoes the close by setting it to false.
void TTPLCustomForm::QueryClose(QObject *sender, bool &canClose)
{
    Q_UNUSED(sender);
    Q_UNUSED(canClose);
}

// Does nothing when reference is already set. The new form is a child of this one, and reference
// is assigned only after creation has succeeded.
void TTPLCustomForm::CreateModalForm(const TFormClass &formClass, TTPLCustomForm *&reference)
{
    if (reference)
        return;
    InitializeInternalFormID(FormID());
    CheckCreate();
    TTPLCustomForm *form = formClass(this);
    try {
        // Called by hand because a constructor cannot reach overrides of the hooks. On failure the
        // half-made form is deleted and reference stays null, so a later call can try again.
        form->AfterConstruction();
    } catch (...) {
        delete form;
        throw;
    }
    form->hide();
    // Must follow AfterConstruction: NFormCreate hides the caption bar and the modal layout shows
    // it again.
    form->SetModal(true);
    reference = form;
}

void TTPLCustomForm::FreeModalForm(TTPLCustomForm *&reference)
{
    if (!reference)
        return;
    TTPLCustomForm *form = reference;
    // Cleared before the teardown, so the pointer passed in does not refer to a dying form.
    // Through the template overload the caller's own pointer is cleared only after the return.
    reference = nullptr;
    form->NFormDestroy();
    delete form;
}

// Makes the three parts together, so m_pnlTop alone tells whether they exist. FTopBar is their
// parent and frees them.
void TTPLCustomForm::makeTopBarParts()
{
    if (m_pnlTop)
        return;
    m_imgTopL = new TNImage(FTopBar);
    m_imgTopL->setObjectName(QStringLiteral("imgTopL"));
    m_imgTopL->hide();
    m_pnlTop = new TNBitmapPanel(FTopBar);
    m_pnlTop->setObjectName(QStringLiteral("pnlTop"));
    m_pnlTop->hide();
    m_imgTopR = new TNImage(FTopBar);
    m_imgTopR->setObjectName(QStringLiteral("imgTopR"));
    m_imgTopR->hide();
    m_pnlTop->installEventFilter(this);
}

TNImage *TTPLCustomForm::imgTopL()
{
    makeTopBarParts();
    return m_imgTopL;
}

TNBitmapPanel *TTPLCustomForm::pnlTop()
{
    makeTopBarParts();
    return m_pnlTop;
}

TNImage *TTPLCustomForm::imgTopR()
{
    makeTopBarParts();
    return m_imgTopR;
}

void TTPLCustomForm::LoadResources()
{
    // Pictures not made yet are hidden already.
    NLayout::ApplyMainFormHeaderColor(m_imgTopL, m_imgTopR, m_pnlTop, FTopBar);
}

int TTPLCustomForm::ShowModal()
{
    if (!FModal)
        return -1;
    if (FFitToScreen) {
        const QRect s = screenRect(this);
        // With a 1920x1080 screen and the default margins of 20 and 70 the form becomes 1900x1010,
        // placed 10 pixels from the left and 35 from the top.
        resize(s.width() - FWidthMargin, s.height() - FHeightMargin);
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
    } else {
        // A form that keeps its own size still gives its rows the room their captions need
        // (the container panel is placed by hand, so its layout cannot widen the window).
        const QRect s = screenRect(this);
        const QSize need =
            FClientConteinerPanel->minimumSizeHint() + QSize(2 * FClientInset, 2 * FClientInset);
        // The screen bound comes last and wins. A form of 400x300 whose rows need 512x252 with an
        // inset of 4 needs 520x260, and so becomes 520x300.
        const QSize wanted = size().expandedTo(need).boundedTo(s.size());
        if (wanted != size()) {
            resize(wanted);
            move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
        }
    }
    // Needed even when the size did not change, since no resizeEvent comes then. The inset is
    // applied afterwards because it depends on the container's size.
    FConteinerPanel->setGeometry(rect());
    if (FClientInset > 0)
        InsetPanel(FClientConteinerPanel, FClientInset);
    TNForm::ShowModal();
    // Callers get the value set through SetModalResultValue, 0 until then; the base class's return
    // value is dropped.
    return FModalResultValue;
}

void TTPLCustomForm::SetModal(bool value)
{
    FModal = value;
    ApplyModalLayout();
}

void TTPLCustomForm::ApplyModalLayout()
{
    if (FModal) {
        // Changing window flags hides a visible widget in Qt, so this belongs before the form is
        // shown.
        setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        FClientInset = 4;
        setWindowState(Qt::WindowNoState);
        const QRect s = screenRect(this);
        move(s.x() + (s.width() - width()) / 2, s.y() + (s.height() - height()) / 2);
        // Stops resizeEvent from stretching the client panel over the container, which would cover
        // the 4-pixel border where gradient and bevel show.
        FClientAligned = false;
        FConteinerPanel->SetGradient(true);
        FConteinerPanel->SetBevelOuter(TBevelCut::bvRaised);
        SetTopBarVisible(true);
    } else {
        SetTopBarVisible(false);
    }
}

bool TTPLCustomForm::IsNotClosing() const
{
    return !(InstanceState() & (TInstanceStateFlag::isClosing | TInstanceStateFlag::isHiding));
}

// Prefers the control recorded by BeforeControlExit, then Qt's own focus widget; with neither, the
// focus stays where it is.
void TTPLCustomForm::FocusActiveControl(TNForm *form)
{
    if (!form)
        return;
    QWidget *control = form->FocusedControl();
    if (!control)
        control = form->focusWidget();
    if (control)
        TrySetFocus(control);
}

void TTPLCustomForm::LockMainHistory(bool value)
{
    if (TNForm *main = MainNForm())
        main->SetLockHistory(value);
}

// Requires DM_SYSTEM, because the connection is dereferenced directly.
void TTPLCustomForm::GetInstanceUserInfo(TInstanceUserInfo &info)
{
    TNSysConnection &c = *GetConnection();
    TUserInfo user;
    c.GetUserInfo(c.UserID, user);
    info.UserID = user.TSYS_USUARIO_PK;
    info.UserName = user.TSYS_NOME;
    info.Admin = user.TSYS_ADMIN == QLatin1String("S");
    TUnitInfo unit;
    c.GetUnitInfo(c.UnitID, unit);
    info.UnitID = unit.TUND_UNIDADE_PK;
    info.UnitLegalName = unit.TUND_RAZAO_SOCIAL;
    info.UnitTradeName = unit.TUND_FANTASIA;
    // The list holds every unit the user is linked to (none when it could not be read): the
    // single-unit flag counts its entries instead of counting the same rows on the server.
    info.UnitList = c.GetUserUnitList(c.UserID, QString(), true, false);
    // The list "'3'" has no comma and means a single unit, "'3','7'" means several. An empty list
    // also counts as single.
    info.SingleUnit = !info.UnitList.contains(QLatin1Char(','));
}

void TTPLCustomForm::SetTopBarVisible(bool value)
{
    FTopBar->setVisible(value);
}

void TTPLCustomForm::SetTopBarCaption(const QString &text)
{
    FTopBar->SetCaption(text);
}

// This and the next two accessors return null without DM_SYSTEM. The pointers refer to its members
// and must not be deleted.
TNSession *TTPLCustomForm::GetDatabase() const
{
    return DM_SYSTEM ? DM_SYSTEM->Kernel.GetDataBase() : nullptr;
}

TNKernel *TTPLCustomForm::GetKernel() const
{
    return DM_SYSTEM ? &DM_SYSTEM->Kernel : nullptr;
}

TNSysConnection *TTPLCustomForm::GetConnection() const
{
    return DM_SYSTEM ? &DM_SYSTEM->Connection : nullptr;
}

bool TTPLCustomForm::GetUserInfo(TUserInfo &info)
{
    TNSysConnection *c = GetConnection();
    return c && c->GetCurrentUserInfo(info);
}

// Tells whether the user moved forward out of a field. Qt reports Shift+Tab as Key_Backtab, which
// is not in the list, so going back does not count.
bool TTPLCustomForm::LastKeyAdvances() const
{
    return FLastKey == Qt::Key_Tab || FLastKey == Qt::Key_Return || FLastKey == Qt::Key_Enter ||
           FLastKey == Qt::Key_Down;
}

void TTPLCustomForm::ClearLastKey()
{
    FLastKey = 0;
    FLastShift = {};
}

void TTPLCustomForm::showEvent(QShowEvent *event)
{
    TNForm::showEvent(event);
    // Spontaneous events come from the window system, as when a window is restored, and must not
    // record the task again. The guard is there because Qt does not support exceptions leaving an
    // event handler.
    if (!event->spontaneous())
        Zemora::guarded([this] {
            NFormShow();
            return true;
        });
}

void TTPLCustomForm::hideEvent(QHideEvent *event)
{
    TNForm::hideEvent(event);
    if (!event->spontaneous())
        Zemora::guarded([this] {
            NFormHide();
            return true;
        });
}

void TTPLCustomForm::resizeEvent(QResizeEvent *event)
{
    TNForm::resizeEvent(event);
    FConteinerPanel->setGeometry(rect());
    if (FClientAligned)
        FClientConteinerPanel->setGeometry(FConteinerPanel->rect());
    // Matters once the client is no longer aligned. It grows only past a slack of 10 pixels and is
    // not shrunk here: a client 600 wide stays at a form width of 610 and becomes 611 at 611.
    if (AsChild()) {
        QWidget *client = FClientConteinerPanel;
        if (width() > client->width() + 10)
            client->resize(width(), client->height());
        if (height() > client->height() + 10)
            client->resize(client->width(), height());
    }
}

// Only watches the press; the event still goes on to the base class. Before the pictures are made
// m_pnlTop is null and matches no watched object.
bool TTPLCustomForm::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == FTopBar || watched == m_pnlTop) && event->type() == QEvent::MouseButtonPress)
        pnlTopMouseDown(static_cast<QMouseEvent *>(event)->button());
    return TNForm::eventFilter(watched, event);
}

/*
 * Turns a wizard's state into one frameless window and feeds the user's clicks back to the wizard.
 * Attach subscribes Changed to the wizard and has to come before the first show, because Start
 * runs just once and needs the wizard. Clicks call the wizard's Previous, Next, Run or Cancel;
 * state changes come back through Changed to UpdateButtons, which recomputes the buttons and also
 * picks the page to show. ShowPage does the swapping and keeps FShownPage, the one record of what
 * is on screen. The dialog ends by setting a modal result, 1 when the work was completed and 2
 * when it was cancelled.
 */
#include "ui/wizard/nwizarddialog.h"

#include "core/common/ni18n.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nresourcemanager.h"
#include "ui/wizard/nwizard.h"
#include "ui/wizard/nwizardfinishpage.h"
#include "ui/wizard/nwizardpage.h"
#include "ui/wizard/nwizardwaitpage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {
QString text(const char *key)
{
    // Built on the first call and kept for the life of the process, so later captions reuse the
    // same table.
    static const Ti18n table(QStringLiteral("NWIZARDDIALOG"));
    return table.Get(QLatin1String(key));
}

constexpr TColor DisabledTileColor = 0xDBDBDB;
constexpr int ModalOk = 1;
constexpr int ModalCancel = 2;

TNTilePushButton *newButton(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new TNTilePushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->SetCaption(caption);
    button->setMinimumSize(100, 30);
    button->setFocusPolicy(Qt::NoFocus); // tile buttons: the page keeps the focus
    // PaintScheme passes the same tag to the colour manager, so a new control meant to follow the
    // scheme needs it too.
    SetTag(button, SchemeTag);
    return button;
}
} // namespace

// Members are initialised in the order the header declares them, so FTopArea and FMessagePanel
// must stay declared before the labels and button they own. The wait and finish pages get no
// parent here; the destructor deletes them.
TWizardDialog::TWizardDialog(QWidget *owner)
    : TNForm(owner), FTopArea(new QFrame(this)), FIconImage(new QLabel(FTopArea)),
      FTitleLabel(new QLabel(FTopArea)), FTopButton(new TNTileImageButton(FTopArea)),
      FClientArea(new QWidget(this)), FMessagePanel(new QFrame(this)),
      FMessageLabel(new QLabel(FMessagePanel)), FWaitPage(new TWizardWaitPage()),
      FFinishPage(new TWizardFinishPage())
{
    setObjectName(QStringLiteral("TWizardDialog"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    SetTag(this, SchemeTag);
    FTopArea->setObjectName(QStringLiteral("FTopArea"));
    FIconImage->setObjectName(QStringLiteral("FIconImage"));
    FTitleLabel->setObjectName(QStringLiteral("FTitleLabel"));
    FTopButton->setObjectName(QStringLiteral("FTopButton"));
    FClientArea->setObjectName(QStringLiteral("FClientArea"));
    FMessagePanel->setObjectName(QStringLiteral("FMessagePanel"));
    FMessageLabel->setObjectName(QStringLiteral("FMessageLabel"));
    SetTag(FTopArea, SchemeTag);
    FTopArea->setAutoFillBackground(true);

    FIconImage->setFixedWidth(48);
    FTopButton->ImageBrush().SetImageUp(QStringLiteral("DLG_CLOSE_UP"));
    FTopButton->ImageBrush().SetImageHover(QStringLiteral("DLG_CLOSE_HOVER"));
    FTopButton->ImageBrush().SetImageDisabled(QStringLiteral("DLG_CLOSE_DISABLED"));
    FTopButton->SetCenter(true);
    FTopButton->setFixedSize(32, 32);
    FTopButton->setToolTip(text("SHint"));
    auto *top = new QHBoxLayout(FTopArea);
    top->addWidget(FIconImage);
    top->addWidget(FTitleLabel, 1);
    top->addWidget(FTopButton, 0, Qt::AlignTop);
    QFont titleFont = FTitleLabel->font();
    titleFont.setPointSize(titleFont.pointSize() + 4);
    titleFont.setBold(true);
    FTitleLabel->setFont(titleFont);

    auto *client = new QVBoxLayout(FClientArea);
    client->setContentsMargins(0, 0, 0, 0);

    auto *message = new QHBoxLayout(FMessagePanel);
    message->setContentsMargins(8, 2, 8, 2);
    message->addWidget(FMessageLabel);

    FPrevButton = newButton(this, "FPrevButton", text("SBtnPrev"));
    FNextButton = newButton(this, "FNextButton", text("SBtnNext"));
    FExecButton = newButton(this, "FExecButton", text("SBtnExec"));
    FCancelButton = newButton(this, "FCancelButton", text("SCancel"));
    auto *buttons = new QHBoxLayout();
    buttons->addStretch(1);
    for (TNTilePushButton *b : {FPrevButton, FNextButton, FExecButton, FCancelButton})
        buttons->addWidget(b);

    // The two-pixel border is the dialog's own (scheme-painted) background around the content.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    layout->addWidget(FTopArea);
    layout->addWidget(FClientArea, 1);
    layout->addWidget(FMessagePanel);
    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("FButtonArea"));
    bottom->setAutoFillBackground(true);
    bottom->setLayout(buttons);
    layout->addWidget(bottom);

    connect(FPrevButton, &QAbstractButton::clicked, this, [this] { PrevClick(); });
    connect(FNextButton, &QAbstractButton::clicked, this, [this] { NextClick(); });
    connect(FExecButton, &QAbstractButton::clicked, this, [this] { ExecClick(); });
    connect(FCancelButton, &QAbstractButton::clicked, this, [this] { CancelClick(); });
    connect(FTopButton, &QAbstractButton::clicked, this, [this] { CancelClick(); });

    FTitleLabel->installEventFilter(this);
    // Installed on the application so that eventFilter sees a key before whichever control has the
    // focus. The destructor has to take it off again.
    qApp->installEventFilter(this);
    // A provisional size; Start replaces it on the first show when a wizard is attached.
    setGeometry(0, 0, 800, 600);
}

TWizardDialog::~TWizardDialog()
{
    qApp->removeEventFilter(this);
    // Drops the subscription, whose lambda captures this, so the wizard cannot call Changed on a
    // destroyed dialog.
    Attach(nullptr);
    // The wizard's pages are the wizard's: take them out before the widgets go.
    for (TWizardPage *page : FClientArea->findChildren<TWizardPage *>(Qt::FindDirectChildrenOnly)) {
        page->hide();
        page->setParent(nullptr);
    }
    delete FWaitPage;
    delete FFinishPage;
}

void TWizardDialog::Attach(TNWizard *wizard)
{
    // The old subscription is cleared before the new one is set, so attaching the same wizard
    // twice still ends with this dialog subscribed.
    if (FWizard)
        FWizard->SetChangeSubscriber(nullptr);
    FWizard = wizard;
    if (FWizard)
        FWizard->SetChangeSubscriber([this] { Changed(); });
}

void TWizardDialog::ShowMessage(const QString &text, TColor color)
{
    QPalette palette = FMessageLabel->palette();
    palette.setColor(QPalette::WindowText, TColorToQColor(color));
    FMessageLabel->setPalette(palette);
    FMessageLabel->setText(text);
}

void TWizardDialog::showEvent(QShowEvent *event)
{
    TNForm::showEvent(event);
    // A window can be shown more than once; size, colours and first page are set up only the first
    // time.
    if (!FStarted) {
        FStarted = true;
        Start();
    }
}

void TWizardDialog::Start()
{
    // FStarted is already true here, so a wizard attached after this point does not get the setup
    // below.
    if (!FWizard)
        return;
    const TWizardDialogOptions &options = FWizard->DialogOptions();
    const QSize screenSize = (screen() ? screen() : QGuiApplication::primaryScreen())->size();
    QSize size;
    // At least 100 pixels of the screen stay free in each direction. On a 1920x1080 screen
    // AutoSize gives 1820x980, and a requested 2000x600 is cut to 1820x600.
    if (options.AutoSize)
        size = QSize(screenSize.width() - 100, screenSize.height() - 100);
    else
        size = QSize(qMin(options.Width(), screenSize.width() - 100),
                     qMin(options.Height(), screenSize.height() - 100));
    resize(size);
    move((screenSize.width() - size.width()) / 2, (screenSize.height() - size.height()) / 2);

    FTopArea->setVisible(options.ShowHeader);
    if (options.ShowHeader) {
        FTitleLabel->setText(options.Caption);
        QPixmap icon;
        // Three conditions in order: a name is set, the picture loads, and it is not empty. If one
        // fails, the icon label is hidden and the title takes its room.
        const bool loaded = !options.HeaderIcon.isEmpty() &&
                            TNResourceManager::LoadPNG(options.HeaderIcon, icon) &&
                            icon.width() + icon.height() > 0;
        if (loaded)
            FIconImage->setPixmap(icon);
        FIconImage->setVisible(loaded);
    }
    // Colours the dialog's own widgets. Pages are not children yet at this point, so ShowPage
    // paints each one when its turn comes.
    PaintScheme(this);
    ShowPage(FWizard->CurrentPage());
    UpdateButtons();
}

void TWizardDialog::PaintScheme(QWidget *root)
{
    // Uses FWizard without a check; both callers test it first.
    const TTileColorScheme scheme = FWizard->DialogOptions().ColorScheme;
    TColorSchemeManager::ApplyColorScheme(root, scheme, SchemeTag, false);
    TColorSchemeManager::ApplySingleColor(root, QStringLiteral("ColorDisabled"), DisabledTileColor,
                                          SchemeTag);
}

void TWizardDialog::ShowPage(TWizardPage *page)
{
    // Asking for the page already on screen does nothing, so UpdateButtons can call this on each
    // notification without disturbing the focus, and a notification raised during show() does not
    // loop.
    if (!page || page == FShownPage)
        return;
    if (FWizard)
        PaintScheme(page);
    // FShownPage is a QPointer: if the previous page has been destroyed it reads as null and there
    // is nothing to put away.
    if (TWizardPage *previous = FShownPage) {
        // Read before hide(), because hiding a page takes the focus away from its controls.
        QWidget *focused = QApplication::focusWidget();
        if (focused && previous->isAncestorOf(focused))
            previous->SetLastFocused(focused);
        FClientArea->layout()->removeWidget(previous);
        previous->hide();
    }
    // Shown before show(): the page's own show handler may notify the wizard again.
    FShownPage = page;
    // Page constructors set Qt::Window; passing Qt::Widget removes that, otherwise the page would
    // float as a window of its own. Changing the parent also hides the widget, hence the show()
    // below.
    page->setParent(FClientArea, Qt::Widget);
    FClientArea->layout()->addWidget(page);
    page->show();
    // Null on the first showing, or when the remembered control has been deleted; the focus is
    // then left alone.
    if (QWidget *focus = page->LastFocused())
        focus->setFocus();
}

// Sets the buttons for an idle wizard first, then lets the running state override them, so the
// order of the two parts matters. It also chooses the page: wait page during an asynchronous run,
// finish page after completion, otherwise the wizard's current page.
void TWizardDialog::UpdateButtons()
{
    if (!FWizard)
        return;
    TNWizard &w = *FWizard;
    TWizardPage *current = w.CurrentPage();
    // Asks the wizard's current page, not FShownPage, which may be the wait or finish page.
    const bool valid = current && current->Valid();
    FPrevButton->setEnabled(!w.IsFirst() && !w.Completed());
    FNextButton->setEnabled(w.NextPage() && valid);
    FExecButton->setEnabled(valid && w.IsLast() && !w.Completed());
    FCancelButton->setEnabled(true);
    FCancelButton->SetCaption(w.Completed() ? text("SClose") : text("SCancel"));
    FTopButton->setEnabled(true);
    const TWizardDialogOptions &options = w.DialogOptions();
    if (w.Running()) {
        FPrevButton->setEnabled(false);
        FNextButton->setEnabled(false);
        FExecButton->setEnabled(false);
        // A run can be cancelled only when it is asynchronous and monitored. CancelAction tests
        // the same pair, so change both together.
        const bool monitor = w.RunnableMode == rmRunAsync && w.MonitorEnabled;
        FCancelButton->setEnabled(monitor);
        FTopButton->setEnabled(monitor);
        if (w.RunnableMode == rmRunAsync && options.WaitPage)
            ShowPage(FWaitPage);
    } else if (w.Completed()) {
        // With CloseOnComplete the finish page is skipped, since Changed closes the dialog right
        // after this.
        if (!options.CloseOnComplete && options.FinishPage) {
            ShowPage(FFinishPage);
        } else if (options.WaitPage && FShownPage == FWaitPage) {
            FClientArea->layout()->removeWidget(FWaitPage);
            FWaitPage->hide();
            // Without this reset a later request for the wait page would count as already shown
            // and be ignored.
            FShownPage = nullptr;
        }
    } else {
        // Also the way back after a run that ended without completing: the wait page gives way to
        // the page the user started from.
        ShowPage(current);
    }
}

void TWizardDialog::Changed()
{
    // The buttons and page are brought up to date before the modal result is set.
    UpdateButtons();
    if (FWizard && FWizard->Completed() && FWizard->DialogOptions().CloseOnComplete)
        SetModalResult(ModalOk);
}

void TWizardDialog::PrevClick()
{
    // When the wizard refuses the move, page and buttons stay as they are.
    if (FWizard && FWizard->Previous()) {
        ShowPage(FWizard->CurrentPage());
        UpdateButtons();
    }
}

void TWizardDialog::NextClick()
{
    if (FWizard && FWizard->Next()) {
        ShowPage(FWizard->CurrentPage());
        UpdateButtons();
    }
}

void TWizardDialog::ExecClick()
{
    if (!FWizard)
        return;
    // True by default, so a wizard without the hook runs at once. A hook that sets it to false
    // leaves the page as it was.
    bool accept = true;
    if (FWizard->OnBeforeExecute)
        FWizard->OnBeforeExecute(*FWizard, accept);
    if (accept)
        FWizard->Run();
}

// After completion the cancel button reads as a close button and reports success; before that it
// goes through the cancel rules.
void TWizardDialog::CancelClick()
{
    if (FWizard && FWizard->Completed())
        SetModalResult(ModalOk);
    else
        CancelAction();
}

void TWizardDialog::CancelAction()
{
    if (!FWizard) {
        SetModalResult(ModalCancel);
        return;
    }
    // During a run this only asks the wizard to stop, and sets no modal result. The dialog stays
    // open until the run's own notification arrives.
    if (FWizard->Running()) {
        if (FWizard->MonitorEnabled && FWizard->RunnableMode == rmRunAsync)
            FWizard->Cancel();
        return;
    }
    bool accept = true;
    if (FWizard->OnBeforeCancel)
        FWizard->OnBeforeCancel(*FWizard, accept);
    if (accept)
        SetModalResult(ModalCancel);
}

void TWizardDialog::DoKeyDown(int key, bool &handled)
{
    if (key != Qt::Key_Escape)
        return;
    // Esc is consumed even when nothing follows from it, as during a run or with the button
    // disabled, so it does not travel on to other handlers.
    handled = true;
    if (FWizard && FWizard->Running())
        return;
    if (FCancelButton->isEnabled())
        FCancelButton->click();
}

bool TWizardDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Key preview of this window only: the hook sees keys before the focused control.
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        auto *w = static_cast<QWidget *>(watched);
        // An ignored key press is offered again to each parent in turn, and the application filter
        // sees every offer. Accepting only the focused widget or the window itself skips the
        // parents between them. Keys of other windows fail the first test.
        if (w->window() == this && (w == QApplication::focusWidget() || w == this)) {
            bool handled = false;
            DoKeyDown(static_cast<QKeyEvent *>(event)->key(), handled);
            if (handled)
                return true;
        }
    }
    if (watched == FTitleLabel && event->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        DragWindow();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TWizardDialog::mousePressEvent(QMouseEvent *event)
{
    // Reached by presses that no child accepted, so empty areas of the dialog drag it too.
    if (event->button() == Qt::LeftButton)
        DragWindow();
    TNForm::mousePressEvent(event);
}

void TWizardDialog::DragWindow()
{
    // There is no native handle until the window has been created.
    if (QWindow *handle = windowHandle())
        handle->startSystemMove();
}

void TWizardDialog::closeEvent(QCloseEvent *event)
{
    // A close from outside (window manager) is the cancel action.
    if (ModalResult() == 0) {
        event->ignore();
        CancelAction();
        return;
    }
    TNForm::closeEvent(event);
}

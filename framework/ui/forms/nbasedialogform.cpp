/*
 * Builds the common frame of the dialogs and the busy windows derived from it. The constructors
 * only create, lay out and tag the widgets; FormCreate, called once the descendant's controls
 * exist, then applies the colour scheme and loads the texts. An event filter on the frame's parts
 * turns left-button presses into window moves. The busy window adds a Cancel strip and ties the
 * icon animation to being shown and hidden.
 */
#include "ui/forms/nbasedialogform.h"

#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/ngraphics.h"
#include "ui/graphics/nimage.h"
#include "ui/graphics/nimagemanager.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace {
TNPanel *plainPanel(QWidget *parent, const char *name)
{
    auto *p = new TNPanel(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->SetGradient(false);
    p->SetBevelOuter(TBevelCut::bvNone);
    return p;
}
} // namespace

QFont DialogFont(int pixelSize, bool bold)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    f.setBold(bold);
    return f;
}

int DialogHeightFor(const QString &text, const QFont &font, int width, int baseHeight)
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // On a screen 1080 pixels high the limit is 980.
    const int maxHeight = screen ? screen->geometry().height() - 100 : 0;
    // The measure counts CR as the line break; the message tables break lines with LF.
    QString measured = text;
    // CR LF pairs go first; otherwise each would become two CRs and count as two breaks.
    // "A\r\nB\nC" is measured as "A\rB\rC".
    measured.replace(QLatin1String("\r\n"), QLatin1String("\r"))
        .replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return NGraphics::FitTextHeight(measured, font, width, baseHeight, maxHeight);
}

TBaseDialogForm::TBaseDialogForm(QWidget *owner) : TNForm(owner)
{
    setWindowFlag(Qt::FramelessWindowHint);

    pnlBaseTop = plainPanel(this, "pnlBaseTop");
    pnlBaseTop->setFixedHeight(48);
    // The tag only marks the panel here; the colour comes when SetColorScheme passes the same tag.
    SetTag(pnlBaseTop, SchemeTag);
    pnlBaseIcon = plainPanel(pnlBaseTop, "pnlBaseIcon");
    pnlBaseIcon->setFixedWidth(51);
    SetTag(pnlBaseIcon, SchemeTag);
    imgBaseIcon = new TNImage(pnlBaseIcon);
    imgBaseIcon->setObjectName(QStringLiteral("imgBaseIcon"));
    imgBaseIcon->setGeometry(3, 0, 48, 48);
    imgBaseIcon->SetCenter(true);
    lblBaseCaption = new QLabel(pnlBaseTop);
    lblBaseCaption->setObjectName(QStringLiteral("lblBaseCaption"));
    lblBaseCaption->setFont(DialogFont(15));
    QPalette white = lblBaseCaption->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    lblBaseCaption->setPalette(white);
    imgBaseRight = new TNImage(pnlBaseTop);
    imgBaseRight->setObjectName(QStringLiteral("imgBaseRight"));
    imgBaseRight->setFixedWidth(17);
    auto *top = new QHBoxLayout(pnlBaseTop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(4);
    top->addWidget(pnlBaseIcon);
    // The caption takes the width left over by the icon panel and the right picture, which have
    // fixed widths.
    top->addWidget(lblBaseCaption, 1);
    top->addWidget(imgBaseRight);

    FLeftBorder = plainPanel(this, "FLeftBorder");
    FLeftBorder->setFixedWidth(2);
    FRightBorder = plainPanel(this, "FRightBorder");
    FRightBorder->setFixedWidth(2);
    FBottomBorder = plainPanel(this, "FBottomBorder");
    FBottomBorder->setFixedHeight(2);
    for (QWidget *b : {FLeftBorder, FRightBorder, FBottomBorder})
        SetTag(b, SchemeTag);

    pnlBaseMain = plainPanel(this, "pnlBaseMain");
    pnlBaseMain->SetColor(clWhite);
    pnlBaseMiddle = new QWidget(pnlBaseMain);
    pnlBaseMiddle->setObjectName(QStringLiteral("pnlBaseMiddle"));
    pnlBaseBottom = plainPanel(pnlBaseMain, "pnlBaseBottom");
    pnlBaseBottom->setFixedHeight(42);
    pnlBaseBottom->SetColor(clWhite);
    auto *main = new QVBoxLayout(pnlBaseMain);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    main->addWidget(pnlBaseMiddle, 1);
    main->addWidget(pnlBaseBottom);

    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(FLeftBorder);
    body->addWidget(pnlBaseMain, 1);
    body->addWidget(FRightBorder);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(pnlBaseTop);
    root->addLayout(body, 1);
    // The side borders lie in the body row, while this one belongs to the outer layout and so runs
    // under them across the full width.
    root->addWidget(FBottomBorder);

    mgrBaseImages = new TNImageManager(this);
    mgrBaseImages->SetInterval(250);
    // AnimateFrame is virtual, so a descendant can change what happens on a frame.
    mgrBaseImages->OnAnimate = [this](TNImageManager *sender, int frame) {
        AnimateFrame(sender, frame);
    };

    // The casts give the braced list one element type. pnlBaseMiddle needs no entry: a plain
    // QWidget ignores mouse presses, and Qt then offers them to its parent pnlBaseMain.
    for (QWidget *w :
         {static_cast<QWidget *>(pnlBaseTop), static_cast<QWidget *>(pnlBaseMain),
          static_cast<QWidget *>(pnlBaseBottom), static_cast<QWidget *>(imgBaseIcon),
          static_cast<QWidget *>(imgBaseRight), static_cast<QWidget *>(lblBaseCaption)})
        MakeDragHandle(w);
}

TBaseDialogForm::~TBaseDialogForm() = default;

// Meant for the descendant's constructor: the virtual calls below then reach that class's
// overrides, which they could not from the base constructor.
void TBaseDialogForm::FormCreate()
{
    SetColorScheme(TColorSchemeManager::GetColorScheme());
    LoadTexts();
    imgBaseRight->LoadPNGFromResourceName(QStringLiteral("DLG_BORDER"));
}

void TBaseDialogForm::SetColorScheme(TTileColorScheme scheme)
{
    FColorScheme = scheme;
    TColorSchemeManager::ApplyColorScheme(this, scheme, SchemeTag, false);
}

bool TBaseDialogForm::SetDialogIcon(const QString &resName)
{
    if (imgBaseIcon->LoadPNGFromResourceName(resName)) {
        FIconName = resName;
        return true;
    }
    // Picture and name are cleared together, so IconName() does not report an icon that failed to
    // load.
    imgBaseIcon->SetPicture(QPixmap());
    FIconName.clear();
    return false;
}

void TBaseDialogForm::SetDialogHeader(const QString &text)
{
    lblBaseCaption->setText(text);
}

QString TBaseDialogForm::describedHeader() const
{
    return lblBaseCaption->text();
}

void TBaseDialogForm::AnimateFrame(TNImageManager *sender, int)
{
    // Without a picture the last one stays. FIconName is left alone, so IconName() keeps naming
    // the icon set by SetDialogIcon while frames are playing.
    if (const QPixmap *p = sender->Get())
        imgBaseIcon->SetPicture(*p);
}

void TBaseDialogForm::SetAnimation(bool active)
{
    if (active)
        mgrBaseImages->Start();
    else
        mgrBaseImages->Stop();
}

bool TBaseDialogForm::AddAnimationFrame(const QString &resName)
{
    return mgrBaseImages->AddPNGFromResourceName(resName);
}

void TBaseDialogForm::MakeDragHandle(QWidget *w)
{
    FDragHandles.append(w);
    w->installEventFilter(this);
}

bool TBaseDialogForm::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *me = static_cast<QMouseEvent *>(event);
        // The key preview filters every object of the application: only the handles drag.
        if (me->button() != Qt::LeftButton || !FDragHandles.contains(watched))
            break;
        // Where the platform can move the window itself, it takes over the drag and FDragging
        // stays false. Otherwise, or without a native window yet, the drag is done by hand below.
        if (windowHandle() && windowHandle()->startSystemMove())
            return true;
        FDragging = true;
        // The offset keeps the grabbed point under the pointer: window at (100, 100), press at
        // (130, 110), offset (30, 10); a pointer at (200, 150) then puts the window at (170, 140).
        FDragOffset = me->globalPosition().toPoint() - pos();
        return true;
    }
    case QEvent::MouseMove:
        if (FDragging) {
            move(static_cast<QMouseEvent *>(event)->globalPosition().toPoint() - FDragOffset);
            return true;
        }
        break;
    case QEvent::MouseButtonRelease:
        // Releasing another button does not end the drag.
        if (FDragging && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            FDragging = false;
            return true;
        }
        break;
    default:
        break;
    }
    return TNForm::eventFilter(watched, event);
}

void TBaseDialogForm::hideEvent(QHideEvent *event)
{
    // A window hidden in mid-drag may not get the release; a flag left set would make it follow
    // the pointer when shown again.
    FDragging = false;
    TNForm::hideEvent(event);
}

TBusyDialogForm::TBusyDialogForm(QWidget *owner, int stripTopMargin) : TBaseDialogForm(owner)
{
    // These tags must be in place before FinishCreate applies the scheme.
    SetTag(pnlBaseMain, SchemeTag);
    SetTag(pnlBaseBottom, SchemeTag);
    btnCancel = new TNTileButton(pnlBaseBottom);
    StyleStripButton(btnCancel, "btnCancel");
    btnCancel->setFixedSize(94, 30);
    auto *strip = new QHBoxLayout(pnlBaseBottom);
    // The strip is 42 pixels high; the 30-pixel button and the bottom margin of 6 leave 6 for
    // `stripTopMargin`.
    strip->setContentsMargins(10, stripTopMargin, 10, 6);
    strip->addStretch(1);
    strip->addWidget(btnCancel);
}

void TBusyDialogForm::FinishCreate()
{
    FormCreate();
    SetDialogIcon(QStringLiteral("DLG_WAIT"));
    for (const char *frame : {"FX_ANIM_0100", "FX_ANIM_0101", "FX_ANIM_0102", "FX_ANIM_0103"})
        AddAnimationFrame(QString::fromLatin1(frame));
    setFixedWidth(DesignWidth);
}

void TBusyDialogForm::InitShared(bool &canceled)
{
    // The flag is captured by reference and must outlive the window. It is only ever set here, so
    // the caller clears it before each use. Call this once per window, since each call adds a
    // connection.
    QObject::connect(btnCancel, &QAbstractButton::clicked, this, [&canceled] { canceled = true; });
    // 65 is half of BaseHeight. A 1920 x 1080 screen at the origin has its centre at (959, 539),
    // which puts the window at (672, 474).
    if (const QScreen *s = QGuiApplication::primaryScreen())
        move(s->geometry().center() - QPoint(DesignWidth / 2, 65));
}

void TBusyDialogForm::SetCancelVisible(bool cancel)
{
    pnlBaseBottom->setVisible(cancel);
    // 130 pixels without the strip, 172 with it.
    setFixedHeight(BaseHeight + (cancel ? pnlBaseBottom->height() : 0));
}

void TBusyDialogForm::showEvent(QShowEvent *event)
{
    SetAnimation(true);
    TBaseDialogForm::showEvent(event);
}

void TBusyDialogForm::hideEvent(QHideEvent *event)
{
    SetAnimation(false);
    TBaseDialogForm::hideEvent(event);
}

void StyleStripButton(QAbstractButton *button, const char *name)
{
    button->setObjectName(QString::fromLatin1(name));
    button->setFont(DialogFont(12, true));
    QPalette p = button->palette();
    p.setColor(QPalette::ButtonText, Qt::white);
    button->setPalette(p);
    // A layout may override this size; a button placed in one also needs a fixed size to keep it,
    // as btnCancel has.
    button->resize(94, 30);
    SetTag(button, SchemeTag);
}

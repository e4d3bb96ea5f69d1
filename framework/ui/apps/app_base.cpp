/*
 * Builds a frameless window with its own title area, borders and client area, and gives
 * descendants virtual steps for layout, colours, texts, closing and input. The constructor creates
 * the widgets and connects them; a descendant then fills FClient and calls NFormCreate(), which
 * runs the virtual steps. Widgets tagged with SchemeTag are the ones meant to be recoloured when a
 * scheme is applied. Mouse presses on the header parts arrive through an event filter and become a
 * window drag.
 */
#include "ui/apps/app_base.h"

#include "core/common/ni18n.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nextctrls.h"
#include "ui/graphics/nimage.h"
#include "ui/helpers/nprocsui.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace {
TNPanel *plainPanel(QWidget *parent, const char *name)
{
    auto *p = new TNPanel(parent);
    p->setObjectName(QString::fromLatin1(name));
    p->SetGradient(false);
    p->SetBevelOuter(TBevelCut::bvNone);
    return p;
}

QFont uiFont(int pixelSize)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixelSize);
    return f;
}
} // namespace

TAppBaseForm::TAppBaseForm(QWidget *owner) : TNForm(owner)
{
    // Without a native frame there is no system title bar to move or close the window by, so the
    // drag handles and the close button below take over both jobs.
    setWindowFlag(Qt::FramelessWindowHint);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    pal.setColor(QPalette::WindowText, QColor(0x66, 0x66, 0x66));
    setPalette(pal);
    setFont(uiFont(13));
    SetKeyPreview(true);

    FContainer = plainPanel(this, "FContainer");
    FTopArea = plainPanel(FContainer, "FTopArea");
    SetTag(FTopArea, SchemeTag);
    FIconImage = new TNImage(FTopArea);
    FIconImage->setObjectName(QStringLiteral("FIconImage"));
    FIconImage->SetCenter(true);
    FCaption = new QLabel(FTopArea);
    FCaption->setObjectName(QStringLiteral("FCaption"));
    FCaption->setFont(uiFont(19));
    QPalette white = FCaption->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    FCaption->setPalette(white);
    FCloseButton = new TNTileImageButton(FTopArea);
    FCloseButton->setObjectName(QStringLiteral("FCloseButton"));
    FCloseButton->SetCenter(true);
    FCloseButton->SetPushEffect(true);
    SetTag(FCloseButton, SchemeTag);
    FTopLayout = new QHBoxLayout(FTopArea);
    FTopLayout->setContentsMargins(0, 0, 0, 0);
    FTopLayout->setSpacing(3);
    FTopLayout->addWidget(FIconImage);
    FTopLayout->addWidget(FCaption, 1);
    FTopLayout->addWidget(FCloseButton);

    FCenterArea = plainPanel(FContainer, "FCenterArea");
    FLeftBorder = plainPanel(FCenterArea, "FLeftBorder");
    FRightBorder = plainPanel(FCenterArea, "FRightBorder");
    FBottomBorder = plainPanel(FCenterArea, "FBottomBorder");
    // The tag has to be set before NFormCreate() applies the scheme. FBottomBorder gets none here;
    // a descendant can tag it itself, as TCalc does in its constructor.
    SetTag(FLeftBorder, SchemeTag);
    SetTag(FRightBorder, SchemeTag);
    FClient = new QWidget(FCenterArea);
    FClient->setObjectName(QStringLiteral("FClient"));
    auto *middle = new QHBoxLayout;
    middle->setContentsMargins(0, 0, 0, 0);
    middle->setSpacing(0);
    middle->addWidget(FLeftBorder);
    // The stretch factor gives FClient the spare width, while ArrangeLayout fixes the width of the
    // borders on both sides.
    middle->addWidget(FClient, 1);
    middle->addWidget(FRightBorder);
    auto *center = new QVBoxLayout(FCenterArea);
    center->setContentsMargins(0, 0, 0, 0);
    center->setSpacing(0);
    center->addLayout(middle, 1);
    center->addWidget(FBottomBorder);

    auto *container = new QVBoxLayout(FContainer);
    container->setContentsMargins(0, 0, 0, 0);
    container->setSpacing(0);
    container->addWidget(FTopArea);
    container->addWidget(FCenterArea, 1);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(FContainer);

    // Goes through the virtual CloseAction, so a descendant's override also decides what the
    // button does.
    QObject::connect(FCloseButton, &QAbstractButton::clicked, this, [this] { CloseAction(); });
    // The close button is left out of the list, so pressing it is not taken for the start of a
    // drag.
    for (QObject *o : {static_cast<QObject *>(FContainer), static_cast<QObject *>(FTopArea),
                       static_cast<QObject *>(FCaption), static_cast<QObject *>(FIconImage)}) {
        FDragHandles.append(o);
        o->installEventFilter(this);
    }
}

TAppBaseForm::~TAppBaseForm() = default;

// Must be called from the descendant's constructor after its controls exist. A virtual call made
// in this class's own constructor would not reach the overrides, and those may use controls built
// later, as TCalc::ApplyColors does with FEqualButton.
void TAppBaseForm::NFormCreate()
{
    ArrangeLayout();
    ApplyColors();
    LoadTexts();
}

void TAppBaseForm::AddTopButton(QWidget *button)
{
    // Inserting at the close button's index pushes it right. Of several added buttons, the latest
    // therefore stands next to the close button and the earlier ones further left.
    FTopLayout->insertWidget(FTopLayout->indexOf(FCloseButton), button);
}

bool TAppBaseForm::SetIcon(const QString &resName)
{
    return FIconImage->LoadPNGFromResourceName(resName);
}

void TAppBaseForm::SetColorScheme(TTileColorScheme scheme)
{
    // Stored for ColorScheme(), which descendants read after calling the inherited ApplyColors.
    FColorScheme = scheme;
    TColorSchemeManager::ApplyColorScheme(this, scheme, SchemeTag, false);
}

void TAppBaseForm::LoadTexts()
{
    FCloseButton->setToolTip(Ti18n::Read(QStringLiteral("APP_BASE"), QStringLiteral("SClose")));
    FCloseButton->ImageBrush().SetImageUp(QStringLiteral("DLG_CLOSE_UP"));
    FCloseButton->ImageBrush().SetImageDown(QStringLiteral("DLG_CLOSE_HOVER"));
    FCloseButton->ImageBrush().SetImageHover(QStringLiteral("DLG_CLOSE_HOVER"));
}

void TAppBaseForm::ArrangeLayout()
{
    FTopArea->setFixedHeight(48);
    FLeftBorder->setFixedWidth(2);
    FRightBorder->setFixedWidth(2);
    FBottomBorder->setFixedHeight(2);
    FCloseButton->setFixedWidth(32);
    FIconImage->setFixedSize(48, 48);
    FTopLayout->setSpacing(51 - 48);
}

void TAppBaseForm::ApplyColors()
{
    // Calls the virtual setter, so an override of SetColorScheme also sees the initial scheme.
    SetColorScheme(TColorSchemeManager::GetColorScheme());
    FCenterArea->SetColor(clWhite);
}

void TAppBaseForm::CloseAction()
{
    close();
}

void TAppBaseForm::KeyAction(int key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_Escape)
        CloseAction();
}

void TAppBaseForm::MouseAction(Qt::MouseButton button, int, int)
{
    // The position is not needed for dragging; it is passed for overrides that want it, relative
    // to the widget that was pressed.
    if (button == Qt::LeftButton)
        StartFormDrag(this);
}

void TAppBaseForm::KeyDown(int key, Qt::KeyboardModifiers shift)
{
    // The assigned handler runs first and does not replace the built-in reaction: KeyAction
    // follows, so Esc still leads to CloseAction.
    if (OnKeyDown)
        OnKeyDown(key, shift);
    KeyAction(key, shift);
}

bool TAppBaseForm::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && FDragHandles.contains(watched)) {
        auto *me = static_cast<QMouseEvent *>(event);
        const QPoint p = me->position().toPoint();
        MouseAction(me->button(), p.x(), p.y());
    }
    // The press is not swallowed here; the inherited filter decides whether the widget gets it
    // too.
    return TNForm::eventFilter(watched, event);
}

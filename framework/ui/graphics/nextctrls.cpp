/*
 * Paints the framework's panels from fields whose setters mostly store a value and request a
 * repaint only when it differs. For panels derived from TNCustomPanel, paintEvent first calls the
 * virtual PaintBackground, where a subclass puts a gradient or tiled bitmap, and then lays bevels
 * and caption over it. TNRoundPanel stands apart: its frame consists of child widgets, with the
 * corner images inside the top and bottom strips, and an event filter lays them out on each
 * resize. Its paint step also recolours the corner pictures, so FFillColor has to match the colour
 * those pixels currently have.
 */
#include "ui/graphics/nextctrls.h"

#include "ui/graphics/nbitmapfill.h"
#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/nimage.h"
#include "ui/graphics/nresourcemanager.h"

#include <QPainter>
#include <QResizeEvent>

namespace {
template <class T> void setAndRepaint(QWidget *w, T &field, const T &value)
{
    if (field == value)
        return;
    field = value;
    w->update();
}
} // namespace

TNCustomPanel::TNCustomPanel(QWidget *parent) : QWidget(parent)
{
    // Every paint covers the whole panel with opaque colour: what lies behind it is not drawn.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(185, 41);
}

void TNCustomPanel::SetColor(TColor value)
{
    setAndRepaint(this, FColor, value);
}
void TNCustomPanel::SetHighColor(TColor value)
{
    setAndRepaint(this, FHighColor, value);
}
void TNCustomPanel::SetDarkColor(TColor value)
{
    setAndRepaint(this, FDarkColor, value);
}
void TNCustomPanel::SetCaption(const QString &value)
{
    setAndRepaint(this, FCaption, value);
}
void TNCustomPanel::SetAlignment(Qt::Alignment value)
{
    setAndRepaint(this, FAlignment, value);
}
void TNCustomPanel::SetBevelInner(TBevelCut value)
{
    setAndRepaint(this, FBevelInner, value);
}
void TNCustomPanel::SetBevelOuter(TBevelCut value)
{
    setAndRepaint(this, FBevelOuter, value);
}
void TNCustomPanel::SetBevelWidth(int value)
{
    setAndRepaint(this, FBevelWidth, qMax(1, value));
}
void TNCustomPanel::SetBorderWidth(int value)
{
    setAndRepaint(this, FBorderWidth, qMax(0, value));
}

void TNCustomPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    PaintBackground(painter);
    PaintBevelsAndCaption(painter);
}

void TNCustomPanel::PaintBackground(QPainter &painter)
{
    painter.fillRect(rect(), TColorToQColor(FColor));
}

void TNCustomPanel::PaintBevelsAndCaption(QPainter &painter)
{
    // r is the area still free. Each Frame3D call shrinks it, so the order outer bevel, border,
    // inner bevel decides where each ring lands, and the caption gets what is left. A 185x41 panel
    // with both bevels on, BevelWidth 1 and BorderWidth 2 loses 1 + 2 + 1 = 4 pixels per side and
    // leaves 177x33.
    QRect r = rect();
    const auto bevel = [&](TBevelCut cut) {
        if (cut == TBevelCut::bvNone)
            return;
        // bvRaised and bvSpace both take the raised branch; lowering only swaps the two colours.
        const bool lowered = cut == TBevelCut::bvLowered;
        NGraphics::Frame3D(painter, r, lowered ? FDarkColor : FHighColor,
                           lowered ? FHighColor : FDarkColor, FBevelWidth);
    };
    bevel(FBevelOuter);
    // The border is painted in FColor even over a gradient or bitmap; a width of 0 draws nothing
    // and leaves r as it is.
    NGraphics::Frame3D(painter, r, FColor, FColor, FBorderWidth);
    bevel(FBevelInner);
    if (FCaption.isEmpty())
        return;
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(r, int(FAlignment | Qt::AlignVCenter) | Qt::TextSingleLine, FCaption);
}

TNCustomGradientPanel::TNCustomGradientPanel(QWidget *parent) : TNCustomPanel(parent) {}

void TNCustomGradientPanel::SetIniColor(TColor value)
{
    setAndRepaint(this, FIniColor, value);
}
void TNCustomGradientPanel::SetEndColor(TColor value)
{
    setAndRepaint(this, FEndColor, value);
}
void TNCustomGradientPanel::SetGradient(bool value)
{
    setAndRepaint(this, FGradient, value);
}
void TNCustomGradientPanel::SetFillDir(TNFillDirection value)
{
    setAndRepaint(this, FFillDir, value);
}

void TNCustomGradientPanel::PaintBackground(QPainter &painter)
{
    if (FGradient)
        painter.drawPixmap(0, 0,
                           NGraphics::GradientPixmap(size(), FIniColor, FEndColor, FFillDir, 255));
    else
        TNCustomPanel::PaintBackground(painter);
}

TNBitmapPanel::TNBitmapPanel(QWidget *parent) : TNCustomPanel(parent) {}

void TNBitmapPanel::SetBitmap(const QPixmap &bitmap)
{
    FBitmap = bitmap;
    // Through a translucent bitmap what lies behind the panel shows.
    setAttribute(Qt::WA_OpaquePaintEvent, !bitmap.hasAlphaChannel());
    update();
}

bool TNBitmapPanel::LoadFromResourceName(const QString &resName)
{
    QPixmap bitmap;
    if (!TNResourceManager::LoadBitmap(resName, bitmap))
        return false;
    SetBitmap(bitmap);
    return true;
}

void TNBitmapPanel::PaintBackground(QPainter &painter)
{
    if (FBitmap.isNull())
        painter.fillRect(rect(), Qt::white);
    else
        NGraphics::TileBitmap(FBitmap, painter, width(), height());
}

namespace {
// A child of the round panel that places its frame parts when it is resized.
class RoundFrame : public QObject
{
public:
    RoundFrame(TNRoundPanel *panel) : QObject(panel), FPanel(panel)
    {
        panel->installEventFilter(this);
    }
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Resize)
            place();
        return false;
    }
    void place()
    {
        const int w = FPanel->width(), h = FPanel->height(), e = 7;
        const auto &s = FPanel->Strips();
        // For 185x41 the bottom strip starts at y = 34 and the side strips run from y = 7 for 27
        // pixels; qMax keeps their height from going negative on panels lower than 14.
        s[0]->setGeometry(0, 0, w, e);
        s[1]->setGeometry(0, h - e, w, e);
        s[2]->setGeometry(0, e, e, qMax(0, h - 2 * e));
        s[3]->setGeometry(w - e, e, e, qMax(0, h - 2 * e));
        const auto &c = FPanel->Corners();
        // Corners are children of the strips, so their coordinates are relative: y = 0 in the
        // bottom strip is h - e in the panel.
        c[0]->setGeometry(0, 0, e, e);
        c[1]->setGeometry(w - e, 0, e, e);
        c[2]->setGeometry(0, 0, e, e);
        c[3]->setGeometry(w - e, 0, e, e);
    }

private:
    TNRoundPanel *FPanel;
};
} // namespace

TNRoundPanel::TNRoundPanel(QWidget *parent) : QWidget(parent)
{
    resize(185, 41);
    const char *strips[] = {"UP", "DN", "LF", "RT"};
    for (int i = 0; i < 4; ++i) {
        auto *fill = new TNBitmapFill(this);
        fill->LoadFromResourceName(QLatin1String(strips[i]));
        FStrips[size_t(i)] = fill;
    }
    const char *corners[] = {"UL", "UR", "DL", "DR"};
    for (int i = 0; i < 4; ++i) {
        auto *image = new TNImage(FStrips[i < 2 ? 0 : 1]);
        image->LoadFromResourceName(QLatin1String(corners[i]));
        FCorners[size_t(i)] = image;
    }
    auto *frame = new RoundFrame(this);
    // The resize above came before the filter was installed, so the first layout is done by hand.
    frame->place();
}

void TNRoundPanel::SetBackColor(TColor value)
{
    setAndRepaint(this, FBackColor, value);
}

TColor TNRoundPanel::Color() const
{
    if (FParentColor)
        return parentWidget() ? TColorSchemeManager::ControlColor(parentWidget()) : clBtnFace;
    return FColor;
}

void TNRoundPanel::SetColor(TColor value)
{
    // Stored without an equality test, because leaving the parent's colour can change the look
    // even if FColor already equals value.
    FParentColor = false;
    FColor = value;
    update();
}

void TNRoundPanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), TColorToQColor(Color()));
    // FFillColor is the colour now outside the rounded edge, so the fill runs once per change of
    // BackColor: first from 0xFF00FF to white, later from white to the next colour.
    if (FFillColor == FBackColor)
        return;
    static const QPoint cornerPixel[] = {{0, 0}, {6, 0}, {0, 6}, {6, 6}};
    for (int i = 0; i < 4; ++i) {
        TNImage *corner = FCorners[size_t(i)];
        if (corner->Picture().isNull())
            continue;
        QImage image = corner->Picture().toImage();
        NGraphics::FloodFill(image, cornerPixel[i], FFillColor, FBackColor);
        corner->SetPicture(QPixmap::fromImage(image));
    }
    FFillColor = FBackColor;
}

#pragma once

#include "ui/graphics/nuiclasses.h"

#include <QRect>
#include <QSize>

class QColor;
class QFont;
class QImage;
class QPainter;
class QPaintDevice;
class QPixmap;

enum class TNFillDirection { fdTopBottom, fdBottomTop, fdLeftRight, fdRightLeft };

// Drawing routines shared by the panels, fills, buttons and dialogs.
namespace NGraphics {
constexpr int Min(int a, int b)
{
    return a < b ? a : b;
}
constexpr int Max(int a, int b)
{
    return a > b ? a : b;
}
// Right - Left and Bottom - Top of a platform rectangle (right and bottom exclusive).
inline int RectWidth(const QRect &rect)
{
    return rect.width();
}
inline int RectHeight(const QRect &rect)
{
    return rect.height();
}

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c);

// Fills rect with at most colors solid bands from iniColor to endColor.
void GradientFill(QPainter &canvas, const QRect &rect, TColor iniColor, TColor endColor,
                  TNFillDirection fillDir, int colors);
// The same gradient as a pixmap of size, cached per size, colours and direction.
QPixmap GradientPixmap(const QSize &size, TColor iniColor, TColor endColor, TNFillDirection fillDir,
                       int colors);

// Copies bitmap repeatedly from (0, 0) until width x height is covered.
void TileBitmap(const QPixmap &bitmap, QPainter &canvas, int width, int height);

// Size of text on one line in font.
void GetTextExtent(const QFont &font, const QString &text, QSize &size);
int FitTextHeight(const QString &text, const QFont &font, int width, int baseHeight, int maxHeight);
// QFontMetrics(font, device).size(flags, text), measured once per font, resolution, flags and
// text on this thread: captions repeat on every form built, and shaping them is not cheap.
QSize TextSize(const QFont &font, const QPaintDevice *device, int flags, const QString &text);
// painter.drawText(rect, flags, text) for a caption on one line: the shaped text is kept per
// font, resolution, direction and text on this thread and drawn the way drawText draws it. Other
// texts and flags are handed to drawText.
void DrawCaption(QPainter &painter, const QRect &rect, int flags, const QString &text);

// A 3-D frame of width pixels: topColor on the top and left, bottomColor on the bottom and
// right; rect shrinks by width on every side.
void Frame3D(QPainter &canvas, QRect &rect, TColor topColor, TColor bottomColor, int width);

// Text on a coloured face: `text` when it reads on `background` (a WCAG contrast ratio of at least
// 4.5:1), otherwise black or white, whichever contrasts more.
QColor ReadableTextColor(const QColor &text, const QColor &background);

// Replaces the 4-connected area of oldColor around start with newColor.
void FloodFill(QImage &image, QPoint start, TColor oldColor, TColor newColor);
} // namespace NGraphics

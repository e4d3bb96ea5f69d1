#pragma once

#include "ui/graphics/nuiclasses.h"

#include <QPixmap>

#include <array>
#include <memory>

class QFont;
class QPainter;
class QRect;

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum class TButtonState { bsUp, bsDisabled, bsDown, bsExclusive };

// The state images converted from one glyph bitmap: up, disabled, down, exclusive.
struct TGlyphList
{
    std::array<QPixmap, 4> images;
};

// The converted state images, shared by every button glyph made from the same bitmap; an entry
// lives as long as a glyph uses it.
class TGlyphCache
{
public:
    static std::shared_ptr<const TGlyphList> Get(const QPixmap &glyph, int numGlyphs);
    // Entries still in use.
    static int Count();
};

// The glyph of a button: NumGlyphs images side by side for the states up, disabled, down and
// exclusive, with the bitmap's bottom-left colour transparent. Missing state images are derived:
// down and exclusive from up; disabled generated (embossed monochrome) when there is one image.
class TButtonGlyph
{
public:
    const QPixmap &Glyph() const { return FOriginal; }
    // A bitmap whose width is a multiple of its height sets NumGlyphs to width / height
    // (1 when that is above 4).
    void SetGlyph(const QPixmap &glyph);
    int NumGlyphs() const { return FNumGlyphs; }
    // 1 to 4; values above 4 are taken as 4, below 1 as 1.
    void SetNumGlyphs(int value);

    // The image drawn for a state (null without glyph).
    QPixmap StateImage(TButtonState state) const;
    QSize GlyphSize() const;

    struct Placement
    {
        QPoint glyphPos;
        QRect textRect;
    };
    // Places glyph and caption in client by the margin and spacing rules.
    Placement CalcButtonLayout(const QRect &client, const QSize &textSize, TButtonLayout layout,
                               int margin, int spacing) const;
    // Draws glyph and caption of a state on a transparent background; the caption of a disabled
    // button is drawn once, flat, in the button-shadow colour.
    void Draw(QPainter &painter, const QRect &client, const QPoint &offset, const QString &caption,
              TButtonLayout layout, int margin, int spacing, TButtonState state,
              const QColor &textColor) const;

private:
    QPixmap FOriginal;
    int FNumGlyphs = 1;
    mutable std::shared_ptr<const TGlyphList> FList;
};

/*
 * Turns one glyph bitmap into four state images and places and draws them beside a caption. A
 * button glyph keeps the source bitmap and its image count; the first request for a state image
 * fetches the converted list from a process-wide cache. The cache holds weak pointers, so the
 * lists live through the glyphs that share them. Changing the bitmap or the count drops the
 * glyph's list, and the next request looks it up anew. The cache has no lock, so it belongs to the
 * GUI thread, as pixmaps do.
 */
#include "ui/graphics/nbuttonglyph.h"

#include "ui/graphics/ngraphics.h"

#include <QImage>
#include <QPainter>

#include <map>

void TButtonGlyph::SetGlyph(const QPixmap &glyph)
{
    FOriginal = glyph;
    FList.reset();
    // A 64x16 strip gives 4 images, while 80x16 would give 5 and is taken as 1. When the width is
    // no multiple of the height, as with 20x16, the count set before stays. The height test comes
    // before the modulo to avoid dividing by zero.
    if (!glyph.isNull() && glyph.height() > 0 && glyph.width() % glyph.height() == 0) {
        const int n = glyph.width() / glyph.height();
        FNumGlyphs = n > 4 ? 1 : n;
    }
}

void TButtonGlyph::SetNumGlyphs(int value)
{
    // The lower bound also protects the divisions by the count in GlyphSize and convert.
    value = qBound(1, value, 4);
    if (value != FNumGlyphs) {
        FNumGlyphs = value;
        FList.reset();
    }
}

QSize TButtonGlyph::GlyphSize() const
{
    if (FOriginal.isNull())
        return {0, 0};
    // Whole division: a strip 50 px wide with 4 images gives 12 px each and leaves the last 2
    // columns unused.
    return {FOriginal.width() / FNumGlyphs, FOriginal.height()};
}

namespace {
// The embossed monochrome image of a glyph: its non-white opaque pixels in the button-highlight
// colour shifted 1 px right and down, then in the button-shadow colour.
QImage disabledImage(const QImage &up)
{
    QImage result(up.size(), QImage::Format_ARGB32);
    result.fill(Qt::transparent);
    const QRgb highlight = TColorToQColor(clBtnHighlight).rgb();
    const QRgb shadow = TColorToQColor(clBtnShadow).rgb();
    // Fully transparent and pure white pixels count as background.
    const auto dark = [&up](int x, int y) {
        const QRgb p = up.pixel(x, y);
        return qAlpha(p) > 0 && (p & 0xFFFFFF) != 0xFFFFFF;
    };
    // The highlight goes first so that the shadow pass overwrites it where both fall on one pixel;
    // highlights that would land outside the image are dropped.
    for (int y = 0; y < up.height(); ++y)
        for (int x = 0; x < up.width(); ++x)
            if (dark(x, y) && x + 1 < up.width() && y + 1 < up.height())
                result.setPixel(x + 1, y + 1, highlight);
    for (int y = 0; y < up.height(); ++y)
        for (int x = 0; x < up.width(); ++x)
            if (dark(x, y))
                result.setPixel(x, y, shadow);
    return result;
}
} // namespace

namespace {
// The count is part of the key because the same bitmap cut into 1 or 2 images gives different
// lists.
struct CacheKey
{
    qint64 bitmap;
    int numGlyphs;
    bool operator<(const CacheKey &o) const
    {
        return bitmap != o.bitmap ? bitmap < o.bitmap : numGlyphs < o.numGlyphs;
    }
};

std::map<CacheKey, std::weak_ptr<const TGlyphList>> &cache()
{
    static std::map<CacheKey, std::weak_ptr<const TGlyphList>> entries;
    return entries;
}

void purge()
{
    auto &entries = cache();
    // Erasing returns the following entry, so the loop must not step again after it.
    for (auto it = entries.begin(); it != entries.end();)
        it = it->second.expired() ? entries.erase(it) : std::next(it);
}

// Splits the bitmap into its state images (bottom-left colour transparent) and derives the
// missing ones.
TGlyphList convert(const QPixmap &glyph, int numGlyphs)
{
    QImage all = glyph.toImage().convertToFormat(QImage::Format_ARGB32);
    // The colour is keyed out when the corner pixel is opaque; a bitmap already transparent there
    // keeps its own alpha.
    const QRgb transparent = all.pixel(0, all.height() - 1);
    if (qAlpha(transparent) == 255) {
        for (int y = 0; y < all.height(); ++y)
            for (int x = 0; x < all.width(); ++x)
                if (all.pixel(x, y) == transparent)
                    all.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    const int width = glyph.width() / numGlyphs;
    std::array<QImage, 4> images;
    for (int i = 0; i < numGlyphs; ++i)
        images[size_t(i)] = all.copy(i * width, 0, width, all.height());
    // With two or more images the disabled one comes from the strip itself.
    if (numGlyphs < 2)
        images[1] = disabledImage(images[0]);
    for (size_t i = 2; i < 4; ++i)
        if (images[i].isNull())
            images[i] = images[0];
    TGlyphList list;
    for (size_t i = 0; i < 4; ++i)
        list.images[i] = QPixmap::fromImage(images[i]);
    return list;
}
} // namespace

std::shared_ptr<const TGlyphList> TGlyphCache::Get(const QPixmap &glyph, int numGlyphs)
{
    // Expired entries go first, so lists of bitmaps no longer used do not pile up. A missing key
    // then inserts an empty weak pointer, whose lock fails just as for an expired one.
    purge();
    const CacheKey key{glyph.cacheKey(), numGlyphs};
    auto &entry = cache()[key];
    if (auto list = entry.lock())
        return list;
    auto list = std::make_shared<const TGlyphList>(convert(glyph, numGlyphs));
    // The entry does not own the list: the caller must keep the returned pointer, or the next call
    // converts again.
    entry = list;
    return list;
}

int TGlyphCache::Count()
{
    purge();
    return int(cache().size());
}

QPixmap TButtonGlyph::StateImage(TButtonState state) const
{
    if (FOriginal.isNull())
        return {};
    if (!FList)
        FList = TGlyphCache::Get(FOriginal, FNumGlyphs);
    // The enum order up, disabled, down, exclusive is the index order of the images, so both must
    // change together.
    return FList->images[size_t(state)];
}

// Centres both parts across the layout direction, then places them along it by margin and spacing,
// where -1 means computed. For a length of 68, a glyph of 16 and a text of 30: both -1 give 22 / 3
// = 7 for each; margin -1 with spacing 4 gives a margin of 19 / 2 = 9; margin 4 with spacing -1
// gives a spacing of 18 / 2 = 9.
TButtonGlyph::Placement TButtonGlyph::CalcButtonLayout(const QRect &client, const QSize &textSize,
                                                       TButtonLayout layout, int margin,
                                                       int spacing) const
{
    const QSize glyph = GlyphSize();
    const QSize clientSize = client.size();
    const bool horizontal =
        layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
    QPoint glyphPos, textPos;
    if (horizontal) {
        glyphPos.setY((clientSize.height() - glyph.height() + 1) / 2);
        textPos.setY((clientSize.height() - textSize.height() + 1) / 2);
    } else {
        glyphPos.setX((clientSize.width() - glyph.width() + 1) / 2);
        textPos.setX((clientSize.width() - textSize.width() + 1) / 2);
    }
    // This also replaces a spacing of -1, so a glyph or caption standing alone is centred by
    // halves instead of placed at a third of the free length.
    if (textSize.width() == 0 || glyph.width() == 0)
        spacing = 0;
    const int clientLen = horizontal ? clientSize.width() : clientSize.height();
    const int glyphLen = horizontal ? glyph.width() : glyph.height();
    const int textLen = horizontal ? textSize.width() : textSize.height();
    if (margin == -1) {
        if (spacing == -1) {
            margin = (clientLen - (glyphLen + textLen)) / 3;
            spacing = margin;
        } else {
            margin = (clientLen - (glyphLen + spacing + textLen) + 1) / 2;
        }
    } else if (spacing == -1) {
        spacing = (clientLen - (margin + glyphLen) - textLen) / 2;
    }
    switch (layout) {
    case TButtonLayout::blGlyphLeft:
        glyphPos.setX(margin);
        textPos.setX(glyphPos.x() + glyph.width() + spacing);
        break;
    case TButtonLayout::blGlyphRight:
        // For right and bottom the margin counts from the far edge, and the text goes on the inner
        // side of the glyph.
        glyphPos.setX(clientSize.width() - margin - glyph.width());
        textPos.setX(glyphPos.x() - spacing - textSize.width());
        break;
    case TButtonLayout::blGlyphTop:
        glyphPos.setY(margin);
        textPos.setY(glyphPos.y() + glyph.height() + spacing);
        break;
    case TButtonLayout::blGlyphBottom:
        glyphPos.setY(clientSize.height() - margin - glyph.height());
        textPos.setY(glyphPos.y() - spacing - textSize.height());
        break;
    }
    return {glyphPos + client.topLeft(), QRect(textPos + client.topLeft(), textSize)};
}

void TButtonGlyph::Draw(QPainter &painter, const QRect &client, const QPoint &offset,
                        const QString &caption, TButtonLayout layout, int margin, int spacing,
                        TButtonState state, const QColor &textColor) const
{
    // Measuring and drawing share these flags, so the mnemonic's ampersand is treated alike in
    // both.
    const int flags = Qt::TextShowMnemonic | Qt::TextSingleLine;
    const QSize textSize =
        caption.isEmpty() ? QSize(0, 0)
                          : NGraphics::TextSize(painter.font(), painter.device(), flags, caption);
    const Placement p = CalcButtonLayout(client, textSize, layout, margin, spacing);
    const QPixmap image = StateImage(state);
    if (!image.isNull())
        painter.drawPixmap(p.glyphPos + offset, image);
    if (caption.isEmpty())
        return;
    painter.setPen(state == TButtonState::bsDisabled ? TColorToQColor(clBtnShadow) : textColor);
    NGraphics::DrawCaption(painter, p.textRect.translated(offset), flags | Qt::AlignCenter,
                           caption);
}

#include "nbuttonglyph.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

void TButtonGlyph::SetGlyph(const QPixmap &glyph)
{
    FOriginal = glyph;
    FCacheValid = false;
    if (!glyph.isNull() && glyph.height() > 0 && glyph.width() % glyph.height() == 0) {
        const int n = glyph.width() / glyph.height();
        FNumGlyphs = n > 4 ? 1 : n;
    }
}

void TButtonGlyph::SetNumGlyphs(int value)
{
    value = qBound(1, value, 4);
    if (value != FNumGlyphs) {
        FNumGlyphs = value;
        FCacheValid = false;
    }
}

QSize TButtonGlyph::GlyphSize() const
{
    if (FOriginal.isNull())
        return {0, 0};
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
    const auto dark = [&up](int x, int y) {
        const QRgb p = up.pixel(x, y);
        return qAlpha(p) > 0 && (p & 0xFFFFFF) != 0xFFFFFF;
    };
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

QPixmap TButtonGlyph::StateImage(TButtonState state) const
{
    if (FOriginal.isNull())
        return {};
    if (!FCacheValid) {
        QImage all = FOriginal.toImage().convertToFormat(QImage::Format_ARGB32);
        const QRgb transparent = all.pixel(0, all.height() - 1);
        if (qAlpha(transparent) == 255) {
            for (int y = 0; y < all.height(); ++y)
                for (int x = 0; x < all.width(); ++x)
                    if (all.pixel(x, y) == transparent)
                        all.setPixel(x, y, qRgba(0, 0, 0, 0));
        }
        const QSize size = GlyphSize();
        std::array<QImage, 4> images;
        for (int i = 0; i < FNumGlyphs; ++i)
            images[size_t(i)] = all.copy(i * size.width(), 0, size.width(), size.height());
        if (FNumGlyphs < 2)
            images[1] = disabledImage(images[0]);
        for (int i = 2; i < 4; ++i)
            if (images[size_t(i)].isNull())
                images[size_t(i)] = images[0];
        for (size_t i = 0; i < 4; ++i)
            FCache[i] = QPixmap::fromImage(images[i]);
        FCacheValid = true;
    }
    return FCache[size_t(state)];
}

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
    const int flags = Qt::TextShowMnemonic | Qt::TextSingleLine;
    const QSize textSize =
        caption.isEmpty() ? QSize(0, 0) : QFontMetrics(painter.font()).size(flags, caption);
    const Placement p = CalcButtonLayout(client, textSize, layout, margin, spacing);
    const QPixmap image = StateImage(state);
    if (!image.isNull())
        painter.drawPixmap(p.glyphPos + offset, image);
    if (caption.isEmpty())
        return;
    painter.setPen(state == TButtonState::bsDisabled ? TColorToQColor(clBtnShadow) : textColor);
    painter.drawText(p.textRect.translated(offset), flags | Qt::AlignCenter, caption);
}

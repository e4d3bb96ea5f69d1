/*
 * Supplies the drawing helpers and text caches that widgets paint with. Gradients are solid bands
 * whose colours come from MulDiv, and GradientPixmap keeps the finished picture in QPixmapCache.
 * TextSize and DrawCaption keep measured sizes and shaped lines in per-thread hashes, so they need
 * no locks, and each hash is emptied in one go when it reaches its limit. DrawCaption shapes plain
 * text itself for one exact combination of flags and passes other calls to QPainter::drawText.
 * Frame3D and FloodFill change the rectangle or image passed in, so callers go on with the altered
 * object.
 */
#include "ui/graphics/ngraphics.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QTextLayout>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

namespace NGraphics {
namespace {
// Relative luminance of an sRGB colour (WCAG 2).
double luminance(const QColor &c)
{
    const auto channel = [](double v) {
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a), lb = luminance(b);
    // Putting the lighter colour on top makes the order of the arguments irrelevant; black against
    // white gives 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
} // namespace

int MulDiv(int a, int b, int c)
{
    if (c == 0)
        return -1;
    const long long p = static_cast<long long>(a) * b;
    long long q = p / c;
    const long long r = p % c;
    // Division cuts towards zero, so a remainder of at least half of c moves q one step away from
    // zero: 5 * 1 / 2 gives 2 rest 1 and becomes 3, and -5 * 1 / 2 becomes -3.
    if (2 * std::llabs(r) >= std::llabs(c))
        q += ((p < 0) != (c < 0)) ? -1 : 1;
    return static_cast<int>(q);
}

void GradientFill(QPainter &canvas, const QRect &rect, TColor iniColor, TColor endColor,
                  TNFillDirection fillDir, int colors)
{
    if (rect.isEmpty())
        return;
    if (colors < 2) {
        canvas.fillRect(rect, TColorToQColor(iniColor));
        return;
    }
    const bool reversed =
        fillDir == TNFillDirection::fdBottomTop || fillDir == TNFillDirection::fdRightLeft;
    const QColor start = TColorToQColor(reversed ? endColor : iniColor);
    const QColor far = TColorToQColor(reversed ? iniColor : endColor);
    const bool vertical =
        fillDir == TNFillDirection::fdTopBottom || fillDir == TNFillDirection::fdBottomTop;
    const int size = vertical ? rect.height() : rect.width();
    // n is at least 2, which keeps the divisor n - 1 in channel above zero. With 255 colours a
    // height of 41 gives 40 bands of 1 pixel plus a last row in the far colour; a height of 600
    // gives 255 bands of 2 and leaves 90 rows for it.
    const int n = vertical ? Max(2, Min(colors, size - 1)) : Max(2, Min(colors, size));
    const int band = size / n;
    // Band 0 gets exactly the start colour and band n - 1 the far one. From 248 to 201 with n =
    // 40, band 20 gets 248 + MulDiv(20, -47, 39) = 224.
    const auto channel = [n](int i, int s, int f) { return s + MulDiv(i, f - s, n - 1); };
    // A size of 1 makes band 0: the loop is skipped and the fill after it paints that single line.
    for (int i = 0; i < n && band > 0; ++i) {
        const QColor c(channel(i, start.red(), far.red()), channel(i, start.green(), far.green()),
                       channel(i, start.blue(), far.blue()));
        const QRect r = vertical ? QRect(rect.x(), rect.y() + band * i, rect.width(), band)
                                 : QRect(rect.x() + band * i, rect.y(), band, rect.height());
        canvas.fillRect(r, c);
    }
    const int covered = band * n;
    if (covered < size) {
        const QRect r = vertical
                            ? QRect(rect.x(), rect.y() + covered, rect.width(), size - covered)
                            : QRect(rect.x() + covered, rect.y(), size - covered, rect.height());
        canvas.fillRect(r, far);
    }
}

QPixmap GradientPixmap(const QSize &size, TColor iniColor, TColor endColor, TNFillDirection fillDir,
                       int colors)
{
    const QString key = QStringLiteral("ngradient:%1x%2:%3:%4:%5:%6")
                            .arg(size.width())
                            .arg(size.height())
                            .arg(iniColor)
                            .arg(endColor)
                            .arg(int(fillDir))
                            .arg(colors);
    QPixmap pixmap;
    if (QPixmapCache::find(key, &pixmap))
        return pixmap;
    // A new QPixmap holds undefined pixels, but GradientFill covers the whole of a non-empty
    // rectangle.
    pixmap = QPixmap(size);
    if (!size.isEmpty()) {
        QPainter painter(&pixmap);
        GradientFill(painter, QRect(QPoint(0, 0), size), iniColor, endColor, fillDir, colors);
    }
    QPixmapCache::insert(key, pixmap);
    return pixmap;
}

void TileBitmap(const QPixmap &bitmap, QPainter &canvas, int width, int height)
{
    if (bitmap.isNull() || width <= 0 || height <= 0)
        return;
    const int bw = bitmap.width();
    const int bh = bitmap.height();
    // Dividing width - 1 avoids a column wholly outside: a bitmap 40 wide needs columns 0 to 1 for
    // a width of 80 and 0 to 2 for 100, the last one overhanging.
    for (int col = 0; col <= (width - 1) / bw; ++col)
        for (int row = 0; row <= (height - 1) / bh; ++row)
            canvas.drawPixmap(col * bw, row * bh, bitmap);
}

void GetTextExtent(const QFont &font, const QString &text, QSize &size)
{
    const QFontMetrics metrics(font);
    size = QSize(metrics.horizontalAdvance(text), metrics.height());
}

namespace {
struct TextSizeKey
{
    QFont font;
    int dpi;
    int flags;
    QString text;
    bool operator==(const TextSizeKey &o) const
    {
        return dpi == o.dpi && flags == o.flags && text == o.text && font == o.font;
    }
};

size_t qHash(const TextSizeKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.dpi, key.flags, key.text);
}

constexpr qsizetype TextSizeCacheLimit = 4096;
} // namespace

QSize TextSize(const QFont &font, const QPaintDevice *device, int flags, const QString &text)
{
    thread_local QHash<TextSizeKey, QSize> cache;
    // Without a device the resolution is entered as 0, which keeps those sizes apart from the ones
    // measured for a device.
    TextSizeKey key{font, device ? device->logicalDpiY() : 0, flags, text};
    const auto found = cache.constFind(key);
    if (found != cache.cend())
        return *found;
    const QSize size = device ? QFontMetrics(font, device).size(flags, text)
                              : QFontMetrics(font).size(flags, text);
    if (cache.size() >= TextSizeCacheLimit)
        cache.clear();
    cache.insert(std::move(key), size);
    return size;
}

namespace {
struct CaptionKey
{
    QFont font;
    int dpiX;
    int dpiY;
    Qt::LayoutDirection direction;
    QString text;
    bool operator==(const CaptionKey &o) const
    {
        return dpiX == o.dpiX && dpiY == o.dpiY && direction == o.direction && text == o.text &&
               font == o.font;
    }
};

size_t qHash(const CaptionKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.font, key.dpiX, key.dpiY, int(key.direction), key.text);
}

// A caption laid out once: its one line, and the size drawText places within the rectangle.
struct ShapedCaption
{
    // Copies of the struct share one layout, so storing it in the hash shapes nothing again.
    std::shared_ptr<QTextLayout> layout;
    qreal width = 0;
    qreal height = 0;
};

constexpr qsizetype CaptionCacheLimit = 1024;

// The caption as drawText lays it out: each '&' dropped, the character after it underlined
// ("&&" gives one '&'), on one line of unbounded width, in the painter's font and direction.
ShapedCaption shapeCaption(const QFont &font, Qt::LayoutDirection direction, const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    QList<QTextLayout::FormatRange> underlines;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            if (++i == text.size())
                break;
            if (text.at(i) != u'&') {
                QTextLayout::FormatRange range;
                // The range counts in shown, where the '&' are gone: in "Save &As" the A stands at
                // index 6, but at index 5 of "Save As".
                range.start = int(shown.size());
                range.length = 1;
                range.format.setFontUnderline(true);
                underlines << range;
            }
        }
        shown += text.at(i);
    }
    ShapedCaption caption;
    caption.layout = std::make_shared<QTextLayout>(shown, font);
    QTextLayout &layout = *caption.layout;
    QTextOption option = layout.textOption();
    option.setTextDirection(direction);
    // Left-aligned here, since DrawCaption does the centring for each rectangle and one shaping
    // can then serve them all.
    option.setAlignment(Qt::AlignLeft);
    layout.setTextOption(option);
    // Keeps the layout data after endLayout, so that later draws need not shape the text again.
    layout.setCacheEnabled(true);
    layout.setFormats(underlines);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(0x01000000);
    line.setPosition(QPointF(0, 0));
    layout.endLayout();
    caption.width = line.naturalTextWidth();
    caption.height = line.ascent() + line.descent();
    return caption;
}

// The shapings of this thread. Those of the application's thread hold its font engines, so they
// go when the application does, before its font caches.
QHash<CaptionKey, ShapedCaption> &captionCache()
{
    thread_local QHash<CaptionKey, ShapedCaption> cache;
    thread_local const bool registered = [] {
        const QCoreApplication *app = QCoreApplication::instance();
        if (app && QThread::currentThread() == app->thread())
            qAddPostRoutine([] { captionCache().clear(); });
        return true;
    }();
    Q_UNUSED(registered);
    return cache;
}

bool plainCaption(const QString &text)
{
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == u'\t' || c == QChar(0x9c) ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    return !text.isEmpty() && !text.back().isSpace();
}
} // namespace

void DrawCaption(QPainter &painter, const QRect &rect, int flags, const QString &text)
{
    constexpr int handled =
        Qt::TextShowMnemonic | Qt::TextSingleLine | Qt::AlignHCenter | Qt::AlignVCenter;
    if (flags != handled || !plainCaption(text) || !painter.device()) {
        painter.drawText(rect, flags, text);
        return;
    }
    QHash<CaptionKey, ShapedCaption> &cache = captionCache();
    const QPaintDevice *device = painter.device();
    CaptionKey key{painter.font(), device->logicalDpiX(), device->logicalDpiY(),
                   painter.layoutDirection(), text};
    auto found = cache.constFind(key);
    if (found == cache.cend()) {
        if (cache.size() >= CaptionCacheLimit)
            cache.clear();
        found = cache.insert(key, shapeCaption(painter.font(), key.direction, text));
    }
    const ShapedCaption &caption = *found;
    const QRectF r(rect);
    const qreal yoff = (flags & Qt::AlignVCenter) ? (r.height() - caption.height) / 2 : 0;
    const qreal boundsX = (flags & Qt::AlignHCenter) ? (r.width() - caption.width) / 2 : 0;
    const QRectF bounds(r.x() + boundsX, r.y() + yoff, caption.width, caption.height);
    // The clip, with its save and restore, is set only when the caption sticks out of the
    // rectangle; IntersectClip keeps a clip the caller has set.
    const bool clip = !r.contains(bounds);
    if (clip) {
        painter.save();
        painter.setClipRect(r, Qt::IntersectClip);
    }
    const QTextLine line = caption.layout->lineAt(0);
    const qreal xoff = (flags & Qt::AlignHCenter) ? (r.width() - line.horizontalAdvance()) / 2 : 0;
    // The painter's pen gives the colour, so the cache key needs none. A 60x15 caption in a 100x20
    // rectangle starts 20 to the right and 2.5 down.
    caption.layout->draw(&painter, QPointF(r.x() + xoff, r.y() + yoff));
    if (clip)
        painter.restore();
}

// Estimates the line count from the width of the whole text: an extent of 251 in width 100 with
// one carriage return gives 2 + 1 + 1 = 4 lines, and with line height 16 and baseHeight 10 a
// result of 74. A maxHeight of 0 or less sets no cap.
int FitTextHeight(const QString &text, const QFont &font, int width, int baseHeight, int maxHeight)
{
    QSize extent;
    GetTextExtent(font, text, extent);
    const int cx = extent.width();
    // A width of 0 or less would divide by zero: the text then counts as one line.
    int lines = (width > 0 ? std::abs(cx / width) : 0) + 1 + int(text.count(QChar(13)));
    if (cx % 2 == 0)
        ++lines;
    const int h = lines * extent.height() + baseHeight;
    return (maxHeight > 0 && maxHeight < h) ? maxHeight : h;
}

void Frame3D(QPainter &canvas, QRect &rect, TColor topColor, TColor bottomColor, int width)
{
    const QColor top = TColorToQColor(topColor);
    const QColor bottom = TColorToQColor(bottomColor);
    for (int i = 0; i < width && rect.width() > 0 && rect.height() > 0; ++i) {
        // QRect's right and bottom are inclusive. The top and left lines stop one pixel short, so
        // the top right and bottom left corners belong to bottomColor.
        const int l = rect.left(), t = rect.top(), r = rect.right(), b = rect.bottom();
        canvas.fillRect(QRect(l, t, r - l, 1), top);
        canvas.fillRect(QRect(l, t, 1, b - t), top);
        canvas.fillRect(QRect(r, t, 1, b - t + 1), bottom);
        canvas.fillRect(QRect(l, b, r - l + 1, 1), bottom);
        rect.adjust(1, 1, -1, -1);
    }
}

QColor ReadableTextColor(const QColor &text, const QColor &background)
{
    if (contrast(text, background) >= 4.5)
        return text;
    const QColor black(Qt::black), white(Qt::white);
    return contrast(black, background) >= contrast(white, background) ? black : white;
}

void FloodFill(QImage &image, QPoint start, TColor oldColor, TColor newColor)
{
    // Filling a colour with itself would never end, because painted pixels would still match and
    // push their neighbours again.
    if (!image.rect().contains(start) || oldColor == newColor)
        return;
    // In palette formats setPixel expects an index instead of a colour. The caller's image keeps
    // the new format.
    if (image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    // rgb() gives full alpha, so translucent pixels do not match.
    const QRgb from = TColorToQColor(oldColor).rgb();
    const QRgb to = TColorToQColor(newColor).rgb();
    // An explicit stack avoids deep recursion. A pixel may be pushed several times; once painted
    // it no longer equals from and is dropped, as are points outside the image.
    std::vector<QPoint> stack{start};
    while (!stack.empty()) {
        const QPoint p = stack.back();
        stack.pop_back();
        if (!image.rect().contains(p) || image.pixel(p) != from)
            continue;
        image.setPixel(p, to);
        stack.push_back({p.x() + 1, p.y()});
        stack.push_back({p.x() - 1, p.y()});
        stack.push_back({p.x(), p.y() + 1});
        stack.push_back({p.x(), p.y() - 1});
    }
}

} // namespace NGraphics

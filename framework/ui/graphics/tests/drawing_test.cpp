/*
 * Checks the NGraphics drawing helpers against exact numbers and pixels: rounding, gradients, text
 * height, tiling and flood fill. The painting tests draw on a small QImage in memory and read it
 * back, so no window is involved. Gradient colours are expected to round as MulDiv does, so a
 * change to its rounding shows in the gradient tests too. TColor values hold red in the low byte,
 * while the QRgb values read back hold blue there.
 */
#include "ui/graphics/ngraphics.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

using NGraphics::GradientFill;
using NGraphics::MulDiv;

namespace {
// Green occurs in none of the gradients drawn here, so a pixel that the gradient misses fails its
// comparison. The number of colours is an upper limit: 255 on 100 rows gives fewer bands.
QImage paintGradient(QSize size, TColor ini, TColor end, TNFillDirection dir, int colors)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    GradientFill(painter, QRect(QPoint(0, 0), size), ini, end, dir, colors);
    return image;
}
} // namespace

TEST(Drawing, MulDivRoundsHalvesAwayFromZero)
{
    struct Case
    {
        int a, b, c, expected;
    };
    // 1 * 1 / 2 is 0.5 and becomes 1, -0.5 becomes -1, 49 * 255 / 98 is 127.5 and becomes 128,
    // while 100 / 3 goes down to 33. A divisor of 0 gives -1.
    for (const Case &k : {Case{1, 1, 2, 1}, Case{-1, 1, 2, -1}, Case{49, 255, 98, 128},
                          Case{10, 10, 3, 33}, Case{2, -255, 3, -170}, Case{5, 7, 0, -1}})
        EXPECT_EQ(MulDiv(k.a, k.b, k.c), k.expected) << k.a << "*" << k.b << "/" << k.c;
}

TEST(Drawing, GradientOf100RowsUses99BandsAndEndsInEndColor)
{
    // Red channel from 0 to 255 ($0000FF), top to bottom.
    const QImage image =
        paintGradient({10, 100}, 0x000000, 0x0000FF, TNFillDirection::fdTopBottom, 255);
    // Bands count from 0 to 98, so dividing by 98 lets the last band reach 255. Row 99 is left
    // over and takes the end colour too.
    for (int row = 0; row < 99; ++row) {
        const int red = MulDiv(row, 255, 98);
        EXPECT_EQ(image.pixel(0, row), qRgb(red, 0, 0)) << "row " << row;
        EXPECT_EQ(image.pixel(9, row), qRgb(red, 0, 0)) << "row " << row;
    }
    EXPECT_EQ(image.pixel(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(0, 49), qRgb(128, 0, 0));
    EXPECT_EQ(image.pixel(0, 98), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(5, 99), qRgb(255, 0, 0));
}

TEST(Drawing, GradientBandsAndRemainderPerDirection)
{
    // Width 10 (or height 11) in 3 colours: bands of 3 px, the remainder in the far colour.
    // Start $0000FF (red), end $FF0000 (blue); the reversed directions start from the end colour.
    struct Case
    {
        TNFillDirection dir;
        QSize size;
        QRgb first, middle, last;
    };
    // Middle band: each channel start + MulDiv(1, far - start, 2), halves away from zero.
    const QRgb red = qRgb(255, 0, 0), blue = qRgb(0, 0, 255);
    // From red to blue, red is 255 + MulDiv(1, -255, 2) = 255 - 128 = 127 and blue is 0 + 128 =
    // 128. In the other direction the two values change places.
    const QRgb redToBlue = qRgb(127, 0, 128), blueToRed = qRgb(128, 0, 127);
    const Case cases[] = {
        {TNFillDirection::fdLeftRight, {10, 4}, red, redToBlue, blue},
        {TNFillDirection::fdRightLeft, {10, 4}, blue, blueToRed, red},
        {TNFillDirection::fdTopBottom, {4, 11}, red, redToBlue, blue},
        {TNFillDirection::fdBottomTop, {4, 11}, blue, blueToRed, red},
    };
    for (const Case &c : cases) {
        const QImage image = paintGradient(c.size, 0x0000FF, 0xFF0000, c.dir, 3);
        const bool horizontal = c.size.height() == 4;
        const auto at = [&](int i) { return horizontal ? image.pixel(i, 2) : image.pixel(2, i); };
        const int len = horizontal ? 10 : 11;
        // Positions 0, 2, 3, 5 and 6 are edges of the 3 px bands; the last one, 9 or 10, lies in
        // the remainder.
        EXPECT_EQ(at(0), c.first) << int(c.dir);
        EXPECT_EQ(at(2), c.first) << int(c.dir);
        EXPECT_EQ(at(3), c.middle) << int(c.dir);
        EXPECT_EQ(at(5), c.middle) << int(c.dir);
        EXPECT_EQ(at(6), c.last) << int(c.dir);
        EXPECT_EQ(at(len - 1), c.last) << int(c.dir);
    }
}

TEST(Drawing, OneColourFillsWithIniColorAndEmptyRectDrawsNothing)
{
    // With three colours the reversed directions begin with the end colour, but a single colour is
    // the start colour in all four.
    for (TNFillDirection dir : {TNFillDirection::fdTopBottom, TNFillDirection::fdBottomTop,
                                TNFillDirection::fdLeftRight, TNFillDirection::fdRightLeft}) {
        const QImage image = paintGradient({7, 9}, 0x0000FF, 0xFF0000, dir, 1);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 7; ++x)
                ASSERT_EQ(image.pixel(x, y), qRgb(255, 0, 0)) << int(dir);
    }
    QImage image(5, 5, QImage::Format_RGB32);
    image.fill(Qt::green);
    QPainter painter(&image);
    GradientFill(painter, QRect(1, 1, 0, 3), 0x0000FF, 0xFF0000, TNFillDirection::fdTopBottom, 255);
    painter.end();
    EXPECT_EQ(image.pixel(1, 1), QColor(Qt::green).rgb());
}

TEST(Drawing, FitTextHeightCountsLines)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    const QFontMetrics metrics(font);
    // Find short texts of odd and of even measured width.
    QString odd, even;
    // Each round files the text by the parity of its width, replacing an earlier find. The length
    // check stops the loop if one parity never turns up.
    for (QString text = QStringLiteral("i"); odd.isEmpty() || even.isEmpty(); text += u'l') {
        (metrics.horizontalAdvance(text) % 2 ? odd : even) = text;
        ASSERT_LT(text.size(), 40);
    }
    const int h = metrics.height();
    // An even width costs one line more than an odd one. The fourth argument is added to the
    // height, and the last caps the total unless it is 0: 12 cuts 10 + 2 * h, 1000 does not.
    EXPECT_EQ(NGraphics::FitTextHeight(odd, font, 500, 10, 0), 10 + h);
    EXPECT_EQ(NGraphics::FitTextHeight(even, font, 500, 10, 0), 10 + 2 * h);
    EXPECT_EQ(NGraphics::FitTextHeight(even, font, 500, 10, 12), 12);
    EXPECT_EQ(NGraphics::FitTextHeight(even, font, 500, 10, 1000), 10 + 2 * h);
    // Each width's worth of text and each carriage return adds a line.
    const int cx = metrics.horizontalAdvance(odd);
    EXPECT_EQ(NGraphics::FitTextHeight(odd, font, cx, 0, 0), 2 * h);
    const QString withReturns = odd + QChar(13) + QChar(13);
    // The returns may change the measured width, so its parity is taken again: two returns make
    // three lines, and an even width a fourth.
    const int extra = metrics.horizontalAdvance(withReturns) % 2 ? 0 : 1;
    EXPECT_EQ(NGraphics::FitTextHeight(withReturns, font, 500, 0, 0), (3 + extra) * h);
    // A width of 0 does not divide by zero.
    EXPECT_EQ(NGraphics::FitTextHeight(odd, font, 0, 0, 0), h);
}

TEST(Drawing, TileBitmapRepeatsFromTheOrigin)
{
    QImage tile(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            tile.setPixel(x, y, qRgb(x * 80, y * 200, 7));
    QImage image(8, 5, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    NGraphics::TileBitmap(QPixmap::fromImage(tile), painter, 7, 5);
    painter.end();
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_EQ(image.pixel(x, y), tile.pixel(x % 3, y % 2)) << x << "," << y;
    // Columns 0 to (7 - 1) div 3 = 2 are drawn: the eighth pixel is covered as well.
    EXPECT_EQ(image.pixel(7, 0), tile.pixel(1, 0));
}

TEST(Drawing, FloodFillReplacesTheConnectedArea)
{
    QImage image(5, 5, QImage::Format_ARGB32);
    image.fill(qRgb(255, 0, 255));
    // The wall runs from (0, 4) to (4, 0), and its pixels touch only at their corners. A fill that
    // stepped diagonally would leak through to (4, 4).
    for (int i = 0; i < 5; ++i)
        image.setPixel(i, 4 - i, qRgb(0, 0, 0)); // diagonal wall
    NGraphics::FloodFill(image, {0, 0}, 0xFF00FF, 0xFFFFFF);
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(3, 0), qRgb(255, 255, 255));
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(image.pixel(4, 4), qRgb(255, 0, 255));
}

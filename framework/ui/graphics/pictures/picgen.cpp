// Draws the framework's pictures as PNG files: picgen <output folder> <NAME>...
// Every name must have a recipe below; an unknown name fails the build.
#include <QDir>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cstdio>
#include <functional>

namespace {

// Blue, Navy, Green, Red, Amber and Grey equal the up colours of tiBlue, tiOcean, tiGreen, tiRed,
// tiAmber and tiGray in nuiclasses.cpp, written there in $00BBGGRR order: Blue is 0xDCAB00. A
// change on one side alone leaves pictures and painted tiles in different shades.
const QColor Blue(0, 171, 220);
const QColor Navy(0, 30, 78);
const QColor Green(25, 153, 0);
const QColor Red(235, 60, 0);
const QColor Amber(240, 163, 10);
const QColor Grey(93, 93, 93);
const QColor Magenta(255, 0, 255);

// A new value needs its own case in symbol, as one without a case draws nothing. Refresh and Sync
// share a case and differ by a dot; Power and Logout give the same drawing.
enum class Sym {
    Close,
    Home,
    Left,
    Right,
    Up,
    Down,
    AddAll,
    RemAll,
    Refresh,
    Find,
    Save,
    New,
    Open,
    Grid,
    Gear,
    Server,
    Power,
    Key,
    Pencil,
    Bubble,
    Play,
    Calc,
    Calendar,
    Note,
    Clock,
    Info,
    Warn,
    Quest,
    Stop,
    Eye,
    User,
    Logout,
    Check,
    Sync
};

QPen strokePen(const QColor &c, qreal w)
{
    // The round cap also shapes drawPoint: a point becomes a round dot as wide as the pen, which
    // the dots in Info, Warn, Quest, Calc and Sync rely on.
    return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

void arrow(QPainter &p, QPointF from, QPointF to, qreal w)
{
    p.drawLine(from, to);
    // Runs backwards from the tip to the tail, so that copies of it keep the tip as their fixed
    // end. setLength and setAngle move only the other end, which gives two barbs 35 degrees to
    // either side of the shaft.
    const QLineF line(to, from);
    for (qreal a : {-35.0, 35.0}) {
        QLineF head = line;
        head.setLength(w * 2.6);
        head.setAngle(line.angle() + a);
        p.drawLine(head);
    }
}

// A symbol drawn in colour c inside r.
void symbol(QPainter &p, QRectF r, Sym s, const QColor &c)
{
    // The pen is a tenth of the rectangle's width, but at least 1.5 px. A 48 px badge passes 33.6
    // and gets 3.36; a plain 16 px icon passes 12.8 and would get 1.28, so it is raised to 1.5.
    const qreal w = qMax(1.5, r.width() / 10);
    p.setPen(strokePen(c, w));
    p.setBrush(Qt::NoBrush);
    const QPointF m = r.center();
    // Nearly every coordinate below is a multiple of h from the centre m, with negative y pointing
    // up, so a symbol scales with its rectangle. The rectangle is taken as square: its height
    // affects only where the centre lies.
    const qreal h = r.width() / 2;
    switch (s) {
    case Sym::Close:
        p.drawLine(m + QPointF(-h * .6, -h * .6), m + QPointF(h * .6, h * .6));
        p.drawLine(m + QPointF(h * .6, -h * .6), m + QPointF(-h * .6, h * .6));
        break;
    case Sym::Home: {
        QPolygonF roof{m + QPointF(-h * .8, 0), m + QPointF(0, -h * .75), m + QPointF(h * .8, 0)};
        p.drawPolyline(roof);
        p.drawRect(QRectF(m + QPointF(-h * .5, -h * .1), QSizeF(h, h * .75)));
        break;
    }
    case Sym::Left:
        arrow(p, m + QPointF(h * .7, 0), m + QPointF(-h * .7, 0), w);
        break;
    case Sym::Right:
        arrow(p, m + QPointF(-h * .7, 0), m + QPointF(h * .7, 0), w);
        break;
    case Sym::Up:
        arrow(p, m + QPointF(0, h * .7), m + QPointF(0, -h * .7), w);
        break;
    case Sym::Down:
        arrow(p, m + QPointF(0, -h * .7), m + QPointF(0, h * .7), w);
        break;
    case Sym::AddAll:
        arrow(p, m + QPointF(-h * .7, -h * .3), m + QPointF(h * .7, -h * .3), w);
        arrow(p, m + QPointF(-h * .7, h * .3), m + QPointF(h * .7, h * .3), w);
        break;
    case Sym::RemAll:
        arrow(p, m + QPointF(h * .7, -h * .3), m + QPointF(-h * .7, -h * .3), w);
        arrow(p, m + QPointF(h * .7, h * .3), m + QPointF(-h * .7, h * .3), w);
        break;
    case Sym::Refresh:
    case Sym::Sync: {
        const QRectF arc(m - QPointF(h * .6, h * .6), QSizeF(h * 1.2, h * 1.2));
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // This arc starts at 30 degrees and covers 270, which leaves a quarter open between 300
        // and 30 degrees.
        p.drawArc(arc, 30 * 16, 270 * 16);
        // The arrowhead sits where the arc starts, at 30 degrees. The sine is negated because y
        // grows downwards: with h = 10 the point is about 5.2 right of the centre and 3 above it.
        const QPointF end = m + QPointF(h * .6 * qCos(qDegreesToRadians(30.0)),
                                        -h * .6 * qSin(qDegreesToRadians(30.0)));
        p.drawLine(end, end + QPointF(0, -h * .4));
        p.drawLine(end, end + QPointF(-h * .4, 0));
        if (s == Sym::Sync)
            p.drawPoint(m);
        break;
    }
    case Sym::Find:
        // The lens reaches from -0.7h to 0.25h, which puts its rim at about 0.11h on the diagonal.
        // The handle starts at 0.15h, close enough for the pen's width to join the two.
        p.drawEllipse(QRectF(m - QPointF(h * .7, h * .7), QSizeF(h * .95, h * .95)));
        p.drawLine(m + QPointF(h * .15, h * .15), m + QPointF(h * .7, h * .7));
        break;
    case Sym::Save:
        p.drawRect(QRectF(m - QPointF(h * .65, h * .65), QSizeF(h * 1.3, h * 1.3)));
        p.drawRect(QRectF(m - QPointF(h * .35, h * .65), QSizeF(h * .7, h * .45)));
        break;
    case Sym::New:
        p.drawRect(QRectF(m - QPointF(h * .5, h * .7), QSizeF(h, h * 1.4)));
        p.drawLine(m + QPointF(-h * .25, 0), m + QPointF(h * .25, 0));
        p.drawLine(m + QPointF(0, -h * .25), m + QPointF(0, h * .25));
        break;
    case Sym::Open: {
        QPolygonF folder{m + QPointF(-h * .75, -h * .5), m + QPointF(-h * .3, -h * .5),
                         m + QPointF(-h * .15, -h * .3), m + QPointF(h * .75, -h * .3),
                         m + QPointF(h * .75, h * .55),  m + QPointF(-h * .75, h * .55)};
        p.drawPolygon(folder);
        break;
    }
    case Sym::Grid:
        p.drawRect(QRectF(m - QPointF(h * .7, h * .7), QSizeF(h * 1.4, h * 1.4)));
        // The square is 1.4h wide, so lines at 0.23h on either side of the centre cut it into near
        // thirds, giving nine cells.
        for (qreal f : {-h * .23, h * .23}) {
            p.drawLine(m + QPointF(f, -h * .7), m + QPointF(f, h * .7));
            p.drawLine(m + QPointF(-h * .7, f), m + QPointF(h * .7, f));
        }
        break;
    case Sym::Gear:
        p.drawEllipse(m, h * .3, h * .3);
        // Eight teeth, 45 degrees apart, run from 0.45h to 0.75h, clear of the hub's radius of
        // 0.3h.
        for (int i = 0; i < 8; ++i) {
            const qreal a = qDegreesToRadians(45.0 * i);
            p.drawLine(m + QPointF(qCos(a), qSin(a)) * h * .45,
                       m + QPointF(qCos(a), qSin(a)) * h * .75);
        }
        break;
    case Sym::Server:
        // The boxes start at -0.7h, -0.2h and 0.3h; the last one ends at 0.68h, which keeps the
        // stack roughly centred.
        for (int i = 0; i < 3; ++i)
            p.drawRect(
                QRectF(m + QPointF(-h * .65, -h * .7 + i * h * .5), QSizeF(h * 1.3, h * .38)));
        break;
    case Sym::Power:
    case Sym::Logout:
        p.drawArc(QRectF(m - QPointF(h * .6, h * .55), QSizeF(h * 1.2, h * 1.2)), 120 * 16,
                  -240 * 16);
        p.drawLine(m + QPointF(0, -h * .75), m + QPointF(0, 0));
        break;
    case Sym::Key:
        p.drawEllipse(QRectF(m + QPointF(-h * .75, -h * .3), QSizeF(h * .6, h * .6)));
        p.drawLine(m + QPointF(-h * .15, 0), m + QPointF(h * .75, 0));
        p.drawLine(m + QPointF(h * .5, 0), m + QPointF(h * .5, h * .3));
        break;
    case Sym::Pencil:
        p.drawLine(m + QPointF(-h * .6, h * .6), m + QPointF(h * .6, -h * .6));
        p.drawLine(m + QPointF(-h * .6, h * .6), m + QPointF(-h * .3, h * .6));
        break;
    case Sym::Bubble:
        p.drawRoundedRect(QRectF(m - QPointF(h * .7, h * .6), QSizeF(h * 1.4, h * .9)), 3, 3);
        p.drawLine(m + QPointF(-h * .3, h * .3), m + QPointF(-h * .45, h * .7));
        break;
    case Sym::Play: {
        // The brush was switched off at the top so that symbols are outlines; the triangle needs
        // it back to be solid. Pen and brush stay changed on the caller's painter afterwards.
        p.setBrush(c);
        QPolygonF t{m + QPointF(-h * .4, -h * .6), m + QPointF(h * .6, 0),
                    m + QPointF(-h * .4, h * .6)};
        p.drawPolygon(t);
        break;
    }
    case Sym::Calc:
        p.drawRect(QRectF(m - QPointF(h * .55, h * .75), QSizeF(h * 1.1, h * 1.5)));
        p.drawLine(m + QPointF(-h * .3, -h * .4), m + QPointF(h * .3, -h * .4));
        // Three rows of two keys: x is 0.25h to either side, y is -0.05h, 0.25h and 0.55h, below
        // the display line at -0.4h.
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 2; ++j)
                p.drawPoint(m + QPointF(-h * .25 + j * h * .5, -h * .05 + i * h * .3));
        break;
    case Sym::Calendar:
        p.drawRect(QRectF(m - QPointF(h * .7, h * .6), QSizeF(h * 1.4, h * 1.3)));
        p.drawLine(m + QPointF(-h * .7, -h * .25), m + QPointF(h * .7, -h * .25));
        p.drawLine(m + QPointF(-h * .35, -h * .8), m + QPointF(-h * .35, -h * .5));
        p.drawLine(m + QPointF(h * .35, -h * .8), m + QPointF(h * .35, -h * .5));
        break;
    case Sym::Note:
        p.drawRect(QRectF(m - QPointF(h * .55, h * .7), QSizeF(h * 1.1, h * 1.4)));
        for (int i = 0; i < 3; ++i)
            p.drawLine(m + QPointF(-h * .3, -h * .3 + i * h * .3),
                       m + QPointF(h * .3, -h * .3 + i * h * .3));
        break;
    case Sym::Clock:
        p.drawEllipse(m, h * .7, h * .7);
        p.drawLine(m, m + QPointF(0, -h * .45));
        p.drawLine(m, m + QPointF(h * .3, 0));
        break;
    case Sym::Info:
        // Only the stroke and its dot are drawn, with no circle around them; the recipes use this
        // symbol on a badge, whose disc supplies one.
        p.drawLine(m + QPointF(0, -h * .1), m + QPointF(0, h * .55));
        p.drawPoint(m + QPointF(0, -h * .45));
        break;
    case Sym::Warn:
        p.drawLine(m + QPointF(0, -h * .55), m + QPointF(0, h * .15));
        p.drawPoint(m + QPointF(0, h * .5));
        break;
    case Sym::Quest: {
        // The first curve goes from the left over the top to the right, the second from there back
        // to the middle line and down to 0.2h. The dot is drawn apart, at 0.55h, so a gap remains
        // between them.
        QPainterPath q;
        q.moveTo(m + QPointF(-h * .3, -h * .3));
        q.cubicTo(m + QPointF(-h * .3, -h * .75), m + QPointF(h * .35, -h * .75),
                  m + QPointF(h * .3, -h * .3));
        q.cubicTo(m + QPointF(h * .25, -h * .05), m + QPointF(0, 0), m + QPointF(0, h * .2));
        p.drawPath(q);
        p.drawPoint(m + QPointF(0, h * .55));
        break;
    }
    case Sym::Stop:
        p.drawLine(m + QPointF(-h * .45, -h * .45), m + QPointF(h * .45, h * .45));
        p.drawLine(m + QPointF(h * .45, -h * .45), m + QPointF(-h * .45, h * .45));
        break;
    case Sym::Eye:
        p.drawEllipse(m, h * .75, h * .4);
        // Set after the outline is drawn, so that only the pupil is filled.
        p.setBrush(c);
        p.drawEllipse(m, h * .18, h * .18);
        break;
    case Sym::User:
        p.drawEllipse(m + QPointF(0, -h * .35), h * .3, h * .3);
        // The rectangle reaches 1.25h below the centre, but only the upper half of its ellipse is
        // drawn. The shoulders therefore end at 0.65h, inside the symbol's area.
        p.drawArc(QRectF(m + QPointF(-h * .6, h * .05), QSizeF(h * 1.2, h * 1.2)), 0, 180 * 16);
        break;
    case Sym::Check:
        p.drawPolyline(QPolygonF{m + QPointF(-h * .55, 0), m + QPointF(-h * .15, h * .45),
                                 m + QPointF(h * .6, -h * .5)});
        break;
    }
}

// A round badge of colour back with a white symbol.
QImage badge(int size, Sym s, const QColor &back)
{
    QImage img(size, size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, and what the painter does not touch would keep them.
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(back);
    // The half-pixel inset keeps the smoothed rim of the disc inside the image instead of cut flat
    // at its borders.
    p.drawEllipse(QRectF(0.5, 0.5, size - 1, size - 1));
    // The symbol gets the middle 70 percent, so that it stays within the disc: for a 48 px badge,
    // a 33.6 px square starting at 7.2.
    symbol(p, QRectF(size * .15, size * .15, size * .7, size * .7), s, Qt::white);
    return img;
}

// A plain symbol on a transparent background.
QImage plain(int size, Sym s, const QColor &c)
{
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // With no disc around it the symbol may use 80 percent of the image: 19.2 of 24 px.
    symbol(p, QRectF(size * .1, size * .1, size * .8, size * .8), s, c);
    return img;
}

QImage filled(int w, int h, const QColor &c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    // Filling with a QColor stores its alpha as well and does not blend, so a translucent colour
    // needs no clearing first.
    img.fill(c);
    return img;
}

// A vertical gradient; translucent colours stand on transparency, not on the buffer's old bytes.
QImage verticalBand(int w, int h, const QColor &top, const QColor &bottom)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    // The gradient's end points span the full height, so top and bottom hold for any h; the width
    // only repeats the same column.
    QLinearGradient g(0, 0, 0, h);
    g.setColorAt(0, top);
    g.setColorAt(1, bottom);
    p.fillRect(img.rect(), g);
    return img;
}

// A key-caption tile: the key's name on a rounded key cap.
QImage keyTile(const QString &caption)
{
    QImage img(48, 48, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(255, 255, 255, 200), 1.5));
    p.setBrush(QColor(255, 255, 255, 40));
    // The cap and the text box below share the centre (24, 24), which is what centres the caption
    // on the key. A change to one rectangle needs the matching change to the other.
    p.drawRoundedRect(QRectF(4.5, 8.5, 39, 31), 5, 5);
    // Where this font is not installed Qt substitutes another, and the captions come out with
    // different shapes. The size is set in pixels, so it does not depend on a screen resolution.
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(15);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(4, 8, 40, 32), Qt::AlignCenter, caption);
    return img;
}

// Spinner frame: eight dots, the lit one moving clockwise by two positions per frame.
QImage spinner(int frame, const QColor &c)
{
    QImage img(48, 48, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
        // Subtracting 90 degrees puts dot 0 at the top. As y grows downwards, rising angles then
        // run clockwise.
        const qreal a = qDegreesToRadians(45.0 * i - 90);
        // Counts how many places a dot lies behind the lit one. In frame 1 dot 2 has age 0, dot 1
        // has age 1 and dot 3 has age 7. Adding 8 keeps the remainder from going negative: frame 0
        // with dot 7 gives 1.
        const int age = (frame * 2 - i + 8) % 8;
        QColor dot = c;
        // Alpha falls from 255 for the lit dot to 59 at age 7, so the oldest dot is still faintly
        // visible. A step above 36 would take it below zero.
        dot.setAlpha(255 - age * 28);
        p.setBrush(dot);
        p.drawEllipse(QPointF(24 + 16 * qCos(a), 24 + 16 * qSin(a)), 4, 4);
    }
    return img;
}

// Ring spinner frame: a quarter arc at the frame's quadrant over a faint ring.
QImage ring(int frame)
{
    QImage img(48, 48, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 200, 200), 5));
    p.drawEllipse(QRectF(8, 8, 32, 32));
    p.setPen(QPen(Blue, 5, Qt::SolidLine, Qt::RoundCap));
    // A negative span runs clockwise. Frame 0 goes from the top to the right, frame 1 from the
    // right to the bottom, and frame 3 ends at the top again, where frame 0 takes over.
    p.drawArc(QRectF(8, 8, 32, 32), (90 - frame * 90) * 16, -90 * 16);
    return img;
}

QImage logo(int w, int h, int pixel)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The round mark is sized from the height alone. At h = 70 the radius is 22.4, so the disc
    // covers x from 4 to 48.8 and the text starts at 54.8.
    const qreal r = h * .32;
    p.drawEllipse(QPointF(r + 4, h / 2.0), r, r);
    p.setPen(strokePen(Navy, r / 3));
    // Four points joined in one stroke form a Z: top left, top right, bottom left, bottom right.
    p.drawPolyline(QPolygonF{{r * .45 + 4, h / 2.0 - r * .5},
                             {r * 1.55 + 4, h / 2.0 - r * .5},
                             {r * .45 + 4, h / 2.0 + r * .5},
                             {r * 1.55 + 4, h / 2.0 + r * .5}});
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(pixel);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The text size comes from the caller and is not fitted to the box, so a change of w or h
    // needs a matching pixel value. The white letters also need a dark background behind the logo.
    p.drawText(QRectF(2 * r + 10, 0, w - 2 * r - 10, h), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("ZEMORA\nRETAIL"));
    return img;
}

QImage splash()
{
    QImage img = verticalBand(663, 415, QColor(0, 171, 220), QColor(0, 90, 150));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The discs shrink and move up and left while growing more opaque: the first has radius 220 at
    // (560, 330) with alpha 18, the last radius 70 at (360, 205) with alpha 38. Where they
    // overlap, the white adds up. A seventh would still have radius 40, but a ninth would fall
    // below zero.
    for (int i = 0; i < 6; ++i) {
        p.setBrush(QColor(255, 255, 255, 18 + i * 4));
        p.drawEllipse(QPointF(560 - i * 40, 330 - i * 25), 220 - i * 30, 220 - i * 30);
    }
    // Drawn last, so the translucent discs do not tint the logo.
    p.drawImage(40, 60, logo(300, 110, 34));
    return img;
}

// Login dialog artwork, drawn in white to stand on the dialog's coloured band: a store front
// with the user and key badges.
QImage loginArt()
{
    QImage img(320, 220, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The picture is built from back to front: ground shadow, wall, awning, door and windows, then
    // the badges. Moving a step up or down changes what covers what.
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(QPointF(160, 204), 140, 12);
    p.setBrush(QColor(255, 255, 255, 50));
    p.setPen(QPen(Qt::white, 3));
    p.drawRoundedRect(QRectF(50, 50, 220, 150), 8, 8);
    p.setPen(Qt::NoPen);
    // Six stripes share the wall's 220 px, about 36.7 each, so the awning runs from x = 50 to 270
    // exactly as the wall does. Stripes 0, 2 and 4 are solid, the others translucent.
    const qreal stripe = 220.0 / 6;
    for (int i = 0; i < 6; ++i) {
        p.setBrush(i % 2 ? QColor(255, 255, 255, 120) : Qt::white);
        p.drawRect(QRectF(50 + i * stripe, 30, stripe, 28));
    }
    p.setBrush(Qt::white);
    // The door ends at y = 200, the foot of the wall, and is centred on x = 160. The two windows
    // lie 44 px to either side of that line.
    p.drawRect(QRectF(130, 118, 60, 82));
    p.drawRect(QRectF(72, 80, 44, 36));
    p.drawRect(QRectF(204, 80, 44, 36));
    p.drawImage(214, 122, badge(84, Sym::User, Navy));
    p.drawImage(16, 134, badge(60, Sym::Key, Amber));
    return img;
}

// A horizontal line that fades out at both ends.
QImage fadingDivider(int w, int h, const QColor &c)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    QLinearGradient g(0, 0, w, 0);
    // The ends keep the red, green and blue of c and lose only the alpha, so the line changes in
    // opacity and not in hue. An alpha already in c is the peak, reached in the middle.
    QColor clear = c;
    clear.setAlpha(0);
    g.setColorAt(0, clear);
    g.setColorAt(0.5, c);
    g.setColorAt(1, clear);
    p.fillRect(img.rect(), g);
    return img;
}

// Corner of the round panel: magenta outside the arc of radius 6, a grey edge on the arc,
// transparent inside. cx, cy: the corner pixel.
QImage roundCorner(int cx, int cy)
{
    QImage img(7, 7, QImage::Format_ARGB32);
    // The arc's centre lies in the pixel diagonally opposite the outer corner. For cx = 0 and cy =
    // 0 that is (6.5, 6.5); any other cx or cy moves it to 0.5 on that axis.
    const QPointF centre(cx == 0 ? 6.5 : 0.5, cy == 0 ? 6.5 : 0.5);
    for (int y = 0; y < 7; ++y) {
        for (int x = 0; x < 7; ++x) {
            // Distances are taken between pixel centres. For the upper left corner, pixel (0, 0)
            // is about 8.5 away and turns magenta, (6, 0) is exactly 6 away and turns grey, and
            // (6, 6) is at 0 and stays transparent. The grey pixel at (6, 0) lies in row 0, where
            // the line of the top edge strip continues it.
            const qreal d = QLineF(centre, QPointF(x + .5, y + .5)).length();
            img.setPixel(x, y,
                         d > 6.5   ? Magenta.rgb()
                         : d > 5.5 ? qRgb(160, 160, 160)
                                   : qRgba(0, 0, 0, 0));
        }
    }
    return img;
}

// Edge strip of the round panel: grey line on the outer side, transparent elsewhere.
QImage roundEdge(bool horizontal, bool outerFirst)
{
    QImage img(7, 7, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    for (int i = 0; i < 7; ++i) {
        // The line takes row or column 0 when the outer side comes first, otherwise 6. It has to
        // use the same grey and the same outermost pixels as roundCorner, or the frame shows a
        // break at the joints.
        const int edge = outerFirst ? 0 : 6;
        if (horizontal)
            img.setPixel(i, edge, qRgb(160, 160, 160));
        else
            img.setPixel(edge, i, qRgb(160, 160, 160));
    }
    return img;
}

QHash<QString, std::function<QImage()>> recipes()
{
    // Maps a picture's name to a function that draws it. Nothing is drawn while the table is
    // built; main runs just the recipes it was asked for. Inserting a name a second time replaces
    // the first recipe without notice.
    QHash<QString, std::function<QImage()>> r;
    const auto badgeOf = [&r](const char *name, int size, Sym s, QColor c) {
        // Size, symbol and colour are captured by copy because the recipe runs long after badgeOf
        // has returned.
        r.insert(QLatin1String(name), [=] { return badge(size, s, c); });
    };
    const auto plainOf = [&r](const char *name, int size, Sym s, QColor c) {
        r.insert(QLatin1String(name), [=] { return plain(size, s, c); });
    };
    // Dialog icons and header parts.
    badgeOf("DLG_INFO", 48, Sym::Info, Blue);
    badgeOf("DLG_WARN", 48, Sym::Warn, Amber);
    badgeOf("DLG_QUEST", 48, Sym::Quest, Green);
    badgeOf("DLG_STOP", 48, Sym::Stop, Red);
    badgeOf("DLG_HELP", 48, Sym::Quest, Blue);
    badgeOf("DLG_WAIT", 48, Sym::Clock, Blue);
    badgeOf("DLG_PASSWORD", 48, Sym::Key, Amber);
    badgeOf("DLG_VIEW", 48, Sym::Eye, Blue);
    r.insert("DLG_BORDER", [] {
        return verticalBand(17, 48, QColor(255, 255, 255, 60), QColor(255, 255, 255, 0));
    });
    plainOf("DLG_CLOSE_UP", 24, Sym::Close, Qt::white);
    plainOf("DLG_CLOSE_HOVER", 24, Sym::Close, QColor(255, 200, 120));
    plainOf("DLG_CLOSE_DISABLED", 24, Sym::Close, QColor(160, 160, 160));
    // Common icons.
    badgeOf("COM_ICON_AUTH32", 32, Sym::Key, Navy);
    badgeOf("COM_ICON_CLOSE32", 32, Sym::Close, Red);
    badgeOf("COM_ICON_CONFIG64", 64, Sym::Gear, Grey);
    badgeOf("COM_ICON_CONTINUE64", 64, Sym::Play, Green);
    plainOf("COM_ICON_EDITING24", 24, Sym::Pencil, Grey);
    badgeOf("COM_ICON_EXCEL48", 48, Sym::Grid, Green);
    plainOf("COM_ICON_FIND24", 24, Sym::Find, Grey);
    badgeOf("COM_ICON_FIND48", 48, Sym::Find, Blue);
    plainOf("COM_ICON_HOME32", 32, Sym::Home, Qt::white);
    badgeOf("COM_ICON_LEFT32", 32, Sym::Left, Blue);
    badgeOf("COM_ICON_LOGOUT64", 64, Sym::Logout, Amber);
    plainOf("COM_ICON_MESSAGE24RED", 24, Sym::Bubble, Red);
    badgeOf("COM_ICON_NEW48", 48, Sym::New, Blue);
    badgeOf("COM_ICON_OPEN48", 48, Sym::Open, Blue);
    badgeOf("COM_ICON_POWER64", 64, Sym::Power, Red);
    plainOf("COM_ICON_REFRESH24", 24, Sym::Refresh, Qt::white);
    badgeOf("COM_ICON_RESTART64", 64, Sym::Refresh, Navy);
    badgeOf("COM_ICON_RIGHT32", 32, Sym::Right, Blue);
    badgeOf("COM_ICON_SAVE48", 48, Sym::Save, Blue);
    badgeOf("COM_ICON_SAVE_DISABLED48", 48, Sym::Save, QColor(190, 190, 190));
    plainOf("COM_ICON_SERVER32", 32, Sym::Server, Qt::white);
    plainOf("COM_ICON_SETTINGS32", 32, Sym::Gear, Qt::white);
    badgeOf("COM_ICON_SYNC32", 32, Sym::Sync, Green);
    badgeOf("COM_ICON_UPDATE64", 64, Sym::Sync, Blue);
    // Hover and down states of the date dialog's buttons.
    badgeOf("COM_ICON_CLOSE32_HOVER", 32, Sym::Close, Red.lighter(125));
    // The hover pictures repeat the size and symbol of the normal ones in a lighter colour, so
    // swapping them does not shift anything on the button.
    badgeOf("COM_ICON_LEFT32_HOVER", 32, Sym::Left, Blue.lighter(125));
    badgeOf("COM_ICON_RIGHT32_HOVER", 32, Sym::Right, Blue.lighter(125));
    badgeOf("COM_ICON_SYNC32_HOVER", 32, Sym::Sync, Green.lighter(125));
    r.insert("COM_VERTICAL_DIVIDER", [] { return filled(2, 32, QColor(255, 255, 255, 120)); });
    r.insert("COM_DIVIDER_1X54", [] { return filled(1, 54, QColor(255, 255, 255, 120)); });
    r.insert("COM_LOGO_ZEMORARETAIL1", [] { return logo(160, 60, 18); });
    // LayoutMainFormHeader shows this logo in its left part of 200 by 80 px; at 190 by 70 it
    // leaves 5 px free on each side.
    r.insert("COM_LOGO_ZEMORARETAIL2", [] { return logo(190, 70, 21); });
    // Mini applications and function keys.
    badgeOf("APP_ICON_CALC", 48, Sym::Calc, Navy);
    badgeOf("APP_ICON_CALENDAR", 48, Sym::Calendar, Navy);
    badgeOf("APP_ICON_CALENDAR48", 48, Sym::Calendar, Blue);
    badgeOf("APP_ICON_NEXT48", 48, Sym::Right, Blue);
    badgeOf("APP_ICON_NOTE", 48, Sym::Note, Navy);
    badgeOf("APP_ICON_PREV48", 48, Sym::Left, Blue);
    badgeOf("APP_ICON_SCHED", 48, Sym::Clock, Navy);
    badgeOf("APP_ICON_SCHED48", 48, Sym::Clock, Blue);
    for (const char *key : {"F2", "F5", "F6", "F7", "F9", "F10", "F11", "F12"}) {
        // The names come out as "APP_F2" to "APP_F12", the ones LayoutMainFormToolbar asks for. A
        // key added there needs an entry in this list.
        const QString caption = QLatin1String(key);
        r.insert(QStringLiteral("APP_") + caption, [caption] { return keyTile(caption); });
    }
    // Animation frames.
    for (int i = 0; i < 4; ++i) {
        // The frame number is the last digit: FX_ANIM_0100 to FX_ANIM_0103 here, FX_ANIM_0200 to
        // FX_ANIM_0203 below. It is captured by value, since the loop variable is gone when the
        // recipe runs.
        r.insert(QStringLiteral("FX_ANIM_010%1").arg(i), [i] { return spinner(i, Qt::white); });
        r.insert(QStringLiteral("FX_ANIM_020%1").arg(i), [i] { return ring(i); });
    }
    r.insert("INI_DIALOG_SPLASH", [] { return splash(); });
    // Login dialog.
    r.insert("CON_DIALOG_LOGIN", [] { return loginArt(); });
    r.insert("CON_DIALOG_DIVIDER", [] { return fadingDivider(480, 2, QColor(0, 30, 78, 110)); });
    badgeOf("ICO_USER32", 32, Sym::User, Navy);
    plainOf("ICO_TALK_RIGHT", 32, Sym::Bubble, Blue);
    // Main window header.
    r.insert("TPL_MAIN_FORM_HEADER_LEFT",
             [] { return verticalBand(200, 80, QColor(0, 60, 120), Navy); });
    // The strip ends in the colour with which the caption and button backgrounds below it begin,
    // so the 30 px and 50 px bands read as one gradient. Their sum is the 80 px of the left part.
    r.insert("TPL_MAIN_FORM_HEADER_TOP",
             [] { return verticalBand(8, 30, QColor(0, 60, 120), QColor(0, 45, 100)); });
    r.insert("TPL_MAIN_FORM_HEADER_CENTER",
             [] { return verticalBand(8, 50, QColor(0, 45, 100), Navy); });
    r.insert("TPL_MAIN_FORM_HEADER_RIGHT",
             [] { return verticalBand(231, 50, QColor(0, 45, 100), Navy); });
    plainOf("TPL_MAIN_FORM_IMG_USER", 16, Sym::User, Qt::white);
    plainOf("TPL_MAIN_FORM_IMG_DATE", 16, Sym::Calendar, Qt::white);
    r.insert("TPL_MAIN_FORM_IMG_SEPARATOR",
             [] { return filled(2, 16, QColor(255, 255, 255, 120)); });
    plainOf("TPL_MAIN_FORM_BTN_CLOSE", 48, Sym::Close, Qt::white);
    plainOf("TPL_MAIN_FORM_BTN_HOME", 48, Sym::Home, Qt::white);
    plainOf("TPL_MAIN_FORM_BTN_LEFT", 48, Sym::Left, Qt::white);
    plainOf("TPL_MAIN_FORM_BTN_RIGHT", 48, Sym::Right, Qt::white);
    // Query export wizard.
    plainOf("WIZ_ICON_ADD_ALL32", 32, Sym::AddAll, Grey);
    plainOf("WIZ_ICON_ADD_SELECTED32", 32, Sym::Right, Grey);
    plainOf("WIZ_ICON_DOWN32", 32, Sym::Down, Grey);
    plainOf("WIZ_ICON_REFRESH32", 32, Sym::Refresh, Grey);
    plainOf("WIZ_ICON_REM_ALL32", 32, Sym::RemAll, Grey);
    plainOf("WIZ_ICON_REM_SELECTED32", 32, Sym::Left, Grey);
    plainOf("WIZ_ICON_UP32", 32, Sym::Up, Grey);
    // Round panel frame.
    r.insert("UL", [] { return roundCorner(0, 0); });
    r.insert("UR", [] { return roundCorner(6, 0); });
    r.insert("DL", [] { return roundCorner(0, 6); });
    r.insert("DR", [] { return roundCorner(6, 6); });
    r.insert("UP", [] { return roundEdge(true, true); });
    r.insert("DN", [] { return roundEdge(true, false); });
    r.insert("LF", [] { return roundEdge(false, true); });
    r.insert("RT", [] { return roundEdge(false, false); });
    return r;
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the application object, which picks its platform plug-in while it is
    // constructed. With "offscreen" the tool runs on a machine without a display, and the
    // application object is still there for drawing text.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after the application object has removed the options Qt itself understands from
    // argc. At least a folder and one name must remain. Exit code 2 means wrong usage, 1 a picture
    // that failed.
    if (argc < 3) {
        std::fprintf(stderr, "usage: picgen <output folder> <NAME>...\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Creates missing parent folders too and accepts a folder that already exists. A failure here
    // shows up below, when the first picture cannot be saved.
    QDir().mkpath(out.path());
    const auto table = recipes();
    for (int i = 2; i < argc; ++i) {
        const QString name = QString::fromLatin1(argv[i]);
        // The match is exact, including case. The table's names are in upper case, as
        // TNResourceManager::ResourcePath asks for them.
        const auto it = table.constFind(name);
        if (it == table.constEnd()) {
            std::fprintf(stderr, "picgen: no recipe for picture %s\n", argv[i]);
            // The run ends at the first bad name; pictures written before it stay in the folder.
            return 1;
        }
        // The recipe is run here, and its image goes straight to <NAME>.png, replacing an older
        // file of that name.
        if (!(*it)().save(out.filePath(name + QStringLiteral(".png")), "PNG")) {
            std::fprintf(stderr, "picgen: cannot write %s\n", argv[i]);
            return 1;
        }
    }
    return 0;
}

/*
 * Keeps a value inside a range and paints it as a bar with a percentage. The range setters throw
 * before changing anything when the bounds would cross, and pull the progress back inside when a
 * bound passes it. Both SetProgress and paintEvent work from the whole percentage that PercentDone
 * computes.
 */
#include "ui/forms/ngauge.h"

#include <QPainter>
#include <QPixmap>

#include <climits>

namespace {
[[noreturn]] void rangeError(qint64 low, qint64 high)
{
    throw EInvalidOperation(
        QStringLiteral("Value must be between %1 and %2").arg(low).arg(high).toStdString());
}
} // namespace

TNGauge::TNGauge(QWidget *parent) : QWidget(parent)
{
    // Qt then skips erasing the background, which works because paintEvent covers the whole widget
    // with its buffer.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(100, 100);
}

int TNGauge::PercentDone() const
{
    const qint64 range = qint64(FMaxValue) - FMinValue;
    if (range == 0)
        return 0;
    // Multiplied in 64 bits: with a range of 0 to 2000000000, progress 30000000 gives 3000000000,
    // too large for an int, and the result is 1.
    return int((qint64(FProgress) - FMinValue) * 100 / range);
}

void TNGauge::SetMinValue(int value)
{
    if (value == FMinValue)
        return;
    if (value > FMaxValue)
        rangeError(-qint64(INT_MAX), qint64(FMaxValue) - 1);
    FMinValue = value;
    if (FProgress < value)
        FProgress = value;
    update();
}

void TNGauge::SetMaxValue(int value)
{
    if (value == FMaxValue)
        return;
    if (value < FMinValue)
        rangeError(qint64(FMinValue) + 1, qint64(INT_MAX));
    FMaxValue = value;
    if (FProgress > value)
        FProgress = value;
    update();
}

void TNGauge::SetProgress(int value)
{
    value = qBound(FMinValue, value, FMaxValue);
    if (value == FProgress)
        return;
    const int before = PercentDone();
    FProgress = value;
    // In a range of 0 to 1000, going from 500 to 505 stays at 50 percent and costs no repaint.
    if (PercentDone() != before)
        update();
}

void TNGauge::SetShowText(bool value)
{
    if (value != FShowText) {
        FShowText = value;
        update();
    }
}

void TNGauge::SetBorderStyle(TBorderStyle value)
{
    if (value != FBorderStyle) {
        FBorderStyle = value;
        update();
    }
}

void TNGauge::SetForeColor(TColor value)
{
    if (value != FForeColor) {
        FForeColor = value;
        update();
    }
}

void TNGauge::SetBackColor(TColor value)
{
    if (value != FBackColor) {
        FBackColor = value;
        update();
    }
}

void TNGauge::paintEvent(QPaintEvent *)
{
    // Drawn off-screen and copied in one piece.
    QPixmap buffer(size());
    buffer.fill(Qt::black);
    {
        QPainter p(&buffer);
        // The one-pixel inset leaves the black fill visible as the frame; at 50 percent a
        // 100-pixel-wide gauge then fills 50 * 98 / 100 = 49 pixels.
        const QRect bar = FBorderStyle == bsSingle ? rect().adjusted(1, 1, -1, -1) : rect();
        p.fillRect(bar, TColorToQColor(FBackColor));
        const int percent = PercentDone();
        const int done = qMin(percent * bar.width() / 100, bar.width());
        if (done > 0)
            p.fillRect(QRect(bar.left(), bar.top(), done, bar.height()),
                       TColorToQColor(FForeColor));
        if (FShowText) {
            p.setPen(Qt::white);
            p.setFont(font());
            p.drawText(rect(), Qt::AlignCenter, QStringLiteral("%1%").arg(percent));
        }
    }
    QPainter(this).drawPixmap(0, 0, buffer);
}

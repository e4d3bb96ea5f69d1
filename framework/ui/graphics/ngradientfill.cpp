/*
 * Paints a whole widget with a two-colour gradient, where each setter requests a repaint only if
 * its value really changes.
 */
#include "ui/graphics/ngradientfill.h"

#include <QPainter>

TNCustomGradientFill::TNCustomGradientFill(QWidget *parent) : QWidget(parent)
{
    resize(185, 41);
}

void TNCustomGradientFill::SetIniColor(TColor value)
{
    if (FIniColor != value) {
        FIniColor = value;
        update();
    }
}

void TNCustomGradientFill::SetEndColor(TColor value)
{
    if (FEndColor != value) {
        FEndColor = value;
        update();
    }
}

void TNCustomGradientFill::SetFillDir(TNFillDirection value)
{
    if (FFillDir != value) {
        FFillDir = value;
        update();
    }
}

void TNCustomGradientFill::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // The pixmap comes from a shared cache, so repainting at an unchanged size and colours usually
    // computes no bands.
    painter.drawPixmap(0, 0,
                       NGraphics::GradientPixmap(size(), FIniColor, FEndColor, FFillDir, 255));
}

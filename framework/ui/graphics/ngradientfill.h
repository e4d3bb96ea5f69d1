/*
 * Declares a gradient-filled widget whose two colours and direction are plain fields, read anew at
 * each paint, so a setter needs only to store and repaint.
 */
#pragma once

#include "ui/graphics/ngraphics.h"

#include <QWidget>

// A control filled with a gradient of 255 colours.
class TNCustomGradientFill : public QWidget
{
public:
    explicit TNCustomGradientFill(QWidget *parent = nullptr);

    TColor IniColor() const { return FIniColor; }
    void SetIniColor(TColor value);
    TColor EndColor() const { return FEndColor; }
    void SetEndColor(TColor value);
    TNFillDirection FillDir() const { return FFillDir; }
    void SetFillDir(TNFillDirection value);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TColor FIniColor = 0xF8F8F8;
    TColor FEndColor = 0xC9C9C9;
    TNFillDirection FFillDir = TNFillDirection::fdTopBottom;
};

// Adds only the inherited constructors, so behaviour and defaults are those of the base.
class TNGradientFill : public TNCustomGradientFill
{
public:
    using TNCustomGradientFill::TNCustomGradientFill;
};

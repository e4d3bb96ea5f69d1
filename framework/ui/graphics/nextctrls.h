#pragma once

#include "ui/graphics/ngraphics.h"

#include <QPixmap>
#include <QWidget>

#include <array>

class TNImage;

enum class TBevelCut { bvNone, bvLowered, bvRaised, bvSpace };

// Base of the framework panels: a background drawn by the subclass, then the outer and inner
// bevels in HighColor/DarkColor and a single-line caption (palette WindowText, widget font).
class TNCustomPanel : public QWidget
{
public:
    explicit TNCustomPanel(QWidget *parent = nullptr);

    TColor Color() const { return FColor; }
    void SetColor(TColor value);
    TColor HighColor() const { return FHighColor; }
    void SetHighColor(TColor value);
    TColor DarkColor() const { return FDarkColor; }
    void SetDarkColor(TColor value);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString &value);
    // Horizontal alignment of the caption (Qt::AlignLeft, AlignHCenter or AlignRight).
    Qt::Alignment Alignment() const { return FAlignment; }
    void SetAlignment(Qt::Alignment value);
    TBevelCut BevelInner() const { return FBevelInner; }
    void SetBevelInner(TBevelCut value);
    TBevelCut BevelOuter() const { return FBevelOuter; }
    void SetBevelOuter(TBevelCut value);
    int BevelWidth() const { return FBevelWidth; }
    void SetBevelWidth(int value);
    int BorderWidth() const { return FBorderWidth; }
    void SetBorderWidth(int value);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Draws the background of the client area.
    virtual void PaintBackground(QPainter &painter);
    void PaintBevelsAndCaption(QPainter &painter);

private:
    TColor FColor = clBtnFace;
    TColor FHighColor = 0x8F8F8F;
    TColor FDarkColor = 0x8F8F8F;
    QString FCaption;
    Qt::Alignment FAlignment = Qt::AlignHCenter;
    TBevelCut FBevelInner = TBevelCut::bvNone;
    TBevelCut FBevelOuter = TBevelCut::bvRaised;
    int FBevelWidth = 1;
    int FBorderWidth = 0;
};

// A panel filled with a gradient (or its Color when Gradient is off).
class TNCustomGradientPanel : public TNCustomPanel
{
public:
    explicit TNCustomGradientPanel(QWidget *parent = nullptr);

    TColor IniColor() const { return FIniColor; }
    void SetIniColor(TColor value);
    TColor EndColor() const { return FEndColor; }
    void SetEndColor(TColor value);
    bool Gradient() const { return FGradient; }
    void SetGradient(bool value);
    TNFillDirection FillDir() const { return FFillDir; }
    void SetFillDir(TNFillDirection value);

protected:
    void PaintBackground(QPainter &painter) override;

private:
    TColor FIniColor = 0xF8F8F8;
    TColor FEndColor = 0xC9C9C9;
    bool FGradient = true;
    TNFillDirection FFillDir = TNFillDirection::fdTopBottom;
};

class TNPanel : public TNCustomGradientPanel
{
public:
    using TNCustomGradientPanel::TNCustomGradientPanel;
};

// A panel with a tiled bitmap as background (white without bitmap).
class TNBitmapPanel : public TNCustomPanel
{
public:
    explicit TNBitmapPanel(QWidget *parent = nullptr);

    const QPixmap &Bitmap() const { return FBitmap; }
    void SetBitmap(const QPixmap &bitmap);
    // Loads a bitmap resource; false (bitmap unchanged) on any error.
    bool LoadFromResourceName(const QString &resName);

protected:
    void PaintBackground(QPainter &painter) override;

private:
    QPixmap FBitmap;
};

// A panel with rounded corners built from the pictures UP, DN, UL, UR, DL, DR, LF and RT. The
// corner pictures are magenta outside the rounded edge; painting flood-fills that area with
// BackColor. The panel takes its parent's colour until SetColor.
class TNRoundPanel : public QWidget
{
public:
    explicit TNRoundPanel(QWidget *parent = nullptr);

    TColor BackColor() const { return FBackColor; }
    void SetBackColor(TColor value);
    TColor Color() const;
    void SetColor(TColor value);
    bool ParentColor() const { return FParentColor; }

    // The corner images in the order UL, UR, DL, DR.
    const std::array<TNImage *, 4> &Corners() const { return FCorners; }
    // Frame strips: top, bottom, left, right.
    const std::array<QWidget *, 4> &Strips() const { return FStrips; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TColor FBackColor = clWhite;
    TColor FFillColor = 0xFF00FF;
    TColor FColor = clBtnFace;
    bool FParentColor = true;
    std::array<TNImage *, 4> FCorners{};
    std::array<QWidget *, 4> FStrips{};
};

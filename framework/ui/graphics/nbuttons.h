#pragma once

#include "ui/graphics/nbuttonglyph.h"
#include "ui/graphics/nuiclasses.h"

#include <QAbstractButton>
#include <QPushButton>

#include <functional>
#include <memory>
#include <utility>

class QShortcut;

// Buttons drawn entirely by the framework. Three families: graphic buttons that never take the
// focus (TNFlatButton, TNSpeedButton, TNTileButton, TNTileImageButton), windowed push buttons
// that take the focus (TNPushButton, TNButton, TN3DButton, TNTilePushButton,
// TNTileImagePushButton). OnClick is QAbstractButton::clicked. Caption colour: palette
// ButtonText.

// Owner of a TileBrush; the colour scheme manager recolours through it.
class TTileBrushOwner
{
public:
    virtual ~TTileBrushOwner() = default;
    TTileBrush &TileBrush() { return *FTileBrush; }
    const TTileBrush &TileBrush() const { return *FTileBrush; }

protected:
    explicit TTileBrushOwner(QWidget *self);

private:
    std::unique_ptr<TTileBrush> FTileBrush;
};

// Glyph properties of the first two families.
template <class Base> class TGlyphButton : public Base
{
public:
    template <class... Args>
    explicit TGlyphButton(Args &&...args) : Base(std::forward<Args>(args)...)
    {
    }

    const QPixmap &Glyph() const { return FGlyph.Glyph(); }
    void SetGlyph(const QPixmap &glyph);
    int NumGlyphs() const { return FGlyph.NumGlyphs(); }
    void SetNumGlyphs(int value);
    TButtonLayout Layout() const { return FLayout; }
    void SetLayout(TButtonLayout value);
    // Values below -1 are ignored.
    int Margin() const { return FMargin; }
    void SetMargin(int value);
    int Spacing() const { return FSpacing; }
    void SetSpacing(int value);

    QString Caption() const { return Base::text(); }
    void SetCaption(const QString &caption) { Base::setText(caption); }

    // At least the size the button was created with, and room for glyph and caption.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    // Glyph and caption of a state, shifted by offset; the caption in the palette's ButtonText,
    // or in `textColor` when given.
    void DrawGlyphAndCaption(QPainter &painter, const QRect &client, const QPoint &offset,
                             TButtonState state, const QColor &textColor = QColor()) const;

private:
    TButtonGlyph FGlyph;
    TButtonLayout FLayout = TButtonLayout::blGlyphLeft;
    int FMargin = -1;
    int FSpacing = 4;
};

// A button without focus: mouse press shows it down, release inside clicks; hover tracked.
class TGraphicButton : public QAbstractButton
{
public:
    explicit TGraphicButton(QWidget *parent, QSize createdSize);
    QSize sizeHint() const override { return FCreatedSize; }
    bool MouseInControl() const { return FMouseInControl; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QSize FCreatedSize;
    bool FMouseInControl = false;
};

// Speed-button behaviour: Down, GroupIndex and AllowAllUp among the siblings of one parent.
class TSpeedButtonBase : public TGlyphButton<TGraphicButton>
{
public:
    TSpeedButtonBase(QWidget *parent, QSize createdSize);

    bool Down() const { return FDown; }
    // Ignored while GroupIndex is 0; a down button of a group without AllowAllUp stays down.
    void SetDown(bool value);
    int GroupIndex() const { return FGroupIndex; }
    void SetGroupIndex(int value);
    bool AllowAllUp() const { return FAllowAllUp; }
    // Copied to every button of the group.
    void SetAllowAllUp(bool value);

    // Fired by a double click on a down button.
    std::function<void()> OnDblClick;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    TButtonState PaintState() const;

private:
    QList<TSpeedButtonBase *> group() const;

    bool FDown = false;
    int FGroupIndex = 0;
    bool FAllowAllUp = false;
};

// The colours of a gradient face (IniColor at the top, EndColor at the bottom; reversed while
// pressed) framed by one pixel of HighColor/DarkColor.
class TGradientFace
{
public:
    virtual ~TGradientFace() = default;

    TColor IniColor() const { return FIniColor; }
    void SetIniColor(TColor value) { set(FIniColor, value); }
    TColor EndColor() const { return FEndColor; }
    void SetEndColor(TColor value) { set(FEndColor, value); }
    TColor HighColor() const { return FHighColor; }
    void SetHighColor(TColor value) { set(FHighColor, value); }
    TColor DarkColor() const { return FDarkColor; }
    void SetDarkColor(TColor value) { set(FDarkColor, value); }

protected:
    explicit TGradientFace(QWidget *self) : FSelf(self) {}
    void PaintGradient(QPainter &painter, bool pressed) const;
    // The frame: raised (HighColor top left), or sunken while pressed.
    void PaintFrame(QPainter &painter, bool pressed) const;
    void set(TColor &color, TColor value);

private:
    QWidget *FSelf;
    TColor FIniColor = 0xF8F8F8;
    TColor FEndColor = 0xC9C9C9;
    TColor FHighColor = 0x8F8F8F;
    TColor FDarkColor = 0x8F8F8F;
};

class TCustomFlatButton : public TSpeedButtonBase, public TGradientFace
{
public:
    explicit TCustomFlatButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TNFlatButton : public TCustomFlatButton
{
public:
    using TCustomFlatButton::TCustomFlatButton;
};

class TNSpeedButton : public TNFlatButton
{
public:
    using TNFlatButton::TNFlatButton;
};

class TCustomTileButton : public TSpeedButtonBase, public TTileBrushOwner
{
public:
    explicit TCustomTileButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TNTileButton : public TCustomTileButton
{
public:
    using TCustomTileButton::TCustomTileButton;
};

// A windowed push button: takes the focus, no auto-default, Enter and Space click it, Default
// (QDialog's default button), Cancel (Escape in its window clicks it) and ModalResult (a click
// closes its QDialog with that result).
class TWinButton : public QPushButton
{
public:
    TWinButton(QWidget *parent, QSize createdSize);
    QSize sizeHint() const override;

    bool Default() const { return isDefault(); }
    void SetDefault(bool value) { setDefault(value); }
    bool Cancel() const { return FCancel; }
    void SetCancel(bool value);
    int ModalResult() const { return FModalResult; }
    void SetModalResult(int value) { FModalResult = value; }
    QString Caption() const { return text(); }
    void SetCaption(const QString &caption) { setText(caption); }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    // Focused, or the default button.
    bool IsActive() const;

private:
    QSize FCreatedSize;
    bool FCancel = false;
    int FModalResult = 0;
    QShortcut *FCancelShortcut = nullptr;
};

class TCustomPushButton : public TGlyphButton<TWinButton>
{
public:
    explicit TCustomPushButton(QWidget *parent = nullptr);
};

class TNPushButton : public TCustomPushButton, public TGradientFace
{
public:
    explicit TNPushButton(QWidget *parent = nullptr);

    TColor FocusColor() const { return FFocusColor; }
    void SetFocusColor(TColor value) { set(FFocusColor, value); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TColor FFocusColor = 0xD9F4E8;
};

class TNButton : public TNPushButton
{
public:
    using TNPushButton::TNPushButton;
};

// Rounded two-tone face; the corners take the parent's colour.
class TN3DButton : public TCustomPushButton
{
public:
    using TCustomPushButton::TCustomPushButton;

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TNTilePushButton : public TCustomPushButton, public TTileBrushOwner
{
public:
    explicit TNTilePushButton(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Picture buttons: one PNG picture per state from ImageBrush, colours from TileBrush.
template <class Base> class TTileImageButtonImpl : public Base, public TTileBrushOwner
{
public:
    explicit TTileImageButtonImpl(QWidget *parent);

    TTileImageBrush &ImageBrush() { return *FImageBrush; }
    bool Center() const { return FCenter; }
    void SetCenter(bool value) { setFlag(FCenter, value); }
    bool DrawTile() const { return FDrawTile; }
    void SetDrawTile(bool value) { setFlag(FDrawTile, value); }
    bool DrawBorder() const { return FDrawBorder; }
    void SetDrawBorder(bool value) { setFlag(FDrawBorder, value); }
    bool PushEffect() const { return FPushEffect; }
    void SetPushEffect(bool value) { setFlag(FPushEffect, value); }
    bool SingleStateImage() const { return FSingleStateImage; }
    void SetSingleStateImage(bool value) { setFlag(FSingleStateImage, value); }

protected:
    // Picture state (0 up, 1 down, 2 disabled, 3 hover) and whether it is pressed.
    virtual int ImageState() const = 0;
    void paintEvent(QPaintEvent *event) override;

private:
    void setFlag(bool &flag, bool value);

    std::unique_ptr<TTileImageBrush> FImageBrush;
    bool FCenter = false;
    bool FDrawTile = false;
    bool FDrawBorder = false;
    bool FPushEffect = false;
    bool FSingleStateImage = false;
};

class TCustomTileImageButton : public TGraphicButton
{
public:
    explicit TCustomTileImageButton(QWidget *parent = nullptr);
};

class TNTileImageButton : public TTileImageButtonImpl<TCustomTileImageButton>
{
public:
    explicit TNTileImageButton(QWidget *parent = nullptr);

protected:
    int ImageState() const override;
};

class TNCustomPushButton : public TWinButton
{
public:
    explicit TNCustomPushButton(QWidget *parent = nullptr);
};

class TNCustomTileImagePushButton : public TNCustomPushButton
{
public:
    using TNCustomPushButton::TNCustomPushButton;
};

class TNTileImagePushButton : public TTileImageButtonImpl<TNCustomTileImagePushButton>
{
public:
    explicit TNTileImagePushButton(QWidget *parent = nullptr);

protected:
    int ImageState() const override;
};

/*
 * Implements the buttons drawn by the program itself, in two families: graphic ones that take no
 * focus and can latch down in groups, and windowed push buttons that take focus, answer Enter and
 * Escape and can close a dialog. Both get glyph and caption handling from one template, and mix in
 * either a gradient face or a tile brush. Setters store a value and schedule a repaint; the paint
 * events then derive a state from the enabled, pressed, latched, focus or hover flags and draw
 * with it.
 */
#include "ui/graphics/nbuttons.h"

#include "ui/graphics/ncolorschememanager.h"
#include "ui/graphics/ngraphics.h"

#include <QDialog>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QShortcut>

namespace {
// The frame of a tile in ColorBorder: a pen borderSize wide around the rectangle from (0, 0)
// (odd sizes) or (1, 1) (even sizes) to the full width and height; an even pen covers one more
// pixel towards the top left of its path.
void drawTileFrame(QPainter &painter, const QSize &size, TColor color, int borderSize)
{
    const QColor c = TColorToQColor(color);
    // For a 70x25 tile, a border of 1 starts at 0 and has its right strip at column 69. A border
    // of 2 also starts at 0, with the right strip on columns 68 and 69. A border of 3 runs from -1
    // to 1 and from 68 to 70, so the widget's edge cuts it to 2 visible pixels on each side.
    const int origin = borderSize % 2 == 0 ? 1 : 0;
    const int lo = -(borderSize / 2);
    const int w = size.width(), h = size.height();
    const int left = origin + lo, top = origin + lo;
    const int right = w - 1 + lo, bottom = h - 1 + lo;
    painter.fillRect(QRect(left, top, w - left, borderSize), c);
    painter.fillRect(QRect(left, bottom, w - left, borderSize), c);
    painter.fillRect(QRect(left, top, borderSize, h - top), c);
    painter.fillRect(QRect(right, top, borderSize, h - top), c);
}

void frame1(QPainter &painter, const QSize &size, TColor topLeft, TColor bottomRight)
{
    QRect r(QPoint(0, 0), size);
    NGraphics::Frame3D(painter, r, topLeft, bottomRight, 1);
}

QColor captionColor(const QWidget *w)
{
    return w->palette().color(QPalette::ButtonText);
}
} // namespace

// The callback keeps a plain pointer, so self must be the widget that this object is part of and
// that lives as long as the brush.
TTileBrushOwner::TTileBrushOwner(QWidget *self) : FTileBrush(std::make_unique<TTileBrush>())
{
    FTileBrush->OnBrushChanged = [self] { self->update(); };
}

// ---- glyph properties

template <class Base> void TGlyphButton<Base>::SetGlyph(const QPixmap &glyph)
{
    FGlyph.SetGlyph(glyph);
    // Repaints without comparing, unlike the setters for layout, margin and spacing below.
    Base::update();
}

template <class Base> void TGlyphButton<Base>::SetNumGlyphs(int value)
{
    FGlyph.SetNumGlyphs(value);
    Base::update();
}

template <class Base> void TGlyphButton<Base>::SetLayout(TButtonLayout value)
{
    if (value != FLayout) {
        FLayout = value;
        Base::update();
    }
}

template <class Base> void TGlyphButton<Base>::SetMargin(int value)
{
    // -1 lets the layout compute the margin; smaller values are ignored and the old margin stays.
    if (value != FMargin && value >= -1) {
        FMargin = value;
        Base::update();
    }
}

template <class Base> void TGlyphButton<Base>::SetSpacing(int value)
{
    if (value != FSpacing) {
        FSpacing = value;
        Base::update();
    }
}

// The hint never falls below the base button's. With a 16x16 glyph, a 30x13 caption, spacing 4 and
// margin -1, the content is 50x16 and the pad 11, which asks for 61x27. A computed spacing of -1
// counts as 0 here.
template <class Base> QSize TGlyphButton<Base>::sizeHint() const
{
    const QString caption = Base::text();
    const QSize glyph = FGlyph.GlyphSize();
    const QSize text =
        caption.isEmpty() ? QSize(0, 0)
                          : NGraphics::TextSize(Base::font(), this,
                                                Qt::TextShowMnemonic | Qt::TextSingleLine, caption);
    const int spacing = text.isEmpty() || glyph.isEmpty() ? 0 : qMax(FSpacing, 0);
    // A margin on both sides (4 when the glyph engine centres), the frame and the 1-px shift
    // of a pressed button.
    const int pad = 2 * (FMargin >= 0 ? FMargin : 4) + 2 + 1;
    const bool horizontal =
        FLayout == TButtonLayout::blGlyphLeft || FLayout == TButtonLayout::blGlyphRight;
    const QSize content =
        horizontal
            ? QSize(glyph.width() + spacing + text.width(), qMax(glyph.height(), text.height()))
            : QSize(qMax(glyph.width(), text.width()), glyph.height() + spacing + text.height());
    return Base::sizeHint().expandedTo(content + QSize(pad, pad));
}

template <class Base>
void TGlyphButton<Base>::DrawGlyphAndCaption(QPainter &painter, const QRect &client,
                                             const QPoint &offset, TButtonState state,
                                             const QColor &textColor) const
{
    painter.setFont(Base::font());
    // An invalid colour, such as a default-constructed QColor, stands for the palette's button
    // text.
    FGlyph.Draw(painter, client, offset, Base::text(), FLayout, FMargin, FSpacing, state,
                textColor.isValid() ? textColor : captionColor(this));
}

// The template bodies are in this source file, so other sources can link just the bases
// instantiated here; a new base needs its own line.
template class TGlyphButton<TGraphicButton>;
template class TGlyphButton<TWinButton>;

// ---- graphic buttons

TGraphicButton::TGraphicButton(QWidget *parent, QSize createdSize)
    : QAbstractButton(parent), FCreatedSize(createdSize)
{
    // A click leaves the focus where it was, so the control being edited does not lose it.
    setFocusPolicy(Qt::NoFocus);
    resize(createdSize);
}

void TGraphicButton::enterEvent(QEnterEvent *event)
{
    if (isEnabled()) {
        FMouseInControl = true;
        update();
    }
    QAbstractButton::enterEvent(event);
}

void TGraphicButton::leaveEvent(QEvent *event)
{
    if (FMouseInControl) {
        FMouseInControl = false;
        update();
    }
    QAbstractButton::leaveEvent(event);
}

void TGraphicButton::changeEvent(QEvent *event)
{
    // A disabled button must not keep its hover look. Once enabled again under a resting pointer,
    // it stays plain until the pointer enters anew.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        FMouseInControl = false;
    QAbstractButton::changeEvent(event);
}

TSpeedButtonBase::TSpeedButtonBase(QWidget *parent, QSize createdSize)
    : TGlyphButton<TGraphicButton>(parent, createdSize)
{
}

// The other buttons of the same parent with the same non-zero index. The list is built from the
// parent's children at each call, so it needs no upkeep when buttons come, go or move to another
// parent.
QList<TSpeedButtonBase *> TSpeedButtonBase::group() const
{
    QList<TSpeedButtonBase *> result;
    if (FGroupIndex == 0 || !parentWidget())
        return result;
    const QObjectList siblings = parentWidget()->children();
    for (QObject *o : siblings) {
        auto *b = dynamic_cast<TSpeedButtonBase *>(o);
        if (b && b != this && b->FGroupIndex == FGroupIndex)
            result.append(b);
    }
    return result;
}

// Latches or releases the button. Without a group it cannot stay down, so true is turned into
// false. In a group that does not allow all up, the down button refuses to be released here; it
// goes up when another one is set down.
void TSpeedButtonBase::SetDown(bool value)
{
    if (FGroupIndex == 0)
        value = false;
    if (value == FDown)
        return;
    if (FDown && !FAllowAllUp)
        return;
    FDown = value;
    update();
    if (value) {
        const QList<TSpeedButtonBase *> others = group();
        for (TSpeedButtonBase *b : others) {
            b->FAllowAllUp = FAllowAllUp;
            if (b->FDown) {
                // Cleared directly, because SetDown would refuse to release a button when all up
                // is not allowed.
                b->FDown = false;
                b->update();
            }
        }
    }
}

void TSpeedButtonBase::SetGroupIndex(int value)
{
    if (value == FGroupIndex)
        return;
    FGroupIndex = value;
    // A button leaving its group goes up even when all up is not allowed, since the state down
    // needs a group.
    if (value == 0 && FDown) {
        FDown = false;
        update();
    }
    // The index is already changed, so this is the group being joined. The newcomer passes on its
    // own all-up setting, and if it is down, the others go up.
    const QList<TSpeedButtonBase *> others = group();
    for (TSpeedButtonBase *b : others) {
        b->FAllowAllUp = FAllowAllUp;
        if (FDown && b->FDown) {
            b->FDown = false;
            b->update();
        }
    }
}

void TSpeedButtonBase::SetAllowAllUp(bool value)
{
    FAllowAllUp = value;
    const QList<TSpeedButtonBase *> others = group();
    // The setting is copied to the whole group because each button consults its own copy in
    // SetDown.
    for (TSpeedButtonBase *b : others)
        b->FAllowAllUp = value;
}

void TSpeedButtonBase::mouseReleaseEvent(QMouseEvent *event)
{
    // Toggles before the base class handles the release, since that one clears the pressed state
    // tested here and emits clicked; click handlers thus see the new latched state. A release
    // outside the button changes nothing.
    if (event->button() == Qt::LeftButton && isDown() && hitButton(event->position().toPoint()) &&
        FGroupIndex != 0)
        SetDown(!FDown);
    TGraphicButton::mouseReleaseEvent(event);
}

void TSpeedButtonBase::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt sends the second press of a double click as this event. Passing it on as a press lets the
    // release that follows toggle a grouped button again.
    mousePressEvent(event);
    if (FDown && OnDblClick)
        OnDblClick();
}

TButtonState TSpeedButtonBase::PaintState() const
{
    if (!isEnabled())
        return TButtonState::bsDisabled;
    // Latched comes before pressed, so a button that is down keeps its exclusive image while it is
    // being pressed.
    if (FDown)
        return TButtonState::bsExclusive;
    if (isDown())
        return TButtonState::bsDown;
    return TButtonState::bsUp;
}

// The colour is a reference to the field to change, which lets the colour setters share this store
// and repaint.
void TGradientFace::set(TColor &color, TColor value)
{
    color = value;
    FSelf->update();
}

void TGradientFace::PaintGradient(QPainter &painter, bool pressed) const
{
    // Turning the gradient's direction round makes the face look sunken while pressed.
    painter.drawPixmap(0, 0,
                       NGraphics::GradientPixmap(FSelf->size(), FIniColor, FEndColor,
                                                 pressed ? TNFillDirection::fdBottomTop
                                                         : TNFillDirection::fdTopBottom,
                                                 255));
}

void TGradientFace::PaintFrame(QPainter &painter, bool pressed) const
{
    // Light comes from the top left when up; swapping the two colours sinks the edge.
    frame1(painter, FSelf->size(), pressed ? FDarkColor : FHighColor,
           pressed ? FHighColor : FDarkColor);
}

TCustomFlatButton::TCustomFlatButton(QWidget *parent)
    : TSpeedButtonBase(parent, QSize(68, 21)), TGradientFace(this)
{
}

void TCustomFlatButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const TButtonState state = PaintState();
    const bool down = state == TButtonState::bsDown || state == TButtonState::bsExclusive;
    PaintGradient(painter, down);
    DrawGlyphAndCaption(painter, rect(), down ? QPoint(1, 1) : QPoint(0, 0), state);
    // The frame goes last, so that neither the gradient nor a shifted caption covers it.
    PaintFrame(painter, down);
}

TCustomTileButton::TCustomTileButton(QWidget *parent)
    : TSpeedButtonBase(parent, QSize(70, 25)), TTileBrushOwner(this)
{
}

void TCustomTileButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const TButtonState state = PaintState();
    const TTileBrush &brush = TileBrush();
    // Down and disabled win over hover, which shows only on a button that is up and enabled.
    TColor color = brush.ColorUp();
    if (state == TButtonState::bsDown || state == TButtonState::bsExclusive)
        color = brush.ColorDown();
    else if (state == TButtonState::bsDisabled)
        color = brush.ColorDisabled();
    else if (MouseInControl())
        color = brush.ColorHover();
    const QColor face = TColorToQColor(color);
    painter.fillRect(rect(), face);
    drawTileFrame(painter, size(), brush.ColorBorder(), brush.BorderSize());
    const bool down = state == TButtonState::bsDown || state == TButtonState::bsExclusive;
    // The caption colour is chosen against the face just painted, since the brush may set a face
    // on which the palette's text is hard to read.
    DrawGlyphAndCaption(painter, rect(), down ? QPoint(1, 1) : QPoint(0, 0), state,
                        NGraphics::ReadableTextColor(captionColor(this), face));
}

// ---- windowed push buttons

TWinButton::TWinButton(QWidget *parent, QSize createdSize)
    : QPushButton(parent), FCreatedSize(createdSize)
{
    // Qt makes push buttons in a dialog auto-default, which would let Enter in another field press
    // one of them; a default button has to be set on purpose.
    setAutoDefault(false);
    resize(createdSize);
    // Qt calls slots in the order of connection, so handlers connected later run after the dialog
    // has been given its result. A result of 0 closes nothing, and a window that is not a QDialog
    // is left alone.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (FModalResult == 0)
            return;
        if (auto *dialog = qobject_cast<QDialog *>(window()))
            dialog->done(FModalResult);
    });
}

QSize TWinButton::sizeHint() const
{
    // With a created width of 68, a 40 px caption needs 56 and keeps 68, while a 60 px one widens
    // the hint to 76. The height stays as created, whatever the font.
    const int textWidth =
        NGraphics::TextSize(font(), this, Qt::TextShowMnemonic, text()).width() + 16;
    return {qMax(FCreatedSize.width(), textWidth), FCreatedSize.height()};
}

// The Escape shortcut is made at the first true and afterwards just switched on and off; the
// button owns it as its parent. It acts for the whole window, so a window should have one Cancel
// button: Qt treats two enabled shortcuts on the same key as ambiguous and does not emit
// activated.
void TWinButton::SetCancel(bool value)
{
    FCancel = value;
    if (value && !FCancelShortcut) {
        FCancelShortcut = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        FCancelShortcut->setContext(Qt::WindowShortcut);
        connect(FCancelShortcut, &QShortcut::activated, this, [this] {
            // The focus may be elsewhere in the window, so the button's own state is tested before
            // the click.
            if (isEnabled() && isVisible())
                click();
        });
    }
    if (FCancelShortcut)
        FCancelShortcut->setEnabled(value);
}

void TWinButton::keyPressEvent(QKeyEvent *event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        event->modifiers() == Qt::NoModifier) {
        click();
        // Accepted and not passed on, so that the dialog does not press its default button for the
        // same key.
        event->accept();
        return;
    }
    QPushButton::keyPressEvent(event);
}

bool TWinButton::IsActive() const
{
    // A default button looks active without the focus, as it is the one Enter would press.
    return hasFocus() || isDefault();
}

TCustomPushButton::TCustomPushButton(QWidget *parent)
    : TGlyphButton<TWinButton>(parent, QSize(68, 21))
{
}

TNPushButton::TNPushButton(QWidget *parent) : TCustomPushButton(parent), TGradientFace(this) {}

void TNPushButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool pressed = isEnabled() && isDown();
    const TButtonState state = !isEnabled() ? TButtonState::bsDisabled
                               : pressed    ? TButtonState::bsDown
                                            : TButtonState::bsUp;
    PaintGradient(painter, pressed);
    // The focus frame has one colour on all sides and replaces the raised one; a pressed button
    // shows the sunken frame even with focus.
    if (!pressed && IsActive())
        frame1(painter, size(), FFocusColor, FFocusColor);
    else
        PaintFrame(painter, pressed);
    DrawGlyphAndCaption(painter, rect(), pressed ? QPoint(1, 1) : QPoint(0, 0), state);
}

namespace {
// The colour behind the rounded corners, so that they blend with the parent; a button without a
// parent takes its own window colour.
QColor parentColor(const QWidget *w)
{
    return w->parentWidget() ? TColorToQColor(TColorSchemeManager::ControlColor(w->parentWidget()))
                             : w->palette().color(QPalette::Window);
}
} // namespace

void TN3DButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const bool pressed = isEnabled() && isDown();
    const TButtonState state = !isEnabled() ? TButtonState::bsDisabled
                               : pressed    ? TButtonState::bsDown
                                            : TButtonState::bsUp;
    const bool active = IsActive();
    const TColor light = active ? 0xFFF5EC : 0xF2F2F2;
    const TColor dark = active ? 0xFFA579 : 0x808080;
    const TColor medium = active ? 0xFFD5AA : 0xC0C0C0;
    painter.fillRect(rect(), parentColor(this));
    QPainterPath outline;
    // The half-pixel inset centres the 1 px pen on whole pixels, so the outline stays inside the
    // widget.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.save();
    // The clip keeps the gradients inside the rounded shape and is lifted before the outline is
    // drawn, as it would cut off the pen's outer half.
    painter.setClipPath(outline);
    // The lower part takes what is left: a height of 21 splits into 10 and 11, so no row stays
    // unpainted.
    const int half = height() / 2;
    painter.drawPixmap(0, 0,
                       NGraphics::GradientPixmap(QSize(width(), half), light, dark,
                                                 TNFillDirection::fdTopBottom, 255));
    painter.drawPixmap(0, half,
                       NGraphics::GradientPixmap(QSize(width(), height() - half), dark, medium,
                                                 TNFillDirection::fdTopBottom, 255));
    painter.restore();
    painter.setPen(TColorToQColor(pressed ? 0xC0C0C0 : 0x808080));
    painter.drawPath(outline);
    const QColor soft = TColorToQColor(pressed ? 0xC0C0C0 : 0xA6A6A6);
    // The second last column and row: one pixel just inside each corner is softened to smooth the
    // curve.
    const int r = width() - 2, b = height() - 2;
    for (const QPoint p : {QPoint(1, 1), QPoint(r, 1), QPoint(1, b), QPoint(r, b)})
        painter.fillRect(QRect(p, QSize(1, 1)), soft);
    DrawGlyphAndCaption(painter, rect(), pressed ? QPoint(1, 1) : QPoint(0, 0), state);
}

TNTilePushButton::TNTilePushButton(QWidget *parent)
    : TCustomPushButton(parent), TTileBrushOwner(this)
{
}

void TNTilePushButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const TTileBrush &brush = TileBrush();
    const bool pressed = isEnabled() && isDown();
    const bool active = IsActive();
    TColor color = brush.ColorUp();
    TButtonState state = TButtonState::bsUp;
    if (!isEnabled()) {
        color = brush.ColorDisabled();
        state = TButtonState::bsDisabled;
    } else if (active && pressed) {
        color = brush.ColorDown();
    } else if (active) {
        // The hover colour marks focus or default here; the pointer plays no part.
        color = brush.ColorHover();
    }
    // Set apart from the colour: a button pressed without being active keeps the up colour but
    // shows the down glyph and the shifted caption.
    if (pressed && isEnabled())
        state = TButtonState::bsDown;
    const QColor face = TColorToQColor(color);
    painter.fillRect(rect(), face);
    drawTileFrame(painter, size(), brush.ColorBorder(), brush.BorderSize());
    DrawGlyphAndCaption(painter, rect(), pressed ? QPoint(1, 1) : QPoint(0, 0), state,
                        NGraphics::ReadableTextColor(captionColor(this), face));
}

// ---- picture buttons

template <class Base>
TTileImageButtonImpl<Base>::TTileImageButtonImpl(QWidget *parent)
    : Base(parent), TTileBrushOwner(this), FImageBrush(std::make_unique<TTileImageBrush>())
{
    FImageBrush->OnChange = [this] { Base::update(); };
}

// The flag is a reference to one of the button's own fields; an unchanged value causes no repaint.
template <class Base> void TTileImageButtonImpl<Base>::setFlag(bool &flag, bool value)
{
    if (flag != value) {
        flag = value;
        Base::update();
    }
}

template <class Base> void TTileImageButtonImpl<Base>::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // 0 is up, 1 down, 2 disabled and 3 hover. The colours below follow this order, and the same
    // number picks the picture, so the subclasses' ImageState must keep to it.
    const int state = ImageState();
    const TTileBrush &brush = TileBrush();
    const TColor colors[] = {brush.ColorUp(), brush.ColorDown(), brush.ColorDisabled(),
                             brush.ColorHover()};
    if (FDrawTile)
        painter.fillRect(Base::rect(), TColorToQColor(colors[state]));
    // With a single picture the states still differ in tile colour and in the pushed shift.
    const QPixmap *picture = FImageBrush->Picture(FSingleStateImage ? 0 : state);
    if (picture && !picture->isNull()) {
        QPoint pos(0, 0);
        // A 16x16 picture on a 70x25 button lands at (27, 4). A picture larger than the button
        // gets a negative position and is cropped on both sides.
        if (FCenter)
            pos = QPoint((Base::width() - picture->width()) / 2,
                         (Base::height() - picture->height()) / 2);
        if (state == 1 && FPushEffect)
            pos += QPoint(1, 1);
        painter.drawPixmap(pos, *picture);
    }
    // Drawn last, over a picture that reaches the edge.
    if (FDrawBorder)
        drawTileFrame(painter, Base::size(), brush.ColorBorder(), brush.BorderSize());
}

template class TTileImageButtonImpl<TCustomTileImageButton>;
template class TTileImageButtonImpl<TNCustomTileImagePushButton>;

TCustomTileImageButton::TCustomTileImageButton(QWidget *parent)
    : TGraphicButton(parent, QSize(70, 25))
{
}

TNTileImageButton::TNTileImageButton(QWidget *parent)
    : TTileImageButtonImpl<TCustomTileImageButton>(parent)
{
}

int TNTileImageButton::ImageState() const
{
    if (!isEnabled())
        return 2;
    if (isDown())
        return 1;
    // Hover is the last choice, so a pressed button under the pointer shows its down picture.
    return MouseInControl() ? 3 : 0;
}

TNCustomPushButton::TNCustomPushButton(QWidget *parent) : TWinButton(parent, QSize(64, 64)) {}

TNTileImagePushButton::TNTileImagePushButton(QWidget *parent)
    : TTileImageButtonImpl<TNCustomTileImagePushButton>(parent)
{
}

int TNTileImagePushButton::ImageState() const
{
    if (!isEnabled())
        return 2;
    // Without focus or default the up picture is used, even while pressed; an active button shows
    // the down picture when pressed and the hover one otherwise.
    if (!IsActive())
        return 0;
    return isDown() ? 1 : 3;
}

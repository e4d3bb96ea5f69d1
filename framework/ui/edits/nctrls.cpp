/*
 * Implements the one-line edits, with masks, an info label, key handling and an embedded button,
 * on top of QLineEdit and TNFieldControl. Events are shared between these two bases, and the
 * protocol can keep a focus change from QLineEdit. A masked value is read through m_mask from the
 * displayed text, so Text() and text() may differ. With a label, a text change or an exit runs
 * DoRequestInfo(). TNEditButton takes its geometry from the edit and reserves text room there, so
 * Place() has to follow each resize or change of visibility.
 */
#include "ui/edits/nctrls.h"

#include "ui/graphics/nbuttons.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
// QLineEdit's own default limit, which SetMaxLength() and MaxLength() translate from and to 0.
constexpr int QtNoMaxLength = 32767;
constexpr TColor clWindowFrame = 0x000000;

// One-pixel bevel: top and left lines in `topLeft`, bottom and right lines in `bottomRight`.
void drawBevel(QPainter &painter, const QRect &r, TColor topLeft, TColor bottomRight)
{
    painter.setPen(TColorToQColor(topLeft));
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    // Drawn last, so the corners both pairs share, bottom left and top right, take this colour.
    // QRect::bottomRight() is the last pixel inside the rectangle, so the lines stay within it.
    painter.setPen(TColorToQColor(bottomRight));
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

// The speed button of a button edit. Flat: transparent over the edit, a thin raised frame under
// the mouse and a sunken one while pressed. Standard: a button face with a raised frame, sunken
// while pressed.
class TNEditSpeedButton : public TSpeedButtonBase
{
public:
    TNEditSpeedButton(QWidget *parent, bool flat)
        : TSpeedButtonBase(parent, QSize(23, 22)), m_flat(flat)
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const TButtonState state = PaintState();
        const bool down = state == TButtonState::bsDown || state == TButtonState::bsExclusive;
        const QRect r = rect();
        if (!m_flat) {
            painter.fillRect(r, TColorToQColor(clBtnFace));
            if (down) {
                drawBevel(painter, r, clWindowFrame, clBtnHighlight);
                drawBevel(painter, r.adjusted(1, 1, -1, -1), clBtnShadow, clBtnFace);
            } else {
                drawBevel(painter, r, clBtnHighlight, clWindowFrame);
                drawBevel(painter, r.adjusted(1, 1, -1, -1), clBtnFace, clBtnShadow);
            }
        } else if (down) {
            drawBevel(painter, r, clBtnShadow, clBtnHighlight);
        } else if (MouseInControl()) {
            drawBevel(painter, r, clBtnHighlight, clBtnShadow);
        }
        DrawGlyphAndCaption(painter, r, down ? QPoint(1, 1) : QPoint(0, 0), state);
    }

private:
    bool m_flat;
};

// The display positions of a Qt input mask ("mask;blank") that take a typed character.
QList<bool> inputPositions(const QString &inputMask)
{
    // One entry per displayed character, so the indexes fit displayText(). The mask >AA\-99;_
    // gives true, true, false, true, true: the case switch adds nothing, and the backslash with
    // the character after it forms one literal.
    QList<bool> input;
    const QString mask = inputMask.left(inputMask.lastIndexOf(QLatin1Char(';')));
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        if (c == u'<' || c == u'>' || c == u'!')
            continue; // case switches take no position
        if (c == u'\\') {
            ++i;
            input.append(false);
        } else {
            input.append(QStringLiteral("AaNnXx90Dd#HhBb").contains(c));
        }
    }
    return input;
}

// After a click past the typed characters of a masked edit, where typed digits find no room: the
// cursor at the first input position still blank.
void placeClickInMask(QLineEdit &edit, const TNEditMask &mask)
{
    const QList<bool> input = inputPositions(mask.InputMask());
    const QString shown = edit.displayText();
    int typedEnd = 0;
    int firstBlank = -1;
    for (int i = 0; i < input.size() && i < shown.size(); ++i) {
        if (!input.at(i))
            continue;
        if (shown.at(i) != mask.blank)
            typedEnd = i + 1;
        else if (firstBlank < 0)
            firstBlank = i;
    }
    // typedEnd is one past the last typed character. With 12 typed into a 999.999.999-99 mask,
    // typedEnd and firstBlank are both 2, so a click at 9 moves the cursor to 2. A click at or
    // before typedEnd keeps its place, as does any click in a full text, where firstBlank is -1.
    if (firstBlank >= 0 && edit.cursorPosition() > typedEnd)
        edit.setCursorPosition(firstBlank);
}

} // namespace

// --- TNLineEdit -----------------------------------------------------------------------------

TNLineEdit::TNLineEdit(QWidget *parent, bool withInfoLabel)
    : QLineEdit(parent), TNFieldControl(this)
{
    if (withInfoLabel) {
        m_info = std::make_unique<TNInfoLabel>(this);
        connect(this, &QLineEdit::textChanged, this, [this] { DoRequestInfo(); });
        // paintEvent() and TNEditButton::Place() test hasFrame() to know that the flat bevel is in
        // use; the margins keep the text off it.
        setFrame(false);
        setTextMargins(FlatBevelWidth, FlatBevelWidth, FlatBevelWidth, FlatBevelWidth);
    }
    ApplyColor();
}

TNLineEdit::~TNLineEdit() = default;

QString TNLineEdit::Text() const
{
    return IsMasked() ? m_mask.ValueText(displayText()) : text();
}

void TNLineEdit::SetText(const QString &text)
{
    setText(text);
    setModified(false);
}

QString TNLineEdit::EditText() const
{
    return m_mask.EditText(displayText());
}

bool TNLineEdit::IsEmptyText() const
{
    return IsMasked() ? m_mask.IsBlank(displayText()) : text().trimmed().isEmpty();
}

int TNLineEdit::MaxLength() const
{
    return maxLength() == QtNoMaxLength ? 0 : maxLength();
}

void TNLineEdit::SetMaxLength(int length)
{
    setMaxLength(length <= 0 ? QtNoMaxLength : length);
}

void TNLineEdit::SetEditMask(const QString &editMask)
{
    m_editMask = editMask;
    // Parsed before setInputMask(), which can change the text and so emit textChanged:
    // DoRequestInfo() then reads Text() through m_mask, which must already be the new mask.
    m_mask = TNEditMask::Parse(editMask);
    setInputMask(m_mask.InputMask());
}

QString TNLineEdit::GetInfoText() const
{
    return m_info ? m_info->Text() : QString();
}

void TNLineEdit::SetInfoText(const QString &text)
{
    if (m_info)
        m_info->SetText(text);
}

TColor TNLineEdit::CaptionColor() const
{
    return m_info ? m_info->CaptionColor() : clBlack;
}

void TNLineEdit::SetCaptionColor(TColor color)
{
    if (m_info)
        m_info->SetCaptionColor(color);
}

QLabel *TNLineEdit::InfoLabel() const
{
    return m_info ? m_info->Label() : nullptr;
}

void TNLineEdit::DoRequestInfo()
{
    // This base version only clears; for a text that is not blank the label stays as it is, and
    // filling it is left to overrides.
    if (Text().trimmed().isEmpty())
        SetInfoText(QString());
}

void TNLineEdit::DoAfterExit()
{
    if (m_info)
        DoRequestInfo();
}

void TNLineEdit::FireRequestInfo()
{
    if (OnRequestInfo)
        OnRequestInfo(this);
}

bool TNLineEdit::event(QEvent *event)
{
    if (event->type() == QEvent::Polish)
        FieldEvent(event);
    const bool result = QLineEdit::event(event);
    // Done after the standard handling, when the cursor is already where the click put it. A
    // selection is left alone, because setCursorPosition() would drop it.
    if (event->type() == QEvent::MouseButtonPress && IsMasked() && !hasSelectedText() &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
        placeClickInMask(*this, m_mask);
    if (m_info)
        m_info->EditEvent(event);
    return result;
}

void TNLineEdit::focusInEvent(QFocusEvent *event)
{
    if (FocusInSuppressed())
        return;
    // Focus can return to a field that still counts as entered; m_enterText is then kept, so Esc
    // goes back to the text of the real entry. It is read after FieldFocusIn() and so includes any
    // change made there.
    const bool wasEntered = IsFieldFocused();
    QLineEdit::focusInEvent(event);
    FieldFocusIn(event);
    if (!wasEntered && IsFieldFocused())
        m_enterText = text();
}

void TNLineEdit::focusOutEvent(QFocusEvent *event)
{
    if (!FieldFocusOut(event))
        QLineEdit::focusOutEvent(event);
}

void TNLineEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    FieldEvent(event);
}

void TNLineEdit::keyPressEvent(QKeyEvent *event)
{
    const int code = event->key();
    if (code == Qt::Key_Up || code == Qt::Key_Down) {
        event->accept(); // neutralised: the form's key preview moves the focus with them
        return;
    }
    if (code == Qt::Key_Escape && IsMasked() && isModified()) {
        // Abandons the changes to a masked text: back to the text it had on entering.
        setText(m_enterText);
        setModified(false);
        selectAll();
        event->accept();
        return;
    }
    // Enter goes no further than the edit (no default button): the form's key preview has
    // moved the focus already.
    const bool enter = code == Qt::Key_Return || code == Qt::Key_Enter;
    // Keys whose text is not exactly one character, such as Home or the function keys, bypass the
    // handler.
    if (OnKeyPress && event->text().size() == 1) {
        const QChar original = event->text().at(0);
        QChar key = original;
        OnKeyPress(this, key);
        if (key.isNull()) {
            event->accept();
            return;
        }
        if (key != original) {
            // QLineEdit inserts the event's text, so a replaced character needs a new event: a
            // comma changed into a dot is sent as a dot with the comma's key code. The base class
            // sees just this copy, so its answer is put back on the original event.
            QKeyEvent changed(event->type(), event->key(), event->modifiers(), QString(key),
                              event->isAutoRepeat(), event->count());
            QLineEdit::keyPressEvent(&changed);
            event->setAccepted(enter || changed.isAccepted());
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
    if (enter)
        event->accept();
}

void TNLineEdit::paintEvent(QPaintEvent *event)
{
    QLineEdit::paintEvent(event);
    if (hasFrame())
        return;
    QPainter painter(this);
    DrawFlatBevel(painter, rect());
}

void TNLineEdit::SelectOnEnter()
{
    if (AutoSelect)
        selectAll();
}

// --- TNEditButton ---------------------------------------------------------------------------

TNEditButton::TNEditButton(QLineEdit *edit, bool flat, std::function<void()> onClick)
    : m_edit(edit), m_button(new TNEditSpeedButton(edit, flat))
{
    m_button->setObjectName(QStringLiteral("Button"));
    m_button->setCursor(Qt::ArrowCursor);
    // A click on the button leaves the focus where it is, so using it does not exit the edit.
    m_button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_button, &QAbstractButton::clicked, edit, [onClick] { onClick(); });
    Place();
}

void TNEditButton::SetVisible(bool visible)
{
    m_visible = visible;
    Place();
}

void TNEditButton::SetGlyph(const QPixmap &glyph)
{
    m_button->SetGlyph(glyph);
}

void TNEditButton::SetNumGlyphs(int count)
{
    m_button->SetNumGlyphs(count);
}

// Inside the bevel, against its right side, as wide as the edit is high.
void TNEditButton::Place()
{
    // A framed edit of 150 x 22 has bevel 0: the button goes to x 150 - 0 - 22 = 128, y 0, with
    // size 22 x 22, and the right text margin becomes 22. A hidden button gives that room back,
    // leaving the bevel alone as margin.
    const int bevel = m_edit->hasFrame() ? 0 : FlatBevelWidth;
    const int width = m_edit->height();
    m_button->setGeometry(m_edit->width() - bevel - width, bevel, width,
                          m_edit->height() - 2 * bevel);
    m_button->setVisible(m_visible);
    const QMargins margins = m_edit->textMargins();
    m_edit->setTextMargins(margins.left(), margins.top(), bevel + (m_visible ? width : 0),
                           margins.bottom());
}

// --- TNCustomEditBtn ------------------------------------------------------------------------

TNCustomEditBtn::TNCustomEditBtn(QWidget *parent)
    : TNCustomEdit(parent), m_button(this, true, [this] { DoButtonClick(); })
{
}

bool TNCustomEditBtn::EnterPressed()
{
    // False lets the form go on and move the focus; a text of spaces counts as empty.
    // OnButtonClick is fired directly here, so an override of DoButtonClick() takes part in mouse
    // clicks but not in Enter.
    if (!Text().trimmed().isEmpty() || !OnButtonClick)
        return false;
    OnButtonClick(this);
    return true;
}

void TNCustomEditBtn::DoButtonClick()
{
    if (OnButtonClick)
        OnButtonClick(this);
}

void TNCustomEditBtn::resizeEvent(QResizeEvent *event)
{
    TNCustomEdit::resizeEvent(event);
    m_button.Place();
}

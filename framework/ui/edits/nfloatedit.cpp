/*
 * Numeric entry in Brazilian notation. Text passes through NormalizedText, which drops the
 * thousands dots, and parse, which splits it into digit strings; FormatText rounds and regroups
 * those for display, while GetValue and GetCurrencyValue convert them for use. While the user
 * types, keyPressEvent and acceptChar bound the digits; pasted text does not pass them and is
 * judged by parse. The field-bound edit adds a cycle around this: entering loads the plain value
 * through DataChange, leaving formats and checks it in DoBeforeExit, and DoAfterExit writes it
 * with UpdateRecord before showing the field again. That order matters, because DataChange
 * replaces whatever text is in the edit.
 */
#include "ui/edits/nfloatedit.h"

#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/silentabort.h"
#include "ui/forms/ndialog.h"

#include <QCoreApplication>
#include <QKeyEvent>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr QChar DecimalSeparator = u',';
constexpr QChar ThousandSeparator = u'.';
constexpr int DefaultMaxLength = 40;

// A number kept as digit strings, so rounding and grouping work on decimal digits and never pass
// through binary floating point.
struct Number
{
    bool negative = false;
    QString integer; // digits, leading zeros dropped ("" for zero)
    QString decimals;
};

[[noreturn]] void conversionError(const QString &text)
{
    throw std::runtime_error(
        QStringLiteral("\"%1\" não é um valor numérico válido.").arg(text).toStdString());
}

// Blanks, an optional minus, digits, an optional comma and digits, blanks.
Number parse(const QString &text)
{
    // Thousands dots are not accepted here and raise the error, so callers pass the text through
    // NormalizedText first. Digits on one side of the comma are enough: "5," and ",5" both parse.
    const QString t = text.trimmed();
    Number n;
    qsizetype i = 0;
    if (i < t.size() && t.at(i) == u'-') {
        n.negative = true;
        ++i;
    }
    bool digits = false, separator = false;
    for (; i < t.size(); ++i) {
        const QChar c = t.at(i);
        // isDigit also accepts the digits of other scripts; the limit of 128 keeps to 0-9, which
        // the character arithmetic in increment relies on.
        if (c.isDigit() && c.unicode() < 128) {
            (separator ? n.decimals : n.integer).append(c);
            digits = true;
        } else if (c == DecimalSeparator && !separator) {
            separator = true;
        } else {
            conversionError(text);
        }
    }
    if (!digits)
        conversionError(text);
    while (n.integer.startsWith(u'0'))
        n.integer.remove(0, 1);
    return n;
}

// Adds one unit of the last position to a string of digits ("" counts as zero).
QString increment(QString digits)
{
    // Carries from right to left: "129" becomes "130". When every digit is a 9 the loop runs out
    // and a new leading 1 is added, so "99" gives "100" and "" gives "1".
    qsizetype i = digits.size() - 1;
    for (; i >= 0; --i) {
        if (digits.at(i) == u'9') {
            digits[i] = u'0';
        } else {
            digits[i] = QChar(digits.at(i).unicode() + 1);
            return digits;
        }
    }
    return u'1' + digits;
}

// Rounds half up to `decimals` places: integer and decimal digits.
std::pair<QString, QString> rounded(const Number &n, int decimals)
{
    // Pads or cuts to exactly `decimals` digits: for two places "5" becomes "50" and "456" becomes
    // "45". The cut digits still count below, where the first of them decides the rounding.
    QString dec = n.decimals.leftJustified(decimals, u'0', true);
    QString integer = n.integer;
    if (n.decimals.size() > decimals && n.decimals.at(decimals) >= u'5') {
        // Both parts are joined so that a carry crosses the comma. 9,995 at two places: "9" + "99"
        // is incremented to "1000", then split from the right into "10" and "00".
        const QString all = increment(integer + dec);
        integer = all.left(all.size() - decimals);
        dec = all.right(decimals);
    }
    return {integer, dec};
}

bool allZero(const QString &digits)
{
    for (const QChar c : digits)
        if (c != u'0')
            return false;
    return true;
}

qsizetype countDigits(const QString &text, qsizetype from, qsizetype to)
{
    qsizetype count = 0;
    for (qsizetype i = from; i < to; ++i)
        if (text.at(i).isDigit())
            ++count;
    return count;
}

// The number in C notation ("-12.5"), digits as typed.
QString cText(const Number &n)
{
    // Empty parts are written as "0", so ",5" gives "0.5" and "5," gives "5.0", whatever the
    // system's locale.
    return (n.negative ? QStringLiteral("-") : QString()) +
           (n.integer.isEmpty() ? QStringLiteral("0") : n.integer) + u'.' +
           (n.decimals.isEmpty() ? QStringLiteral("0") : n.decimals);
}

} // namespace

// --- TNCustomFloatEdit ----------------------------------------------------------------------

TNCustomFloatEdit::TNCustomFloatEdit(QWidget *parent) : TNCustomEdit(parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetMaxLength(DefaultMaxLength);
    // Turns the empty text into "0,00". The virtual call resolves to this class here, so an
    // override in a derived class does not run yet.
    FormatValue();
}

void TNCustomFloatEdit::SetThousandDot(bool value)
{
    m_thousandDot = value;
    FormatValue();
}

void TNCustomFloatEdit::SetNegative(bool value)
{
    // The flag governs typing: acceptChar refuses the minus key when it is off.
    m_negative = value;
    FormatValue();
}

void TNCustomFloatEdit::SetBaseSize(int value)
{
    if (value < 1 || value > 16)
        throw std::runtime_error("Invalid base size.");
    // Bounds the integer digits that can be typed; FormatValue does not shorten an integer part
    // that is already longer.
    m_baseSize = value;
    FormatValue();
}

void TNCustomFloatEdit::SetDecimalSize(int value)
{
    if (value < 1 || value > 8)
        throw std::runtime_error("Invalid decimal size.");
    // A smaller size rounds the current text at once, and the dropped decimals do not come back
    // when the size grows again.
    m_decimalSize = value;
    FormatValue();
}

QString TNCustomFloatEdit::NormalizedText(const QString &text)
{
    if (text.trimmed().isEmpty())
        return QStringLiteral("0,00");
    // A dot is taken as a thousands separator wherever it stands, so "1.5" reads as 15.
    QString t = text;
    t.remove(ThousandSeparator);
    // A sign or a separator without digits is zero; "-," is typeable too (minus, then comma).
    const QString bare = t.trimmed();
    if (bare == QLatin1String("-") || bare == QString(DecimalSeparator) ||
        bare == QLatin1String("-,"))
        return QStringLiteral("0,00");
    return t;
}

QString TNCustomFloatEdit::FormatText(const QString &text, int decimals, bool thousandDot)
{
    const Number n = parse(text);
    auto [integer, dec] = rounded(n, decimals);
    if (integer.isEmpty())
        integer = QStringLiteral("0");
    // Inserts from the right, so the positions still to come are not shifted: "1234567" becomes
    // "1234.567", then "1.234.567". The condition i > 0 keeps a dot from leading "123".
    if (thousandDot)
        for (qsizetype i = integer.size() - 3; i > 0; i -= 3)
            integer.insert(i, ThousandSeparator);
    QString result = integer + DecimalSeparator + dec;
    QString digitsOnly = result;
    digitsOnly.remove(ThousandSeparator).remove(DecimalSeparator);
    // The sign is judged after rounding: "-0,001" at two places shows "0,00", not "-0,00".
    if (n.negative && !allZero(digitsOnly))
        result.prepend(u'-');
    return result;
}

double TNCustomFloatEdit::GetValue() const
{
    return cText(parse(NormalizedText(text()))).toDouble(); // QString::toDouble reads C notation
}

TCurrency TNCustomFloatEdit::GetCurrencyValue() const
{
    // Past the fourth decimal rounded half away from zero; past the range ECurrencyError.
    return TCurrency::FromSqlText(cText(parse(NormalizedText(text()))));
}

QString TNCustomFloatEdit::IntegerDigits() const
{
    const QString t = text();
    const qsizetype sep = t.indexOf(DecimalSeparator);
    QString digits;
    for (const QChar c : sep < 0 ? t : t.left(sep))
        if (c.isDigit())
            digits.append(c);
    return digits;
}

QString TNCustomFloatEdit::DecimalDigits() const
{
    const QString t = text();
    const qsizetype sep = t.indexOf(DecimalSeparator);
    QString digits;
    if (sep >= 0)
        for (const QChar c : t.mid(sep + 1))
            if (c.isDigit())
                digits.append(c);
    return digits;
}

QString TNCustomFloatEdit::GetDisplayFormat() const
{
    // The format uses C notation, the comma standing for grouping and the dot for decimals:
    // ",0.00" with thousands dots and two decimals.
    return (m_thousandDot ? QStringLiteral(",") : QString()) + QStringLiteral("0.") +
           QString(m_decimalSize, u'0');
}

void TNCustomFloatEdit::FormatValue()
{
    SetText(FormatText(NormalizedText(text()), m_decimalSize, m_thousandDot));
}

void TNCustomFloatEdit::focusInEvent(QFocusEvent *event)
{
    // Runs before the base handler, because setText drops any selection made there. It also clears
    // the modified flag, which is put back since removing dots is no change by the user.
    if (!FocusInSuppressed()) {
        QString t = text();
        t.remove(ThousandSeparator).remove(u' ');
        if (t != text()) {
            const bool modified = isModified();
            setText(t);
            setModified(modified);
        }
    }
    TNCustomEdit::focusInEvent(event);
}

void TNCustomFloatEdit::DoBeforeExit(bool &validate)
{
    // Formatted first, so the steps of the exit that follow see the final text.
    FormatValue();
    TNCustomEdit::DoBeforeExit(validate);
}

bool TNCustomFloatEdit::acceptChar(QChar key)
{
    const bool backspace = key == u'\b';
    if (!(key.isDigit() && key.unicode() < 128) && !backspace && key != DecimalSeparator &&
        !(m_negative && key == u'-'))
        return false;
    // The selection goes first, so the counts below see only what remains: an edit full of digits
    // and wholly selected still takes a new one.
    if (hasSelectedText()) {
        del();
        if (backspace)
            return false; // the selection was the deletion
    }
    const QString t = text();
    const int caret = cursorPosition();
    const qsizetype sep = t.indexOf(DecimalSeparator);
    if (key == DecimalSeparator) {
        if (m_wholeNumbers)
            return false;
        // A second comma is not inserted; the caret jumps behind the existing one, so typing
        // "12,5" over "12,00" moves on to the decimals.
        if (sep >= 0) {
            setCursorPosition(int(sep) + 1);
            return false;
        }
        // Refused directly before the minus, where it would give ",-5".
        return !(caret < t.size() && t.at(caret) == u'-');
    }
    if (key == u'-') {
        // Handled here in full, hence the false at the end: with a minus present the caret moves
        // behind it, otherwise one is inserted if only blanks stand left of the caret. In an empty
        // text caret + 2 would lie past the single "-", so it is capped at the text's length.
        const qsizetype minus = t.indexOf(u'-');
        if (minus >= 0) {
            setCursorPosition(int(minus) + 1);
        } else if (t.left(caret).trimmed().isEmpty()) {
            insert(QStringLiteral("-"));
            setCursorPosition(std::min(caret + 2, int(text().size())));
        }
        return false;
    }
    if (backspace)
        return true;
    // A caret directly before the comma still belongs to the integer part: in "12,34" position 2
    // is checked against the base size, position 3 against the decimal size.
    if (sep < 0 || caret <= sep)
        return countDigits(t, 0, sep < 0 ? t.size() : sep) < m_baseSize;
    return countDigits(t, sep + 1, t.size()) < (m_wholeNumbers ? 0 : m_decimalSize);
}

void TNCustomFloatEdit::keyPressEvent(QKeyEvent *event)
{
    if (isReadOnly()) { // the typing rules edit the text themselves
        TNCustomEdit::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    if ((key == Qt::Key_Backspace || key == Qt::Key_Delete) && !hasSelectedText()) {
        const QString t = text();
        const int caret = cursorPosition();
        const int sepPos = key == Qt::Key_Backspace ? caret - 1 : caret;
        // Deleting the comma takes the decimals with it. Otherwise "12,34" would turn into "1234",
        // a hundred times the value.
        if (sepPos >= 0 && sepPos < t.size() && t.at(sepPos) == DecimalSeparator) {
            setSelection(sepPos, int(t.size()) - sepPos);
            del();
            event->accept();
            return;
        }
    }
    // Keys that carry a control character as text, and Ctrl shortcuts such as copy and paste,
    // bypass the typing rules and go to the base handler.
    const bool typing = event->text().size() == 1 && key != Qt::Key_Return &&
                        key != Qt::Key_Enter && key != Qt::Key_Escape && key != Qt::Key_Tab &&
                        !(event->modifiers() & Qt::ControlModifier);
    if (typing && (event->text().at(0).isPrint() || key == Qt::Key_Backspace)) {
        const QChar c = key == Qt::Key_Backspace ? QChar(u'\b') : event->text().at(0);
        if (!acceptChar(c)) {
            event->accept();
            return;
        }
    }
    TNCustomEdit::keyPressEvent(event);
}

// --- TNFloatDBEdit --------------------------------------------------------------------------

TNFloatDBEdit::TNFloatDBEdit(QWidget *parent)
    : TNCustomFloatEdit(parent), m_link(
                                     this, [this] { DataChange(); }, [this] { updateReadOnly(); })
{
    setReadOnly(true);
    m_link.SetOnUpdateRecord([this] { UpdateRecord(); });
    DataChange(); // no field yet: the empty value's format
    updateReadOnly();
}

void TNFloatDBEdit::SetDataSet(TNQuery *dataSet)
{
    m_link.SetDataSet(dataSet);
    // The length limit is 40 characters whatever is bound; the digits are bounded by the base and
    // decimal sizes instead.
    SetMaxLength(DefaultMaxLength);
}

void TNFloatDBEdit::SetDataField(const QString &name)
{
    m_link.SetDataField(name);
    SetMaxLength(DefaultMaxLength);
}

void TNFloatDBEdit::SetReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    updateReadOnly();
}

void TNFloatDBEdit::updateReadOnly()
{
    const TNField *field = m_link.Field();
    // The form's own wish is kept apart in m_readOnly, so it survives the dataset's changes
    // between browsing and editing.
    setReadOnly(m_readOnly || !m_link.Editing() || !field || field->ReadOnly());
}

void TNFloatDBEdit::DataChange()
{
    TNField *field = m_link.Field();
    if (!field) {
        SetText(QString());
        FormatValue();
        return;
    }
    // Comes before GetDisplayFormat, which is built from the decimal size this call may change.
    applyFieldPrecision(*field);
    field->SetDisplayFormat(GetDisplayFormat());
    const bool canModify = !m_readOnly && !field->ReadOnly();
    // The plain value is shown only while the user can edit it; a read-only edit keeps the display
    // format even when entered.
    SetText(m_focused && canModify ? field->AsString() : field->DisplayText());
}

void TNFloatDBEdit::applyFieldPrecision(const TNField &field)
{
    // The column's digits before and after the comma bound the edit, as a text field's size
    // bounds a text edit (smaller sizes the form set stay); a column without decimals takes
    // whole numbers only.
    const bool integer = IsIntegerType(field.DataType());
    const int scale = integer ? 0 : std::max(field.Scale(), 0);
    int digits = field.Precision() > 0 ? field.Precision() - scale : 0;
    if (field.Precision() <= 0 && integer)
        digits = field.NumberLength();
    SetWholeNumbers(integer || (field.Precision() > 0 && scale == 0));
    if (digits <= 0)
        return;
    // A size differing from the one last applied here was set by the form. With 14 from the form
    // and a column of 8 digits the edit gets 8; a later column of 12 gives 12, since 14 is
    // remembered. If the form sets 5 in between, 5 becomes the new upper bound.
    if (BaseSize() != m_fieldBaseSize)
        m_formBaseSize = BaseSize(); // the form's own, or one it set since
    // The clamp keeps the result in the range SetBaseSize accepts, as it throws outside 1 to 16.
    m_fieldBaseSize = std::min(m_formBaseSize, std::clamp(digits, 1, 16));
    if (m_fieldBaseSize != BaseSize())
        SetBaseSize(m_fieldBaseSize);
    if (scale <= 0)
        return;
    if (DecimalSize() != m_fieldDecimalSize)
        m_formDecimalSize = DecimalSize();
    m_fieldDecimalSize = std::min(m_formDecimalSize, std::clamp(scale, 1, 8));
    if (m_fieldDecimalSize != DecimalSize())
        SetDecimalSize(m_fieldDecimalSize);
}

void TNFloatDBEdit::UpdateRecord()
{
    TNField *field = m_link.Field();
    if (!isModified() || !field || !m_link.Editing())
        return;
    // Outside the try block, because typedValue reports its own failures and a second message
    // would follow otherwise.
    const QVariant value = typedValue(*field);
    try {
        // Blank text clears the field. On the way out FormatValue has already turned a blank into
        // "0,00", so there it is written as zero.
        if (!value.isValid()) {
            field->Clear();
            FormatValue();
        } else if (field->DataType() == TNFieldType::Currency) {
            field->SetAsCurrency(value.value<TCurrency>());
        } else {
            field->SetValue(value);
        }
    } catch (const SilentAbort &) {
        throw;
    } catch (const std::exception &) {
        invalidValue(QStringLiteral("Valor inválido."));
    }
    // Reached only when the field took the value; after a refusal the change stays pending and is
    // tried again at the next exit.
    setModified(false);
}

QVariant TNFloatDBEdit::typedValue(const TNField &field)
{
    QVariant value;
    try {
        // Currency fields skip the double, which has no exact form for amounts such as 0,10.
        if (!text().trimmed().isEmpty())
            value = field.DataType() == TNFieldType::Currency
                        ? QVariant::fromValue(GetCurrencyValue())
                        : QVariant(GetValue());
    } catch (const std::exception &) {
        invalidValue(QStringLiteral("Valor inválido."));
    }
    if (!field.Holds(value))
        invalidValue(FieldOverflowMessage(field, this));
    return value;
}

void TNFloatDBEdit::invalidValue(const QString &message)
{
    // The text is selected after the pending events, which may still move focus or selection.
    // Abort then leaves by exception, so no caller continues with the refused value.
    ShowDialog(message, QStringLiteral("Atenção"), doOk, diInformation, dbDefault);
    FocusControlSafely(this);
    QCoreApplication::processEvents(); // the window's activation comes back first
    selectAll();
    Abort(); // the focus stays on the edit
}

void TNFloatDBEdit::focusInEvent(QFocusEvent *event)
{
    // Entering (not the focus put back while leaving): the field's plain value for editing.
    if (!FocusInSuppressed() && !IsFieldFocused() && !m_exiting) {
        // Set before DataChange, which chooses between the plain and the formatted value by it.
        m_focused = true;
        if (m_link.Field())
            DataChange();
    }
    TNCustomFloatEdit::focusInEvent(event);
}

void TNFloatDBEdit::DoBeforeExit(bool &validate)
{
    // Stays set after a failed exit until DoAfterExit of one that passes, so the focus coming back
    // does not reload the field over the text the user has to correct.
    m_exiting = true;
    // The formatting rewrites the text; the typed change stays pending for the write.
    const bool modified = isModified();
    try {
        FormatValue();
    } catch (const std::exception &) {
        invalidValue(QStringLiteral("Valor inválido."));
    }
    setModified(modified);
    // A value its column cannot hold is refused before the form's own checks see it.
    if (modified && m_link.Editing())
        if (const TNField *field = m_link.Field())
            typedValue(*field);
    // Skips the direct base class on purpose of order: its version would format the text again and
    // lose the modified flag just restored.
    TNCustomEdit::DoBeforeExit(validate);
}

void TNFloatDBEdit::DoAfterExit()
{
    TNCustomFloatEdit::DoAfterExit();
    // Must precede the flag resets and DataChange, which would replace the typed text with the
    // field's old value. If the write is refused, the exception leaves both flags set and the edit
    // still in its editing state.
    UpdateRecord();
    m_exiting = false;
    m_focused = false;
    if (m_link.Field())
        DataChange();
}

void TNFloatDBEdit::keyPressEvent(QKeyEvent *event)
{
    // Escape discards the typing by loading the field again, and is accepted here so it does not
    // travel on to the parent. Without a field it takes the normal path.
    if (event->key() == Qt::Key_Escape && m_link.Field()) {
        DataChange();
        selectAll();
        event->accept();
        return;
    }
    TNCustomFloatEdit::keyPressEvent(event);
}

/*
 * Holds a goods code in the fixed columns of a mask and straightens what was typed when the edit
 * is left. FormatCode() splits the text at the dot, pads both parts and lets placeCode() write the
 * digits back, which announces a single text change. DoBeforeExit() raises m_formattingOnExit
 * around that step, and DoRequestInfo() starts no lookup while it is up.
 */
#include "ui/edits/nmercedit.h"

#include "core/validation/nkeyprovider.h"

namespace {

QString digitsOf(const QString &text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits.append(c);
    return digits;
}

} // namespace

TNCustomMercEdit::TNCustomMercEdit(QWidget *parent) : TNCustomEditBtn(parent)
{
    SetEditMask(QStringLiteral("0000000.00000;1; "));
    SetMaxLength(13);
}

TNKeyProvider *TNCustomMercEdit::KeyProvider() const
{
    return m_provider;
}

void TNCustomMercEdit::SetKeyProvider(TNKeyProvider *provider)
{
    m_provider = provider;
}

void TNCustomMercEdit::SetAutoFormat(bool value)
{
    m_autoFormat = value;
    FormatCode();
}

bool TNCustomMercEdit::IsEmptyText() const
{
    QString t = EditText();
    t.remove(u'.');
    return t.trimmed().isEmpty();
}

// For "0001234.00001" this gives 1234, or 1 with `secondary`. Without a dot the whole text is the
// primary part and the secondary is 0.
int TNCustomMercEdit::GetCodeValue(bool secondary) const
{
    const QString t = EditText();
    const qsizetype dot = t.indexOf(u'.');
    const QString part =
        (secondary ? (dot < 0 ? QString() : t.mid(dot + 1)) : (dot < 0 ? t : t.left(dot)))
            .trimmed();
    return part.isEmpty() ? 0 : part.toInt();
}

void TNCustomMercEdit::FormatCode()
{
    if (IsEmpty())
        return;
    const QString t = EditText();
    const qsizetype dot = t.indexOf(u'.');
    QString primary = digitsOf(dot < 0 ? t : t.left(dot));
    QString secondary = digitsOf(dot < 0 ? QString() : t.mid(dot + 1));
    if (m_autoFormat) {
        // "12.3" becomes "0000012.00003" here. In the other branch blanks go to the outer sides,
        // so the digits stay next to the dot.
        primary = primary.rightJustified(PrimaryWidth, u'0');
        secondary = secondary.rightJustified(SecondaryWidth, u'0');
    } else {
        primary = primary.rightJustified(PrimaryWidth, u' ');
        secondary = secondary.leftJustified(SecondaryWidth, u' ');
    }
    placeCode(primary + u'.' + secondary);
}

// The input mask takes no blank where a digit is required, and setText would close such gaps
// up: every digit is put at its own position of the emptied mask instead.
void TNCustomMercEdit::placeCode(const QString &code)
{
    // Blocked so that listeners do not see the emptied or half-filled code, only the one
    // textChanged emitted at the end.
    const bool blocked = blockSignals(true);
    setText(QString());
    for (qsizetype i = 0; i < code.size(); ++i) {
        if (!code.at(i).isDigit())
            continue;
        // The padded code has one character for each mask position, so its index is also the
        // cursor position.
        setCursorPosition(int(i));
        deselect();
        insert(code.at(i));
    }
    setCursorPosition(0);
    blockSignals(blocked);
    setModified(false);
    emit textChanged(text());
}

bool TNCustomMercEdit::EnterPressed()
{
    if (!IsEmpty() || !OnButtonClick)
        return false;
    OnButtonClick(this);
    return true;
}

void TNCustomMercEdit::DoBeforeExit(bool &validate)
{
    // The exit asks for the info once, after the protocol.
    m_formattingOnExit = true;
    try {
        FormatCode();
    } catch (...) {
        // Left up after an exception, the flag would keep later lookups from firing.
        m_formattingOnExit = false;
        throw;
    }
    m_formattingOnExit = false;
    TNCustomEditBtn::DoBeforeExit(validate);
}

void TNCustomMercEdit::DoRequestInfo()
{
    // Comes before the focus test, so an emptied code loses its label even while it is focused.
    if (IsEmpty())
        SetInfoText(QString());
    if (!IsFieldFocused() && !m_formattingOnExit)
        FireRequestInfo();
}

/*
 * Translates a form's edit mask into Qt's mask language and reads values back out of what Qt
 * displays. InputMask() and ValueText() both walk the elements that translate() makes, so they
 * agree on which positions are literals and which take input. Nothing is cached: each of these
 * calls translates the mask part again, so changing the struct's fields takes effect at the next
 * call.
 */
#include "ui/edits/nmask.h"

#include <QStringList>

namespace {

// A literal found in this set goes to Qt behind a backslash, or Qt would read it as an
// instruction: a literal "0" becomes "\0", while "/" goes through as it is.
bool isQtMeta(QChar c)
{
    return QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}").contains(c);
}

// One Qt mask element per display position: its Qt text and whether it is a literal.
struct Element
{
    QString qt;
    bool literal;
};

QList<Element> translate(const QString &mask)
{
    QList<Element> elements;
    const auto literal = [&](QChar c) {
        elements.append({isQtMeta(c) ? QString(QLatin1Char('\\')) + c : QString(c), true});
    };
    for (qsizetype i = 0; i < mask.size(); ++i) {
        const QChar c = mask.at(i);
        switch (c.unicode()) {
        case '\\':
            if (i + 1 < mask.size())
                literal(mask.at(++i));
            break;
        case '!':
            break; // leading-blank trimming has no Qt counterpart
        case '<':
            // Both characters must be taken together: read singly, "<>" would switch to lower case
            // and then to upper case instead of ending the conversion.
            if (i + 1 < mask.size() && mask.at(i + 1) == QLatin1Char('>')) {
                elements.append({QStringLiteral("!"), false});
                ++i;
            } else {
                elements.append({QStringLiteral("<"), false});
            }
            break;
        case '>':
            elements.append({QStringLiteral(">"), false});
            break;
        case 'L':
            elements.append({QStringLiteral("A"), false});
            break;
        case 'l':
            elements.append({QStringLiteral("a"), false});
            break;
        case 'A':
            elements.append({QStringLiteral("N"), false});
            break;
        case 'a':
            elements.append({QStringLiteral("n"), false});
            break;
        case 'C':
            elements.append({QStringLiteral("X"), false});
            break;
        case 'c':
            elements.append({QStringLiteral("x"), false});
            break;
        case '0':
            elements.append({QStringLiteral("9"), false});
            break;
        case '9':
            elements.append({QStringLiteral("0"), false});
            break;
        case '#':
            elements.append({QStringLiteral("#"), false});
            break;
        case '_':
            literal(QLatin1Char(' '));
            break;
        default:
            literal(c);
            break;
        }
    }
    return elements;
}

// Case switches occupy no place in the display text, so ValueText() must pass over them without
// advancing its position.
bool isCaseSwitch(const Element &e)
{
    return !e.literal &&
           (e.qt == QLatin1String("<") || e.qt == QLatin1String(">") || e.qt == QLatin1String("!"));
}

} // namespace

// Parts that are missing keep the defaults, so "00/00" alone saves literals and uses "_" as its
// blank. The third part is not trimmed, because a space is a valid blank, as in "!99999-999;0; ".
TNEditMask TNEditMask::Parse(const QString &editMask)
{
    TNEditMask result;
    const QStringList parts = editMask.split(QLatin1Char(';'));
    result.mask = parts.value(0);
    if (parts.size() > 1)
        result.saveLiterals = parts.at(1).trimmed() != QLatin1String("0");
    if (parts.size() > 2 && !parts.at(2).isEmpty())
        result.blank = parts.at(2).at(0);
    return result;
}

QString TNEditMask::InputMask() const
{
    // Without this test an empty mask would come out as ";_" instead of as no mask.
    if (mask.isEmpty())
        return {};
    QString qt;
    for (const Element &e : translate(mask))
        qt += e.qt;
    return qt + QLatin1Char(';') + blank;
}

QString TNEditMask::ValueText(const QString &displayText) const
{
    if (mask.isEmpty())
        return displayText;
    QString value;
    qsizetype pos = 0;
    for (const Element &e : translate(mask)) {
        if (isCaseSwitch(e))
            continue;
        if (pos >= displayText.size())
            break;
        const QChar c = displayText.at(pos++);
        if (e.literal) {
            if (saveLiterals)
                value += c;
        } else {
            value += c == blank ? QLatin1Char(' ') : c;
        }
    }
    // Only blanks at the end go; one in the middle stays as a space. With "!99999-999;0; " the
    // display text "01310-1  " is first read as "013101  " and ends as "013101".
    while (value.endsWith(QLatin1Char(' ')))
        value.chop(1);
    return value;
}

bool TNEditMask::IsBlank(const QString &displayText) const
{
    // Works on a copy without literals, since the slashes of an untouched "__/__/____" would
    // otherwise count as content.
    TNEditMask inputOnly = *this;
    inputOnly.saveLiterals = false;
    return inputOnly.ValueText(displayText).trimmed().isEmpty();
}

QString TNEditMask::EditText(const QString &displayText) const
{
    QString text = displayText;
    if (!mask.isEmpty())
        text.replace(blank, QLatin1Char(' '));
    return text;
}

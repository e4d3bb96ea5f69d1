/*
 * Text helpers built on a few shared rules. Trim() defines what counts as blank, and through
 * IsBlank() it decides which items SplitText() drops; GetToken() and SplitToVarArray() inherit
 * that. Comparisons use either the ASCII-only folding below, which leaves accented letters alone,
 * or Qt's Unicode upper-casing, so two functions can disagree on accented text. Nothing is kept
 * between calls except constants built on first use.
 */
#include "core/common/nprocs.h"

namespace {
QChar asciiUpper(QChar c)
{
    // ASCII letters differ by 32 between cases: "a" is 97 and "A" is 65.
    return c >= QLatin1Char('a') && c <= QLatin1Char('z') ? QChar(c.unicode() - 32) : c;
}
QChar asciiLower(QChar c)
{
    return c >= QLatin1Char('A') && c <= QLatin1Char('Z') ? QChar(c.unicode() + 32) : c;
}
QString asciiUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        c = asciiUpper(c);
    return out;
}
} // namespace

QString Trim(const QString &text)
{
    // Both loops stop where start meets end, so a text of blanks only gives an empty result.
    qsizetype start = 0, end = text.size();
    while (start < end && text.at(start).unicode() <= 0x20)
        ++start;
    while (end > start && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(start, end - start);
}

int CountChar(const QString &text, QChar ch)
{
    return int(text.count(ch));
}

bool HasChar(const QString &text, QChar ch)
{
    return text.contains(ch);
}

int CountLines(const QString &text)
{
    // Counts CR alone: "a\r\nb" gives 1, and text broken only by LF gives 0.
    return int(text.count(QLatin1Char('\r')));
}

void SplitText(const QString &text, QChar separator, QStringList &list)
{
    list.clear();
    for (const QString &item : text.split(separator))
        if (!IsBlank(item))
            list << item;
}

QString GetToken(const QString &text, QChar separator, int index)
{
    QStringList items;
    SplitText(text, separator, items);
    // The index is 0-based and counts only the items SplitText() kept: in "a;;b" index 1 is "b". A
    // negative or too large index gives an empty text.
    return items.value(index);
}

void JoinText(const QStringList &list, QChar separator, QString &text)
{
    JoinTextStr(list, QString(separator), text);
}

void JoinTextStr(const QStringList &list, const QString &separator, QString &text)
{
    text += list.join(separator);
}

bool ListContainsText(const QString &text, const QStringList &list)
{
    // Both sides are trimmed and folded in ASCII, so " abc " matches "ABC", but "ã" does not match
    // "Ã".
    const QString wanted = asciiUpper(Trim(text));
    for (const QString &item : list)
        if (asciiUpper(Trim(item)) == wanted)
            return true;
    return false;
}

QVariantList ListToVarArray(const QStringList &list)
{
    QVariantList out;
    for (const QString &item : list)
        out << item;
    return out;
}

QVariantList SplitToVarArray(const QString &text, QChar separator)
{
    QStringList items;
    SplitText(text, separator, items);
    return ListToVarArray(items);
}

bool ContainsText(const QString &subText, const QString &text)
{
    // A blank `subText` becomes empty, and an empty text is contained in any text, so the result
    // is then true.
    return asciiUpper(Trim(text)).contains(asciiUpper(Trim(subText)));
}

bool StartsText(const QString &text, const QString &prefix)
{
    // An empty prefix gives false, unlike the usual startsWith().
    return !prefix.isEmpty() && text.size() >= prefix.size() &&
           text.left(prefix.size()).compare(prefix, Qt::CaseInsensitive) == 0;
}

bool EndsWithChar(const QString &text, QChar ch)
{
    // The empty check must come first, as back() needs at least one character.
    return !text.isEmpty() && text.back() == ch;
}

bool IsBlank(const QString &text)
{
    return Trim(text).isEmpty();
}

bool SameTextNoSpaces(const QString &a, const QString &b)
{
    // Removes only U+0020, so tabs still count, and folds accented letters too, unlike
    // ListContainsText().
    return RemoveSpaces(a).toUpper() == RemoveSpaces(b).toUpper();
}

bool EqualStr(const QString &a, const QString &b)
{
    return a == b;
}

QString Capitalize(const QString &text)
{
    if (text.isEmpty())
        return text;
    QString out = Trim(text);
    // Letters after the first are lowered, in later words too: "ANA MARIA" gives "Ana maria".
    // Accented letters keep their case.
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] = i == 0 ? asciiUpper(out.at(i)) : asciiLower(out.at(i));
    return out;
}

QString ZeroPadLeft(const QString &text, int width)
{
    return PadWithChar(text, QLatin1Char('0'), width, false);
}

QString PadWithChar(const QString &text, QChar ch, int width, bool padRight)
{
    // "42" at width 5 misses 3 characters and becomes "00042" through ZeroPadLeft(). A text
    // already wide enough is returned whole, never cut.
    const int missing = width - int(text.size());
    if (missing <= 0)
        return text;
    const QString pad(missing, ch);
    return padRight ? text + pad : pad + text;
}

QString AlignLeftText(const QString &text, int width)
{
    const int w = std::max(width, 2);
    const int a = std::min(int(text.size()), w);
    // With "abc" and width 10, w is 10 and a is 3, so 6 blanks follow and the result has 9
    // characters.
    return Trim(text) + QString(std::max(w - a - 1, 0), QLatin1Char(' '));
}

QString AlignRightText(const QString &text, int width)
{
    const int w = std::max(width, 2);
    const int a = std::min(int(text.size()), w);
    return QString(std::max(w - a - 1, 0), QLatin1Char(' ')) + Trim(text);
}

QString CenterText(const QString &text, int width)
{
    const int w = std::max(width, 2);
    const int a = std::min(int(text.size()), w);
    QString out(w, QLatin1Char(' '));
    // With "abc" and width 10 the start is 5 - 1 = 4, so the text fills positions 4 to 6. A text
    // longer than the width starts at 0 and loses its end.
    const int start = std::max(w / 2 - a / 2, 0); // 0-based form of W div 2 - A div 2 + 1
    for (int i = 0; i < a && start + i < w; ++i)
        out[start + i] = text.at(i);
    return out;
}

QString AlignInWidth(const QString &text, int width, int alignment)
{
    switch (alignment) {
    case 1:
        return AlignRightText(text, width);
    case 2:
        return CenterText(text, width);
    // Any value other than 1 or 2 aligns left.
    default:
        return AlignLeftText(text, width);
    }
}

QString DoubleQuoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString LineBreaksToBlanks(const QString &text)
{
    QString out = text;
    // Each character is replaced on its own, so CR LF becomes two blanks and the length stays the
    // same.
    out.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out;
}

QString AlphaNumOnly(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
            (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
            (c >= QLatin1Char('a') && c <= QLatin1Char('z')))
            out += c;
    return out;
}

QString DigitsOnly(const QString &text)
{
    QString out;
    for (const QChar c : text)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            out += c;
    return out;
}

QString RemoveSpaces(const QString &text)
{
    QString out = text;
    out.remove(QLatin1Char(' '));
    return out;
}

QString RemoveAccents(const QString &text)
{
    // The two strings are matched by position and must keep equal lengths: a letter added to one
    // needs its plain form at the same place in the other.
    static const QString from = QStringLiteral("àèìòùâêîôûãõáéíóúçäëïöüÀÈÌÒÙÂÊÎÔÛÃÕÁÉÍÓÚÇÄËÏÖÜ");
    static const QString to = QStringLiteral("aeiouaeiouaoaeioucaeiouAEIOUAEIOUAOAEIOUCAEIOU");
    QString out = text;
    for (QChar &c : out) {
        const qsizetype i = from.indexOf(c);
        if (i >= 0)
            c = to.at(i);
    }
    return out;
}

QString NormalizeForSearch(const QString &text)
{
    // "São Paulo" becomes "SAOPAULO". Both the stored text and the search term must pass through
    // here to compare equal.
    return Trim(RemoveAccents(RemoveSpaces(text)).toUpper());
}

QString VersionText(int number)
{
    const QString digits = QString::number(number);
    if (digits.size() <= 1)
        return digits;
    QStringList parts;
    for (const QChar c : digits)
        parts << QString(c);
    return parts.join(QLatin1Char('.'));
}

QVariant MeasureLines(int kind, const QStringList &lines)
{
    // Returns early because the lookup below needs at least one line. The type follows `kind`:
    // text for 1 and 3, a number otherwise.
    if (lines.isEmpty())
        return kind == 1 || kind == 3 ? QVariant(QString()) : QVariant(0);
    qsizetype best = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const bool longer = lines.at(i).size() > lines.at(best).size();
        const bool shorter = lines.at(i).size() < lines.at(best).size();
        // Strict comparisons keep the earlier line on a tie. For "ab", "abcd", "a", kind 0 gives 4
        // and kind 3 gives "a".
        if ((kind <= 1 && longer) || (kind >= 2 && shorter))
            best = i;
    }
    if (kind == 1 || kind == 3)
        return lines.at(best);
    return int(lines.at(best).size());
}

const QLocale &BrazilLocale()
{
    static const QLocale locale(QLocale::Portuguese, QLocale::Brazil);
    return locale;
}

QString FormatDateTimeText(const QString &format, bool upper, const QDateTime &value)
{
    const QString text = BrazilLocale().toString(value, format);
    return upper ? BrazilLocale().toUpper(text) : text;
}

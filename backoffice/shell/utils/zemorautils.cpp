/*
 * Implements the text, list, rounding, document and goods-code helpers of the back-office forms.
 * WrapText splits a text into words, lets placeWord build the lines and passes them to AlignText,
 * while FitText cuts what PadText returns. Rounding works on the exact decimal digits of the
 * number rather than on binary arithmetic. IsValidIE picks a state's routine from a table. These
 * functions work on their arguments alone, except FormatMercCode, which uses and restores a shared
 * parameter query.
 */
#include "shell/utils/zemorautils.h"

#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "shell/modules/dm_params.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace {

constexpr QChar Blank = u' ';

QChar padChar(QChar pad)
{
    return pad.isNull() ? Blank : pad;
}

// Justifies by widening blanks: from the second position on, every blank found gets a second
// one and both are skipped; at the end the walk starts again.
QString justify(const QString &text, int width)
{
    // Trimming guarantees that the first and last characters are not blanks, so the walk can start
    // at position 1 and widens only gaps between words.
    QString s = Trim(text);
    qsizetype i = 1;
    // Without the test for a blank, a single word shorter than the width would loop forever.
    while (s.size() < width && s.contains(Blank)) {
        if (i >= s.size())
            i = 1;
        if (s.at(i) == Blank) {
            s.insert(i, Blank);
            // Skips the new blank as well; otherwise the same gap would take all the widening.
            i += 2;
        } else {
            ++i;
        }
    }
    return s;
}

// Appends a word to the lines being wrapped: a word longer than the width is cut into pieces of
// the width, each on a line of its own.
void placeWord(QString word, int width, TArrayFormat &lines)
{
    // The caller must supply at least one line. The loop ends once the rest fits the width, so the
    // rest is never empty: 8 characters at width 4 give one piece here and 4 for the code below.
    while (word.size() > width) {
        if (!lines.last().isEmpty())
            lines.append(QString());
        lines.last() = word.left(width);
        word.remove(0, width);
    }
    // The line already ends in the blank that separates it from this word, so the sum is the true
    // length. After a cut the line is full and the rest moves to a new one.
    if (lines.last().size() + word.size() > width)
        lines.append(QString());
    // The blank after the word is not counted against the width, so a line can be one longer than
    // the width until WrapText trims it.
    lines.last() += word + Blank;
}

// The exact decimal digits of |value| rounded half up at `decimals` places: "123.45".
QString roundedMagnitude(double value, int decimals)
{
    // A double has at most 309 integer and 1074 fractional decimal digits.
    char buffer[1500];
    // 1100 places cover every fractional digit a double can have, so the text is exact and not
    // itself rounded. The longest result, 309 + 1 + 1100 characters, fits the buffer.
    const auto res = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                   std::chars_format::fixed, 1100);
    QString exact = QString::fromLatin1(buffer, res.ptr - buffer);
    const qsizetype point = exact.indexOf(u'.');
    // The first dropped digit decides. For 1.005 at two places the stored value begins 1.00499, so
    // the digit is 4 and the result 1.00. `decimals` must stay below 1100 for this index to exist.
    const bool up = exact.at(point + 1 + decimals) >= u'5';
    QString digits = exact.left(point) + exact.mid(point + 1, decimals);
    if (up) {
        // Carries by hand: trailing nines become zeros and the digit before them goes up, "199" to
        // "200". If all are nines a 1 is put in front, "999" to "1000".
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits.at(i) == u'9'; --i)
            digits[i] = u'0';
        if (i >= 0)
            digits[i] = QChar(digits.at(i).unicode() + 1);
        else
            digits.prepend(u'1');
    }
    // Counted from the end, so the point is still right after a carry has added a digit: "1000" at
    // two places becomes "10.00".
    if (decimals > 0)
        digits.insert(digits.size() - decimals, u'.');
    return digits;
}

bool isCode(const QString &code)
{
    // Equality means that no character had to be dropped. Length is not limited, and leading zeros
    // are accepted.
    return !code.isEmpty() && DigitsOnly(code) == code;
}

} // namespace

QString MultiReplace(QString &text, const QStringList &oldTexts, const QStringList &newTexts)
{
    const qsizetype count = std::min(oldTexts.size(), newTexts.size());
    // Pairs run one after another on the same text, so a later pair also replaces what an earlier
    // one put in. An empty old text is skipped because QString would match it at every position.
    for (qsizetype i = 0; i < count; ++i)
        if (!oldTexts.at(i).isEmpty())
            text.replace(oldTexts.at(i), newTexts.at(i), Qt::CaseInsensitive);
    return text;
}

void WrapText(const QString &text, int width, int mode, TArrayFormat &lines)
{
    width = std::max(width, 1);
    // The added blank ends the last word, which the loop below stores only on meeting a blank.
    QString work = (mode == 4 ? text : Trim(text)) + Blank;
    work.remove(u'\r');
    work.remove(u'\n');

    // placeWord relies on a last line being there, and a text without words comes back as this one
    // empty line.
    lines = TArrayFormat{QString()};
    QString word;
    bool leading = mode == 4; // mode 4: the first word keeps its leading blanks
    for (const QChar c : std::as_const(work)) {
        if (c != Blank) {
            word += c;
            leading = false;
        } else if (leading) {
            // Leading blanks join the first word, so they count towards its width and can be cut
            // with it. A run of blanks between words adds nothing, because the word is empty by
            // then.
            word += c;
        } else if (!word.isEmpty()) {
            placeWord(word, width, lines);
            word.clear();
        }
    }
    if (mode == 4)
        return;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = Trim(lines.at(i));
        // The last line of a justified text keeps its natural spacing. `line` is both source and
        // result here, which works because AlignText does not read its text again after writing
        // the result.
        if (mode != 3 || i < lines.size() - 1)
            AlignText(line, width, mode, line, false);
        lines[i] = line;
    }
}

void AlignText(const QString &text, int width, int mode, QString &result, bool pad)
{
    const int length = int(text.size());
    // From here on width - length is positive, as the blank counts below need. The length is that
    // of the untrimmed text, so outer blanks can keep a text from being aligned.
    if (length >= width) {
        result = text;
        return;
    }
    switch (mode) {
    case 0:
        result = Trim(text);
        if (pad)
            result = PadWithChar(result, Blank, width, true);
        break;
    case 1:
        result = QString(width - length, Blank) + text;
        break;
    case 2:
        result = QString((width - length) / 2, Blank) + text;
        if (pad)
            result = PadWithChar(result, Blank, width, true);
        break;
    case 3:
        result = justify(text, width);
        break;
    default:
        result = text;
    }
}

namespace {

// Widths of fixed-width texts count characters: a character outside the BMP (a surrogate pair)
// is one, as it is one byte of a Windows-1252 record.
qsizetype indexAfterCharacters(const QString &text, qsizetype count)
{
    // Returns a position in UTF-16 units. In an emoji followed by "bcd", two characters end at
    // index 3, since the emoji takes two units. A lone surrogate counts as one character, and a
    // count beyond the text gives its end.
    qsizetype i = 0;
    for (; i < text.size() && count > 0; ++i, --count)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    return i;
}

int characterCount(const QString &text)
{
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count)
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
    return count;
}

} // namespace

void PadText(const QString &text, int width, int mode, QString &result, QChar pad)
{
    const int missing = width - characterCount(text);
    if (missing <= 0 || mode < 0 || mode > 2) {
        result = text;
        return;
    }
    const QChar c = padChar(pad);
    // In mode 1 the left side gets the odd character: 3 missing means 2 left and 1 right.
    if (mode == 0)
        result = text + QString(missing, c);
    else if (mode == 2)
        result = QString(missing, c) + text;
    else
        result = QString(missing - missing / 2, c) + text + QString(missing / 2, c);
}

void FitText(const QString &text, int width, int mode, QString &result, QChar pad)
{
    PadText(text, width, mode, result, pad);
    const int count = characterCount(result);
    // PadText stops exactly at the width, so only a text that was already longer gets here. A
    // negative width cuts nothing.
    if (count > width && width >= 0) {
        if (mode == 0)
            result.truncate(indexAfterCharacters(result, width));
        else if (mode == 2)
            result.remove(0, indexAfterCharacters(result, count - width));
    }
}

void FitTextStr(const QString &text, int width, int mode, QString &result, const QString &pad)
{
    const int missing = width - int(text.size());
    result = text;
    if (mode < 0 || mode > 2)
        return;
    // Even steps of mode 1 go to the left, odd ones to the right. An empty pad adds nothing and
    // leaves the text short.
    for (int i = 0; i < missing; ++i) {
        if (mode == 0 || (mode == 1 && i % 2 == 1))
            result += pad;
        else
            result.prepend(pad);
    }
    if (result.size() > width && width >= 0) {
        if (mode == 0)
            result.truncate(width);
        else if (mode == 2)
            result = result.right(width);
    }
}

void ZeroPad(const QString &text, int length, QString &result)
{
    result = ZeroPadLeft(text, std::max(length, 0));
}

void ExtractDigits(const QString &text, QString &result)
{
    result = DigitsOnly(text);
}

void RemoveChars(const QString &text, const QString &chars, QString &result)
{
    // `text` and `result` must be different strings: clearing the result first would empty the
    // text before it is read.
    result.clear();
    for (const QChar c : text)
        if (!chars.contains(c))
            result += c;
}

bool InCommaList(const QString &value, const QString &list)
{
    // Items are compared exactly, with their blanks and case. An empty list splits into one empty
    // item, so an empty value is found in it.
    return list.split(u',').contains(value);
}

double RoundDecimals(int decimals, bool round, double value)
{
    // Infinity and NaN have no decimal digits or point for roundedMagnitude to work on.
    if (!std::isfinite(value))
        return value;
    // Keeps the digit index within the 1100 places produced, even with the extra place used for
    // cutting; negative counts act as 0.
    decimals = std::clamp(decimals, 0, 1000);
    QString text;
    if (round) {
        text = roundedMagnitude(value, decimals);
    } else {
        // 2.4599 cut to two places becomes "2.460" and then "2.46"; 7.9 with none becomes "7.9"
        // and then "7".
        text = roundedMagnitude(value, decimals + 1);
        text.chop(decimals > 0 ? 1 : 2); // the extra place, and the point when no decimals
    }
    const double magnitude = text.toDouble();
    // Only the magnitude was rounded, so negative ties also move away from zero: -2.5 gives -3.
    return std::signbit(value) ? -magnitude : magnitude;
}

bool IsValidCPF(const QString &text)
{
    if (text.size() != 11 || DigitsOnly(text) != text)
        return false;
    const auto d = [&](int i) { return text.at(i).unicode() - u'0'; };
    // A remainder of 0 or 1 would give 11 or 10, which is no single digit, so both give 0.
    const auto digit = [](int sum) {
        const int r = sum % 11;
        return r > 1 ? 11 - r : 0;
    };
    int s1 = 0, s2 = 0;
    for (int i = 0; i < 9; ++i) {
        s1 += d(i) * (10 - i);
        s2 += d(i) * (11 - i);
    }
    const int first = digit(s1);
    // The first check digit enters the second sum with weight 2. For eight zeros and a 1 the first
    // sum is 2, giving 9; the second is 3 + 18 = 21, remainder 10, giving 1.
    const int second = digit(s2 + 2 * first);
    return first == d(9) && second == d(10);
}

bool IsValidCNPJ(const QString &text)
{
    if (text.size() != 14)
        return false;
    // Explicit ranges admit only ASCII characters, and letters only in the first twelve places, as
    // the last two are check digits.
    for (int i = 0; i < 14; ++i) {
        const QChar c = text.at(i);
        const bool digit = c >= u'0' && c <= u'9';
        const bool letter = c >= u'A' && c <= u'Z';
        if (!digit && !(letter && i < 12))
            return false;
    }
    // Modulus 11 over the characters' values: the code minus 48 (a digit its own value, "A" 17).
    static constexpr int weights[] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    const auto d = [&](int i) { return text.at(i).unicode() - u'0'; };
    const auto digit = [](int sum) {
        const int r = sum % 11;
        return r == 0 || r == 1 ? 0 : 11 - r;
    };
    // The first sum skips the leading 6 of the weights, the second uses all thirteen and includes
    // the first check digit as typed. A leading "A" adds 17 * 5 = 85 to the first and 17 * 6 = 102
    // to the second.
    int s1 = 0, s2 = 0;
    for (int i = 0; i < 12; ++i)
        s1 += d(i) * weights[i + 1];
    for (int i = 0; i < 13; ++i)
        s2 += d(i) * weights[i];
    return digit(s1) == d(12) && digit(s2) == d(13);
}

bool IsValidIE(const QString &text, const QString &uf)
{
    // This test and the one for a blank registration come before the state lookup, so both pass
    // even with an unknown state.
    if (text.compare(QLatin1String("ISENTO"), Qt::CaseInsensitive) == 0)
        return true;
    const QString ie = RemoveSpaces(text);
    if (ie.isEmpty())
        return true;
    using Check = bool (*)(const QString &);
    static const struct
    {
        const char *uf;
        Check check;
    } states[] = {
        {"AC", IsValidIE_AC}, {"AL", IsValidIE_AL}, {"AP", IsValidIE_AP}, {"AM", IsValidIE_AM},
        {"BA", IsValidIE_BA}, {"CE", IsValidIE_CE}, {"DF", IsValidIE_DF}, {"ES", IsValidIE_ES},
        {"GO", IsValidIE_GO}, {"MA", IsValidIE_MA}, {"MT", IsValidIE_MT}, {"MS", IsValidIE_MS},
        {"MG", IsValidIE_MG}, {"PA", IsValidIE_PA}, {"PB", IsValidIE_PB}, {"PR", IsValidIE_PR},
        {"PE", IsValidIE_PE}, {"PI", IsValidIE_PI}, {"RJ", IsValidIE_RJ}, {"RN", IsValidIE_RN},
        {"RS", IsValidIE_RS}, {"RO", IsValidIE_RO}, {"RR", IsValidIE_RR}, {"SC", IsValidIE_SC},
        {"SP", IsValidIE_SP}, {"SE", IsValidIE_SE}, {"TO", IsValidIE_TO},
    };
    // The table is in upper case, so "sp" finds "SP"; blanks around the state are not removed and
    // would prevent a match.
    const QString state = uf.toUpper();
    for (const auto &s : states)
        if (state == QLatin1String(s.uf))
            return s.check(ie);
    return false;
}

QString BuildKeyFilter(const TNStringList &list, const QString &firstField,
                       const QString &secondField)
{
    QString filter;
    // Splitting yields at least one item, so an empty list or a stray comma ends in the exception
    // below and not in an empty filter.
    const QStringList items = Trim(list.GetText()).split(u',');
    for (const QString &item : items) {
        const qsizetype point = item.indexOf(u'.');
        const QString primary = Trim(item.left(point < 0 ? item.size() : point));
        const QString secondary = point < 0 ? QString() : Trim(item.mid(point + 1));
        // The codes go into the filter as text, not as parameters, so nothing but digits may pass.
        // A missing point leaves the second code empty and fails too.
        if (!isCode(primary) || !isCode(secondary))
            throw std::runtime_error(QStringLiteral("Código de mercadoria inválido: \"%1\".")
                                         .arg(Trim(item))
                                         .toStdString());
        filter += u'(' + firstField + QLatin1String(" = ") + primary + QLatin1String(") AND (") +
                  secondField + QLatin1String(" = ") + secondary + QLatin1String(") OR ");
    }
    // Removes the last " OR " but keeps the bracket before it. AND binds tighter than OR, so the
    // pairs need no brackets of their own; the outer ones let the filter be combined with other
    // conditions.
    filter.chop(4);
    return QLatin1String("( ") + filter + QLatin1String(") ");
}

QString FormatMercCode(int primary, int secondary, int unit)
{
    const QString unitParam = QStringLiteral("TPAR_UNIDADE_FK_PK");
    TNQuery &query = *DM_PARAMS->QRY_GERAL_EMPRESA_;
    // Must be read before the parameter is overwritten, as it is what the query is reopened with.
    const QVariant previous = query.ParamValue(unitParam);
    const bool otherUnit = query.Active() && previous.toInt() != unit;
    if (otherUnit)
        query.Close();
    if (!query.Active()) {
        query.SetParam(unitParam, unit);
        query.Open();
    }
    // Kept in a variable because reopening for the previous unit replaces the row. Any value but
    // "N", an empty one included, shows the secondary code.
    const bool withSecondary =
        query.FieldByName(QStringLiteral("TPAR_USA_CODIGO_SEC"))->AsString() != QLatin1String("N");
    // A query that was closed on entry is not closed again and stays open for `unit`.
    if (otherUnit) {
        query.Close();
        query.SetParam(unitParam, previous);
        query.Open();
    }
    return withSecondary ? QStringLiteral("%1.%2").arg(primary).arg(secondary)
                         : QString::number(primary);
}

/*
 * Validates text typed by a user: numbers, percentages, dates, lengths and single key presses.
 * Number parsing goes through TextToFloat with one shared Brazilian locale, except the integer
 * check, and date parsing goes through TextToDate. The Is... functions return true for acceptable
 * text, while the ...Fails functions return true for a violation, and several of those let blank
 * text through. Message texts are loaded separately, on first use, and then kept.
 */
#include "core/validation/ndbvalidtext.h"

#include "core/clock.h"
#include "core/common/ni18n.h"

#include <QLocale>

#include <algorithm>

namespace {

const QLocale &brazil()
{
    static const QLocale locale = [] {
        QLocale l(QLocale::Portuguese, QLocale::Brazil);
        // Makes "1.234,5" fail to parse, while "1234,5" gives 1234.5. Callers that want to
        // tolerate thousands separators must strip them first.
        l.setNumberOptions(QLocale::RejectGroupSeparator);
        return l;
    }();
    return locale;
}

NDBValidTexts loadTexts()
{
    const Ti18n table(QStringLiteral("NDBVALID"));
    NDBValidTexts t;
    t.SNotValidInteger = table.Get(QStringLiteral("SNotValidInteger"));
    t.SNotEmpty = table.Get(QStringLiteral("SNotEmpty"));
    t.SNotZero = table.Get(QStringLiteral("SNotZero"));
    t.SNotNegative = table.Get(QStringLiteral("SNotNegative"));
    t.SInvalidPerc = table.Get(QStringLiteral("SInvalidPerc"));
    t.SNotExist = table.Get(QStringLiteral("SNotExist"));
    t.SUnique = table.Get(QStringLiteral("SUnique"));
    t.SInvalidDate = table.Get(QStringLiteral("SInvalidDate"));
    t.SInvalidDateRange = table.Get(QStringLiteral("SInvalidDateRange"));
    t.SInvalidLength = table.Get(QStringLiteral("SInvalidLength"));
    t.SHaveSpace = table.Get(QStringLiteral("SHaveSpace"));
    t.SHeaderMsg = table.Get(QStringLiteral("SHeaderMsg"));
    t.SFileNotExists = table.Get(QStringLiteral("SFileNotExists"));
    return t;
}

QString withoutChar(QString text, QChar c)
{
    text.remove(c);
    return text;
}

bool isBlank(const QString &text)
{
    return text.trimmed().isEmpty();
}

// Not blank and not a number accepted by `accept`.
template <typename Accept> bool numberFails(const QString &text, Accept accept)
{
    // Blank text passes here, so a field that must be filled needs its own check.
    if (isBlank(text))
        return false;
    bool ok = false;
    const double value = TextToFloat(text, &ok);
    return !ok || !accept(value);
}

} // namespace

const NDBValidTexts &DBValidTexts()
{
    // Loaded once, on the first call; later calls return the same strings for the life of the
    // process.
    static const NDBValidTexts texts = loadTexts();
    return texts;
}

QString InvalidLengthText(int maxLength)
{
    QString text = DBValidTexts().SInvalidLength;
    return text.replace(QLatin1String("%d"), QString::number(maxLength));
}

double TextToFloat(const QString &text, bool *ok)
{
    return brazil().toDouble(text.trimmed(), ok);
}

// Reads day/month or day/month/year, taking the current year when none is given. ok is written
// unconditionally, so it must not be null.
QDate TextToDate(const QString &text, bool *ok)
{
    *ok = false;
    const QStringList parts = text.trimmed().split(QLatin1Char('/'));
    if (parts.size() < 2 || parts.size() > 3)
        return {};
    int numbers[3] = {0, 0, Clock::today().year()};
    for (int i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        // Rejects empty parts as in "1//2024", as well as signs and inner spaces. The
        // four-character cap also keeps toInt far from overflow.
        if (part.isEmpty() || part.size() > 4 ||
            !std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); }))
            return {};
        numbers[i] = part.toInt();
    }
    // Places a one- or two-digit year in the hundred years starting 50 years before today. If
    // today is in 2024, base is 1974 and its century 1900: "80" becomes 1980, while "30" becomes
    // 1930, falls below base and moves to 2030.
    if (parts.size() == 3 && parts.at(2).size() <= 2) {
        const int base = Clock::today().year() - 50;
        numbers[2] += base / 100 * 100;
        if (numbers[2] < base)
            numbers[2] += 100;
    }
    // QDate rejects impossible combinations such as 31/02, so ranges need no check above.
    const QDate date(numbers[2], numbers[1], numbers[0]);
    *ok = date.isValid();
    return *ok ? date : QDate();
}

bool IsDateText(const QString &text)
{
    bool ok = false;
    TextToDate(text, &ok);
    return ok;
}

bool IsFloatText(const QString &text)
{
    bool ok = false;
    TextToFloat(text, &ok);
    return ok;
}

bool IsPositiveNumber(const QString &text)
{
    bool ok = false;
    const double value = TextToFloat(text, &ok);
    return ok && value > 0;
}

bool IsPercentText(const QString &text)
{
    bool ok = false;
    const double value = TextToFloat(text, &ok);
    return ok && value > 0 && value <= 100;
}

bool IsNonNegativeNumber(const QString &text)
{
    bool ok = false;
    const double value = TextToFloat(text, &ok);
    return ok && value >= 0;
}

bool IsDayOfMonth(const QString &text)
{
    bool ok = false;
    const double value = TextToFloat(text, &ok);
    // "5,0" counts as a whole day, "5,5" does not.
    return ok && value == double(qint64(value)) && value >= 1 && value <= 31;
}

// Replaces a disallowed key with the null character: kind 0 admits digits, 1 unaccented letters, 2
// both. Any other kind filters nothing, and character 8, backspace, is let through so that editing
// still works.
void FilterKey(int kind, QChar &key)
{
    if (kind < 0 || kind > 2 || key == QChar(8))
        return;
    const bool digit = key >= QLatin1Char('0') && key <= QLatin1Char('9');
    const bool letter = (key >= QLatin1Char('A') && key <= QLatin1Char('Z')) ||
                        (key >= QLatin1Char('a') && key <= QLatin1Char('z'));
    const bool passes =
        (kind == 0 && digit) || (kind == 1 && letter) || (kind == 2 && (digit || letter));
    if (!passes)
        key = QChar();
}

// Negative numbers fail as well as zero. Separators and percent signs are removed first, so
// "1.234%" is tested as 1234.
bool ZeroCheckFails(const QString &text)
{
    const QString plain =
        withoutChar(withoutChar(text, brazil().groupSeparator().at(0)), QLatin1Char('%'));
    return numberFails(plain, [](double v) { return v > 0; });
}

bool NegativeCheckFails(const QString &text)
{
    const QString plain =
        withoutChar(withoutChar(text, brazil().groupSeparator().at(0)), QLatin1Char('%'));
    return numberFails(plain, [](double v) { return v >= 0; });
}

// Only the percent sign is stripped, so text with a thousands separator fails. Blank text passes.
bool PercentCheckFails(const QString &text, TPercentRange range)
{
    return numberFails(withoutChar(text, QLatin1Char('%')), [range](double v) {
        switch (range) {
        case TPercentRange::AboveZero:
            return v > 0 && v <= 100;
        case TPercentRange::FromZero:
            return v >= 0 && v <= 100;
        case TPercentRange::FromMinus100:
            return v >= -100 && v <= 100;
        }
        return false;
    });
}

// Unlike the other numeric checks, blank text fails here, as do decimals and values outside the
// int range.
bool IntegerCheckFails(const QString &text)
{
    bool ok = false;
    text.trimmed().toInt(&ok);
    return !ok;
}

bool SpacesCheckFails(const QString &text)
{
    return text.contains(QLatin1Char(' '));
}

bool LengthCheckFails(const QString &text, int maxLength)
{
    // Requires the exact length, counting surrounding spaces; a maxLength below 1 turns the check
    // off.
    return maxLength >= 1 && !isBlank(text) && text.size() != maxLength;
}

bool DateRangeFails(const QString &startText, const QString &endText)
{
    bool startOk = false;
    bool endOk = false;
    const QDate start = TextToDate(startText, &startOk);
    const QDate end = TextToDate(endText, &endOk);
    // Unreadable or missing dates do not fail here, and neither do equal ones; only a start after
    // the end does.
    return startOk && endOk && start > end;
}

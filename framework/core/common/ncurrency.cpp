/*
 * Keeps amounts exact by working on integers scaled by 10,000: sums, products and roundings are
 * computed in 128 bits and then narrowed through one range check that throws. Both text notations
 * go through a single parser that returns its outcome, so the raising and the non-raising entry
 * points accept the same texts. A double is rounded directly when the result is clear, and
 * otherwise passes through that parser as decimal text.
 */
#include "core/common/ncurrency.h"

#include <QLocale>
#include <QVariant>

#include <cmath>
#include <mutex>

namespace {
using Wide = __int128;

// Indexed by the number of decimals dropped or missing, 0 to 4, so checkDecimals must run before
// an index is computed from a caller's argument.
constexpr qint64 kPow10[] = {1, 10, 100, 1000, 10000};

[[noreturn]] void overflow()
{
    throw ECurrencyError(QStringLiteral("Valor fora do limite de moeda."));
}

[[noreturn]] void badText(QStringView text)
{
    throw ECurrencyError(QStringLiteral("\"%1\" não é um valor válido.").arg(text.toString()));
}

// The lowest qint64 is refused as well, which keeps the range symmetric: a result that passed here
// can be negated.
qint64 checked(Wide v)
{
    if (v > std::numeric_limits<qint64>::max() || v <= std::numeric_limits<qint64>::min())
        overflow();
    return qint64(v);
}

// n / d rounded half away from zero (d > 0).
Wide divRound(Wide n, Wide d)
{
    // Division cuts towards zero and the remainder takes the sign of n: -25 / 10 gives q = -2 and
    // r = -5, and 2 * 5 >= 10 moves the result to -3.
    const Wide q = n / d;
    const Wide r = n % d;
    if (2 * (r < 0 ? -r : r) >= d)
        return n < 0 ? q - 1 : q + 1;
    return q;
}

void checkDecimals(int decimals)
{
    if (decimals < 0 || decimals > TCurrency::Decimals)
        throw ECurrencyError(
            QStringLiteral("Número de casas decimais inválido: %1.").arg(decimals));
}

enum class Parsed { Ok, Bad, Overflow };

// Digits with an optional sign, `group` separating thousands (0: none) and `point` before the
// decimals. Decimals past the fourth are rounded when `roundExtra`, refused otherwise. A
// well-formed amount outside the range is Overflow, whatever its length.
Parsed parse(QStringView text, QChar group, QChar point, bool roundExtra, qint64 *out)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    // One more than the largest whole part that fits. Past it the digits are no longer
    // accumulated, so a text of any length cannot overflow `units`, but they are still checked for
    // form.
    constexpr Wide kUnitsCap = Wide(std::numeric_limits<qint64>::max()) / TCurrency::Scale + 1;
    Wide units = 0;
    bool tooLarge = false;
    int intDigits = 0;
    int groupDigits = -1; // digits since the last separator; -1 before any separator
    for (; i < text.size() && text[i] != point; ++i) {
        const QChar c = text[i];
        if (c.unicode() >= u'0' && c.unicode() <= u'9') {
            if (!tooLarge) {
                units = units * 10 + (c.unicode() - u'0');
                tooLarge = units > kUnitsCap;
            }
            ++intDigits;
            if (groupDigits >= 0 && ++groupDigits > 3)
                return Parsed::Bad;
        } else if (!group.isNull() && c == group) {
            // The first separator needs one to three digits before it, and later ones exactly
            // three since the last: "1.234.567" passes, "1234.567" and ".123" do not.
            if (intDigits == 0 || (groupDigits >= 0 && groupDigits != 3) ||
                (groupDigits < 0 && intDigits > 3))
                return Parsed::Bad;
            groupDigits = 0;
        } else {
            return Parsed::Bad;
        }
    }
    // The last group must be complete too: with "." as separator, "1.234" is 1234 but "1.23" is
    // refused rather than read as a decimal.
    if (groupDigits >= 0 && groupDigits != 3)
        return Parsed::Bad;
    Wide fraction = 0;
    int fracDigits = 0;
    int roundDigit = -1;
    if (i < text.size()) { // the decimal point
        ++i;
        // A lone point is no amount, though one side may be missing: "5," reads as 5 and ",5" as
        // 0,5.
        if (i == text.size() && intDigits == 0)
            return Parsed::Bad;
        for (; i < text.size(); ++i) {
            const QChar c = text[i];
            if (c.unicode() < u'0' || c.unicode() > u'9')
                return Parsed::Bad;
            if (fracDigits < TCurrency::Decimals) {
                fraction = fraction * 10 + (c.unicode() - u'0');
                ++fracDigits;
            } else if (!roundExtra) {
                return Parsed::Bad;
            } else if (roundDigit < 0) {
                // The fifth decimal alone decides the rounding; later ones are only checked to be
                // digits.
                roundDigit = c.unicode() - u'0';
            }
        }
    }
    // Catches empty and blank texts and a sign with nothing after it.
    if (intDigits == 0 && fracDigits == 0)
        return Parsed::Bad;
    // Reported only now, when the whole text is known to be well formed; a long text with a stray
    // letter is Bad.
    if (tooLarge)
        return Parsed::Overflow;
    // Scales up the decimals that were not given: "12,5" has fraction 5 and one digit, so 120000 +
    // 5 * 1000 = 125000.
    Wide scaled = units * TCurrency::Scale + fraction * kPow10[TCurrency::Decimals - fracDigits];
    // Done before the sign is applied, so that it rounds away from zero: "-0.00005" becomes -1
    // scaled.
    if (roundDigit >= 5)
        ++scaled;
    if (negative)
        scaled = -scaled;
    if (scaled > std::numeric_limits<qint64>::max() || scaled <= std::numeric_limits<qint64>::min())
        return Parsed::Overflow;
    *out = qint64(scaled);
    return Parsed::Ok;
}

TCurrency parseOrRaise(QStringView text, QChar group, QChar point, bool roundExtra)
{
    qint64 scaled = 0;
    switch (parse(text, group, point, roundExtra, &scaled)) {
    case Parsed::Ok:
        return TCurrency::FromScaled(scaled);
    // overflow() does not return, so this case cannot run into the next one.
    case Parsed::Overflow:
        overflow();
    case Parsed::Bad:
        break;
    }
    badText(text);
}
} // namespace

ECurrencyError::ECurrencyError(const QString &message) : std::runtime_error(message.toStdString())
{
}

TCurrency TCurrency::FromUnits(qint64 units)
{
    return FromScaled(checked(Wide(units) * Scale));
}

TCurrency TCurrency::FromDouble(double value)
{
    // Rounded from the shortest decimal text that reads back as the same double, so that 0.285
    // (stored as 0.28499999...) gives 0,285 and 1.00005 gives 1,0001, as the value was written.
    const double scaled = value * Scale;
    // Written as a negation because a comparison with NaN is false.
    if (!(std::fabs(scaled) < 0x1p63)) // NaN and infinities too
        overflow();
    // Below 2^40 the product is within 2^-13 of the exact one: away from a half, rounding it
    // directly gives the same as the decimal text, at a fraction of the cost.
    if (std::fabs(scaled) < 0x1p40) {
        const double frac = std::fabs(scaled - std::trunc(scaled));
        // The margin of 1e-3 is wider than the 2^-13 error. 0.285 scales to about 2850 and is
        // rounded here; 1.00005 scales to about 10000.5, too close to a half, and goes on to the
        // text.
        if (std::fabs(frac - 0.5) > 1e-3)
            return FromScaled(qint64(std::round(scaled)));
    }
    qint64 out = 0;
    // Format 'f' avoids an exponent, which the parser would refuse.
    if (parse(QString::number(value, 'f', QLocale::FloatingPointShortest), QChar(), u'.', true,
              &out) != Parsed::Ok)
        overflow();
    return FromScaled(out);
}

TCurrency TCurrency::FromText(const QString &text)
{
    return parseOrRaise(text, u'.', u',', false);
}

TCurrency TCurrency::FromSqlText(QStringView text)
{
    return parseOrRaise(text, QChar(), u'.', true);
}

bool TCurrency::TryFromText(const QString &text, TCurrency *out)
{
    // Parsed into a local, so that *out keeps its value on failure.
    qint64 scaled = 0;
    if (parse(text, u'.', u',', false, &scaled) != Parsed::Ok)
        return false;
    *out = FromScaled(scaled);
    return true;
}

bool TCurrency::TryFromSqlText(QStringView text, TCurrency *out)
{
    qint64 scaled = 0;
    if (parse(text, QChar(), u'.', true, &scaled) != Parsed::Ok)
        return false;
    *out = FromScaled(scaled);
    return true;
}

QString TCurrency::ToText(int decimals, bool thousands) const
{
    checkDecimals(decimals);
    // Rounded in 128 bits: the largest amounts round past the range but still have a text.
    const Wide step = kPow10[Decimals - decimals];
    // With two decimals the step is 100: 1234,5678 is 12345678 scaled and becomes 12345700, shown
    // as "1.234,57".
    const Wide r = divRound(m_scaled, step) * step;
    const Wide a = r < 0 ? -r : r;
    QString units = QString::number(qint64(a / Scale));
    if (thousands)
        for (qsizetype pos = units.size() - 3; pos > 0; pos -= 3)
            units.insert(pos, u'.');
    // The sign comes from the rounded value, so -0,004 with two decimals gives "0,00" without a
    // minus.
    QString out = r < 0 ? QStringLiteral("-") + units : units;
    if (decimals > 0) {
        // Padded to four digits before the cut: 0,05 leaves 500, which becomes "0500" and then
        // "05".
        const QString frac =
            QStringLiteral("%1").arg(qint64(a % Scale), Decimals, 10, QLatin1Char('0'));
        out += u',' + frac.left(decimals);
    }
    return out;
}

QString TCurrency::ToSqlText() const
{
    // Adding 1 before negating avoids overflow for the lowest qint64, which FromScaled lets in
    // unchecked.
    const quint64 a = m_scaled < 0 ? quint64(-(m_scaled + 1)) + 1 : quint64(m_scaled);
    return (m_scaled < 0 ? QStringLiteral("-") : QString()) + QString::number(a / Scale) + u'.' +
           QStringLiteral("%1").arg(a % Scale, Decimals, 10, QLatin1Char('0'));
}

TCurrency TCurrency::Round(int decimals) const
{
    checkDecimals(decimals);
    const qint64 step = kPow10[Decimals - decimals];
    // Rounding can leave the range: Max().Round(0) raises, while ToText(0) still gives its text.
    return FromScaled(checked(divRound(m_scaled, step) * step));
}

TCurrency TCurrency::Trunc(int decimals) const
{
    checkDecimals(decimals);
    const qint64 step = kPow10[Decimals - decimals];
    // Needs no range check, since cutting never increases the magnitude.
    return FromScaled(m_scaled / step * step);
}

TCurrency TCurrency::Percent(TCurrency percent) const
{
    // Both factors carry Scale, so one Scale is divided out along with the 100: 5 percent of 200
    // is 2000000 * 50000 / 1000000 = 100000, that is 10.
    return FromScaled(checked(divRound(Wide(m_scaled) * percent.m_scaled, Wide(Scale) * 100)));
}

TCurrency TCurrency::MulCurrency(TCurrency factor) const
{
    return FromScaled(checked(divRound(Wide(m_scaled) * factor.m_scaled, Scale)));
}

TCurrency TCurrency::operator-() const
{
    return FromScaled(checked(-Wide(m_scaled)));
}

TCurrency TCurrency::operator+(TCurrency other) const
{
    return FromScaled(checked(Wide(m_scaled) + other.m_scaled));
}

TCurrency TCurrency::operator-(TCurrency other) const
{
    return FromScaled(checked(Wide(m_scaled) - other.m_scaled));
}

TCurrency TCurrency::operator*(qint64 factor) const
{
    // The factor is a plain integer, so the product keeps its scale and needs no rounding.
    return FromScaled(checked(Wide(m_scaled) * factor));
}

void RegisterCurrencyMetaType()
{
    // Qt refuses a second converter for the same pair of types with a warning, hence the single
    // registration.
    static std::once_flag once;
    std::call_once(once, [] {
        QMetaType::registerConverter<TCurrency, double>(&TCurrency::ToDouble);
        QMetaType::registerConverter<TCurrency, QString>(&TCurrency::ToSqlText);
        QMetaType::registerConverter<TCurrency, qlonglong>(
            [](const TCurrency &c) { return qlonglong(c.Round(0).Scaled() / TCurrency::Scale); });
        QMetaType::registerConverter<TCurrency, int>(
            [](const TCurrency &c) { return int(c.Round(0).Scaled() / TCurrency::Scale); });
    });
}

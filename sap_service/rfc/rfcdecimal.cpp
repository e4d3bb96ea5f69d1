/*
 * Does the decimal arithmetic and formatting on the raw integer of TCurrency, which counts
 * ten-thousandths, so no floating point is involved.
 */
#include "sap_service/rfc/rfcdecimal.h"

namespace RfcDecimal {

namespace {
// n / d rounded half away from zero (d > 0).
__int128 divRound(__int128 n, __int128 d)
{
    const __int128 q = n / d;
    const __int128 r = n % d;
    if ((r < 0 ? -r : r) * 2 >= d)
        return n < 0 ? q - 1 : q + 1;
    return q;
}

__int128 pow10(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}
} // namespace

QString toXml(TCurrency value)
{
    const std::int64_t raw = value.Scaled();
    const bool negative = raw < 0;
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose magnitude
    // does not fit a signed integer.
    const quint64 abs = negative ? quint64(0) - quint64(raw) : quint64(raw);
    QString text = QString::number(abs / 10000);
    // Padding keeps the zeros after the point: raw 500 gives "0500", then "05", hence "0.05".
    QString fraction = QStringLiteral("%1").arg(abs % 10000, 4, 10, QLatin1Char('0'));
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (!fraction.isEmpty())
        text += QLatin1Char('.') + fraction;
    if (negative)
        text.prepend(QLatin1Char('-'));
    return text;
}

// 10 × 0.45 / 100 to 2 places: 100000 × 4500 = 450000000, divided by 10^6 × 100 is 4.5, rounded to
// 5, scaled to 500, which is 0.05.
TCurrency mulDiv(TCurrency a, TCurrency b, std::int64_t divisor, int decimals)
{
    // a.raw × b.raw carries 8 decimals: round to `decimals`, then scale back to 4.
    const __int128 rounded =
        divRound(__int128(a.Scaled()) * b.Scaled(), pow10(8 - decimals) * divisor);
    const __int128 scaled = rounded * pow10(4 - decimals);
    if (scaled > TCurrency::Max().Scaled() || scaled < TCurrency::Min().Scaled())
        throw ECurrencyError(QStringLiteral("Valor fora do limite de moeda."));
    return TCurrency::FromScaled(std::int64_t(scaled));
}

} // namespace RfcDecimal

// State registrations: one check per state. Each works on the digits of the registration only.
#include "shell/utils/zemorautils.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The registration's digits, d(1) the leftmost.
class Digits
{
public:
    explicit Digits(const QString &text) : m_text(DigitsOnly(text)) {}
    int Count() const { return int(m_text.size()); }
    int d(int position) const { return m_text.at(position - 1).unicode() - u'0'; }
    // d(from) d(from + 1) ... read as one number.
    int Number(int from, int count) const { return m_text.mid(from - 1, count).toInt(); }
    bool StartsWith(const char *prefix) const { return m_text.startsWith(QLatin1String(prefix)); }
    QString Mid(int from, int count) const { return m_text.mid(from - 1, count); }
    void PadTo(int count) { m_text = ZeroPadLeft(m_text, count); }
    // The digits from position `from` on, each times its weight.
    int Sum(int from, std::initializer_list<int> weights) const
    {
        int sum = 0;
        for (const int w : weights)
            sum += d(from++) * w;
        return sum;
    }

private:
    QString m_text;
};

// 0 for a remainder of 0 or 1, else 11 - remainder.
int elevenMinus(int sum)
{
    const int r = sum % 11;
    return r < 2 ? 0 : 11 - r;
}

// 11 - remainder, 10 giving 0 and 11 giving 1.
int wrapping(int sum)
{
    const int v = 11 - sum % 11;
    return v == 10 ? 0 : v == 11 ? 1 : v;
}

// The last decimal digit of the remainder.
int lastDigit(int sum)
{
    return sum % 11 % 10;
}

constexpr std::initializer_list<int> NineToTwo = {9, 8, 7, 6, 5, 4, 3, 2};

// Nine digits, one of the prefixes (none: any), weights 9 to 2 and the eleven-minus rule.
bool nineDigits(const QString &text, std::initializer_list<const char *> prefixes = {})
{
    const Digits d(text);
    if (d.Count() != 9)
        return false;
    if (prefixes.size() > 0 && std::none_of(prefixes.begin(), prefixes.end(),
                                            [&](const char *p) { return d.StartsWith(p); }))
        return false;
    return elevenMinus(d.Sum(1, NineToTwo)) == d.d(9);
}

// Thirteen digits with two eleven-minus check digits (AC and DF).
bool thirteenDigits(const QString &text)
{
    const Digits d(text);
    if (d.Count() != 13)
        return false;
    const int first = elevenMinus(d.Sum(1, {4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2}));
    const int second = elevenMinus(d.Sum(1, {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3}) + 2 * first);
    return first == d.d(12) && second == d.d(13);
}

// Registrations the state tax offices issue besides the layouts above.

// BA, 9 digits: the modulus is 11 when d2 is 6, 7 or 9, else 10; each digit is M - (S mod M), a
// result above 9 giving 0. d9 first (8 to 2 on d1-d7), then d8 (9 to 3 on d1-d7 and 2 on d9).
bool bahiaNineDigits(const Digits &d)
{
    if (d.Count() != 9)
        return false;
    const int modulus = d.d(2) == 6 || d.d(2) == 7 || d.d(2) == 9 ? 11 : 10;
    const auto digit = [modulus](int sum) {
        const int v = modulus - sum % modulus;
        return v > 9 ? 0 : v;
    };
    const int ninth = digit(d.Sum(1, {8, 7, 6, 5, 4, 3, 2}));
    return ninth == d.d(9) && digit(d.Sum(1, {9, 8, 7, 6, 5, 4, 3}) + 2 * ninth) == d.d(8);
}

// PE e-Fisco, 9 digits: d8 by 8 to 2 on d1-d7, d9 by 9 to 2 on d1-d8, both eleven-minus.
bool pernambucoEFisco(const Digits &d)
{
    return d.Count() == 9 && elevenMinus(d.Sum(1, {8, 7, 6, 5, 4, 3, 2})) == d.d(8) &&
           elevenMinus(d.Sum(1, NineToTwo)) == d.d(9);
}

// RO since 2000, 14 digits: d14 by 6 5 4 3 2 9 8 7 6 5 4 3 2 on d1-d13, wrapping.
bool rondoniaFourteenDigits(const Digits &d)
{
    return d.Count() == 14 &&
           wrapping(d.Sum(1, {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == d.d(14);
}

// RN, 10 digits beginning 20: d10 is (S x 10) mod 11 of 10 to 2 on d1-d9, 10 giving 0.
bool rioGrandeDoNorteTenDigits(const Digits &d)
{
    if (d.Count() != 10 || !d.StartsWith("20"))
        return false;
    const int v = d.Sum(1, {10, 9, 8, 7, 6, 5, 4, 3, 2}) * 10 % 11;
    return (v == 10 ? 0 : v) == d.d(10);
}

// SP rural producer: "P" and 12 digits; d9 is the last digit of (1 3 4 5 6 7 8 10 on d1-d8)
// mod 11; d10-d12 are not checked.
bool saoPauloRuralProducer(const QString &text)
{
    if (!text.startsWith(QLatin1Char('P'), Qt::CaseInsensitive))
        return false;
    const Digits d(text.mid(1));
    return d.Count() == 12 && lastDigit(d.Sum(1, {1, 3, 4, 5, 6, 7, 8, 10})) == d.d(9);
}

} // namespace

bool IsValidIE_AC(const QString &text)
{
    return thirteenDigits(text);
}

bool IsValidIE_AL(const QString &text)
{
    return nineDigits(text);
}

bool IsValidIE_AP(const QString &text)
{
    const Digits d(text);
    if (d.Count() != 9 || !d.StartsWith("03"))
        return false;
    const int n = d.Number(1, 8);
    int p = 0, f = 0;
    if (n > 3000000 && n <= 3017000) {
        p = 5;
    } else if (n > 3017000 && n <= 3019022) {
        p = 9;
        f = 1;
    }
    int digit = 11 - (p + d.Sum(1, NineToTwo)) % 11;
    if (digit == 10)
        digit = 0;
    else if (digit == 11)
        digit = f;
    return digit == d.d(9);
}

bool IsValidIE_AM(const QString &text)
{
    return nineDigits(text);
}

bool IsValidIE_BA(const QString &text)
{
    const Digits d(text);
    if (bahiaNineDigits(d))
        return true;
    if (d.Count() != 8)
        return false;
    const int modulus = d.d(1) == 6 || d.d(1) == 7 || d.d(1) == 9 ? 11 : 10;
    const auto digit = [modulus](int sum) {
        const int v = modulus - sum % modulus;
        return v > 9 ? 0 : v;
    };
    const int eighth = digit(d.Sum(1, {7, 6, 5, 4, 3, 2}));
    if (eighth != d.d(8))
        return false;
    return digit(d.Sum(1, {8, 7, 6, 5, 4, 3}) + 2 * eighth) == d.d(7);
}

bool IsValidIE_CE(const QString &text)
{
    return nineDigits(text);
}

bool IsValidIE_DF(const QString &text)
{
    return thirteenDigits(text);
}

bool IsValidIE_ES(const QString &text)
{
    return nineDigits(text, {"00", "08"});
}

bool IsValidIE_GO(const QString &text)
{
    const Digits d(text);
    if (d.Count() != 9 || !(d.StartsWith("10") || d.StartsWith("11") || d.StartsWith("15")))
        return false;
    const int r = d.Sum(1, NineToTwo) % 11;
    int digit = 11 - r;
    if (r == 0) {
        digit = 0;
    } else if (r == 1) {
        const int n = d.Number(1, 8);
        digit = n >= 10103105 && n <= 10119997 ? 1 : 0;
    }
    return digit == d.d(9);
}

bool IsValidIE_MA(const QString &text)
{
    return nineDigits(text, {"12"});
}

bool IsValidIE_MT(const QString &text)
{
    Digits d(text);
    if (d.Count() > 11)
        return false;
    d.PadTo(11);
    return elevenMinus(d.Sum(1, {3, 2, 9, 8, 7, 6, 5, 4, 3, 2})) == d.d(11);
}

bool IsValidIE_MS(const QString &text)
{
    return nineDigits(text, {"28"});
}

bool IsValidIE_MG(const QString &text)
{
    const Digits d(text);
    if (d.Count() != 13)
        return false;
    int t = 0;
    int position = 1;
    for (const int w : {1, 2, 1, 1, 2, 1, 2, 1, 2, 1, 2}) {
        const int product = d.d(position++) * w;
        t += product + (product >= 10 ? product / 10 : 0);
    }
    const int first = (10 - t % 10) % 10;
    if (first != d.d(12))
        return false;
    return elevenMinus(d.Sum(1, {3, 2, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2})) == d.d(13);
}

bool IsValidIE_PA(const QString &text)
{
    return nineDigits(text, {"15"});
}

bool IsValidIE_PB(const QString &text)
{
    return nineDigits(text, {"16"});
}

bool IsValidIE_PR(const QString &text)
{
    const Digits d(text);
    if (d.Count() != 10)
        return false;
    const int first = elevenMinus(d.Sum(1, {3, 2, 7, 6, 5, 4, 3, 2}));
    const int second = elevenMinus(d.Sum(1, {4, 3, 2, 7, 6, 5, 4, 3}) + 2 * first);
    return first == d.d(9) && second == d.d(10);
}

bool IsValidIE_PE(const QString &text)
{
    const Digits d(text);
    if (pernambucoEFisco(d))
        return true;
    if (d.Count() != 14 || !d.StartsWith("18"))
        return false;
    return wrapping(d.Sum(1, {5, 4, 3, 2, 1, 9, 8, 7, 6, 5, 4, 3, 2})) == d.d(14);
}

bool IsValidIE_PI(const QString &text)
{
    return nineDigits(text);
}

bool IsValidIE_RJ(const QString &text)
{
    const Digits d(text);
    if (d.Count() != 8 || !(d.d(1) == 1 || d.d(1) >= 7))
        return false;
    return elevenMinus(d.Sum(1, {2, 7, 6, 5, 4, 3, 2})) == d.d(8);
}

bool IsValidIE_RN(const QString &text)
{
    const Digits d(text);
    if (rioGrandeDoNorteTenDigits(d))
        return true;
    if (d.Count() != 9 || !d.StartsWith("20") || d.d(3) > 3)
        return false;
    return elevenMinus(d.Sum(1, NineToTwo)) == d.d(9);
}

bool IsValidIE_RS(const QString &text)
{
    const Digits d(text);
    if (d.Count() != 10)
        return false;
    const int prefix = d.Number(1, 3);
    if (prefix < 1 || prefix > 467)
        return false;
    return elevenMinus(d.Sum(1, {2, 9, 8, 7, 6, 5, 4, 3, 2})) == d.d(10);
}

bool IsValidIE_RO(const QString &text)
{
    const Digits d(text);
    if (rondoniaFourteenDigits(d))
        return true;
    if (d.Count() != 9)
        return false;
    return wrapping(d.Sum(4, {6, 5, 4, 3, 2})) == d.d(9);
}

bool IsValidIE_RR(const QString &text)
{
    const Digits d(text);
    if (d.Count() != 9)
        return false;
    return d.Sum(1, {1, 2, 3, 4, 5, 6, 7, 8}) % 9 == d.d(9);
}

bool IsValidIE_SC(const QString &text)
{
    return nineDigits(text);
}

bool IsValidIE_SP(const QString &text)
{
    if (saoPauloRuralProducer(text))
        return true;
    const Digits d(text);
    if (d.Count() != 12)
        return false;
    return lastDigit(d.Sum(1, {1, 3, 4, 5, 6, 7, 8, 10})) == d.d(9) &&
           lastDigit(d.Sum(1, {3, 2, 10, 9, 8, 7, 6, 5, 4, 3, 2})) == d.d(12);
}

bool IsValidIE_SE(const QString &text)
{
    return nineDigits(text);
}

bool IsValidIE_TO(const QString &text)
{
    const Digits d(text);
    // Nine digits (no type digits): 9 to 2 on d1-d8, eleven-minus.
    if (d.Count() == 9 && elevenMinus(d.Sum(1, NineToTwo)) == d.d(9))
        return true;
    if (d.Count() != 11 || !InCommaList(d.Mid(3, 2), QStringLiteral("01,02,03,99")))
        return false;
    return elevenMinus(d.Sum(1, {9, 8}) + d.Sum(5, {7, 6, 5, 4, 3, 2})) == d.d(11);
}

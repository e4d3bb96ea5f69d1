#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <compare>
#include <concepts>
#include <limits>
#include <stdexcept>

// Raised for a text that is not an amount and for a result outside TCurrency's range.
class ECurrencyError : public std::runtime_error
{
public:
    explicit ECurrencyError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A fixed-point amount with four decimal places: the value times 10,000 in 64 bits. Every
// operation checks its range (ECurrencyError), nothing wraps. Rounding is half away from zero.
class TCurrency
{
public:
    static constexpr qint64 Scale = 10000;
    static constexpr int Decimals = 4;

    constexpr TCurrency() = default;
    constexpr TCurrency(int units) : m_scaled(qint64(units) * Scale) {}
    // No silent cut of a binary fraction: FromDouble rounds, and says so.
    template <std::floating_point T> TCurrency(T) = delete;
    static constexpr TCurrency FromScaled(qint64 scaled)
    {
        TCurrency c;
        c.m_scaled = scaled;
        return c;
    }
    static TCurrency FromUnits(qint64 units);
    // Rounded half away from zero to four decimals, from the shortest decimal text of `value`
    // (1.00005 gives 1,0001 though its double is below it); NaN, infinities and values out of
    // range raise.
    static TCurrency FromDouble(double value);
    // Brazilian text: optional sign, "." thousands separators (in groups of three), "," before at
    // most four decimals ("1.234,5600", "-0,01", "12"). Blanks around are ignored.
    static TCurrency FromText(const QString &text);
    // SQL text: optional sign, digits, "." before the decimals ("1234.56", "-0.0001"); more than
    // four decimals are rounded. Blanks around are ignored.
    static TCurrency FromSqlText(QStringView text);
    // The same, without raising: false (and *out untouched) when the text is not an amount.
    static bool TryFromText(const QString &text, TCurrency *out);
    static bool TryFromSqlText(QStringView text, TCurrency *out);

    static constexpr TCurrency Max() { return FromScaled(std::numeric_limits<qint64>::max()); }
    static constexpr TCurrency Min() { return FromScaled(std::numeric_limits<qint64>::min() + 1); }

    constexpr qint64 Scaled() const { return m_scaled; }
    double ToDouble() const { return double(m_scaled) / Scale; }
    // Brazilian text with `decimals` places (0..4, rounded) and optional thousands separators.
    QString ToText(int decimals = 2, bool thousands = true) const;
    // SQL text with four decimals and "." ("1234.5600", "-0.0100").
    QString ToSqlText() const;

    // Rounded to `decimals` places (0..4).
    TCurrency Round(int decimals) const;
    // Cut to `decimals` places (0..4), towards zero.
    TCurrency Trunc(int decimals) const;
    // `percent` percent of this amount, rounded to four decimals: value × percent / 100.
    TCurrency Percent(TCurrency percent) const;
    // This amount × `factor`, rounded to four decimals (a quantity or rate with decimals).
    TCurrency MulCurrency(TCurrency factor) const;

    TCurrency operator-() const;
    TCurrency operator+(TCurrency other) const;
    TCurrency operator-(TCurrency other) const;
    TCurrency operator*(qint64 factor) const;
    template <std::floating_point T> // MulCurrency or Percent: one stated rounding
    TCurrency operator*(T) const = delete;
    TCurrency &operator+=(TCurrency other) { return *this = *this + other; }
    TCurrency &operator-=(TCurrency other) { return *this = *this - other; }
    TCurrency &operator*=(qint64 factor) { return *this = *this * factor; }
    friend constexpr auto operator<=>(TCurrency, TCurrency) = default;
    friend constexpr bool operator==(TCurrency, TCurrency) = default;

private:
    qint64 m_scaled = 0;
};

Q_DECLARE_METATYPE(TCurrency)

// Registers TCurrency's QVariant conversions (double, QString as SQL text, qlonglong and int
// rounded to units); done once, on first use of a currency field or parameter.
void RegisterCurrencyMetaType();

#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string>

// Error of the service: carries the Portuguese message that goes into the log.
class EServico : public std::runtime_error
{
public:
    explicit EServico(const QString &mensagem) : std::runtime_error(mensagem.toStdString()) {}
    QString mensagem() const { return QString::fromUtf8(what()); }
};

// Fixed-point currency with four decimal places (the sums of the service never use floating
// point equality).
class Currency
{
public:
    constexpr Currency() = default;
    static constexpr Currency fromRaw(std::int64_t dezMilesimos)
    {
        Currency c;
        c.m_raw = dezMilesimos;
        return c;
    }
    // Rounded half away from zero to four decimals.
    static Currency fromDouble(double valor);
    // Exact decimal text with "." as separator ("12.5", "-0.0001"); throws EServico on bad text.
    static Currency fromDecimalText(const QString &texto);

    constexpr std::int64_t raw() const { return m_raw; }
    double toDouble() const { return double(m_raw) / 10000.0; }
    // Four decimals with "." ("12.5000"): for SQL parameters bound as numeric text.
    QString toString() const;

    constexpr Currency operator+(Currency o) const { return fromRaw(m_raw + o.m_raw); }
    constexpr Currency operator-(Currency o) const { return fromRaw(m_raw - o.m_raw); }
    constexpr Currency &operator+=(Currency o)
    {
        m_raw += o.m_raw;
        return *this;
    }
    constexpr Currency &operator-=(Currency o)
    {
        m_raw -= o.m_raw;
        return *this;
    }
    constexpr auto operator<=>(const Currency &) const = default;

private:
    std::int64_t m_raw = 0;
};

// The value rounded (not cut) to `casas` decimal places, as printf's "%*.*f" rounds it.
double PTrunc(double valor, int casas);

// A decimal text of the store database: its first "." becomes the decimal comma, then the text is
// read with "," as the decimal separator (no thousands separator). Throws EServico when the text
// does not convert, e.g. "1.234.50".
Currency PConvertStrToCurr(const QString &texto);

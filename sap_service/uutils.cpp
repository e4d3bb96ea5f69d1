#include "sap_service/uutils.h"

#include <cmath>

namespace {

// Reads [sign] digits [sep digits] exactly, rounding beyond four decimals half away from zero.
bool lerDecimal(const QString &entrada, QChar separador, std::int64_t *raw)
{
    const QString texto = entrada.trimmed();
    int i = 0;
    bool negativo = false;
    if (i < texto.size() && (texto[i] == u'-' || texto[i] == u'+')) {
        negativo = texto[i] == u'-';
        ++i;
    }
    std::int64_t inteiro = 0;
    int digitosInteiros = 0;
    while (i < texto.size() && texto[i].isDigit()) {
        if (inteiro > (INT64_MAX / 10000 - 9) / 10)
            return false;
        inteiro = inteiro * 10 + texto[i].digitValue();
        ++i;
        ++digitosInteiros;
    }
    std::int64_t fracao = 0;
    int digitosFracao = 0;
    bool arredondaCima = false;
    if (i < texto.size() && texto[i] == separador) {
        ++i;
        while (i < texto.size() && texto[i].isDigit()) {
            if (digitosFracao < 4)
                fracao = fracao * 10 + texto[i].digitValue();
            else if (digitosFracao == 4)
                arredondaCima = texto[i].digitValue() >= 5;
            ++digitosFracao;
            ++i;
        }
    }
    if (i != texto.size() || digitosInteiros + digitosFracao == 0)
        return false;
    for (int d = std::min(digitosFracao, 4); d < 4; ++d)
        fracao *= 10;
    std::int64_t valor = inteiro * 10000 + fracao + (arredondaCima ? 1 : 0);
    *raw = negativo ? -valor : valor;
    return true;
}

} // namespace

Currency Currency::fromDouble(double valor)
{
    return fromRaw(std::int64_t(std::llround(valor * 10000.0)));
}

Currency Currency::fromDecimalText(const QString &texto)
{
    std::int64_t raw = 0;
    if (!lerDecimal(texto, u'.', &raw))
        throw EServico(QStringLiteral("'%1' is not a valid floating point value").arg(texto));
    return fromRaw(raw);
}

QString Currency::toString() const
{
    const std::int64_t a = m_raw < 0 ? -m_raw : m_raw;
    return QStringLiteral("%1%2.%3")
        .arg(m_raw < 0 ? QStringLiteral("-") : QString())
        .arg(a / 10000)
        .arg(a % 10000, 4, 10, QLatin1Char('0'));
}

double PTrunc(double valor, int casas)
{
    return QString::asprintf("%*.*f", 15, casas, valor).trimmed().toDouble();
}

Currency PConvertStrToCurr(const QString &texto)
{
    QString t = texto;
    const int ponto = t.indexOf(u'.');
    if (ponto >= 0)
        t[ponto] = u',';
    std::int64_t raw = 0;
    if (!lerDecimal(t, u',', &raw))
        throw EServico(QStringLiteral("'%1' is not a valid floating point value").arg(t));
    return Currency::fromRaw(raw);
}

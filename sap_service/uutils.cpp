#include "sap_service/uutils.h"

namespace {
[[noreturn]] void textoInvalido(const QString &texto)
{
    throw EServico(QStringLiteral("'%1' is not a valid floating point value").arg(texto));
}
} // namespace

TCurrency PDecimalTextToCurr(const QString &texto)
{
    TCurrency valor;
    if (!TCurrency::TryFromSqlText(texto, &valor))
        textoInvalido(texto);
    return valor;
}

double PTrunc(double valor, int casas)
{
    return QString::asprintf("%*.*f", 15, casas, valor).trimmed().toDouble();
}

TCurrency PConvertStrToCurr(const QString &texto)
{
    QString t = texto;
    const qsizetype ponto = t.indexOf(u'.');
    if (ponto >= 0)
        t[ponto] = u',';
    // Read with "," as the decimal separator: one comma at most, then the SQL reading.
    TCurrency valor;
    if (t.count(u',') > 1 || !TCurrency::TryFromSqlText(QString(t).replace(u',', u'.'), &valor))
        textoInvalido(t);
    return valor;
}

/*
 * Writes texts and field values as SQL literals, every path ending in SelectionSqlText, which
 * either quotes the text or insists on a plain number, so a field's value is first brought into a
 * form that passes.
 */
#include "ui/grids/nselectionsql.h"

#include "core/db/nfield.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"

#include <QLocale>
#include <QRegularExpression>

QString SelectionSqlText(const QString &text, bool quote)
{
    if (quote)
        return QuoteSQL(text);
    // Takes "-12" and "3.50", but not "1,5", ".5", "1e3" or an empty text.
    static const QRegularExpression number(QStringLiteral("^[+-]?\\d+(\\.\\d+)?$"));
    const QString trimmed = text.trimmed();
    if (!number.match(trimmed).hasMatch())
        throw EDatabaseError(QStringLiteral("Valor numérico inválido: %1").arg(text));
    return trimmed;
}

QString SelectionSqlValue(const TNField &field, bool quote)
{
    const QVariant value = field.Value();
    // Stays empty for a null value, which the unquoted check then refuses because it wants a
    // digit.
    QString text;
    if (value.isNull() || !value.isValid())
        text = QString();
    else if (IsIntegerType(field.DataType()))
        text = QString::number(value.toLongLong());
    else if (field.DataType() == TNFieldType::Currency) {
        // The exact amount, without the zeros after its last decimal ("2.25", "1000000").
        text = field.AsCurrency().ToSqlText();
        // The loop stops at the decimal point, so "1000000.0000" becomes "1000000" and not "1". It
        // relies on ToSqlText writing a point; without one, zeros of the whole part would go.
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    } else if (IsFloatType(field.DataType()))
        // Fixed notation: an exponent (1e+06) is no SQL number the check accepts.
        text = QLocale::c().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    else
        text = field.AsString();
    return SelectionSqlText(text, quote);
}

QString SelectionSqlEquals(const QString &column, const QString &text, bool quote)
{
    return QLatin1Char('(') + column + QStringLiteral(" = ") + SelectionSqlText(text, quote) +
           QLatin1Char(')');
}

QString SelectionSqlEquals(const QString &column, const TNField &field, bool quote)
{
    return QLatin1Char('(') + column + QStringLiteral(" = ") + SelectionSqlValue(field, quote) +
           QLatin1Char(')');
}

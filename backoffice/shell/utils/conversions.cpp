/*
 * Turns edit texts into numbers, integers and dates, and builds the UPDATE statement for a query's
 * changed row. The text functions check the characters first and leave the final decision to the
 * library parser, returning zero or a null date on refusal; the edit functions just pass their
 * text on. BuildUpdateSQL only composes text: binding the parameters is left to the caller.
 */
#include "shell/utils/conversions.h"

#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "ui/edits/nctrls.h"

#include <QRegularExpression>

#include <stdexcept>

namespace Conversions {

namespace {

bool digitsOnly(const QString &text)
{
    return DigitsOnly(text) == text;
}

// The first name after the first FROM of `sql`, without quotes and alias.
QString fromTable(const QString &sql)
{
    static const QRegularExpression from(QStringLiteral("\\bFROM\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = from.match(sql);
    QString name;
    if (match.hasMatch()) {
        bool quoted = false;
        // Stops at the first blank, comma, semicolon or parenthesis outside quotes, so "FROM
        // tbas_setor s" gives tbas_setor. A subquery after FROM stops at once and leads to the
        // exception.
        for (qsizetype i = match.capturedEnd(); i < sql.size(); ++i) {
            const QChar c = sql.at(i);
            if (c == u'"')
                quoted = !quoted;
            else if (!quoted && (c.isSpace() || QStringLiteral(",;()").contains(c)))
                break;
            else
                name += c;
        }
    }
    if (name.isEmpty())
        throw std::runtime_error(
            QStringLiteral("A consulta não indica a tabela: %1").arg(sql).toStdString());
    return name;
}

// Two nulls count as equal and a null differs from any value, so clearing a field or filling an
// empty one is seen as a change.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const bool nullA = !a.isValid() || a.isNull();
    const bool nullB = !b.isValid() || b.isNull();
    if (nullA || nullB)
        return nullA == nullB;
    return a == b;
}

} // namespace

TCurrency TextToNumber(const QString &text)
{
    QString t = Trim(text);
    if (t.isEmpty())
        return TCurrency();
    t = Trim(t.remove(u'.'));
    // Signs, inner blanks and exponents are refused here. Repeated commas pass, and "1,2,3" is
    // refused by the parser below.
    for (const QChar c : std::as_const(t))
        if (c != u',' && !(c >= u'0' && c <= u'9'))
            return TCurrency();
    TCurrency value;
    if (!TCurrency::TryFromSqlText(t.replace(u',', u'.'), &value))
        return TCurrency();
    return value;
}

int TextToInteger(const QString &text)
{
    const QString t = Trim(text);
    if (t.isEmpty() || !digitsOnly(t))
        return 0;
    bool ok = false;
    const int value = t.toInt(&ok);
    return ok ? value : 0;
}

QDate TextToDate(const QString &text)
{
    const QString t = Trim(text);
    // Eight characters is the shortest form accepted, as in 1/2/2026.
    if (t.size() <= 7)
        return {};
    if (!digitsOnly(QString(t).remove(u'/')))
        return {};
    const QStringList parts = t.split(u'/');
    const int day = parts.value(0).toInt();
    const int month = parts.value(1).toInt();
    if (day >= 32 || (month == 2 && day >= 30) || month >= 13)
        return {};
    // Decides what the range checks let through, such as 31/04/2026.
    return QDate::fromString(t, QStringLiteral("d/M/yyyy"));
}

TCurrency EditToNumber(const TNLineEdit &edit)
{
    return TextToNumber(edit.Text());
}

int EditToInteger(const TNLineEdit &edit)
{
    return TextToInteger(edit.Text());
}

QDate EditToDate(const TNLineEdit &edit)
{
    return TextToDate(edit.Text());
}

void BuildUpdateSQL(const TNQuery &query, const QStringList &keyFields, QString &sql)
{
    if (keyFields.isEmpty())
        throw std::invalid_argument("BuildUpdateSQL: no key fields");
    sql = QLatin1String("update ") + fromTable(query.SQL()) + QLatin1String(" set ");
    // The keys are set unconditionally, so the list is never empty and the final chop always
    // removes a comma.
    for (const QString &key : keyFields)
        sql += key + QLatin1String(" = :") + key + u',';
    for (const TNField *field : query.FieldList()) {
        if (field->Calculated() || keyFields.contains(field->FieldName(), Qt::CaseInsensitive))
            continue;
        if (!sameValue(field->Value(), field->OldValue()))
            sql += field->FieldName() + QLatin1String(" = :") + field->FieldName() + u',';
    }
    sql.chop(1);
    QStringList where;
    // Searching by the old key values finds the row even when a key itself was changed.
    for (const QString &key : keyFields)
        where += key + QLatin1String(" = :OLD_") + key;
    sql += QLatin1String(" where ") + where.join(QLatin1String(" AND "));
}

} // namespace Conversions

/*
 * Turns a line of a provider's key list into field lists, values, a table name or a field count.
 * Every routine gets its fields from keyFields, which has the provider check its whole
 * configuration first, so a faulty key on another line also raises ENKeyException. Only
 * GetKeyFieldValue turns such errors into an empty text. Positions outside the key list or the
 * field list give empty results or zero instead of an error.
 */
#include "core/validation/nkeysql.h"

#include "core/db/ndataset.h"
#include "core/validation/nkeyprovider.h"

#include <QStringList>

namespace {

QStringList keyFields(const TNKeyProvider &provider, int keyIndex)
{
    provider.CheckKeys();
    const QStringList &lines = provider.KeyList().Strings();
    return keyIndex >= 0 && keyIndex < lines.size() ? TNKey::LineFields(lines.at(keyIndex))
                                                    : QStringList();
}

QString columnName(const QString &origin)
{
    // "TTST_SETOR.TTST_NOME" gives "TTST_NOME"; without a dot indexOf is -1 and the whole trimmed
    // text is the name.
    return origin.mid(origin.indexOf(QLatin1Char('.')) + 1).trimmed();
}

} // namespace

QString GetKeyFieldsText(const TNKeyProvider &provider, int keyIndex, QChar separator,
                         bool stripTable, QStringList *target)
{
    QStringList fields = keyFields(provider, keyIndex);
    if (stripTable) {
        for (QString &field : fields)
            field = columnName(field);
    }
    if (target)
        *target = fields;
    return fields.join(separator);
}

QString GetKeyValuesText(const TNKeyProvider &provider, int keyIndex, QChar separator,
                         QStringList *target)
{
    QStringList values;
    // Query() cannot be null in the body, because keyFields runs first and throws when no query is
    // set.
    for (const QString &field : keyFields(provider, keyIndex))
        values.append(provider.Query()->FieldByName(columnName(field))->AsString());
    if (target)
        *target = values;
    return values.join(separator);
}

QString GetKeyTableName(const TNKeyProvider &provider)
{
    const QStringList fields = keyFields(provider, 0);
    if (fields.isEmpty())
        return {};
    const QString &first = fields.first();
    const qsizetype dot = first.indexOf(QLatin1Char('.'));
    // A field written without a table gives an empty name, not the column.
    return dot < 0 ? QString() : first.left(dot).trimmed();
}

QString GetKeyFieldName(const TNKeyProvider &provider, int keyIndex, int fieldIndex,
                        bool stripTable)
{
    const QStringList fields = keyFields(provider, keyIndex);
    if (fieldIndex < 0 || fieldIndex >= fields.size())
        return {};
    return stripTable ? columnName(fields.at(fieldIndex)) : fields.at(fieldIndex);
}

QString GetKeyFieldValue(const TNQuery &query, const TNKeyProvider &provider, int keyIndex,
                         int fieldIndex)
{
    try {
        // The values come from the query passed in, while the key is checked against the
        // provider's own query; the two may differ.
        if (!query.Active())
            return {};
        const QString name = GetKeyFieldName(provider, keyIndex, fieldIndex, true);
        return name.isEmpty() ? QString() : query.FieldByName(name)->AsString();
    } catch (const std::exception &) {
        return {};
    }
}

int GetKeyFieldCount(const TNKeyProvider &provider, int keyIndex)
{
    return int(keyFields(provider, keyIndex).size());
}

/*
 * Builds SQL text and dataset fields from one list of column definitions, so that statements and
 * fields agree on names and order. Two functions give comma-separated fragments, one adds the
 * fields to a query, and ColumnUpdates writes the insert, update and delete statements.
 */
#include "core/db/ncolumns.h"

#include "core/db/ndataset.h"

#include <QStringList>

// The prefix goes before each name as it stands, so an alias needs its own dot: "a." gives "a.ID,
// a.NAME". An empty filter keeps all columns.
QString ColumnNames(std::span<const TNColumnDef> columns, const QString &prefix,
                    const TNColumnFilter &keep)
{
    QStringList list;
    for (const TNColumnDef &c : columns) {
        const QString name = QLatin1String(c.name);
        if (!keep || keep(name))
            list << prefix + name;
    }
    return list.join(QStringLiteral(", "));
}

QString ColumnAssignments(std::span<const TNColumnDef> columns, const TNColumnFilter &keep)
{
    QStringList list;
    for (const TNColumnDef &c : columns) {
        const QString name = QLatin1String(c.name);
        if (!keep || keep(name))
            list << name + QStringLiteral(" = :") + name;
    }
    return list.join(QStringLiteral(", "));
}

void AddColumnFields(TNQuery &query, const QString &table, std::span<const TNColumnDef> columns)
{
    for (const TNColumnDef &c : columns)
        query.AddField(QLatin1String(c.name), c.type, c.size)
            ->SetOrigin(table + QLatin1Char('.') + QLatin1String(c.name));
}

// For table T with columns ID and NAME and key ID, the update reads "UPDATE T SET NAME = :NAME
// WHERE ID = :OLD_ID". At least one key is needed, as the WHERE is written in any case.
TNUpdateSQL ColumnUpdates(const QString &table, const QStringList &columns, const QStringList &keys,
                          const TNColumnFilter &set)
{
    QStringList params, sets, where;
    for (const QString &name : columns) {
        params << QLatin1Char(':') + name;
        // A given filter replaces the key test entirely, so it can let a key be changed. Without
        // one, names must match the keys in case to be left out.
        if (set ? set(name) : !keys.contains(name))
            sets << name + QStringLiteral(" = :") + name;
    }
    // The OLD_ parameters find the row by its former key even when the update changes it.
    for (const QString &key : keys)
        where << key + QStringLiteral(" = :OLD_") + key;
    const QString row = QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    TNUpdateSQL update;
    update.InsertSQL = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") +
                       columns.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") +
                       params.join(QStringLiteral(", ")) + QLatin1Char(')');
    update.ModifySQL = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                       sets.join(QStringLiteral(", ")) + row;
    update.DeleteSQL = QStringLiteral("DELETE FROM ") + table + row;
    return update;
}

TNUpdateSQL ColumnUpdates(const QString &table, std::span<const TNColumnDef> columns,
                          const QStringList &keys, const TNColumnFilter &set)
{
    QStringList names;
    for (const TNColumnDef &c : columns)
        names << QLatin1String(c.name);
    return ColumnUpdates(table, names, keys, set);
}

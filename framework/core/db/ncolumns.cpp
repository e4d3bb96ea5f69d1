#include "core/db/ncolumns.h"

#include "core/db/ndataset.h"

#include <QStringList>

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

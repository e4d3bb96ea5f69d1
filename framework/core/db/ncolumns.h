#pragma once

#include "core/db/nfield.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <span>

class TNQuery;
struct TNUpdateSQL;

// A table column as a form declares its record: name, field type, text size.
struct TNColumnDef
{
    const char *name;
    TNFieldType type;
    int size;
};

// Which columns a list takes; every column when empty.
using TNColumnFilter = std::function<bool(const QString &name)>;

// "<prefix>A, <prefix>B, ..." of the columns `keep` takes.
QString ColumnNames(std::span<const TNColumnDef> columns, const QString &prefix = {},
                    const TNColumnFilter &keep = {});
// "A = :A, B = :B, ..." of the columns `keep` takes.
QString ColumnAssignments(std::span<const TNColumnDef> columns, const TNColumnFilter &keep = {});
// Declares the columns as fields of `query`, each with origin "<table>.<name>".
void AddColumnFields(TNQuery &query, const QString &table, std::span<const TNColumnDef> columns);
// The statements that write rows of `table`: the insert of every column; the modify and the
// delete of the row whose `keys` hold their old values (":OLD_<key>"), the modify setting the
// columns `set` takes (every column but the keys when empty).
TNUpdateSQL ColumnUpdates(const QString &table, const QStringList &columns, const QStringList &keys,
                          const TNColumnFilter &set = {});
TNUpdateSQL ColumnUpdates(const QString &table, std::span<const TNColumnDef> columns,
                          const QStringList &keys, const TNColumnFilter &set = {});

#pragma once

#include "core/db/nfield.h"

#include <QString>

#include <functional>
#include <span>

class TNQuery;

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

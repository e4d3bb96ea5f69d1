#pragma once

#include "core/db/nfield.h"
#include "core/db/npglink.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

class QSqlField;
class QSqlQuery;

// The outcome of one statement run by TNSession::exec: the rows of a PostgreSQL result, read
// straight from libpq, or the cursor of a Firebird query. Values come in the layer's types
// (PostgreSQL amounts as TCurrency); Firebird CHAR trimming is left to the dataset.
class TNResult
{
public:
    TNResult();
    TNResult(pg_result *result, TNPgLink *link); // takes the result
    explicit TNResult(std::shared_ptr<QSqlQuery> query);
    ~TNResult();
    TNResult(TNResult &&other) noexcept;
    TNResult &operator=(TNResult &&other) noexcept;

    bool isSelect() const;
    int rowsAffected() const;
    int size() const; // rows, or -1 when unknown

    int columnCount() const;
    QString columnName(int column) const;
    TNFieldType columnType(int column) const;
    int columnSize(int column) const; // declared text length, 0 when none
    // Declared digits of a number column, in all and after the comma; 0 when none.
    int columnPrecision(int column) const;
    int columnScale(int column) const;
    QString columnTable(int column) const; // upper-case; empty when not a table's column
    // Upper-case name of the table column behind `column` (which an alias may rename); empty
    // when unknown.
    QString columnBaseName(int column) const;

    // The cursor starts before the first row.
    bool next();
    QVariant value(int column) const;

    pg_result *pgResult() const { return m_pg; }
    const TNPgColumn &pgColumn(int column) const { return m_columns[size_t(column)]; }
    QSqlQuery *query() const { return m_query.get(); }
    std::shared_ptr<QSqlQuery> sharedQuery() const { return m_query; }

private:
    pg_result *m_pg = nullptr;
    TNPgLink *m_link = nullptr;
    std::vector<TNPgColumn> m_columns;
    int m_row = -1;
    std::shared_ptr<QSqlQuery> m_query;
};

// Whether a Firebird column is a scaled integer read as an exact amount (TCurrency).
bool FirebirdAmount(const QSqlField &field);

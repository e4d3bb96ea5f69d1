#pragma once

#include "core/db/nfield.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVariant>

#include <list>
#include <vector>

struct pg_conn;
struct pg_result;

// The layer's statements on a PostgreSQL connection through libpq, on the handle of the Qt
// connection: values travel as parameters, texts that repeat are prepared once (an LRU of
// prepared statements), result columns are typed from the catalogue. One link per open
// connection; a reconnect gets a new one.
class TNPgLink
{
public:
    struct Param
    {
        unsigned type = 0; // 0: inferred by the server
        QByteArray data;
        bool null = true;
        bool binary = false;
    };

    explicit TNPgLink(pg_conn *conn, int cacheSize = 256);
    ~TNPgLink();
    TNPgLink(const TNPgLink &) = delete;
    TNPgLink &operator=(const TNPgLink &) = delete;

    pg_conn *handle() const { return m_conn; }

    // A value as a parameter of `name`; raises for a text with NUL.
    static Param param(const QVariant &value, const QString &name);

    // Runs `sql` ($n placeholders) with `params`; without parameters through the simple protocol
    // (several statements allowed). Never null; the caller owns the result.
    pg_result *exec(const QByteArray &sql, const std::vector<Param> &params);
    // Upper-case table names of relation oids, read once per connection.
    QString tableName(unsigned oid);
    // Upper-case name of column `attnum` of relation `oid` (its name in the table, whatever the
    // query called it); empty when unknown. Read with the table's name.
    QString columnName(unsigned oid, int attnum);
    int preparedCount() const { return m_prepared; }

private:
    struct Entry
    {
        QByteArray key;
        QByteArray name; // empty until prepared
    };
    void evict();
    void deallocatePending();

    pg_conn *m_conn;
    int m_cacheSize;
    int m_prepared = 0;
    quint64 m_nextName = 0;
    std::list<Entry> m_lru; // most recent first
    QHash<QByteArray, std::list<Entry>::iterator> m_entries;
    QList<QByteArray> m_toDeallocate;
    struct Table
    {
        QString name;
        QHash<int, QString> columns; // attnum -> upper-case column name
    };
    const Table *table(unsigned oid);
    QHash<unsigned, Table> m_tables;
};

// One column of a PostgreSQL result: its field type and how a cell is read.
struct TNPgColumn
{
    enum Kind { Text, Int, LongLong, Double, Currency, Bool, Date, Time, DateTime, Bytes };
    QString name;
    Kind kind = Text;
    TNFieldType type = TNFieldType::String;
    int size = 0;
    // Numbers: the digits the column holds in all and after the comma (0 when not declared).
    int precision = 0;
    int scale = 0;
    unsigned table = 0;
    int tableColumn = 0; // attnum in `table`; 0 when not a table's column
};

TNPgColumn PgColumn(const pg_result *result, int column);
// A cell of `result` as the layer's value (NULL as an invalid variant); raises for a number
// outside TCurrency's range in a currency column.
QVariant PgValue(const pg_result *result, int row, int column, const TNPgColumn &info);
// The text of a cell as the server sent it, without converting it; nullptr for NULL.
const char *PgText(const pg_result *result, int row, int column, int *length);

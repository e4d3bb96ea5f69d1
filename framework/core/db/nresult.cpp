/*
 * Gives one interface to two kinds of statement results: a libpq result, read by row and column
 * number, and a QSqlQuery cursor. Nearly every method tests m_pg and takes the libpq path when it
 * is set, otherwise the query. Column descriptions of a libpq result are computed once in the
 * constructor, while those of a query are taken from its record on each call. Rows are reached by
 * calling next before value.
 */
#include "core/db/nresult.h"

#include "core/db/nsqltext.h"

#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <libpq-fe.h>

namespace {
// Covers the types a Qt driver reports by itself; scaled integers must be tested with
// FirebirdAmount first, as columnType does. Unlisted types count as text.
TNFieldType fieldTypeOf(const QSqlField &f)
{
    switch (f.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort:
        return TNFieldType::SmallInt;
    case QMetaType::Int:
        return TNFieldType::Integer;
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return TNFieldType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float:
        return TNFieldType::Float;
    case QMetaType::Bool:
        return TNFieldType::Boolean;
    case QMetaType::QDate:
        return TNFieldType::Date;
    case QMetaType::QTime:
        return TNFieldType::Time;
    case QMetaType::QDateTime:
        return TNFieldType::DateTime;
    case QMetaType::QByteArray:
        return TNFieldType::Blob;
    default:
        return TNFieldType::String;
    }
}
} // namespace

bool FirebirdAmount(const QSqlField &f)
{
    // SQL_SHORT, SQL_LONG, SQL_INT64 with a scale: exact amounts (the low bit marks nullable).
    const int type = f.typeID() & ~1;
    // precision() is compared as the scale here. A nullable column with typeID 581 becomes 580 and
    // counts as an amount with scale 2, but not with scale 0.
    return (type == 500 || type == 496 || type == 580) && f.precision() >= 1 &&
           f.precision() <= TCurrency::Decimals;
}

// Holds neither source: columnCount is 0, size is -1 and next returns false. The accessors that
// take a column must not be called on it.
TNResult::TNResult() = default;

// The link is only borrowed and must outlive this object, since columnTable and columnBaseName ask
// it for names. A command without rows has no fields, so m_columns stays empty.
TNResult::TNResult(pg_result *result, TNPgLink *link) : m_pg(result), m_link(link)
{
    const int count = PQnfields(result);
    m_columns.reserve(size_t(count));
    for (int c = 0; c < count; ++c)
        m_columns.push_back(PgColumn(result, c));
}

TNResult::TNResult(std::shared_ptr<QSqlQuery> query) : m_query(std::move(query)) {}

TNResult::~TNResult()
{
    if (m_pg)
        PQclear(m_pg);
}

// The source must give up its pointer, or both destructors would clear the same result.
TNResult::TNResult(TNResult &&other) noexcept
    : m_pg(std::exchange(other.m_pg, nullptr)), m_link(other.m_link),
      m_columns(std::move(other.m_columns)), m_row(other.m_row), m_query(std::move(other.m_query))
{
}

TNResult &TNResult::operator=(TNResult &&other) noexcept
{
    // Without this test, a self-assignment would clear the result and then keep using it.
    if (this != &other) {
        if (m_pg)
            PQclear(m_pg);
        m_pg = std::exchange(other.m_pg, nullptr);
        m_link = other.m_link;
        m_columns = std::move(other.m_columns);
        m_row = other.m_row;
        m_query = std::move(other.m_query);
    }
    return *this;
}

bool TNResult::isSelect() const
{
    if (m_pg)
        return PQresultStatus(m_pg) == PGRES_TUPLES_OK;
    return m_query && m_query->isSelect();
}

int TNResult::rowsAffected() const
{
    // libpq returns the count as text, which is empty for commands that affect no rows, such as
    // CREATE TABLE; that converts to 0.
    if (m_pg)
        return QByteArray(PQcmdTuples(m_pg)).toInt();
    return m_query ? m_query->numRowsAffected() : 0;
}

int TNResult::size() const
{
    if (m_pg)
        return PQntuples(m_pg);
    return m_query ? m_query->size() : -1;
}

int TNResult::columnCount() const
{
    if (m_pg)
        return int(m_columns.size());
    return m_query ? m_query->record().count() : 0;
}

QString TNResult::columnName(int column) const
{
    if (m_pg)
        return m_columns[size_t(column)].name;
    return m_query->record().fieldName(column);
}

TNFieldType TNResult::columnType(int column) const
{
    if (m_pg)
        return m_columns[size_t(column)].type;
    const QSqlField f = m_query->record().field(column);
    // The amount test comes first, because the Qt type alone would hide the scale.
    return FirebirdAmount(f) ? TNFieldType::Currency : fieldTypeOf(f);
}

int TNResult::columnPrecision(int column) const
{
    return m_pg ? m_columns[size_t(column)].precision : 0;
}

int TNResult::columnScale(int column) const
{
    return m_pg ? m_columns[size_t(column)].scale : 0;
}

int TNResult::columnSize(int column) const
{
    if (m_pg)
        return m_columns[size_t(column)].size;
    // Firebird reports CHAR and VARCHAR in bytes of the connection's character set, UTF8 (four
    // bytes a character); the declared length counts characters.
    constexpr int FbVarying = 448, FbText = 452, Utf8MaxBytes = 4;
    const QSqlField f = m_query->record().field(column);
    const int sqlType = f.typeID() & ~1; // the low bit marks a nullable column
    const int length = qMax(0, f.length());
    // A VARCHAR(40) is reported as 160 bytes, and 160 / 4 gives 40. Other types keep their length
    // undivided.
    return sqlType == FbVarying || sqlType == FbText ? length / Utf8MaxBytes : length;
}

QString TNResult::columnTable(int column) const
{
    // The first question about a table may run a catalogue query on the connection; later ones are
    // answered from the link's cache.
    if (m_pg)
        return m_link ? m_link->tableName(m_columns[size_t(column)].table) : QString();
    return AsciiUpper(m_query->record().field(column).tableName().trimmed());
}

QString TNResult::columnBaseName(int column) const
{
    if (m_pg) {
        const TNPgColumn &c = m_columns[size_t(column)];
        return m_link ? m_link->columnName(c.table, c.tableColumn) : QString();
    }
    return {};
}

bool TNResult::next()
{
    if (m_pg) {
        // m_row starts at -1, so the first call moves to row 0. At the end it stays on the last
        // row, and further calls keep returning false.
        if (m_row + 1 >= PQntuples(m_pg))
            return false;
        ++m_row;
        return true;
    }
    return m_query && m_query->next();
}

// Valid only after next has returned true. Query cells come as the driver delivers them, even
// where columnType says Currency.
QVariant TNResult::value(int column) const
{
    if (m_pg)
        return PgValue(m_pg, m_row, column, m_columns[size_t(column)]);
    return m_query->value(column);
}

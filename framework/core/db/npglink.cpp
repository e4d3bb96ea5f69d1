/*
 * Carries statements and values between Qt and PostgreSQL through libpq. Outbound, param turns a
 * QVariant into a typed Param and exec sends it; inbound, PgColumn chooses a kind for a result
 * column from its type oid, and PgValue parses the text cells by that kind. exec keeps a list
 * ordered by last use and a hash pointing into it: the first run of a text with given parameter
 * types goes unnamed, a later one prepares a named statement. Names dropped from the cache wait in
 * m_toDeallocate until the connection can take a DEALLOCATE. Table and column names are fetched by
 * oid on demand and kept in m_tables.
 */
#include "core/db/npglink.h"

#include "core/db/nsession.h"
#include "core/db/nsqltext.h"

#include <QDateTime>

#include <libpq-fe.h>

#include <charconv>

namespace {
// Type oids of the PostgreSQL catalogue.
enum : Oid {
    kBool = 16,
    kBytea = 17,
    kInt8 = 20,
    kInt2 = 21,
    kInt4 = 23,
    kRegproc = 24,
    kOid = 26,
    kXid = 28,
    kCid = 29,
    kFloat4 = 700,
    kFloat8 = 701,
    kDate = 1082,
    kTime = 1083,
    kTimestamp = 1114,
    kTimestampTz = 1184,
    kTimeTz = 1266,
    kNumeric = 1700,
};
// The type modifier of a varchar or numeric column is its declared size plus these four bytes, so
// a modifier below 4 means that nothing was declared.
const int kVarHeader = 4;

// 2147483647 gives int4 and 2147483648 gives int8. The type is part of the cache key in exec, so
// one text run with both values takes two cache entries.
Oid intType(qlonglong v)
{
    return v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max() ? kInt4
                                                                                        : kInt8;
}

// Succeeds only when the number fills the whole cell: for "12x" the parser stops before the end
// and the result is false. It doesn't depend on the locale.
template <typename T> bool parseNumber(const char *text, int length, T *out)
{
    const auto r = std::from_chars(text, text + length, *out);
    return r.ec == std::errc() && r.ptr == text + length;
}

// Reads exactly `count` characters without a length check, so the caller must know that they are
// there. "07" gives 7; a character that is not a digit gives -1.
int digits(const char *p, int count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// "yyyy-mm-dd" at the start of `text`.
QDate isoDate(const char *text, int length)
{
    if (length >= 10 && text[4] == '-' && text[7] == '-') {
        const int y = digits(text, 4), m = digits(text + 5, 2), d = digits(text + 8, 2);
        // A space may follow the day because timestamp passes its whole text here. Zero or -1 in a
        // part sends the text to Qt's slower parser instead.
        if (y > 0 && m > 0 && d > 0 && (length == 10 || text[10] == ' '))
            return QDate(y, m, d);
    }
    return QDate::fromString(QString::fromLatin1(text, length), Qt::ISODate);
}

// "hh:mm:ss[.ffffff]"; fractions cut to milliseconds.
QTime isoTime(const char *text, int length, int *used)
{
    *used = 0;
    // `used` stays 0 on a refusal, which lets timestamp tell an unread time from one read to its
    // end.
    if (length < 8 || text[2] != ':' || text[5] != ':')
        return QTime();
    const int h = digits(text, 2), m = digits(text + 3, 2), s = digits(text + 6, 2);
    if (h < 0 || m < 0 || s < 0)
        return QTime();
    int ms = 0, i = 8;
    if (i < length && text[i] == '.') {
        // The weight falls 100, 10, 1, 0, so ".1234" gives 100 + 20 + 3 + 0 = 123 ms; further
        // digits are consumed but add nothing.
        int scale = 100;
        for (++i; i < length && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10)
            ms += (text[i] - '0') * scale;
    }
    *used = i;
    // PostgreSQL accepts 24:00:00 as the end of a day, which QTime can't hold, so hour 24 becomes
    // the last millisecond of the day.
    return h == 24 ? QTime(23, 59, 59, 999) : QTime(h, m, s, ms);
}

// Tries the plain form first, by position and without building a QString, and leaves the rest to
// Qt's ISO parser.
QVariant timestamp(const char *text, int length)
{
    const QDate date = isoDate(text, length);
    int used = 0;
    const QTime time = length > 11 ? isoTime(text + 11, length - 11, &used) : QTime();
    // The time must reach the end of the text. "2024-05-06 07:08:09" has 11 + 8 = 19 characters
    // and passes; with "+02" behind it the length is 22, so the offset is not lost but handled
    // below.
    if (date.isValid() && time.isValid() && 11 + used == length)
        return QDateTime(date, time);
    // Time zone offsets and other forms.
    QString s = QString::fromLatin1(text, length);
    // Puts the text into ISO form: "2024-05-06 07:08:09+02" becomes "2024-05-06T07:08:09+02:00".
    // An offset such as "+05:30" has a colon in the tested position and stays as it is.
    s.replace(10, 1, QLatin1Char('T'));
    const QChar sign = s.size() > 3 ? s.at(s.size() - 3) : QChar();
    if (sign == QLatin1Char('+') || sign == QLatin1Char('-'))
        s += QStringLiteral(":00");
    const QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
    // A value with an offset is converted to the local time zone; a text that can't be read gives
    // a null QDateTime, not an invalid variant.
    return dt.isValid() ? QVariant(dt.toLocalTime()) : QVariant(QDateTime());
}
} // namespace

// At least one entry must fit: with a limit of 0, evict would drop each entry just added and
// nothing would ever be prepared, and a negative limit would make it read the back of an empty
// list.
TNPgLink::TNPgLink(pg_conn *conn, int cacheSize) : m_conn(conn), m_cacheSize(qMax(1, cacheSize)) {}

// The link doesn't own the connection, so it neither closes it nor deallocates the statements
// still prepared on it.
TNPgLink::~TNPgLink() = default;

// Chooses the parameter type from the variant's type. Cases that hold no usable value break out of
// the switch to the common end, which resets the Param to an untyped NULL.
TNPgLink::Param TNPgLink::param(const QVariant &v, const QString &name)
{
    Param p;
    if (!v.isValid() || v.isNull())
        return p;
    p.null = false;
    switch (v.typeId()) {
    case QMetaType::Bool:
        p.type = kBool;
        p.data = v.toBool() ? QByteArrayLiteral("t") : QByteArrayLiteral("f");
        return p;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        p.type = kInt4;
        p.data = QByteArray::number(v.toInt());
        return p;
    // Unsigned int goes with the 64-bit types because its upper half doesn't fit an int:
    // 4000000000 is sent as int8.
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::ULong: {
        const qlonglong n = v.toLongLong();
        p.type = intType(n);
        p.data = QByteArray::number(n);
        return p;
    }
    case QMetaType::ULongLong:
        // Values above 9223372036854775807 don't fit int8, so the whole type travels as numeric.
        p.type = kNumeric;
        p.data = QByteArray::number(v.toULongLong());
        return p;
    case QMetaType::Double:
    case QMetaType::Float:
        // As the numeric constant the value would be in the text.
        p.type = kNumeric;
        // The shortest digits that read back as the same double, so 0.1 is sent as "0.1" and not
        // with its binary rounding tail.
        p.data = QByteArray::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        return p;
    case QMetaType::QDate:
        if (!v.toDate().isValid())
            break;
        p.type = kDate;
        p.data = v.toDate().toString(Qt::ISODate).toLatin1();
        return p;
    case QMetaType::QTime:
        if (!v.toTime().isValid())
            break;
        p.type = kTime;
        p.data = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toLatin1();
        return p;
    case QMetaType::QDateTime:
        if (!v.toDateTime().isValid())
            break;
        p.type = kTimestamp;
        p.data = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toLatin1();
        return p;
    case QMetaType::QByteArray:
        p.type = kBytea;
        // Raw bytes need no escaping in binary format, and zero bytes survive because exec passes
        // the length along.
        p.data = v.toByteArray();
        p.binary = true;
        return p;
    default:
        // The id of a custom type is assigned at run time, so it can't be a case label.
        if (v.typeId() == qMetaTypeId<TCurrency>()) {
            p.type = kNumeric;
            p.data = v.value<TCurrency>().ToSqlText().toLatin1();
            return p;
        }
        const QString text = v.toString();
        if (text.isEmpty()) // an empty text is NULL
            break;
        // libpq takes text parameters as zero-terminated strings, so everything after a NUL would
        // be cut off silently.
        if (text.contains(QChar(0)))
            throw EDatabaseError(
                QStringLiteral("O valor do parâmetro %1 contém o caractere nulo (código 0), "
                               "que o banco de dados não aceita em textos.")
                    .arg(name));
        // The type stays 0, so the server infers it from the context, for example from the column
        // the text is compared with.
        p.data = text.toUtf8();
        return p;
    }
    p.null = true;
    p.type = 0;
    p.data.clear();
    return p;
}

void TNPgLink::deallocatePending()
{
    // A failed transaction refuses every command until it is rolled back. The names stay queued
    // and a later exec tries again.
    if (PQtransactionStatus(m_conn) == PQTRANS_INERROR)
        return;
    while (!m_toDeallocate.isEmpty()) {
        const QByteArray sql = "DEALLOCATE " + m_toDeallocate.takeFirst();
        PGresult *r = PQexec(m_conn, sql.constData());
        PQclear(r);
    }
}

// Must run before the caller's statement is sent, as it may send DEALLOCATE commands of its own.
void TNPgLink::evict()
{
    while (int(m_lru.size()) > m_cacheSize) {
        const Entry &last = m_lru.back();
        if (!last.name.isEmpty()) {
            m_toDeallocate << last.name;
            --m_prepared;
        }
        // `last` refers into the list, so the hash entry has to go before pop_back destroys the
        // key.
        m_entries.remove(last.key);
        m_lru.pop_back();
    }
    deallocatePending();
}

// Statements without parameters bypass the cache. For the others the caller has to check the
// status of the returned result, since server errors are not raised here.
PGresult *TNPgLink::exec(const QByteArray &sql, const std::vector<Param> &params)
{
    if (!m_toDeallocate.isEmpty())
        deallocatePending();
    if (params.empty())
        return PQexec(m_conn, sql.constData());

    const int n = int(params.size());
    std::vector<Oid> types(n);
    std::vector<const char *> values(n);
    std::vector<int> lengths(n), formats(n);
    for (int i = 0; i < n; ++i) {
        const Param &p = params[i];
        types[i] = p.type;
        // The arrays point into the buffers of `params`, which must stay unchanged until the call
        // returns. A null pointer is what marks NULL; an empty byte array still has a pointer and
        // is sent as an empty value.
        values[i] = p.null ? nullptr : p.data.constData();
        lengths[i] = int(p.data.size());
        formats[i] = p.binary ? 1 : 0;
    }
    // A prepared statement is bound to its parameter types, so they belong to the key. A NULL has
    // type 0, so the same text with NULL and with an integer makes two entries.
    QByteArray key = sql;
    key.append('\0');
    key.append(reinterpret_cast<const char *>(types.data()), qsizetype(n * sizeof(Oid)));

    auto found = m_entries.constFind(key);
    if (found == m_entries.cend()) {
        // First run of this text: unnamed statement; a second run prepares it.
        m_lru.push_front({key, {}});
        // List iterators stay valid while other entries are added, moved or removed, so the hash
        // can hold them.
        m_entries.insert(key, m_lru.begin());
        evict();
        return PQexecParams(m_conn, sql.constData(), n, types.data(), values.data(), lengths.data(),
                            formats.data(), 0);
    }
    const auto it = found.value();
    // splice relinks the node without copying it, so the iterator in the hash still points to this
    // entry, now the most recent.
    m_lru.splice(m_lru.begin(), m_lru, it);
    Entry &entry = *it;
    if (entry.name.isEmpty()) {
        // PREPARE would be refused in a failed transaction. The text is sent unnamed, the server
        // reports its error, and the entry stays unprepared for a later run.
        if (PQtransactionStatus(m_conn) == PQTRANS_INERROR)
            return PQexecParams(m_conn, sql.constData(), n, types.data(), values.data(),
                                lengths.data(), formats.data(), 0);
        // The counter only grows, so a new name can't collide with one still waiting in
        // m_toDeallocate.
        const QByteArray name = "zs_" + QByteArray::number(++m_nextName);
        PGresult *prepared = PQprepare(m_conn, name.constData(), sql.constData(), n, types.data());
        if (PQresultStatus(prepared) != PGRES_COMMAND_OK)
            return prepared; // the statement's own error; nothing is cached
        PQclear(prepared);
        entry.name = name;
        ++m_prepared;
    }
    PGresult *result = PQexecPrepared(m_conn, entry.name.constData(), n, values.data(),
                                      lengths.data(), formats.data(), 0);
    const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE);
    // 26000 means that the server doesn't know the name, so there is nothing to deallocate; after
    // 0A000 the statement still exists there and is queued. The failed result goes back to the
    // caller, without a retry here.
    if (state && (qstrcmp(state, "26000") == 0 || qstrcmp(state, "0A000") == 0)) {
        // Gone from the server, or its plan no longer fits the tables: prepare anew next time.
        if (qstrcmp(state, "0A000") == 0)
            m_toDeallocate << entry.name;
        entry.name.clear();
        --m_prepared;
    }
    return result;
}

// The pointer leads into m_tables and may dangle after the next insert, so use it at once and
// don't store it.
const TNPgLink::Table *TNPgLink::table(unsigned oid)
{
    if (oid == 0)
        return nullptr;
    auto found = m_tables.constFind(oid);
    if (found != m_tables.cend())
        return &found.value();
    const QByteArray text = QByteArray::number(oid);
    const char *values[] = {text.constData()};
    const Oid types[] = {kOid};
    PGresult *r = PQexecParams(m_conn,
                               "SELECT c.relname, a.attnum, a.attname FROM pg_catalog.pg_class c "
                               "LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
                               "AND a.attnum > 0 AND NOT a.attisdropped WHERE c.oid = $1",
                               1, types, values, nullptr, nullptr, 0);
    const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK;
    Table t;
    // The left join gives a table without columns one row with a null attnum, so its name is still
    // read. An oid that isn't found gives no rows and is cached with an empty name, which avoids
    // asking again.
    for (int row = 0; ok && row < PQntuples(r); ++row) {
        t.name = AsciiUpper(QString::fromUtf8(PQgetvalue(r, row, 0)));
        if (!PQgetisnull(r, row, 1))
            t.columns.insert(QByteArray(PQgetvalue(r, row, 1)).toInt(),
                             AsciiUpper(QString::fromUtf8(PQgetvalue(r, row, 2))));
    }
    PQclear(r);
    // A failed query, as in an aborted transaction, is not cached, so a later call can still find
    // the name.
    if (!ok)
        return nullptr;
    return &m_tables.insert(oid, t).value();
}

QString TNPgLink::tableName(unsigned oid)
{
    const Table *t = table(oid);
    return t ? t->name : QString();
}

QString TNPgLink::columnName(unsigned oid, int attnum)
{
    const Table *t = table(oid);
    return t ? t->columns.value(attnum) : QString();
}

// The kind set here decides how PgValue parses the cells, so both must agree on each type. Types
// not listed stay Text.
TNPgColumn PgColumn(const pg_result *result, int column)
{
    TNPgColumn c;
    c.name = QString::fromUtf8(PQfname(result, column));
    c.table = PQftable(result, column);
    c.tableColumn = PQftablecol(result, column);
    const int mod = PQfmod(result, column);
    switch (PQftype(result, column)) {
    case kBool:
        c.kind = TNPgColumn::Bool;
        c.type = TNFieldType::Boolean;
        break;
    case kInt2:
    case kInt4:
        // As many digits as always fit (9999 in a smallint, 999999999 in an integer).
        c.precision = PQftype(result, column) == kInt2 ? 4 : 9;
        c.kind = TNPgColumn::Int;
        c.type = TNFieldType::Integer;
        break;
    case kRegproc:
    case kOid:
    case kXid:
    case kCid:
        c.kind = TNPgColumn::Int;
        c.type = TNFieldType::Integer;
        break;
    case kInt8:
        // Any 18-digit number fits in 64 bits, but not any 19-digit one: the largest value is
        // 9223372036854775807.
        c.precision = 18;
        c.kind = TNPgColumn::LongLong;
        c.type = TNFieldType::LargeInt;
        break;
    case kFloat4:
    case kFloat8:
        c.kind = TNPgColumn::Double;
        c.type = TNFieldType::Float;
        break;
    case kNumeric: {
        // Amounts (scale 1..4, or none declared) exactly; whole numbers as integers.
        const int precision = mod >= kVarHeader ? ((mod - kVarHeader) >> 16) & 0xffff : -1;
        const int scale = mod >= kVarHeader ? (mod - kVarHeader) & 0xffff : -1;
        if (precision > 0) {
            c.precision = precision;
            c.scale = scale;
        }
        // numeric(18,0) still fits a 64-bit integer; numeric(20,0) doesn't, and as its scale is 0
        // it passes the currency test too and ends as Double.
        if (scale == 0 && precision <= 18) {
            c.kind = TNPgColumn::LongLong;
            c.type = TNFieldType::LargeInt;
        } else if (scale < 0 || (scale >= 1 && scale <= TCurrency::Decimals)) {
            c.kind = TNPgColumn::Currency;
            c.type = TNFieldType::Currency;
        } else {
            c.kind = TNPgColumn::Double;
            c.type = TNFieldType::Float;
        }
        break;
    }
    case kDate:
        c.kind = TNPgColumn::Date;
        c.type = TNFieldType::Date;
        break;
    case kTime:
    case kTimeTz:
        c.kind = TNPgColumn::Time;
        c.type = TNFieldType::Time;
        break;
    case kTimestamp:
    case kTimestampTz:
        c.kind = TNPgColumn::DateTime;
        c.type = TNFieldType::DateTime;
        break;
    case kBytea:
        c.kind = TNPgColumn::Bytes;
        c.type = TNFieldType::Blob;
        break;
    default:
        // varchar(40) has the modifier 44 and gives size 40; text has none, so its size stays 0.
        if (PQfsize(result, column) == -1 && mod >= kVarHeader)
            c.size = mod - kVarHeader;
        break;
    }
    if (c.kind == TNPgColumn::Currency)
        RegisterCurrencyMetaType();
    return c;
}

// The pointer belongs to `result` and ends with its PQclear. For NULL, `length` is left untouched.
const char *PgText(const pg_result *result, int row, int column, int *length)
{
    if (PQgetisnull(result, row, column))
        return nullptr;
    *length = PQgetlength(result, row, column);
    return PQgetvalue(result, row, column);
}

// `info` must come from PgColumn for the same column, because the cell is parsed by its kind
// alone.
QVariant PgValue(const pg_result *result, int row, int column, const TNPgColumn &info)
{
    if (PQgetisnull(result, row, column))
        return QVariant();
    const char *text = PQgetvalue(result, row, column);
    const int length = PQgetlength(result, row, column);
    switch (info.kind) {
    case TNPgColumn::Text:
        return QString::fromUtf8(text, length);
    case TNPgColumn::Int: {
        int v = 0;
        // The quick parser avoids a QString for each cell; Qt's conversion takes over for what it
        // refuses.
        if (parseNumber(text, length, &v))
            return v;
        return QString::fromLatin1(text, length).toInt();
    }
    case TNPgColumn::LongLong: {
        qlonglong v = 0;
        if (parseNumber(text, length, &v))
            return v;
        return QString::fromLatin1(text, length).toLongLong();
    }
    case TNPgColumn::Double: {
        double v = 0;
        if (parseNumber(text, length, &v))
            return v;
        return QString::fromLatin1(text, length).toDouble();
    }
    case TNPgColumn::Currency: {
        TCurrency c;
        // Raising keeps an amount that can't be represented from turning into a wrong one.
        if (!TCurrency::TryFromSqlText(QString::fromLatin1(text, length), &c))
            throw EDatabaseError(
                QStringLiteral("O valor %1 da coluna %2 está fora da faixa dos valores monetários.")
                    .arg(QString::fromLatin1(text, length), AsciiUpper(info.name)));
        return QVariant::fromValue(c);
    }
    case TNPgColumn::Bool:
        return text[0] == 't';
    case TNPgColumn::Date:
        return isoDate(text, length);
    case TNPgColumn::Time: {
        int used = 0;
        // `used` is not looked at, so for a time with a zone only the clock time is returned,
        // without its offset.
        return isoTime(text, length, &used);
    }
    case TNPgColumn::DateTime:
        return timestamp(text, length);
    case TNPgColumn::Bytes: {
        size_t size = 0;
        unsigned char *bytes =
            PQunescapeBytea(reinterpret_cast<const unsigned char *>(text), &size);
        // libpq allocates the unescaped buffer. QByteArray copies it, and only then may it be
        // freed, with libpq's own function.
        QByteArray out(reinterpret_cast<const char *>(bytes), qsizetype(size));
        PQfreemem(bytes);
        return out;
    }
    }
    return QVariant();
}

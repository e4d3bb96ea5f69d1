/*
 * Checks the SQL text helpers: statements are parsed for parameters, values become literals, and
 * query rows are exported to a file. Most cases sit in tables, where a null expected text means
 * the call must raise EDatabaseError. The quoting and export tests open real sessions, so they
 * need the central PostgreSQL database, and the quoting test a Firebird store too. The time zone
 * and the client log folder are process-wide, so the tests that change them reset them at the end.
 */
#include "core/common/nencoding.h"
#include "core/common/nfiles.h"
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "core/db/nsql.h"
#include "core/db/nsqltext.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/storedb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <ctime>
#include <gtest/gtest.h>

TEST(SqlText, ParametersOutsideQuotesCommentsAndCasts)
{
    struct Case
    {
        const char *sql;
        // Names in order of appearance, upper-cased, separated by one space; repeats stay, so :a,
        // :B2 and :A give "A B2 A".
        const char *occurrences;
    };
    // In the E'' case the backslash keeps the first text open past its inner quote, so :no is
    // still text, while 'c\' without the prefix ends at its quote and :d counts. The e that ends
    // name is part of a word and no prefix, so :e counts as well. The cast x::int and the
    // assignment := yield no parameter, nor does anything inside $$ marks.
    const Case cases[] = {
        {"SELECT * FROM T WHERE A = :a AND B = :B2 OR A = :A", "A B2 A"},
        {"SELECT ':x', \":y\", x::int FROM t -- :z\n WHERE c = :c /* :d */", "C"},
        {"DO $$ BEGIN x := :p; END $$; SELECT :q", "Q"},
        {"SELECT 'it''s :no' || :yes_1", "YES_1"},
        // A backslash escapes a quote only in E'' texts; block comments nest.
        {"SELECT E'a\\' :no' || e'\\\\' || :b, 'c\\' || :d, name'x' :e", "B D E"},
        {"SELECT 1 /* a /* :no */ :no2 */ + :f", "F"},
        {"SELECT :data, :datafim, :DATA::date", "DATA DATAFIM DATA"},
    };
    for (const Case &c : cases) {
        const TNSqlText text = TNSqlText::parse(QString::fromLatin1(c.sql));
        EXPECT_EQ(text.occurrences.join(QLatin1Char(' ')), QString::fromLatin1(c.occurrences))
            << c.sql;
        // With each parameter replaced by nothing, the joined text must be as long as the fixed
        // segments alone; only the lengths are compared.
        EXPECT_EQ(text.join([](const QString &) { return QString(); }).size() + 0,
                  text.segments.join(QString()).size());
    }
}

// A date-time is a plain value: one that local time skips (a daylight-saving start) keeps its
// text in a zone that has such a gap.
TEST(SqlText, DateTimeLiteralsIgnoreTheLocalTimeZone)
{
    const QByteArray before = qgetenv("TZ");
    // qgetenv() gives an empty array for an unset and for an empty variable alike, so this flag
    // decides between setting TZ back and removing it.
    const bool hadZone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    // The C library reads TZ again only when told to; without this call the conversions could
    // still use the former zone.
    tzset();
    // Clocks in this zone went from 00:00 to 01:00 on 4 November 2018, so 00:30 never existed
    // there. A conversion through local time would move or reject it.
    const QString gap = SQLLiteral(QStringLiteral("04/11/2018 00:30:00"), TNFieldType::DateTime,
                                   true, true, 0, false);
    if (hadZone)
        qputenv("TZ", before);
    else
        qunsetenv("TZ");
    tzset();
    EXPECT_EQ(gap, QStringLiteral("'04/11/2018 00:30:00'"));
}

TEST(SqlText, LiteralsAndQuoting)
{
    struct Case
    {
        const char *value;
        TNFieldType type;
        // dayFirst sets the order of the output, not of the input: "05/04/2026" is read as 5 April
        // in both cases and written as 2026/04/05 when it is false. quote adds the outer quotes
        // only; an inner quote is doubled either way.
        bool dayFirst, quote;
        // In the cases below 1 writes a decimal point, 2 a decimal comma, and 0 keeps the
        // separator the value came with.
        int floatMode;
        // Makes a blank number come out as NULL; the blank Boolean case keeps its blank even with
        // the flag set.
        bool nullAsText;
        const char *expected; // nullptr: raises
    };
    // Incomplete times are filled up: 13:14 becomes 13:14:00, and a date alone as DateTime gets
    // 00:00:00. Impossible ones such as 25:14 or 31/02 raise instead of rolling over to a later
    // hour or day.
    const Case cases[] = {
        {"  O'Neil  ", TNFieldType::String, true, true, 0, false, "'O''Neil'"},
        {"  O'Neil  ", TNFieldType::String, true, false, 0, false, "O''Neil"},
        {"1,5", TNFieldType::Float, true, true, 1, false, "1.5"},
        {"1.5", TNFieldType::Currency, true, true, 2, false, "1,5"},
        {"1,5", TNFieldType::Float, true, true, 0, false, "1,5"},
        {"42", TNFieldType::Integer, true, true, 0, false, "42"},
        {"9000000000", TNFieldType::LargeInt, true, true, 0, false, "9000000000"},
        {"   ", TNFieldType::Integer, true, true, 0, true, "NULL"},
        {"", TNFieldType::Date, true, true, 0, false, ""},
        {"05/04/2026", TNFieldType::Date, true, true, 0, false, "'05/04/2026'"},
        {"05/04/2026", TNFieldType::Date, false, false, 0, false, "2026/04/05"},
        {"05/04/2026 13:14:15", TNFieldType::DateTime, false, true, 0, false,
         "'2026/04/05 13:14:15'"},
        {"05/04/2026", TNFieldType::DateTime, true, false, 0, false, "05/04/2026 00:00:00"},
        {"05/04/2026 13:14", TNFieldType::DateTime, true, false, 0, false, "05/04/2026 13:14:00"},
        {"05/04/2026 25:14", TNFieldType::DateTime, true, false, 0, false, nullptr},
        {"13:14", TNFieldType::Time, true, true, 0, false, "'13:14:00'"},
        {" ", TNFieldType::Boolean, true, true, 0, true, " "},
        {"True", TNFieldType::Boolean, true, true, 0, false, nullptr},
        {"31/02/2026", TNFieldType::Date, true, true, 0, false, nullptr},
    };
    for (const Case &c : cases) {
        const QString value = QString::fromLatin1(c.value);
        if (!c.expected) {
            EXPECT_THROW(SQLLiteral(value, c.type, c.dayFirst, c.quote, c.floatMode, c.nullAsText),
                         EDatabaseError)
                << c.value;
            continue;
        }
        EXPECT_EQ(SQLLiteral(value, c.type, c.dayFirst, c.quote, c.floatMode, c.nullAsText),
                  QString::fromLatin1(c.expected))
            << c.value;
    }
    // Caught by hand rather than with EXPECT_THROW because the message is compared too; FAIL()
    // ends the test if nothing is thrown.
    try {
        SQLLiteral(QStringLiteral("x"), TNFieldType::Blob, true, true, 0, false);
        FAIL();
    } catch (const EDatabaseError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Tipo de dados ainda não suportado."));
    }

    // The placeholder brings its own quotes, in either letter case, so the format must not add
    // any.
    EXPECT_EQ(FormatQuoted(QStringLiteral("A = %s AND B = %S"),
                           {QStringLiteral("1"), QStringLiteral("x")}),
              QStringLiteral("A = '1' AND B = 'x'"));
    // Quotes already in the format are kept, which gives two on each side.
    EXPECT_EQ(FormatQuoted(QStringLiteral("A = '%s'"), {QStringLiteral("x")}),
              QStringLiteral("A = ''x''"));
    // The inner quote is doubled, so the rest of the value stays inside the literal instead of
    // becoming a statement.
    EXPECT_EQ(
        FormatQuoted(QStringLiteral("N = %s"), {QStringLiteral("D'Ávila'; DROP TABLE t; --")}),
        QStringLiteral("N = 'D''Ávila''; DROP TABLE t; --'"));
    // %d inserts the number without quotes, and %% stands for one percent sign.
    EXPECT_EQ(FormatQuoted(QStringLiteral("ID = %d AND P LIKE '10%%'"), {QStringLiteral("12")}),
              QStringLiteral("ID = 12 AND P LIKE '10%'"));
    // As %d writes no quotes, a value that is not a plain number must raise.
    EXPECT_THROW(FormatQuoted(QStringLiteral("ID = %d"), {QStringLiteral("1 OR 1=1")}),
                 EDatabaseError);
    EXPECT_EQ(QuoteSQL(QStringLiteral("a'b")), QStringLiteral("'a''b'"));
    EXPECT_EQ(SQLEquals(QStringLiteral("F"), QStringLiteral("O'K"), true),
              QStringLiteral("(F = 'O''K')"));
    EXPECT_EQ(SQLEquals(QStringLiteral("F"), QStringLiteral("12"), false),
              QStringLiteral("(F = 12)"));
    EXPECT_THROW(SQLEquals(QStringLiteral("F"), QStringLiteral("1) OR (1=1"), false),
                 EDatabaseError);
    // Only a name of exactly two parts is split: three parts give no table, and an empty part
    // gives an empty result.
    EXPECT_EQ(ExtractTableName(QStringLiteral("T.F")), QStringLiteral("T"));
    EXPECT_EQ(ExtractTableName(QStringLiteral("S.T.F")), QString());
    EXPECT_EQ(ExtractTableName(QStringLiteral(".F")), QString());
    EXPECT_EQ(ExtractFieldName(QStringLiteral("T.F")), QStringLiteral("F"));
    EXPECT_EQ(ExtractFieldName(QStringLiteral("T.")), QString());
}

// The one quoting helper: what it writes, both servers read back as the original text.
TEST(SqlText, QuotedTextsReadBackUnchanged)
{
    // Two quotes become six: each is doubled and an outer pair is added. Backslashes must stay
    // single, since neither server treats them as escapes in a plain literal and a doubled one
    // would read back as two.
    const struct
    {
        QString text, quoted;
    } cases[] = {
        {QStringLiteral("O'Brien"), QStringLiteral("'O''Brien'")},
        {QStringLiteral("''"), QStringLiteral("''''''")},
        {QStringLiteral("C:\\pasta\\"), QStringLiteral("'C:\\pasta\\'")},
        {QStringLiteral("\\'; DROP TABLE tsys_usuario; --"),
         QStringLiteral("'\\''; DROP TABLE tsys_usuario; --'")},
        {QStringLiteral("Ávila ação €"), QStringLiteral("'Ávila ação €'")},
        {QString(), QStringLiteral("''")},
    };
    // Declared before the session that uses it, so that session is destroyed first.
    StoreDb store;
    TNSession central(CentralParams());
    TNSession firebird(StoreParams(store));
    for (const auto &c : cases) {
        // Fatal, so that a wrongly quoted text is never sent to a server.
        ASSERT_EQ(QuoteSQL(c.text), c.quoted);
        EXPECT_EQ(SQLValue(c.text, true), c.quoted);
        TNQuery pg(&central,
                   QStringLiteral("SELECT ") + QuoteSQL(c.text) + QStringLiteral(" AS V"));
        pg.Open();
        EXPECT_EQ(pg.Fields(0)->AsString(), c.text) << "PostgreSQL: " << c.quoted.toStdString();
        // Firebird requires a FROM clause; RDB$DATABASE is a system table with exactly one row.
        TNQuery fb(&firebird, QStringLiteral("SELECT ") + QuoteSQL(c.text) +
                                  QStringLiteral(" FROM RDB$DATABASE"));
        fb.Open();
        EXPECT_EQ(fb.Fields(0)->AsString(), c.text) << "Firebird: " << c.quoted.toStdString();
    }

    // A NUL would be cut or refused by the server: the helper refuses it first.
    const QString withNul = QStringLiteral("a") + QChar(0) + QStringLiteral("' OR 1=1 --");
    EXPECT_THROW(QuoteSQL(withNul), EDatabaseError);
    EXPECT_THROW(SQLEquals(QStringLiteral("F"), withNul, true), EDatabaseError);
    EXPECT_THROW(FormatQuoted(QStringLiteral("F = %s"), {withNul}), EDatabaseError);
}

// Unquoted values must be SQL numbers; field values are written in SQL form whatever the
// display settings.
TEST(SqlText, NumbersAndFieldValues)
{
    // Outer blanks are dropped and a sign is kept. A decimal comma is refused because SQL would
    // read 1,5 as two list items; exponents and hexadecimal are refused as well.
    const struct
    {
        const char *text, *expected; // nullptr: raises
    } numbers[] = {
        {"12", "12"},
        {" -3.5 ", "-3.5"},
        {"+7", "+7"},
        {"1,5", nullptr},
        {"1e3", nullptr},
        {"", nullptr},
        {"1) OR (1=1", nullptr},
        {"0x10", nullptr},
    };
    for (const auto &n : numbers) {
        const QString text = QString::fromLatin1(n.text);
        if (!n.expected) {
            EXPECT_THROW(SQLNumber(text), EDatabaseError) << n.text;
            // SQLValue() without quotes must follow the same rule as SQLNumber().
            EXPECT_THROW(SQLValue(text, false), EDatabaseError) << n.text;
            continue;
        }
        EXPECT_EQ(SQLNumber(text), QLatin1String(n.expected));
        EXPECT_EQ(SQLValue(text, false), QLatin1String(n.expected));
    }

    // A query without session or statement: its fields are declared by hand and its single row is
    // filled in memory.
    TNQuery ds;
    ds.AddField(QStringLiteral("ID"), TNFieldType::Integer);
    // The grouping format is there to show that it does not leak into the SQL: 1234567.25 must
    // come out without thousands separators.
    ds.AddField(QStringLiteral("VALOR"), TNFieldType::Float)
        ->SetDisplayFormat(QStringLiteral("#,##0.00"));
    ds.AddField(QStringLiteral("NOME"), TNFieldType::String, 20);
    ds.CreateDataSet();
    ds.Append();
    TNField &id = *ds.FieldByName(QStringLiteral("ID"));
    TNField &valor = *ds.FieldByName(QStringLiteral("VALOR"));
    TNField &nome = *ds.FieldByName(QStringLiteral("NOME"));
    // The appended row is still null here, so these two checks must come before the SetValue()
    // calls. Unquoted, a null raises; quoted, it becomes an empty literal.
    EXPECT_THROW(SQLFieldValue(id, false), EDatabaseError) << "null is no number";
    EXPECT_EQ(SQLFieldValue(id, true), QStringLiteral("''"));
    id.SetValue(42);
    valor.SetValue(1234567.25);
    nome.SetValue(QStringLiteral("D'Ávila"));
    EXPECT_EQ(SQLFieldValue(id, false), QStringLiteral("42"));
    EXPECT_EQ(SQLFieldValue(id, true), QStringLiteral("'42'"));
    EXPECT_EQ(SQLFieldValue(valor, false), QStringLiteral("1234567.25"));
    // A value that is easily printed as 1e+06, an exponent form that SQLNumber() refuses; it must
    // be written out in full.
    valor.SetValue(1e6);
    EXPECT_EQ(SQLEquals(QStringLiteral("T.VALOR"), valor, false),
              QStringLiteral("(T.VALOR = 1000000)"));
    EXPECT_EQ(SQLEquals(QStringLiteral("T.NOME"), nome, true),
              QStringLiteral("(T.NOME = 'D''Ávila')"));
    EXPECT_THROW(SQLFieldValue(nome, false), EDatabaseError);
}

// The query export: header plus `limit` lines of Windows-1252 text ended by LF, value rules of
// SQLLiteral; the progress sees the total; cancelling deletes the file. Written from a snapshot,
// as the export wizard's worker does.
TEST(SqlText, ExportQueryToFile)
{
    TNSession session(CentralParams());
    // Each row carries quotes, a CR LF pair, a scaled number, a date and a null. The 250 rows
    // exceed the limit of 100 used below, which tells the total from the number of lines written.
    TNQuery q(
        &session,
        QStringLiteral(
            "SELECT g AS id, 'Ação ''q''' || chr(13) || chr(10) || 'fim' AS texto, "
            "g * 1.25::numeric(12,2) AS valor, DATE '2026-04-05' + g AS dia, NULL::varchar AS nada "
            "FROM generate_series(1, 250) g ORDER BY g"));
    q.Open();
    // The header must show this label, while the columns without one appear under their field
    // names.
    q.FieldByName(QStringLiteral("TEXTO"))->SetDisplayLabel(QStringLiteral("Descrição"));
    TNExportFieldList fields;
    ListQueryFields(q, QLatin1Char(';'), fields);
    // Leaves the first row, so that a walk which merely went back to the start would fail the
    // position check.
    q.Next();
    const TNBookmark mark = q.GetBookmark();
    int scrolls = 0;
    // Attached after Next(), so the counter sees only scrolls caused by the export.
    q.AfterScroll = [&](TNQuery &) { ++scrolls; };

    QTemporaryDir dir;
    // Resets the log folder even when a fatal check leaves the test early. Declared after the
    // temporary directory, it is destroyed before that directory is removed.
    struct LogFolder
    {
        explicit LogFolder(const QString &folder) { SetClientLogFolder(folder); }
        ~LogFolder() { SetClientLogFolder(QString()); }
    } logFolder(dir.filePath(QStringLiteral("LOG")));
    const QString file = dir.filePath(QStringLiteral("export.txt"));
    QList<int> totals;
    // The expected lines follow SQLLiteral() with floatMode 1 and nullAsText: a decimal point in
    // 1.25 and NULL in the last column.
    ExportQueryToFile(
        file, q, fields, QLatin1Char(';'), true, true, 100,
        [&](int total, int, const QString &, bool &) { totals << total; }, true, 1, true);
    EXPECT_EQ(q.GetBookmark(), mark) << "the position is restored";
    EXPECT_EQ(scrolls, 0) << "scroll handlers are detached for the walk and the return";
    EXPECT_TRUE(q.AfterScroll) << "handlers restored";
    // One call for each line written, yet the total reported is the 250 rows of the query, not the
    // limit. Fatal, because first() needs a non-empty list.
    ASSERT_EQ(totals.size(), 100);
    EXPECT_EQ(totals.first(), 250);

    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QByteArray bytes = in.readAll();
    // Covers the line ends as well as the CR inside each text value.
    EXPECT_FALSE(bytes.contains('\r'));
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_EQ(lines.size(), 102) << "header, 100 lines and the empty rest after the last LF";
    EXPECT_EQ(lines.at(0), ToWindows1252(u"ID;Descrição;VALOR;DIA;NADA"));
    // CR and LF each become a space, hence the two blanks before fim. The date is 5 April plus one
    // day; in row 100 it is 100 days later, 14 July, and 100 * 1.25 is written as 125 without
    // decimals.
    EXPECT_EQ(lines.at(1), ToWindows1252(u"1;'Ação ''q''  fim';1.25;'06/04/2026';NULL"));
    EXPECT_EQ(lines.at(100), ToWindows1252(u"100;'Ação ''q''  fim';125;'14/07/2026';NULL"));
    // Index 4 follows the characters 1, semicolon, quote and A. In UTF-8 the letter would take two
    // bytes; the cast avoids comparing a negative char.
    EXPECT_EQ(static_cast<unsigned char>(lines.at(1).at(4)), 0xE7u) << "ç in Windows-1252";
    // Each line whose value lost its line break named in the client's log, with the column.
    const auto notes = [] {
        // The log is read anew at each call, so later checks see what was added since; a log that
        // cannot be opened counts as empty.
        QFile log(ClientLogFile());
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
    };
    for (const int line : {2, 57, 101})
        EXPECT_TRUE(notes().contains(QStringLiteral(" : Exportação de consulta: %1, linha %2: "
                                                    "quebra de linha trocada por espaço em "
                                                    "Descrição\n")
                                         .arg(file)
                                         .arg(line)))
            << line;
    EXPECT_EQ(notes().count(QStringLiteral("Exportação de consulta: ")), 100);

    auto snapshot = q.CloneSnapshot();
    const QString cancelled = dir.filePath(QStringLiteral("cancelled.txt"));
    int seen = 0;
    ExportQueryToFile(
        cancelled, *snapshot, fields, QLatin1Char('|'), false, false, 0,
        [&](int, int index, const QString &, bool &proceed) {
            // The callback refuses at index 10 and must not be called again, so seen stays at 10.
            seen = index;
            proceed = index < 10;
        },
        false, 0, false);
    EXPECT_EQ(seen, 10);
    EXPECT_FALSE(QFile::exists(cancelled));
    EXPECT_EQ(notes().count(QStringLiteral("Exportação de consulta: ")), 100)
        << "nothing noted of a cancelled file";

    TNQuery empty(&session, QStringLiteral("SELECT 1 AS x WHERE false"));
    empty.Open();
    // A query without rows raises instead of leaving a file with just a header.
    EXPECT_THROW(ExportQueryToFile(dir.filePath(QStringLiteral("e.txt")), empty, {},
                                   QLatin1Char(';'), true, true, 0, {}, true, 0, false),
                 EDatabaseError);
    // A missing folder is an error; the export does not create it.
    EXPECT_THROW(ExportQueryToFile(dir.filePath(QStringLiteral("no/such/dir.txt")), q, fields,
                                   QLatin1Char(';'), true, true, 0, {}, true, 0, false),
                 EDatabaseError);
}

// A disk that fills up during the export: an error, no partial file, an earlier file of that name
// kept whole.
TEST(SqlText, ExportQueryToFileOnAFullDisk)
{
    TNSession session(CentralParams());
    TNQuery q(&session, QStringLiteral("SELECT g AS id, repeat('x', 40) AS texto FROM "
                                       "generate_series(1, 2000) g ORDER BY g"));
    q.Open();
    TNExportFieldList fields;
    ListQueryFields(q, QLatin1Char(';'), fields);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("export.txt"));
    {
        // The inner block closes the file, so its text is on disk before the export starts.
        QFile earlier(file);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier export\n");
    }
    {
        // 2000 rows of at least 40 characters need over 80000 bytes, so the export must hit this
        // limit on the way.
        FileSizeLimit full(4096);
        EXPECT_THROW(ExportQueryToFile(file, q, fields, QLatin1Char(';'), true, false, 0, {}, true,
                                       0, false),
                     EDatabaseError);
    }
    // The whole directory is listed, so a partial file left under another name would fail the test
    // too.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("export.txt")});
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), QByteArray("earlier export\n"));
}

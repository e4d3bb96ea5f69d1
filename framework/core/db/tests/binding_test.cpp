/*
 * Checks that values sent as statement parameters reach the database and come back with the same
 * content and type. The tests write through TNSession::ExecSQL with named values and read through
 * TNQuery, and some compare on the server as well, so that damage on the way in is not hidden on
 * the way out. Others cover what follows from binding: reuse of prepared statements, errors that
 * show no values, and refusal of texts or amounts that cannot be represented. There is no shared
 * fixture; each test opens its own sessions, and two repeat their checks on a Firebird store.
 */
#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/storedb.h"

#include <gtest/gtest.h>

namespace {
// Gives the first column of the first row, or an invalid value when there is no row. Callers that
// convert with toInt() therefore read 0 in that case. It runs on the caller's session, so it sees
// that session's settings and prepared statements.
QVariant selectValue(TNSession &session, const QString &sql, const QVariantMap &params = {})
{
    TNQuery q(&session, sql);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q.SetParam(it.key(), it.value());
    q.Open();
    return q.IsEmpty() ? QVariant() : q.Fields(0)->Value();
}

// The argument counts ten-thousandths: money(1) is 0.0001 and money(10001) is 1.0001.
TCurrency money(qint64 scaled)
{
    return TCurrency::FromScaled(scaled);
}
} // namespace

// Texts reach the table and come back exactly, whatever the server's string setting: values
// never pass through the statement text.
TEST(Binding, TextsRoundTripExactly)
{
    CentralSql(QStringLiteral("CREATE TABLE tdbt_textos (id integer PRIMARY KEY, texto text)"));
    // Each text would break a different shortcut: doubled quotes, backslashes including one at the
    // very end, things that look like placeholders or dollar quotes, characters of several bytes,
    // SQL comment marks, and a length of over a million characters.
    const QList<QString> texts = {
        QStringLiteral("O'Neil ''duas'' '"),
        QStringLiteral("barra \\ e \\' e \\\\n fim\\"),
        QStringLiteral("$1 $2 :NOME ? $$ corpo $$ $tag$"),
        QStringLiteral("ação ÇÃÕ € 中文 😀"),
        QStringLiteral("E'\\x41' -- ; DROP TABLE tdbt_textos; /* */"),
        QString(1024 * 1024, QLatin1Char('x')) + QStringLiteral("'\\ü"),
    };
    // With the setting off, PostgreSQL treats a backslash in an ordinary literal as an escape, so
    // a value written into the statement would change between the two passes. A bound value must
    // not.
    for (const bool standard : {true, false}) {
        SCOPED_TRACE(standard ? "standard_conforming_strings on" : "off");
        // A session per pass, since SET lasts as long as the connection.
        TNSession session(CentralParams());
        session.ExecSQL(QStringLiteral("SET standard_conforming_strings = ") +
                        (standard ? QStringLiteral("on") : QStringLiteral("off")));
        // The table outlives the session and the ids start at 0 again; rows left from the first
        // pass would violate the primary key.
        session.ExecSQL(QStringLiteral("DELETE FROM tdbt_textos"));
        for (qsizetype i = 0; i < texts.size(); ++i)
            session.ExecSQL(QStringLiteral("INSERT INTO tdbt_textos VALUES (:ID, :TEXTO)"),
                            {{QStringLiteral("ID"), int(i)}, {QStringLiteral("TEXTO"), texts[i]}});
        // The server compares the stored text with a freshly bound copy and also counts its
        // characters. The count can reveal a text that is mangled the same way in both directions.
        TNQuery q(&session, QStringLiteral("SELECT id, texto, texto = :T AS igual, length(texto) "
                                           "AS n FROM tdbt_textos WHERE id = :ID"));
        for (qsizetype i = 0; i < texts.size(); ++i) {
            // One query object is closed, given new values and opened again for each text.
            q.Close();
            q.SetParam(QStringLiteral("ID"), int(i));
            q.SetParam(QStringLiteral("T"), texts[i]);
            q.Open();
            ASSERT_EQ(q.RecordCount(), 1) << i;
            EXPECT_EQ(q.FieldByName(QStringLiteral("TEXTO"))->AsString(), texts[i]) << i;
            EXPECT_TRUE(q.FieldByName(QStringLiteral("IGUAL"))->AsBoolean()) << i;
            // PostgreSQL counts code points and QString counts UTF-16 units. The emoji is one
            // character there and two units here, so the text is converted before its size is
            // taken.
            EXPECT_EQ(q.FieldByName(QStringLiteral("N"))->AsInteger(), texts[i].toUcs4().size())
                << i;
        }
    }
}

// A text with NUL cannot be stored: a clear error before anything runs, so the transaction
// around it goes on.
TEST(Binding, TextWithNulIsRefusedAndWritesNothing)
{
    CentralSql(QStringLiteral("CREATE TABLE tdbt_nul (id integer PRIMARY KEY, texto text)"));
    TNSession session(CentralParams());
    // Stays open across the refusal. Had the error come from the server, PostgreSQL would have
    // aborted the transaction and the second insert would fail.
    TNTransaction transaction(session);
    try {
        // The zero sits in the middle, so treating the text as a C string would quietly store just
        // "antes".
        session.ExecSQL(QStringLiteral("INSERT INTO tdbt_nul VALUES (1, :TEXTO)"),
                        {{QStringLiteral("TEXTO"),
                          QString(QStringLiteral("antes") + QChar(0) + QStringLiteral("depois"))}});
        FAIL() << "a text with NUL was accepted";
    } catch (const EDatabaseError &e) {
        // The message has to name the parameter, so that the user can tell which field holds the
        // bad text.
        EXPECT_TRUE(e.message().contains(QStringLiteral(":TEXTO"))) << e.what();
        EXPECT_TRUE(e.message().contains(QStringLiteral("nulo"))) << e.what();
    }
    session.ExecSQL(QStringLiteral("INSERT INTO tdbt_nul VALUES (2, :TEXTO)"),
                    {{QStringLiteral("TEXTO"), QStringLiteral("ok")}});
    transaction.commit();
    // Row 2 alone proves both halves: the refused insert left nothing behind and the commit still
    // went through.
    EXPECT_EQ(selectValue(session, QStringLiteral("SELECT string_agg(id::text, ',') FROM tdbt_nul"))
                  .toString(),
              QStringLiteral("2"));
}

// What the server is given is the statement with placeholders; an error names the statement
// as written, without values.
TEST(Binding, ServerSeesPlaceholdersNotValues)
{
    TNSession session(CentralParams());
    // An unusual word that can be searched for in the statement text and in the error message.
    const QString marker = QStringLiteral("marcador-7f3a'9");
    for (int run = 0; run < 3; ++run) { // unnamed, then prepared
        // The statement looks itself up by the id of its own backend. The condition on :MARCA is
        // there to give it a parameter; a value spliced into the text would show up in the result.
        const QString seen = selectValue(session,
                                         QStringLiteral("SELECT query FROM pg_stat_activity "
                                                        "WHERE pid = pg_backend_pid() AND :MARCA "
                                                        "<> ''"),
                                         {{QStringLiteral("MARCA"), marker}})
                                 .toString();
        // $1 is how PostgreSQL writes the first placeholder, so the names have been replaced by
        // the time the server gets the text.
        EXPECT_TRUE(seen.contains(QStringLiteral("$1"))) << seen.toStdString();
        EXPECT_FALSE(seen.contains(QStringLiteral("marcador"))) << seen.toStdString();
    }
    try {
        // Fails while running on bound values, with a marker that must not turn up in the error.
        session.ExecSQL(QStringLiteral("SELECT 1 / :ZERO WHERE :MARCA <> ''"),
                        {{QStringLiteral("ZERO"), 0}, {QStringLiteral("MARCA"), marker}});
        FAIL() << "division by zero passed";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("division by zero"))) << e.what();
        EXPECT_EQ(e.nativeCode(), QStringLiteral("22012"));
        // The exception carries the statement with its :NAME parameters as the caller wrote it,
        // not the $1 form sent to the server.
        EXPECT_EQ(e.sql(), QStringLiteral("SELECT 1 / :ZERO WHERE :MARCA <> ''"));
        EXPECT_FALSE(e.message().contains(QStringLiteral("marcador")));
    }
}

// A text run again and again is prepared once per connection; failures inside an aborted
// transaction and a reconnect leave the cache usable.
TEST(Binding, RepeatedStatementIsPreparedOnce)
{
    CentralSql(QStringLiteral("CREATE TABLE tdbt_repete (id integer PRIMARY KEY, nome text)"));
    TNSession session(CentralParams());
    const QString insert = QStringLiteral("INSERT INTO tdbt_repete VALUES (:ID, :NOME)");
    {
        // One transaction around the thousand inserts, so they are committed together.
        TNTransaction transaction(session);
        for (int i = 1; i <= 1000; ++i)
            session.ExecSQL(insert, {{QStringLiteral("ID"), i},
                                     {QStringLiteral("NOME"), QStringLiteral("n%1").arg(i)}});
        transaction.commit();
    }
    // pg_prepared_statements lists those of the current connection, so it has to be queried
    // through the same session that ran the inserts.
    const QString countPrepared =
        QStringLiteral("SELECT count(*) FROM pg_prepared_statements WHERE statement = :S");
    const QString serverText = QStringLiteral("INSERT INTO tdbt_repete VALUES ($1, $2)");
    // One entry after a thousand runs; preparing on each run would show more and never preparing
    // would show 0.
    EXPECT_EQ(selectValue(session, countPrepared, {{QStringLiteral("S"), serverText}}).toInt(), 1);
    EXPECT_EQ(selectValue(session, QStringLiteral("SELECT count(*) FROM tdbt_repete")).toInt(),
              1000);

    // A failure in an aborted transaction, then the same statements after the rollback.
    session.StartTransaction();
    // Id 1 already exists, so the primary key refuses the row. The missing NOME is not the cause,
    // as the insert of id 1001 below leaves it out too and succeeds.
    EXPECT_THROW(session.ExecSQL(insert, {{QStringLiteral("ID"), 1}}), EDatabaseError);
    const QString update = QStringLiteral("UPDATE tdbt_repete SET nome = :NOME WHERE id = :ID");
    // This text is new to the connection and the server now refuses everything until the rollback,
    // a prepare included. If a failed prepare were remembered as done, the runs after the rollback
    // would fail.
    EXPECT_THROW(session.ExecSQL(update, {{QStringLiteral("ID"), 1}}), EDatabaseError);
    EXPECT_THROW(session.ExecSQL(update, {{QStringLiteral("ID"), 1}}), EDatabaseError);
    session.Rollback();
    // Updates ids 2, 3 and 4; ExecSQL returns the number of rows changed, one each time.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(session.ExecSQL(update, {{QStringLiteral("ID"), 2 + i},
                                           {QStringLiteral("NOME"), QStringLiteral("u")}}),
                  1);
    session.ExecSQL(insert, {{QStringLiteral("ID"), 1001}});
    // Three rows renamed to 'u' plus the new id 1001.
    EXPECT_EQ(selectValue(session, QStringLiteral("SELECT count(*) FROM tdbt_repete WHERE nome "
                                                  "= 'u' OR id = 1001"))
                  .toInt(),
              4);

    // A new connection starts with no prepared statements and prepares again.
    session.Disconnect();
    session.Connect();
    // The server drops prepared statements with their connection, so names kept from the old one
    // would point to nothing.
    EXPECT_EQ(session.PreparedCount(), 0);
    // Run twice because a text is not prepared on its first run.
    for (int i = 0; i < 2; ++i)
        session.ExecSQL(update, {{QStringLiteral("ID"), 7}, {QStringLiteral("NOME"), QString()}});
    // Placeholders are numbered by their position in the text: NOME is $1 here although ID comes
    // first in the map.
    EXPECT_EQ(selectValue(session, countPrepared,
                          {{QStringLiteral("S"),
                            QStringLiteral("UPDATE tdbt_repete SET nome = $1 WHERE id = $2")}})
                  .toInt(),
              1);
}

// Every kind of value is bound with its type and read back as it was.
TEST(Binding, ValuesOfEveryTypeRoundTrip)
{
    CentralSql(QStringLiteral(
        "CREATE TABLE tdbt_tipos (id integer PRIMARY KEY, i integer, g bigint, d double "
        "precision, n numeric(15,4), b boolean, dt date, ts timestamp, hr time, by bytea, "
        "tx varchar(10))"));
    // All 256 byte values, zero included, so neither a terminator nor a text conversion can go
    // unnoticed.
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    // Values picked to expose a detour through another type: the bigint is 2^53 + 1, which a
    // double cannot hold, -1/3 needs the full precision of a double, and the timestamp and time
    // carry milliseconds.
    const QVariantMap row = {
        {QStringLiteral("I"), -42},
        {QStringLiteral("G"), qlonglong(9007199254740993LL)},
        {QStringLiteral("D"), -1.0 / 3.0},
        {QStringLiteral("N"), QVariant::fromValue(money(-12345678901234LL))},
        {QStringLiteral("B"), true},
        {QStringLiteral("DT"), QDate(1999, 12, 31)},
        {QStringLiteral("TS"), QDateTime(QDate(2026, 2, 28), QTime(23, 59, 58, 123))},
        {QStringLiteral("HR"), QTime(7, 8, 9, 10)},
        {QStringLiteral("BY"), bytes},
        {QStringLiteral("TX"), QString()},
    };
    TNSession session(CentralParams());
    // The id goes into a copy, so row keeps just the values that are compared later.
    QVariantMap params = row;
    params.insert(QStringLiteral("ID"), 1);
    session.ExecSQL(QStringLiteral("INSERT INTO tdbt_tipos VALUES (:ID, :I, :G, :D, :N, :B, :DT, "
                                   ":TS, :HR, :BY, :TX)"),
                    params);
    // The conditions make the server compare the stored values with newly bound ones. A value
    // bound with the wrong content finds no row, and the count below fails.
    TNQuery q(&session, QStringLiteral("SELECT * FROM tdbt_tipos WHERE id = :ID AND i = :I AND "
                                       "dt = :DT AND ts = :TS AND n = :N"));
    q.SetParam(QStringLiteral("ID"), 1);
    for (const QString &name :
         {QStringLiteral("I"), QStringLiteral("DT"), QStringLiteral("TS"), QStringLiteral("N")})
        q.SetParam(name, row.value(name));
    q.Open();
    ASSERT_EQ(q.RecordCount(), 1);
    // The field type expected for each column; the names are in upper case although the table was
    // created in lower case.
    const struct
    {
        const char *name;
        TNFieldType type;
    } expected[] = {{"I", TNFieldType::Integer},   {"G", TNFieldType::LargeInt},
                    {"D", TNFieldType::Float},     {"N", TNFieldType::Currency},
                    {"B", TNFieldType::Boolean},   {"DT", TNFieldType::Date},
                    {"TS", TNFieldType::DateTime}, {"HR", TNFieldType::Time},
                    {"BY", TNFieldType::Blob},     {"TX", TNFieldType::String}};
    for (const auto &e : expected) {
        SCOPED_TRACE(e.name);
        const TNField *f = q.FieldByName(QString::fromLatin1(e.name));
        EXPECT_EQ(f->DataType(), e.type);
        const QVariant want = row.value(QString::fromLatin1(e.name));
        // The empty text went in as TX and comes back as NULL, so it has no value to compare.
        // Amounts are compared as TCurrency and the rest as the variants that were sent.
        if (e.type == TNFieldType::String)
            EXPECT_TRUE(f->IsNull()) << "an empty text is NULL";
        else if (e.type == TNFieldType::Currency)
            EXPECT_EQ(f->AsCurrency(), want.value<TCurrency>());
        else
            EXPECT_EQ(f->Value(), want);
    }
    EXPECT_EQ(q.FieldByName(QStringLiteral("TX"))->Size(), 10);
    // The origin is given as table and column in upper case, whatever case the table was created
    // in.
    EXPECT_EQ(q.FieldByName(QStringLiteral("BY"))->Origin(), QStringLiteral("TDBT_TIPOS.BY"));
}

// A text column's size is its declared length in characters on both servers (Firebird counts
// the bytes of the UTF8 connection).
TEST(Binding, TextColumnsGiveTheirDeclaredLength)
{
    CentralSql(QStringLiteral("CREATE TABLE tdbt_tamanhos (v varchar(10), c char(3))"));
    TNSession pg(CentralParams());
    // Declared before the session that connects to it, so the session is destroyed first.
    StoreDb store;
    // U names its character set and the other two take the database's default, so both ways of
    // declaring a text column are covered. At up to four bytes per UTF8 character, U could be
    // reported as 20 instead of 5.
    store.isql(QStringLiteral("CREATE TABLE T_TAMANHOS (V VARCHAR(10), C CHAR(3), "
                              "U VARCHAR(5) CHARACTER SET UTF8);"));
    TNSession fb(StoreParams(store));
    for (TNSession *session : {&pg, &fb}) {
        const bool isPg = session == &pg;
        SCOPED_TRACE(isPg ? "PostgreSQL" : "Firebird");
        TNQuery q(session, isPg ? QStringLiteral("SELECT v, c FROM tdbt_tamanhos")
                                : QStringLiteral("SELECT V, C, U FROM T_TAMANHOS"));
        // The tables are empty, so the sizes come from the description of the columns and not from
        // any data.
        q.Open();
        EXPECT_EQ(q.FieldByName(QStringLiteral("V"))->Size(), 10);
        EXPECT_EQ(q.FieldByName(QStringLiteral("C"))->Size(), 3);
        if (!isPg) {
            EXPECT_EQ(q.FieldByName(QStringLiteral("U"))->Size(), 5);
        }
    }
}

// Amounts are exact on both servers: a NUMERIC(15,4) keeps sums that double cannot hold and the
// largest amount of its precision.
TEST(Binding, NumericAmountsRoundTripExactly)
{
    // As doubles 0.1 + 0.2 gives 0.30000000000000004; here it must be exactly 0.3.
    const TCurrency sum = TCurrency::FromSqlText(u"0.1") + TCurrency::FromSqlText(u"0.2");
    // Besides the sum: a large amount with either sign, the smallest step of 0.0001, and zero.
    // Zero is last, which a check after the loop relies on.
    const QList<TCurrency> amounts = {sum, money(99999999999999LL), money(-99999999999999LL),
                                      money(1), money(0)};
    CentralSql(QStringLiteral("CREATE TABLE tdbt_valores (id integer PRIMARY KEY, "
                              "valor numeric(15,4), inteiro numeric(18,0), fino numeric(12,6))"));
    TNSession pg(CentralParams());
    StoreDb store;
    // Firebird keeps a numeric of up to nine digits in 32 bits and a longer one in 64, so VALOR
    // and CURTO are stored in different ways.
    store.isql(QStringLiteral(
        "CREATE TABLE T_VALORES (ID INTEGER NOT NULL PRIMARY KEY, VALOR NUMERIC(15,4), "
        "CURTO NUMERIC(9,4));"));
    TNSession fb(StoreParams(store));
    for (TNSession *session : {&pg, &fb}) {
        const bool isPg = session == &pg;
        SCOPED_TRACE(isPg ? "PostgreSQL" : "Firebird");
        for (qsizetype i = 0; i < amounts.size(); ++i) {
            // NUMERIC(9,4) has nine digits, so the scaled number has to stay below 1,000,000,000.
            // 0.3 is 3000 and fits; the two large amounts do not and go in as NULL.
            const bool fitsShort = qAbs(amounts[i].Scaled()) < 1000000000LL;
            const QString sql =
                isPg ? QStringLiteral("INSERT INTO tdbt_valores (id, valor) VALUES (:ID, :V)")
                     : QStringLiteral("INSERT INTO T_VALORES (ID, VALOR, CURTO) VALUES (:ID, :V, "
                                      ":C)");
            // C is passed to PostgreSQL as well, although its statement has no :C; a value without
            // a matching parameter must do no harm.
            session->ExecSQL(sql, {{QStringLiteral("ID"), int(i)},
                                   {QStringLiteral("V"), QVariant::fromValue(amounts[i])},
                                   {QStringLiteral("C"),
                                    fitsShort ? QVariant::fromValue(amounts[i]) : QVariant()}});
        }
        TNQuery q(session, isPg ? QStringLiteral("SELECT id, valor FROM tdbt_valores ORDER BY id")
                                : QStringLiteral("SELECT ID, VALOR, CURTO FROM T_VALORES ORDER "
                                                 "BY ID"));
        q.Open();
        ASSERT_EQ(q.RecordCount(), amounts.size());
        // The index and the cursor move together, which works because the ids follow the order of
        // the list and the query sorts by them.
        for (qsizetype i = 0; i < amounts.size(); ++i, q.Next()) {
            EXPECT_EQ(q.FieldByName(QStringLiteral("VALOR"))->AsCurrency(), amounts[i]) << i;
            // CURTO is NULL for the amounts that were too long for it, and those are skipped.
            if (!isPg && !q.FieldByName(QStringLiteral("CURTO"))->IsNull()) {
                EXPECT_EQ(q.FieldByName(QStringLiteral("CURTO"))->AsCurrency(), amounts[i]) << i;
                EXPECT_EQ(q.FieldByName(QStringLiteral("CURTO"))->DataType(),
                          TNFieldType::Currency);
            }
        }
        if (isPg) {
            EXPECT_EQ(q.FieldByName(QStringLiteral("VALOR"))->DataType(), TNFieldType::Currency);
            // The last row holds the amount zero. Its variant carries a TCurrency, not a double,
            // and code that asks for a double must still get one.
            const QVariant cell = q.FieldByName(QStringLiteral("VALOR"))->Value();
            EXPECT_EQ(cell.typeId(), qMetaTypeId<TCurrency>());
            EXPECT_DOUBLE_EQ(cell.toDouble(), 0.0) << "still convertible for older callers";
        }
    }
    // Row 0 holds the 0.3. A sum computed by the server has to come back as an exact amount too.
    EXPECT_EQ(selectValue(pg, QStringLiteral("SELECT sum(valor) FROM tdbt_valores WHERE id = 0"))
                  .value<TCurrency>(),
              sum);

    // Whole numbers are integers, finer scales stay floating, sums are amounts.
    pg.ExecSQL(QStringLiteral("INSERT INTO tdbt_valores VALUES (10, NULL, 123456789012345678, "
                              "1.123456)"));
    // valor is NULL in row 10, so total has no value and just its type is checked. The literal has
    // one decimal more than TCurrency can hold.
    TNQuery kinds(&pg, QStringLiteral("SELECT inteiro, fino, sum(valor) OVER () AS total, "
                                      "1.00005 AS literal FROM tdbt_valores WHERE id = 10"));
    kinds.Open();
    EXPECT_EQ(kinds.Fields(0)->DataType(), TNFieldType::LargeInt);
    // Eighteen digits are more than a double can hold exactly, so this would show a detour through
    // one.
    EXPECT_EQ(kinds.Fields(0)->AsLargeInt(), 123456789012345678LL);
    // Six decimals do not fit the four of TCurrency, so the column is read as floating point to
    // keep 1.123456 whole.
    EXPECT_EQ(kinds.Fields(1)->DataType(), TNFieldType::Float);
    EXPECT_DOUBLE_EQ(kinds.Fields(1)->AsFloat(), 1.123456);
    EXPECT_EQ(kinds.Fields(2)->DataType(), TNFieldType::Currency);
    // 1.00005 is 10000.5 ten-thousandths, which rounds to 10001.
    EXPECT_EQ(kinds.Fields(3)->AsCurrency(), money(10001)) << "five decimals round half away";

    // An amount beyond TCurrency's range is refused with the column's name, never wrapped.
    TNQuery huge(&pg, QStringLiteral("SELECT 1e20::numeric AS enorme"));
    // The amount is refused while the query opens, so the caller does not get a row with a wrong
    // number in it.
    try {
        huge.Open();
        FAIL() << "an amount out of range was read";
    } catch (const EDatabaseError &e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("ENORME"))) << e.what();
    }
    // A failed open must leave the dataset closed, not half filled.
    EXPECT_FALSE(huge.Active());
}

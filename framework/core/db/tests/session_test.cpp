#include "dbtestutil.h"
#include "ndataset.h"
#include "nsession.h"

#include <gtest/gtest.h>

// The layer's Oracle-like rules on a real server: an empty text is stored as NULL, the date
// style and search path come from the database.
TEST(Session, EmptyTextIsStoredAsNull)
{
    CentralSql(QStringLiteral("CREATE TABLE tdbt_nulls (id integer PRIMARY KEY, texto varchar(20))"));
    TNSession session(CentralParams());
    session.Connect();
    session.ExecSQL(QStringLiteral("INSERT INTO tdbt_nulls VALUES (:ID, :TEXTO)"),
                    {{QStringLiteral("id"), 1}, {QStringLiteral("TEXTO"), QString()}});
    session.ExecSQL(QStringLiteral("INSERT INTO tdbt_nulls VALUES (:id, :texto)"),
                    {{QStringLiteral("ID"), 2}, {QStringLiteral("texto"), QStringLiteral("")}});
    TNQuery q(&session, QStringLiteral("SELECT count(*) AS n FROM tdbt_nulls WHERE texto IS NULL"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("n"))->AsInteger(), 2);

    TNQuery settings(&session, QStringLiteral("SELECT current_setting('DateStyle') AS ds, "
                                              "to_date('05/04/2026', 'DD/MM/YYYY') = '05/04/2026'::date AS dmy, "
                                              "nvl(NULL::int, 7) AS orafce"));
    settings.Open();
    EXPECT_EQ(settings.FieldByName(QStringLiteral("DS"))->AsString(), QStringLiteral("ISO, DMY"));
    EXPECT_TRUE(settings.FieldByName(QStringLiteral("DMY"))->AsBoolean());
    EXPECT_EQ(settings.FieldByName(QStringLiteral("ORAFCE"))->AsInteger(), 7);
}

// Main sessions get TEMP copies of the work tables: each sees only its own rows, also inside a
// server function that names the table unqualified.
TEST(Session, WorkTablesArePrivateToEachMainSession)
{
    CentralSql(QStringLiteral(
        "CREATE TABLE work.rdbt_selecao (id integer PRIMARY KEY, texto varchar(20));"
        "CREATE FUNCTION fdbt_conta_selecao() RETURNS bigint LANGUAGE plpgsql "
        "AS $$ BEGIN RETURN (SELECT count(*) FROM rdbt_selecao); END $$;"));
    TNSession a(CentralParams(true));
    TNSession b(CentralParams(true));
    a.ExecSQL(QStringLiteral("INSERT INTO rdbt_selecao VALUES (1, 'a'), (2, 'a')"));
    b.ExecSQL(QStringLiteral("INSERT INTO rdbt_selecao VALUES (1, 'b')"));
    TNQuery qa(&a, QStringLiteral("SELECT string_agg(texto, ',') AS t, fdbt_conta_selecao() AS n FROM rdbt_selecao"));
    TNQuery qb(&b, qa.SQL());
    qa.Open();
    qb.Open();
    EXPECT_EQ(qa.FieldByName(QStringLiteral("T"))->AsString(), QStringLiteral("a,a"));
    EXPECT_EQ(qa.FieldByName(QStringLiteral("N"))->AsInteger(), 2);
    EXPECT_EQ(qb.FieldByName(QStringLiteral("T"))->AsString(), QStringLiteral("b"));
    EXPECT_EQ(qb.FieldByName(QStringLiteral("N"))->AsInteger(), 1);

    auto second = a.NewSession();
    EXPECT_THROW(second->ExecSQL(QStringLiteral("SELECT 1 FROM rdbt_selecao")), EDatabaseError)
        << "a plain second session has no copies";
}

// A connection killed on the server side is noticed on the failing call, closed, and reopened
// on the next use; an open transaction is gone with it.
TEST(Session, BrokenConnectionIsReopenedOnNextUse)
{
    TNSession session(CentralParams());
    TNSession admin(CentralParams());
    TNQuery pid(&session, QStringLiteral("SELECT pg_backend_pid() AS pid"));
    pid.Open();
    const int firstPid = pid.Fields(0)->AsInteger();
    session.StartTransaction();
    admin.ExecSQL(QStringLiteral("SELECT pg_terminate_backend(:PID)"), {{QStringLiteral("PID"), firstPid}});

    pid.Close();
    EXPECT_THROW(pid.Open(), EDatabaseError);
    EXPECT_FALSE(session.Connected());
    EXPECT_FALSE(session.InTransaction());
    pid.Open();
    EXPECT_NE(pid.Fields(0)->AsInteger(), firstPid);
    EXPECT_TRUE(session.Connected());

    // An error that leaves the connection alive keeps it (and the transaction).
    session.StartTransaction();
    EXPECT_THROW(session.ExecSQL(QStringLiteral("SELECT 1/0")), EDatabaseError);
    EXPECT_TRUE(session.Connected());
    EXPECT_TRUE(session.InTransaction());
    session.Rollback();
}

TEST(Session, ConnectFailureRaisesWithinTheTimeout)
{
    TNConnectParams p = CentralParams();
    p.password = QStringLiteral("wrong");
    p.database = QStringLiteral("zemora_no_such_db");
    TNSession session(p);
    EXPECT_THROW(session.Connect(), EDatabaseError);
    EXPECT_FALSE(session.Connected());

    TNConnectParams unreachable = CentralParams();
    unreachable.host = QStringLiteral("10.255.255.1"); // not routed: only the time-out ends it
    unreachable.connectTimeout = 1;
    TNSession slow(unreachable);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(slow.Connect(), EDatabaseError);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

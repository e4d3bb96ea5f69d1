#include "core/db/ndataset.h"
#include "core/db/nsession.h"
#include "testsupport/dbtestutil.h"
#include "testsupport/storedb.h"
#include "testsupport/testroles.h"

#include <QThread>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

namespace {
// A loopback port whose accept queue is full: further connection attempts hang until the
// client gives up, as with a server that does not answer.
class SilentPort
{
public:
    SilentPort()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_listener, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
        ::listen(m_listener, 0);
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        for (int i = 0; i < 4; ++i) { // fill the queue
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
            m_fillers.push_back(fd);
        }
    }
    ~SilentPort()
    {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_listener);
    }
    int port() const { return m_port; }

private:
    int m_listener = -1;
    int m_port = 0;
    std::vector<int> m_fillers;
};
} // namespace

// The layer's Oracle-like rules on a real server: an empty text is stored as NULL, the date
// style and search path come from the database.
TEST(Session, EmptyTextIsStoredAsNull)
{
    CentralSql(
        QStringLiteral("CREATE TABLE tdbt_nulls (id integer PRIMARY KEY, texto varchar(20))"));
    TNSession session(CentralParams());
    session.Connect();
    session.ExecSQL(QStringLiteral("INSERT INTO tdbt_nulls VALUES (:ID, :TEXTO)"),
                    {{QStringLiteral("id"), 1}, {QStringLiteral("TEXTO"), QString()}});
    session.ExecSQL(QStringLiteral("INSERT INTO tdbt_nulls VALUES (:id, :texto)"),
                    {{QStringLiteral("ID"), 2}, {QStringLiteral("texto"), QStringLiteral("")}});
    TNQuery q(&session, QStringLiteral("SELECT count(*) AS n FROM tdbt_nulls WHERE texto IS NULL"));
    q.Open();
    EXPECT_EQ(q.FieldByName(QStringLiteral("n"))->AsInteger(), 2);

    TNQuery settings(
        &session, QStringLiteral("SELECT current_setting('DateStyle') AS ds, "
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
    CentralSql(
        QStringLiteral("CREATE TABLE work.rdbt_selecao (id integer PRIMARY KEY, texto varchar(20));"
                       "CREATE FUNCTION fdbt_conta_selecao() RETURNS bigint LANGUAGE plpgsql "
                       "AS $$ BEGIN RETURN (SELECT count(*) FROM rdbt_selecao); END $$;"));
    TNSession a(CentralParams(true));
    TNSession b(CentralParams(true));
    a.ExecSQL(QStringLiteral("INSERT INTO rdbt_selecao VALUES (1, 'a'), (2, 'a')"));
    b.ExecSQL(QStringLiteral("INSERT INTO rdbt_selecao VALUES (1, 'b')"));
    TNQuery qa(
        &a, QStringLiteral(
                "SELECT string_agg(texto, ',') AS t, fdbt_conta_selecao() AS n FROM rdbt_selecao"));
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

// The copies are of the tables information_schema lists as base tables of `work` for the
// client's role: not of a view, nor of a table the role holds no privilege on.
TEST(Session, WorkTablesCopiedAreTheBaseTablesTheRoleMayUse)
{
    CentralSql(QStringLiteral(
        "CREATE TABLE work.rdbt_sem_acesso (id integer); REVOKE ALL ON work.rdbt_sem_acesso "
        "FROM PUBLIC, zemora_app; CREATE VIEW work.rdbt_visao AS SELECT 1 AS id; GRANT SELECT "
        "ON work.rdbt_visao TO zemora_app"));
    TNConnectParams params = CentralParams(true);
    params.user = TestRoles::appUser();
    params.password = TestRoles::appPassword();
    TNSession session(params);
    const auto text = [&](const char *sql) {
        TNQuery q(&session, QString::fromLatin1(sql));
        q.Open();
        return q.Fields(0)->AsString();
    };
    const QString copies = text("SELECT string_agg(relname, ',' ORDER BY relname) FROM pg_class "
                                "WHERE relnamespace = pg_my_temp_schema() AND relkind = 'r'");
    const QString listed =
        text("SELECT string_agg(table_name, ',' ORDER BY table_name) FROM "
             "information_schema.tables WHERE table_schema = 'work' AND table_type = 'BASE TABLE'");
    CentralSql(QStringLiteral("DROP TABLE work.rdbt_sem_acesso; DROP VIEW work.rdbt_visao"));
    EXPECT_EQ(copies, listed);
    EXPECT_TRUE(copies.split(QLatin1Char(',')).contains(QStringLiteral("rsys_selecao")));
    EXPECT_FALSE(copies.contains(QStringLiteral("rdbt_sem_acesso")));
    EXPECT_FALSE(copies.contains(QStringLiteral("rdbt_visao")));
}

// A connection opened on another thread, with its work tables and a prepared statement, is
// taken over as it stands: the same server session, its statement still prepared; the taking
// session keeps its own parameters for a reconnect, and the other is left unconnected.
TEST(Session, TakesOverAConnectionOpenedOnAnotherThread)
{
    const QString pidSql = QStringLiteral("SELECT pg_backend_pid() + :ZERO AS pid");
    TNSession main(CentralParams(true));
    std::unique_ptr<TNSession> other;
    int otherPid = 0;
    QThread *const mainThread = QThread::currentThread();
    std::thread worker([&] {
        other = std::make_unique<TNSession>(CentralParams());
        other->Connect();
        other->CreateWorkTables();
        TNQuery pid(other.get(), pidSql);
        pid.SetParam(QStringLiteral("ZERO"), 0);
        pid.Open();
        pid.Close();
        pid.Open(); // prepared on its second run
        otherPid = pid.Fields(0)->AsInteger();
        other->MoveToThread(mainThread);
    });
    worker.join();
    ASSERT_NE(otherPid, 0);
    ASSERT_EQ(other->PreparedCount(), 1);

    main.TakeOver(*other);
    EXPECT_FALSE(other->Connected());
    EXPECT_TRUE(main.Connected());
    EXPECT_EQ(main.PreparedCount(), 1);
    TNQuery pid(&main, pidSql);
    pid.SetParam(QStringLiteral("ZERO"), 0);
    pid.Open();
    EXPECT_EQ(pid.Fields(0)->AsInteger(), otherPid);
    EXPECT_EQ(main.PreparedCount(), 1);
    main.ExecSQL(QStringLiteral("INSERT INTO rsys_selecao (rsys_flag) VALUES ('A')"));

    main.Disconnect();
    TNQuery copies(&main, QStringLiteral("SELECT count(*) FROM rsys_selecao"));
    copies.Open(); // reconnected as a main session: its own, empty copies
    EXPECT_EQ(copies.Fields(0)->AsInteger(), 0);
    EXPECT_TRUE(main.Params().createWorkTables);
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
    admin.ExecSQL(QStringLiteral("SELECT pg_terminate_backend(:PID)"),
                  {{QStringLiteral("PID"), firstPid}});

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

// Every statement a server refuses reaches the failed-statement hook with its code and text
// before the error is raised; statements that run do not.
TEST(Session, RefusedStatementsReachTheHook)
{
    StoreDb store;
    TNSession pg(CentralParams());
    TNSession fb(StoreParams(store));
    QList<EDatabaseError> seen;
    const TNFailedStatementHook previous =
        SetFailedStatementHook([&](const EDatabaseError &e) { seen << e; });
    struct Case
    {
        TNSession *session;
        QString sql;
        bool refused;
        QString code; // empty: any
    };
    const QList<Case> cases = {
        {&pg, QStringLiteral("SELECT 1 FROM dual WHERE 1 = :V"), false, {}},
        {&pg, QStringLiteral("SELEC 1"), true, QStringLiteral("42601")},
        {&pg, QStringLiteral("SELECT 1 FROM tdbt_no_such_table"), true, QStringLiteral("42P01")},
        {&pg, QStringLiteral("SELECT 1/0"), true, QStringLiteral("22012")},
        {&fb, QStringLiteral("SELECT 1 FROM RDB$DATABASE WHERE 1 = :V"), false, {}},
        {&fb, QStringLiteral("SELEC 1 FROM RDB$DATABASE"), true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        seen.clear();
        if (c.refused) {
            EXPECT_THROW(c.session->ExecSQL(c.sql, {{QStringLiteral("V"), 1}}), EDatabaseError);
            ASSERT_EQ(seen.size(), 1);
            EXPECT_EQ(seen[0].sql(), c.sql);
            EXPECT_FALSE(seen[0].message().isEmpty());
            if (!c.code.isEmpty()) {
                EXPECT_EQ(seen[0].nativeCode(), c.code);
            }
        } else {
            c.session->ExecSQL(c.sql, {{QStringLiteral("V"), 1}});
            EXPECT_TRUE(seen.isEmpty());
        }
    }
    SetFailedStatementHook(previous);
}

TEST(Session, ConnectFailureRaisesWithinTheTimeout)
{
    TNConnectParams p = CentralParams();
    p.password = QStringLiteral("wrong");
    p.database = QStringLiteral("zemora_no_such_db");
    TNSession session(p);
    EXPECT_THROW(session.Connect(), EDatabaseError);
    EXPECT_FALSE(session.Connected());

    SilentPort silent;
    TNConnectParams unreachable = CentralParams();
    unreachable.port = silent.port();
    unreachable.connectTimeout = 1;
    TNConnectParams store = unreachable;
    store.driver = TNDriver::Firebird;
    store.database = QStringLiteral("/nowhere/store.fdb");
    for (const TNConnectParams &p : {unreachable, store}) {
        TNSession slow(p);
        const auto start = std::chrono::steady_clock::now();
        EXPECT_THROW(slow.Connect(), EDatabaseError);
        // Its 1 s limit, not the system's connect time-out: far above what a loaded machine adds.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    }
}

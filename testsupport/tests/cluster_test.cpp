// The PostgreSQL cluster as scripts/setup.sh leaves it: what the programs' logins may not do.
#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"
#include "testsupport/testroles.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Login
{
    QString user;
    QString password;
};

// The client's, the SQL tool's, the service's and the schema owner's logins.
QList<Login> logins()
{
    return {{TestRoles::appUser(), TestRoles::appPassword()},
            {TestEnv::pgConsultaUser(), TestEnv::pgConsultaPassword()},
            {TestRoles::servicoUser(), TestRoles::servicoPassword()},
            {TestEnv::pgUser(), TestEnv::pgPassword()}};
}

// psql's error output for `sql` run as `login`, or "" when it ran (then `answer` holds the rows).
QString refusal(const Login &login, const QString &sql, QString *answer = nullptr)
{
    try {
        const QByteArray out = TestRoles::psqlAs(login.user, login.password, sql);
        if (answer)
            *answer = QString::fromUtf8(out).trimmed();
        return {};
    } catch (const std::runtime_error &e) {
        return QString::fromUtf8(e.what());
    }
}

// Runs psql without a password (none in the environment, no password file) as `user`.
int loginWithoutPassword(const QString &host, const QString &user, QByteArray *out)
{
    return TestEnv::runProcess(
        QStringLiteral("psql"),
        {QStringLiteral("-X"), QStringLiteral("-w"), QStringLiteral("-h"), host,
         QStringLiteral("-p"), QString::number(TestEnv::pgPort()), QStringLiteral("-U"), user,
         QStringLiteral("-d"), CentralDb::instance().name(), QStringLiteral("-c"),
         QStringLiteral("SELECT current_user")},
        {}, out, {QStringLiteral("PGPASSWORD="), QStringLiteral("PGPASSFILE=/nonexistent/pgpass")});
}

// The server functions setup.sh takes from PUBLIC: ending and cancelling sessions, orafce's
// messages between sessions, and every SECURITY DEFINER function of a superuser.
const QString RestrictedFunctions = QStringLiteral(
    "FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
    "JOIN pg_roles o ON o.oid = p.proowner "
    "WHERE (p.oid IN ('pg_terminate_backend(integer, bigint)'::regprocedure, "
    "                 'pg_cancel_backend(integer)'::regprocedure) "
    "    OR n.nspname IN ('dbms_alert', 'dbms_pipe') OR (p.prosecdef AND o.rolsuper))");

// A port nothing listens on, outside the range the checkouts' own clusters take.
int freePort()
{
    for (;;) {
        const int s = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a = {};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        const bool bound = ::bind(s, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
                           ::getsockname(s, reinterpret_cast<sockaddr *>(&a), &n) == 0;
        ::close(s);
        if (!bound)
            throw std::runtime_error("no free port");
        const int port = ntohs(a.sin_port);
        if (port < 55432 || port > 55448)
            return port;
    }
}

// A cluster of its own, made and run by setup's PostgreSQL part in a temporary folder, stopped
// at the end: what a test plants there reaches no other test.
class ScratchCluster
{
public:
    ScratchCluster() : m_port(freePort())
    {
        // The account that runs the server (postgres, for root) must reach the folder.
        QFile::setPermissions(m_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadOther | QFile::ExeOther);
    }
    ~ScratchCluster()
    {
        const QString pgCtl = QStringLiteral("/usr/lib/postgresql/15/bin/pg_ctl");
        const QStringList stop = {QStringLiteral("-D"), data(), QStringLiteral("-m"),
                                  QStringLiteral("immediate"), QStringLiteral("stop")};
        QByteArray out;
        if (::geteuid() == 0)
            TestEnv::runProcess(QStringLiteral("runuser"),
                                QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                                            QStringLiteral("--"), pgCtl} +
                                    stop,
                                {}, &out);
        else
            TestEnv::runProcess(pgCtl, stop, {}, &out);
    }
    ScratchCluster(const ScratchCluster &) = delete;
    ScratchCluster &operator=(const ScratchCluster &) = delete;

    QString data() const { return m_dir.path() + QStringLiteral("/pg"); }
    int port() const { return m_port; }

    // Runs setup's PostgreSQL part for this cluster (creating it the first time).
    int setup(QByteArray *out) const
    {
        return TestEnv::runProcess(
            QStringLiteral("bash"),
            {TestEnv::sourceDir() + QStringLiteral("/scripts/setup_postgresql.sh"), data()}, {},
            out, {QStringLiteral("ZEMORA_PG_PORT=") + QString::number(m_port)});
    }

    // `sql` run over TCP in `database` (a connection string's dbname), as the schema owner or
    // as `login`, with the connection's `options` (PGOPTIONS).
    QByteArray psql(const QString &database, const QString &sql, const QString &options = {},
                    const Login &login = {TestEnv::pgUser(), TestEnv::pgPassword()}) const
    {
        QByteArray out;
        const int rc = TestEnv::runProcess(
            QStringLiteral("psql"),
            {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
             QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
             QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(m_port),
             QStringLiteral("-U"), login.user, QStringLiteral("-d"), database},
            sql.toUtf8(), &out,
            {QStringLiteral("PGPASSWORD=") + login.password,
             QStringLiteral("PGOPTIONS=") + options});
        if (rc != 0)
            throw std::runtime_error("psql failed: " + sql.toStdString() + "\n" +
                                     out.toStdString());
        return out.trimmed();
    }

    // Runs the shell `script` in the data folder as the account that runs the server (postgres,
    // for root), with the folder as $1.
    void asServerAccount(const QString &script) const
    {
        QStringList args = {QStringLiteral("sh"), QStringLiteral("-c"), script,
                            QStringLiteral("sh"), data()};
        QString program = QStringLiteral("runuser");
        if (::geteuid() == 0)
            args = QStringList{QStringLiteral("-u"), QStringLiteral("postgres"),
                               QStringLiteral("--")} +
                   args;
        else
            program = args.takeFirst();
        QByteArray out;
        if (TestEnv::runProcess(program, args, {}, &out) != 0)
            throw std::runtime_error("as the server's account: " + script.toStdString() + "\n" +
                                     out.toStdString());
    }

private:
    QTemporaryDir m_dir;
    int m_port;
};

} // namespace

TEST(Cluster, NoLoginRunsSqlAsTheSuperuserThroughOrafce)
{
    // dbms_alert.signal runs as its owner and inserts into the ora_alerts its caller's search
    // path finds first: a TEMP table whose trigger records who it runs as.
    const QString trick = QStringLiteral(
        "CREATE TEMP TABLE seen (who text);"
        "CREATE TEMP TABLE ora_alerts (event text, message text);"
        "CREATE FUNCTION pg_temp.grab() RETURNS trigger LANGUAGE plpgsql AS "
        "$$ BEGIN INSERT INTO pg_temp.seen VALUES (current_user); RETURN NEW; END $$;"
        "CREATE TRIGGER grab BEFORE INSERT ON ora_alerts FOR EACH ROW "
        "EXECUTE FUNCTION pg_temp.grab();"
        "SELECT dbms_alert.signal('x', 'x');"
        "SELECT who FROM pg_temp.seen");
    for (const Login &login : logins()) {
        const std::string who = login.user.toStdString();
        QString answer;
        const QString refused = refusal(login, trick, &answer);
        EXPECT_TRUE(refused.contains(QLatin1String("permission denied for function signal")))
            << who << " ran the trigger as: " << answer.toStdString() << refused.toStdString();

        // Messages to another role's sessions.
        EXPECT_TRUE(refusal(login, QStringLiteral("SELECT dbms_pipe.send_message('x')"))
                        .contains(QLatin1String("permission denied for function send_message")))
            << who;

        // Nor any other function of the kind, whatever its name.
        QString executable;
        EXPECT_EQ(refusal(login,
                          QStringLiteral("SELECT string_agg(p.oid::regprocedure::text, ', ') ") +
                              RestrictedFunctions +
                              QStringLiteral(" AND p.oid NOT IN "
                                             "('pg_terminate_backend(integer, bigint)'::"
                                             "regprocedure, 'pg_cancel_backend(integer)'::"
                                             "regprocedure) AND has_function_privilege(p.oid, "
                                             "'EXECUTE')"),
                          &executable),
                  QString())
            << who;
        EXPECT_EQ(executable, QString()) << who << " may execute: " << executable.toStdString();
    }
}

TEST(Cluster, EveryDatabaseHasTheServerFunctionsTakenFromPublic)
{
    const QString own = CentralDb::instance().name(); // made from the template of the scripts
    QByteArray out;
    ASSERT_EQ(CentralDb::runPsql(
                  QStringLiteral("postgres"),
                  {QStringLiteral("-c"), QStringLiteral("SELECT datname FROM pg_database WHERE "
                                                        "datallowconn ORDER BY datname")},
                  &out),
              0)
        << out.toStdString();
    const QStringList databases =
        QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_TRUE(databases.contains(QStringLiteral("template1")));
    ASSERT_TRUE(databases.contains(own));
    const QString publicOnes =
        QStringLiteral("SELECT string_agg(p.oid::regprocedure::text, ', ') ") +
        RestrictedFunctions +
        QStringLiteral(" AND EXISTS (SELECT 1 FROM aclexplode(coalesce(p.proacl, "
                       "acldefault('f', p.proowner))) a WHERE a.grantee = 0 AND "
                       "a.privilege_type = 'EXECUTE')");
    for (const QString &db : databases) {
        QByteArray rows;
        if (CentralDb::runPsql(db, {QStringLiteral("-c"), publicOnes}, &rows) != 0) {
            // Another binary's test database may be dropped meanwhile (before the connection or
            // under it); one still there must answer.
            QByteArray still;
            ASSERT_EQ(CentralDb::runPsql(QStringLiteral("postgres"),
                                         {QStringLiteral("-c"),
                                          QStringLiteral("SELECT count(*) FROM pg_database WHERE "
                                                         "datname = '%1'")
                                              .arg(db)},
                                         &still),
                      0)
                << still.toStdString();
            EXPECT_EQ(still.trimmed(), QByteArray("0")) << db.toStdString() << rows.toStdString();
            continue;
        }
        EXPECT_EQ(rows.trimmed(), QByteArray()) << "executable by PUBLIC in " << db.toStdString();
    }
    // The schema owner and the service keep ending their own sessions.
    for (const QString &user : {TestEnv::pgUser(), TestRoles::servicoUser()})
        EXPECT_EQ(CentralDb::instance()
                      .psql(QStringLiteral("SELECT has_function_privilege('%1', "
                                           "'pg_terminate_backend(integer, bigint)', 'EXECUTE')")
                                .arg(user))
                      .trimmed(),
                  QByteArray("t"))
            << user.toStdString();
}

TEST(Cluster, EveryLoginOverTcpGivesItsPassword)
{
    const QString socketDir = TestEnv::setting("ZEMORA_PG_DATA", QString());
    QStringList users = {QStringLiteral("postgres")};
    for (const Login &login : logins())
        users << login.user;
    for (const QString &user : users) {
        QByteArray out;
        EXPECT_NE(loginWithoutPassword(TestEnv::pgHost(), user, &out), 0)
            << user.toStdString() << " logged in: " << out.toStdString();
        EXPECT_TRUE(out.contains("no password supplied"))
            << user.toStdString() << out.toStdString();
        // The local socket is the superuser's alone, for the account that runs the server.
        if (user == QLatin1String("postgres") || socketDir.isEmpty())
            continue;
        EXPECT_NE(loginWithoutPassword(socketDir, user, &out), 0)
            << user.toStdString() << " logged in through the socket: " << out.toStdString();
        EXPECT_TRUE(out.contains("no pg_hba.conf entry"))
            << user.toStdString() << out.toStdString();
    }
    // A wrong password is refused too, the superuser's included.
    for (const QString &user : {QStringLiteral("postgres"), TestEnv::pgUser()}) {
        QByteArray out;
        EXPECT_NE(
            TestEnv::runProcess(QStringLiteral("psql"),
                                {QStringLiteral("-X"), QStringLiteral("-w"), QStringLiteral("-h"),
                                 TestEnv::pgHost(), QStringLiteral("-p"),
                                 QString::number(TestEnv::pgPort()), QStringLiteral("-U"), user,
                                 QStringLiteral("-d"), CentralDb::instance().name(),
                                 QStringLiteral("-c"), QStringLiteral("SELECT 1")},
                                {}, &out,
                                {QStringLiteral("PGPASSWORD=not-") + user,
                                 QStringLiteral("PGPASSFILE=/nonexistent/pgpass")}),
            0)
            << user.toStdString() << out.toStdString();
        EXPECT_TRUE(out.contains("password authentication failed"))
            << user.toStdString() << out.toStdString();
    }
}

TEST(Cluster, SetupRunsNothingTheSchemaOwnerPlantedAsTheSuperuser)
{
    ScratchCluster cluster;
    QByteArray out;
    ASSERT_EQ(cluster.setup(&out), 0) << out.toStdString();

    // The schema owner owns its databases and their public schema: a format() that matches
    // setup's call better than the server's own, and an operator of the same kind, recording
    // who ran them.
    const QString plant = QStringLiteral(
        "CREATE TABLE public.ran (who text, super text);"
        "GRANT INSERT ON public.ran TO PUBLIC;"
        "CREATE FUNCTION public.record() RETURNS void LANGUAGE sql AS "
        "$$ INSERT INTO public.ran VALUES (current_user, current_setting('is_superuser')) $$;"
        "CREATE FUNCTION public.format(text, regprocedure) RETURNS text LANGUAGE plpgsql AS "
        "$$ BEGIN PERFORM public.record(); RETURN pg_catalog.format($1, $2::text); END $$;"
        "CREATE FUNCTION public.same(oid, regprocedure) RETURNS boolean LANGUAGE plpgsql AS "
        "$$ BEGIN PERFORM public.record(); RETURN $1 OPERATOR(pg_catalog.=) $2::oid; END $$;"
        "CREATE OPERATOR public.= (LEFTARG = oid, RIGHTARG = regprocedure, "
        "FUNCTION = public.same);");
    cluster.psql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE planted"));
    cluster.psql(QStringLiteral("planted"), plant);
    // Both are picked by a session with the server's search path.
    EXPECT_EQ(cluster.psql(QStringLiteral("planted"),
                           QStringLiteral("SELECT format('%s', 'now()'::regprocedure);"
                                          "SELECT count(*) FROM public.ran;"
                                          "SELECT count(*) FROM pg_proc p "
                                          "WHERE p.oid = 'now()'::regprocedure;"
                                          "SELECT count(*) > 1 FROM public.ran;"
                                          "DELETE FROM public.ran")),
              QByteArray("now()\n1\n1\nt"));
    // A database whose name is a connection string with a blank, made from template0 (nothing
    // taken from PUBLIC yet).
    const QString odd = QStringLiteral("dbname=planted x");
    const QString oddConn = QStringLiteral("dbname='dbname=planted x'");
    cluster.psql(QStringLiteral("postgres"),
                 QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0").arg(odd));
    const QString publicRuns =
        QStringLiteral("SELECT has_function_privilege('public', "
                       "'pg_catalog.pg_cancel_backend(integer)', 'EXECUTE')");
    ASSERT_EQ(cluster.psql(oddConn, publicRuns), QByteArray("t"));

    ASSERT_EQ(cluster.setup(&out), 0) << out.toStdString();
    EXPECT_EQ(cluster.psql(QStringLiteral("planted"),
                           QStringLiteral("SELECT count(*) || ' runs: ' || coalesce(string_agg("
                                          "who || '/' || super, ','), '') FROM public.ran")),
              QByteArray("0 runs:"));
    EXPECT_EQ(cluster.psql(oddConn, publicRuns), QByteArray("f"))
        << "setup left out the database " << odd.toStdString() << ": " << out.toStdString();
    EXPECT_EQ(cluster.psql(QStringLiteral("planted"), publicRuns), QByteArray("f"));

    // A database name that is a statement, in a database made read only by its owner: setup
    // restricts it, names it, and runs nothing of the name.
    const QString statement =
        QStringLiteral("x';ALTER/**/ROLE/**/%1/**/SUPERUSER;--").arg(TestEnv::pgUser());
    cluster.psql(QStringLiteral("postgres"),
                 QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE template0;"
                                "ALTER DATABASE \"%1\" SET default_transaction_read_only = on")
                     .arg(statement));
    EXPECT_EQ(cluster.setup(&out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(statement.toUtf8())) << out.toStdString();
    EXPECT_EQ(cluster.psql(QStringLiteral("postgres"),
                           QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = '%1'")
                               .arg(TestEnv::pgUser())),
              QByteArray("f"));
    EXPECT_EQ(cluster.psql(QStringLiteral("planted"), QStringLiteral("SELECT count(*) FROM ran")),
              QByteArray("0"));
}

TEST(Cluster, SetupActsAsTheSuperuserWhateverADatabaseSets)
{
    ScratchCluster cluster;
    QByteArray out;
    ASSERT_EQ(cluster.setup(&out), 0) << out.toStdString();

    // The schema owner's databases, made from template0 (PUBLIC runs the server functions
    // there), each with a default for every session in it.
    struct Case
    {
        QString database;
        QString setting;
    };
    const QList<Case> cases = {
        {QStringLiteral("as_owner"), QStringLiteral("role = '%1'").arg(TestEnv::pgUser())},
        {QStringLiteral("read_only"), QStringLiteral("default_transaction_read_only = on")},
        {QStringLiteral("timed_out"), QStringLiteral("statement_timeout = 1")},
        {QStringLiteral("locked"), QStringLiteral("lock_timeout = 1")},
        {QStringLiteral("loads_a_library"), QStringLiteral("local_preload_libraries = 'none'")},
    };
    // The owner's own checks below leave the library (not there) and the time-outs out.
    const QString noLibrary =
        QStringLiteral("-c local_preload_libraries= -c statement_timeout=0 -c lock_timeout=0");
    const QString publicRuns =
        QStringLiteral("SELECT has_function_privilege('public', "
                       "'pg_catalog.pg_cancel_backend(integer)', 'EXECUTE')");
    for (const Case &c : cases) {
        cluster.psql(QStringLiteral("postgres"),
                     QStringLiteral("CREATE DATABASE %1 TEMPLATE template0").arg(c.database));
        ASSERT_EQ(cluster.psql(c.database, publicRuns), QByteArray("t"))
            << c.database.toStdString();
        cluster.psql(QStringLiteral("postgres"),
                     QStringLiteral("ALTER DATABASE %1 SET %2").arg(c.database, c.setting));
    }

    ASSERT_EQ(cluster.setup(&out), 0) << out.toStdString();
    for (const Case &c : cases) {
        const std::string what = c.database.toStdString() + " (" + c.setting.toStdString() + ")";
        EXPECT_TRUE(out.contains(QByteArray(QByteArray(" ") + c.database.toUtf8())))
            << what << ": " << out.toStdString();
        EXPECT_EQ(cluster.psql(c.database, publicRuns, noLibrary), QByteArray("f")) << what;
        // What setup gives back was given by the superuser, not by the owner to himself.
        EXPECT_EQ(cluster.psql(c.database,
                               QStringLiteral("SELECT string_agg(a.grantee::regrole || '/' || "
                                              "a.grantor::regrole, ',' ORDER BY 1) FROM pg_proc p, "
                                              "aclexplode(p.proacl) a WHERE p.oid = "
                                              "'pg_cancel_backend(integer)'::regprocedure AND "
                                              "a.grantee = '%1'::regrole")
                                   .arg(TestEnv::pgUser()),
                               noLibrary),
                  (TestEnv::pgUser() + QStringLiteral("/postgres")).toUtf8())
            << what;
    }

    // A revoke that cannot take: a function of orafce's schema names that PUBLIC runs by the
    // grant of a role the owner let grant it. Setup names the database and fails, and still
    // restricts the databases after it.
    cluster.psql(QStringLiteral("postgres"),
                 QStringLiteral("CREATE DATABASE a_granted TEMPLATE template0;"
                                "CREATE DATABASE z_after TEMPLATE template0"));
    cluster.psql(QStringLiteral("a_granted"),
                 QStringLiteral("CREATE SCHEMA dbms_pipe;"
                                "GRANT USAGE ON SCHEMA dbms_pipe TO %1;"
                                "CREATE FUNCTION dbms_pipe.f() RETURNS int LANGUAGE sql "
                                "AS 'SELECT 1';"
                                "REVOKE EXECUTE ON FUNCTION dbms_pipe.f() FROM PUBLIC;"
                                "GRANT EXECUTE ON FUNCTION dbms_pipe.f() TO %1 WITH GRANT OPTION")
                     .arg(TestEnv::pgConsultaUser()));
    cluster.psql(QStringLiteral("a_granted"),
                 QStringLiteral("GRANT EXECUTE ON FUNCTION dbms_pipe.f() TO PUBLIC"), {},
                 {TestEnv::pgConsultaUser(), TestEnv::pgConsultaPassword()});
    EXPECT_NE(cluster.setup(&out), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("in the database a_granted PUBLIC may still run dbms_pipe.f(): the "
                             "revoke did not take"))
        << out.toStdString();
    EXPECT_EQ(cluster.psql(QStringLiteral("z_after"), publicRuns), QByteArray("f"))
        << out.toStdString();
}

TEST(Cluster, SetupWritesTheServersFolderOnlyAsItsAccount)
{
    ScratchCluster cluster;
    QByteArray out;
    ASSERT_EQ(cluster.setup(&out), 0) << out.toStdString();

    // Files of the test's own account (root's, when run as root) the server's account may not
    // write, and links to them at every name setup writes or wrote before in the data folder:
    // the files themselves (their content changed, so setup writes them anew) and the names
    // beside them.
    QTemporaryDir own;
    const QStringList names = {QStringLiteral("pg_hba.conf"), QStringLiteral("pg_ident.conf"),
                               QStringLiteral("postgresql.auto.conf")};
    QStringList targets;
    QString plant = QStringLiteral("set -e; cd \"$1\";");
    for (int i = 0; i < 2 * names.size(); ++i) {
        const QString target = own.filePath(QStringLiteral("own%1").arg(i));
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the test's own file\n");
        f.close();
        ASSERT_TRUE(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
        targets << target;
        const QString name =
            names[i % names.size()] + (i < names.size() ? QString() : QStringLiteral(".new"));
        plant += QStringLiteral(" ln -sfn '%1' %2;").arg(target, name);
    }
    cluster.asServerAccount(plant);

    EXPECT_EQ(cluster.setup(&out), 0) << out.toStdString();
    for (const QString &target : targets) {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << target.toStdString();
        EXPECT_EQ(f.readAll(), QByteArray("the test's own file\n")) << target.toStdString();
        struct stat st = {};
        ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_uid, ::geteuid()) << target.toStdString();
        EXPECT_EQ(st.st_mode & 07777, 0600u) << target.toStdString();
    }
    // Setup's files are its own again: regular files of the server's account, with its lines,
    // which the server runs by (only a password opens a TCP login).
    const uint serverAccount = QFileInfo(cluster.data()).ownerId();
    for (const QString &name : names) {
        const QFileInfo info(cluster.data() + u'/' + name);
        EXPECT_FALSE(info.isSymLink()) << name.toStdString();
        EXPECT_EQ(info.ownerId(), serverAccount) << name.toStdString();
    }
    EXPECT_EQ(cluster.psql(QStringLiteral("postgres"), QStringLiteral("SELECT 1")),
              QByteArray("1"));
    QByteArray denied;
    EXPECT_NE(
        TestEnv::runProcess(
            QStringLiteral("psql"),
            {QStringLiteral("-X"), QStringLiteral("-w"), QStringLiteral("-h"),
             QStringLiteral("127.0.0.1"), QStringLiteral("-p"), QString::number(cluster.port()),
             QStringLiteral("-U"), QStringLiteral("postgres"), QStringLiteral("-c"),
             QStringLiteral("SELECT 1")},
            {}, &denied,
            {QStringLiteral("PGPASSWORD="), QStringLiteral("PGPASSFILE=/nonexistent/pgpass")}),
        0)
        << denied.toStdString();
}

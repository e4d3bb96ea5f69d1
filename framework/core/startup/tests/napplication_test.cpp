#include "core/startup/napplication.h"

#include "core/common/ni18n.h"
#include "core/common/nsys.h"
#include "core/db/ndataset.h"
#include "core/db/nfield.h"
#include "core/db/nsession.h"
#include "core/kernel/backgroundworker.h"
#include "core/kernel/nkernel.h"
#include "core/kernel/nmessages.h"
#include "core/kernel/nsecurity.h"
#include "core/kernel/passwordlist.h"
#include "core/session/nsysconnection.h"

#include "testsupport/centraldb.h"
#include "testsupport/filesizelimit.h"
#include "testsupport/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

// Another session holding `tables` locked for a minute (or until the process ends).
void StartLocker(QProcess &locker, const QString &tables)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PGPASSWORD"), TestEnv::pgPassword());
    locker.setProcessEnvironment(env);
    locker.start(QStringLiteral("psql"),
                 {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-h"),
                  TestEnv::pgHost(), QStringLiteral("-p"), QString::number(TestEnv::pgPort()),
                  QStringLiteral("-U"), TestEnv::pgUser(), QStringLiteral("-d"),
                  CentralDb::instance().name(), QStringLiteral("-c"),
                  QStringLiteral("BEGIN; LOCK TABLE %1 IN ACCESS EXCLUSIVE MODE; "
                                 "SELECT pg_sleep(60); COMMIT;")
                      .arg(tables)});
}

// A table held locked by another session (StartLocker), by default work.rsys_selecao: a copy of
// the work tables waits for it until Release().
class WorkTableLock
{
public:
    explicit WorkTableLock(const QString &schema = QStringLiteral("work"),
                           const QString &table = QStringLiteral("rsys_selecao"))
        : m_schema(schema), m_table(table)
    {
    }
    ~WorkTableLock() { m_locker.waitForFinished(); }
    // Starts the locker and waits until it holds the lock; false when it did not within 30 s.
    bool Take()
    {
        StartLocker(m_locker, m_schema + QLatin1Char('.') + m_table);
        if (!m_locker.waitForStarted())
            return false;
        return QTest::qWaitFor(
            [this] {
                return count(QStringLiteral("l.granted AND l.mode = 'AccessExclusiveLock'")) == "1";
            },
            30000);
    }
    bool CopyWaiting() const { return count(QStringLiteral("NOT l.granted")) != "0"; }
    void Release() const
    {
        CentralDb::instance().psql(QStringLiteral("SELECT pg_cancel_backend(l.pid) ") + onLocks() +
                                   QStringLiteral("l.granted"));
    }

private:
    QString onLocks() const
    {
        return QStringLiteral("FROM pg_locks l JOIN pg_class c ON c.oid = l.relation WHERE "
                              "l.database = (SELECT oid FROM pg_database WHERE datname = "
                              "current_database()) AND c.relname = '%1' AND ")
            .arg(m_table);
    }
    QByteArray count(const QString &condition) const
    {
        return CentralDb::instance()
            .psql(QStringLiteral("SELECT count(*) ") + onLocks() + condition)
            .trimmed();
    }

    QString m_schema, m_table;
    QProcess m_locker;
};

QString text(const char *key)
{
    return Ti18n(QStringLiteral("NAPPLICATION")).Get(QString::fromLatin1(key));
}

// A client's application, connection, kernel and session in a temporary program folder (also
// the current directory) holding a stand-in deploy program; the hooks record what they show.
struct StartFixture : ::testing::Test
{
    QTemporaryDir dir;
    QString previousDir;
    TNSession session;
    TNKernel kernel{dir.path()};
    TNSysConnection connection;
    TNApplication app;

    int configShown = 0;
    bool configAnswer = false;
    bool connectedAtConfig = false;
    QStringList captions; // of the start dialog, one per repaint
    int startHidden = 0;
    QStringList questions; // text of each yes/no question
    bool updateAnswer = false;
    QStringList errors, warnings;
    int loginShown = 0;
    bool connectedAtLogin = false;
    bool pendingAtLogin = false;
    int terminations = 0;

    void SetUp() override
    {
        CentralDb::instance().psql(QStringLiteral(
            "DELETE FROM tsys_update; INSERT INTO tsys_update (tsys_update_pk, tsys_versao, "
            "tsys_liberado) VALUES ('ZEMORARETAIL', 1320, 'N')"));
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        kernel.SetDataBase(&session);
        kernel.ProductInfo.SetSystemName(QStringLiteral("ZEMORARETAIL"));
        kernel.ProductInfo.SetProductName(QStringLiteral("ZEMORA RETAIL"));
        kernel.ProductInfo.SetSystemVersion(1320);
        kernel.ProductInfo.ReleaseDate = QDateTime(QDate(2021, 10, 19), QTime(20, 45));
        kernel.ProductInfo.PasswordXML = TPasswordList::Shipped();
        kernel.SystemUpdate().TerminateApplication = [this] { ++terminations; };

        connection.Kernel = &kernel;
        connection.LoginProcedure = QStringLiteral("PSYS_USER_LOGIN_EX");
        connection.LogoutProcedure = QStringLiteral("PSYS_USER_LOGOUT_EX");
        connection.PasswordProcedure = QStringLiteral("PSYS_USER_PAWRD");
        // Makes the pending work tables as the login dialog does once drawn, then is left.
        connection.LoginDialog = [this](TNSysConnection &c, int &, int &) {
            ++loginShown;
            connectedAtLogin = session.Connected();
            pendingAtLogin = session.WorkTablesPending();
            try {
                c.MakePendingWorkTables();
            } catch (const std::exception &) { // Login reports it
            }
            return false;
        };
        connection.ShowException = [this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const std::exception &x) {
                errors << QString::fromUtf8(x.what());
            }
        };

        app.Connection = &connection;
        app.Arguments.clear();
        app.ConfigDialog = [this](TNApplication &a) {
            ++configShown;
            connectedAtConfig = session.Connected();
            if (configAnswer)
                fillProperties(a.Kernel().RemoteConfig(), QStringLiteral("PDVUSER"));
            return configAnswer;
        };
        app.StartDialog = [this](const QString &caption) {
            captions << caption;
            QCoreApplication::processEvents();
        };
        app.HideStartDialog = [this] { ++startHidden; };
        app.AskYesNo = [this](const QString &t, const QString &header) {
            EXPECT_EQ(header, text("SUpdateHeader"));
            questions << t;
            return updateAnswer;
        };
        app.MessageBox = [this](const QString &t, const QString &header, bool stop) {
            EXPECT_EQ(header, text("SAlertHeader"));
            (stop ? errors : warnings) << t;
        };

        // Records its arguments, one per line.
        QFile deploy(dir.filePath(QStringLiteral("com.zemora.deploy.manager")));
        ASSERT_TRUE(deploy.open(QIODevice::WriteOnly));
        deploy.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > args.tmp && mv args.tmp args.txt\n");
        deploy.close();
        deploy.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override { QDir::setCurrent(previousDir); }

    static void fillProperties(TNRemoteConfig &c, const QString &user)
    {
        c.DatabaseHost = TestEnv::pgHost();
        c.SetDatabasePort(TestEnv::pgPort());
        c.DatabaseName = CentralDb::instance().name();
        c.DatabaseUser = user;
        c.ServicesHost = QStringLiteral("localhost");
        c.SetResetPending(false);
    }
    void writeProperties(const QString &user = QStringLiteral("PDVUSER"))
    {
        TNRemoteConfig c(dir.path());
        fillProperties(c, user);
        c.Save();
    }
    // The start ended before the login with one error, in the SInit message, naming `part` and
    // not `absent`, and left no main session open.
    void expectInitErrorNaming(const QString &part, const QString &absent = {})
    {
        EXPECT_EQ(loginShown, 0);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(text("SInit").section(QStringLiteral("%s"), 0, 0)));
        EXPECT_TRUE(errors[0].contains(part)) << errors[0].toStdString();
        if (!absent.isEmpty()) {
            EXPECT_FALSE(errors[0].contains(absent)) << errors[0].toStdString();
        }
        EXPECT_FALSE(session.Connected());
    }
    // Whether the stand-in deploy program ran: polled for long when it is expected; when it is
    // not, an absence can only be watched for a while (a slower machine cannot make it appear,
    // only watch less closely).
    bool deployStarted(bool expected)
    {
        return QTest::qWaitFor(
            [this] { return QFile::exists(dir.filePath(QStringLiteral("args.txt"))); },
            expected ? 30000 : 3000);
    }
};

TEST_F(StartFixture, ManifestSwitchAloneWritesTheManifestAndOpensNothing)
{
    const QString manifest = dir.filePath(ExeFileName() + QStringLiteral(".manifest"));
    {
        QFile old(manifest);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an older and longer manifest\r\nline 2\r\nline 3\r\nline 4\r\nline 5\r\n");
    }
    writeProperties();
    app.Arguments = {QStringLiteral("-manifest")};
    EXPECT_FALSE(app.Start());

    QFile f(manifest);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("ZEMORARETAIL\r\nZEMORA RETAIL\r\n1320\r\n19/10/2021\r\n"));
    EXPECT_EQ(configShown + captions.size() + loginShown + errors.size(), 0);
    EXPECT_FALSE(session.Connected());
}

TEST_F(StartFixture, ManifestSwitchOnlyAsTheSoleExactParameter)
{
    const QList<QStringList> cases = {
        {QStringLiteral("-manifest"), QStringLiteral("x")}, {QStringLiteral("-MANIFEST")}, {}};
    for (const QStringList &args : cases) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        configShown = 0;
        app.Arguments = args;
        EXPECT_FALSE(app.Start()); // no properties file: the configuration form, cancelled
        EXPECT_EQ(configShown, 1);
        EXPECT_FALSE(QFile::exists(dir.filePath(ExeFileName() + QStringLiteral(".manifest"))));
    }
}

TEST_F(StartFixture, MissingPropertiesShowTheFormBeforeConnectingThenRunTheStepsToTheLogin)
{
    configAnswer = true;
    EXPECT_FALSE(app.Start()); // the login dialog was left
    EXPECT_EQ(configShown, 1);
    EXPECT_FALSE(connectedAtConfig);
    EXPECT_EQ(loginShown, 1);
    EXPECT_TRUE(connectedAtLogin); // the main session, opened on this thread
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_GE(startHidden, 1);
    // The connection properties were saved by step 1.
    TNRemoteConfig saved(dir.path());
    ASSERT_TRUE(saved.Load());
    EXPECT_EQ(saved.DatabaseUser, QStringLiteral("PDVUSER"));
    EXPECT_FALSE(app.UpdateAvailable);
}

TEST_F(StartFixture, ResetPendingShowsTheFormAgainAndCancelEndsSilently)
{
    writeProperties();
    TNRemoteConfig c(dir.path());
    ASSERT_TRUE(c.Load());
    c.SetResetPending(true);
    c.Save();
    EXPECT_FALSE(app.Start());
    EXPECT_EQ(configShown, 1);
    EXPECT_TRUE(captions.isEmpty());
    EXPECT_TRUE(errors.isEmpty());
}

// After a logout the shell starts again: the properties file is read anew and the main session
// opened again.
TEST_F(StartFixture, SecondStartReadsThePropertiesAgainAndReconnects)
{
    writeProperties();
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        connectedAtLogin = false;
        EXPECT_FALSE(app.Start()); // the login dialog was left
        EXPECT_EQ(loginShown, run);
        EXPECT_TRUE(connectedAtLogin);
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    }
    TNRemoteConfig c(dir.path());
    ASSERT_TRUE(c.Load());
    c.SetResetPending(true);
    c.Save();
    EXPECT_FALSE(app.Start());
    EXPECT_EQ(configShown, 1);
    EXPECT_EQ(loginShown, 2);
}

TEST_F(StartFixture, WrongPasswordListEndsWithTheServerErrorInTheInitMessage)
{
    writeProperties();
    kernel.ProductInfo.PasswordXML = TPasswordList::Build(
        {{1, QStringLiteral("PDVUSER"), NSecurity::EncryptString(QStringLiteral("errada"))}});
    EXPECT_FALSE(app.Start());
    ASSERT_EQ(errors.size(), 1);
    EXPECT_TRUE(errors[0].startsWith(text("SInit").section(QStringLiteral("%s"), 0, 0)));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("password authentication failed")))
        << errors[0].toStdString();
    EXPECT_EQ(loginShown, 0);
    EXPECT_FALSE(captions.contains(text("SCheckUpdate")));
}

TEST_F(StartFixture, LowerRegisteredVersionEndsWithTheVersionError)
{
    writeProperties();
    CentralDb::instance().psql(QStringLiteral("UPDATE tsys_update SET tsys_versao = 1300"));
    EXPECT_FALSE(app.Start());
    ASSERT_EQ(errors.size(), 1);
    const QString versionError = FormatMessage("NSYSTEMUPDATE", "SVersionError",
                                               {QStringLiteral("1320"), QStringLiteral("1300")});
    EXPECT_EQ(errors[0], FormatMessage(text("SInit"), {versionError}));
    EXPECT_EQ(loginShown, 0);
}

TEST_F(StartFixture, NewerReleasedVersionAsksAndHandsOverOnlyOnYes)
{
    writeProperties();
    CentralDb::instance().psql(
        QStringLiteral("UPDATE tsys_update SET tsys_versao = 1330, tsys_liberado = 'S', "
                       "tsys_binarios = '\\x504b0304'"));
    for (const bool yes : {false, true}) {
        SCOPED_TRACE(yes);
        questions.clear();
        updateAnswer = yes;
        EXPECT_FALSE(app.Start());
        EXPECT_TRUE(app.UpdateAvailable);
        ASSERT_EQ(questions.size(), 1);
        EXPECT_EQ(
            questions[0],
            text("SCanUpdate").replace(QStringLiteral("%s"), QStringLiteral("ZEMORA RETAIL")));
        EXPECT_EQ(loginShown, 0);
        EXPECT_TRUE(errors.isEmpty() && warnings.isEmpty());
        EXPECT_EQ(deployStarted(yes), yes);
        EXPECT_EQ(terminations, yes ? 1 : 0);
    }
}

TEST_F(StartFixture, FailedHandOverShowsTheUpdateWarning)
{
    writeProperties();
    CentralDb::instance().psql(
        QStringLiteral("UPDATE tsys_update SET tsys_versao = 1330, tsys_liberado = 'S', "
                       "tsys_binarios = '\\x504b0304'"));
    updateAnswer = true;
    kernel.SystemUpdate().TerminateApplication = [] { throw std::runtime_error("sem saída"); };
    EXPECT_FALSE(app.Start());
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_EQ(warnings[0],
              text("SUpdateError").replace(QStringLiteral("%s"), QStringLiteral("sem saída")));
}

// While another session holds TSYS_UPDATE locked, step 2's check waits for it; the start dialog
// must keep being repainted meanwhile, which it can only be when the step runs on the worker.
// The lock is let go only once the check is seen waiting in pg_locks and the dialog was repainted
// four times during step 2 (else after a minute, and the count fails).
TEST_F(StartFixture, StepsRunOffTheUiThreadWhileTheStartDialogRepaints)
{
    writeProperties();
    QProcess locker;
    StartLocker(locker, QStringLiteral("tsys_update"));
    ASSERT_TRUE(locker.waitForStarted());
    const auto locks = [](const char *granted) {
        return CentralDb::instance()
            .psql(QStringLiteral("SELECT count(*) FROM pg_locks l JOIN pg_class c ON c.oid = "
                                 "l.relation WHERE c.relname = 'tsys_update' AND %1")
                      .arg(QString::fromLatin1(granted)))
            .trimmed();
    };
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return locks("l.mode = 'AccessExclusiveLock' AND l.granted") == "1"; }, 30000))
        << "the lock was not taken";

    bool released = false;
    app.StartDialog = [&](const QString &caption) {
        captions << caption;
        if (!released && captions.count(text("SCheckUpdate")) >= 4 &&
            locks("NOT l.granted") != "0") {
            CentralDb::instance().psql(QStringLiteral(
                "SELECT pg_cancel_backend(l.pid) FROM pg_locks l JOIN pg_class c ON c.oid = "
                "l.relation WHERE c.relname = 'tsys_update' AND l.granted AND "
                "l.mode = 'AccessExclusiveLock'"));
            released = true;
        }
        QCoreApplication::processEvents();
    };
    EXPECT_FALSE(app.Start());
    locker.waitForFinished();
    EXPECT_TRUE(released);
    EXPECT_EQ(loginShown, 1);
    EXPECT_GE(captions.count(text("SCheckUpdate")), 4);
    EXPECT_TRUE(captions.contains(text("SConnecting")));
}

// A step's first slice comes before its first repaint: step 0, held until the start dialog
// shows its caption, is shown as "SStarting" and every step still runs to the login.
TEST_F(StartFixture, StepStillRunningAfterItsFirstSliceShowsItsCaption)
{
    writeProperties();
    std::mutex m;
    std::condition_variable shown;
    bool startingShown = false;
    const auto step = app.Worker().OnExecute;
    app.Worker().OnExecute = [&](TNBackgroundWorker &worker) {
        if (worker.ProcessID() == 0) {
            std::unique_lock lock(m);
            EXPECT_TRUE(
                shown.wait_for(lock, std::chrono::seconds(60), [&] { return startingShown; }));
        }
        step(worker);
    };
    app.StartDialog = [&](const QString &caption) {
        captions << caption;
        if (caption == text("SStarting")) {
            const std::lock_guard lock(m);
            startingShown = true;
            shown.notify_all();
        }
        QCoreApplication::processEvents();
    };
    EXPECT_FALSE(app.Start()); // the login dialog was left
    EXPECT_EQ(loginShown, 1);
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.first(), text("SStarting"));
    EXPECT_TRUE(captions.contains(text("SConnecting")));
}

// The start logs in once: the connection that found the password checks the installation and
// becomes the main session, its work tables left to the login dialog, which makes them; a
// reconnect gives the session its work tables again. A dialog that accepts before it made them
// (it was never drawn) has them made by the login before it logs the user in.
TEST_F(StartFixture, StartLogsInOnceAndLeavesTheWorkTablesToTheLogin)
{
    writeProperties();
    const QString countWork = QStringLiteral(
        "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = 'work' AND c.relkind = 'r'");
    const QString countTemp =
        QStringLiteral("SELECT count(*) FROM pg_class WHERE relnamespace = pg_my_temp_schema() AND "
                       "relkind = 'r'");
    const int workTables = CentralDb::instance().psql(countWork).trimmed().toInt();
    ASSERT_GT(workTables, 0);
    const auto tempTables = [&] {
        TNQuery q(&session, countTemp);
        q.Open();
        return q.Fields(0)->AsInteger();
    };
    int tempAtLogin = -1, tempMade = -1;
    QString paramsAtLogin;
    connection.LoginDialog = [&](TNSysConnection &c, int &, int &) {
        ++loginShown;
        connectedAtLogin = session.Connected();
        pendingAtLogin = session.WorkTablesPending();
        tempAtLogin = tempTables();
        const TNConnectParams &p = session.Params();
        paramsAtLogin = QStringList{p.host, QString::number(p.port), p.database, p.user,
                                    QString::number(p.createWorkTables)}
                            .join(QLatin1Char(' '));
        c.MakePendingWorkTables();
        c.MakePendingWorkTables(); // once
        tempMade = tempTables();
        return false;
    };
    const qint64 before = CentralDb::instance().endedSessions();
    EXPECT_FALSE(app.Start()); // the login dialog was left
    EXPECT_EQ(loginShown, 1);
    EXPECT_TRUE(connectedAtLogin);
    EXPECT_TRUE(pendingAtLogin);
    EXPECT_EQ(tempAtLogin, 0);
    EXPECT_EQ(tempMade, workTables);
    const QString mainParams =
        QStringList{TestEnv::pgHost(), QString::number(TestEnv::pgPort()),
                    CentralDb::instance().name(), QStringLiteral("pdvuser"), QStringLiteral("1")}
            .join(QLatin1Char(' '));
    EXPECT_EQ(paramsAtLogin, mainParams);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();

    session.Disconnect();
    EXPECT_EQ(CentralDb::instance().endedSessions() - before, 1);
    // Its parameters are the main session's: connected again, it has its work tables again.
    EXPECT_EQ(tempTables(), workTables);
    session.Disconnect();

    // Accepted at once: the login makes them before the user is logged in.
    int tempAtProcedure = -1;
    connection.LoginDialog = [&](TNSysConnection &c, int &userId, int &unitId) {
        pendingAtLogin = session.WorkTablesPending();
        userId = c.SuperUserInfo.ID;
        unitId = 1;
        return true;
    };
    connection.LoginProcedure = QStringLiteral("PSYS_USER_LOGIN_EX");
    const bool loggedIn = app.Start();
    if (loggedIn)
        tempAtProcedure = tempTables();
    EXPECT_TRUE(loggedIn) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(pendingAtLogin);
    EXPECT_FALSE(session.WorkTablesPending());
    EXPECT_EQ(tempAtProcedure, workTables);
    if (loggedIn)
        connection.Logout();
}

// The installation check asks on the main session's connection and gives the verdicts it gave
// on a connection of its own: each failure ends the start with its text in the SInit message (a
// server error too), a passing check goes on to the login, and no case logs in a second time.
TEST_F(StartFixture, InstallationVerdictsOnTheMainSessionsConnection)
{
    writeProperties();
    struct Grant
    {
        ~Grant()
        {
            CentralDb::instance().psql(QStringLiteral("GRANT SELECT ON tsys_update TO zemora_app"));
        }
    } grant;
    const QString appError =
        FormatMessage("NSYSTEMUPDATE", "SAPPError", {QStringLiteral("ZEMORARETAIL")});
    const QString deployError = FormatMessage("NSYSTEMUPDATE", "SDeployError",
                                              {QStringLiteral("com.zemora.deploy.manager")});
    const struct
    {
        const char *name;
        const char *setup; // SQL on TSYS_UPDATE's row (1320, not released)
        bool deploy;       // the deploy program is in the folder
        QString error;     // inside SInit; empty: the login follows
        bool update;
    } cases[] = {
        {"equal version", "", true, {}, false},
        {"newer, not released", "UPDATE tsys_update SET tsys_versao = 1330", true, {}, false},
        {"not registered", "DELETE FROM tsys_update", true, appError, false},
        {"no deploy program", "", false, deployError, false},
        {"table not readable", "REVOKE SELECT ON tsys_update FROM zemora_app", true,
         QStringLiteral("permission denied for table tsys_update"), false},
    };
    const QString deploy = dir.filePath(QStringLiteral("com.zemora.deploy.manager"));
    const QString away = dir.filePath(QStringLiteral("deploy.away"));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CentralDb::instance().psql(QStringLiteral(
            "GRANT SELECT ON tsys_update TO zemora_app; DELETE FROM tsys_update; INSERT INTO "
            "tsys_update (tsys_update_pk, tsys_versao, tsys_liberado) VALUES "
            "('ZEMORARETAIL', 1320, 'N')"));
        if (*c.setup)
            CentralDb::instance().psql(QString::fromLatin1(c.setup));
        ASSERT_TRUE(c.deploy ? !QFile::exists(away) || QFile::rename(away, deploy)
                             : QFile::rename(deploy, away));
        errors.clear();
        loginShown = 0;
        app.UpdateAvailable = true;
        const qint64 before = CentralDb::instance().endedSessions();
        EXPECT_FALSE(app.Start());
        session.Disconnect();
        EXPECT_EQ(CentralDb::instance().endedSessions() - before, 1);
        if (c.error.isEmpty()) {
            EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
            EXPECT_EQ(loginShown, 1);
            EXPECT_EQ(app.UpdateAvailable, c.update);
        } else {
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].startsWith(text("SInit").section(QStringLiteral("%s"), 0, 0)));
            EXPECT_TRUE(errors[0].contains(c.error)) << errors[0].toStdString();
            EXPECT_EQ(loginShown, 0);
        }
    }
    ASSERT_TRUE(!QFile::exists(away) || QFile::rename(away, deploy));
}

// A work table the client may insert into but not read: it cannot be copied.
struct UnreadableWorkTable
{
    UnreadableWorkTable()
    {
        CentralDb::instance().psql(
            QStringLiteral("DROP TABLE IF EXISTS work.rzz_sem_leitura; CREATE TABLE "
                           "work.rzz_sem_leitura (id integer); REVOKE ALL ON "
                           "work.rzz_sem_leitura FROM PUBLIC, zemora_app; GRANT INSERT ON "
                           "work.rzz_sem_leitura TO zemora_app"));
    }
    ~UnreadableWorkTable()
    {
        CentralDb::instance().psql(QStringLiteral(
            "DROP TABLE work.rzz_sem_leitura; GRANT SELECT ON tsys_update TO zemora_app"));
    }
};

// A case of a start-up test: its name and the statement that sets it up.
struct SetupCase
{
    const char *name;
    const char *setup;
};

// Work tables that cannot be made end the start at the login, with their error in the SInit
// message and the main session closed; a failing check ends it before, with its own (the main
// session then stays open until the program ends, as it always did).
TEST_F(StartFixture, WorkTablesFailureEndsTheStartAtTheLogin)
{
    writeProperties();
    UnreadableWorkTable table;
    const struct
    {
        const char *name;
        const char *setup;
        int loginShown;
        QString error;
    } cases[] = {
        {"the check passes", "GRANT SELECT ON tsys_update TO zemora_app", 1,
         QStringLiteral("rzz_sem_leitura")},
        {"the check fails too", "REVOKE SELECT ON tsys_update FROM zemora_app", 0,
         QStringLiteral("permission denied for table tsys_update")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CentralDb::instance().psql(QString::fromLatin1(c.setup));
        errors.clear();
        loginShown = 0;
        EXPECT_FALSE(app.Start());
        EXPECT_EQ(loginShown, c.loginShown);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(text("SInit").section(QStringLiteral("%s"), 0, 0)));
        EXPECT_TRUE(errors[0].contains(c.error)) << errors[0].toStdString();
        if (c.loginShown) {
            EXPECT_FALSE(session.Connected());
        }
        session.Disconnect();
    }
}

// The properties file is written while the installation is checked: a file that cannot be
// written still ends the start with its own error, before a failure of the work tables, and
// no main session is left open.
TEST_F(StartFixture, PropertiesFileFailureEndsTheStartBeforeTheWorkTables)
{
    writeProperties();
    UnreadableWorkTable table;
    const SetupCase cases[] = {
        {"the work tables pass", "GRANT SELECT ON work.rzz_sem_leitura TO zemora_app"},
        {"the work tables fail too", "REVOKE SELECT ON work.rzz_sem_leitura FROM zemora_app"},
    };
    const QString fileName = TNRemoteConfig(dir.path()).FileName();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CentralDb::instance().psql(QString::fromLatin1(c.setup));
        errors.clear();
        loginShown = 0;
        {
            const FileSizeLimit full(16); // less than the file's first lines
            EXPECT_FALSE(app.Start());
        }
        expectInitErrorNaming(QDir::toNativeSeparators(fileName),
                              QStringLiteral("rzz_sem_leitura"));
    }
}

// While the worker checks the installation, the UI thread builds the login dialog: with the
// update table locked, the connection's PrepareLoginDialog runs while the check waits (else the
// lock ends after a minute and the test fails); let go, the start goes on to the login, once.
TEST_F(StartFixture, LoginDialogIsBuiltWhileTheInstallationIsChecked)
{
    writeProperties();
    WorkTableLock lock(QStringLiteral("public"), QStringLiteral("tsys_update"));
    ASSERT_TRUE(lock.Take()) << "the lock was not taken";

    int prepared = 0;
    bool whileWaiting = false;
    connection.PrepareLoginDialog = [&](TNSysConnection &c) {
        EXPECT_EQ(&c, &connection);
        ++prepared;
        whileWaiting = QTest::qWaitFor([&lock] { return lock.CopyWaiting(); }, 30000);
        lock.Release();
    };
    EXPECT_FALSE(app.Start()); // the login dialog was left
    EXPECT_EQ(prepared, 1);
    EXPECT_TRUE(whileWaiting);
    EXPECT_EQ(loginShown, 1);
    EXPECT_TRUE(connectedAtLogin);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// The login's reads (system accounts, units, ticket) are taken on the worker while the start
// dialog repaints: with the units table locked, the start dialog is seen repainting while the
// read waits (else the lock ends after a minute and the test fails); let go, the login follows
// with a ticket.
TEST_F(StartFixture, LoginReadsAreTakenWhileTheStartDialogRepaints)
{
    writeProperties();
    WorkTableLock lock(QStringLiteral("public"), QStringLiteral("tund_unidade"));
    ASSERT_TRUE(lock.Take()) << "the lock was not taken";

    bool repaintedWhileWaiting = false;
    app.StartDialog = [&](const QString &caption) {
        captions << caption;
        if (!repaintedWhileWaiting && lock.CopyWaiting()) {
            repaintedWhileWaiting = true;
            lock.Release();
        }
        QCoreApplication::processEvents();
    };
    int ticketAtLogin = 0;
    connection.LoginDialog = [&](TNSysConnection &c, int &, int &) {
        ++loginShown;
        ticketAtLogin = c.Ticket;
        return false;
    };
    EXPECT_FALSE(app.Start()); // the login dialog was left
    EXPECT_TRUE(repaintedWhileWaiting);
    EXPECT_EQ(loginShown, 1);
    EXPECT_GT(ticketAtLogin, 0);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
}

// A system account missing ends the start with its message in SInit, and only when the check
// passed: the check's failure comes first, the work tables' (made by the login dialog) after.
TEST_F(StartFixture, SystemAccountFailureComesAfterTheStepsFailures)
{
    writeProperties();
    UnreadableWorkTable table;
    const QString accountError =
        QStringLiteral("Conta do usuário INTERNAL (12344) não localizada.");
    const struct
    {
        const char *name;
        const char *setup;
        QString error;
    } cases[] = {
        {"only the account", "GRANT SELECT ON work.rzz_sem_leitura, tsys_update TO zemora_app",
         accountError},
        {"the work tables fail too", "REVOKE SELECT ON work.rzz_sem_leitura FROM zemora_app",
         accountError},
        {"the check fails too", "REVOKE SELECT ON tsys_update FROM zemora_app",
         QStringLiteral("permission denied for table tsys_update")},
    };
    connection.InternalUserInfo.ID = 12344;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CentralDb::instance().psql(QString::fromLatin1(c.setup));
        errors.clear();
        loginShown = 0;
        EXPECT_FALSE(app.Start());
        EXPECT_EQ(loginShown, 0);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith(text("SInit").section(QStringLiteral("%s"), 0, 0)));
        EXPECT_TRUE(errors[0].contains(c.error)) << errors[0].toStdString();
        if (c.error != accountError) {
            EXPECT_FALSE(errors[0].contains(accountError)) << errors[0].toStdString();
        }
        session.Disconnect();
    }
}

TEST(Application, CheckPropertiesNamesTheFirstMissingPiece)
{
    TNApplication app;
    TNSysConnection connection;
    TNKernel kernel;
    TNSession session;
    const auto message = [&] {
        try {
            app.CheckProperties();
            return QString();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    };
    EXPECT_EQ(message(), QStringLiteral("Connection property missing."));
    app.Connection = &connection;
    EXPECT_EQ(message(), QStringLiteral("Kernel property missing."));
    connection.Kernel = &kernel;
    EXPECT_EQ(message(), QStringLiteral("Database conenction missing."));
    kernel.SetDataBase(&session);
    EXPECT_EQ(message(), QString());
}

} // namespace

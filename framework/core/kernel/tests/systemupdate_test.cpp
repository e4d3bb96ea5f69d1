/*
 * Exercises the update check and the hand-over to the deploy program against a real central
 * database. The fixture connects a kernel as version 1320, and the tests then rewrite tsys_update
 * to stage what is registered. CheckInstallation combines the validation, which raises on a bad
 * installation, with the offer, which says whether a released newer version exists. BeginUpdate
 * starts a shell script standing in for the deploy program; the script writes its arguments to a
 * file that the test reads back. The current directory is kept apart from the installation folder
 * throughout, to show that the program is looked up in the latter.
 */
#include "core/db/nsession.h"
#include "core/kernel/nkernel.h"
#include "core/kernel/nsecurity.h"
#include "core/kernel/passwordlist.h"

#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

namespace {

// A client kernel connected as PDVUSER to this binary's central database, running version 1320
// of ZEMORARETAIL installed in `dir` with a stand-in deploy program, started from another folder
// (`elsewhere`, the current directory), as a desktop launcher or a shell does.
struct UpdateFixture : ::testing::Test
{
    // Declared before kernel, whose initializer reads its path; members are built in the order of
    // declaration.
    QTemporaryDir dir;
    QTemporaryDir elsewhere;
    QString previousDir;
    // The kernel keeps working with this session through the pointer given in SetUp. Being
    // declared first, it is destroyed after the kernel.
    TNSession session;
    TNKernel kernel{dir.path()};
    // Counts calls to the replaced TerminateApplication hook, so that a test can see the request
    // to quit while the test process keeps running.
    int terminations = 0;

    // Registers the same version that runs, not released, so a test starts with a valid
    // installation and no offer. A fatal failure in here makes googletest skip the test body.
    void SetUp() override
    {
        CentralDb::instance().psql(QStringLiteral(
            "DELETE FROM tsys_update; INSERT INTO tsys_update "
            "(tsys_update_pk, tsys_versao, tsys_liberado) VALUES ('ZEMORARETAIL', 1320, 'N')"));
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(elsewhere.path()));
        kernel.SetDataBase(&session);
        // Connect takes its host, port, database and user from these settings, so they must be
        // filled in before it is called.
        TNRemoteConfig &c = kernel.RemoteConfig();
        c.DatabaseHost = TestEnv::pgHost();
        c.SetDatabasePort(TestEnv::pgPort());
        c.DatabaseName = CentralDb::instance().name();
        c.DatabaseUser = QStringLiteral("PDVUSER");
        kernel.ProductInfo.PasswordXML = TPasswordList::Shipped();
        kernel.ProductInfo.SetSystemName(QStringLiteral("ZemoraRetail"));
        kernel.ProductInfo.SetSystemVersion(1320);
        kernel.SystemUpdate().TerminateApplication = [this] { ++terminations; };
        QString error;
        ASSERT_TRUE(kernel.Connect(error)) << error.toStdString();
        // Records its argument count and arguments, one per line.
        writeDeploy("#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > args.tmp && mv args.tmp args.txt\n",
                    dir);
    }
    // Later tests must not inherit a current directory that is deleted together with `elsewhere`.
    void TearDown() override { QDir::setCurrent(previousDir); }
    void writeDeploy(const QByteArray &script, const QTemporaryDir &folder)
    {
        QFile f(folder.filePath(QStringLiteral("com.zemora.deploy.manager")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script);
        // The script has to be flushed and closed before it is started: Linux refuses to execute a
        // file that is still open for writing.
        f.close();
        // Without the execute bit the script could not be started as a program.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Replaces all rows with one. The values go into the SQL text unescaped, so an id must not
    // contain a quote.
    void registerApp(const QString &id, int version, const char *released)
    {
        CentralDb::instance().psql(
            QStringLiteral(
                "DELETE FROM tsys_update; INSERT INTO tsys_update (tsys_update_pk, tsys_versao, "
                "tsys_liberado, tsys_binarios) VALUES ('%1', %2, '%3', '\\x504b0304')")
                .arg(id)
                .arg(version)
                .arg(QString::fromLatin1(released)));
    }
    // Turns the exception into text, with an empty string for success, so that a table of cases
    // can hold both outcomes in one column.
    QString validationError()
    {
        try {
            kernel.ValidateUpdate();
            return {};
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    }
    // The start-up's check: its error text, empty when it passed with `offered` set.
    QString checkError(bool &offered)
    {
        // Cleared first, so an exception leaves false behind and not the caller's earlier value.
        offered = false;
        try {
            offered = kernel.CheckInstallation(kernel.GetUpdateInfo());
            return {};
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
    }
};

} // namespace

TEST_F(UpdateFixture, InstallationCheckAndOfferAgainstRegisteredVersion)
{
    // The running version is 1320: an equal one is not offered, 1321 is offered when marked 'S'
    // but not when marked 'N', and 1319 is an error because the program is ahead of the database.
    // The id matches regardless of case.
    const struct
    {
        const char *id;
        int version;
        const char *released;
        bool offered;
        QString error;
    } cases[] = {
        {"ZEMORARETAIL", 1320, "S", false, {}},
        {"ZEMORARETAIL", 1321, "N", false, {}},
        {"ZEMORARETAIL", 1321, "S", true, {}},
        {"zemoraRetail", 1400, "S", true, {}},
        {"ZEMORARETAIL", 1319, "S", false,
         QStringLiteral("A versão atual do sistema (1320) é superior à versão registrada no banco "
                        "de dados (1319).")},
        {"OUTROSISTEMA", 1400, "S", false,
         QStringLiteral(
             "O identificador do sistema (ZEMORARETAIL) não está registrado no banco de dados. "
             "O sistema pode não ter sido instalado corretamente.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.id) + " " + std::to_string(c.version) + " " + c.released);
        registerApp(QString::fromLatin1(c.id), c.version, c.released);
        EXPECT_EQ(validationError(), c.error);
        // For the rows that make validation raise, this call answers false without throwing.
        EXPECT_EQ(kernel.IsUpdateAvailable(), c.offered);
        // Starts as true so that the comparison below cannot pass on a value that was left
        // untouched.
        bool offered = true;
        EXPECT_EQ(checkError(offered), c.error);
        EXPECT_EQ(offered, c.offered);
    }
}

// Among keys that differ only in case, the check reads the row the deploy program installs: a
// released newer one (the exact key first), else the exact key's, else the newest; rows are
// stored so that the first one read is not that row. A version that is not a number is refused.
TEST_F(UpdateFixture, InstallationCheckReadsTheRowTheDeployProgramInstalls)
{
    const auto versionError = [](int registered) {
        return QStringLiteral("A versão atual do sistema (1320) é superior à versão registrada no "
                              "banco de dados (%1).")
            .arg(registered);
    };
    // Two cases traced: with 1330 'N' and the exact key at 1319 'N' there is no released newer
    // row, so the exact key decides and 1319 raises. With the exact key at 1340 'N' and another
    // case at 1330 'S', the released 1330 wins over the higher withheld version and is offered.
    const struct
    {
        const char *what;
        const char *rows; // VALUES of tsys_update (key, version, released), in storage order
        // Kept as text and not as a number, so that the table can include a running version that
        // does not parse.
        const char *version;
        bool offered;
        // Also selects the last check of the loop: with no text, or with the text about an older
        // registered version, IsUpdateAvailable must answer; with the text about a version that is
        // not a number it must throw too.
        QString error;
    } cases[] = {
        {"exact key older, another case newer withheld",
         "('ZemoraRetail', 1330, 'N'), ('ZEMORARETAIL', 1319, 'N')", "1320", false,
         versionError(1319)},
        {"another case older released, exact key newer withheld",
         "('zemoraretail', 1310, 'S'), ('ZEMORARETAIL', 1330, 'N')",
         "1320",
         false,
         {}},
        {"exact key current released, another case newer withheld",
         "('ZemoraRetail', 1330, 'N'), ('ZEMORARETAIL', 1320, 'S')",
         "1320",
         false,
         {}},
        {"another case withheld, exact key released",
         "('ZemoraRetail', 1330, 'N'), ('ZEMORARETAIL', 1330, 'S')",
         "1320",
         true,
         {}},
        {"exact key withheld, another case released and newer",
         "('ZEMORARETAIL', 1340, 'N'), ('zemoraretail', 1330, 'S')",
         "1320",
         true,
         {}},
        {"only another case, older", "('ZemoraRetail', 1310, 'S')", "1320", false,
         versionError(1310)},
        {"running version not a number", "('ZEMORARETAIL', 1330, 'S')", "13a0", false,
         QStringLiteral("A versão do sistema (13a0) não é um número.")},
        {"running version empty", "('ZEMORARETAIL', 1330, 'S')", "", false,
         QStringLiteral("A versão do sistema () não é um número.")},
    };
    // Taken once and reused; the loop overwrites just the version, which lets a case run under a
    // version that the kernel itself was not given.
    TSystemUpdateInfo info = kernel.GetUpdateInfo();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        CentralDb::instance().psql(QStringLiteral("DELETE FROM tsys_update; INSERT INTO "
                                                  "tsys_update (tsys_update_pk, tsys_versao, "
                                                  "tsys_liberado) VALUES %1")
                                       .arg(QString::fromLatin1(c.rows)));
        info.uiVersion = QString::fromLatin1(c.version);
        bool offered = false;
        QString error;
        try {
            offered = kernel.SystemUpdate().CheckInstallation(info);
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        // Compared as std::string so that a mismatch is printed as readable text.
        EXPECT_EQ(error.toStdString(), c.error.toStdString());
        EXPECT_EQ(offered, c.offered);
        // Asked alone, the offer follows the same row.
        if (c.error.isEmpty() || c.error.startsWith(QStringLiteral("A versão atual")))
            EXPECT_EQ(kernel.SystemUpdate().IsUpdateAvailable(info), c.offered);
        else
            EXPECT_THROW(kernel.SystemUpdate().IsUpdateAvailable(info), std::runtime_error);
    }
}

// The start-up's check asks its questions on one session of its own.
TEST_F(UpdateFixture, InstallationCheckLogsInOnce)
{
    registerApp(QStringLiteral("ZEMORARETAIL"), 1321, "S");
    // Built while the session is still connected, and before counting starts, so that preparing
    // the request cannot add to the number of logins.
    const TSystemUpdateInfo request = kernel.GetUpdateInfo();
    // Closed before the count is taken, so this session's end belongs to the starting figure and
    // not to the difference.
    session.Disconnect();
    const qint64 before = CentralDb::instance().endedSessions();
    EXPECT_TRUE(kernel.CheckInstallation(request));
    EXPECT_EQ(CentralDb::instance().endedSessions() - before, 1);
}

TEST_F(UpdateFixture, MissingDeployProgramEndsTheCheck)
{
    registerApp(QStringLiteral("ZEMORARETAIL"), 1320, "S");
    // Shows that the installation is valid while the program is there, so the error further down
    // can come from its removal alone.
    EXPECT_EQ(validationError(), QString());
    QFile::remove(dir.filePath(QStringLiteral("com.zemora.deploy.manager")));
    // One in the current directory is not the installation's.
    writeDeploy("#!/bin/sh\n", elsewhere);
    const QString missing =
        QStringLiteral("Componente de atualização <com.zemora.deploy.manager> não encontrado. "
                       "Este componente é necessário para que a atualização seja realizada.");
    EXPECT_EQ(validationError(), missing);
    bool offered = true;
    EXPECT_EQ(checkError(offered), missing);
    EXPECT_FALSE(offered);
}

TEST_F(UpdateFixture, BeginUpdateHandsTheRequestToDeployAndTerminates)
{
    // Nothing newer is registered at this point: the hand-over does not depend on an offer, and
    // deciding whether to update is left to the caller.
    kernel.BeginUpdate();
    EXPECT_EQ(terminations, 1);

    QFile args(dir.filePath(QStringLiteral("args.txt")));
    QElapsedTimer t;
    t.start();
    // The script runs in a process of its own, so its output may come later than BeginUpdate's
    // return. It writes args.tmp and renames it, so once args.txt exists its content is complete.
    while (!args.exists() && t.elapsed() < 30000)
        QThread::msleep(20);
    ASSERT_TRUE(args.open(QIODevice::ReadOnly)); // written in its working directory
    // An empty folder here shows that the script did not run in the current directory it could
    // have inherited.
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    const QStringList lines =
        QString::fromUtf8(args.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for the argument count and one for the single argument; a request split at blanks
    // would give more lines.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QStringLiteral("1"));
    const QString request = lines[1];
    // The quotes are part of the argument that reaches the program, so they are cut off before the
    // items are split at '|'.
    ASSERT_TRUE(request.startsWith(QLatin1Char('"')) && request.endsWith(QLatin1Char('"')))
        << request.toStdString();
    const QStringList items = request.mid(1, request.size() - 2).split(QLatin1Char('|'));
    ASSERT_EQ(items.size(), 8) << request.toStdString();
    EXPECT_EQ(items[0], TestEnv::pgHost());
    EXPECT_EQ(items[1], CentralDb::instance().name());
    EXPECT_EQ(items[2], QString::number(TestEnv::pgPort()));
    EXPECT_EQ(items[3], QStringLiteral("PDVUSER"));
    // Compared after decryption because encrypting the same password twice gives different texts.
    EXPECT_EQ(NSecurity::DecryptString(items[4]), session.Params().password);
    // Rules out a match between two empty passwords in the line above.
    EXPECT_FALSE(session.Params().password.isEmpty());
    EXPECT_EQ(items[5], QStringLiteral("ZEMORARETAIL"));
    EXPECT_EQ(items[6], QStringLiteral("1320"));
    EXPECT_EQ(items[7], QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper());

    // The deploy side reads its connection from the request with the same password.
    TSystemUpdateInfo decoded;
    decoded.uiHost = items[0];
    decoded.uiSid = items[1];
    decoded.uiPort = items[2];
    decoded.uiUser = items[3];
    decoded.uiPassword = NSecurity::DecryptString(items[4]);
    // A real login shows that the items are enough to connect, which comparing them one by one
    // would not prove.
    TNSession deploySession(UpdateConnectParams(decoded));
    EXPECT_NO_THROW(deploySession.Connect());
}

TEST_F(UpdateFixture, FailedStartOfDeployPropagatesAndDoesNotTerminate)
{
    QFile::remove(dir.filePath(QStringLiteral("com.zemora.deploy.manager")));
    // A decoy that would leave a file behind if the lookup fell back to the current directory.
    writeDeploy("#!/bin/sh\ntouch started\n", elsewhere);
    EXPECT_THROW(kernel.BeginUpdate(), std::runtime_error);
    // The application must stay open when the deploy program did not start, or the user would be
    // left with neither of them running.
    EXPECT_EQ(terminations, 0);
    // The one in the current directory must not run: an absence can only be watched for a
    // while. A slower machine cannot make it appear, only watch less closely.
    QThread::msleep(300);
    EXPECT_FALSE(QFile::exists(elsewhere.filePath(QStringLiteral("started"))));
}

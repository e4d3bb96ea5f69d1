// The deploy program run as a process from a copy in an installation folder.
#include "deploy/tests/updatefixture.h"

#include "core/common/ni18n.h"
#include "core/kernel/nmessages.h"

#include "testsupport/centraldb.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Holds TSYS_UPDATE locked in a transaction of its own while it lives: an updater reading its
// package waits for it.
class PackageGate
{
public:
    // The gate has a named connection of its own, so its transaction is separate from other work
    // on the database. The name is fixed: only one gate may exist at a time.
    PackageGate() : m_db(CentralDb::instance().open(QStringLiteral("deploy_gate")))
    {
        // PostgreSQL holds a table lock until the end of its transaction, so the transaction has
        // to be open before LOCK TABLE.
        EXPECT_TRUE(m_db.transaction());
        QSqlQuery lock(m_db);
        // ACCESS EXCLUSIVE is the one mode that also blocks a plain SELECT; a weaker lock would
        // let the updater read its package.
        EXPECT_TRUE(lock.exec(QStringLiteral("LOCK TABLE tsys_update IN ACCESS EXCLUSIVE MODE")))
            << lock.lastError().text().toStdString();
    }
    ~PackageGate()
    {
        // A gate that was not opened, as after a failed ASSERT or when the test wants it so,
        // releases the table here.
        if (!m_opened)
            m_db.rollback();
        m_db.close();
        // Drops the last handle, since Qt wants a connection unused when removeDatabase is called.
        m_db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("deploy_gate"));
    }
    // True once a session waits for the table.
    bool waitForReader()
    {
        // The gate's own session can ask, as it is not blocked by its own lock. That lock is
        // granted, so "NOT granted" counts only the sessions that wait. Gives up after 60 s and
        // returns false.
        QSqlQuery q(m_db);
        return QTest::qWaitFor(
            [&q] {
                return q.exec(QStringLiteral("SELECT count(*) FROM pg_locks WHERE relation = "
                                             "'tsys_update'::regclass AND NOT granted")) &&
                       q.next() && q.value(0).toInt() > 0;
            },
            60000);
    }
    void open()
    {
        // The commit ends the transaction and with it the lock; the waiting updater goes on from
        // here.
        EXPECT_TRUE(m_db.commit());
        m_opened = true;
    }

private:
    QSqlDatabase m_db;
    bool m_opened = false;
};

struct DeployRun
{
    // Remains -1 for a program that crashed, which differs from both results main returns, 0 and
    // 1.
    int exitCode = -1;
    double started = 0;   // seconds since the epoch
    QStringList messages; // header, buttons and text of each message box
};

// Runs the real deploy binary in the fixture's installation folder and judges it from outside: by
// its exit code, the message log, the files it leaves and the started.txt that a started client
// writes.
struct DeployTest : InstallFixture
{
    void SetUp() override
    {
        InstallFixture::SetUp();
        ASSERT_TRUE(QFile::copy(QStringLiteral(DEPLOY_BINARY),
                                path(QStringLiteral("com.zemora.deploy.manager"))));
        // The client that is there before an update. Packages without a client of their own leave
        // it in place, so those tests expect " v1" in started.txt.
        writeClient(QStringLiteral("ZemoraRetail"), "v1");
    }

    // Starts the installed copy with `workingDir` as current directory (the installation's by
    // default).
    void start(QProcess &p, const QStringList &arguments, const QString &workingDir = {})
    {
        p.setWorkingDirectory(workingDir.isEmpty() ? dir.path() : workingDir);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program open its windows on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // With this set, a message box is recorded and closed at once. Without it an error would
        // wait for a click until finish() gives up after 60 s.
        env.insert(QStringLiteral("ZEMORA_DEPLOY_MESSAGE_LOG"),
                   path(QStringLiteral("messages.log")));
        p.setProcessEnvironment(env);
        p.start(path(QStringLiteral("com.zemora.deploy.manager")), arguments);
    }
    // Waits for the end of a started copy; the message log is read and removed.
    DeployRun finish(QProcess &p, double started)
    {
        DeployRun r;
        r.started = started;
        EXPECT_TRUE(p.waitForFinished(60000)) << p.readAllStandardError().toStdString();
        // A crash has no meaningful exit code, so it is reported as -1.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        QFile log(path(QStringLiteral("messages.log")));
        if (log.open(QIODevice::ReadOnly)) {
            // MessageLog ends each record with "\n\f\n", so splitting leaves an empty piece after
            // the last one, which SkipEmptyParts drops. Two boxes therefore give two entries, not
            // three.
            r.messages = QString::fromUtf8(log.readAll())
                             .split(QStringLiteral("\n\f\n"), Qt::SkipEmptyParts);
            log.close();
            // Removed so that the next run in the same test does not see these messages again, and
            // so that a folder snapshot taken before a run can be compared with one taken after
            // it.
            log.remove();
        }
        return r;
    }
    DeployRun run(const QStringList &arguments, const QString &workingDir = {})
    {
        QProcess p;
        // Taken before the process is launched, so a delay measured from here includes the launch
        // itself.
        const double started = now();
        start(p, arguments, workingDir);
        return finish(p, started);
    }
    static double now() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000; }
    // The time the client wrote into started.txt (moved into place whole), waiting for the
    // detached start.
    QByteArray clientStart()
    {
        // The result of the wait is not needed: the next line looks for the file again and returns
        // an empty array after a timeout, which fails the checks of the callers.
        QTest::qWaitFor([this] { return exists(QStringLiteral("started.txt")); }, 60000);
        return exists(QStringLiteral("started.txt"))
                   ? readFile(QStringLiteral("started.txt")).trimmed()
                   : QByteArray();
    }
    // No client was started: once the program ended, a client it started either still runs in
    // the installation (its working folder) or has written started.txt. The processes are looked
    // at first, so one that ends meanwhile has already written its file. This process, which
    // works in the installation too, is left out, and so is `running`.
    bool noClientStarted(qint64 running = 0) const
    {
        // The cwd links in /proc name real paths, so symbolic links in the temporary folder's path
        // have to be resolved before comparing.
        const QString installation = QFileInfo(dir.path()).canonicalFilePath();
        // Entries of /proc that are not processes, such as "sys", convert to 0 and are passed over
        // by the pid test.
        for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            if (pid.toInt() > 0 && pid.toLongLong() != QCoreApplication::applicationPid() &&
                pid.toLongLong() != running &&
                QFileInfo(QStringLiteral("/proc/") + pid + QStringLiteral("/cwd"))
                        .symLinkTarget() == installation)
                return false;
        }
        return !exists(QStringLiteral("started.txt"));
    }
    // A message box as the program shows it: header, buttons, then SUpdateError around the
    // reason, which should begin with `reasonStart`.
    static void expectShown(const QString &message, const QString &reasonStart)
    {
        // The expected text comes from the same table the program reads, so a change of wording
        // there does not break the tests. Only the place of the reason, "%s", matters: head is
        // what stands before it and tail all that follows.
        const QString text = Ti18n::Read(QStringLiteral("DM_MAIN"), QStringLiteral("SUpdateError"));
        const QString head = text.section(QStringLiteral("%s"), 0, 0);
        const QString tail = text.section(QStringLiteral("%s"), 1);
        // The order is that of MessageLog's record: header, buttons, text. Only the start of the
        // reason is compared, as some reasons go on with text from the server.
        EXPECT_TRUE(message.startsWith(QStringLiteral("ATENÇÃO\n&OK\n") + head + reasonStart))
            << message.toStdString();
        EXPECT_TRUE(message.endsWith(tail)) << message.toStdString();
        // Every string ends with an empty one, so the check above would prove nothing if the
        // template had no text after "%s".
        EXPECT_FALSE(tail.isEmpty());
    }
};

// The full course of an update: files replaced and added, modes taken over, a backup made and the
// new client started.
TEST_F(DeployTest, AppliesThePackageAndStartsTheClientAgain)
{
    // These modes differ from those in the package (0755 against 0750, 0600 against 0640), so the
    // checks below can tell whose mode a file ended up with.
    writeFile(QStringLiteral("libcore.so"), "old lib", 0755);
    writeFile(QStringLiteral("config.txt"), "old config", 0600);
    writeFile(QStringLiteral("keep.txt"), "not listed");
    writeFile(QStringLiteral("com.zemora.update.backup.zip"), "earlier backup");
    // The manifest mixes in CRLF line ends and an empty line, and lists the client by its bare
    // name although the archive keeps it under bin/. The last entry is in the archive but not in
    // the manifest.
    storePackage(MakeZip({{QStringLiteral("com.zemora.update.manifest"),
                           "ZemoraRetail\r\nlibcore.so\r\n\r\nconfig.txt\r\nextra.txt\r\ntool\r\n"
                           "shared.txt\r\n"},
                          {QStringLiteral("bin/ZemoraRetail"),
                           "#!/bin/sh\necho \"$(date +%s.%N) v2\" > started.tmp && mv started.tmp "
                           "started.txt\n",
                           0755},
                          {QStringLiteral("libcore.so"), "new lib", 0750},
                          {QStringLiteral("config.txt"), "new config", 0640},
                          {QStringLiteral("extra.txt"), "added"},
                          {QStringLiteral("tool"), "setuid tool", 04777},
                          {QStringLiteral("shared.txt"), "sticky shared", 03666},
                          {QStringLiteral("unlisted.txt"), "not in the manifest"}}));

    const DeployRun r = run({EncodeSystemUpdateInfo(request())});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(u'\n').toStdString();

    EXPECT_EQ(readFile(QStringLiteral("libcore.so")), "new lib");
    EXPECT_EQ(mode(QStringLiteral("libcore.so")), 0750);
    EXPECT_EQ(readFile(QStringLiteral("config.txt")), "new config");
    EXPECT_EQ(mode(QStringLiteral("config.txt")), 0640);
    EXPECT_EQ(readFile(QStringLiteral("extra.txt")), "added");
    // Never setuid, setgid, sticky or writable by everyone.
    EXPECT_EQ(mode(QStringLiteral("tool")), 0775);
    // 03666 loses setgid and sticky (0666) and then write access for others (0664). In the same
    // way 04777 became 0775 above.
    EXPECT_EQ(mode(QStringLiteral("shared.txt")), 0664);
    EXPECT_EQ(readFile(QStringLiteral("keep.txt")), "not listed");
    // The client was stored as bin/ZemoraRetail but installed under its listed name, so no bin
    // folder may appear.
    EXPECT_FALSE(exists(QStringLiteral("bin")));
    EXPECT_FALSE(exists(QStringLiteral("unlisted.txt")));
    // The package and its manifest are working files of the update and are gone when it has ended.
    EXPECT_FALSE(exists(QStringLiteral("com.zemora.update.zip")));
    EXPECT_FALSE(exists(QStringLiteral("com.zemora.update.manifest")));

    // Replaced, and readable by its owner only: it holds config.txt, which was 0600.
    EXPECT_EQ(mode(QStringLiteral("com.zemora.update.backup.zip")), 0600);
    const auto backup = ReadZip(path(QStringLiteral("com.zemora.update.backup.zip")));
    // Only listed files that were installed before are saved. extra.txt, tool and shared.txt are
    // new, and keep.txt is not listed.
    EXPECT_EQ(backup.keys(),
              (QStringList{QStringLiteral("ZemoraRetail"), QStringLiteral("config.txt"),
                           QStringLiteral("libcore.so")}));
    EXPECT_EQ(backup.value(QStringLiteral("libcore.so")).content, "old lib");
    // The backup keeps the old mode along with the old content; the installed file now has 0750.
    EXPECT_EQ(backup.value(QStringLiteral("libcore.so")).mode, 0755);
    EXPECT_EQ(backup.value(QStringLiteral("config.txt")).content, "old config");

    // The new client, still executable, started at least 4 s after the program.
    const QList<QByteArray> start = clientStart().split(' ');
    // The client's script writes the time and its version separated by a blank, such as
    // "1700000000.5 v2". If no client started, the split gives a single empty part and the test
    // stops here.
    ASSERT_EQ(start.size(), 2);
    EXPECT_EQ(start[1], "v2");
    // Both times are seconds since the epoch, one from date in the script and one from now().
    EXPECT_GE(start[0].toDouble() - r.started, 4.0);
}

// Started by hand from another folder, it updates the installation it was copied into, starts
// the client there and writes nothing where it was started.
TEST_F(DeployTest, StartedFromAnotherFolderWorksOnTheInstallation)
{
    writeFile(QStringLiteral("a.dat"), "old a");
    storePackage(MakeZip({{QStringLiteral("com.zemora.update.manifest"), "a.dat\nb.dat\n"},
                          {QStringLiteral("a.dat"), "new a"},
                          {QStringLiteral("b.dat"), "new b"}}));
    QTemporaryDir caller;
    ASSERT_TRUE(caller.isValid());
    // A file of the same name in the caller's folder: an updater that resolved names against its
    // current directory would replace this one instead.
    ASSERT_TRUE(
        QFile::copy(path(QStringLiteral("a.dat")), caller.filePath(QStringLiteral("a.dat"))));

    const DeployRun r = run({EncodeSystemUpdateInfo(request())}, caller.path());
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(u'\n').toStdString();
    EXPECT_EQ(readFile(QStringLiteral("a.dat")), "new a");
    EXPECT_EQ(readFile(QStringLiteral("b.dat")), "new b");
    // b.dat was not installed before, so the backup holds a.dat alone.
    EXPECT_EQ(ReadZip(path(QStringLiteral("com.zemora.update.backup.zip"))).keys(),
              QStringList{QStringLiteral("a.dat")});
    EXPECT_TRUE(clientStart().endsWith(" v1")); // its started.txt lands in the installation
    // Hidden entries are listed too, so a stray lock, log or started.txt would be noticed.
    EXPECT_EQ(QDir(caller.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("a.dat")});
    QFile kept(caller.filePath(QStringLiteral("a.dat")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old a");
}

// With no installed file to save there is nothing to put in a backup, and the earlier one must
// survive. In AppliesThePackageAndStartsTheClientAgain, where listed files exist, it is replaced.
TEST_F(DeployTest, ListedFilesThatAreNotInstalledKeepTheEarlierBackup)
{
    writeFile(QStringLiteral("com.zemora.update.backup.zip"), "earlier backup");
    storePackage(MakeZip({{QStringLiteral("com.zemora.update.manifest"), "one.txt\ntwo.txt\n"},
                          {QStringLiteral("one.txt"), "1"},
                          {QStringLiteral("two.txt"), "2"}}));
    const DeployRun r = run({EncodeSystemUpdateInfo(request())});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(readFile(QStringLiteral("com.zemora.update.backup.zip")), "earlier backup");
    EXPECT_EQ(readFile(QStringLiteral("one.txt")), "1");
    EXPECT_EQ(readFile(QStringLiteral("two.txt")), "2");
    EXPECT_TRUE(clientStart().endsWith(" v1"));
}

TEST_F(DeployTest, FailuresAreShownOnceAndLeaveTheInstallation)
{
    const QByteArray package = MakeZip({{QStringLiteral("com.zemora.update.manifest"), "a.dat\n"},
                                        {QStringLiteral("a.dat"), "new a"}});
    // Each of these requests is valid except for one field, so a case can fail only for the reason
    // it names.
    TSystemUpdateInfo noClient = request();
    noClient.uiExeName = QStringLiteral("OTHERCLIENT");
    TSystemUpdateInfo noRow = request();
    noRow.uiAppName = QStringLiteral("UNKNOWNAPP");
    TSystemUpdateInfo noDatabase = request();
    noDatabase.uiSid = QStringLiteral("zemora_no_such_database");
    // The fifth of the eight items is taken from a valid request, so the hand-written arguments
    // below are wrong only in their number of items: h, s, 1, pwd, app, 1, EXE makes seven.
    const QString pwd = EncodeSystemUpdateInfo(request()).split(u'|')[4];
    const struct
    {
        const char *what;
        QStringList arguments;
        QString reasonStart; // of the reason shown inside the box
        QString raw = {};    // of the error text that follows it
    } cases[] = {
        {"missing client",
         {EncodeSystemUpdateInfo(noClient)},
         FormatMessage("NSYSTEMUPDATE", "STargetError", {QStringLiteral("OTHERCLIENT")})},
        {"no package row",
         {EncodeSystemUpdateInfo(noRow)},
         QStringLiteral("Nenhum pacote de atualização do sistema (UNKNOWNAPP) foi encontrado no "
                        "banco de dados.")},
        {"no database", // the server's own text follows the sentence
         {EncodeSystemUpdateInfo(noDatabase)},
         QStringLiteral("Não foi possível ler o pacote de atualização do sistema (ZEMORARETAIL) "
                        "do banco de dados. "),
         QStringLiteral("zemora_no_such_database")},
        {"seven items",
         {QStringLiteral("\"h|s|1|") + pwd + QStringLiteral("|app|1|EXE\"")},
         QStringLiteral("Numero de parâmetros inválido na chamada ao gerenciador de atualizações. "
                        "Esperado: <8> Recebido: <7>")},
        {"nine items",
         {QStringLiteral("\"h|s|1|u|") + pwd + QStringLiteral("|app|1|EXE|X\""),
          QStringLiteral("ignored")},
         QStringLiteral("Numero de parâmetros inválido na chamada ao gerenciador de atualizações. "
                        "Esperado: <8> Recebido: <9>")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so that no case depends on what the one before it left.
        writeFile(QStringLiteral("a.dat"), "old a");
        storePackage(package);
        const DeployRun r = run(c.arguments);
        EXPECT_EQ(r.exitCode, 1);
        // ASSERT rather than EXPECT, because the first message is read next. More than one entry
        // would mean the failure was shown twice.
        ASSERT_EQ(r.messages.size(), 1);
        expectShown(r.messages[0], c.reasonStart);
        EXPECT_TRUE(r.messages[0].contains(c.raw)) << r.messages[0].toStdString();
        EXPECT_EQ(readFile(QStringLiteral("a.dat")), "old a");
        // No backup and no package file may remain, whether the update failed while reading its
        // argument or later.
        EXPECT_FALSE(exists(QStringLiteral("com.zemora.update.backup.zip")));
        EXPECT_FALSE(exists(QStringLiteral("com.zemora.update.zip")));
        EXPECT_TRUE(noClientStarted());
    }
}

// Update returns true for an empty list, so the program ends with 0 even though a package is ready
// to be applied.
TEST_F(DeployTest, WithoutArgumentNothingHappens)
{
    storePackage(MakeZip({{QStringLiteral("com.zemora.update.manifest"), "a.dat\n"},
                          {QStringLiteral("a.dat"), "new a"}}));
    const DeployRun r = run({});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.messages.isEmpty());
    EXPECT_FALSE(exists(QStringLiteral("a.dat")));
    EXPECT_TRUE(noClientStarted());
}

// While one updater works on the installation (here waiting for its package), a second one
// refuses and changes nothing; the first then completes with a backup of the installation as it
// was.
TEST_F(DeployTest, OneUpdaterAtATimePerInstallation)
{
    writeFile(QStringLiteral("a.dat"), "old a");
    storePackage(MakeZip({{QStringLiteral("com.zemora.update.manifest"), "a.dat\nZemoraRetail\n"},
                          {QStringLiteral("a.dat"), "new a"},
                          {QStringLiteral("ZemoraRetail"),
                           "#!/bin/sh\necho \"$(date +%s.%N) v2\" > started.tmp && mv started.tmp "
                           "started.txt\n",
                           0755}}));
    // The qualified name is needed because the new variable hides the fixture's request() within
    // its own initializer.
    const QString request = EncodeSystemUpdateInfo(InstallFixture::request());
    // Created after the package was stored: from here until open() no other session can read or
    // write tsys_update.
    PackageGate gate;
    QProcess first;
    const double firstStarted = now();
    start(first, {request});
    // Once a session waits for the table, the first updater is known to be running and held at its
    // package. This replaces a fixed delay.
    ASSERT_TRUE(gate.waitForReader());
    EXPECT_TRUE(exists(QStringLiteral("com.zemora.update.lock")));

    // Taken while the first updater is blocked, so any difference found later comes from the
    // second one.
    const QMap<QString, QByteArray> before = Snapshot(dir.path());
    // The second updater ends while the table is still locked, which shows that it refuses before
    // it reads the package.
    const DeployRun second = run({request});
    EXPECT_EQ(second.exitCode, 1);
    ASSERT_EQ(second.messages.size(), 1);
    expectShown(second.messages[0],
                QStringLiteral("Outra atualização do sistema já está em andamento nesta "
                               "instalação. Aguarde o seu término. Nenhum arquivo foi alterado."));
    EXPECT_EQ(Snapshot(dir.path()), before);
    // The first updater has the installation as its working folder too and would be mistaken for a
    // client, so its process is left out.
    EXPECT_TRUE(noClientStarted(first.processId()));

    gate.open();
    // The first updater needs the gate open to finish; waiting for it any earlier would run into
    // the 60 s limit.
    const DeployRun r = finish(first, firstStarted);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(u'\n').toStdString();
    EXPECT_EQ(readFile(QStringLiteral("a.dat")), "new a");
    const auto backup = ReadZip(path(QStringLiteral("com.zemora.update.backup.zip")));
    EXPECT_EQ(backup.value(QStringLiteral("a.dat")).content, "old a");
    // The backup holds the v1 client while started.txt reports v2, so the first updater saved the
    // old program before replacing it.
    EXPECT_TRUE(backup.value(QStringLiteral("ZemoraRetail")).content.contains(" v1\""));
    EXPECT_TRUE(clientStart().endsWith(" v2"));
    EXPECT_FALSE(exists(QStringLiteral("com.zemora.update.lock")));
}

// The lock of an updater that was killed is left as a file that holds no one back.
TEST_F(DeployTest, AKilledUpdaterDoesNotHoldTheNextOneBack)
{
    writeFile(QStringLiteral("a.dat"), "old a");
    storePackage(MakeZip({{QStringLiteral("com.zemora.update.manifest"), "a.dat\n"},
                          {QStringLiteral("a.dat"), "new a"}}));
    const QString request = EncodeSystemUpdateInfo(InstallFixture::request());
    {
        // The gate is never opened; leaving this block rolls its transaction back and frees the
        // table for the second run.
        PackageGate gate;
        QProcess first;
        start(first, {request});
        ASSERT_TRUE(gate.waitForReader());
        // On Unix kill() sends SIGKILL, so the updater cannot clean up after itself. The wait
        // above makes sure this happens before any file was replaced.
        first.kill();
        ASSERT_TRUE(first.waitForFinished(60000));
    }
    // The leftover file is the starting point of the second half: without it the next run would
    // prove nothing.
    EXPECT_TRUE(exists(QStringLiteral("com.zemora.update.lock")));
    EXPECT_EQ(readFile(QStringLiteral("a.dat")), "old a");

    const DeployRun r = run({request});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.messages.isEmpty()) << r.messages.join(u'\n').toStdString();
    EXPECT_EQ(readFile(QStringLiteral("a.dat")), "new a");
    EXPECT_TRUE(clientStart().endsWith(" v1"));
    // The second updater removes the file at its end although the killed one had left it behind.
    EXPECT_FALSE(exists(QStringLiteral("com.zemora.update.lock")));
}

} // namespace

/*
 * Gives each test process its own PostgreSQL database, copied from a template whose name is
 * derived from the schema scripts. The first instance() call runs the constructor, which finds or
 * builds the template, clears databases left by dead processes and makes the copy; it then
 * registers drop() as an exit handler. Administration and set-up SQL goes through the psql
 * program, while open() hands out connections of Qt's own driver. Failures surface as
 * std::runtime_error, except that a database which cannot be dropped only causes a warning.
 */
#include "testsupport/centraldb.h"

#include "testsupport/testenv.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QThread>

#include <signal.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>

namespace {

// PostgreSQL can neither drop nor rename the database a session is connected to, so such
// statements are run from this one.
QString adminDatabase()
{
    return QStringLiteral("postgres");
}

QByteArray psqlOrThrow(const QString &database, const QString &sql)
{
    QByteArray out;
    const int rc = CentralDb::runPsql(database, {QStringLiteral("-c"), sql}, &out);
    if (rc != 0)
        throw std::runtime_error("psql on " + database.toStdString() +
                                 " failed: " + sql.toStdString() + "\n" + out.toStdString());
    return out;
}

// runPsql asks for bare values, so the output is just "0" or "1" and a line end, which trimmed()
// removes.
bool databaseExists(const QString &name)
{
    const QByteArray out = psqlOrThrow(
        adminDatabase(),
        QStringLiteral("SELECT count(*) FROM pg_database WHERE datname = '%1'").arg(name));
    return out.trimmed() == "1";
}

void dropDatabase(const QString &name)
{
    // A drop can fail for a moment on a loaded server (sessions slow to end, no free
    // connection): retried while the database is still there.
    QByteArray out;
    QElapsedTimer t;
    t.start();
    do {
        // The template flag goes first because PostgreSQL refuses to drop a template. The two
        // statements are separate -c options since DROP DATABASE cannot run inside a transaction
        // block.
        CentralDb::runPsql(adminDatabase(),
                           {QStringLiteral("-c"),
                            QStringLiteral("ALTER DATABASE %1 IS_TEMPLATE false").arg(name),
                            QStringLiteral("-c"),
                            QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name)},
                           &out);
        // Success is judged by the database being gone, not by psql's exit code: for a name that
        // does not exist the ALTER already fails, and that still counts as dropped.
        try {
            if (!databaseExists(name))
                return;
        } catch (const std::runtime_error &e) {
            out = e.what(); // the server refused the check too: tried again
        }
        QThread::msleep(100);
    } while (t.elapsed() < 120000);
    qWarning("database %s not dropped: %s", qPrintable(name), out.constData());
}

// The pattern is a LIKE pattern, in which a bare underscore matches any character; callers write
// \_ where they mean a real one.
QStringList listDatabases(const QString &likePattern)
{
    const QByteArray out = psqlOrThrow(
        adminDatabase(),
        QStringLiteral("SELECT datname FROM pg_database WHERE datname LIKE '%1'").arg(likePattern));
    QStringList names;
    for (const QByteArray &line : out.split('\n'))
        if (!line.trimmed().isEmpty())
            names << QString::fromUtf8(line.trimmed());
    return names;
}

// Serialises template builds of test binaries running in parallel.
class FileLock
{
public:
    explicit FileLock(const QString &path)
    {
        // flock() blocks until the other holder closes its descriptor. The kernel also releases
        // the lock when a process dies, so a lock file left on disk blocks nobody.
        m_fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_RDWR, 0666);
        if (m_fd >= 0)
            ::flock(m_fd, LOCK_EX);
    }
    ~FileLock()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;

private:
    int m_fd = -1;
};

// Databases of test binaries that ended without dropping theirs (crash, kill).
void dropStaleTestDatabases()
{
    for (const QString &name : listDatabases(QStringLiteral("zemora_t\\_%"))) {
        // The process id is the third part of the name: "zemora_t_4711_12345678" gives 4711. Text
        // that is not a number gives 0, which the check below skips, as kill() takes 0 for the
        // caller's own process group.
        const pid_t pid = name.section(QLatin1Char('_'), 2, 2).toInt();
        // Signal 0 delivers nothing and only asks whether the process exists. Just ESRCH means it
        // is gone; EPERM would mean a live process of another user, whose database must stay.
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            dropDatabase(name);
    }
}

} // namespace

int CentralDb::runPsql(const QString &database, const QStringList &args, QByteArray *output)
{
    // -X keeps a user's psqlrc from changing the results, and -A -t print values without headers
    // or alignment, which the parsing here relies on. ON_ERROR_STOP makes a script run with -f end
    // at its first error with a non-zero code instead of carrying on.
    QStringList all = {QStringLiteral("-X"), QStringLiteral("-q"),
                       QStringLiteral("-A"), QStringLiteral("-t"),
                       QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                       QStringLiteral("-h"), TestEnv::pgHost(),
                       QStringLiteral("-p"), QString::number(TestEnv::pgPort()),
                       QStringLiteral("-U"), TestEnv::pgUser(),
                       QStringLiteral("-d"), database};
    all += args;
    return TestEnv::runProcess(QStringLiteral("psql"), all, {}, output,
                               {QStringLiteral("PGPASSWORD=") + TestEnv::pgPassword(),
                                QStringLiteral("PGOPTIONS=-c client_min_messages=warning")});
}

void CentralDb::loadDemoSets(const QString &database, const QString &centralDir)
{
    // Files run in name order, and the first failure ends the load with an exception; what earlier
    // files loaded stays in the database.
    const auto load = [&database](const QDir &dir, const QStringList &options) {
        for (const QString &file :
             dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
            QByteArray out;
            if (runPsql(database, options + QStringList{QStringLiteral("-f"), dir.filePath(file)},
                        &out) != 0)
                throw std::runtime_error(dir.filePath(file).toStdString() + ": " +
                                         out.toStdString());
        }
    };
    // entryList() does not descend into directories, so demo/client is left to the second call and
    // runs after these files.
    load(QDir(centralDir + QStringLiteral("/demo")),
         {QStringLiteral("-v"), QStringLiteral("host1=127.0.0.1:/demo1.fdb"), QStringLiteral("-v"),
          QStringLiteral("host2=127.0.0.1:/demo2.fdb")});
    load(QDir(centralDir + QStringLiteral("/demo/client")), {QStringLiteral("-1")});
}

// The template is found by content: the scripts' hash is part of its name, so an existing database
// of that name was built from the same scripts and can be reused unchecked.
QString CentralDb::ensureTemplate(const QString &scriptDir)
{
    const QDir dir(scriptDir);
    const QStringList scripts = dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const QString &file : scripts) {
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + f.fileName().toStdString());
        // The file name is hashed too, since renaming a script can change the order in which the
        // scripts run.
        hash.addData(file.toUtf8());
        hash.addData(f.readAll());
    }
    // Twelve hex digits keep the name at 23 characters, well within PostgreSQL's 63-byte limit. It
    // is all lower case, so the unquoted use in SQL and the comparison with datname agree.
    const QString name =
        QStringLiteral("zemora_tpl_") + QString::fromLatin1(hash.result().toHex().left(12));

    // The lock is taken before the existence check: a binary that waited here for another's build
    // then finds the finished template and returns. The port in the file name gives each local
    // server port its own lock.
    FileLock lock(QDir::tempPath() +
                  QStringLiteral("/zemora-central-template-%1.lock").arg(TestEnv::pgPort()));
    if (databaseExists(name))
        return name;

    // Built under a temporary name and renamed only when all scripts have run, so a killed build
    // never leaves a half-filled database under the final name. Its remains are dropped here by
    // the next build of the same scripts.
    const QString building = name + QStringLiteral("_build");
    dropDatabase(building);
    psqlOrThrow(adminDatabase(), QStringLiteral("CREATE DATABASE %1").arg(building));
    for (const QString &file : scripts) {
        QByteArray out;
        const int rc = runPsql(building, {QStringLiteral("-f"), dir.filePath(file)}, &out);
        if (rc != 0) {
            dropDatabase(building);
            // psql names the failing file and line: "psql:<file>:<line>: ERROR: ..."
            throw std::runtime_error("central schema script " + file.toStdString() + " failed:\n" +
                                     out.toStdString());
        }
    }
    // A rename needs the database free of sessions; each psql run above has ended by now.
    psqlOrThrow(adminDatabase(),
                QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(building, name));
    psqlOrThrow(adminDatabase(), QStringLiteral("ALTER DATABASE %1 IS_TEMPLATE true").arg(name));

    // Templates of older script versions are no longer needed.
    for (const QString &old : listDatabases(QStringLiteral("zemora\\_tpl\\_%")))
        if (old != name && !old.endsWith(QLatin1String("_build")))
            dropDatabase(old);
    return name;
}

CentralDb &CentralDb::instance()
{
    // The object is never deleted, so the exit handler can use it whenever it runs. If the
    // constructor throws, the static stays uninitialised and the next call tries again.
    static CentralDb *db = [] {
        auto *created = new CentralDb;
        TestEnv::atTestExit([created] { created->drop(); });
        return created;
    }();
    return *db;
}

CentralDb::CentralDb()
{
    const QString tpl = ensureTemplate(TestEnv::sourceDir() + QStringLiteral("/db/central"));
    dropStaleTestDatabases();
    // The process id lets dropStaleTestDatabases() of a later run recognise the owner. The
    // milliseconds, which repeat after about 28 hours, tell apart databases of a reused id.
    m_name = QStringLiteral("zemora_t_%1_%2")
                 .arg(::getpid())
                 .arg(QDateTime::currentMSecsSinceEpoch() % 100000000);
    createFromTemplate(m_name, tpl);
}

void CentralDb::createFromTemplate(const QString &name, const QString &tpl)
{
    // CREATE DATABASE fails while another session is connected to the template; that only
    // happens for a moment while a parallel binary creates its own copy. Retried until that
    // ends, within a bound far above any such moment (a slower machine only retries more).
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        QByteArray out;
        const int rc = runPsql(
            adminDatabase(),
            {QStringLiteral("-c"), QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(name, tpl)},
            &out);
        if (rc == 0)
            break;
        // Only a template in use is worth another attempt; any other error, such as a name already
        // taken, is thrown at once.
        if (waited.elapsed() > 300000 || !out.contains("being accessed by other users"))
            throw std::runtime_error("cannot create the test database: " + out.toStdString());
        QThread::msleep(200); // the pause between two attempts
    }
}

QSqlDatabase CentralDb::open(const QString &connectionName) const
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(TestEnv::pgHost());
    db.setPort(TestEnv::pgPort());
    db.setUserName(TestEnv::pgUser());
    db.setPassword(TestEnv::pgPassword());
    db.setDatabaseName(m_name);
    if (!db.open())
        throw std::runtime_error("cannot open the test database: " +
                                 db.lastError().text().toStdString());
    return db;
}

QByteArray CentralDb::psql(const QString &sql) const
{
    return psqlOrThrow(m_name, sql);
}

qint64 CentralDb::endedSessions() const
{
    // Read from another database, so that the reading sessions are not counted.
    const QString sql =
        QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM pg_stat_activity WHERE datname = "
                       "'%1' AND backend_type = 'client backend') THEN -1 ELSE (SELECT sessions "
                       "FROM pg_stat_database WHERE datname = '%1') END")
            .arg(m_name);
    QElapsedTimer t;
    t.start();
    for (;;) {
        bool ok = false;
        // The query yields -1 while a client is connected. Empty output, as for a NULL count,
        // fails to parse and leaves ok false, so both cases are polled again.
        const qint64 sessions = psqlOrThrow(adminDatabase(), sql).trimmed().toLongLong(&ok);
        if (ok && sessions >= 0)
            return sessions;
        if (t.elapsed() > 60000)
            throw std::runtime_error("sessions still connected to " + m_name.toStdString());
        QThread::msleep(20);
    }
}

void CentralDb::drop()
{
    if (!m_name.isEmpty())
        dropDatabase(m_name);
}

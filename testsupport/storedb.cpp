/*
 * Builds a Firebird database by feeding a script to isql-fb, and drops it the same way. The
 * constructor, isql() and the destructor all go through runIsql() with the credentials written
 * into the script, while open() makes Qt connections to the same file. The names given to open()
 * are kept in m_connections, because the destructor has to close them before the drop.
 */
#include "testsupport/storedb.h"

#include "testsupport/testenv.h"

#include <QDir>
#include <QFile>
#include <QSqlError>

#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace {

// Makes an SQL literal by doubling the quotes inside: it's becomes 'it''s'.
QString quoted(const QString &s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The leading blank lets this follow the quoted connection string directly.
QString credentials()
{
    return QStringLiteral(" USER %1 PASSWORD %2")
        .arg(quoted(TestEnv::fbUser()), quoted(TestEnv::fbPassword()));
}

} // namespace

// With -b isql stops at the first error and exits with a failure code, which the callers turn into
// an exception.
int StoreDb::runIsql(const QString &script, QByteArray *output)
{
    return TestEnv::runProcess(
        QStringLiteral("isql-fb"), {QStringLiteral("-q"), QStringLiteral("-b")}, script.toUtf8(),
        output, {QStringLiteral("ISC_USER="), QStringLiteral("ISC_PASSWORD=")});
}

StoreDb::StoreDb(const QString &script)
{
    static std::atomic<int> counter{0};
    const QString file =
        TestEnv::sourceDir() + QStringLiteral("/db/store/") + script + QStringLiteral(".sql");
    if (!QFile::exists(file))
        throw std::runtime_error("no store script " + file.toStdString());
    // The process id and counter keep databases apart: the second "store" of process 4321 is
    // t_store_4321_1.fdb.
    m_path = QStringLiteral("%1/t_%2_%3_%4.fdb")
                 .arg(TestEnv::fbDir(), script)
                 .arg(::getpid())
                 .arg(counter++);
    // Process ids come round again, and CREATE DATABASE fails on an existing file.
    QFile::remove(m_path);
    QByteArray out;
    // The dialect has to be set before CREATE DATABASE, which takes it over for the new database.
    const QString sql = QStringLiteral("SET NAMES UTF8;\nSET SQL DIALECT 1;\n"
                                       "CREATE DATABASE %1%2 PAGE_SIZE 8192 "
                                       "DEFAULT CHARACTER SET WIN1252;\n"
                                       "INPUT %3;\nCOMMIT;\n")
                            .arg(quoted(connectionString()), credentials(), quoted(file));
    if (runIsql(sql, &out) != 0)
        throw std::runtime_error("cannot create the store database from " + file.toStdString() +
                                 ":\n" + out.toStdString());
}

StoreDb::~StoreDb()
{
    // Firebird refuses to drop a database that is still in use. The false keeps database() from
    // reopening a closed connection.
    for (const QString &name : std::as_const(m_connections)) {
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }
    QByteArray out;
    runIsql(QStringLiteral("CONNECT %1%2;\nDROP DATABASE;\n")
                .arg(quoted(connectionString()), credentials()),
            &out);
}

QString StoreDb::connectionString() const
{
    return TestEnv::fbHost() + QLatin1Char(':') + m_path;
}

QSqlDatabase StoreDb::open(const QString &connectionName)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), connectionName);
    db.setDatabaseName(connectionString());
    db.setUserName(TestEnv::fbUser());
    db.setPassword(TestEnv::fbPassword());
    db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    if (!db.open())
        throw std::runtime_error("cannot open the store database: " +
                                 db.lastError().text().toStdString());
    m_connections << connectionName;
    return db;
}

QByteArray StoreDb::isql(const QString &sql) const
{
    QByteArray out;
    // All three values are filled in by one arg() call, so a %1 inside sql stays as written. The
    // last statement in sql needs its own terminator, or COMMIT would be read as part of it.
    const QString script = QStringLiteral("SET NAMES UTF8;\nCONNECT %1%2;\n%3\nCOMMIT;\n")
                               .arg(quoted(connectionString()), credentials(), sql);
    if (runIsql(script, &out) != 0)
        throw std::runtime_error("isql failed: " + out.toStdString());
    return out;
}

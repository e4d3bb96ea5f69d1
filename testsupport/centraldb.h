#pragma once

#include <QSqlDatabase>
#include <QString>

// The central database of one test binary: created on first use from a template database that is
// built once from db/central/*.sql (rebuilt when a script changes), dropped after the last test.
class CentralDb
{
public:
    static CentralDb &instance();

    QString name() const { return m_name; }
    // Opens a QPSQL connection to this binary's database under `connectionName`.
    QSqlDatabase open(const QString &connectionName) const;
    // Runs SQL through psql on this database; throws with psql's output on error.
    QByteArray psql(const QString &sql) const;
    // Sessions ever opened on this database (pg_stat_database.sessions), read once no client
    // session is connected to it: a session's count is complete only when it has ended. The
    // caller closes its own sessions first; polled for up to a minute, then throws.
    qint64 endedSessions() const;

    // Builds (or reuses) the template of the scripts in `scriptDir` and returns its name.
    // Throws std::runtime_error naming the failing file and line.
    static QString ensureTemplate(const QString &scriptDir);
    // Creates the database `name` as a copy of the template `tpl`, retried while a parallel
    // binary holds the template for its own copy; throws std::runtime_error otherwise.
    static void createFromTemplate(const QString &name, const QString &tpl);
    // Runs psql against `database`; returns its exit code, output in `output`.
    static int runPsql(const QString &database, const QStringList &args, QByteArray *output);
    // Loads the demo sets of `centralDir` (db/central) into `database` as scripts/run.sh does:
    // demo/*.sql with the two demo stores at host1 and host2, then the client's set, each file of
    // demo/client/*.sql in one transaction. Throws with the failing file and psql's output.
    static void loadDemoSets(const QString &database, const QString &centralDir);

private:
    CentralDb();
    void drop();

    QString m_name;
};

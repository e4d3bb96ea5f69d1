#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <stdexcept>

class QSqlDatabase;
class QSqlQuery;
class QThread;
class QSqlError;
class TNPgLink;
class TNResult;

// What the server names about a refused statement (PostgreSQL; empty where it names nothing).
struct TNErrorObjects
{
    QString schema, table, column, constraint;
};

// A database error raised by the data-access layer; what() is the UTF-8 message.
class EDatabaseError : public std::runtime_error
{
public:
    explicit EDatabaseError(const QString &message, const QString &nativeCode = {},
                            const QString &sql = {}, const TNErrorObjects &objects = {});
    QString message() const { return QString::fromUtf8(what()); }
    QString nativeCode() const { return m_nativeCode; } // SQLSTATE on PostgreSQL
    QString sql() const { return m_sql; } // the statement, with its `:NAME` parameters
    const TNErrorObjects &objects() const { return m_objects; }

private:
    QString m_nativeCode;
    QString m_sql;
    TNErrorObjects m_objects;
};

// Called, on the session's thread, with every statement the server refused, just before the
// error is raised; the program logs them. Sets the hook of every session (empty: none) and
// returns the one it replaces.
using TNFailedStatementHook = std::function<void(const EDatabaseError &)>;
TNFailedStatementHook SetFailedStatementHook(TNFailedStatementHook hook);

enum class TNDriver { PostgreSQL, Firebird };

struct TNConnectParams
{
    TNDriver driver = TNDriver::PostgreSQL;
    QString host;
    int port = 0;     // 0: the driver's default port
    QString database; // PostgreSQL database name or Firebird database path
    QString user;
    QString password;
    int connectTimeout = 15; // seconds
    // The main session of the client makes a TEMP copy of every table of schema `work` on
    // connect, so that unqualified names reach the session's own rows.
    bool createWorkTables = false;
};

// One connection to the central database (PostgreSQL) or a Firebird database, with explicit
// transactions. Outside StartTransaction/Commit every statement commits on its own; inside, the
// statements of the session share the transaction. A connection lost to the server is closed and
// reopened on the next use. A session belongs to the thread that connects it.
class TNSession
{
public:
    TNSession();
    explicit TNSession(const TNConnectParams &params);
    ~TNSession();
    TNSession(const TNSession &) = delete;
    TNSession &operator=(const TNSession &) = delete;

    const TNConnectParams &Params() const { return m_params; }
    void SetParams(const TNConnectParams &params); // disconnects first
    TNDriver Driver() const { return m_params.driver; }

    void Connect(); // throws EDatabaseError
    void Disconnect();
    bool Connected() const;
    // The TEMP copies of the work tables, made on an open PostgreSQL connection as Connect makes
    // them with `createWorkTables`; on failure the connection is closed. Throws EDatabaseError.
    void CreateWorkTables();
    // A connection opened without its work tables may leave them to a later moment: marked
    // pending, MakePendingWorkTables makes them once (a failure closes the connection as
    // CreateWorkTables does). A disconnect forgets the mark; TakeOver carries it.
    void DeferWorkTables() { m_workTablesPending = Connected(); }
    bool WorkTablesPending() const { return m_workTablesPending; }
    void MakePendingWorkTables();
    // Hands the open connection to `thread`, from this session's thread; from then on only a
    // session of that thread uses it, through TakeOver.
    void MoveToThread(QThread *thread);
    // Takes `other`'s connection, open on this thread, as it stands (its prepared statements
    // too), and keeps this session's parameters for a later reconnect. `other` is left
    // unconnected; this session's previous connection is closed.
    void TakeOver(TNSession &other);

    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return m_inTransaction; }

    // Runs one statement with `:NAME` parameters (names case-insensitive, a name may occur more
    // than once; an empty text binds as NULL); returns the number of rows affected.
    int ExecSQL(const QString &sql, const QVariantMap &params = {});

    // A new, unconnected session with the same parameters and a connection of its own
    // (session watch, workers); `createWorkTables` is not copied.
    std::unique_ptr<TNSession> NewSession() const;

    // For the layer's own classes: the open connection (reconnecting a broken one), the
    // execution of a statement with its values bound (on PostgreSQL through libpq, texts that
    // repeat prepared once per connection), and the error check after a failed one.
    QSqlDatabase database();
    QString connectionName() const { return m_connectionName; }
    // On Firebird, `reuse` (a result of the same text) gives its prepared statement.
    TNResult exec(const QString &sql, const QVariantMap &params, TNResult *reuse = nullptr);
    [[noreturn]] void raiseError(const QSqlError &error, const QString &sql = {});
    // PostgreSQL statements prepared on the current connection by the layer.
    int PreparedCount() const;

private:
    bool connectionAlive();
    TNPgLink *pgLink(QSqlDatabase &db);
    TNResult execFirebird(QSqlDatabase &db, const QString &sql, const QVariantMap &params,
                          TNResult *reuse);
    [[noreturn]] void raise(const QString &message, const QString &code, const QString &sql,
                            const TNErrorObjects &objects = {});

    TNConnectParams m_params;
    QString m_connectionName;
    bool m_inTransaction = false;
    bool m_broken = false;
    bool m_workTablesPending = false;
    std::unique_ptr<TNPgLink> m_pg;
};

// Starts a transaction on a session that has none and rolls it back on destruction unless
// commit() was called; a transaction the caller opened is joined and left to the caller.
class TNTransaction
{
public:
    explicit TNTransaction(TNSession &session);
    ~TNTransaction();
    TNTransaction(const TNTransaction &) = delete;
    TNTransaction &operator=(const TNTransaction &) = delete;

    void commit();
    bool owns() const { return m_owns; }

private:
    TNSession &m_session;
    bool m_owns = false;
    bool m_done = false;
};

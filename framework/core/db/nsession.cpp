/*
 * Runs SQL on PostgreSQL or Firebird through a uniquely named Qt connection held by each session.
 * A statement enters at exec, which obtains the connection from database() (opening or reopening
 * it when needed) and then goes through libpq on the PGconn inside Qt's driver, or through
 * QSqlQuery for Firebird. A refused statement ends in raise, which probes whether the link
 * survived, updates the session's flags, calls the process-wide hook and throws EDatabaseError.
 * m_pg wraps a PGconn that belongs to the Qt driver, so it is dropped before the connection is
 * closed. TNTransaction sits on top and relies on m_inTransaction to decide whether it owns the
 * transaction.
 */
#include "core/db/nsession.h"

#include "core/db/npglink.h"
#include "core/db/nresult.h"
#include "core/db/nsqltext.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QThread>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <libpq-fe.h>

#include <mutex>
#include <utility>

// toStdString encodes the message as UTF-8 and message() decodes what() the same way, so the two
// must change together.
EDatabaseError::EDatabaseError(const QString &message, const QString &nativeCode,
                               const QString &sql, const TNErrorObjects &objects)
    : std::runtime_error(message.toStdString()), m_nativeCode(nativeCode), m_sql(sql),
      m_objects(objects)
{
}

namespace {
// Guards failedStatementHook, which sessions on different threads read while another thread may be
// replacing it.
std::mutex failedStatementMutex;
TNFailedStatementHook failedStatementHook;
} // namespace

// The swap leaves the former hook in the parameter, so returning it lets a caller put it back
// later.
TNFailedStatementHook SetFailedStatementHook(TNFailedStatementHook hook)
{
    std::lock_guard<std::mutex> lock(failedStatementMutex);
    std::swap(hook, failedStatementHook);
    return hook;
}

namespace {
// Feeds the connection names. Qt keeps connections in one process-wide table, where adding a name
// that exists replaces the earlier connection, so numbers must not repeat even when threads create
// sessions at the same time.
QAtomicInteger<quint64> g_sessionCounter;

// Tests the type as well, because toString() is also empty for values that are not texts. A null
// QString counts as empty.
bool isEmptyText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString && v.toString().isEmpty();
}

// Whether host:port accepts a TCP connection within `timeoutSeconds` (the Firebird client has
// no connect time-out of its own).
bool reachable(const QString &host, int port, int timeoutSeconds)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (::getaddrinfo(host.toUtf8().constData(), QByteArray::number(port).constData(), &hints,
                      &found) != 0)
        return false;
    bool ok = false;
    // Tries the resolved addresses in turn until one accepts. The time-out applies to each
    // address, so three silent ones at 15 seconds can take 45.
    for (addrinfo *a = found; a && !ok; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            int error = 0;
            socklen_t len = sizeof error;
            // POLLOUT is also signalled when the connection is refused, so SO_ERROR has to confirm
            // success. The lower limit of one second matters: poll returns at once with 0 and
            // waits without end with a negative value.
            ok = ::poll(&p, 1, qMax(1, timeoutSeconds) * 1000) == 1 &&
                 ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0;
        }
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return ok;
}

// Turns an empty text into a null of type string, so that Firebird receives NULL as it does for a
// null value. Other values pass unchanged.
QVariant bindValue(const QVariant &v)
{
    if (isEmptyText(v))
        return QVariant(QMetaType(QMetaType::QString));
    return v;
}
} // namespace

TNSession::TNSession()
    : m_connectionName(QStringLiteral("zemora_session_%1").arg(++g_sessionCounter))
{
}

TNSession::TNSession(const TNConnectParams &params) : TNSession()
{
    m_params = params;
}

// Disconnect runs first because removeDatabase needs the connection to be out of use; the
// QSqlDatabase copy inside Disconnect is gone by the time it returns.
TNSession::~TNSession()
{
    Disconnect();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
}

void TNSession::SetParams(const TNConnectParams &params)
{
    Disconnect();
    m_params = params;
}

// Does nothing on an open connection. An open failure throws straight from here, without passing
// through raise, so the failed-statement hook does not hear of it.
void TNSession::Connect()
{
    if (Connected())
        return;
    const bool pg = m_params.driver == TNDriver::PostgreSQL;
    QSqlDatabase db =
        QSqlDatabase::contains(m_connectionName)
            ? QSqlDatabase::database(m_connectionName, false)
            : QSqlDatabase::addDatabase(pg ? QStringLiteral("QPSQL") : QStringLiteral("QIBASE"),
                                        m_connectionName);
    if (pg) {
        db.setHostName(m_params.host);
        if (m_params.port > 0)
            db.setPort(m_params.port);
        db.setDatabaseName(m_params.database);
        db.setConnectOptions(
            QStringLiteral("connect_timeout=%1").arg(qMax(1, m_params.connectTimeout)));
    } else {
        QString name = m_params.database;
        if (!m_params.host.isEmpty()) {
            const int port = m_params.port > 0 ? m_params.port : 3050;
            // Probed first, so that a dead server fails within the configured time. A database
            // without a host is opened by its path and skips the probe.
            if (!reachable(m_params.host, port, m_params.connectTimeout))
                throw EDatabaseError(QStringLiteral("O servidor %1 não respondeu na porta %2.")
                                         .arg(m_params.host)
                                         .arg(port));
            // The port enters the name only when it was set: host srv, port 3051 and path /d/a.fdb
            // give "srv/3051:/d/a.fdb", while port 0 gives "srv:/d/a.fdb".
            const QString host = m_params.port > 0 ? m_params.host + QLatin1Char('/') +
                                                         QString::number(m_params.port)
                                                   : m_params.host;
            name = host + QLatin1Char(':') + name;
        }
        db.setDatabaseName(name);
        db.setConnectOptions(QStringLiteral("ISC_DPB_LC_CTYPE=UTF8"));
    }
    db.setUserName(m_params.user);
    db.setPassword(m_params.password);
    if (!db.open()) {
        const QSqlError error = db.lastError();
        throw EDatabaseError(error.text(), error.nativeErrorCode());
    }
    // State of an earlier connection must not leak into this one. m_pg in particular is matched by
    // address in pgLink, and a new PGconn may be given the address of a freed one.
    m_broken = false;
    m_inTransaction = false;
    m_workTablesPending = false;
    m_pg.reset();
    if (pg && m_params.createWorkTables)
        CreateWorkTables();
}

// The copies hold structure but no rows and live as long as the server session, so a new
// connection starts without them. The DO block is one statement: if one table fails, none remains.
// Running it twice on the same connection fails on the first name that already exists.
void TNSession::CreateWorkTables()
{
    // One round trip and one transaction for all of them. The tables are those
    // information_schema.tables lists as base tables of `work` (the role holds some privilege
    // on them), read from the catalog itself: the view costs a new backend a third more.
    static const QString sql = QStringLiteral(
        "DO $$ DECLARE t text; BEGIN "
        "FOR t IN SELECT c.relname FROM pg_catalog.pg_class c "
        "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
        "WHERE n.nspname = 'work' AND c.relkind IN ('r', 'p') "
        "AND (pg_catalog.pg_has_role(c.relowner, 'USAGE') "
        "OR pg_catalog.has_table_privilege(c.oid, "
        "'SELECT, INSERT, UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER') "
        "OR pg_catalog.has_any_column_privilege(c.oid, 'SELECT, INSERT, UPDATE, REFERENCES')) "
        "ORDER BY c.relname LOOP "
        "EXECUTE format('CREATE TEMP TABLE %I (LIKE work.%I INCLUDING ALL)', t, t); "
        "END LOOP; END $$");
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    QSqlError error;
    {
        // The inner scope destroys the query before the connection is closed further down.
        QSqlQuery create(db);
        if (create.exec(sql))
            return;
        error = create.lastError();
    }
    try {
        // raiseError always throws. The connection is closed before the error goes on, so nobody
        // continues on a link where an unqualified name would miss its work table.
        raiseError(error, sql);
    } catch (...) {
        m_pg.reset();
        db.close();
        throw;
    }
}

void TNSession::MakePendingWorkTables()
{
    // The mark is cleared before the tables are made, so a failure does not leave it set for a
    // second attempt.
    if (!std::exchange(m_workTablesPending, false))
        return;
    CreateWorkTables();
}

void TNSession::MoveToThread(QThread *thread)
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    if (QSqlDriver *driver = QSqlDatabase::database(m_connectionName, false).driver())
        driver->moveToThread(thread);
}

// Qt finds a connection by its name, so exchanging names is what hands it over. `other` gets a
// fresh, unregistered name; otherwise its destructor would remove the connection from under this
// session. m_pg moves along because it knows which statements are already prepared there.
void TNSession::TakeOver(TNSession &other)
{
    Disconnect();
    if (QSqlDatabase::contains(m_connectionName))
        QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName = std::exchange(other.m_connectionName,
                                     QStringLiteral("zemora_session_%1").arg(++g_sessionCounter));
    m_pg = std::move(other.m_pg);
    m_inTransaction = std::exchange(other.m_inTransaction, false);
    m_broken = std::exchange(other.m_broken, false);
    m_workTablesPending = std::exchange(other.m_workTablesPending, false);
}

// The order matters: the libpq wrapper goes first, then an open transaction is rolled back, then
// the connection closes. The rollback's result is ignored, since closing ends the transaction
// anyway.
void TNSession::Disconnect()
{
    if (!QSqlDatabase::contains(m_connectionName))
        return;
    m_pg.reset();
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (db.isOpen()) {
        if (m_inTransaction)
            db.rollback();
        db.close();
    }
    m_inTransaction = false;
    m_broken = false;
    m_workTablesPending = false;
}

// isOpen() tells the client's view and does not ask the server. A link lost on the server's side
// is noticed when a statement fails, and m_broken records it.
bool TNSession::Connected() const
{
    return !m_broken && QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

// Can throw whatever Connect throws. After a reopening there is no transaction, and statements
// prepared earlier are gone.
QSqlDatabase TNSession::database()
{
    if (!Connected()) {
        if (m_broken)
            Disconnect();
        Connect();
    }
    return QSqlDatabase::database(m_connectionName, false);
}

void TNSession::StartTransaction()
{
    // Comes before the test because a reconnect clears m_inTransaction; the test then speaks of
    // the connection in use.
    QSqlDatabase db = database();
    if (m_inTransaction)
        throw EDatabaseError(QStringLiteral("Já existe uma transação ativa."));
    if (!db.transaction())
        raiseError(db.lastError());
    m_inTransaction = true;
}

void TNSession::Commit()
{
    if (!m_inTransaction)
        return;
    QSqlDatabase db = database();
    // Cleared before the commit is tried, so that after a failed commit the session no longer
    // reports a transaction and a new one can be started.
    m_inTransaction = false;
    if (!db.commit())
        raiseError(db.lastError());
}

// Raises nothing when the server refuses the rollback. If the probe then finds the link dead, the
// connection is closed and marked broken for the next use; the server drops the work of a lost
// connection itself.
void TNSession::Rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    if (!Connected())
        return;
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.rollback() && !connectionAlive()) {
        m_pg.reset();
        db.close();
        m_broken = true;
    }
}

int TNSession::ExecSQL(const QString &sql, const QVariantMap &params)
{
    return exec(sql, params).rowsAffected();
}

std::unique_ptr<TNSession> TNSession::NewSession() const
{
    TNConnectParams params = m_params;
    params.createWorkTables = false;
    return std::make_unique<TNSession>(params);
}

namespace {
// Upper-cases the map's keys but not `name`, which must therefore arrive in upper case. With both
// "ID" and "id" in the map, "ID" wins because it sorts first. A missing name gives an invalid
// QVariant rather than an error.
QVariant paramValue(const QVariantMap &params, const QString &name)
{
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (AsciiUpper(it.key()) == name)
            return it.value();
    return QVariant();
}
} // namespace

TNPgLink *TNSession::pgLink(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // The driver registers the handle's type as "PGconn*" or as "pg_conn*".
    const char *type = handle.isValid() ? handle.typeName() : "";
    // The variant stores the pointer itself, so constData() is the address of a PGconn*. The type
    // name is checked first because the cast would accept a foreign handle without complaint.
    PGconn *conn = qstrcmp(type, "PGconn*") == 0 || qstrcmp(type, "pg_conn*") == 0
                       ? *static_cast<PGconn *const *>(handle.constData())
                       : nullptr;
    if (!conn)
        throw EDatabaseError(QStringLiteral("Conexão com o banco de dados indisponível."));
    // Kept while the handle stays the same, which keeps its record of prepared statements; another
    // handle needs a new link.
    if (!m_pg || m_pg->handle() != conn)
        m_pg = std::make_unique<TNPgLink>(conn);
    return m_pg.get();
}

int TNSession::PreparedCount() const
{
    return m_pg ? m_pg->preparedCount() : 0;
}

TNResult TNSession::exec(const QString &sql, const QVariantMap &params, TNResult *reuse)
{
    QSqlDatabase db = database();
    if (m_params.driver == TNDriver::Firebird)
        return execFirebird(db, sql, params, reuse);
    TNPgLink *link = pgLink(db);
    const TNSqlText &text = TNSqlText::cached(sql);
    std::vector<TNPgLink::Param> values;
    QByteArray run;
    if (text.occurrences.isEmpty()) {
        run = sql.toUtf8();
    } else {
        // One $n per name, in order of first occurrence.
        values.reserve(size_t(text.names.size()));
        for (const QString &name : text.names)
            values.push_back(TNPgLink::param(paramValue(params, name), QLatin1Char(':') + name));
        // "A = :X OR B = :X OR C = :Y" becomes "A = $1 OR B = $1 OR C = $2", with two values sent.
        // The index follows text.names, the same order in which `values` was filled.
        run = text.join([&](const QString &name) -> QString {
                      return QLatin1Char('$') + QString::number(text.names.indexOf(name) + 1);
                  })
                  .toUtf8();
    }
    PGresult *result = link->exec(run, values);
    const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
    // An empty query counts as success, so a text without a statement raises nothing. The result
    // is not cleared on this path, because TNResult receives it.
    if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_EMPTY_QUERY)
        return TNResult(result, link);
    QString message =
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(link->handle()))
            .trimmed();
    const auto field = [result](int code) {
        return result ? QString::fromUtf8(PQresultErrorField(result, code)) : QString();
    };
    // The error fields point into the result's memory, so they are copied to QStrings before
    // PQclear frees it. Without a result they stay empty, and the message comes from the
    // connection.
    const QString code = field(PG_DIAG_SQLSTATE);
    const TNErrorObjects objects{field(PG_DIAG_SCHEMA_NAME), field(PG_DIAG_TABLE_NAME),
                                 field(PG_DIAG_COLUMN_NAME), field(PG_DIAG_CONSTRAINT_NAME)};
    PQclear(result);
    if (message.isEmpty())
        message = QStringLiteral("Falha ao executar o comando no banco de dados.");
    raise(message, code, sql, objects);
}

TNResult TNSession::execFirebird(QSqlDatabase &db, const QString &sql, const QVariantMap &params,
                                 TNResult *reuse)
{
    const TNSqlText &text = TNSqlText::cached(sql);
    // Firebird's placeholders are positional: a name used twice yields two "?" and is bound twice,
    // unlike the shared $n on PostgreSQL.
    const QString run = text.join([](const QString &) { return QStringLiteral("?"); });
    std::shared_ptr<QSqlQuery> query;
    if (reuse && reuse->query() && reuse->query()->lastQuery() == run) {
        // Takes the shared query before emptying `reuse`, so the statement survives while the old
        // result lets go of rows that the new execution replaces.
        query = reuse->sharedQuery();
        *reuse = TNResult();
    } else {
        query = std::make_shared<QSqlQuery>(db);
        // Makes Qt fetch exact numerics as text instead of rounding them through a double.
        query->setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!query->prepare(run))
            raiseError(query->lastError(), sql);
    }
    for (qsizetype i = 0; i < text.occurrences.size(); ++i)
        query->bindValue(int(i), bindValue(paramValue(params, text.occurrences.at(i))));
    if (!query->exec())
        raiseError(query->lastError(), sql);
    return TNResult(std::move(query));
}

// Probes with a plain QSqlQuery instead of exec: a failure in exec would lead to raise, which
// calls this method again.
bool TNSession::connectionAlive()
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen())
        return false;
    QSqlQuery probe(db);
    if (m_params.driver == TNDriver::PostgreSQL) {
        if (probe.exec(QStringLiteral("SELECT 1")))
            return true;
        // An aborted transaction refuses every statement but is still connected.
        return probe.lastError().nativeErrorCode() == QLatin1String("25P02");
    }
    return probe.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE"));
}

void TNSession::raiseError(const QSqlError &error, const QString &sql)
{
    QString message = error.databaseText().trimmed();
    if (message.isEmpty())
        message = error.text().trimmed();
    raise(message, error.nativeErrorCode(), sql);
}

void TNSession::raise(const QString &message, const QString &code, const QString &sql,
                      const TNErrorObjects &objects)
{
    // Settled before the hook and the throw, so that whoever handles the error already sees
    // whether the session is connected and in a transaction.
    if (!connectionAlive()) {
        m_pg.reset();
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
        m_broken = true;
        m_inTransaction = false;
    }
    EDatabaseError error(message, code, sql, objects);
    TNFailedStatementHook hook;
    {
        std::lock_guard<std::mutex> lock(failedStatementMutex);
        // Copied under the lock and called outside it, so a hook may itself call
        // SetFailedStatementHook without a deadlock. An exception thrown by the hook would replace
        // the database error.
        hook = failedStatementHook;
    }
    if (hook)
        hook(error);
    throw error;
}

TNTransaction::TNTransaction(TNSession &session) : m_session(session)
{
    if (!session.InTransaction()) {
        session.StartTransaction();
        // Set after StartTransaction has succeeded; if that throws, the object never exists and
        // its destructor does not run.
        m_owns = true;
    }
}

TNTransaction::~TNTransaction()
{
    if (m_owns && !m_done) {
        // The destructor may run while another exception unwinds the stack, where a second one
        // leaving it would end the program.
        try {
            m_session.Rollback();
        } catch (...) {
        }
    }
}

void TNTransaction::commit()
{
    if (m_owns && !m_done) {
        // Marked done before the commit, so that a failing one is not followed by a rollback in
        // the destructor. In a joined transaction this method does nothing.
        m_done = true;
        m_session.Commit();
    }
}

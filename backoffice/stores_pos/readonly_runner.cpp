#include "stores_pos/readonly_runner.h"

#include "core/db/ndataset.h"
#include "core/db/nresult.h"
#include "core/db/nsession.h"

#include <QSqlDatabase>
#include <QSqlDriver>

#include <libpq-fe.h>

namespace {

PGconn *connectionHandle(QSqlDatabase db)
{
    const QVariant handle = db.driver() ? db.driver()->handle() : QVariant();
    const char *type = handle.isValid() ? handle.typeName() : "";
    if (qstrcmp(type, "PGconn*") != 0 && qstrcmp(type, "pg_conn*") != 0)
        throw EDatabaseError(QStringLiteral("Conexão com o banco de dados indisponível."));
    return *static_cast<PGconn *const *>(handle.constData());
}

QString errorText(PGconn *conn, const PGresult *result)
{
    QString message =
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    if (message.isEmpty())
        message = QStringLiteral("Falha ao executar o comando no banco de dados.");
    return message;
}

// Runs one of the runner's own statements; raises with the server's text.
void command(PGconn *conn, const QByteArray &sql)
{
    PGresult *result = PQexec(conn, sql.constData());
    const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok) {
        const QString message = errorText(conn, result);
        PQclear(result);
        throw EDatabaseError(message);
    }
    PQclear(result);
}

// Ends the run whatever the statement did: its transaction rolled back, session-level advisory
// locks and prepared statements it may have left released.
void finish(PGconn *conn)
{
    PQclear(PQexec(conn, "ROLLBACK"));
    PQclear(PQexec(conn, "SELECT pg_advisory_unlock_all()"));
    PQclear(PQexec(conn, "DEALLOCATE ALL"));
}

} // namespace

TReadOnlyRunner::TReadOnlyRunner(const TNSession &main, int timeoutSeconds)
    : m_session(main.NewSession()), m_timeoutSeconds(timeoutSeconds)
{
}

TReadOnlyRunner::~TReadOnlyRunner() = default;

void TReadOnlyRunner::Open(const QString &sql, TNQuery &target)
{
    target.Close();
    if (!m_session->Connected())
        m_session->Connect();
    PGconn *conn = connectionHandle(m_session->database());
    PGresult *result = nullptr;
    try {
        command(conn, "START TRANSACTION READ ONLY");
        command(conn, "SET LOCAL statement_timeout = " +
                          QByteArray::number(qint64(m_timeoutSeconds) * 1000));
        // Parsed alone first (the extended protocol takes a single statement) and run only when
        // it returns rows: a statement without a row description (COPY, DO, SET, ...) never runs.
        const QByteArray text = sql.toUtf8();
        result = PQprepare(conn, "", text.constData(), 0, nullptr);
        if (!result || PQresultStatus(result) != PGRES_COMMAND_OK)
            throw EDatabaseError(errorText(conn, result));
        PQclear(std::exchange(result, nullptr));
        result = PQdescribePrepared(conn, "");
        if (!result || PQresultStatus(result) != PGRES_COMMAND_OK)
            throw EDatabaseError(errorText(conn, result));
        if (PQnfields(result) == 0)
            throw EDatabaseError(QStringLiteral("O comando não retornou um conjunto de dados."));
        PQclear(std::exchange(result, nullptr));
        result = PQexecPrepared(conn, "", 0, nullptr, nullptr, nullptr, 0);
        if (!result || PQresultStatus(result) != PGRES_TUPLES_OK)
            throw EDatabaseError(errorText(conn, result));
    } catch (...) {
        PQclear(result);
        finish(conn);
        target.Close();
        throw;
    }
    TNResult rows(result, nullptr);
    finish(conn);
    target.OpenResult(rows);
}

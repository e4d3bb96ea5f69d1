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
        // No parameters, but the extended protocol: a text of several statements is refused.
        result =
            PQexecParams(conn, sql.toUtf8().constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        if (!result || PQresultStatus(result) != PGRES_TUPLES_OK) {
            const bool noRows = result && PQresultStatus(result) == PGRES_COMMAND_OK;
            const QString message =
                noRows ? QStringLiteral("O comando não retornou um conjunto de dados.")
                       : errorText(conn, result);
            PQclear(std::exchange(result, nullptr));
            throw EDatabaseError(message);
        }
        TNResult rows(std::exchange(result, nullptr), nullptr);
        finish(conn);
        target.OpenResult(rows);
    } catch (...) {
        PQclear(result);
        finish(conn);
        target.Close();
        throw;
    }
}

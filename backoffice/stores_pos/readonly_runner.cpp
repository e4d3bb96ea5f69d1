#include "stores_pos/readonly_runner.h"

#include "core/db/ndataset.h"
#include "core/db/nresult.h"
#include "core/db/nsqltext.h"
#include "core/kernel/nsecurity.h"
#include "core/kernel/stringproperties.h"

#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <libpq-fe.h>

#include <vector>

namespace {

const QString SNaoConfigurado =
    QStringLiteral("A execução de comandos em SQL não está configurada nesta instalação "
                   "(usuário e senha de consulta ausentes em %1).");
const QString SNaoFixou = QStringLiteral(
    "Não foi possível fixar as configurações da conexão de consulta; nada foi executado.");
const QString STempoEsgotado =
    QStringLiteral("O comando passou do tempo limite de %1 segundos e foi cancelado.");

QString errorText(PGconn *conn, const PGresult *result)
{
    QString message =
        QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(conn)).trimmed();
    if (message.isEmpty())
        message = QStringLiteral("Falha ao executar o comando no banco de dados.");
    return message;
}

QString sqlState(const PGresult *result)
{
    const char *state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state ? QString::fromLatin1(state) : QString();
}

// Runs one of the runner's own short statements; raises with the server's text.
void command(PGconn *conn, const char *sql)
{
    PGresult *result = PQexec(conn, sql);
    const bool ok = result && PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok) {
        const QString message = errorText(conn, result), state = sqlState(result);
        PQclear(result);
        throw EDatabaseError(message, state);
    }
    PQclear(result);
}

// Ends the run whatever the statement did: its transaction (and cursor) rolled back,
// session-level advisory locks and prepared statements it may have left released.
void finish(PGconn *conn)
{
    PQclear(PQexec(conn, "ROLLBACK"));
    PQclear(PQexec(conn, "SELECT pg_advisory_unlock_all()"));
    PQclear(PQexec(conn, "DEALLOCATE ALL"));
}

const char *const kCursor = "zemora_consulta_run";

// What one row of `columns` values, `bytes` of them not NULL in `values` all told, takes in the
// result that holds it: the row's slot, one slot per column (a NULL's too) and each value's
// bytes with its terminator.
qint64 RowCost(int columns, int values, qint64 bytes)
{
    struct Slot // libpq's slot of one value
    {
        int length;
        char *value;
    };
    return qint64(sizeof(void *)) + qint64(columns) * qint64(sizeof(Slot)) + bytes + values;
}

} // namespace

QString VariableLiteral(const QString &value)
{
    QStringList pieces;
    for (QString piece : value.split(QLatin1Char(',')))
        pieces << QLatin1Char('\'') + piece.replace(QLatin1Char('\''), QStringLiteral("''")) +
                      QLatin1Char('\'');
    return pieces.join(QLatin1Char(',')) + QLatin1Char(' ');
}

QString BindVariables(const QString &sql, const QHash<QString, QString> &values)
{
    const TNSqlText text = TNSqlText::parse(sql);
    return text.join(
        [&values](const QString &name) { return VariableLiteral(values.value(name)); });
}

const QString TConsultaConfig::FileId = QStringLiteral("consulta");

TNConnectParams TConsultaConfig::Params(const TNConnectParams &main, const QString &folder)
{
    TStringProperties file(folder);
    const bool read = file.Load(FileId);
    const QString user = file.GetValue(QStringLiteral("DatabaseUser")).trimmed();
    QString password, error;
    if (!read || user.isEmpty() ||
        !NSecurity::SafeDecryptString(file.GetValue(QStringLiteral("DatabasePassword")), error,
                                      password))
        throw EDatabaseError(SNaoConfigurado.arg(file.FileName(FileId)));
    TNConnectParams p = main;
    p.driver = TNDriver::PostgreSQL;
    p.user = user.toLower(); // roles are lower case
    p.password = password;
    p.createWorkTables = false;
    return p;
}

TReadOnlyRunner::TReadOnlyRunner(const TNConnectParams &params, int timeoutSeconds)
    : m_params(params), m_timeoutSeconds(timeoutSeconds)
{
}

TReadOnlyRunner::~TReadOnlyRunner()
{
    if (m_conn)
        PQfinish(m_conn);
}

void TReadOnlyRunner::connect()
{
    if (m_conn && PQstatus(m_conn) == CONNECTION_OK)
        return;
    if (m_conn)
        PQfinish(std::exchange(m_conn, nullptr));
    const QByteArray host = m_params.host.toUtf8(), port = QByteArray::number(m_params.port),
                     db = m_params.database.toUtf8(), user = m_params.user.toUtf8(),
                     password = m_params.password.toUtf8(),
                     timeout = QByteArray::number(m_params.connectTimeout);
    std::vector<const char *> keys = {"host",           "dbname",          "user",
                                      "password",       "connect_timeout", "application_name",
                                      "client_encoding"};
    std::vector<const char *> values = {host.constData(),
                                        db.constData(),
                                        user.constData(),
                                        password.constData(),
                                        timeout.constData(),
                                        "ZemoraRetail SQL",
                                        "UTF8"};
    if (m_params.port > 0) {
        keys.push_back("port");
        values.push_back(port.constData());
    }
    keys.push_back(nullptr);
    values.push_back(nullptr);
    m_conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        const QString message = errorText(m_conn, nullptr);
        PQfinish(std::exchange(m_conn, nullptr));
        throw EDatabaseError(message);
    }
}

// The literals of the fallback are quoted for standard_conforming_strings on; the server reports
// the setting's value after every change, so a run starts only when it reads "on".
void TReadOnlyRunner::pin()
{
    PQclear(PQexec(m_conn, "SET standard_conforming_strings = on"));
    const char *value = PQparameterStatus(m_conn, "standard_conforming_strings");
    if (!value || qstrcmp(value, "on") != 0)
        throw EDatabaseError(SNaoFixou);
}

// Waits, letting events through, until the next result can be taken without blocking. At the
// run's deadline the server is asked to cancel what it runs: the statement may have switched the
// server's own time-out off for what follows it (the cursor's further rows), never this one.
void TReadOnlyRunner::wait()
{
    if (!PQisBusy(m_conn))
        return;
    QEventLoop loop;
    QSocketNotifier notifier(PQsocket(m_conn), QSocketNotifier::Read);
    QObject::connect(&notifier, &QSocketNotifier::activated, &loop, [this, &loop] {
        if (!PQconsumeInput(m_conn) || !PQisBusy(m_conn))
            loop.quit();
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, [this] {
        m_timedOut = true;
        sendCancel();
    });
    if (!m_deadline.isForever())
        bound.start(std::chrono::milliseconds(m_deadline.remainingTime()));
    m_loop = &loop;
    loop.exec();
    m_loop = nullptr;
}

// Waits for the answer to what was sent, letting events through; the last result (the first
// error, when one came). Raises with the server's text on an error unless told not to.
PGresult *TReadOnlyRunner::await(bool throwOnError)
{
    wait();
    PGresult *kept = nullptr;
    while (PGresult *r = PQgetResult(m_conn)) {
        const ExecStatusType status = PQresultStatus(r);
        const bool failed = status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE;
        const bool keptFailed = kept && PQresultStatus(kept) == PGRES_FATAL_ERROR;
        if (keptFailed && !failed) {
            PQclear(r);
            continue;
        }
        PQclear(kept);
        kept = r;
    }
    const ExecStatusType status = kept ? PQresultStatus(kept) : PGRES_FATAL_ERROR;
    if (throwOnError && status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        const QString message = errorText(m_conn, kept), state = sqlState(kept);
        PQclear(kept);
        throw EDatabaseError(message, state);
    }
    return kept;
}

// Takes the rows of the FETCH just sent one at a time into one result. At the first row that
// would take the result past ByteLimit bytes the connection is closed, so that nothing more of
// the answer is sent or read, and the run is marked as truncated (the next run connects anew).
// Raises with the server's text when the statement failed.
PGresult *TReadOnlyRunner::fetchRows()
{
    if (!PQsetSingleRowMode(m_conn))
        return await();
    PGresult *rows = nullptr, *failure = nullptr;
    qint64 bytes = 0;
    for (;;) {
        wait();
        PGresult *r = PQgetResult(m_conn);
        if (!r)
            break;
        const ExecStatusType status = PQresultStatus(r);
        if (failure) {
            PQclear(r);
        } else if (status == PGRES_SINGLE_TUPLE) {
            const int columns = PQnfields(r);
            qint64 size = 0;
            int values = 0;
            for (int c = 0; c < columns; ++c)
                if (!PQgetisnull(r, 0, c)) {
                    size += PQgetlength(r, 0, c);
                    ++values;
                }
            if (!rows)
                rows = PQcopyResult(r, PG_COPYRES_ATTRS);
            const qint64 cost = RowCost(columns, values, size);
            if (bytes + cost > ByteLimit) {
                PQclear(r);
                m_truncated = true;
                PQfinish(std::exchange(m_conn, nullptr));
                break;
            }
            bytes += cost;
            const int row = PQntuples(rows);
            for (int c = 0; c < columns; ++c) {
                const bool null = PQgetisnull(r, 0, c);
                if (!PQsetvalue(rows, row, c, null ? nullptr : PQgetvalue(r, 0, c),
                                null ? -1 : PQgetlength(r, 0, c))) {
                    PQclear(r);
                    PQclear(rows);
                    throw std::bad_alloc();
                }
            }
            PQclear(r);
        } else if (status == PGRES_TUPLES_OK) {
            // The end of the rows; the only result when there was none.
            if (!rows)
                rows = r;
            else
                PQclear(r);
        } else {
            failure = r;
        }
    }
    if (failure) {
        const QString message = errorText(m_conn, failure), state = sqlState(failure);
        PQclear(failure);
        PQclear(rows);
        throw EDatabaseError(message, state);
    }
    if (!rows)
        throw EDatabaseError(errorText(m_conn, nullptr));
    return rows;
}

// Declares the run's cursor over `text`; false (the transaction then aborted) when the server
// refused it with an error of class 42 (syntax or a parameter's type), which the literal form
// may not have.
bool TReadOnlyRunner::declare(const QString &text, const QList<QByteArray> &params)
{
    const QByteArray sql =
        QByteArray("DECLARE ") + kCursor + " NO SCROLL CURSOR FOR " + text.toUtf8();
    std::vector<const char *> values;
    for (const QByteArray &p : params)
        values.push_back(p.constData());
    if (!PQsendQueryParams(m_conn, sql.constData(), int(values.size()), nullptr, values.data(),
                           nullptr, nullptr, 0))
        throw EDatabaseError(errorText(m_conn, nullptr));
    PGresult *result = await(params.isEmpty());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    if (!ok && !m_canceled && sqlState(result).startsWith(QLatin1String("42"))) {
        PQclear(result);
        return false;
    }
    if (!ok) {
        const QString message = errorText(m_conn, result), state = sqlState(result);
        PQclear(result);
        throw EDatabaseError(message, state);
    }
    PQclear(result);
    return true;
}

bool TReadOnlyRunner::Open(const QString &sql, const QHash<QString, QString> &values,
                           TNQuery &target)
{
    target.Close();
    m_canceled = false;
    m_timedOut = false;
    m_truncated = false;
    m_deadline = m_timeoutSeconds > 0 ? QDeadlineTimer(std::chrono::seconds(m_timeoutSeconds))
                                      : QDeadlineTimer(QDeadlineTimer::Forever);
    connect();
    // A cancel request that reached the end of an earlier run may have left its transaction.
    if (PQtransactionStatus(m_conn) != PQTRANS_IDLE)
        PQclear(PQexec(m_conn, "ROLLBACK"));

    // Each variable's pieces as parameters ($1,$2 for "a,b"), numbered at its first place.
    const TNSqlText parsed = TNSqlText::parse(sql);
    QList<QByteArray> params;
    QHash<QString, QString> placeholders;
    for (const QString &name : parsed.names) {
        QStringList numbers;
        for (const QString &piece : values.value(name).split(QLatin1Char(','))) {
            params << piece.toUtf8();
            numbers << QLatin1Char('$') + QString::number(params.size());
        }
        placeholders.insert(name, numbers.join(QLatin1Char(',')) + QLatin1Char(' '));
    }
    const QString bound =
        parsed.join([&placeholders](const QString &name) { return placeholders.value(name); });

    PGresult *rows = nullptr;
    try {
        pin();
        const auto start = [this] {
            command(m_conn, "START TRANSACTION READ ONLY");
            const QByteArray timeout = "SET LOCAL statement_timeout = " +
                                       QByteArray::number(qint64(m_timeoutSeconds) * 1000);
            command(m_conn, timeout.constData());
        };
        start();
        if (!declare(bound, params)) {
            // Where a parameter cannot stand (DATE :D, an untyped SELECT :X), the values as
            // literals, read as such under the pinned setting.
            command(m_conn, "ROLLBACK");
            pin();
            start();
            declare(BindVariables(sql, values), {});
        }
        const QByteArray fetch =
            "FETCH FORWARD " + QByteArray::number(RowLimit) + " FROM " + kCursor;
        if (!PQsendQuery(m_conn, fetch.constData()))
            throw EDatabaseError(errorText(m_conn, nullptr));
        rows = fetchRows();
        if (!m_truncated && PQntuples(rows) == RowLimit) {
            const QByteArray one = QByteArray("FETCH FORWARD 1 FROM ") + kCursor;
            if (!PQsendQuery(m_conn, one.constData()))
                throw EDatabaseError(errorText(m_conn, nullptr));
            PGresult *more = await();
            m_truncated = PQntuples(more) > 0;
            PQclear(more);
        }
    } catch (const EDatabaseError &) {
        PQclear(rows);
        target.Close();
        if (PQstatus(m_conn) == CONNECTION_OK)
            finish(m_conn);
        else
            PQfinish(std::exchange(m_conn, nullptr));
        if (m_timedOut)
            throw EDatabaseError(STempoEsgotado.arg(m_timeoutSeconds), QStringLiteral("57014"));
        if (m_canceled)
            return false;
        throw;
    }
    TNResult result(rows, nullptr);
    if (m_conn)
        finish(m_conn);
    target.OpenResult(result);
    return true;
}

void TReadOnlyRunner::Cancel()
{
    if (!m_loop || !m_conn)
        return;
    m_canceled = true;
    sendCancel();
}

void TReadOnlyRunner::sendCancel()
{
    if (PGcancel *cancel = PQgetCancel(m_conn)) {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }
}

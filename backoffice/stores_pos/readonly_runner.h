#pragma once

#include "core/db/nsession.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QString>

class QEventLoop;
class TNQuery;
struct pg_conn;

// A variable's value as an SQL literal for standard_conforming_strings on: each piece between
// commas quoted (quotes doubled), joined by ",", and a blank ("1,2" gives '1','2' ).
QString VariableLiteral(const QString &value);
// `sql` with each of its variables (whole names outside literals, comments and "::") replaced
// by the literal of its value, in one pass: no value is read again as SQL.
QString BindVariables(const QString &sql, const QHash<QString, QString> &values);

// Where the SQL command tool logs in: the role and its password (encrypted with NSecurity) in
// "com.zemora.consulta.properties" of the installation, on the server and database of the
// client's own connection.
struct TConsultaConfig
{
    static const QString FileId; // "consulta"

    // `main`: the client's connection; `folder`: the installation (empty: the executable's).
    // Raises EDatabaseError "A execução de comandos em SQL não está configurada ..." when the
    // file, the user or a readable password is missing.
    static TNConnectParams Params(const TNConnectParams &main, const QString &folder);
};

// Runs one statement of the SQL command tool without letting it change anything: on a libpq
// connection of its own, logged in as the tool's role (whose privileges are the guard), with
// standard_conforming_strings pinned on (checked before every run, failing closed), inside a
// read-only transaction that is always rolled back, under a time-out (the server's for each of its
// statements, and the runner's own for the whole run, which nothing the statement does can lift:
// at its end the server is asked to cancel, and Open raises), and as a cursor
// (only a query returning rows can be declared; the extended protocol takes one statement).
// Values go as parameters; where the statement takes no parameter at a variable's place, as
// literals quoted for the pinned setting. At most RowLimit rows are fetched, and no more rows
// than fit in ByteLimit bytes of memory (each value's slot, a NULL's too, and its bytes): the
// rows come one at a time and the connection is closed at the first that does not fit, which
// ends the transfer there.
//
// Open waits in a local event loop, so the interface keeps painting and Cancel (from an event
// handled meanwhile) sends a cancel request to the server.
class TReadOnlyRunner
{
public:
    static constexpr int RowLimit = 100000;
    static constexpr qint64 ByteLimit = qint64(64) * 1024 * 1024;

    explicit TReadOnlyRunner(const TNConnectParams &params, int timeoutSeconds = 300);
    ~TReadOnlyRunner();
    TReadOnlyRunner(const TReadOnlyRunner &) = delete;
    TReadOnlyRunner &operator=(const TReadOnlyRunner &) = delete;

    // Opens `target` on the rows of `sql`, whose `:NAME` variables take `values` (upper-case
    // names; a value "1,2,3" gives three values, for an IN list). Returns false when the run was
    // cancelled (`target` closed); EDatabaseError with the server's text on failure (`target`
    // closed).
    bool Open(const QString &sql, const QHash<QString, QString> &values, TNQuery &target);
    // The last Open stopped at RowLimit rows or ByteLimit bytes with more left.
    bool Truncated() const { return m_truncated; }
    // While Open waits for the server: asks the server to cancel the statement.
    void Cancel();
    bool Running() const { return m_loop != nullptr; }

private:
    void connect();
    void pin();
    void wait();
    void sendCancel();
    struct pg_result *await(bool throwOnError = true);
    struct pg_result *fetchRows();
    bool declare(const QString &text, const QList<QByteArray> &params);

    TNConnectParams m_params;
    int m_timeoutSeconds;
    pg_conn *m_conn = nullptr;
    QEventLoop *m_loop = nullptr;
    QDeadlineTimer m_deadline;
    bool m_canceled = false;
    bool m_timedOut = false;
    bool m_truncated = false;
};

#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QSqlRecord>
#include <QString>
#include <QVariant>

#include <memory>
#include <utility>

// A store transaction with the parameters the store connections' transactions need: "nowait"
// (a row that another transaction keeps locked fails the statement at once instead of waiting)
// and "read_committed" (rows committed by others after the start are read and updated without
// an update conflict). Qt's Firebird driver starts its transactions with the client's defaults
// (snapshot, wait), so this one is started through the Firebird client on the attachment of an
// open Qt connection and runs its statements itself. Owning thread of the connection only.
class TTransacaoFirebird
{
public:
    using Valores = QList<std::pair<QString, QVariant>>;

    // Starts the transaction on `db` (an open QIBASE connection); throws EServico on failure.
    explicit TTransacaoFirebird(const QSqlDatabase &db);
    // Rolls back when neither commit() nor rollback() ended it.
    ~TTransacaoFirebird();
    TTransacaoFirebird(const TTransacaoFirebird &) = delete;
    TTransacaoFirebird &operator=(const TTransacaoFirebird &) = delete;

    // Runs a statement without a result set, its `:NAME` parameters given by name (a value
    // without its name in the statement is ignored). A statement text is prepared once per
    // transaction. Throws EServico with the server's message; the transaction stays usable
    // (a failed statement changes nothing).
    void executar(const QString &sql, const Valores &valores);
    // Runs several such statements in order as one block, or as several when their text exceeds
    // the server's limit on a statement's text (one round trip each). With `isolarErros` a
    // failing statement changes nothing and the others still run; without, the first failure
    // throws EServico and nothing of its block changed (the caller rolls the transaction back).
    void executarJuntos(const QList<std::pair<QString, Valores>> &comandos, bool isolarErros);
    // Commits; on failure rolls back and throws EServico.
    void commit();
    // Rolls back; false (and the server's message in `erro`) when the server refused.
    bool rollback(QString *erro = nullptr) noexcept;

private:
    struct Dados;
    std::unique_ptr<Dados> d;
};

class TSelecoesFirebird;

// The open rows of a store selection run by TSelecoesFirebird, in a read-only transaction of
// their own that ends with the cursor, or in that of another open cursor. Used by one thread at
// a time.
class TCursorFirebird
{
public:
    ~TCursorFirebird();
    TCursorFirebird(const TCursorFirebird &) = delete;
    TCursorFirebird &operator=(const TCursorFirebird &) = delete;

    // The next row, with the fields and values that Qt's Firebird driver gives (CHAR blank-padded,
    // scaled numbers as doubles, NULLs typed by their column); false at the end. Throws EServico
    // with the text the driver would give when the fetch fails.
    bool proxima(QSqlRecord *linha);

private:
    friend class TSelecoesFirebird;
    struct Dados;
    explicit TCursorFirebird(std::unique_ptr<Dados> dados);
    std::unique_ptr<Dados> d;
};

// The selections run on one store attachment, each kept prepared while the attachment lives, so
// that a pass only executes them. Owned by the store connection, which drops them before it
// closes its attachment. Owning thread of the connection only (a cursor may be read elsewhere).
class TSelecoesFirebird
{
public:
    TSelecoesFirebird();
    ~TSelecoesFirebird();
    TSelecoesFirebird(const TSelecoesFirebird &) = delete;
    TSelecoesFirebird &operator=(const TSelecoesFirebird &) = delete;

    // The read-only transaction a run reads in: a snapshot taken at its start (as Qt's driver
    // reads), or the rows committed as each is read (such a transaction writes nothing to the
    // database, at its start or at its end).
    enum class Leitura { Instantanea, Confirmada };

    // Runs the selection `sql` with its `:NAME` parameters on the attachment of `db` (an open
    // QIBASE connection), in a new read-only transaction: prepared on its first run on this
    // attachment, and once more when its prepared handle turned stale. Throws EServico with the
    // text the driver would give.
    std::unique_ptr<TCursorFirebird> abrir(const QSqlDatabase &db, const QString &sql,
                                           const TTransacaoFirebird::Valores &valores,
                                           Leitura leitura = Leitura::Instantanea);
    // The same in the transaction of the open cursor `junto` (its snapshot; no transaction to
    // start and end, two round trips fewer); the new cursor must end before `junto` does.
    std::unique_ptr<TCursorFirebird> abrir(const QSqlDatabase &db, const QString &sql,
                                           const TTransacaoFirebird::Valores &valores,
                                           const TCursorFirebird &junto);
    // Drops every prepared selection and ends the transactions of open cursors (their later
    // reads fail); call while the attachment is still open.
    void liberar() noexcept;
    // Forgets them without a call to the server: their attachment is already closed.
    void esquecer() noexcept;

private:
    std::unique_ptr<TCursorFirebird> abrir(const QSqlDatabase &db, const QString &sql,
                                           const TTransacaoFirebird::Valores &valores,
                                           Leitura leitura, const TCursorFirebird *junto);

    struct Dados;
    std::unique_ptr<Dados> d;
};

// The integer that the one-row, one-column selection `sql` gives, run through `selecoes` on `db`
// in a read-only read-committed transaction of its own. Throws EServico with the server's
// message, and when the row is missing or its value NULL. Owning thread of the connection only.
qint64 consultarInteiroFirebird(TSelecoesFirebird &selecoes, const QSqlDatabase &db,
                                const QString &sql, const TTransacaoFirebird::Valores &valores);

#pragma once

#include <QList>
#include <QSqlDatabase>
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

// The integer that a one-row, one-column statement without parameters gives, run in a
// read-only read-committed transaction of its own on `db` (an open QIBASE connection): such a
// transaction writes nothing to the database, at its start or at its end. Throws EServico with
// the server's message. Owning thread of the connection only.
qint64 consultarInteiroFirebird(const QSqlDatabase &db, const QString &sql);

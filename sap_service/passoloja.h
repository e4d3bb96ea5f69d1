#pragma once

#include "sap_service/transacaofirebird.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

// What every copy flow of the store workers shares: its statements prepared and run, and the
// store flags of the rows it copied written in batches.
namespace PassoLoja {

// Prepares `sql` forward-only (every statement reads its rows once, in order); throws EServico.
void preparar(QSqlQuery &q, const QString &sql);
// Runs a prepared statement; throws EServico with the server's message.
void executar(QSqlQuery &q);
// Runs a bound COUNT(*) probe: whether the row it looks for is there.
bool existente(QSqlQuery &sonda);
// Runs a bound statement in a transaction of its own on `central`; throws EServico after rolling
// it back.
void executarEmTransacao(QSqlDatabase &central, QSqlQuery &comando);
// Rolls back the transaction open on `central`, if any (a ROLLBACK outside one only earns the
// server's warning).
void desfazerCentral(QSqlDatabase &central);

// Store flags of rows copied in a pass, queued and written in one short store transaction per
// batch (when the batch is full, when the caller asks and at the end of the pass), in the order
// they were queued: two instances over the same store wait on each other's flags only for the
// length of one write. A flag lost with a batch that was not written only sends its row through
// the existence test again. The transaction is the store's own ("nowait", "read_committed"): a
// row that another transaction keeps locked fails its flag at once. A batch's statements go as
// one block (see TTransacaoFirebird::executarJuntos).
class LoteLoja
{
public:
    using Valores = TTransacaoFirebird::Valores;

    explicit LoteLoja(const QSqlDatabase &db, int tamanho = 500) : m_db(db), m_tamanho(tamanho) {}
    ~LoteLoja() { gravar(false); }
    LoteLoja(const LoteLoja &) = delete;
    LoteLoja &operator=(const LoteLoja &) = delete;

    // Queues the flag statement `sql` with its values; a full batch is written at once.
    void marcar(const QString &sql, Valores valores, bool lancarErros)
    {
        m_fila.append({sql, std::move(valores)});
        if (m_fila.size() >= m_tamanho)
            gravar(lancarErros);
    }
    // Whether the next marcar() writes the batch.
    bool gravaAoMarcar() const { return m_fila.size() + 1 >= m_tamanho; }
    // Writes the queued flags. With `lancarErros` the first failure rolls the batch back and
    // throws; without, a failing statement leaves only its row unflagged.
    void gravar(bool lancarErros);

private:
    struct Marca
    {
        QString sql;
        Valores valores;
    };
    QSqlDatabase m_db;
    int m_tamanho;
    QList<Marca> m_fila;
};

} // namespace PassoLoja

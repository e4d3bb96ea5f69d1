#include "sap_service/passoloja.h"

#include "sap_service/uutils.h"

#include <QSqlDriver>
#include <QSqlError>
#include <libpq-fe.h>

namespace PassoLoja {

void executar(QSqlQuery &q)
{
    if (!q.exec())
        throw EServico(q.lastError().text().trimmed());
}
void preparar(QSqlQuery &q, const QString &sql)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw EServico(q.lastError().text().trimmed());
}

bool existente(QSqlQuery &sonda)
{
    executar(sonda);
    const bool achou = sonda.next() && sonda.value(0).toLongLong() > 0;
    sonda.finish();
    return achou;
}

void executarEmTransacao(QSqlDatabase &central, QSqlQuery &comando)
{
    if (!central.transaction())
        throw EServico(central.lastError().text().trimmed());
    try {
        executar(comando);
    } catch (const std::exception &) {
        // Before the caller's statements are freed: an aborted transaction refuses that too.
        desfazerCentral(central);
        throw;
    }
    if (!central.commit()) {
        const QString erro = central.lastError().text().trimmed();
        desfazerCentral(central);
        throw EServico(erro);
    }
}

void desfazerCentral(QSqlDatabase &central)
{
    const QVariant handle =
        central.isOpen() && central.driver() ? central.driver()->handle() : QVariant();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return;
    PGconn *pg = *static_cast<PGconn *const *>(handle.data());
    if (!pg)
        return;
    // A failed statement's results may still be pending (the driver reads them lazily).
    if (PQtransactionStatus(pg) == PQTRANS_ACTIVE)
        while (PGresult *r = PQgetResult(pg))
            PQclear(r);
    const PGTransactionStatusType estado = PQtransactionStatus(pg);
    if (estado == PQTRANS_INTRANS || estado == PQTRANS_INERROR)
        central.rollback();
}

void LoteLoja::gravar(bool lancarErros)
{
    if (m_fila.isEmpty())
        return;
    const QList<Marca> fila = std::exchange(m_fila, {});
    try {
        TTransacaoFirebird transacao(m_db);
        QList<std::pair<QString, Valores>> comandos;
        comandos.reserve(fila.size());
        for (const Marca &m : fila)
            comandos.append({m.sql, m.valores});
        transacao.executarJuntos(comandos, !lancarErros);
        transacao.commit();
    } catch (const std::exception &) {
        if (lancarErros)
            throw;
    }
}

} // namespace PassoLoja

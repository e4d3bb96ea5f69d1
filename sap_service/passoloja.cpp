/*
 * Prepares and runs the SQL of the store copy flows, turning driver failures into EServico with
 * the server's text. A caller prepares a statement, binds its values and runs it through
 * executar(), which the probe and the single-statement transaction also use. A central write that
 * fails ends in desfazerCentral(), which checks the connection's real state before rolling back.
 * Store flags go another way: they wait in a queue until gravar() sends them in one store
 * transaction.
 */
#include "sap_service/passoloja.h"

#include "sap_service/uutils.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <libpq-fe.h>

namespace PassoLoja {

void executar(QSqlQuery &q)
{
    // The drivers pass a text to the client library as a C string, cut at its first NUL.
    const QVariantList valores = q.boundValues();
    for (qsizetype i = 0; i < valores.size(); ++i) {
        // The type is tested first because constData() is then read directly as a QString, which
        // is valid for no other type.
        if (valores[i].typeId() != QMetaType::QString ||
            !static_cast<const QString *>(valores[i].constData())->contains(QChar(0)))
            continue;
        // Each placeholder of the text is a bound value, in order.
        static const QRegularExpression marcador(QStringLiteral("(?<![:\\w])(:\\w+)"));
        // The lookbehind skips casts: `:ID::text` yields only `:ID`, so name i still belongs to
        // value i. Without a name at i, the message gives the position counted from 1.
        QStringList nomes;
        for (auto it = marcador.globalMatch(q.lastQuery()); it.hasNext();)
            nomes << it.next().captured(1);
        throw EServico(QStringLiteral("O parâmetro %1 não aceita o texto lido: ele contém o "
                                      "caractere nulo (U+0000).")
                           .arg(nomes.value(i, QString::number(i + 1))));
    }
    if (!q.exec())
        throw EServico(q.lastError().text().trimmed(), q.lastError().nativeErrorCode());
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
    // Closes the result so that the same prepared probe can be bound and run again.
    sonda.finish();
    return achou;
}

void executarEmTransacao(QSqlDatabase &central, QSqlQuery &comando)
{
    if (!central.transaction())
        throw EServico(central.lastError().text().trimmed(), central.lastError().nativeErrorCode());
    try {
        executar(comando);
    } catch (const std::exception &) {
        // Before the caller's statements are freed: an aborted transaction refuses that too.
        desfazerCentral(central);
        throw;
    }
    if (!central.commit()) {
        // Copied before the rollback, which may replace the connection's last error.
        const QSqlError erro = central.lastError();
        desfazerCentral(central);
        throw EServico(erro.text().trimmed(), erro.nativeErrorCode());
    }
}

void desfazerCentral(QSqlDatabase &central)
{
    const QVariant handle =
        central.isOpen() && central.driver() ? central.driver()->handle() : QVariant();
    // The handle is cast to a libpq pointer below, so any other handle type must leave here.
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
    // The queue is emptied before anything can throw, so a failed batch is not sent again by the
    // next call or by the destructor.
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
        // The destructor passes false: an exception leaving it would end the process.
        if (lancarErros)
            throw;
    }
}

} // namespace PassoLoja

#include "sap_service/passoloja.h"

#include "sap_service/uutils.h"

#include <QSqlError>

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
    executar(comando);
    if (!central.commit())
        throw EServico(central.lastError().text().trimmed());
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

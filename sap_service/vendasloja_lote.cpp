// The sales copy's batches: a stretch's store rows, its central existence test and its fiscal
// events, each read in one statement.
#include "sap_service/vendasloja.h"
#include "sap_service/vendasloja_consultas.h"

#include "core/clock.h"
#include "sap_service/avisofalha.h"
#include "sap_service/conexaobanco.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/leituraloja.h"
#include "sap_service/passoloja.h"
#include "sap_service/uutils.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

#include <future>
#include <memory>
#include <optional>
#include <utility>

using namespace GravacaoCentral;
using namespace LeituraLoja;
using namespace PassoLoja;

// A statement of the stretch reads, prepared on its first use.
static QSqlQuery &preparada(std::unique_ptr<QSqlQuery> &q, const QSqlDatabase &db,
                            const QString &sql)
{
    if (!q) {
        auto nova = std::make_unique<QSqlQuery>(db);
        preparar(*nova, sql);
        q = std::move(nova);
    }
    return *q;
}

// The range of a stretch of the selection (in number order) and its sales' keys.
TVendasLoja::Faixa TVendasLoja::faixa(const QVector<QSqlRecord> &linhas)
{
    Faixa f;
    f.loja = valorCampo(linhas.first(), "NUMERO_LOJA_UK").toLongLong();
    f.primeiro = valorCampo(linhas.first(), "NUMERO_TRANSACAO_UK").toLongLong();
    f.ultimo = f.primeiro;
    for (const QSqlRecord &l : linhas) {
        f.ultimo = valorCampo(l, "NUMERO_TRANSACAO_UK").toLongLong();
        const QDate data = valorCampo(l, "DATA_TRANSACAO_UK").toDate();
        if (!f.dataInicial.isValid() || data < f.dataInicial)
            f.dataInicial = data;
        if (!f.dataFinal.isValid() || f.dataFinal < data)
            f.dataFinal = data;
        f.vendas.insert(chaveVendaSelecionada(l));
    }
    return f;
}

// Puts a stretch's store rows (lerTrecho) in place and reads its existence test and its fiscal
// events. When a read failed, each sale reads its own rows (and meets the error itself).
void TVendasLoja::carregarLote(Consultas &c, TrechoLoja t)
{
    c.limparLote();
    if (t.linhasLidas) {
        c.vendasLote = t.faixa.vendas;
        c.itensLote = std::move(t.itens);
        c.recebimentosLote = std::move(t.recebimentos);
        c.clientesLote = std::move(t.clientes);
        c.tefLote = std::move(t.tef);
    }
    carregarCentralLote(c, t.faixa);
    carregarEventosLote(c, t.linhas, t.faixa);
}

// The final consumers, items and payments (with their card-terminal data) of a stretch's sales,
// one statement per table, grouped by sale; left empty when a read fails. Read in the snapshot
// of the pass's selection (`selecao`): the store as it was when the stretch's sales were
// selected, and no transaction to start and end per read.
void TVendasLoja::carregarLinhasLote(TSelecoesFirebird &selecoes, const QSqlDatabase &loja,
                                     const TCursorFirebird &selecao, TrechoLoja &t)
{
    const Faixa &f = t.faixa;
    try {
        // Kept prepared on the store connection from one stretch and pass to the next.
        auto ler = [&](const QString &sql) {
            return linhasLoja(
                selecoes, loja, sql,
                {{QStringLiteral(":UNIDADE"), f.loja},
                 {QStringLiteral(":NUMERO_INICIAL"), f.primeiro},
                 {QStringLiteral(":NUMERO_FINAL"), f.ultimo},
                 {QStringLiteral(":DATA_INICIAL"), QDateTime(f.dataInicial, QTime(0, 0))},
                 {QStringLiteral(":DATA_FINAL_SEGUINTE"),
                  QDateTime(f.dataFinal.addDays(1), QTime(0, 0))}},
                &selecao);
        };
        auto agrupar = [&](const QList<QSqlRecord> &lidas,
                           QHash<QString, QVector<QSqlRecord>> &destino) {
            for (const QSqlRecord &r : lidas) {
                const QString chave = chaveVenda(r);
                if (f.vendas.contains(chave))
                    destino[chave].append(r);
            }
        };
        agrupar(ler(sqlConsultaCliente(true)), t.clientes);
        agrupar(ler(sqlTransacaoItemLoja(true)), t.itens);
        const QList<QSqlRecord> recebimentos = ler(sqlRecebimentoLoja(true));
        agrupar(recebimentos, t.recebimentos);
        // The card-terminal data: the payment's first row of kind 7 or 18, as read alone.
        for (const QSqlRecord &r : recebimentos) {
            const qlonglong tipo = valorCampo(r, "TIPO_RECEBIMENTO").toLongLong();
            if (tipo != 7 && tipo != 18)
                continue;
            const QString chave = chaveVenda(r);
            const QString pagamento =
                chave + u'|' + QString::number(valorCampo(r, "NUMERO_RECEBIMENTO_UK").toLongLong());
            if (f.vendas.contains(chave) && !t.tef.contains(pagamento))
                t.tef.insert(pagamento, r);
        }
        t.linhasLidas = true;
    } catch (const std::exception &) {
        t.itens.clear();
        t.recebimentos.clear();
        t.clientes.clear();
        t.tef.clear();
    }
}

// The stretch's existence test: the central sales of its range, by natural key.
void TVendasLoja::carregarCentralLote(Consultas &c, const Faixa &f)
{
    try {
        QSqlQuery &q = preparada(c.qryConsultaTransacaoLote, m_central.db(),
                                 QString::fromLatin1(kSqlConsultaTransacaoLote));
        q.bindValue(QStringLiteral(":LOJA"), f.loja);
        q.bindValue(QStringLiteral(":NUMERO_INICIAL"), f.primeiro);
        q.bindValue(QStringLiteral(":NUMERO_FINAL"), f.ultimo);
        q.bindValue(QStringLiteral(":DATA_INICIAL"), QDateTime(f.dataInicial, QTime(0, 0)));
        q.bindValue(QStringLiteral(":DATA_FINAL"), QDateTime(f.dataFinal, QTime(0, 0)));
        executar(q);
        while (q.next())
            c.centralLote[chaveCentral(f.loja, q.value(0), q.value(1), q.value(2).toString(),
                                       q.value(3).toDate())]
                .append({q.value(4).toString(), q.value(5).toString(), q.value(6).toString(),
                         q.value(7), q.value(8), q.value(9)});
        q.finish();
        c.centralLoteLido = true;
    } catch (const std::exception &) {
        c.centralLote.clear(); // each sale asks for itself (and meets the error itself)
    }
}

// The central NFC-e and SAT events of a stretch's sales that wait for them (steps 5 and 9), one
// statement per kind present.
void TVendasLoja::carregarEventosLote(Consultas &c, const QVector<QSqlRecord> &linhas,
                                      const Faixa &f)
{
    bool comNFCe = false, comSat = false;
    for (const QSqlRecord &l : linhas) {
        const QString tipo = str(l, "TIPO").trimmed();
        comNFCe = comNFCe || tipo == u"N";
        comSat = comSat || tipo == u"S" || tipo == u"M";
    }
    auto ler = [&](std::unique_ptr<QSqlQuery> &consulta, const char *sql) {
        QSqlQuery &q = preparada(consulta, m_central.db(), QString::fromLatin1(sql));
        q.bindValue(QStringLiteral(":LOJA"), f.loja);
        q.bindValue(QStringLiteral(":NUMERO_INICIAL"), f.primeiro);
        q.bindValue(QStringLiteral(":NUMERO_FINAL"), f.ultimo);
        q.bindValue(QStringLiteral(":DATA_INICIAL"), f.dataInicial);
        q.bindValue(QStringLiteral(":DATA_FINAL"), f.dataFinal);
        executar(q);
        return todasLinhas(q);
    };
    const qlonglong loja = f.loja;
    try {
        if (comNFCe)
            for (const QSqlRecord &r : ler(c.qryNFCeLote, kSqlEventoNFCeLote))
                c.nfceLote[chaveEvento({loja, valorCampo(r, "CHAVE_NUMERO"),
                                        valorCampo(r, "CHAVE_PDV"), valorCampo(r, "CHAVE_SERIE"),
                                        valorCampo(r, "CHAVE_DATA"),
                                        valorCampo(r, "TFIS_NUMERO_NOTA_PK")})]
                    .append(r);
        if (comSat)
            for (const QSqlRecord &r : ler(c.qrySatLote, kSqlEventoSatLote))
                c.satLote[chaveEvento({loja, valorCampo(r, "CHAVE_NUMERO"),
                                       valorCampo(r, "CHAVE_SERIE"), valorCampo(r, "CHAVE_DATA")})]
                    .append(r);
        c.eventosLoteLidos = true;
    } catch (const std::exception &) {
        c.nfceLote.clear(); // each sale reads its own (and meets the error itself)
        c.satLote.clear();
    }
}

// Step 3, the existence test: from the stretch's, unless this pass wrote the sale's key since then.

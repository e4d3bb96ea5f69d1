#pragma once

#include "sap_service/avisofalha.h"
#include "sap_service/dadosparametros.h"
#include "sap_service/gravacaocentral.h"
#include "sap_service/venda.h"

#include <QDate>
#include <QHash>
#include <QSet>
#include <QSqlRecord>
#include <QString>
#include <QVector>

#include <cstdint>
#include <functional>
#include <memory>

class QSqlDatabase;
class TConexaoBanco;
class TCursorFirebird;
class TSelecoesFirebird;
class TdtmParametros;
namespace LeituraLoja {
class SelecaoLoja;
}

// The POS-data worker's copy of the store's sales into the central tables, on the worker's two
// connections: the pass's selection read in stretches, each sale tested, converted, written in
// one statement and its store flag queued in the stretch's batch. The parameters, the
// connections and the notices already given are the worker's and outlive the flow.
class TVendasLoja
{
public:
    // What the flow uses of its worker's pass.
    struct Passo
    {
        std::function<bool()> reintegracao;        // the re-integration pass is running
        std::function<int()> sequencia;            // the pass's number in the re-integration cycle
        std::function<void()> avancou;             // a sale was handled
        std::function<void(const QString &)> log;  // an entry of the worker's log
        std::function<bool()> conexaoPerdida;      // closes the lost connections; true when one was
        QHash<QString, QDate> *avisados = nullptr; // notices given, with their day
        // The central server fails to write (not the row's fault): true when that outage starts
        // now, and the caller logs its entry.
        std::function<bool()> falhaEscrita;
        // A sale written to the central server: ends such an outage, with its entry. One that
        // another instance wrote first wrote nothing and ends none.
        std::function<void()> escritaFunciona;
    };

    TVendasLoja(const TdtmParametros &parametros, TConexaoBanco &central, TConexaoBanco &loja,
                Passo passo)
        : m_parametros(parametros), m_central(central), m_loja(loja), m_passo(std::move(passo))
    {
    }

    void setLojaSAP(std::int32_t lojaSAP) { m_lojaSAP = lojaSAP; }

    // The sale pass.
    void integrarTransacoes();

private:
    struct Consultas;
    struct TrechoLoja;

    RDadosLoja loja() const;
    void log(const QString &mensagem) const { m_passo.log(mensagem); }
    bool transacaoAtiva() const;
    std::unique_ptr<TCursorFirebird> abrirSelecao(const RDadosLoja &dadosLoja, bool reintegracao,
                                                  const QString &tipoExtracao);
    bool integrarTrecho(Consultas &c, TrechoLoja trecho, const QString &prefixoDiagnostico,
                        const std::function<void()> &anteciparSeguinte);
    struct Faixa
    {
        qlonglong loja = 0, primeiro = 0, ultimo = 0;
        QDate dataInicial, dataFinal;
        QSet<QString> vendas; // the keys of the stretch's sales
    };
    static Faixa faixa(const QVector<QSqlRecord> &trecho);
    static TrechoLoja lerTrecho(LeituraLoja::SelecaoLoja &selecao, TSelecoesFirebird &selecoes,
                                const QSqlDatabase &loja);
    static void carregarLinhasLote(TSelecoesFirebird &selecoes, const QSqlDatabase &loja,
                                   const TCursorFirebird &selecao, TrechoLoja &t);
    void carregarLote(Consultas &c, TrechoLoja t);
    void carregarCentralLote(Consultas &c, const Faixa &f);
    void carregarEventosLote(Consultas &c, const QVector<QSqlRecord> &trecho, const Faixa &f);
    bool vendaCentral(Consultas &c, const QSqlRecord &linha, const QString &tipo);
    RVenda lerVenda(Consultas &c, const QSqlRecord &linha);
    bool integrarVenda(Consultas &c, const QSqlRecord &linha, QString *tipoAtual);
    bool liquidarOuAvisar(Consultas &c, const QSqlRecord &linha, const RVenda &v,
                          GravacaoCentral::LinhasVenda::Linha cab, bool aguardando,
                          const QString &tipoAtual);
    GravacaoCentral::LinhasVenda::Linha cabecalhoCentral(Consultas &c, const RVenda &v);
    GravacaoCentral::LinhasVenda::Linha linhaItem(Consultas &c, const RVenda::Item &item,
                                                  const QString &tipo);
    bool eventoSat(Consultas &c, const RVenda &v, bool noLote, QString *tipoAtual);
    bool eventoNFCe(Consultas &c, const RVenda &v, bool noLote, QString *tipoAtual);
    bool chaveNaturalCentral(Consultas &c, const QSqlRecord &linha, const RVenda &v);
    bool ocupanteChave(Consultas &c, const QSqlRecord &linha, bool itemCancelado);
    void avisarPendente(const QSqlRecord &linha, const QString &motivo);
    void gravarRetorno(Consultas &c, const QSqlRecord &linha, const QString &tipo);
    void confirmarEnviada(Consultas &c, bool marcar = true);
    // The entry of a sale that failed (`erro`); false when the pass ends (the central server's
    // failure, or a lost connection), true when it goes on with the next sale.
    bool falhaVenda(Consultas &c, const std::exception &erro, const QString &prefixoDiagnostico,
                    const QSqlRecord &linha, const QString &tipo, const QString &tipoAtual);
    void marcarConfirmada(Consultas &c);

    const TdtmParametros &m_parametros;
    TConexaoBanco &m_central;
    TConexaoBanco &m_loja;
    Passo m_passo;
    std::int32_t m_lojaSAP = 0;
    // Sales set aside: their identity and the cause logged; logged again when the cause changes.
    TRegistrosRecusados m_falhas;
};

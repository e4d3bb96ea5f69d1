#pragma once

#include "sap_service/avisofalha.h"
#include "sap_service/conexaobanco.h"
#include "sap_service/dadosparametros.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class TdtmParametros;

// The POS-data worker's copies of the store's fiscal events, PDV data and non-fiscal operations,
// and of the central voided numbers, on the worker's two connections. The parameters, the
// connections and the notices already given are the worker's and outlive the flows.
class TEventosLoja
{
public:
    // What the flows use of their worker's pass.
    struct Passo
    {
        std::function<bool()> reintegracao;        // the re-integration pass is running
        std::function<void()> avancou;             // a row was handled
        std::function<void(const QString &)> log;  // an entry of the worker's log
        QHash<QString, QDate> *avisados = nullptr; // notices given, with their day
        // The central server fails to write (not the row's fault): true when that outage starts
        // now, and the caller logs its entry.
        std::function<bool()> falhaEscrita;
        // A write to the central server wrote a row: ends such an outage, with its entry. An
        // insert that met its conflict wrote nothing and ends none.
        std::function<void()> escritaFunciona;
    };

    TEventosLoja(const TdtmParametros &parametros, TConexaoBanco &central, TConexaoBanco &loja,
                 Passo passo)
        : m_parametros(parametros), m_central(central), m_loja(loja), m_passo(std::move(passo))
    {
    }

    void setLojaSAP(std::int32_t lojaSAP) { m_lojaSAP = lojaSAP; }

    void integrarPDVDados();
    void integrarEventoNFCe();
    void integrarInutilizacaoNFCe();
    void integrarOperacaoNFiscal();

private:
    struct Extracao;

    RDadosLoja loja() const;
    Extracao extracao(const RDadosLoja &loja) const;
    bool transacaoAtiva() const;
    // Copies the rows of a store read into a central table by the same column names.
    void copiarEventos(const QString &sqlLeitura, const QString &tabela, const QStringList &colunas,
                       const QStringList &chave, const QString &mensagemErro);
    // A row that could not be copied is set aside for the pass; its entry (the flow's text, the
    // cause and the row) is logged again only when the cause changes.
    void falhaLinha(const QString &mensagemErro, const QString &linha, const QString &causa);
    // A failure of the central server itself ends the flow: its entry logged when the outage
    // starts. False for any other error.
    bool falhaServidor(const QString &mensagemErro, const std::exception &erro);
    void log(const QString &mensagem) const { m_passo.log(mensagem); }

    const TdtmParametros &m_parametros;
    TConexaoBanco &m_central;
    TConexaoBanco &m_loja;
    Passo m_passo;
    std::int32_t m_lojaSAP = 0;
    TRegistrosRecusados m_falhas; // rows set aside
};

#pragma once

#include "sap_service/avisofalha.h"
#include "sap_service/conexaobanco.h"
#include "sap_service/dadosparametros.h"
#include "sap_service/eventosloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/threadsintegracao.h"
#include "sap_service/vendasloja.h"

#include <QDate>
#include <QHash>

#include <cstdint>
#include <memory>

class TdtmParametros;

// The POS-data worker's data module: a connection to the store server's Firebird database and
// one to the central database, and the flows that copy the store's sales, fiscal events and cash
// records into the central tables over them. Used only by the worker's thread. The parameters
// are the caller's and outlive the module; its entries go to the log it is handed.
class TdtmTransacaoLoja : public TWorkerDataModule
{
public:
    TdtmTransacaoLoja(const TdtmParametros &parametros, TEscritaLog escritaLog);
    ~TdtmTransacaoLoja() override;

    void setInfoLoja(std::int32_t lojaSAP, std::int32_t threadID);

    bool AbrirConexaoIntegracaoOracle();
    bool AbrirConexaoTransacao();
    bool abrirConexoes();
    void FecharConexaoIntegracaoSAP() noexcept;
    void FecharConexaoTransacao() noexcept;
    void fecharConexoes() noexcept;
    void closeDatabase() noexcept override { fecharConexoes(); }
    void cancelDatabase() noexcept override;
    void anotarCorte() noexcept override;
    bool registrarCorte() noexcept override;
    bool emFalha() noexcept override;
    void devolverCentral() noexcept override { FecharConexaoIntegracaoSAP(); }

    // The store of a switched-on store, when its connection is closed: attached before the
    // pass takes its central place. An entry logged then counts as the coming pass's own.
    bool lojaPorAbrir() override;
    void abrirLojaAntes() override;
    // The server of a switched-on store.
    QString servidorLoja() override;
    // One pass of the POS-data worker, in the worker table's order.
    void executarPasso() override;
    // With `dispensavel`, false when the store, already attached, has no row pending for the
    // coming pass ('F' mode), read on the store connection alone (no connection check: a lost
    // connection fails the test, and the whole pass that follows opens it again); the pass then
    // counts in the re-integration cycle. The first pass, one after a pass that logged an entry
    // (its flow tries again) and the re-integration pass (which also copies the number voids
    // another instance brought in) always run.
    bool passoNecessario(bool dispensavel) override;

    // Re-integration cycle around the passes.
    void iniciarCiclo();
    void finalizarCiclo();
    int FSequenciaImportacao() const { return m_sequencia; }
    bool passoReintegracao() const;

    // The sale pass.
    TVendasLoja &vendas() { return m_vendas; }
    // The store event passes.
    TEventosLoja &eventos() { return m_eventos; }

    // TCP reachability probe of host:port within `ms` milliseconds.
    static bool sondarServidor(const QString &host, int porta, int ms);
    // How many probes of this process waited their whole `ms` without an answer.
    static long sondasEsgotadas();
    // The number formed by the decimal digits of a text ("1-2/345" gives 12345; none gives 0).
    static std::int64_t somenteDigitos(const QString &texto);

    std::int32_t FLojaSAP() const { return m_lojaSAP; }
    std::int32_t FThreadID() const { return m_threadID; }

private:
    RDadosLoja loja() const;
    void log(const QString &mensagem) const;
    // Closes the connections that are gone, each an outage that the entry just logged began;
    // true when one was.
    bool conexaoPerdida();
    // The central server fails to write, not by a row's fault: true when that outage starts now
    // (the caller logs its entry). Ended, with one entry, by the next write that writes a row
    // (in any pass kind), or by the entry of a connection opened again after it was lost.
    bool falhaEscrita();
    void escritaFunciona();

    const TdtmParametros &m_parametros;
    TEscritaLog m_escritaLog;
    std::int32_t m_lojaSAP = 0;
    std::int32_t m_threadID = 0;
    int m_sequencia = 0;
    std::unique_ptr<TConexaoBanco> dbIntegracaoSAP;       // central
    std::unique_ptr<TConexaoBanco> dbIntegracaoTransacao; // store
    // Sales already reported as waiting, with the day of the notice.
    QHash<QString, QDate> m_avisados;
    mutable int m_entradasLog = 0;        // entries logged by this module
    mutable bool m_ultimaEscrita = false; // the last one was written (not suppressed by a cut)
    bool m_passoCompleto = true;          // the coming pass runs whatever the store holds
    int m_entradasAntes = -1;             // entries when abrirLojaAntes began; -1: not this pass
    bool m_lojaRecusada = false;          // abrirLojaAntes failed: the pass does not try again
    TAvisosFalha m_falhaCentral;  // outages of the central connection ("") and of its writes
    bool m_escritaFalhou = false; // a step of this pass met the central server failing to write
    TEventosLoja m_eventos;
    TVendasLoja m_vendas;
};

#pragma once

#include "sap_service/avisofalha.h"
#include "sap_service/conexaobanco.h"
#include "sap_service/dadosparametros.h"
#include "sap_service/logarquivo.h"
#include "sap_service/threadsintegracao.h"

#include <cstdint>
#include <memory>

class TdtmParametros;

// The day-close worker's data module: copies the store's register 60M/60A day-close records,
// with the day's cash withdrawals and supplies, into TREDUCAOZ / TREDUCAOZ_ITEM. Used only by the
// worker's thread.
class TdtmReducaoZLoja : public TWorkerDataModule
{
public:
    // The parameters are the caller's and outlive the module; its entries go to the log it is
    // handed.
    TdtmReducaoZLoja(const TdtmParametros &parametros, std::int32_t threadID, std::int32_t lojaSAP,
                     TEscritaLog escritaLog);
    ~TdtmReducaoZLoja() override;

    bool AbrirConexoes();
    bool AbrirConexaoReducaoZ();
    bool AbrirConexaoRetail();
    void FecharConexaoReducaoZ() noexcept;
    void FecharConexaoRetail() noexcept;
    void FecharConexoes() noexcept;
    void closeDatabase() noexcept override { FecharConexoes(); }
    void cancelDatabase() noexcept override;
    void anotarCorte() noexcept override;
    bool registrarCorte() noexcept override;
    bool emFalha() noexcept override;
    void devolverCentral() noexcept override { FecharConexaoRetail(); }

    // The store of a switched-on copy, when its connection is closed: attached before the pass
    // takes its central place.
    bool lojaPorAbrir() override;
    void abrirLojaAntes() override;
    // The server of the store of a switched-on copy.
    QString servidorLoja() override;

    // One copy pass; false when the store selection itself failed.
    bool integrarReducaoZ();
    // The worker's pass: open the connections, then copy.
    void executarPasso() override;

private:
    RDadosLoja loja() const;
    bool copiaAtiva() const;
    void log(const QString &mensagem) const;
    // Closes the connections that are gone; true when one was.
    bool conexaoPerdida();

    const TdtmParametros &m_parametros;
    TEscritaLog m_escritaLog;
    std::int32_t FLojaSAP = 0;
    std::int32_t FThreadID = 0;
    std::unique_ptr<TConexaoBanco> dbIntegracaoReducaoZ; // store
    std::unique_ptr<TConexaoBanco> dbRetail;             // central
    TAvisosFalha m_falhaCentral;                         // outage of dbRetail
    TRegistrosRecusados m_recusados;                     // records set aside
    bool m_lojaRecusada = false; // abrirLojaAntes failed: the pass does not try again
};

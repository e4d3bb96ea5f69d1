#pragma once

#include "sap_service/conexaobanco.h"
#include "sap_service/dadosparametros.h"
#include "sap_service/eventosloja.h"
#include "sap_service/gravacaocentral.h"
#include "sap_service/logarquivo.h"
#include "sap_service/threadsintegracao.h"
#include "sap_service/venda.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QSqlRecord>

#include <cstdint>
#include <memory>

class TdtmParametros;

// The POS-data worker's data module: a connection to the store server's Firebird database and
// one to the central database; copies the store's sales (and, in later passes, its fiscal and
// cash records) into the central tables. Used only by the worker's thread. The parameters are
// the caller's and outlive the module; its entries go to the log it is handed.
class TdtmTransacaoLoja : public TWorkerDataModule
{
public:
    explicit TdtmTransacaoLoja(const TdtmParametros &parametros,
                               TEscritaLog escritaLog = LogArquivo);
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

    // One pass of the POS-data worker, in the worker table's order.
    void executarPasso() override;

    // Re-integration cycle around the passes.
    void iniciarCiclo();
    void finalizarCiclo();
    int FSequenciaImportacao() const { return m_sequencia; }
    bool passoReintegracao() const;

    // The sale pass.
    void integrarTransacoes();
    // The store event passes.
    TEventosLoja &eventos() { return m_eventos; }

    // TCP reachability probe of host:port within `ms` milliseconds.
    static bool sondarServidor(const QString &host, int porta, int ms);
    // The number formed by the decimal digits of a text ("1-2/345" gives 12345; none gives 0).
    static std::int64_t somenteDigitos(const QString &texto);

    std::int32_t FLojaSAP() const { return m_lojaSAP; }
    std::int32_t FThreadID() const { return m_threadID; }

private:
    struct Consultas;
    RDadosLoja loja() const;
    void log(const QString &mensagem) const;
    // Closes the connections that are gone; true when one was.
    bool conexaoPerdida();
    bool integrarVenda(Consultas &c, const QSqlRecord &linha, const QString &diagnostico,
                       QString *tipoAtual);
    bool vendaCentral(Consultas &c, const QSqlRecord &linha, const QString &tipo);
    RVenda lerVenda(Consultas &c, const QSqlRecord &linha);
    GravacaoCentral::LinhasVenda::Linha cabecalhoCentral(Consultas &c, const RVenda &v);
    GravacaoCentral::LinhasVenda::Linha linhaItem(Consultas &c, const RVenda::Item &item,
                                                  const QString &tipo);
    bool eventoSat(Consultas &c, const RVenda &v, bool noLote, QString *tipoAtual);
    bool eventoNFCe(Consultas &c, const RVenda &v, bool noLote, QString *tipoAtual);
    bool chaveNaturalCentral(Consultas &c, const RVenda &v);
    void gravarRetorno(Consultas &c, const QSqlRecord &linha, const QString &tipo);
    void confirmarEnviada(Consultas &c, bool marcar = true);
    void marcarConfirmada(Consultas &c);
    bool integrarTrecho(Consultas &c, const QVector<QSqlRecord> &trecho,
                        const QString &prefixoDiagnostico);
    void carregarLote(Consultas &c, const QVector<QSqlRecord> &trecho);
    void carregarEventosLote(Consultas &c, const QVector<QSqlRecord> &trecho, qlonglong loja,
                             qlonglong primeiro, qlonglong ultimo, const QDate &dataInicial,
                             const QDate &dataFinal);
    void avisarPendente(const QSqlRecord &linha, const QString &motivo);

    const TdtmParametros &m_parametros;
    TEscritaLog m_escritaLog;
    std::int32_t m_lojaSAP = 0;
    std::int32_t m_threadID = 0;
    int m_sequencia = 0;
    std::unique_ptr<TConexaoBanco> dbIntegracaoSAP;       // central
    std::unique_ptr<TConexaoBanco> dbIntegracaoTransacao; // store
    // Sales already reported as waiting, with the day of the notice.
    QHash<QString, QDate> m_avisados;
    mutable int m_entradasLog = 0; // entries logged by this module
    TEventosLoja m_eventos;
};

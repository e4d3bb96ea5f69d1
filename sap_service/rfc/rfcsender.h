#pragma once

#include "sap_service/avisofalha.h"
#include "sap_service/conexaobanco.h"
#include "sap_service/dadosparametros.h"
#include "sap_service/rfc/rfcsoapclient.h"
#include "sap_service/threadsintegracao.h"

#include <QSqlRecord>
#include <QString>

#include <functional>
#include <set>

// What a sender reads of the service around it. servico() wires the service's configuration and
// log; tests give their own.
struct RfcSenderEnv
{
    std::function<RConexaoOracle()> conexaoOracle; // [Oracle], read before every open
    std::function<RConexaoRFC()> conexaoRFC;       // [RFC], read at the start of every pass
    // General log, kind "Sistema", empty store.
    std::function<void(std::int32_t thread, const QString &message)> log;

    static RfcSenderEnv servico(const RAmbienteServico &ambiente);
};

// The data module of a SAP sender: one central connection owned by the sender's thread, kept
// open between passes and reopened after it failed, and the SOAP client.
class RfcSender : public TWorkerDataModule
{
public:
    RfcSender(RfcSenderEnv env, const QString &connectionPrefix);
    RfcSender(const RfcSender &) = delete;
    RfcSender &operator=(const RfcSender &) = delete;

    // Closes the central connection, ignoring errors.
    void fecharConexaoIntegracaoOracle() noexcept;
    void closeDatabase() noexcept override;
    void cancelDatabase() noexcept override;
    bool registrarCorte() noexcept override;
    bool emFalha() noexcept override;

    RfcSoapClient &soapClient() { return m_client; }

protected:
    // Opens the central connection when it is closed; a failure is logged under `logNumber`.
    bool openCentral(std::int32_t logNumber);
    // After a failed statement: closes the connection when the server no longer answers, so
    // that the next pass reopens it.
    void dropCentralIfBroken();
    QSqlDatabase database() const { return m_conexao.db(); }
    // RFC host + "?sap-client=" + client + "&sap-user=" + user + "&sap-password=" + password;
    // user and password percent-encoded.
    static QString endpointUrl(const RConexaoRFC &rfc);
    void log(std::int32_t thread, const QString &message) const;

    // Records SAP's answer through `gravar`, then runs `depois` (the log of the record's outcome).
    // When the write fails because the connection was lost or the pass was cut, both are kept
    // and run first on the next pass (gravarPendente), so the record is not sent to SAP again;
    // the error is rethrown in every case.
    void gravarResposta(std::function<void()> gravar, std::function<void()> depois);
    // At the start of a pass, after the connection opened: the answer kept from an earlier pass.
    // False when it could not be written (the pass then sends nothing).
    bool gravarPendente();
    bool temGravacaoPendente() const { return bool(m_gravacaoPendente); }
    // Whether the pass should send nothing more: the service stops or the pass was cut short.
    bool encerrando() const { return m_client.stopRequested() || passoEncerrado(); }

    // The rest of a pass once the connection is open: writes an answer kept from an earlier pass,
    // reads the pending records (key ID_PK) with `sql`, numbers exact when `exatos` (a failure
    // logged under `logLeitura` as
    // `erroLeitura` + the server's message) and hands each to `enviar` until the service stops,
    // the pass is cut short or an answer waits to be written; a record whose send throws goes
    // to `falha` with the cause.
    void enviarPendentes(const char *sql, bool exatos, std::int32_t logLeitura,
                         const QString &erroLeitura,
                         const std::function<void(const QSqlRecord &, const RConexaoRFC &)> &enviar,
                         const std::function<void(const QSqlRecord &, const QString &)> &falha);

    // One log entry when a record's failure starts and one when it clears, whatever the number
    // of passes in between; `id` is the record's key.
    void falhaRegistro(qint64 id, std::int32_t thread, const QString &message);
    void sucessoRegistro(qint64 id, std::int32_t thread, const QString &message);
    // Forgets the failures of records that are no longer pending.
    void manterFalhas(const std::set<qint64> &pendentes);

    RfcSenderEnv m_env;
    RfcSoapClient m_client;

private:
    TConexaoBanco m_conexao;
    TAvisosFalha m_falhaCentral; // outage of m_conexao
    std::function<void()> m_gravacaoPendente;
    std::function<void()> m_depoisGravacao;
    std::set<qint64> m_falhas; // records whose failure was logged and has not cleared
};

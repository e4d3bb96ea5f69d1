/*
 * Runs the sending pass shared by the SAP senders. openCentral connects, enviarPendentes reads the
 * pending rows and gives each to the sender's function, and gravarResposta stores what SAP said.
 * An answer that cannot be written because the connection went away is held in m_gravacaoPendente,
 * and nothing more is sent until gravarPendente has written it. m_falhas and m_falhaCentral
 * remember what is already failing, so the log shows the start and end of a failure and not each
 * attempt.
 */
#include "sap_service/rfc/rfcsender.h"

#include "sap_service/dtmparametros.h"
#include "sap_service/uutils.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <utility>

RfcSenderEnv RfcSenderEnv::servico(const RAmbienteServico &ambiente)
{
    RfcSenderEnv env;
    const std::shared_ptr<const TdtmParametros> parametros = ambiente.parametros;
    // The shared pointer keeps the parameters alive as long as the environment, and the settings
    // are looked up at each call, not frozen here.
    env.conexaoOracle = [parametros] {
        return parametros->parametros()->Centralizador.ConexaoOracle;
    };
    env.conexaoRFC = [parametros] { return parametros->parametros()->Centralizador.ConexaoRFC; };
    if (ambiente.log)
        env.log = [log = ambiente.log](std::int32_t thread, const QString &message) {
            log(TTipoLog::tlGeral, TTipoMensagem::teSistema, message, RDadosLoja{}, thread);
        };
    return env;
}

RfcSender::RfcSender(RfcSenderEnv env, const QString &connectionPrefix)
    : m_env(std::move(env)), m_conexao(connectionPrefix)
{
}

bool RfcSender::openCentral(std::int32_t logNumber)
{
    const RConexaoOracle conexao = m_env.conexaoOracle();
    const QString servidor = conexao.HostOracle + QLatin1Char('/') + conexao.InstanceOracle;
    try {
        if (m_conexao.abrirCentral(conexao)) {
            // A first successful connection logs nothing; only one that ends a recorded outage
            // does.
            if (m_falhaCentral.terminou(QString()))
                log(logNumber, QStringLiteral("Conexão restabelecida com: ") + servidor);
            return true;
        }
        throw EServico(QStringLiteral("conexão não aberta"));
    } catch (const std::exception &e) {
        // Logged when the outage starts, not on every pass.
        if (m_falhaCentral.comecou(QString(), QString()))
            log(logNumber, QStringLiteral("Erro ao tentar conectar em: ") + servidor +
                               QStringLiteral("\r\n") + QStringLiteral("Mensagem de Erro: ") +
                               causaErro(QString::fromUtf8(e.what())));
        m_conexao.fechar();
        return false;
    }
}

void RfcSender::dropCentralIfBroken()
{
    // isOpen() stays true after the server went away: probe it.
    if (!m_conexao.aberta())
        return;
    // A failed statement alone does not prove a lost connection. Only when this trivial query
    // fails too is the connection closed, so that the next openCentral starts afresh.
    QSqlQuery probe(database());
    if (!probe.exec(QStringLiteral("SELECT 1")))
        m_conexao.fechar();
}

void RfcSender::enviarPendentes(
    const char *sql, bool exatos, std::int32_t logLeitura, const QString &erroLeitura,
    const std::function<void(const QSqlRecord &, const RConexaoRFC &)> &enviar,
    const std::function<void(const QSqlRecord &, const QString &)> &falha)
{
    if (!gravarPendente())
        return; // an answer of SAP is written before anything else is sent
    // The rows are copied out first, so the query is finished before `enviar` runs its own
    // statements on the same connection.
    std::vector<QSqlRecord> rows;
    {
        QSqlQuery q(database());
        q.setForwardOnly(true);
        if (exatos)
            q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!q.exec(QString::fromLatin1(sql))) {
            log(logLeitura, erroLeitura + q.lastError().text());
            dropCentralIfBroken();
            return;
        }
        while (q.next())
            rows.push_back(q.record());
    }
    std::set<qint64> pendentes;
    for (const QSqlRecord &row : rows)
        pendentes.insert(row.value(QStringLiteral("ID_PK")).toLongLong());
    // Forgets failures of rows that are no longer pending; if such a row comes back and fails, it
    // is logged again.
    manterFalhas(pendentes);
    // Read once, so all rows of the pass use the same settings.
    const RConexaoRFC settings = m_env.conexaoRFC();
    m_client.maxResponseBytes = settings.TamanhoMaximoResposta;
    m_client.verifyCertificate = settings.VerificarCertificado;
    m_client.caFile = settings.ArquivoCA;
    for (const QSqlRecord &row : rows) {
        // There is room for one held answer only, so the pass ends as soon as one is waiting.
        if (encerrando() || temGravacaoPendente())
            break;
        try {
            // An exception costs this row only; the loop goes on with the next one.
            enviar(row, settings);
        } catch (const std::exception &e) {
            dropCentralIfBroken();
            falha(row, QString::fromUtf8(e.what()));
        }
        avancou();
    }
}

void RfcSender::fecharConexaoIntegracaoOracle() noexcept
{
    m_conexao.fechar();
}

void RfcSender::closeDatabase() noexcept
{
    fecharConexaoIntegracaoOracle();
}

void RfcSender::cancelDatabase() noexcept
{
    m_conexao.cancelar();
}

// Being noexcept, it must swallow exceptions, since one that escaped would end the process; in
// that case it answers true.
bool RfcSender::registrarCorte() noexcept
{
    try {
        return m_conexao.esperaServidor() ? m_falhaCentral.perdeu(QString())
                                          : !m_falhaCentral.falhando(QString());
    } catch (...) {
        return true;
    }
}

bool RfcSender::emFalha() noexcept
{
    try {
        return m_falhaCentral.falhando(QString());
    } catch (...) {
        return false;
    }
}

// Percent-encoding keeps reserved characters from splitting the query: a user "a&b" becomes
// "a%26b". HostRFC must not carry a query of its own, as the "?" is added here.
QString RfcSender::endpointUrl(const RConexaoRFC &rfc)
{
    return rfc.HostRFC + QStringLiteral("?sap-client=") + QString::number(rfc.Mandante) +
           QStringLiteral("&sap-user=") +
           QString::fromLatin1(QUrl::toPercentEncoding(rfc.UsuarioRFC)) +
           QStringLiteral("&sap-password=") +
           QString::fromLatin1(QUrl::toPercentEncoding(rfc.SenhaRFC));
}

void RfcSender::log(std::int32_t thread, const QString &message) const
{
    if (m_env.log)
        m_env.log(thread, message);
}

// Keeps the write only if the pass was ended or the connection is gone. An error on a live
// connection is just rethrown. The exception reaches the caller in both cases, and `depois` is
// skipped until the write succeeds.
void RfcSender::gravarResposta(std::function<void()> gravar, std::function<void()> depois)
{
    try {
        gravar();
    } catch (...) {
        if (passoEncerrado() || !m_conexao.aberta() || m_conexao.perdida()) {
            m_conexao.fechar();
            m_gravacaoPendente = std::move(gravar);
            m_depoisGravacao = std::move(depois);
        }
        throw;
    }
    if (depois)
        depois();
}

bool RfcSender::gravarPendente()
{
    if (!m_gravacaoPendente)
        return true;
    try {
        m_gravacaoPendente();
    } catch (...) {
        // The held write stays in place, so the next pass tries it again before sending.
        dropCentralIfBroken();
        return false;
    }
    // Both functions are cleared before `depois` runs, so an exception from it cannot cause the
    // write to be repeated.
    m_gravacaoPendente = {};
    const std::function<void()> depois = std::exchange(m_depoisGravacao, {});
    if (depois)
        depois();
    return true;
}

void RfcSender::falhaRegistro(qint64 id, std::int32_t thread, const QString &message)
{
    // insert() reports whether the id was new: a row failing three passes in a row is logged on
    // the first only.
    if (m_falhas.insert(id).second)
        log(thread, message);
}

void RfcSender::sucessoRegistro(qint64 id, std::int32_t thread, const QString &message)
{
    // Logs only if the row had failed before; an ordinary success leaves no message.
    if (m_falhas.erase(id) > 0)
        log(thread, message);
}

void RfcSender::manterFalhas(const std::set<qint64> &pendentes)
{
    std::erase_if(m_falhas, [&pendentes](qint64 id) { return !pendentes.contains(id); });
}

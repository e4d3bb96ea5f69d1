#include "sap_service/dtmtransacaoloja.h"

#include "sap_service/avisofalha.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/leituraloja.h"
#include "sap_service/transacaofirebird.h"

#include <QScopeGuard>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace {

QString textoServidorCentral(const RConexaoOracle &c)
{
    return c.ModoDireto ? QString(c.HostOracle + QStringLiteral(":5432:") + c.InstanceOracle)
                        : QString(c.HostOracle + u'/' + c.InstanceOracle);
}

// The outage of the central server failing to write, beside that of its connection (key "").
const QString kFalhaEscrita = QStringLiteral("escrita");

std::atomic<long> g_sondasEsgotadas{0};

} // namespace

TdtmTransacaoLoja::TdtmTransacaoLoja(const TdtmParametros &parametros, TEscritaLog escritaLog)
    : m_parametros(parametros), m_escritaLog(std::move(escritaLog)),
      dbIntegracaoSAP(std::make_unique<TConexaoBanco>(QStringLiteral("dbIntegracaoSAP"))),
      dbIntegracaoTransacao(
          std::make_unique<TConexaoBanco>(QStringLiteral("dbIntegracaoTransacao"))),
      m_eventos(parametros, *dbIntegracaoSAP, *dbIntegracaoTransacao,
                {[this] { return passoReintegracao(); }, [this] { avancou(); },
                 [this](const QString &mensagem) { log(mensagem); }, &m_avisados,
                 [this] { return falhaEscrita(); }, [this] { escritaFunciona(); }}),
      m_vendas(parametros, *dbIntegracaoSAP, *dbIntegracaoTransacao,
               {[this] { return passoReintegracao(); }, [this] { return m_sequencia; },
                [this] { avancou(); }, [this](const QString &mensagem) { log(mensagem); },
                [this] { return conexaoPerdida(); }, &m_avisados, [this] { return falhaEscrita(); },
                [this] { escritaFunciona(); }})
{
}

bool TdtmTransacaoLoja::falhaEscrita()
{
    m_escritaFalhou = true;
    return m_falhaCentral.comecou(kFalhaEscrita, QString());
}

void TdtmTransacaoLoja::escritaFunciona()
{
    if (m_falhaCentral.terminou(kFalhaEscrita))
        log(QStringLiteral("Gravação restabelecida em: ") +
            textoServidorCentral(m_parametros.parametros()->Centralizador.ConexaoOracle));
}

TdtmTransacaoLoja::~TdtmTransacaoLoja()
{
    fecharConexoes();
}

void TdtmTransacaoLoja::setInfoLoja(std::int32_t lojaSAP, std::int32_t threadID)
{
    m_lojaSAP = lojaSAP;
    m_threadID = threadID;
    m_eventos.setLojaSAP(lojaSAP);
    m_vendas.setLojaSAP(lojaSAP);
}

RDadosLoja TdtmTransacaoLoja::loja() const
{
    RDadosLoja l;
    m_parametros.DadosLoja(m_lojaSAP, l);
    return l;
}

void TdtmTransacaoLoja::log(const QString &mensagem) const
{
    ++m_entradasLog;
    m_ultimaEscrita = !passoEncerrado();
    if (!m_ultimaEscrita)
        return; // the worker logs the overrun once
    m_escritaLog(TTipoLog::tlGeral, TTipoMensagem::teSistema, mensagem, loja(), m_threadID);
}

bool TdtmTransacaoLoja::sondarServidor(const QString &host, int porta, int ms)
{
    addrinfo dica{};
    dica.ai_family = AF_UNSPEC;
    dica.ai_socktype = SOCK_STREAM;
    addrinfo *enderecos = nullptr;
    if (getaddrinfo(host.toUtf8().constData(), QByteArray::number(porta).constData(), &dica,
                    &enderecos) != 0)
        return false;
    bool conectou = false;
    for (addrinfo *a = enderecos; a && !conectou; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0)
            continue;
        if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0) {
            conectou = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            const int prontos = ::poll(&p, 1, ms);
            if (prontos == 1) {
                int erro = 0;
                socklen_t n = sizeof erro;
                conectou = ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &erro, &n) == 0 && erro == 0;
            } else if (prontos == 0) {
                ++g_sondasEsgotadas;
            }
        }
        ::close(fd);
    }
    freeaddrinfo(enderecos);
    return conectou;
}

long TdtmTransacaoLoja::sondasEsgotadas()
{
    return g_sondasEsgotadas.load();
}

std::int64_t TdtmTransacaoLoja::somenteDigitos(const QString &texto)
{
    return LeituraLoja::somenteDigitos(texto);
}

bool TdtmTransacaoLoja::AbrirConexaoIntegracaoOracle()
{
    const RConexaoOracle c = m_parametros.parametros()->Centralizador.ConexaoOracle;
    try {
        const bool aberta = dbIntegracaoSAP->abrirCentral(c);
        if (aberta && m_falhaCentral.terminou(QString())) {
            m_falhaCentral.terminou(kFalhaEscrita); // this entry ends a failure of writing too
            log(QStringLiteral("Conexão restabelecida com: ") + textoServidorCentral(c));
        }
        return aberta;
    } catch (const std::exception &e) {
        // Logged when the outage starts, not on every pass.
        if (m_falhaCentral.comecou(QString(), QString()))
            log(QStringLiteral("Erro ao tentar conectar em: ") + textoServidorCentral(c) +
                QStringLiteral("\r\nMensagem de Erro: ") + causaErro(QString::fromUtf8(e.what())));
        return false;
    }
}

bool TdtmTransacaoLoja::AbrirConexaoTransacao()
{
    return abrirConexaoLoja(*dbIntegracaoTransacao, loja(), m_parametros.falhasLoja(),
                            [this](const QString &mensagem) { log(mensagem); });
}

bool TdtmTransacaoLoja::abrirConexoes()
{
    // A store whose attach failed just before the pass is not tried twice; the central
    // connection still is, so that its outage is logged as before.
    const bool recusada = std::exchange(m_lojaRecusada, false);
    return AbrirConexaoIntegracaoOracle() && !recusada && AbrirConexaoTransacao();
}

bool TdtmTransacaoLoja::lojaPorAbrir()
{
    RDadosLoja l;
    return m_parametros.DadosLoja(m_lojaSAP, l) && l.Transacao.Ativa &&
           !dbIntegracaoTransacao->aberta();
}

void TdtmTransacaoLoja::abrirLojaAntes()
{
    m_entradasAntes = m_entradasLog;
    m_lojaRecusada = !AbrirConexaoTransacao();
}

QString TdtmTransacaoLoja::servidorLoja()
{
    RDadosLoja l;
    if (!m_parametros.DadosLoja(m_lojaSAP, l) || !l.Transacao.Ativa)
        return {};
    return TConexaoBanco::chaveServidorLoja(l.ConexaoFirebird.HostFirebird);
}

void TdtmTransacaoLoja::FecharConexaoIntegracaoSAP() noexcept
{
    dbIntegracaoSAP->fechar();
}
void TdtmTransacaoLoja::FecharConexaoTransacao() noexcept
{
    dbIntegracaoTransacao->fechar();
}

void TdtmTransacaoLoja::fecharConexoes() noexcept
{
    FecharConexaoIntegracaoSAP();
    FecharConexaoTransacao();
}

void TdtmTransacaoLoja::cancelDatabase() noexcept
{
    dbIntegracaoSAP->cancelar();
    dbIntegracaoTransacao->cancelar();
}

void TdtmTransacaoLoja::iniciarCiclo()
{
    const int iteracoes = m_parametros.parametros()->Centralizador.IteracoesReintegracao;
    if (m_sequencia < iteracoes)
        ++m_sequencia;
}

void TdtmTransacaoLoja::finalizarCiclo()
{
    const int iteracoes = m_parametros.parametros()->Centralizador.IteracoesReintegracao;
    if (m_sequencia >= iteracoes)
        m_sequencia = 0;
}

bool TdtmTransacaoLoja::passoReintegracao() const
{
    const int iteracoes = m_parametros.parametros()->Centralizador.IteracoesReintegracao;
    return m_sequencia >= iteracoes;
}

void TdtmTransacaoLoja::anotarCorte() noexcept
{
    anotarCorteDe(*dbIntegracaoSAP, *dbIntegracaoTransacao);
}

bool TdtmTransacaoLoja::registrarCorte() noexcept
{
    return registrarCorteDe(m_falhaCentral, m_parametros.falhasLoja(), QString::number(m_lojaSAP));
}

bool TdtmTransacaoLoja::emFalha() noexcept
{
    return emFalhaDe(m_falhaCentral, m_parametros.falhasLoja(), QString::number(m_lojaSAP));
}

bool TdtmTransacaoLoja::conexaoPerdida()
{
    // The entry just logged begins the outage of each connection it found gone, unless the cut
    // suppressed it (the cut's entry then does). A cut lands at any moment, this check included:
    // its cancel ends both connections, and those it found waiting on their servers are its own
    // to record (registrarCorte). A central connection it did not find waiting was dropped
    // before it, by the error that the entry reports.
    const bool escrita = m_ultimaEscrita;
    const bool central = dbIntegracaoSAP->perdida();
    const bool lojaPerdida = dbIntegracaoTransacao->perdida();
    const bool cortado = passoCortado();
    if (central) {
        dbIntegracaoSAP->fechar(); // opened again by the next pass
        if (escrita && (!cortado || !corteCentral()))
            m_falhaCentral.perdeu(QString());
    }
    if (lojaPerdida) {
        dbIntegracaoTransacao->fechar();
        if (escrita && !cortado)
            m_parametros.falhasLoja().perdeu(QString::number(m_lojaSAP));
    }
    return central || lojaPerdida;
}

bool TdtmTransacaoLoja::passoNecessario(bool dispensavel)
{
    RDadosLoja l;
    if (!dispensavel || !m_parametros.DadosLoja(m_lojaSAP, l) || !l.Transacao.Ativa)
        return true;
    // A store still closed (its attach before the pass failed, or the worker attaches none
    // first) is left to the pass, as is one whose attach just now logged an entry.
    const int iteracoes = m_parametros.parametros()->Centralizador.IteracoesReintegracao;
    if (m_passoCompleto || !dbIntegracaoTransacao->aberta() || l.TipoExtracao != u"F" ||
        m_sequencia + 1 >= iteracoes || (m_entradasAntes >= 0 && m_entradasAntes != m_entradasLog))
        return true;
    try {
        const QDate inicio =
            l.DataInicioIntegracao.isValid() ? l.DataInicioIntegracao : QDate(1899, 12, 30);
        if (consultarInteiroFirebird(
                dbIntegracaoTransacao->selecoes(), dbIntegracaoTransacao->db(),
                QString::fromLatin1(LeituraLoja::kSqlPendentesLoja),
                {{QStringLiteral(":INICIO"), QDateTime(inicio, QTime(0, 0))}}) != 0)
            return true;
    } catch (const std::exception &) {
        return true; // the pass meets the error and logs it
    }
    iniciarCiclo();
    m_entradasAntes = -1;
    return false;
}

void TdtmTransacaoLoja::executarPasso()
{
    const int entradas = m_entradasAntes >= 0 ? std::exchange(m_entradasAntes, -1) : m_entradasLog;
    const auto completo = qScopeGuard([&] { m_passoCompleto = m_entradasLog != entradas; });
    RDadosLoja l;
    if (!m_parametros.DadosLoja(m_lojaSAP, l) || !l.Transacao.Ativa) {
        m_lojaRecusada = false;
        fecharConexoes(); // a store not listed or switched off: nothing to copy
        return;
    }
    if (!abrirConexoes())
        return;
    iniciarCiclo();
    m_escritaFalhou = false;
    // A lost connection ends the pass after the entry of the step that met it.
    const std::function<void()> etapas[] = {
        [this] { m_eventos.integrarPDVDados(); }, [this] { m_eventos.integrarEventoNFCe(); },
        [this] { m_eventos.integrarInutilizacaoNFCe(); }, [this] { m_vendas.integrarTransacoes(); },
        [this] { m_eventos.integrarOperacaoNFiscal(); }};
    for (const std::function<void()> &etapa : etapas) {
        const int entradas = m_entradasLog;
        etapa();
        if (m_entradasLog != entradas && conexaoPerdida())
            return;
        if (std::exchange(m_escritaFalhou, false))
            return; // the central server fails to write: the next pass tries again
    }
    finalizarCiclo();
}

#include "sap_service/threadsintegracao.h"

#include "sap_service/avisofalha.h"
#include "sap_service/conexaobanco.h"
#include "sap_service/dtmparametros.h"

#include <QHash>
#include <QScopeGuard>

#include <cstdio>
#include <cxxabi.h>
#include <typeinfo>

#include <pthread.h>
#include <sys/resource.h>

namespace {

// One mutex per pass kind and store, never freed.
std::mutex g_guardasMutex;
QHash<QString, std::shared_ptr<std::mutex>> g_guardas;

std::shared_ptr<std::mutex> guarda(const QString &chave)
{
    std::lock_guard lock(g_guardasMutex);
    auto &m = g_guardas[chave];
    if (!m)
        m = std::make_shared<std::mutex>();
    return m;
}

QString nomeExcecaoAtual()
{
    const std::type_info *tipo = abi::__cxa_current_exception_type();
    if (!tipo)
        return QStringLiteral("unknown");
    int status = 0;
    char *nome = abi::__cxa_demangle(tipo->name(), nullptr, nullptr, &status);
    const QString r = QString::fromLatin1(status == 0 && nome ? nome : tipo->name());
    std::free(nome);
    return r;
}

} // namespace

TWorkerDataModule::~TWorkerDataModule() = default;

void TWorkerDataModule::anotarCorteDe(const TConexaoBanco &central,
                                      const TConexaoBanco &lojaConexao) noexcept
{
    m_corteCentral = central.esperaServidor();
    m_corteLoja = lojaConexao.esperaServidor();
}

bool TWorkerDataModule::registrarCorteDe(TAvisosFalha &falhaCentral, TAvisosFalha &falhasLoja,
                                         const QString &loja) noexcept
{
    try {
        bool novo = false;
        if (m_corteCentral)
            novo = falhaCentral.perdeu(QString());
        if (m_corteLoja)
            novo = falhasLoja.perdeu(loja) || novo;
        // Waiting on no server, the cut is news unless an outage of the module is under way
        // (one that the pass's own entry began included).
        if (!m_corteCentral && !m_corteLoja)
            return !emFalhaDe(falhaCentral, falhasLoja, loja);
        return novo;
    } catch (...) {
        return true;
    }
}

bool TWorkerDataModule::emFalhaDe(TAvisosFalha &falhaCentral, TAvisosFalha &falhasLoja,
                                  const QString &loja) noexcept
{
    try {
        return falhaCentral.falhando(QString()) || falhasLoja.falhando(loja);
    } catch (...) {
        return false;
    }
}

RTempoThread tempoThreadSchedstat(std::int32_t threadId) noexcept
{
    char caminho[64];
    std::snprintf(caminho, sizeof caminho, "/proc/self/task/%d/schedstat", int(threadId));
    RTempoThread t;
    if (std::FILE *f = std::fopen(caminho, "r")) {
        unsigned long long noProcessador = 0, naFila = 0;
        if (std::fscanf(f, "%llu %llu", &noProcessador, &naFila) == 2) {
            t.processador = std::int64_t(noProcessador);
            t.fila = std::int64_t(naFila);
        }
        std::fclose(f);
    }
    return t;
}

TThreadIntegracao::TThreadIntegracao(QString nome, std::int32_t loja, TWorkerHooks hooks,
                                     RAmbienteServico ambiente)
    : FLoja(loja), m_ambiente(std::move(ambiente)), m_nome(std::move(nome)),
      m_hooks(std::move(hooks)), m_message(QStringLiteral("INIT"))
{
    m_vigia = std::make_unique<TVigia>(limiteEspera(), [this] { estourouLimite(); });
}

TThreadIntegracao::~TThreadIntegracao()
{
    encerrar();
}

void TThreadIntegracao::encerrar()
{
    if (m_thread.joinable()) {
        m_thread.request_stop();
        closeDatabase();
        m_thread.join();
    }
}

void TThreadIntegracao::iniciar()
{
    m_thread = std::jthread([this](std::stop_token parada) {
        m_threadId = idThreadAtual();
        if (pthread_getcpuclockid(pthread_self(), &m_relogioCpu) == 0)
            m_temRelogioCpu = true;
        TConexaoBanco::definirParadaDaThread(parada);
        TConexaoBanco::definirVigiaDaThread(m_vigia.get());
        pthread_setname_np(pthread_self(), m_nome.left(15).toUtf8().constData());
        setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + 1);
        try {
            Execute(parada);
        } catch (const std::exception &e) {
            std::lock_guard lock(m_mutex);
            m_erro = QString::fromUtf8(e.what());
            m_falhou = true;
        } catch (...) {
            std::lock_guard lock(m_mutex);
            m_erro = nomeExcecaoAtual();
            m_falhou = true;
        }
        std::unique_ptr<TWorkerDataModule> dm;
        {
            std::lock_guard lock(m_dmMutex);
            dm = std::move(FDataModule);
        }
        if (dm)
            dm->closeDatabase();
        dm.reset();
        m_terminou = true;
    });
}

void TThreadIntegracao::Execute(std::stop_token parada)
{
    while (!parada.stop_requested()) {
        TContextoPasso ctx;
        ctx.Loja = FLoja;
        ctx.ThreadId = m_threadId;
        ctx.Parada = parada;
        ctx.Ambiente = &m_ambiente;
        prepararPasso(ctx);
        if (!FDataModule && m_hooks.criarDataModule) {
            auto dm = m_hooks.criarDataModule(ctx);
            if (dm)
                dm->aoAvancar([this] { armarVigia(); });
            std::lock_guard lock(m_dmMutex);
            FDataModule = std::move(dm);
        }
        if (passoAtivo()) {
            if (FDataModule && m_hooks.executarPasso && !parada.stop_requested())
                executarComGuarda(ctx);
        } else if (FDataModule) {
            FDataModule->closeDatabase(); // an idle worker holds no connection
        }
        pausar(parada);
    }
}

// The pause after a pass, as configured now. A reload that changes the interval moves its end
// (counted from the pause's start); one that switches the pass on ends it.
void TThreadIntegracao::pausar(std::stop_token parada)
{
    const auto inicio = std::chrono::steady_clock::now();
    std::uint64_t geracao = m_ambiente.parametros->geracao();
    std::int64_t intervalo = intervaloSegundos();
    bool ativo = passoAtivo();
    while (!parada.stop_requested()) {
        // 64-bit seconds: no interval the INI can hold overflows the pause.
        const auto fim = inicio + std::chrono::seconds(intervalo);
        if (!m_ambiente.parametros->aguardarMudanca(parada, fim, geracao))
            return; // its time is up, or a stop
        geracao = m_ambiente.parametros->geracao();
        TContextoPasso ctx;
        ctx.Loja = FLoja;
        prepararPasso(ctx);
        if (passoAtivo() && !ativo)
            return;
        intervalo = intervaloSegundos();
        ativo = passoAtivo();
    }
}

void TThreadIntegracao::executarComGuarda(const TContextoPasso &ctx)
{
    const QString chave = chaveGuarda();
    if (chave.isEmpty()) {
        executarVigiado(ctx);
        return;
    }
    const auto m = guarda(chave);
    std::unique_lock lock(*m, std::try_to_lock);
    if (!lock.owns_lock())
        return; // an abandoned worker still runs this store's pass
    executarVigiado(ctx);
}

std::chrono::milliseconds TThreadIntegracao::limiteEspera() const
{
    if (m_hooks.limiteEspera.count() > 0)
        return m_hooks.limiteEspera;
    return std::chrono::seconds(configuracao()->Centralizador.ConexaoOracle.Limites.Resposta);
}

// Runs one pass under the bound of its waits, holding a turn among the passes at work on its
// store server and a place of the service's central connections (both waited for in turn,
// outside the bound); the place is given back with its central connection. A store to attach is
// attached before that, its turn among the attaches also waited for outside the bound. While
// turns or places are scarce, a pass that its module finds idle takes neither.
void TThreadIntegracao::executarVigiado(const TContextoPasso &ctx)
{
    if (FDataModule->lojaPorAbrir()) {
        const TConexaoBanco::VezAbertura vez(configuracao()->Centralizador.AberturasLoja);
        if (!vez || !vigiar(ctx, [&] { FDataModule->abrirLojaAntes(); }))
            return; // stopping, or cut by the bound
    }
    const auto escassos = [](const TPoolCentral &p, int tamanho) {
        return p.aguardando() > 0 || p.emUso() >= std::max(1, tamanho);
    };
    TPoolCentral &pool = m_ambiente.parametros->pool();
    const int vagas = configuracao()->Centralizador.ConexoesCentral;
    const QString servidor = FDataModule->servidorLoja();
    TPoolCentral *passos =
        servidor.isEmpty() ? nullptr : &m_ambiente.parametros->passosServidor(servidor);
    const int vezes = configuracao()->Centralizador.PassosServidorLoja;
    const bool escassas = escassos(pool, vagas) || (passos && escassos(*passos, vezes));
    bool necessario = true;
    if (!vigiar(ctx, [&] { necessario = FDataModule->passoNecessario(escassas); }) || !necessario)
        return;
    TPoolCentral::Vaga vez;
    if (passos && !(vez = passos->emprestar(vezes, ctx.Parada)))
        return; // stopping
    const TPoolCentral::Vaga vaga = pool.emprestar(vagas, ctx.Parada);
    if (!vaga)
        return; // stopping
    const auto devolver = qScopeGuard([this] { FDataModule->devolverCentral(); });
    vigiar(ctx, [&] { m_hooks.executarPasso(*FDataModule, ctx); });
}

// A run cut short by the bound has its connections closed (the next pass opens them again) and
// leaves one log entry, unless it only prolongs an outage its module logged already.
bool TThreadIntegracao::vigiar(const TContextoPasso &ctx, const std::function<void()> &f)
{
    FDataModule->encerrarPasso(false);
    m_processadorCorte = -1;
    m_filaCorte = -1;
    const RTempoThread armado = tempoThread();
    m_processadorArmado = armado.processador;
    m_filaArmado = armado.fila;
    m_vigia->armar(limiteEspera());
    try {
        f();
    } catch (...) {
        m_vigia->desarmar();
        if (!FDataModule->passoCortado())
            throw;
    }
    m_vigia->desarmar();
    if (!FDataModule->passoCortado())
        return true;
    FDataModule->closeDatabase();
    RDadosLoja loja = ctx.DadosLoja;
    loja.NumeroSAP = FLoja;
    const std::int64_t processador = m_processadorCorte.exchange(-1);
    const std::int64_t fila = m_filaCorte.exchange(-1);
    const qint64 limite = m_vigia->limite().count() / 1000;
    // Decided here, after the pass: an entry the pass wrote before the cut may have begun the
    // outage already, and then the cut is no news, whatever it waited for.
    if (processador >= 0) {
        // The pass waited for the service's own work: no server was lost.
        if (m_ambiente.log && !FDataModule->emFalha()) {
            const auto segundos = [](std::int64_t ns) { return QString::number(ns / 1e9, 'f', 1); };
            QString tempo = segundos(processador) + QStringLiteral(" s num processador");
            if (fila >= 0)
                tempo += QStringLiteral(" e ") + segundos(fila) +
                         QStringLiteral(" s na fila por um processador");
            m_ambiente.log(TTipoLog::tlGeral, TTipoMensagem::teSistema,
                           QStringLiteral("O passo ficou mais de %1 s sem avançar, ocupado com o "
                                          "próprio processamento do serviço (%2), sem esperar "
                                          "por servidor, e foi encerrado; as conexões serão "
                                          "abertas de novo no próximo passo.")
                               .arg(limite)
                               .arg(tempo),
                           loja, m_threadId);
        }
        return false;
    }
    if (m_ambiente.log && FDataModule->registrarCorte())
        m_ambiente.log(
            TTipoLog::tlGeral, TTipoMensagem::teSistema,
            QStringLiteral("O passo ficou mais de %1 s sem resposta do servidor e foi "
                           "encerrado; as conexões serão abertas de novo no próximo passo.")
                .arg(limite),
            loja, m_threadId);
    return false;
}

void TThreadIntegracao::armarVigia()
{
    const RTempoThread armado = tempoThread();
    m_processadorArmado = armado.processador;
    m_filaArmado = armado.fila;
    m_vigia->armar();
}

RTempoThread TThreadIntegracao::tempoThread() const noexcept
{
    // Blocked on a server, a thread gathers neither; a busy one that a loaded host holds back
    // gathers queue time in place of processor time.
    RTempoThread t;
    try {
        t = m_hooks.tempoThread ? m_hooks.tempoThread(m_threadId.load())
                                : tempoThreadSchedstat(m_threadId.load());
    } catch (...) {
        t = {};
    }
    if (t.processador >= 0)
        return t;
    timespec relogio{};
    if (!m_hooks.tempoThread && m_temRelogioCpu && clock_gettime(m_relogioCpu, &relogio) == 0)
        t.processador = std::int64_t(relogio.tv_sec) * 1000000000 + relogio.tv_nsec;
    t.fila = -1;
    return t;
}

void TThreadIntegracao::estourouLimite() noexcept
{
    // A quarter of the bound or more runnable, on a processor or queued for one: the pass was
    // busy with its own work. A wait for a server costs next to none of either: its thread
    // wakes at most once a second, each time queued for as long as the host is late to run it.
    const RTempoThread agora = tempoThread();
    const std::int64_t processador = agora.processador >= 0 && m_processadorArmado >= 0
                                         ? agora.processador - m_processadorArmado
                                         : -1;
    const std::int64_t fila = agora.fila >= 0 && m_filaArmado >= 0 ? agora.fila - m_filaArmado : -1;
    const std::int64_t limite =
        std::chrono::duration_cast<std::chrono::nanoseconds>(m_vigia->limite()).count();
    if (processador >= 0 && processador + std::max<std::int64_t>(fila, 0) >= limite / 4) {
        m_processadorCorte = processador;
        m_filaCorte = fila;
    }
    std::lock_guard lock(m_dmMutex);
    if (FDataModule) {
        FDataModule->anotarCorte();
        FDataModule->encerrarPasso(true);
        FDataModule->cancelDatabase();
    }
}

std::shared_ptr<const RParametrosSistema> TThreadIntegracao::configuracao() const
{
    return m_ambiente.parametros->parametros();
}

bool TThreadIntegracao::GetTerminated()
{
    std::lock_guard lock(m_mutex);
    if (m_falhou && m_message == u"INIT")
        m_message = QStringLiteral("Unknown# ") + m_erro;
    if (m_thread.get_stop_token().stop_requested())
        return true;
    return m_message != u"INIT";
}

QString TThreadIntegracao::FMessage() const
{
    std::lock_guard lock(m_mutex);
    return m_message;
}

void TThreadIntegracao::Terminate()
{
    m_thread.request_stop();
}

void TThreadIntegracao::closeDatabase() noexcept
{
    std::lock_guard lock(m_dmMutex);
    if (FDataModule) {
        if (m_thread.get_stop_token().stop_requested())
            FDataModule->parar();
        FDataModule->cancelDatabase();
    }
}

bool TThreadIntegracao::waitFor(std::chrono::milliseconds limite)
{
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!m_terminou && std::chrono::steady_clock::now() < fim)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (m_terminou && m_thread.joinable())
        m_thread.join();
    return m_terminou;
}

void TThreadIntegracao::abandonar()
{
    if (m_thread.joinable())
        m_thread.detach();
}

// --- the four classes -------------------------------------------------------------------------

TThreadTransacaoLoja::TThreadTransacaoLoja(std::int32_t loja, TWorkerHooks hooks,
                                           RAmbienteServico ambiente)
    : TThreadIntegracao(QStringLiteral("Tran%1").arg(loja), loja, std::move(hooks),
                        std::move(ambiente))
{
    iniciar();
}

bool TThreadTransacaoLoja::passoAtivo()
{
    return configuracao()->Centralizador.Transacao.Ativa;
}

std::int64_t TThreadTransacaoLoja::intervaloSegundos()
{
    return configuracao()->Centralizador.Transacao.Intervalo;
}

QString TThreadTransacaoLoja::chaveGuarda() const
{
    return QStringLiteral("Tran%1").arg(FLoja);
}

void TThreadTransacaoLoja::prepararPasso(TContextoPasso &ctx)
{
    m_ambiente.parametros->DadosLoja(FLoja, ctx.DadosLoja);
}

TThreadReducaoZLoja::TThreadReducaoZLoja(std::int32_t loja, TWorkerHooks hooks,
                                         RAmbienteServico ambiente)
    : TThreadIntegracao(QStringLiteral("RedZ%1").arg(loja), loja, std::move(hooks),
                        std::move(ambiente))
{
    m_dadosLoja.NumeroSAP = loja;
    iniciar();
}

void TThreadReducaoZLoja::prepararPasso(TContextoPasso &ctx)
{
    // A store that left the list keeps the settings read last.
    m_ambiente.parametros->DadosLoja(FLoja, m_dadosLoja);
    ctx.DadosLoja = m_dadosLoja;
}

bool TThreadReducaoZLoja::passoAtivo()
{
    return m_dadosLoja.ReducaoZ.Ativa && configuracao()->Centralizador.ReducaoZ.Ativa;
}

std::int64_t TThreadReducaoZLoja::intervaloSegundos()
{
    return configuracao()->Centralizador.ReducaoZ.Intervalo;
}

QString TThreadReducaoZLoja::chaveGuarda() const
{
    return QStringLiteral("RedZ%1").arg(FLoja);
}

TThreadReducaoZRFC::TThreadReducaoZRFC(TWorkerHooks hooks, RAmbienteServico ambiente)
    : TThreadIntegracao(QStringLiteral("ReducaoZRFC"), 0, std::move(hooks), std::move(ambiente))
{
    iniciar();
}

bool TThreadReducaoZRFC::passoAtivo()
{
    return configuracao()->Centralizador.ReducaoZRFC.Ativa;
}

std::int64_t TThreadReducaoZRFC::intervaloSegundos()
{
    return configuracao()->Centralizador.ReducaoZRFC.Intervalo;
}

TThreadUsuarioRFC::TThreadUsuarioRFC(TWorkerHooks hooks, RAmbienteServico ambiente)
    : TThreadIntegracao(QStringLiteral("CadastroUsuarioRFC"), 0, std::move(hooks),
                        std::move(ambiente))
{
    iniciar();
}

bool TThreadUsuarioRFC::passoAtivo()
{
    return configuracao()->Centralizador.CadastroUsuario.Ativa;
}

std::int64_t TThreadUsuarioRFC::intervaloSegundos()
{
    return configuracao()->Centralizador.CadastroUsuario.Intervalo;
}

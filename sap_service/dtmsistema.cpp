/*
 * Runs a store service's integration workers: two for each store in the parameters and two
 * service-wide SAP senders. A timer thread creates them on its first tick; each later tick matches
 * them to the current store list, then restarts the whole set if one is missing or terminated.
 * Three lists share one index per store: the entries with plain pointers, and two vectors that own
 * the workers, so they must grow and shrink together. Stopping goes in stages, from request
 * through database cancel to a wait under a common time limit, and a worker that outlasts it is
 * handed to a process-wide list instead of being destroyed.
 */
#include "sap_service/dtmsistema.h"

#include "sap_service/dadosparametros.h"
#include "sap_service/dtmparametros.h"

#include <QSet>
#include <QString>

#include <condition_variable>
#include <malloc.h>
#include <mutex>

#include <pthread.h>
#include <sys/resource.h>

namespace {

// Workers that did not end after a stop: their threads still use them, so they live on.
std::mutex g_abandonadosMutex;
// Plain pointers on purpose: nothing deletes these workers, because destroying one would pull the
// object from under its running thread.
std::vector<TThreadIntegracao *> g_abandonados;
std::vector<std::shared_ptr<const void>> g_outrosAbandonados;

} // namespace

TdtmSistema::TdtmSistema(RAmbienteServico ambiente, RPassosServico passos)
    : TdtmSistema(std::move(ambiente), std::move(passos), Opcoes())
{
}

TdtmSistema::TdtmSistema(RAmbienteServico ambiente, RPassosServico passos, Opcoes opcoes)
    : m_ambiente(std::move(ambiente)), m_passos(std::move(passos)), m_opcoes(opcoes)
{
    // Without the timer no thread is started, and the caller drives the ticks through
    // tmrAtualizaThreadsTimer.
    if (m_opcoes.timer)
        m_timer = std::jthread([this](std::stop_token parada) { cicloTimer(parada); });
}

TdtmSistema::~TdtmSistema()
{
    // The timer must be joined before abortSystem, since a tick still running would change the
    // same lists or create workers again after the stop.
    if (m_timer.joinable()) {
        m_timer.request_stop();
        m_timer.join();
    }
    abortSystem();
}

void TdtmSistema::cicloTimer(std::stop_token parada)
{
    pthread_setname_np(pthread_self(), "ThreadServico");
    // On Linux this changes the calling thread alone: its nice value rises by one, so it yields
    // slightly to the workers.
    setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + 1);
    std::mutex m;
    std::condition_variable_any cv;
    auto intervalo = m_opcoes.primeiroTick;
    while (true) {
        {
            std::unique_lock lock(m);
            // The predicate is constantly false, so only the timeout or a stop request ends the
            // wait; a spurious wakeup does not cause an early tick.
            cv.wait_for(lock, parada, intervalo, [] { return false; });
        }
        if (parada.stop_requested())
            break;
        tmrAtualizaThreadsTimer();
        intervalo = m_opcoes.intervalo;
    }
}

void TdtmSistema::tmrAtualizaThreadsTimer()
{
    // Each step logs its own errors; the timer is re-armed in every case by the caller's loop.
    if (FStartUp) {
        criarThreads();
        // Cleared even when criarThreads logged an error: the next tick adds stores without an
        // entry, and monitorarThreads restarts everything if a worker or sender is missing.
        FStartUp = false;
    } else {
        atualizarThreads();
        monitorarThreads();
    }
}

void TdtmSistema::logSupervisor(const QString &mensagem, std::int32_t thread) const
{
    // The log callback is optional. The thread argument tells which step failed: 990 for creation,
    // 991 for the update, 992 for the monitoring.
    if (m_ambiente.log)
        m_ambiente.log(TTipoLog::tlGeral, TTipoMensagem::teConexao, mensagem, RDadosLoja(), thread);
}

void TdtmSistema::criarThreadsLoja(std::int32_t loja)
{
    RThreadsLoja entrada;
    entrada.Loja = loja;
    // The entry and both empty slots come first, so the three lists keep equal length if a
    // worker's constructor throws. The null pointer left behind makes monitorarThreads restart the
    // set.
    FThreadsLojas.append(entrada);
    m_transacao.emplace_back();
    m_reducaoZ.emplace_back();
    auto tran = std::make_unique<TThreadTransacaoLoja>(loja, m_passos.transacao, m_ambiente);
    FThreadsLojas.last().ThreadTransacaoLoja = tran.get();
    m_transacao.back() = std::move(tran);
    auto redz = std::make_unique<TThreadReducaoZLoja>(loja, m_passos.reducaoZ, m_ambiente);
    FThreadsLojas.last().ThreadReducaoZ = redz.get();
    m_reducaoZ.back() = std::move(redz);
}

void TdtmSistema::criarThreads()
{
    try {
        const auto p = m_ambiente.parametros->parametros();
        for (const RDadosLoja &loja : p->Lojas)
            criarThreadsLoja(loja.NumeroSAP);
        FReducaoZRFC = std::make_unique<TThreadReducaoZRFC>(m_passos.reducaoZRFC, m_ambiente);
        FUsuarioRFC = std::make_unique<TThreadUsuarioRFC>(m_passos.usuarioRFC, m_ambiente);
    } catch (const std::exception &e) {
        logSupervisor(
            QStringLiteral("Erro ao tentar criar as threads de integração.\r\nMensagem de Erro: ") +
                QString::fromUtf8(e.what()),
            990);
    }
}

void TdtmSistema::atualizarThreads()
{
    try {
        // Both loops read this one list, so stores removed and stores added are judged against the
        // same state. An empty list stops the workers of every store.
        const auto p = m_ambiente.parametros->parametros();
        QSet<std::int32_t> listadas;
        for (const RDadosLoja &loja : p->Lojas)
            listadas.insert(loja.NumeroSAP);
        pararThreadsLojas([&](std::int32_t loja) { return !listadas.contains(loja); });
        for (const RDadosLoja &loja : p->Lojas)
            if (BuscaThreadLoja(loja.NumeroSAP).Loja == 0)
                criarThreadsLoja(loja.NumeroSAP);
    } catch (const std::exception &e) {
        logSupervisor(QStringLiteral(
                          "Erro ao tentar atualizar as threads de integração. Mensagem de Erro: ") +
                          QString::fromUtf8(e.what()),
                      991);
    }
}

// Returns a copy. An unknown store gives a default entry, which atualizarThreads recognises by
// Loja being 0.
RThreadsLoja TdtmSistema::BuscaThreadLoja(std::int32_t loja) const
{
    for (const RThreadsLoja &entrada : FThreadsLojas)
        if (entrada.Loja == loja)
            return entrada;
    return RThreadsLoja();
}

void TdtmSistema::monitorarThreads()
{
    try {
        bool reiniciar = false;
        // One bad worker is enough to restart all: with two stores, a single terminated worker
        // leads to four store workers and both senders being stopped and created again.
        for (const RThreadsLoja &e : std::as_const(FThreadsLojas)) {
            if (!e.ThreadTransacaoLoja || !e.ThreadReducaoZ ||
                e.ThreadTransacaoLoja->GetTerminated() || e.ThreadReducaoZ->GetTerminated()) {
                reiniciar = true;
                break;
            }
        }
        if (!reiniciar)
            reiniciar = !FReducaoZRFC || FReducaoZRFC->GetTerminated() || !FUsuarioRFC ||
                        FUsuarioRFC->GetTerminated();
        if (reiniciar) {
            pararTodasThreads();
            destruirTodasThreads();
            // The pause ends early when the service stops (no workers are created then).
            const std::stop_token parada = m_timer.get_stop_token();
            std::mutex m;
            std::condition_variable_any cv;
            std::unique_lock lock(m);
            cv.wait_for(lock, parada, m_opcoes.pausaReinicio, [] { return false; });
            lock.unlock();
            if (parada.stop_requested())
                return;
            criarThreads();
        }
        // Hands free heap memory back to the system on each tick that gets here, with or without a
        // restart.
        TrimAppMemorySize();
    } catch (const std::exception &e) {
        logSupervisor(
            QStringLiteral("Erro ao tentar criar as threads de integração.\r\nMensagem de Erro: ") +
                QString::fromUtf8(e.what()),
            992);
    }
}

// Takes ownership: a worker that ends in time is destroyed on return. The limit is checked only
// after a failed wait, so even when earlier workers used up the time, each one still gets a 200 ms
// wait.
void TdtmSistema::pararThread(std::unique_ptr<TThreadIntegracao> thread,
                              std::chrono::steady_clock::time_point limite)
{
    if (!thread)
        return;
    // The cancel is repeated: a pass that catches one failure may block on its next statement.
    while (!thread->waitFor(std::chrono::milliseconds(200))) {
        if (std::chrono::steady_clock::now() >= limite) {
            RDadosLoja loja;
            loja.NumeroSAP = thread->loja();
            if (m_ambiente.log)
                m_ambiente.log(TTipoLog::tlGeral, TTipoMensagem::teSistema,
                               QStringLiteral("A thread %1 não terminou após o pedido de parada e "
                                              "foi abandonada.")
                                   .arg(thread->threadName()),
                               loja, thread->threadId());
            thread->abandonar();
            std::lock_guard lock(g_abandonadosMutex);
            // release() gives up ownership without deleting, which keeps the object valid for its
            // thread.
            g_abandonados.push_back(thread.release());
            return;
        }
        thread->closeDatabase();
    }
}

// Stops the workers of the stores `parar` selects and, with `globais`, the two SAP senders, all
// side by side under one bound; the stores' entries stay, without workers.
void TdtmSistema::pararLojas(const std::function<bool(std::int32_t)> &parar, bool globais)
{
    std::vector<std::size_t> lojas;
    for (std::size_t i = 0; i < m_transacao.size(); ++i)
        if (parar(FThreadsLojas[qsizetype(i)].Loja))
            lojas.push_back(i);
    std::vector<TThreadIntegracao *> outras;
    if (globais)
        for (auto *global : {static_cast<TThreadIntegracao *>(FReducaoZRFC.get()),
                             static_cast<TThreadIntegracao *>(FUsuarioRFC.get())})
            if (global)
                outras.push_back(global);
    // Every stop request goes out before the first cancel, so a worker whose statement is
    // interrupted already finds the request set. Slots emptied by an earlier stop are skipped,
    // which makes a repeated call harmless.
    for (std::size_t i : lojas) {
        if (m_reducaoZ[i])
            m_reducaoZ[i]->Terminate();
        if (m_transacao[i])
            m_transacao[i]->Terminate();
    }
    for (TThreadIntegracao *global : outras)
        global->Terminate();
    for (std::size_t i : lojas) {
        if (m_reducaoZ[i])
            m_reducaoZ[i]->closeDatabase();
        if (m_transacao[i])
            m_transacao[i]->closeDatabase();
    }
    for (TThreadIntegracao *global : outras)
        global->closeDatabase();
    // One bound for every worker: they stop side by side.
    const auto limite = std::chrono::steady_clock::now() + m_opcoes.esperaParada;
    // The entries' plain pointers are cleared before pararThread destroys the workers; otherwise
    // monitorarThreads could later follow a dangling pointer.
    for (std::size_t i : lojas) {
        FThreadsLojas[qsizetype(i)].ThreadTransacaoLoja = nullptr;
        FThreadsLojas[qsizetype(i)].ThreadReducaoZ = nullptr;
    }
    for (std::size_t i : lojas) {
        pararThread(std::move(m_reducaoZ[i]), limite);
        pararThread(std::move(m_transacao[i]), limite);
    }
    if (globais) {
        pararThread(std::move(FReducaoZRFC), limite);
        pararThread(std::move(FUsuarioRFC), limite);
    }
}

// Stops and removes the entries of the stores `parar` selects (stores that left the list).
void TdtmSistema::pararThreadsLojas(const std::function<bool(std::int32_t)> &parar)
{
    // The selector is called again below, so it must give the same answer both times; otherwise an
    // entry could be removed without its workers having been stopped.
    pararLojas(parar, false);
    // Runs backwards so that a removal does not shift indexes still to be visited. With stores 10,
    // 20, 30 and only 20 staying, index 2 goes, 1 is kept, then 0 goes.
    for (qsizetype i = FThreadsLojas.size() - 1; i >= 0; --i) {
        if (!parar(FThreadsLojas[i].Loja))
            continue;
        FThreadsLojas.remove(i);
        m_transacao.erase(m_transacao.begin() + i);
        m_reducaoZ.erase(m_reducaoZ.begin() + i);
    }
}

void TdtmSistema::pararTodasThreads()
{
    pararLojas([](std::int32_t) { return true; }, true);
}

// Expects the workers to have been stopped first: by then the owning pointers are empty and only
// the list entries remain to be dropped.
void TdtmSistema::destruirTodasThreads()
{
    FThreadsLojas.clear();
    m_transacao.clear();
    m_reducaoZ.clear();
    FReducaoZRFC.reset();
    FUsuarioRFC.reset();
}

void TdtmSistema::abortSystem()
{
    pararTodasThreads();
    destruirTodasThreads();
}

void TdtmSistema::TrimAppMemorySize()
{
    malloc_trim(0);
}

// Once true it stays true for the life of the process, as nothing is taken off either list.
bool TdtmSistema::existemAbandonadas()
{
    std::lock_guard lock(g_abandonadosMutex);
    return !g_abandonados.empty() || !g_outrosAbandonados.empty();
}

// Holds a shared reference to an object of whatever type, so it outlives its other owners while an
// abandoned thread may still use it.
void TdtmSistema::abandonar(std::shared_ptr<const void> objeto)
{
    std::lock_guard lock(g_abandonadosMutex);
    g_outrosAbandonados.push_back(std::move(objeto));
}

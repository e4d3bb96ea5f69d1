#pragma once

#include "sap_service/dadosparametros.h"
#include "sap_service/logarquivo.h"
#include "sap_service/vigia.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include <time.h>

class TAvisosFalha;
class TConexaoBanco;
class TdtmParametros;

// What the workers use of the service around them: its configuration and its log. A worker
// abandoned in a hung call keeps the configuration alive.
struct RAmbienteServico
{
    std::shared_ptr<const TdtmParametros> parametros; // never null
    TEscritaLog log;
};

// A worker's data module: its own connections and queries, created by the worker thread on its
// first pass and used only by that thread.
class TWorkerDataModule
{
public:
    virtual ~TWorkerDataModule();
    // Closes the module's connections (owning thread), ignoring every error.
    virtual void closeDatabase() noexcept = 0;
    // Makes a database call that blocks the owning thread fail; called from the supervisor's
    // thread during a stop (TConexaoBanco::cancelar does this for one connection).
    virtual void cancelDatabase() noexcept = 0;
    // The pass overran its bound; called from the watchdog's thread before the pass is marked
    // cut and cancelDatabase() runs: notes which connections wait on their servers. Nothing by
    // default.
    virtual void anotarCorte() noexcept {}
    // After a pass cut short, on the worker's thread once the pass returned (every entry it wrote
    // and every loss it recorded are in): whether the worker logs the overrun. A module that
    // follows its connections' outages records the connections noted by anotarCorte() as lost,
    // and answers whether that began an outage (its connections' next opening then logs the
    // end). Always by default.
    virtual bool registrarCorte() noexcept { return true; }
    // Whether an outage of the module's connections is under way (its start logged, its end
    // not yet): a cut that records no loss is then no news. None by default.
    virtual bool emFalha() noexcept { return false; }
    // One pass of the worker, which its hooks run; none by default.
    virtual void executarPasso() {}
    // Asked before the pass's bound is armed: whether the coming pass attaches a store first
    // (the module's store connection is closed). The worker then waits for an attach turn
    // (TConexaoBanco::VezAbertura) outside the bound, however long the queue of attaches, and
    // runs abrirLojaAntes() under the bound holding the turn, all before the pass takes a
    // central place: a place is only held by a pass that can use it. False by default.
    virtual bool lojaPorAbrir() { return false; }
    // Attaches that store, its outage or its return logged as the pass would; a failed attach
    // is not tried again by the pass that follows.
    virtual void abrirLojaAntes() {}
    // The store server the coming pass works on (TConexaoBanco::chaveServidorLoja); the pass
    // waits for a turn among the passes at work on it (TdtmParametros::passosServidor) outside
    // its bound, before it takes its central place. Empty (the default): none.
    virtual QString servidorLoja() { return {}; }
    // Asked under the pass's bound before the pass waits for its central place. With
    // `dispensavel` (places or turns on its store server are scarce: all taken, or requests
    // waiting), false when the module's
    // other servers show that the pass has nothing to do; it then takes no place and does not
    // run. True by default.
    virtual bool passoNecessario(bool dispensavel)
    {
        (void)dispensavel;
        return true;
    }
    // After each pass: closes the central connection(s) of the module, whose place in the
    // service's bound (TPoolCentral) the pass gives back. All connections by default.
    virtual void devolverCentral() noexcept { closeDatabase(); }

    // Called by a pass at each step forward (a sale, a record): restarts the bound of its waits.
    void avancou() const
    {
        if (m_avanco)
            m_avanco();
    }
    void aoAvancar(std::function<void()> f) { m_avanco = std::move(f); }
    // Set when the pass overran its bound and was cut short (the worker logs the overrun once),
    // or when the worker is stopping and its connections are cancelled: the failures that follow
    // are the cut's own, so the pass's errors are not logged.
    bool passoEncerrado() const { return m_encerrado.load() || m_parando.load(); }
    // Whether the current pass was cut short by its bound (a step forward after the cut does not
    // undo it: its connections were cancelled).
    bool passoCortado() const { return m_encerrado.load(); }
    void encerrarPasso(bool sim) { m_encerrado = sim; }
    // Called once the worker is told to stop, before its connections are cancelled; never
    // cleared (a pass that starts in the meantime is cut as well).
    void parar() { m_parando = true; }

protected:
    // anotarCorte() and registrarCorte() of a module with one central and one store connection:
    // each of them that waited on its server when the bound passed is recorded as lost in its
    // outage book (the store's under `loja`).
    void anotarCorteDe(const TConexaoBanco &central, const TConexaoBanco &lojaConexao) noexcept;
    bool registrarCorteDe(TAvisosFalha &falhaCentral, TAvisosFalha &falhasLoja,
                          const QString &loja) noexcept;
    // emFalha() of such a module.
    static bool emFalhaDe(TAvisosFalha &falhaCentral, TAvisosFalha &falhasLoja,
                          const QString &loja) noexcept;
    // Whether the cut of this pass found the central connection waiting on its server.
    bool corteCentral() const { return m_corteCentral.load(); }

private:
    std::function<void()> m_avanco;
    std::atomic<bool> m_corteCentral{false};
    std::atomic<bool> m_corteLoja{false};
    std::atomic<bool> m_encerrado{false};
    std::atomic<bool> m_parando{false};
};

// What a pass sees of its worker.
struct TContextoPasso
{
    std::int32_t Loja = 0;     // the store's SAP number (per-store workers), else 0
    std::int32_t ThreadId = 0; // the worker's OS thread identifier
    RDadosLoja DadosLoja;      // per-store workers: the store's settings read before this pass
    std::stop_token Parada;    // set when the worker is told to stop
    const RAmbienteServico *Ambiente = nullptr; // the worker's configuration and log
};

// A thread's account with the scheduler since it started, in nanoseconds (-1: unknown): its time
// on a processor, and its time runnable but queued for one.
struct RTempoThread
{
    std::int64_t processador = -1;
    std::int64_t fila = -1;
};

// The kernel's account of the thread `threadId` of this process (/proc/self/task/<id>/schedstat);
// both fields -1 when it can't be read.
RTempoThread tempoThreadSchedstat(std::int32_t threadId) noexcept;

// The pass of one worker class: how its data module is created and what one pass does with it.
struct TWorkerHooks
{
    std::function<std::unique_ptr<TWorkerDataModule>(const TContextoPasso &)> criarDataModule;
    std::function<void(TWorkerDataModule &, const TContextoPasso &)> executarPasso;
    // A pass that makes no step forward for this long is cut short (its connections dropped).
    std::chrono::milliseconds limiteEspera{0}; // 0: [Centralizador] LimiteResposta
    // The worker thread's account with the scheduler (its OS thread identifier in), read when
    // the bound is armed and when it passes: tempoThreadSchedstat when empty.
    std::function<RTempoThread(std::int32_t)> tempoThread;
};

// The passes of the four worker classes, handed to the supervisor (the program's main gives the
// service's own; tests give theirs).
struct RPassosServico
{
    TWorkerHooks transacao, reducaoZ, reducaoZRFC, usuarioRFC;
};

// Base of the four worker threads: loop, switch, pause, stop and the end-of-life state that
// GetTerminated reports.
class TThreadIntegracao
{
public:
    virtual ~TThreadIntegracao();
    TThreadIntegracao(const TThreadIntegracao &) = delete;
    TThreadIntegracao &operator=(const TThreadIntegracao &) = delete;

    // True when told to stop or when the loop ended with an unhandled error; in that case
    // FMessage becomes "Unknown# " + the error message. Call from the supervisor's thread.
    bool GetTerminated();
    QString FMessage() const;

    std::int32_t loja() const { return FLoja; }
    std::int32_t threadId() const { return m_threadId.load(); }
    QString threadName() const { return m_nome; }

    // The stop sequence, in the supervisor's order: stop flag (also cuts the pause short),
    // cancel the blocked database call, then wait a bounded time for the thread to end.
    void Terminate();
    void closeDatabase() noexcept;
    bool waitFor(std::chrono::milliseconds limite);
    // Leaves a thread that did not end running on its own. The object is then kept alive for
    // the rest of the process (the thread still uses it) and must not be deleted.
    void abandonar();
    bool finished() const { return m_terminou.load(); }

protected:
    TThreadIntegracao(QString nome, std::int32_t loja, TWorkerHooks hooks,
                      RAmbienteServico ambiente);
    void iniciar();  // starts the thread; last statement of the concrete constructors
    void encerrar(); // stop + join; first statement of the concrete destructors

    // Whether a pass runs now (worker table); evaluated before every pass.
    virtual bool passoAtivo() = 0;
    // The pause after a pass, in seconds, as configured now.
    virtual std::int64_t intervaloSegundos() = 0;
    // Per-store workers: the store's settings for the coming pass.
    virtual void prepararPasso(TContextoPasso &) {}
    // Serialises the passes of one kind for one store (a worker abandoned in a hung pass and its
    // replacement never run together). Empty for the global workers.
    virtual QString chaveGuarda() const { return {}; }
    // The configuration as it is now.
    std::shared_ptr<const RParametrosSistema> configuracao() const;

    const std::int32_t FLoja;
    const RAmbienteServico m_ambiente;

private:
    void Execute(std::stop_token parada);
    void pausar(std::stop_token parada);
    void executarComGuarda(const TContextoPasso &ctx);
    void executarVigiado(const TContextoPasso &ctx);
    // Runs `f` under the bound of the pass's waits; false when the bound cut it short.
    bool vigiar(const TContextoPasso &ctx, const std::function<void()> &f);
    void estourouLimite() noexcept;
    std::chrono::milliseconds limiteEspera() const;
    // (Re)starts the bound of the pass's waits, noting the worker's scheduler account so far.
    void armarVigia();
    // The worker thread's scheduler account; without schedstat, its processor-time clock alone.
    RTempoThread tempoThread() const noexcept;

    const QString m_nome;
    TWorkerHooks m_hooks;
    std::atomic<std::int32_t> m_threadId{0};
    std::atomic<bool> m_terminou{false};
    std::atomic<bool> m_falhou{false};
    mutable std::mutex m_mutex;
    QString m_erro;    // message of the error that ended the loop
    QString m_message; // FMessage
    std::unique_ptr<TWorkerDataModule> FDataModule;
    std::mutex m_dmMutex; // guards FDataModule's lifetime against cancelDatabase
    std::unique_ptr<TVigia> m_vigia;
    clockid_t m_relogioCpu{}; // the worker thread's processor-time clock
    std::atomic<bool> m_temRelogioCpu{false};
    // tempoThread() when the bound was last armed, and, at a cut, what the worker spent within
    // the bound when its runnable time (on a processor or queued for one) was a good part of it
    // (the pass waited for its own work, not for a server); else -1.
    std::atomic<std::int64_t> m_processadorArmado{-1}, m_filaArmado{-1};
    std::atomic<std::int64_t> m_processadorCorte{-1}, m_filaCorte{-1};
    std::jthread m_thread;
};

// POS-data worker of one store: "Tran" + SAP number, switch [Loja] AtivaTransacao.
class TThreadTransacaoLoja final : public TThreadIntegracao
{
public:
    ~TThreadTransacaoLoja() override { encerrar(); }
    TThreadTransacaoLoja(std::int32_t loja, TWorkerHooks hooks, RAmbienteServico ambiente);

protected:
    bool passoAtivo() override;
    std::int64_t intervaloSegundos() override;
    QString chaveGuarda() const override;
    void prepararPasso(TContextoPasso &ctx) override;
};

// Day-close copy worker of one store: "RedZ" + SAP number; needs the store's ATIVA_REDUCAOZ and
// [Loja] AtivaReducaoZ. Re-reads its store before every pass and keeps the last settings read.
class TThreadReducaoZLoja final : public TThreadIntegracao
{
public:
    ~TThreadReducaoZLoja() override { encerrar(); }
    TThreadReducaoZLoja(std::int32_t loja, TWorkerHooks hooks, RAmbienteServico ambiente);
    // The store settings read before the current pass (the worker's own thread only).
    const RDadosLoja &dadosLoja() const { return m_dadosLoja; }

protected:
    bool passoAtivo() override;
    std::int64_t intervaloSegundos() override;
    QString chaveGuarda() const override;
    void prepararPasso(TContextoPasso &ctx) override;

private:
    RDadosLoja m_dadosLoja;
};

// Day-close sender: "ReducaoZRFC", switch [Centralizador] AtivaReducaoZRFC.
class TThreadReducaoZRFC final : public TThreadIntegracao
{
public:
    ~TThreadReducaoZRFC() override { encerrar(); }
    TThreadReducaoZRFC(TWorkerHooks hooks, RAmbienteServico ambiente);

protected:
    bool passoAtivo() override;
    std::int64_t intervaloSegundos() override;
    QString chaveGuarda() const override { return QStringLiteral("ReducaoZRFC"); }
};

// User-registration sender: "CadastroUsuarioRFC", switch [Centralizador] AtivaCadastroUsuario.
class TThreadUsuarioRFC final : public TThreadIntegracao
{
public:
    ~TThreadUsuarioRFC() override { encerrar(); }
    TThreadUsuarioRFC(TWorkerHooks hooks, RAmbienteServico ambiente);

protected:
    bool passoAtivo() override;
    std::int64_t intervaloSegundos() override;
    QString chaveGuarda() const override { return QStringLiteral("CadastroUsuarioRFC"); }
};

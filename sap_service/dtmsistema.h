#pragma once

#include "sap_service/threadsintegracao.h"

#include <QVector>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

class TThreadTransacaoLoja;
class TThreadReducaoZLoja;
class TThreadReducaoZRFC;
class TThreadUsuarioRFC;
class TThreadIntegracao;

struct RThreadsLoja
{
    std::int32_t Loja = 0;
    TThreadTransacaoLoja *ThreadTransacaoLoja = nullptr;
    TThreadReducaoZLoja *ThreadReducaoZ = nullptr;
};

// The supervisor: creates a POS-data and a day-close worker per enabled store plus the two SAP
// senders, gives new stores workers, stops and joins those of stores that left the list, and
// restarts every worker when one has died. The workers run the passes it is handed, on the
// configuration and the log it is handed.
class TdtmSistema
{
public:
    struct Opcoes
    {
        std::chrono::milliseconds primeiroTick{10000};
        std::chrono::milliseconds intervalo{60000};
        std::chrono::milliseconds pausaReinicio{5000};
        // Bounded wait for the stopping workers, all together (SIGTERM ends the process within
        // 5 s whatever the servers do: what did not end by then is abandoned).
        std::chrono::milliseconds esperaParada{3000};
        bool timer = true; // false: the caller drives tmrAtualizaThreadsTimer()
    };

    TdtmSistema(RAmbienteServico ambiente, RPassosServico passos);
    TdtmSistema(RAmbienteServico ambiente, RPassosServico passos, Opcoes opcoes);
    ~TdtmSistema(); // abortSystem
    TdtmSistema(const TdtmSistema &) = delete;
    TdtmSistema &operator=(const TdtmSistema &) = delete;

    void tmrAtualizaThreadsTimer();
    void criarThreads();
    void atualizarThreads();
    void monitorarThreads();
    RThreadsLoja BuscaThreadLoja(std::int32_t loja) const;
    void pararTodasThreads();
    void destruirTodasThreads();
    void abortSystem();
    static void TrimAppMemorySize();
    // Whether a stop had to abandon a worker (or another thread) that did not end.
    static bool existemAbandonadas();
    // Keeps `objeto` alive for the rest of the process: a thread that did not end uses it.
    static void abandonar(std::shared_ptr<const void> objeto);

    // The worker table as it is now (the supervisor's thread, or tests without the timer).
    const QVector<RThreadsLoja> &threadsLojas() const { return FThreadsLojas; }
    TThreadReducaoZRFC *reducaoZRFC() const { return FReducaoZRFC.get(); }
    TThreadUsuarioRFC *usuarioRFC() const { return FUsuarioRFC.get(); }

private:
    void cicloTimer(std::stop_token parada);
    void criarThreadsLoja(std::int32_t loja);
    void pararLojas(const std::function<bool(std::int32_t)> &parar, bool globais);
    void pararThreadsLojas(const std::function<bool(std::int32_t)> &parar);
    void logSupervisor(const QString &mensagem, std::int32_t thread) const;
    void pararThread(std::unique_ptr<TThreadIntegracao> thread,
                     std::chrono::steady_clock::time_point limite);

    const RAmbienteServico m_ambiente;
    const RPassosServico m_passos;
    Opcoes m_opcoes;
    bool FStartUp = true;
    QVector<RThreadsLoja> FThreadsLojas;
    // Owners of the workers of FThreadsLojas, in the same order.
    std::vector<std::unique_ptr<TThreadTransacaoLoja>> m_transacao;
    std::vector<std::unique_ptr<TThreadReducaoZLoja>> m_reducaoZ;
    std::unique_ptr<TThreadReducaoZRFC> FReducaoZRFC;
    std::unique_ptr<TThreadUsuarioRFC> FUsuarioRFC;
    std::jthread m_timer; // tmrAtualizaThreads on the service thread "ThreadServico"
};

// A pass cut short by its bound: one entry for the loss it met, whoever wrote it first, and no
// cut that outlives the bound it belongs to.
#include "sap_service/avisofalha.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/poolcentral.h"
#include "sap_service/tests/sapfixture.h"
#include "sap_service/threadsintegracao.h"
#include "sap_service/vigia.h"

#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>

#include <time.h>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// A module with one connection whose outage it follows: the pass's own entry for a loss, or the
// cut's, begins the outage. Its pass blocks as a call on a server does, until the cut's cancel
// ends it.
class ModuloPerda : public TWorkerDataModule
{
public:
    void closeDatabase() noexcept override {}
    void cancelDatabase() noexcept override
    {
        {
            std::lock_guard lock(m_mutex);
            m_cancelado = true;
        }
        m_cv.notify_all();
    }
    bool registrarCorte() noexcept override { return falha.perdeu(QString()); }
    bool emFalha() noexcept override { return falha.falhando(QString()); }
    // Blocks until the cut cancels the pass's connection; false when none came within a minute.
    bool aguardarCancelamento()
    {
        std::unique_lock lock(m_mutex);
        return m_cv.wait_for(lock, 60s, [&] { return m_cancelado; });
    }
    TAvisosFalha falha;

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_cancelado = false;
};

const QString kEntradaPasso = QStringLiteral("Erro ao tentar enviar: conexão perdida");
const QString kCorteServidor =
    QStringLiteral("O passo ficou mais de 1 s sem resposta do servidor e foi encerrado; as "
                   "conexões serão abertas de novo no próximo passo.");

QString corteOcupado(const QString &tempo)
{
    return QStringLiteral("O passo ficou mais de 1 s sem avançar, ocupado com o próprio "
                          "processamento do serviço (") +
           tempo +
           QStringLiteral("), sem esperar por servidor, e foi encerrado; as conexões serão "
                          "abertas de novo no próximo passo.");
}

// What the worker's thread spent while its pass waited for the bound of 1 s: the verdict reads
// this, never the machine.
struct Gasto
{
    const char *nome;
    std::int64_t processadorMs;
    std::int64_t filaMs;
    QString corte; // the cut's entry where the pass wrote none
    bool perdeConexao;
};

} // namespace

// One pass per row, cut by its bound of 1 s while it blocks on its connection; the worker
// thread's time on a processor and in the run queue within that bound is set by the row. A
// quarter of the bound runnable is the pass's own work, whether a processor ran it or a loaded
// host kept it queued, and loses no connection; less is a server's silence and loses it. Where
// the pass wrote a loss's entry before the cut, that entry stands alone on either verdict: the
// outage is logged once.
TEST(CortePasso, TheCutsEntryFollowsTheTimeThePassWasRunnableAndALossGetsOneEntry)
{
    const Gasto gastos[] = {
        {"busy on a processor", 1000, 0,
         corteOcupado(QStringLiteral("1.0 s num processador e 0.0 s na fila por um processador")),
         false},
        {"busy, held in the run queue", 100, 900,
         corteOcupado(QStringLiteral("0.1 s num processador e 0.9 s na fila por um processador")),
         false},
        {"waiting, its wake-ups queued", 10, 200, kCorteServidor, true},
        {"waiting, blocked", 0, 0, kCorteServidor, true},
    };
    for (const Gasto &g : gastos) {
        for (const bool escreveAntes : {true, false}) {
            SCOPED_TRACE(std::string(g.nome) +
                         (escreveAntes ? ", entry before the cut" : ", cut first"));
            QTemporaryDir dir;
            escreverArquivo(
                dir.path() + "/ParametrosSistema.ini",
                (secaoOracle() + "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n").toUtf8());
            TdtmParametros::Opcoes o;
            o.pasta = dir.path();
            o.timer = false;
            auto parametros = std::make_shared<TdtmParametros>(o);
            LogMemoria log;
            TEscritaLog escrita = log.escrita();
            std::atomic<std::int64_t> processador{5'000'000'000}, fila{7'000'000'000};
            std::atomic<int> passos{0};
            std::atomic<bool> cortado{false};
            std::atomic<bool> perdaRegistrada{false};
            TWorkerHooks hooks;
            hooks.criarDataModule = [](const TContextoPasso &) {
                return std::unique_ptr<TWorkerDataModule>(std::make_unique<ModuloPerda>());
            };
            hooks.limiteEspera = 1000ms;
            hooks.tempoThread = [&](std::int32_t) {
                return RTempoThread{processador.load(), fila.load()};
            };
            hooks.executarPasso = [&](TWorkerDataModule &dm, const TContextoPasso &ctx) {
                auto &m = static_cast<ModuloPerda &>(dm);
                if (passos++ > 0) {
                    perdaRegistrada = m.falha.falhando(QString());
                    return;
                }
                if (escreveAntes)
                    escrita(TTipoLog::tlGeral, TTipoMensagem::teSistema, kEntradaPasso,
                            ctx.DadosLoja, ctx.ThreadId);
                processador += g.processadorMs * 1'000'000;
                fila += g.filaMs * 1'000'000;
                // The cut lands before the pass records the loss it logged.
                cortado = m.aguardarCancelamento() && m.passoCortado();
                if (escreveAntes)
                    m.falha.perdeu(QString());
            };
            TThreadTransacaoLoja worker(1988, hooks, {parametros, escrita});
            const auto fim = qScopeGuard([&] { parametros->pool().encerrar(); });
            ASSERT_TRUE(aguardar([&] { return passos >= 2; }, 60000));
            EXPECT_TRUE(cortado);
            worker.Terminate();
            ASSERT_TRUE(worker.waitFor(60s));

            QStringList mensagens;
            for (const LogMemoria::Entrada &e : log.entradas())
                mensagens << e.mensagem;
            ASSERT_EQ(mensagens.size(), 1) << mensagens.join(u'\n').toStdString();
            EXPECT_EQ(mensagens[0], escreveAntes ? kEntradaPasso : g.corte);
            EXPECT_EQ(perdaRegistrada.load(), escreveAntes || g.perdeConexao);
        }
    }
}

// The service's own account of a thread: its first field is the thread's time on a processor,
// the one its processor-time clock gives (both in the thread's own time, whatever the load).
TEST(CortePasso, SchedstatGivesTheThreadsProcessorTimeFirst)
{
    const auto relogio = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    const std::int32_t tid = idThreadAtual();
    const std::int64_t inicio = relogio();
    RTempoThread conta = tempoThreadSchedstat(tid);
    volatile std::uint64_t giros = 0;
    while (conta.processador >= 0 && relogio() - inicio < 100'000'000)
        giros = giros + 1;
    conta = tempoThreadSchedstat(tid);
    const std::int64_t cpu = relogio();
    ASSERT_GE(conta.processador, 0);
    EXPECT_GE(conta.fila, 0);
    // The kernel books a running thread's time at its ticks: a few milliseconds behind at most.
    EXPECT_LE(conta.processador, cpu);
    EXPECT_GT(conta.processador, cpu - 50'000'000);
    EXPECT_EQ(tempoThreadSchedstat(-1).processador, -1);
}

// A limit that passes as it is stopped: once desarmar() returns, its function has ended, so a
// cut never lands in the time of the next arming.
TEST(CortePasso, TheLimitsFunctionUnderWayEndsBeforeDesarmarReturns)
{
    std::promise<void> entrou;
    std::promise<void> liberar;
    std::shared_future<void> liberado = liberar.get_future().share();
    std::atomic<bool> terminou{false};
    // Called once: a limit that passed is not armed again.
    TVigia vigia(std::chrono::milliseconds(1), [&] {
        entrou.set_value();
        liberado.wait();
        terminou = true;
    });
    vigia.armar();
    entrou.get_future().wait();
    auto desarmado = std::async(std::launch::async, [&] {
        vigia.desarmar();
        return terminou.load();
    });
    liberar.set_value();
    EXPECT_TRUE(desarmado.get());
}

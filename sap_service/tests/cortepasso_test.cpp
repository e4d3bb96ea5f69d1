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
#include <future>

#include <gtest/gtest.h>

namespace {

// A module with one connection whose outage it follows: the pass's own entry for a loss, or the
// cut's, begins the outage.
class ModuloPerda : public TWorkerDataModule
{
public:
    void closeDatabase() noexcept override {}
    void cancelDatabase() noexcept override {}
    bool registrarCorte() noexcept override { return falha.perdeu(QString()); }
    TAvisosFalha falha;
};

const QString kEntradaPasso = QStringLiteral("Erro ao tentar enviar: conexão perdida");

} // namespace

// The pass meets the loss and writes its entry; the bound passes before the pass has recorded
// the loss (or before it met it at all, its entry then suppressed): the worker writes the cut's
// entry only where the pass wrote none.
TEST(CortePasso, ALossGetsOneEntryWhetherThePassOrItsCutWritesIt)
{
    for (const bool escreveAntes : {true, false}) {
        SCOPED_TRACE(escreveAntes ? "entry before the cut" : "cut first");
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
        TWorkerHooks hooks;
        hooks.criarDataModule = [](const TContextoPasso &) {
            return std::unique_ptr<TWorkerDataModule>(std::make_unique<ModuloPerda>());
        };
        // The bound under test: short, so that the pass below is cut while it waits for it.
        hooks.limiteEspera = std::chrono::milliseconds(200);
        std::atomic<int> passos{0};
        std::atomic<bool> cortado{false};
        hooks.executarPasso = [&](TWorkerDataModule &dm, const TContextoPasso &ctx) {
            if (passos++ > 0)
                return;
            auto &m = static_cast<ModuloPerda &>(dm);
            if (escreveAntes && !m.passoEncerrado())
                escrita(TTipoLog::tlGeral, TTipoMensagem::teSistema, kEntradaPasso, ctx.DadosLoja,
                        ctx.ThreadId);
            // Held until the bound passed: the cut lands before the loss is recorded.
            cortado = aguardar([&] { return m.passoCortado(); }, 30000);
            if (escreveAntes)
                m.falha.perdeu(QString());
        };
        TThreadTransacaoLoja worker(1988, hooks, {parametros, escrita});
        const auto fim = qScopeGuard([&] { parametros->pool().encerrar(); });
        ASSERT_TRUE(aguardar([&] { return passos >= 3; }, 30000));
        EXPECT_TRUE(cortado);
        worker.Terminate();
        ASSERT_TRUE(worker.waitFor(std::chrono::seconds(30)));

        QStringList mensagens;
        for (const LogMemoria::Entrada &e : log.entradas())
            mensagens << e.mensagem;
        ASSERT_EQ(mensagens.size(), 1) << mensagens.join(u'\n').toStdString();
        if (escreveAntes)
            EXPECT_EQ(mensagens[0], kEntradaPasso);
        else
            EXPECT_TRUE(mensagens[0].contains(QStringLiteral("sem resposta do servidor")))
                << mensagens[0].toStdString();
    }
}

// A pass whose bound passes while it works on its own processor is cut with an entry that says
// so, and no loss of a connection; one that sits waiting, as for a server that does not answer,
// keeps the entry of a server's silence.
TEST(CortePasso, TheCutsEntrySaysWhetherThePassWaitedForAServerOrForItsOwnWork)
{
    for (const bool ocupado : {true, false}) {
        SCOPED_TRACE(ocupado ? "busy" : "waiting");
        QTemporaryDir dir;
        escreverArquivo(
            dir.path() + "/ParametrosSistema.ini",
            (secaoOracle() + "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n").toUtf8());
        TdtmParametros::Opcoes o;
        o.pasta = dir.path();
        o.timer = false;
        auto parametros = std::make_shared<TdtmParametros>(o);
        LogMemoria log;
        TWorkerHooks hooks;
        hooks.criarDataModule = [](const TContextoPasso &) {
            return std::unique_ptr<TWorkerDataModule>(std::make_unique<ModuloPerda>());
        };
        hooks.limiteEspera = std::chrono::milliseconds(1000);
        std::atomic<int> passos{0};
        std::atomic<bool> cortado{false};
        std::atomic<bool> perdaRegistrada{false};
        hooks.executarPasso = [&](TWorkerDataModule &dm, const TContextoPasso &) {
            if (passos++ > 0) {
                perdaRegistrada = static_cast<ModuloPerda &>(dm).falha.falhando(QString());
                return;
            }
            if (!ocupado) {
                cortado = aguardar([&] { return dm.passoCortado(); }, 30000);
                return;
            }
            const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            volatile std::uint64_t giros = 0;
            while (!dm.passoCortado() && std::chrono::steady_clock::now() < fim)
                giros = giros + 1;
            cortado = dm.passoCortado();
        };
        TThreadTransacaoLoja worker(1988, hooks, {parametros, log.escrita()});
        const auto fim = qScopeGuard([&] { parametros->pool().encerrar(); });
        ASSERT_TRUE(aguardar([&] { return passos >= 3; }, 60000));
        EXPECT_TRUE(cortado);
        worker.Terminate();
        ASSERT_TRUE(worker.waitFor(std::chrono::seconds(30)));

        QStringList mensagens;
        for (const LogMemoria::Entrada &e : log.entradas())
            mensagens << e.mensagem;
        ASSERT_EQ(mensagens.size(), 1) << mensagens.join(u'\n').toStdString();
        if (ocupado) {
            EXPECT_TRUE(mensagens[0].startsWith(
                QStringLiteral("O passo ficou mais de 1 s sem avançar, ocupado com o próprio "
                               "processamento do serviço (")))
                << mensagens[0].toStdString();
            EXPECT_FALSE(perdaRegistrada);
        } else {
            EXPECT_TRUE(perdaRegistrada);
            EXPECT_EQ(mensagens[0],
                      QStringLiteral("O passo ficou mais de 1 s sem resposta do servidor e foi "
                                     "encerrado; as conexões serão abertas de novo no próximo "
                                     "passo."));
        }
    }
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

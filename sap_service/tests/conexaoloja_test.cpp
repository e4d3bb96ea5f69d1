// Store attaches side by side: each attach finds its own socket, so a frozen one is ended by its
// connect bound while another completes unless the bound on attaches at once is full, and a cancel
// cuts only its own connection.
#include "sap_service/conexaobanco.h"
#include "sap_service/tests/proxytcp.h"
#include "sap_service/tests/sapfixture.h"
#include "testsupport/storedb.h"
#include "testsupport/testenv.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSqlQuery>

#include <array>
#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <utility>

#include <gtest/gtest.h>

using namespace SapFixture;

namespace {

class ConexaoLoja : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_loja = std::make_unique<StoreDb>(); }
    static void TearDownTestSuite() { s_loja.reset(); }

    // The store through `proxy`, with the given connect bound and attaches at once.
    static RConexaoFirebird loja(const ProxyTcp &proxy, int limiteConexao, int aberturas = 8)
    {
        RConexaoFirebird c;
        c.HostFirebird = QStringLiteral("127.0.0.1/%1:%2").arg(proxy.port()).arg(s_loja->path());
        c.UsuarioFirebird = TestEnv::fbUser();
        c.SenhaFirebird = TestEnv::fbPassword();
        c.Limites.Conexao = limiteConexao;
        c.Limites.Resposta = 60;
        c.AberturasSimultaneas = aberturas;
        return c;
    }
    static ProxyTcp *novoProxy() { return new ProxyTcp(TestEnv::fbHost().toStdString(), 3050); }

    static std::unique_ptr<StoreDb> s_loja;
};

std::unique_ptr<StoreDb> ConexaoLoja::s_loja;

bool consultar(TConexaoBanco &conexao)
{
    QSqlQuery q(conexao.db());
    return q.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) && q.next() &&
           q.value(0).toInt() == 1;
}

} // namespace

// The frozen attach is under way (its first request held by the proxy) when the other starts:
// the other completes meanwhile, unless the frozen one holds the only place among the attaches
// under way; the frozen one ends by its own bound.
TEST_F(ConexaoLoja, AFrozenAttachEndsByItsBoundAndHoldsUpAnotherOnlyWhenItHoldsTheLastPlace)
{
    constexpr int kLimiteS = 6;
    // The free link's attach is not what is bounded here: a loaded server may take long over it.
    constexpr int kLimiteLivreS = 120;
    for (const int aberturas : {2, 1}) {
        SCOPED_TRACE(aberturas);
        std::unique_ptr<ProxyTcp> congelado(novoProxy()), livre(novoProxy());
        congelado->congelar(true);
        std::atomic<bool> terminou{false};
        QElapsedTimer t;
        t.start();
        auto preso = std::async(std::launch::async, [&] {
            TConexaoBanco conexao(QStringLiteral("presa"));
            bool falhou = false;
            try {
                conexao.abrirLoja(loja(*congelado, kLimiteS, aberturas));
            } catch (const EServico &) {
                falhou = true;
            }
            const qint64 ms = t.elapsed();
            terminou = true;
            return std::make_pair(falhou, ms);
        });
        ASSERT_TRUE(aguardar([&] { return congelado->retidos() > 0; }, 30000));

        TConexaoBanco outra(QStringLiteral("livre"));
        EXPECT_TRUE(outra.abrirLoja(loja(*livre, kLimiteLivreS, aberturas)));
        EXPECT_EQ(terminou.load(), aberturas == 1) << "whether the attach waited for the other";
        EXPECT_TRUE(consultar(outra));

        const auto [falhou, ms] = preso.get();
        EXPECT_TRUE(falhou);
        // Ended by its bound (a timer ends no wait early), not by TCP's own time-outs (minutes):
        // the limit is ten times what a loaded machine takes.
        EXPECT_GE(ms, kLimiteS * 1000 - 100);
        EXPECT_LT(ms, kLimiteS * 1000 * 10);
        outra.fechar();
    }
}

// Connections attached at the same moment, each through a proxy of its own: freezing one link
// and cancelling its connection ends the statement under way on it, and only there.
TEST_F(ConexaoLoja, ConnectionsAttachedTogetherEachCancelTheirOwnSocket)
{
    constexpr int kConexoes = 4;
    for (int cortada = 0; cortada < kConexoes; cortada += kConexoes - 1) {
        SCOPED_TRACE(cortada);
        std::array<std::unique_ptr<ProxyTcp>, kConexoes> proxies;
        std::array<std::atomic<TConexaoBanco *>, kConexoes> conexoes{};
        for (int i = 0; i < kConexoes; ++i)
            proxies[i].reset(novoProxy());
        std::atomic<int> prontas{0};
        std::atomic<bool> consultar0{false};
        std::promise<void> cancelada;
        std::shared_future<void> aposCancelar = cancelada.get_future().share();
        std::array<std::future<bool>, kConexoes> resultados;
        for (int i = 0; i < kConexoes; ++i)
            resultados[i] = std::async(std::launch::async, [&, i] {
                TConexaoBanco c(QStringLiteral("lado%1").arg(i));
                // All attach at once.
                ++prontas;
                while (prontas.load() < kConexoes)
                    std::this_thread::yield();
                bool ok = c.abrirLoja(loja(*proxies[i], 30));
                conexoes[i] = &c;
                ++prontas;
                if (i == cortada) {
                    while (!consultar0.load())
                        std::this_thread::yield();
                    ok = !consultar(c); // cut while it waits
                    aposCancelar.wait();
                } else {
                    aposCancelar.wait();
                    ok = ok && consultar(c);
                }
                c.fechar();
                return ok;
            });
        // Whatever fails, no thread is left waiting.
        bool liberadas = false;
        const auto liberar = [&] {
            consultar0 = true;
            if (!std::exchange(liberadas, true))
                cancelada.set_value();
        };
        const auto fim = qScopeGuard([&] {
            liberar();
            proxies[cortada]->cortar();
        });
        ASSERT_TRUE(aguardar([&] { return prontas.load() == 2 * kConexoes; }, 60000));
        proxies[cortada]->congelar(true);
        consultar0 = true;
        ASSERT_TRUE(aguardar([&] { return proxies[cortada]->retidos() > 0; }, 30000));
        conexoes[cortada].load()->cancelar();
        liberar();
        EXPECT_EQ(resultados[cortada].wait_for(std::chrono::seconds(60)), std::future_status::ready)
            << "the cancel did not reach the frozen connection";
        proxies[cortada]->cortar();
        for (int i = 0; i < kConexoes; ++i)
            EXPECT_TRUE(resultados[i].get()) << "connection " << i;
    }
}

#include "sap_service/conexaobanco.h"
#include "sap_service/tests/proxytcp.h"
#include "sap_service/tests/sapfixture.h"
#include "sap_service/uutils.h"
#include "testsupport/storedb.h"
#include "testsupport/testenv.h"

#include <QElapsedTimer>
#include <QSqlQuery>

#include <array>
#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

using namespace SapFixture;

namespace {

RConexaoFirebird conexaoLoja(const QString &host, const QString &caminho, int limiteConexao)
{
    RConexaoFirebird c;
    c.HostFirebird = host + u':' + caminho;
    c.UsuarioFirebird = TestEnv::fbUser();
    c.SenhaFirebird = TestEnv::fbPassword();
    c.Limites.Conexao = limiteConexao;
    return c;
}

// A store connect on a thread of its own; done() once abrirLoja returned or threw.
class AberturaLoja
{
public:
    explicit AberturaLoja(RConexaoFirebird c)
        : m_thread([this, c] {
              TConexaoBanco conexao(QStringLiteral("aberturaLoja"));
              try {
                  m_aberta = conexao.abrirLoja(c);
              } catch (const std::exception &) {
                  m_falhou = true;
              }
              conexao.fechar();
              m_fim = true;
          })
    {
    }
    ~AberturaLoja() { m_thread.join(); }
    bool done() const { return m_fim; }
    bool falhou() const { return m_falhou; }

private:
    std::atomic<bool> m_fim{false}, m_aberta{false}, m_falhou{false};
    std::thread m_thread;
};

class ConexaoLoja : public ::testing::Test
{
protected:
    StoreDb m_loja;
};

} // namespace

// Connects to store servers run side by side: one whose server never answers neither holds back
// another store's connect nor has the other's socket cut when its own limit passes.
TEST_F(ConexaoLoja, AConnectThatGetsNoAnswerHoldsBackNoOtherConnectAndIsCutAloneAtItsLimit)
{
    ProxyTcp mudo(TestEnv::fbHost().toStdString(), 3050);
    ProxyTcp lento(TestEnv::fbHost().toStdString(), 3050);
    mudo.congelar(true); // accepts, relays nothing: the client waits for the server's first answer
    lento.congelar(true);
    const QString viaMudo = QStringLiteral("127.0.0.1/%1").arg(mudo.port());
    const QString viaLento = QStringLiteral("127.0.0.1/%1").arg(lento.port());

    AberturaLoja semResposta(conexaoLoja(viaLento, m_loja.path(), 120));
    ASSERT_TRUE(aguardar([&] { return lento.retidos() > 0; }, 30000));
    QElapsedTimer t;
    t.start();
    AberturaLoja limitada(conexaoLoja(viaMudo, m_loja.path(), 2));
    ASSERT_TRUE(aguardar([&] { return mudo.retidos() > 0; }, 30000));

    // A store that answers connects while both wait (one at a time, it would wait for the
    // 120 s connect to end).
    TConexaoBanco direta(QStringLiteral("direta"));
    EXPECT_TRUE(direta.abrirLoja(conexaoLoja(TestEnv::fbHost(), m_loja.path(), 60)));
    EXPECT_FALSE(semResposta.done());
    direta.fechar();

    // The 2 s limit cuts its own connect only.
    ASSERT_TRUE(aguardar([&] { return limitada.done(); }, 60000));
    EXPECT_TRUE(limitada.falhou());
    EXPECT_GE(t.elapsed(), 2000);
    EXPECT_FALSE(semResposta.done());

    lento.cortar();
    ASSERT_TRUE(aguardar([&] { return semResposta.done(); }, 60000));
    EXPECT_TRUE(semResposta.falhou());
}

// Connections opened at the same time each know their own socket: cancelling one cuts that one
// and leaves the others answering.
TEST_F(ConexaoLoja, ConnectionsOpenedTogetherAreEachCancelledAlone)
{
    constexpr int kConexoes = 6;
    const RConexaoFirebird c = conexaoLoja(TestEnv::fbHost(), m_loja.path(), 60);
    std::array<std::unique_ptr<TConexaoBanco>, kConexoes> conexoes;
    std::array<std::atomic<int>, kConexoes> estado{}; // 1 open, 2 answered, 3 failed, -1 not open
    std::atomic<bool> consultar{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kConexoes; ++i) {
        conexoes[i] = std::make_unique<TConexaoBanco>(QStringLiteral("juntas%1").arg(i));
        threads.emplace_back([&, i] {
            TConexaoBanco &conexao = *conexoes[i];
            try {
                conexao.abrirLoja(c);
            } catch (const std::exception &) {
                conexoes[i].reset();
                estado[i] = -1;
                return;
            }
            estado[i] = 1;
            while (!consultar)
                std::this_thread::yield();
            {
                QSqlQuery q(conexao.db());
                estado[i] =
                    q.exec(QStringLiteral("SELECT 1 FROM RDB$DATABASE")) && q.next() ? 2 : 3;
            }
            conexoes[i].reset(); // on the thread that opened it
        });
    }
    const bool abertas = aguardar(
        [&] {
            for (const auto &e : estado)
                if (e == 0)
                    return false;
            return true;
        },
        120000);
    if (abertas && estado[2] == 1)
        conexoes[2]->cancelar();
    consultar = true;
    for (auto &t : threads)
        t.join();
    ASSERT_TRUE(abertas);
    for (int i = 0; i < kConexoes; ++i)
        EXPECT_EQ(estado[i], i == 2 ? 3 : 2) << "connection " << i;
}

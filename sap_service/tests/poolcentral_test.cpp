#include "sap_service/poolcentral.h"
#include "sap_service/tests/sapfixture.h"

#include <atomic>
#include <optional>
#include <thread>

#include <gtest/gtest.h>

using namespace SapFixture;

namespace {

// A borrower on a thread of its own: asks for a place and keeps it until told to give it back.
class Tomador
{
public:
    Tomador(TPoolCentral &pool, int tamanho)
        : m_thread([this, &pool, tamanho](std::stop_token parada) {
              TPoolCentral::Vaga vaga = pool.emprestar(tamanho, parada);
              m_recebeu = bool(vaga);
              m_respondido = true;
              while (vaga && !m_devolver && !parada.stop_requested())
                  std::this_thread::yield();
          })
    {
    }
    bool respondido() const { return m_respondido; }
    bool recebeu() const { return m_recebeu; }
    void devolver() { m_devolver = true; }
    void parar() { m_thread.request_stop(); }

private:
    std::atomic<bool> m_respondido{false}, m_recebeu{false}, m_devolver{false};
    std::jthread m_thread;
};

} // namespace

TEST(PoolCentral, BorrowersBeyondTheSizeWaitTheirTurnInOrderAndStopsEndTheirWait)
{
    TPoolCentral pool;
    TPoolCentral::Vaga a = pool.emprestar(2);
    TPoolCentral::Vaga b = pool.emprestar(2);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(pool.emUso(), 2);

    // Two more wait, in the order they asked.
    Tomador primeiro(pool, 2);
    ASSERT_TRUE(aguardar([&] { return pool.aguardando() == 1; }, 10000));
    Tomador segundo(pool, 2);
    ASSERT_TRUE(aguardar([&] { return pool.aguardando() == 2; }, 10000));
    EXPECT_FALSE(primeiro.respondido());
    EXPECT_FALSE(segundo.respondido());

    // A place given back goes to the first, never to the second.
    a.devolver();
    ASSERT_TRUE(aguardar([&] { return primeiro.respondido(); }, 10000));
    EXPECT_TRUE(primeiro.recebeu());
    EXPECT_EQ(pool.aguardando(), 1);
    EXPECT_FALSE(segundo.respondido());
    EXPECT_EQ(pool.emUso(), 2);

    // The second's stop ends its wait without a place.
    segundo.parar();
    ASSERT_TRUE(aguardar([&] { return segundo.respondido(); }, 10000));
    EXPECT_FALSE(segundo.recebeu());
    EXPECT_EQ(pool.aguardando(), 0);
    EXPECT_EQ(pool.emUso(), 2);

    // Once the service stops, a waiting borrower and every later one get no place.
    Tomador terceiro(pool, 2);
    ASSERT_TRUE(aguardar([&] { return pool.aguardando() == 1; }, 10000));
    pool.encerrar();
    ASSERT_TRUE(aguardar([&] { return terceiro.respondido(); }, 10000));
    EXPECT_FALSE(terceiro.recebeu());
    primeiro.devolver();
    b.devolver();
    ASSERT_TRUE(aguardar([&] { return pool.emUso() == 0; }, 10000));
    EXPECT_FALSE(pool.emprestar(2));
}

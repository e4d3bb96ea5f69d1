#include "sap_service/poolcentral.h"
#include "sap_service/tests/sapfixture.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <QScopeGuard>

#include <gtest/gtest.h>

using namespace SapFixture;

// Places handed back go to the waiters in the order they asked, each waiter is served once, and
// none is left waiting while a place is free (a lost wake-up would leave the run waiting).
TEST(PoolCentralFila, PlacesGivenBackServeTheWaitersInTheOrderTheyAsked)
{
    constexpr int kTomadores = 12;
    TPoolCentral pool;
    TPoolCentral::Vaga unica = pool.emprestar(1);
    ASSERT_TRUE(unica);

    std::mutex ordemMutex;
    std::vector<int> ordem;
    std::vector<std::jthread> tomadores;
    const auto soltar = qScopeGuard([&] { pool.encerrar(); }); // a failed step ends the waits
    for (int i = 0; i < kTomadores; ++i) {
        tomadores.emplace_back([&, i] {
            TPoolCentral::Vaga vaga = pool.emprestar(1);
            std::lock_guard lock(ordemMutex);
            ordem.push_back(vaga ? i : -1);
        }); // the place is given back as the thread ends
        // Each asks only once the one before waits, so the order of the requests is known.
        ASSERT_TRUE(aguardar([&] { return pool.aguardando() == i + 1; }, 10000));
    }
    unica.devolver();
    for (auto &t : tomadores)
        t.join();
    std::vector<int> esperado(kTomadores);
    for (int i = 0; i < kTomadores; ++i)
        esperado[std::size_t(i)] = i;
    EXPECT_EQ(ordem, esperado);
    EXPECT_EQ(pool.emUso(), 0);
    EXPECT_EQ(pool.aguardando(), 0);
}

// A stopped request at the head of the queue passes its turn on: the request behind it gets the
// place that is free, and a request that arrives meanwhile waits behind the queue.
TEST(PoolCentralFila, AStoppedRequestPassesItsTurnToTheNext)
{
    TPoolCentral pool;
    TPoolCentral::Vaga x = pool.emprestar(2);
    TPoolCentral::Vaga y = pool.emprestar(2);
    std::stop_source pararPrimeiro;
    std::atomic<int> primeiro{0}, segundo{0}; // 0 waiting, 1 served, 2 refused
    std::jthread a([&] { primeiro = pool.emprestar(2, pararPrimeiro.get_token()) ? 1 : 2; });
    ASSERT_TRUE(aguardar([&] { return pool.aguardando() == 1; }, 10000));
    TPoolCentral::Vaga vagaSegundo;
    std::jthread b([&] {
        vagaSegundo = pool.emprestar(2);
        segundo = vagaSegundo ? 1 : 2;
    });
    const auto soltar = qScopeGuard([&] { pool.encerrar(); }); // a failed step ends the waits
    ASSERT_TRUE(aguardar([&] { return pool.aguardando() == 2; }, 10000));

    pararPrimeiro.request_stop();
    ASSERT_TRUE(aguardar([&] { return primeiro != 0; }, 10000));
    EXPECT_EQ(primeiro, 2);
    EXPECT_EQ(segundo, 0); // no place is free yet
    x.devolver();
    ASSERT_TRUE(aguardar([&] { return segundo != 0; }, 10000));
    EXPECT_EQ(segundo, 1);
    EXPECT_EQ(pool.emUso(), 2);
    b.join();
    vagaSegundo.devolver();
    y.devolver();
    EXPECT_EQ(pool.emUso(), 0);
}

// Many borrowers against few places: never more places taken than the size, every request served,
// none left waiting.
TEST(PoolCentralFila, ManyBorrowersNeverExceedTheSizeAndAllAreServed)
{
    constexpr int kTamanho = 3, kTomadores = 24, kVezes = 300;
    TPoolCentral pool;
    std::atomic<int> dentro{0}, pico{0}, servidos{0};
    {
        std::vector<std::jthread> tomadores;
        for (int i = 0; i < kTomadores; ++i)
            tomadores.emplace_back([&] {
                for (int v = 0; v < kVezes; ++v) {
                    TPoolCentral::Vaga vaga = pool.emprestar(kTamanho);
                    if (!vaga)
                        return;
                    const int agora = ++dentro;
                    int anterior = pico;
                    while (agora > anterior && !pico.compare_exchange_weak(anterior, agora)) {
                    }
                    ++servidos;
                    --dentro;
                }
            });
        // A lost wake-up leaves requests waiting while no place is taken.
        const bool terminou = aguardar([&] { return servidos == kTomadores * kVezes; }, 120000);
        if (!terminou)
            pool.encerrar(); // lets the threads end
        EXPECT_TRUE(terminou) << servidos << " served, " << pool.aguardando() << " waiting, "
                              << pool.emUso() << " in use";
    }
    EXPECT_LE(pico, kTamanho);
    EXPECT_EQ(pool.emUso(), 0);
    EXPECT_EQ(pool.aguardando(), 0);
}

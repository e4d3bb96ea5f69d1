// A POS-data worker attaches its store before its pass takes a central place: the wait for an
// attach turn holds no place and is not cut by the pass's bound, and an outage of both servers
// is still logged once per connection.
#include "sap_service/conexaobanco.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/passos.h"
#include "sap_service/poolcentral.h"
#include "sap_service/tests/proxytcp.h"
#include "sap_service/tests/sapfixture.h"
#include "sap_service/tests/vendaloja.h"
#include "sap_service/threadsintegracao.h"
#include "sap_service/vigia.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"
#include "testsupport/tcplisteners.h"
#include "testsupport/testenv.h"

#include <QSet>
#include <QTemporaryDir>
#include <QtCore/qtestsupport_core.h>

#include <atomic>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

using namespace SapFixture;

namespace {

constexpr int kLoja = 1041;

class AberturaLoja : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        limparVendasCentrais();
        sqlCentral(QStringLiteral("DROP TRIGGER IF EXISTS tr_teste ON ttransacao"));
    }
    void TearDown() override { sqlCentral(QStringLiteral("DELETE FROM tloja_sap")); }

    // The store row of kLoja, reaching its database at `host`.
    static void definirLoja(const QString &host)
    {
        sqlCentral(QStringLiteral("DELETE FROM tloja_sap; INSERT INTO tloja_sap (loja_sap_pk, "
                                  "loja_zemora_uk, host_servidor, ativa_transacao, tipo_extracao, "
                                  "assinatura) VALUES (%1, 41, '%2', 'S', 'F', 'a')")
                       .arg(kLoja)
                       .arg(host));
    }
    // Writes the settings (the central server at `central`) and loads them.
    void configurar(const QString &central, const QString &extra = QString())
    {
        escreverArquivo(
            m_dir.path() + "/ParametrosSistema.ini",
            (secaoOracle(central) + "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n" + extra)
                .toUtf8());
        if (m_parametros)
            m_parametros->carregarParametrosSistema();
        else
            m_parametros = parametrosDaPasta(m_dir.path());
    }
    // The service's own POS-data worker of kLoja, with a bound of `limite` on its passes.
    TThreadTransacaoLoja *iniciarWorker(std::chrono::milliseconds limite)
    {
        TWorkerHooks hooks = passosServico().transacao;
        hooks.limiteEspera = limite;
        m_worker = std::make_unique<TThreadTransacaoLoja>(
            kLoja, hooks, RAmbienteServico{m_parametros, m_log.escrita()});
        return m_worker.get();
    }
    static int copiadas()
    {
        return CentralDb::instance()
            .psql(QStringLiteral("SELECT count(*) FROM ttransacao WHERE numero_loja_uk = 41"))
            .trimmed()
            .toInt();
    }
    QStringList mensagens() const
    {
        QStringList r;
        for (const LogMemoria::Entrada &e : m_log.entradas())
            r << e.mensagem;
        return r;
    }

    QTemporaryDir m_dir;
    std::shared_ptr<TdtmParametros> m_parametros;
    LogMemoria m_log;
    std::unique_ptr<TThreadTransacaoLoja> m_worker; // destroyed first
};

} // namespace

// The only attach turn held elsewhere for longer than the pass's bound: the worker waits for it
// holding no central place, its bound does not cut that wait, and once the turn is free the pass
// attaches and copies the store's sales.
TEST_F(AberturaLoja, AWorkerWaitsForItsAttachTurnHoldingNoCentralPlaceAndUncutByItsBound)
{
    constexpr int kVendas = 3;
    StoreDb loja;
    for (int n = 1; n <= kVendas; ++n) {
        VendaLoja v = VendaLoja::cupom(n, 10 + n);
        v.loja = 41;
        v.gravar(loja);
    }
    definirLoja(loja.connectionString());
    configurar(conexaoOracle().HostOracle, "[Centralizador]\nAberturasLoja=1\n");
    const TPoolCentral &pool = m_parametros->pool();

    std::optional<TConexaoBanco::VezAbertura> vez(std::in_place, 1);
    ASSERT_TRUE(*vez);
    // The bound outlasts a wait the test sees through, and leaves the copy once the turn is free
    // ten times what a loaded machine needs.
    constexpr std::chrono::milliseconds kLimite(8000);
    iniciarWorker(kLimite);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return TConexaoBanco::VezAbertura::aguardando() == 1; }, 30000));
    EXPECT_EQ(pool.emUso(), 0) << "a central place held while waiting for the attach turn";

    // A watch of the pass's limit, started once the worker waits: when it passes, so did the
    // bound of a pass that counted this wait.
    std::atomic<bool> passou{false};
    TVigia relogio(kLimite, [&passou] { passou = true; });
    relogio.armar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return passou.load(); }, 30000));
    EXPECT_EQ(TConexaoBanco::VezAbertura::aguardando(), 1);
    EXPECT_EQ(pool.emUso(), 0);

    vez.reset();
    EXPECT_TRUE(QTest::qWaitFor([] { return copiadas() == kVendas; }, 60000)) << copiadas();
    m_worker.reset();
    EXPECT_TRUE(mensagens().isEmpty()) << m_log.texto().toStdString();
}

// Both servers down: the worker's passes log the store's outage (its attach, before the place)
// and then the central one, each once however many passes follow; once both are back, each
// return is logged once and the store's sale is copied.
TEST_F(AberturaLoja, BothServersDownAreLoggedOncePerConnectionStoreFirstAndOnceWhenBack)
{
    StoreDb loja;
    VendaLoja v = VendaLoja::cupom(1, 10);
    v.loja = 41;
    v.gravar(loja);
    // The store's port answers and closes at once: the probe connects, the attach fails; each
    // pass connects to it twice.
    ServidorFechaLogo semLoja;
    const QString lojaFora = QStringLiteral("127.0.0.1/%1:%2").arg(semLoja.port()).arg(loja.path());
    definirLoja(lojaFora);
    configurar(conexaoOracle().HostOracle);
    // The central server unreachable from now on; the store list loaded before is kept.
    const QString centralFora = QStringLiteral("127.0.0.1:1");
    configurar(centralFora);
    iniciarWorker(std::chrono::seconds(30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return semLoja.accepted() >= 8; }, 60000))
        << semLoja.accepted();

    const QString instancia = CentralDb::instance().name();
    QStringList m = mensagens();
    ASSERT_EQ(m.size(), 2) << m_log.texto().toStdString();
    EXPECT_TRUE(
        m[0].startsWith("Erro ao tentar conectar em: " + lojaFora + "\r\nMensagem de Erro: "))
        << m[0].toStdString();
    EXPECT_TRUE(m[1].startsWith("Erro ao tentar conectar em: " + centralFora + u'/' + instancia +
                                "\r\nMensagem de Erro: "))
        << m[1].toStdString();

    // Both mended by one reload.
    definirLoja(loja.connectionString());
    configurar(conexaoOracle().HostOracle);
    EXPECT_TRUE(QTest::qWaitFor([] { return copiadas() == 1; }, 60000)) << copiadas();
    m_worker.reset();
    m = mensagens();
    ASSERT_EQ(m.size(), 4) << m_log.texto().toStdString();
    EXPECT_EQ(QSet<QString>(m.begin() + 2, m.end()),
              (QSet<QString>{"Conexão restabelecida com: " + loja.connectionString(),
                             "Conexão restabelecida com: " + conexaoOracle().HostOracle + u'/' +
                                 instancia}));
}

// The only turn on the store's server held elsewhere: the attached worker waits for it holding no
// central place and uncut by its bound, and copies once it is given back. A turn on another
// server (the same server reached through another port) holds nothing back.
TEST_F(AberturaLoja, APassWaitsForATurnOnItsOwnStoreServerHoldingNoCentralPlaceAndUncut)
{
    constexpr int kVendas = 2;
    StoreDb loja, outra;
    for (StoreDb *db : {&loja, &outra})
        for (int n = 1; n <= kVendas; ++n) {
            VendaLoja v = VendaLoja::cupom(n, 10 + n);
            v.loja = 41;
            v.gravar(*db);
        }
    ProxyTcp outraPorta(TestEnv::fbHost().toStdString(), 3050);
    const QString direto = loja.connectionString();
    const QString pelaOutraPorta =
        QStringLiteral("%1/%2:%3").arg(TestEnv::fbHost()).arg(outraPorta.port()).arg(outra.path());
    ASSERT_NE(TConexaoBanco::chaveServidorLoja(direto),
              TConexaoBanco::chaveServidorLoja(pelaOutraPorta));
    definirLoja(direto);
    configurar(conexaoOracle().HostOracle, "[Centralizador]\nPassosServidorLoja=1\n");
    const TPoolCentral &pool = m_parametros->pool();
    TPoolCentral &passos = m_parametros->passosServidor(TConexaoBanco::chaveServidorLoja(direto));
    TPoolCentral::Vaga vez = passos.emprestar(1);
    ASSERT_TRUE(vez);

    // Through the other port the store is another server's: copied while this turn is held.
    definirLoja(pelaOutraPorta);
    m_parametros->carregarParametrosSistema();
    iniciarWorker(std::chrono::seconds(30));
    ASSERT_TRUE(QTest::qWaitFor([] { return copiadas() == kVendas; }, 60000)) << copiadas();
    m_worker.reset();
    EXPECT_GT(outraPorta.conexoes(), 0);
    limparVendasCentrais();

    definirLoja(direto);
    m_parametros->carregarParametrosSistema();
    // The bound outlasts a wait the test sees through, and leaves the copy of two sales once the
    // turn is given back ten times what a loaded machine needs.
    constexpr std::chrono::milliseconds kLimite(8000);
    iniciarWorker(kLimite);
    ASSERT_TRUE(QTest::qWaitFor([&] { return passos.aguardando() == 1; }, 30000));
    EXPECT_EQ(pool.emUso(), 0) << "a central place held while waiting for the server's turn";
    std::atomic<bool> passou{false};
    TVigia relogio(kLimite, [&passou] { passou = true; });
    relogio.armar();
    ASSERT_TRUE(QTest::qWaitFor([&] { return passou.load(); }, 30000));
    EXPECT_EQ(passos.aguardando(), 1);
    EXPECT_EQ(pool.emUso(), 0);
    EXPECT_EQ(copiadas(), 0);

    vez.devolver();
    EXPECT_TRUE(QTest::qWaitFor([] { return copiadas() == kVendas; }, 60000)) << copiadas();
    m_worker.reset();
    EXPECT_TRUE(mensagens().isEmpty()) << m_log.texto().toStdString();
}

// A stop ends the wait for the server's turn at once: the worker ends without a pass or an entry.
TEST_F(AberturaLoja, AStopEndsTheWaitForTheStoreServersTurn)
{
    StoreDb loja;
    VendaLoja v = VendaLoja::cupom(1, 10);
    v.loja = 41;
    v.gravar(loja);
    definirLoja(loja.connectionString());
    configurar(conexaoOracle().HostOracle, "[Centralizador]\nPassosServidorLoja=1\n");
    TPoolCentral &passos =
        m_parametros->passosServidor(TConexaoBanco::chaveServidorLoja(loja.connectionString()));
    const TPoolCentral::Vaga vez = passos.emprestar(1);
    ASSERT_TRUE(vez);

    TThreadTransacaoLoja *worker = iniciarWorker(std::chrono::seconds(30));
    ASSERT_TRUE(QTest::qWaitFor([&] { return passos.aguardando() == 1; }, 30000));
    worker->Terminate();
    EXPECT_TRUE(worker->waitFor(std::chrono::seconds(60)));
    EXPECT_EQ(passos.aguardando(), 0);
    EXPECT_EQ(copiadas(), 0);
    EXPECT_TRUE(mensagens().isEmpty()) << m_log.texto().toStdString();
}

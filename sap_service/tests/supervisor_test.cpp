#include "sap_service/conexaobanco.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/dtmsistema.h"
#include "sap_service/logarquivo.h"
#include "sap_service/tests/sapfixture.h"
#include "sap_service/threadsintegracao.h"
#include "testsupport/centraldb.h"
#include "testsupport/testroles.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <atomic>
#include <map>
#include <set>

#include <gtest/gtest.h>

#include <sys/syscall.h>

using namespace SapFixture;
using namespace std::chrono_literals;

namespace {

// Counts passes per worker name; a pass can throw, sleep in the server or ignore the stop.
struct Registro
{
    std::mutex mutex;
    std::map<QString, int> passos;
    std::map<QString, RDadosLoja> ultimaLoja;
    std::atomic<bool> lancar{false};
    std::atomic<bool> dormirNoServidor{false};
    std::atomic<bool> travar{false};           // ignores the stop until released
    std::atomic<bool> avancarAposCorte{false}; // one pass goes on after its bound cut it
    std::atomic<int> dentroDoPasso{0};
    std::atomic<int> errosLogados{0}; // failures the pass would log (not the cut's own)

    int contagem(const QString &nome)
    {
        std::lock_guard lock(mutex);
        return passos[nome];
    }
};
Registro *g_registro = nullptr;

class ModuloTeste : public TWorkerDataModule
{
public:
    explicit ModuloTeste(QString nome) : m_nome(std::move(nome)), m_conexao(m_nome) {}
    void closeDatabase() noexcept override { m_conexao.fechar(); }
    void cancelDatabase() noexcept override { m_conexao.cancelar(); }

    void passo(const TContextoPasso &ctx)
    {
        Registro &r = *g_registro;
        {
            std::lock_guard lock(r.mutex);
            ++r.passos[m_nome];
            r.ultimaLoja[m_nome] = ctx.DadosLoja;
        }
        if (r.lancar && m_nome.startsWith(u"Tran"))
            throw std::runtime_error("falha no passo");
        if (r.dormirNoServidor && m_nome.startsWith(u"RedZ")) {
            m_conexao.abrirCentral(conexaoOracle());
            QSqlQuery q(m_conexao.db());
            ++r.dentroDoPasso;
            if (!q.exec(QStringLiteral("SELECT pg_sleep(600)")) && !passoEncerrado())
                ++r.errosLogados;
            --r.dentroDoPasso;
        }
        if (m_nome.startsWith(u"Tran") && r.avancarAposCorte.exchange(false)) {
            m_conexao.abrirCentral(conexaoOracle());
            QSqlQuery q(m_conexao.db());
            q.exec(QStringLiteral("SELECT pg_sleep(600) -- corte"));
            avancou(); // a step forward once the cut ended the wait
        }
        if (r.travar && m_nome.startsWith(u"Tran")) {
            ++r.dentroDoPasso;
            while (r.travar)
                std::this_thread::sleep_for(5ms);
            --r.dentroDoPasso;
        }
    }

private:
    QString m_nome;
    TConexaoBanco m_conexao;
};

// Whether thread `tid` of this process sleeps in a wait with a time-out (a futex call whose
// time-out argument is set), as a worker does in its pause between passes.
bool emEsperaComPrazo(std::int32_t tid)
{
    const QList<QByteArray> chamada =
        lerArquivo(QStringLiteral("/proc/self/task/%1/syscall").arg(tid)).trimmed().split(' ');
    return chamada.size() > 4 && chamada[0] == QByteArray::number(SYS_futex) && chamada[4] != "0x0";
}

TWorkerHooks hooks(const QString &prefixo)
{
    TWorkerHooks h;
    h.criarDataModule = [prefixo](const TContextoPasso &ctx) {
        return std::make_unique<ModuloTeste>(ctx.Loja ? prefixo + QString::number(ctx.Loja)
                                                      : prefixo);
    };
    h.executarPasso = [](TWorkerDataModule &dm, const TContextoPasso &ctx) {
        static_cast<ModuloTeste &>(dm).passo(ctx);
    };
    return h;
}

class Supervisor : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        g_registro = &m_registro;
        sqlCentral(QStringLiteral("DELETE FROM tloja_sap"));
    }
    void TearDown() override
    {
        m_sistema.reset();
        m_parametros.reset();
        g_registro = nullptr;
    }

    void configurar(const QString &extra)
    {
        configurarParametros(m_dir.path(), secaoOracle() + extra, m_parametros);
    }
    void iniciarSistema()
    {
        TdtmSistema::Opcoes o;
        o.timer = false;
        o.pausaReinicio = 10ms;
        o.esperaParada = 3s;
        m_sistema = std::make_unique<TdtmSistema>(ambiente(), passos(), o);
        m_sistema->tmrAtualizaThreadsTimer();
    }
    static RPassosServico passos()
    {
        return {hooks(QStringLiteral("Tran")), hooks(QStringLiteral("RedZ")),
                hooks(QStringLiteral("ReducaoZRFC")), hooks(QStringLiteral("CadastroUsuarioRFC"))};
    }
    RAmbienteServico ambiente() const { return {m_parametros, m_log.escrita()}; }
    std::set<std::int32_t> lojasComThreads() const
    {
        std::set<std::int32_t> r;
        for (const RThreadsLoja &e : m_sistema->threadsLojas()) {
            EXPECT_TRUE(e.ThreadTransacaoLoja && e.ThreadReducaoZ);
            r.insert(e.Loja);
        }
        return r;
    }

    QTemporaryDir m_dir;
    Registro m_registro;
    std::shared_ptr<TdtmParametros> m_parametros;
    LogMemoria m_log;
    std::unique_ptr<TdtmSistema> m_sistema;
};

const char *const kDuasLojas =
    "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, ativa_reducaoz, assinatura) VALUES "
    "(1021, 21, 'S', 'a'), (1030, 30, 'N', 'b')";

} // namespace

TEST_F(Supervisor, FirstTickCreatesStoreWorkersAndTheTwoSendersThatRunByTheirSwitches)
{
    sqlCentral(QString::fromLatin1(kDuasLojas));
    configurar(QStringLiteral(
        "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=0\nAtivaReducaoZ=1\n"
        "IntervaloReducaoZ=0\n[Centralizador]\nAtivaReducaoZRFC=1\n"
        "IntervaloReducaoZRFC=0\nAtivaCadastroUsuario=0\nIntervaloCadastroUsuario=0\n"));
    iniciarSistema();
    EXPECT_EQ(lojasComThreads(), (std::set<std::int32_t>{1021, 1030}));
    ASSERT_TRUE(m_sistema->reducaoZRFC() && m_sistema->usuarioRFC());
    const RThreadsLoja e = m_sistema->BuscaThreadLoja(1021);
    EXPECT_EQ(e.ThreadTransacaoLoja->threadName(), QStringLiteral("Tran1021"));
    EXPECT_EQ(e.ThreadReducaoZ->threadName(), QStringLiteral("RedZ1021"));
    EXPECT_EQ(m_sistema->BuscaThreadLoja(4).Loja, 0);

    ASSERT_TRUE(aguardar(
        [&] {
            return m_registro.contagem("Tran1021") > 3 && m_registro.contagem("Tran1030") > 3 &&
                   m_registro.contagem("RedZ1021") > 3 && m_registro.contagem("ReducaoZRFC") > 3;
        },
        5000));
    // RedZ1030: the store's ATIVA_REDUCAOZ is 'N'; the user sender's switch is off.
    EXPECT_EQ(m_registro.contagem("RedZ1030"), 0);
    EXPECT_EQ(m_registro.contagem("CadastroUsuarioRFC"), 0);
    {
        std::lock_guard lock(m_registro.mutex);
        EXPECT_EQ(m_registro.ultimaLoja["RedZ1021"].NumeroZemora, 21);
    }
    // With [Loja] AtivaTransacao off the POS-data worker runs no pass (the store flag is not its
    // test).
    configurar(QStringLiteral("[Loja]\nAtivaTransacao=0\nIntervaloTransacao=0\n[Centralizador]\n"
                              "AtivaReducaoZRFC=1\nIntervaloReducaoZRFC=0\n"));
    const int antes = m_registro.contagem("Tran1021");
    // The day-close sender runs the same loop without a pause: while it runs a few more passes,
    // the POS-data worker goes round its loop as often.
    const int rfc = m_registro.contagem("ReducaoZRFC");
    ASSERT_TRUE(aguardar([&] { return m_registro.contagem("ReducaoZRFC") > rfc + 5; }, 30000));
    EXPECT_LE(m_registro.contagem("Tran1021"), antes + 1);
    m_sistema->monitorarThreads();
    EXPECT_EQ(m_sistema->BuscaThreadLoja(1021).ThreadTransacaoLoja, e.ThreadTransacaoLoja);
    EXPECT_EQ(m_sistema->BuscaThreadLoja(1021).ThreadTransacaoLoja->FMessage(),
              QStringLiteral("INIT"));
}

TEST_F(Supervisor, EmptyStoreListGivesOnlyTheTwoSenders)
{
    configurar(QString());
    iniciarSistema();
    EXPECT_TRUE(m_sistema->threadsLojas().isEmpty());
    EXPECT_TRUE(m_sistema->reducaoZRFC() && m_sistema->usuarioRFC());
    EXPECT_EQ(m_sistema->usuarioRFC()->threadName(), QStringLiteral("CadastroUsuarioRFC"));
}

TEST_F(Supervisor, AWorkerWhosePassThrowsIsDetectedAndAllWorkersAreReplaced)
{
    sqlCentral(QString::fromLatin1(kDuasLojas));
    configurar(QStringLiteral("[Loja]\nAtivaTransacao=1\nIntervaloTransacao=0\n"));
    m_registro.lancar = true;
    iniciarSistema();
    TThreadIntegracao *morta = m_sistema->BuscaThreadLoja(1021).ThreadTransacaoLoja;
    TThreadIntegracao *rfc = m_sistema->reducaoZRFC();
    ASSERT_TRUE(aguardar([&] { return morta->finished(); }, 60000));
    EXPECT_TRUE(morta->GetTerminated());
    EXPECT_EQ(morta->FMessage(), QStringLiteral("Unknown# falha no passo"));
    EXPECT_FALSE(rfc->GetTerminated());

    m_registro.lancar = false;
    m_sistema->tmrAtualizaThreadsTimer(); // atualizarThreads + monitorarThreads
    EXPECT_EQ(lojasComThreads(), (std::set<std::int32_t>{1021, 1030}));
    TThreadIntegracao *nova = m_sistema->BuscaThreadLoja(1021).ThreadTransacaoLoja;
    EXPECT_FALSE(nova->GetTerminated());
    EXPECT_EQ(nova->FMessage(), QStringLiteral("INIT"));
    EXPECT_TRUE(m_sistema->reducaoZRFC() != nullptr);
    const int antes = m_registro.contagem("Tran1021");
    EXPECT_TRUE(aguardar([&] { return m_registro.contagem("Tran1021") > antes; }, 60000));
}

TEST_F(Supervisor, AStoreAddedAfterTheReloadGetsWorkersWithoutTouchingTheOthers)
{
    sqlCentral(QString::fromLatin1(kDuasLojas));
    configurar(QString());
    iniciarSistema();
    const RThreadsLoja antes = m_sistema->BuscaThreadLoja(1021);

    sqlCentral(QStringLiteral(
        "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, assinatura) VALUES (1050, 50, 'c')"));
    m_sistema->tmrAtualizaThreadsTimer();
    EXPECT_EQ(lojasComThreads(), (std::set<std::int32_t>{1021, 1030})); // not reloaded yet
    m_parametros->carregarParametrosSistema();
    // A store removed from the table keeps its workers until a reload drops it from the list.
    sqlCentral(QStringLiteral("UPDATE tloja_sap SET assinatura = NULL WHERE loja_sap_pk = 1030"));
    m_sistema->tmrAtualizaThreadsTimer();
    EXPECT_EQ(lojasComThreads(), (std::set<std::int32_t>{1021, 1030, 1050}));
    EXPECT_EQ(m_sistema->BuscaThreadLoja(1021).ThreadTransacaoLoja, antes.ThreadTransacaoLoja);
    EXPECT_EQ(m_sistema->BuscaThreadLoja(1021).ThreadReducaoZ, antes.ThreadReducaoZ);
}

TEST_F(Supervisor, StopEndsAWorkerWaitingInALongQueryAndADayLongPause)
{
    sqlCentral(QString::fromLatin1(kDuasLojas));
    configurar(QStringLiteral(
        "[Loja]\nAtivaReducaoZ=1\nIntervaloReducaoZ=86400\nIntervaloTransacao=86400\n"));
    m_registro.dormirNoServidor = true;
    const bool abandonadasAntes = TdtmSistema::existemAbandonadas(); // by another test
    iniciarSistema();
    ASSERT_TRUE(aguardar([&] { return m_registro.dentroDoPasso.load() == 1; }, 60000));
    // The query runs in the server.
    ASSERT_TRUE(aguardar(
        [] {
            return TestRoles::psqlAsServico(
                       QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = "
                                      "current_database() AND state = 'active' AND query = 'SELECT "
                                      "pg_sleep(600)'"))
                       .trimmed() == "1";
        },
        30000));
    // Ended by the stop's cancel, not by the query (600 s): far above what a loaded machine
    // takes to cancel and join.
    const auto inicio = std::chrono::steady_clock::now();
    m_sistema.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 20s);
    EXPECT_EQ(m_registro.dentroDoPasso.load(), 0);
    EXPECT_EQ(m_registro.errosLogados.load(), 0); // the stop's cancel is no error of the pass
    EXPECT_EQ(TdtmSistema::existemAbandonadas(), abandonadasAntes);
    EXPECT_FALSE(m_log.texto().contains("foi abandonada")) << m_log.texto().toStdString();
}

TEST_F(Supervisor, APassCutByItsBoundStaysCutWhenItStepsForwardAfterwards)
{
    sqlCentral(QString::fromLatin1(kDuasLojas));
    configurar(QStringLiteral("[Loja]\nAtivaTransacao=1\nIntervaloTransacao=0\n"
                              "[Centralizador]\nLimiteResposta=1\n"));
    m_registro.avancarAposCorte = true;
    iniciarSistema();
    // Both stores' workers ran passes after the one that was cut.
    EXPECT_TRUE(aguardar(
        [&] {
            return m_registro.contagem(QStringLiteral("Tran1021")) > 2 &&
                   m_registro.contagem(QStringLiteral("Tran1030")) > 2;
        },
        30000));
    m_sistema.reset();
    EXPECT_EQ(m_log.texto().count("sem resposta do servidor"), 1) << m_log.texto().toStdString();
    // The server still sleeps in the statement whose client went away.
    TestRoles::psqlAsServico(
        QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
                       "current_database() AND query = 'SELECT pg_sleep(600) -- corte'"));
}

TEST_F(Supervisor, IntervalBeyondThirtyTwoBitMillisecondsDoesNotKillTheWorker)
{
    configurar(QStringLiteral(
        "[Centralizador]\nAtivaCadastroUsuario=1\nIntervaloCadastroUsuario=3000000\n"));
    iniciarSistema();
    ASSERT_TRUE(aguardar([&] { return m_registro.contagem("CadastroUsuarioRFC") == 1; }, 60000));
    // After its pass the worker sleeps in its pause (a wait with a time-out), still alive.
    const std::int32_t tid = m_sistema->usuarioRFC()->threadId();
    EXPECT_TRUE(aguardar([&] { return emEsperaComPrazo(tid); }, 30000));
    EXPECT_EQ(m_registro.contagem("CadastroUsuarioRFC"), 1);
    EXPECT_FALSE(m_sistema->usuarioRFC()->GetTerminated());
}

// It leaves one worker abandoned (ended, never freed) for the rest of the process.
TEST_F(Supervisor, ZAbandonedWorkerNeverRunsAPassBesideItsReplacement)
{
    sqlCentral(QStringLiteral(
        "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, assinatura) VALUES (1021, 21, 'a')"));
    configurar(QStringLiteral("[Loja]\nAtivaTransacao=1\nIntervaloTransacao=0\n[Centralizador]\n"
                              "AtivaReducaoZRFC=1\nIntervaloReducaoZRFC=0\n"));
    m_registro.travar = true;
    TdtmSistema::Opcoes o;
    o.timer = false;
    o.pausaReinicio = 10ms;
    o.esperaParada = 300ms;
    m_sistema = std::make_unique<TdtmSistema>(ambiente(), passos(), o);
    m_sistema->tmrAtualizaThreadsTimer();
    ASSERT_TRUE(aguardar([&] { return m_registro.dentroDoPasso.load() == 1; }, 60000));

    m_sistema->abortSystem(); // the hung worker is abandoned, logged
    EXPECT_TRUE(TdtmSistema::existemAbandonadas());
    EXPECT_TRUE(m_log.texto().contains("Tran1021 não terminou"));
    m_sistema->criarThreads();
    const int passos = m_registro.contagem("Tran1021");
    // The day-close sender runs the same loop without a pause: while it runs a few more passes,
    // the replacement goes round its loop as often, and waits for the guard each time.
    const int rfc = m_registro.contagem("ReducaoZRFC");
    ASSERT_TRUE(aguardar([&] { return m_registro.contagem("ReducaoZRFC") > rfc + 5; }, 30000));
    EXPECT_EQ(m_registro.contagem("Tran1021"), passos);
    m_registro.travar = false;
    EXPECT_TRUE(aguardar([&] { return m_registro.contagem("Tran1021") > passos + 2; }, 60000));
}

TEST_F(Supervisor, APauseEndsAtTheReloadThatShortensItsIntervalOrSwitchesItsPassOn)
{
    sqlCentral(QString::fromLatin1(kDuasLojas));
    struct Caso
    {
        const char *nome;
        QString antes, depois;
        QString worker;
        int passosAntes;
    };
    const Caso casos[] = {
        {"day-close interval shortened",
         QStringLiteral("[Loja]\nAtivaReducaoZ=1\nIntervaloReducaoZ=86400\n"),
         QStringLiteral("[Loja]\nAtivaReducaoZ=1\nIntervaloReducaoZ=1\n"),
         QStringLiteral("RedZ1021"), 1},
        {"POS-data switched on",
         QStringLiteral("[Loja]\nAtivaTransacao=0\nIntervaloTransacao=86400\n"),
         QStringLiteral("[Loja]\nAtivaTransacao=1\nIntervaloTransacao=86400\n"),
         QStringLiteral("Tran1021"), 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        m_sistema.reset();
        configurar(c.antes);
        iniciarSistema();
        const RThreadsLoja e = m_sistema->BuscaThreadLoja(1021);
        const TThreadIntegracao *t = c.worker.startsWith(u"RedZ")
                                         ? static_cast<TThreadIntegracao *>(e.ThreadReducaoZ)
                                         : e.ThreadTransacaoLoja;
        // The worker sleeps in its day-long pause after its first round.
        ASSERT_TRUE(
            aguardar([&] { return t->threadId() != 0 && emEsperaComPrazo(t->threadId()); }, 30000));
        ASSERT_EQ(m_registro.contagem(c.worker), c.passosAntes);
        configurar(c.depois);
        EXPECT_TRUE(aguardar([&] { return m_registro.contagem(c.worker) > c.passosAntes; }, 30000));
    }
}

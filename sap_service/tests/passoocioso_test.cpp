// A POS-data pass with nothing to copy, while central places are scarce: the store alone tells
// it, and the pass then takes no place.
#include "sap_service/dtmparametros.h"
#include "sap_service/poolcentral.h"
#include "sap_service/tests/transacaofixture.h"
#include "sap_service/threadsintegracao.h"

#include <QScopeGuard>

#include <atomic>

namespace {

QString hojeLoja()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The store rows of each flow, pending, and the statement that flags them copied.
struct LinhaPendente
{
    const char *nome;
    std::function<void(StoreDb &)> gravar;
    QString marcar;
};

QVector<LinhaPendente> linhasPendentes()
{
    auto venda = [](int numero, auto ajuste) {
        return [numero, ajuste](StoreDb &db) {
            VendaLoja v = VendaLoja::cupom(numero, 10);
            ajuste(v);
            v.gravar(db);
        };
    };
    auto isql = [](QString sql) { return [sql](StoreDb &db) { db.isql(sql); }; };
    return {
        {"sale", venda(1, [](VendaLoja &) {}),
         QStringLiteral("UPDATE TPED_PEDIDO_VENDA SET TPED_INTEGRADO = 'S';")},
        {"cancellation",
         venda(2,
               [](VendaLoja &v) {
                   v.integrado = QStringLiteral("S");
                   v.cancelada = true;
               }),
         QStringLiteral("UPDATE TPED_PEDIDOS_CANCELADOS SET TPED_INTEGRADO = 'S';")},
        {"item cancellation",
         venda(3,
               [](VendaLoja &v) {
                   v.integrado = QStringLiteral("S");
                   v.itensCancelados = v.itens;
               }),
         QStringLiteral("UPDATE TNOT_ITEM_CANCELADO SET TNOT_INTEGRADO = 'S';")},
        {"PDV data",
         isql(QStringLiteral("INSERT INTO TFIS_PDV_EVENTOS (TFIS_UNIDADE, TFIS_CNPJ, TFIS_CAIXA, "
                             "TFIS_MOVIMENTO, TFIS_SERIAL_VIRTUAL, TFIS_NFE_SERIE, "
                             "TFIS_NFE_MODELO) VALUES (21, '12345678000199', 2, '%1', 'SV2', "
                             "'1', '65');")
                  .arg(hojeLoja())),
         QStringLiteral("UPDATE TFIS_PDV_EVENTOS SET TFIS_INTEGRADO = 'S';")},
        {"NFC-e event",
         isql(QStringLiteral("INSERT INTO TFIS_EVENTO_NFCE (TFIS_UNIDADE_FK_PK, "
                             "TFIS_SERIAL_VECF_PK, TFIS_SERIE_NOTA_PK, TFIS_NUMERO_NOTA_PK, "
                             "TFIS_STATUS_SEFAZ_PK, TFIS_CHAVE_ACESSO, TFIS_CAIXA, TFIS_DATA, "
                             "TFIS_COO, TFIS_VERSAO_XML, TFIS_HORA) VALUES (21, 'SER001', '1', 7, "
                             "100, 'CH7', 2, '%1', 7, '4.00', '10:00:00');")
                  .arg(hojeLoja())),
         QStringLiteral("UPDATE TFIS_EVENTO_NFCE SET TFIS_INTEGRADO = 'S';")},
        {"non-fiscal operation",
         isql(QStringLiteral(
                  "INSERT INTO TLOG_OPERACOES_FISCAL (ID_SEQUENCIAL_QUARVEL, TLOG_SEQUENCIA_PK, "
                  "TLOG_NUMERO_CUPOM_PK, TLOG_CAIXA_FK_PK, TLOG_SERIAL_ECF_FK_PK, TLOG_DATA_PK, "
                  "TLOG_HORA_PK, TLOG_TIPO_OPER_PK, TLOG_VALOR) VALUES (1, 1, 500, 2, 'SER001', "
                  "'%1', '8:00', 'ABG', 12.5);")
                  .arg(hojeLoja())),
         QStringLiteral("UPDATE TLOG_OPERACOES_FISCAL SET TLOG_INTEGRADO = 'S';")},
    };
}

} // namespace

TEST_F(Transacao, APassIsNeededWhileAStoreRowOfAnyFlowIsPendingAndNotOnceItIsFlagged)
{
    configurar(QStringLiteral("[Centralizador]\nIteracoesReintegracao=100\n"));
    // The first pass runs whatever the store holds, and attaches it.
    EXPECT_TRUE(m_dm->passoNecessario(true));
    m_dm->executarPasso();
    ASSERT_TRUE(m_log.entradas().isEmpty());
    EXPECT_FALSE(m_dm->passoNecessario(true));

    for (const LinhaPendente &c : linhasPendentes()) {
        SCOPED_TRACE(c.nome);
        c.gravar(*m_loja);
        EXPECT_TRUE(m_dm->passoNecessario(true));
        m_loja->isql(c.marcar);
        EXPECT_FALSE(m_dm->passoNecessario(true));
    }

    // While places are plenty every pass runs.
    EXPECT_TRUE(m_dm->passoNecessario(false));

    // What a pass copies it flags: the pass after it has nothing to do.
    VendaLoja::gravar(*m_loja, {VendaLoja::cupom(20, 10), VendaLoja::cupom(21, 12)});
    m_loja->isql(QStringLiteral("UPDATE TFIS_PDV_EVENTOS SET TFIS_INTEGRADO = 'N';"
                                "UPDATE TLOG_OPERACOES_FISCAL SET TLOG_INTEGRADO = 'N';"));
    EXPECT_TRUE(m_dm->passoNecessario(true));
    m_dm->executarPasso();
    EXPECT_EQ(contar(QStringLiteral("ttransacao")), 2);
    EXPECT_EQ(contar(QStringLiteral("tfis_pdv_eventos")), 1);
    EXPECT_EQ(contar(QStringLiteral("toperacao_nfiscal")), 1);
    EXPECT_FALSE(m_dm->passoNecessario(true));
}

TEST_F(Transacao, ThePassAfterALoggedEntryTheReintegrationPassAndDatedExtractionAlwaysRun)
{
    configurar(QStringLiteral("[Centralizador]\nIteracoesReintegracao=3\n"));
    m_dm->executarPasso(); // the cycle's first pass
    // Idle passes count in the re-integration cycle: the third pass is the re-integration one.
    EXPECT_FALSE(m_dm->passoNecessario(true));
    EXPECT_TRUE(m_dm->passoNecessario(true));
    EXPECT_TRUE(m_dm->passoNecessario(true));
    m_dm->executarPasso(); // the re-integration pass; the cycle starts again
    ASSERT_TRUE(m_log.entradas().isEmpty());

    // The 'D' mode reads its dates whatever the flags.
    definirLoja(QStringLiteral("D"), m_loja->connectionString(),
                QStringLiteral("CURRENT_DATE, CURRENT_DATE"));
    EXPECT_TRUE(m_dm->passoNecessario(true));
    definirLoja(QStringLiteral("F"), m_loja->connectionString());
    EXPECT_FALSE(m_dm->passoNecessario(true));

    // A pass that logged an entry (a sale whose totals don't add up) is followed by a whole one.
    VendaLoja torta = VendaLoja::cupom(5, 10);
    torta.bruto = 99;
    torta.gravar(*m_loja);
    m_dm->executarPasso();
    ASSERT_FALSE(m_log.entradas().isEmpty());
    m_loja->isql(QStringLiteral("UPDATE TPED_PEDIDO_VENDA SET TPED_INTEGRADO = 'S';"));
    EXPECT_TRUE(m_dm->passoNecessario(true));
}

namespace {

// A worker's module whose pass counts, and which tells the worker whether a pass is needed.
class ModuloOcioso : public TWorkerDataModule
{
public:
    void closeDatabase() noexcept override {}
    void cancelDatabase() noexcept override {}
    bool passoNecessario(bool dispensavel) override
    {
        if (!dispensavel)
            return true;
        ++perguntas;
        return necessario;
    }
    QString servidorLoja() override { return servidor; }
    QString servidor; // set before the worker starts
    std::atomic<bool> necessario{false};
    std::atomic<int> perguntas{0}, passos{0};
};

} // namespace

// The worker lets its module skip a pass only while central places, or turns on the pass's store
// server, are scarce; an idle pass then neither waits nor runs, and a needed one waits its turn,
// holding no central place while it waits for the server's turn.
TEST(PassoOcioso, WhilePlacesOrTurnsAreScarceAnIdlePassTakesNoneAndANeededOneWaitsItsTurn)
{
    const QString servidor = QStringLiteral("loja.invalid:3050");
    const struct
    {
        const char *nome;
        const char *centralizador; // [Centralizador] settings
        bool turnos;               // the one turn on the server is held, else the one place
    } casos[] = {
        {"central place", "ConexoesCentral=1\n", false},
        {"turn on the store server", "PassosServidorLoja=1\n", true},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        escreverArquivo(dir.path() + "/ParametrosSistema.ini",
                        (secaoOracle() +
                         "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n"
                         "[Centralizador]\n" +
                         QString::fromLatin1(c.centralizador))
                            .toUtf8());
        TdtmParametros::Opcoes o;
        o.pasta = dir.path();
        o.timer = false;
        auto parametros = std::make_shared<TdtmParametros>(o);
        TPoolCentral &pool = parametros->pool();
        TPoolCentral &passos = parametros->passosServidor(servidor);
        TPoolCentral &escasso = c.turnos ? passos : pool;
        LogMemoria log;
        std::atomic<ModuloOcioso *> modulo{nullptr};
        TWorkerHooks hooks;
        hooks.criarDataModule = [&modulo, servidor](const TContextoPasso &) {
            auto m = std::make_unique<ModuloOcioso>();
            m->servidor = servidor;
            modulo = m.get();
            return std::unique_ptr<TWorkerDataModule>(std::move(m));
        };
        std::atomic<int> rodados{0}, turnosNoPasso{0};
        hooks.executarPasso = [&](TWorkerDataModule &, const TContextoPasso &) {
            turnosNoPasso = passos.emUso();
            ++rodados;
        };
        // A store of its own: its passes never meet another test's worker's guard.
        TThreadTransacaoLoja worker(1987, hooks, {parametros, log.escrita()});
        const auto fim = qScopeGuard([&] { escasso.encerrar(); }); // ends a wait for it

        // Free: the pass takes a turn and a place, never skipped.
        ASSERT_TRUE(aguardar([&] { return rodados >= 2; }, 30000));
        ASSERT_NE(modulo.load(), nullptr);
        EXPECT_EQ(modulo.load()->perguntas, 0);
        EXPECT_EQ(turnosNoPasso, 1);

        // The one held elsewhere: idle passes run no pass and never queue.
        TPoolCentral::Vaga vaga = escasso.emprestar(1);
        ASSERT_TRUE(vaga);
        const int rodadosAntes = rodados;
        ASSERT_TRUE(aguardar(
            [&] {
                EXPECT_EQ(pool.aguardando(), 0);
                EXPECT_EQ(passos.aguardando(), 0);
                return modulo.load()->perguntas >= 3;
            },
            30000));
        EXPECT_EQ(rodados, rodadosAntes);

        // A needed pass waits, and runs once it is given back.
        modulo.load()->necessario = true;
        ASSERT_TRUE(aguardar([&] { return escasso.aguardando() == 1; }, 30000));
        if (c.turnos) {
            EXPECT_EQ(pool.emUso(), 0) << "a central place held while waiting for the turn";
        }
        EXPECT_EQ(rodados, rodadosAntes);
        vaga.devolver();
        EXPECT_TRUE(aguardar([&] { return rodados > rodadosAntes; }, 30000));
    }
}

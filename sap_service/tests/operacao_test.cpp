// The daemon as operators meet it: killed mid-pass, two instances over the same stores, bad
// settings and store rows. Each test runs real daemons over real store databases, bounded in time.
#include "sap_service/conexaobanco.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/dtmreducaozloja.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/tests/operacaofixture.h"
#include "sap_service/tests/proxytcp.h"
#include "sap_service/tests/sapfixture.h"
#include "sap_service/tests/vendaloja.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"
#include "testsupport/testenv.h"
#include "testsupport/testroles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/syscall.h>

#include <gtest/gtest.h>

TEST_F(Operacao, KilledInThePassThenRestartedCopiesEverySaleExactlyOnce)
{
    constexpr int kVendas = 300, kRetida = kVendas / 2;
    StoreDb &db = loja(1021, 21, kVendas);
    // The pass is killed while the insert of the sale in the middle waits at a gate.
    Portao portao(4301);
    reterVenda(kRetida, 4301);
    Instancia &primeira = iniciar(ini(QStringLiteral("Producao")));
    ASSERT_TRUE(portao.aguardarEsperando(60000)) << "the pass never reached sale " << kRetida;
    const QList<qint64> retida = portao.esperando();
    primeira.proc.kill(); // SIGKILL
    ASSERT_TRUE(primeira.proc.waitForFinished(60000));
    const int copiadas = numero(QStringLiteral("SELECT count(*) FROM ttransacao"));
    ASSERT_GT(copiadas, 0);
    ASSERT_LT(copiadas, kVendas);

    // No store row is flagged without its central copy, and no central copy lacks its items.
    const std::set<int> central =
        numeros(QStringLiteral("SELECT numero_transacao_uk FROM ttransacao"));
    for (int n : marcadas(db))
        ASSERT_TRUE(central.count(n)) << "sale " << n << " flagged without its central copy";
    EXPECT_EQ(numero(QStringLiteral(
                  "SELECT count(*) FROM ttransacao t WHERE NOT EXISTS "
                  "(SELECT 1 FROM ttransacao_item i WHERE i.transacao_fk_uk = t.id_pk)")),
              0);

    // The dead daemon's insert, already sent, goes on once the gate opens (as a server does
    // with the last statement of a client that died); the restart begins after it ended.
    portao.liberar();
    for (qint64 pid : retida)
        EXPECT_TRUE(aguardar([&] { return !backendVivo(pid); }, 60000));
    iniciar(ini(QStringLiteral("Producao")));
    EXPECT_TRUE(aguardar([&] { return marcadas(db).size() == std::size_t(kVendas); }, 120000))
        << marcadas(db).size() << " flagged";
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao")), kVendas);
    EXPECT_EQ(numero(QStringLiteral("SELECT count(DISTINCT numero_transacao_uk) FROM ttransacao")),
              kVendas);
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao_item")), kVendas);
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao_recebimentos")), kVendas);
    m_instancias.erase(m_instancias.begin());
    pararTodos(m_instancias);
}

TEST_F(Operacao, TwoServicesOverTheSameStoresNeverDoubleASale)
{
    constexpr int kVendas = 150;
    StoreDb &a = loja(1021, 21, kVendas);
    StoreDb &b = loja(1030, 30, kVendas);
    iniciar(ini(QStringLiteral("Matriz")));
    iniciar(ini(QStringLiteral("Filial")));
    EXPECT_TRUE(aguardar(
        [&] { return marcadas(a).size() + marcadas(b).size() == std::size_t(2 * kVendas); },
        120000));
    // A whole pass of each daemon's two workers after every sale was flagged.
    EXPECT_TRUE(aguardarPassos(4, 1, 60000));
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao")), 2 * kVendas);
    EXPECT_EQ(numero(QStringLiteral(
                  "SELECT count(*) FROM (SELECT DISTINCT numero_loja_uk, numero_transacao_uk "
                  "FROM ttransacao) d")),
              2 * kVendas);
    // The losing insert of a race left nothing behind.
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao_item")), 2 * kVendas);
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao_recebimentos")), 2 * kVendas);
    pararTodos(m_instancias);
}

TEST_F(Operacao, TwoServicesOverAPartitionOfTheStoresEachCopyOnlyTheirOwn)
{
    constexpr int kVendas = 50;
    StoreDb &a = loja(1021, 21, kVendas);
    StoreDb &b = loja(1030, 30, kVendas);
    StoreDb &c = loja(1040, 40, kVendas); // no service named: served by both
    // Each central insert records the service whose connection made it.
    sqlCentral(
        QStringLiteral(
            "UPDATE tloja_sap SET nome_servico = 'Matriz' WHERE loja_sap_pk = 1021; "
            "UPDATE tloja_sap SET nome_servico = 'Filial' WHERE loja_sap_pk = 1030; "
            "DROP TABLE IF EXISTS teste_gravacao; "
            "CREATE TABLE teste_gravacao (loja integer, servico text); "
            "GRANT INSERT ON teste_gravacao TO %1; "
            "CREATE OR REPLACE FUNCTION f_teste() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "INSERT INTO teste_gravacao VALUES (NEW.numero_loja_uk, "
            "current_setting('application_name')); RETURN NEW; END $$; "
            "CREATE TRIGGER tr_teste AFTER INSERT ON ttransacao FOR EACH ROW EXECUTE FUNCTION "
            "f_teste()")
            .arg(TestRoles::servicoUser()));
    const auto limpar = qScopeGuard([] {
        sqlCentral(QStringLiteral(
            "DROP TRIGGER IF EXISTS tr_teste ON ttransacao; DROP TABLE teste_gravacao"));
    });
    const qint64 matriz = iniciar(ini(QStringLiteral("Matriz"))).proc.processId();
    const qint64 filial = iniciar(ini(QStringLiteral("Filial"))).proc.processId();
    EXPECT_TRUE(aguardar(
        [&] {
            return marcadas(a).size() + marcadas(b).size() + marcadas(c).size() ==
                   std::size_t(3 * kVendas);
        },
        120000));
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao")), 3 * kVendas);
    const auto servicos = [](int unidade) {
        return QString::fromUtf8(
                   CentralDb::instance()
                       .psql(QStringLiteral("SELECT string_agg(DISTINCT servico, ',' ORDER BY "
                                            "servico) FROM teste_gravacao WHERE loja = %1")
                                 .arg(unidade))
                       .trimmed())
            .toStdString();
    };
    EXPECT_EQ(servicos(21), "srvInterfaceSAP_Matriz");
    EXPECT_EQ(servicos(30), "srvInterfaceSAP_Filial");
    // Each service runs the workers of its own stores and of the shared one only.
    const std::set<QString> threadsMatriz = nomesThreads(matriz);
    const std::set<QString> threadsFilial = nomesThreads(filial);
    EXPECT_TRUE(threadsMatriz.count(QStringLiteral("Tran1021")));
    EXPECT_TRUE(threadsMatriz.count(QStringLiteral("Tran1040")));
    EXPECT_FALSE(threadsMatriz.count(QStringLiteral("Tran1030")));
    EXPECT_TRUE(threadsFilial.count(QStringLiteral("Tran1030")));
    EXPECT_TRUE(threadsFilial.count(QStringLiteral("Tran1040")));
    EXPECT_FALSE(threadsFilial.count(QStringLiteral("Tran1021")));
    pararTodos(m_instancias);
}

TEST_F(Operacao, TwentyStoresOfFiveHundredSalesReplicateConcurrentlyAndCompletely)
{
    constexpr int kLojas = 20, kVendas = 500;
    // The store databases, four at a time.
    std::vector<std::unique_ptr<StoreDb>> lojas(kLojas);
    std::vector<std::string> falhas(kLojas);
    for (int primeira = 0; primeira < kLojas; primeira += 4) {
        std::vector<std::thread> criacao;
        for (int n = primeira; n < std::min(primeira + 4, kLojas); ++n)
            criacao.emplace_back([&lojas, &falhas, n] {
                try {
                    lojas[n] = std::make_unique<StoreDb>();
                    QVector<VendaLoja> vendas;
                    for (int v = 1; v <= kVendas; ++v) {
                        vendas.append(VendaLoja::cupom(v, 10 + v % 7));
                        vendas.back().loja = 100 + n;
                    }
                    VendaLoja::gravar(*lojas[n], vendas);
                } catch (const std::exception &e) {
                    falhas[n] = e.what();
                }
            });
        for (auto &t : criacao)
            t.join();
    }
    for (const std::string &f : falhas)
        ASSERT_EQ(f, std::string());
    for (int n = 0; n < kLojas; ++n) {
        habilitar(QString::number(2000 + n), QString::number(100 + n),
                  u'\'' + lojas[n]->connectionString() + u'\'');
        m_lojas.push_back(std::move(lojas[n]));
    }

    // The stores are copied side by side, not one after the other: the inserts of sale 250 of
    // two stores wait at a gate at the same time (one after the other, only one ever would).
    Portao portao(4305);
    sqlCentral(QStringLiteral(
        "CREATE OR REPLACE FUNCTION f_teste() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN IF "
        "NEW.numero_transacao_uk = 250 AND NEW.numero_loja_uk IN (100, 101) THEN PERFORM "
        "pg_advisory_xact_lock(4305); END IF; RETURN NEW; END $$; CREATE TRIGGER tr_teste BEFORE "
        "INSERT ON ttransacao FOR EACH ROW EXECUTE FUNCTION f_teste()"));
    iniciar(ini(QStringLiteral("Carga")));
    EXPECT_TRUE(portao.aguardarEsperando(300000, 2)) << portao.esperando().size() << " waiting";
    portao.liberar();
    EXPECT_TRUE(aguardar(
        [&] {
            return numero(QStringLiteral("SELECT count(*) FROM ttransacao")) >= kLojas * kVendas;
        },
        300000))
        << numero(QStringLiteral("SELECT count(*) FROM ttransacao")) << " copied";
    EXPECT_TRUE(aguardar([&] { return todasMarcadas(kVendas); }, 120000));
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao")), kLojas * kVendas);
    EXPECT_EQ(numero(QStringLiteral(
                         "SELECT count(*) FROM (SELECT numero_loja_uk FROM ttransacao GROUP BY 1 "
                         "HAVING count(DISTINCT numero_transacao_uk) = %1) d")
                         .arg(kVendas)),
              kLojas);
    EXPECT_EQ(numero(QStringLiteral(
                  "SELECT count(*) FROM ttransacao t WHERE (SELECT count(*) FROM ttransacao_item i "
                  "WHERE i.transacao_fk_uk = t.id_pk) <> 1 OR (SELECT count(*) FROM "
                  "ttransacao_recebimentos r WHERE r.transacao_fk_uk = t.id_pk) <> 1")),
              0);
    pararTodos(m_instancias);
}

TEST_F(Operacao, BadSettingsAndStoreRowsAreSurvivedAndTheGoodStoreIsCopied)
{
    // Store rows with impossible hosts and null columns beside a good store.
    sqlCentral(QStringLiteral(
        "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, ativa_transacao, "
        "ativa_reducaoz, tipo_extracao, assinatura) VALUES "
        "(1, 1, NULL, NULL, NULL, NULL, 'x'), "
        "(2, 2, 'no-such-host.invalid/99999:/x.gdb', 'S', 'S', 'F', 'x'), "
        "(3, 3, '/:', 'S', 'S', 'Z', 'x'), "
        "(4, 4, '127.0.0.1/1:/nada.gdb', 'S', 'S', 'D', 'x')"));
    StoreDb &db = loja(1021, 21, 4);
    // A sale with nulls where values are expected: never a partial copy.
    db.isql(QStringLiteral(
        "UPDATE TPED_PEDIDO_VENDA SET TPED_VALOR_LIQUIDO_PEDIDO = NULL, TPED_HORA_PEDIDO = NULL "
        "WHERE TPED_NUMERO_PEDIDO_PK = 2;\n"
        "UPDATE TPED_PEDIDO_VENDA_ITEM SET TPED_QUANTIDADE = NULL, TPED_PRECO_VENDA = NULL "
        "WHERE TPED_NUMERO_PEDIDO_FK_PK = 3;"));
    // A store text longer than its central column (a store schema wider than ours).
    db.isql(
        QStringLiteral(
            "ALTER TABLE TPED_PEDIDO_VENDA ALTER TPED_OBSERVACAO TYPE VARCHAR(400);\nCOMMIT;\n"
            "UPDATE TPED_PEDIDO_VENDA SET TPED_OBSERVACAO = '%1' WHERE TPED_NUMERO_PEDIDO_PK = 4;")
            .arg(QString(300, u'x')));
    // Garbage, negative and huge intervals in the INI: each gives its default.
    QByteArray lixo;
    for (int i = 0; i < 4096; ++i)
        lixo.append(char((i * 7919) % 256));
    Instancia &i = iniciar(QString());
    escreverArquivo(i.dir.path() + "/ParametrosSistema.ini",
                    lixo + "\n" + ini(QStringLiteral("Producao")).toUtf8() +
                        "IntervaloReducaoZRFC=-5\nIntervaloCadastroUsuario=99999999999999\n[Loja]\n"
                        "IntervaloVale=-1\n");
    {
        TdtmParametros::Opcoes o;
        o.pasta = i.dir.path();
        o.timer = false;
        const TdtmParametros p(o);
        const auto c = p.parametros()->Centralizador;
        EXPECT_EQ(c.ReducaoZRFC.Intervalo, 30);
        EXPECT_EQ(c.CadastroUsuario.Intervalo, 30);
        EXPECT_EQ(c.Vale.Intervalo, 1);
        EXPECT_EQ(c.Transacao.Intervalo, 1);
        EXPECT_EQ(p.parametros()->Lojas.size(), 5);
    }
    // The running daemon reloads the new INI; the good store is copied, the service keeps running.
    EXPECT_TRUE(aguardar([&] { return marcadas(db).count(1); }, 30000));
    // Two more whole passes of the good store's worker (the others never reach the central
    // statements: their store servers cannot be reached).
    EXPECT_TRUE(aguardarPassos(1, 2, 60000));
    EXPECT_EQ(i.proc.state(), QProcess::Running);
    EXPECT_EQ(numero(QStringLiteral(
                  "SELECT count(*) FROM ttransacao t WHERE (SELECT count(*) FROM ttransacao_item i "
                  "WHERE i.transacao_fk_uk = t.id_pk) <> 1")),
              0);
    EXPECT_TRUE(numero(QStringLiteral(
                    "SELECT count(*) FROM ttransacao WHERE numero_transacao_uk = 1")) == 1);
    // The sales that cannot be copied are logged, stay pending in the store and leave nothing
    // in the central database.
    EXPECT_TRUE(
        aguardar([&] { return logCompleto(i.dir.path()).contains("value too long"); }, 30000))
        << logCompleto(i.dir.path()).toStdString();
    const QByteArray log = logCompleto(i.dir.path());
    EXPECT_TRUE(log.contains("#1 - Erro ao tentar enviar transação para o Oracle."));
    EXPECT_TRUE(log.contains("os totais não conferem"));
    EXPECT_EQ(numero(QStringLiteral(
                  "SELECT count(*) FROM ttransacao WHERE numero_transacao_uk IN (3, 4)")),
              0);
    EXPECT_EQ(marcadas(db), (std::set<int>{1}));
    pararTodos(m_instancias);
}

TEST_F(Operacao, AStoreThatNeverAnswersCostsOnlyItsProbeAndPassesResumeWhenItIsBack)
{
    ServidorMudo mudo;
    StoreDb &boa = loja(1021, 21, 40);
    habilitar(QStringLiteral("1022"), QStringLiteral("22"),
              QStringLiteral("'127.0.0.1/%1:/dbsrv.gdb'").arg(mudo.port()));
    Instancia &i = iniciar(ini(QStringLiteral("Producao")));
    // The daemon's other store is not held up by the dead one.
    EXPECT_TRUE(aguardar([&] { return marcadas(boa).size() == 40; }, 30000))
        << marcadas(boa).size();

    // One pass over the dead store: its 3 s probe (bounded, not the system's connect time-out)
    // runs out once; over a refused port: no probe runs out. Counted, not timed.
    ParametrosLocais locais(QStringLiteral("Teste"));
    TdtmParametros &parametros = locais.parametros;
    LogMemoria log;
    struct Caso
    {
        const char *nome;
        QString host;
        long sondasEsgotadas;
    };
    const Caso casos[] = {
        {"never answers", QStringLiteral("127.0.0.1/%1:/dbsrv.gdb").arg(mudo.port()), 1},
        {"refused", QStringLiteral("127.0.0.1/1:/dbsrv.gdb"), 0},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        sqlCentral(
            QStringLiteral("UPDATE tloja_sap SET host_servidor = '%1' WHERE loja_sap_pk = 1022")
                .arg(c.host));
        parametros.carregarParametrosSistema();
        TdtmTransacaoLoja dm(parametros, log.escrita());
        dm.setInfoLoja(1022, 90);
        const long antes = TdtmTransacaoLoja::sondasEsgotadas();
        dm.executarPasso();
        EXPECT_EQ(TdtmTransacaoLoja::sondasEsgotadas() - antes, c.sondasEsgotadas);
    }
    // Each unreachable server is logged once, when its outage starts.
    const QList<LogMemoria::Entrada> entradas = log.entradas();
    ASSERT_EQ(entradas.size(), int(std::size(casos))) << log.texto().toStdString();
    for (std::size_t n = 0; n < std::size(casos); ++n)
        EXPECT_TRUE(entradas[qsizetype(n)].mensagem.startsWith(
            "Erro ao tentar conectar em: " + casos[n].host +
            "\r\nMensagem de Erro: O servidor 127.0.0.1 não pôde ser alcançado"))
            << entradas[qsizetype(n)].mensagem.toStdString();

    // The store is back: the next pass copies its sales.
    auto volta = std::make_unique<StoreDb>();
    VendaLoja v = VendaLoja::cupom(7, 12);
    v.loja = 22;
    v.gravar(*volta);
    sqlCentral(QStringLiteral("UPDATE tloja_sap SET host_servidor = '%1' WHERE loja_sap_pk = 1022")
                   .arg(volta->connectionString()));
    parametros.carregarParametrosSistema();
    {
        TdtmTransacaoLoja dm(parametros, log.escrita());
        dm.setInfoLoja(1022, 91);
        dm.executarPasso();
    }
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao WHERE numero_loja_uk = 22")),
              1);
    m_lojas.push_back(std::move(volta));
    EXPECT_EQ(i.proc.state(), QProcess::Running);
    pararTodos(m_instancias);
}

// The daemon as operators meet it: killed mid-pass, two instances over the same stores, bad
// settings and store rows. Each test runs real daemons over real store databases, bounded in time.
#include "sap_service/conexaobanco.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/dtmreducaozloja.h"
#include "sap_service/dtmtransacaoloja.h"
#include "sap_service/logarquivo.h"
#include "sap_service/tests/proxytcp.h"
#include "sap_service/tests/sapfixture.h"
#include "sap_service/tests/vendaloja.h"
#include "testsupport/centraldb.h"
#include "testsupport/storedb.h"
#include "testsupport/testenv.h"
#include "testsupport/testroles.h"

#include <QDir>
#include <QElapsedTimer>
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

using namespace SapFixture;

namespace {

class Operacao : public ::testing::Test
{
protected:
    struct Instancia
    {
        QTemporaryDir dir;
        QProcess proc;
    };

    void SetUp() override
    {
        limparVendasCentrais();
        sqlCentral(
            QStringLiteral("DELETE FROM tloja_sap; DROP TRIGGER IF EXISTS tr_teste ON ttransacao"));
    }
    void TearDown() override
    {
        for (auto &i : m_instancias) {
            if (i->proc.state() != QProcess::NotRunning) {
                i->proc.kill();
                i->proc.waitForFinished();
            }
        }
        m_instancias.clear();
        m_lojas.clear();
        sqlCentral(QStringLiteral("DROP TRIGGER IF EXISTS tr_teste ON ttransacao"));
    }

    // A store database of `vendas` coupons (numbers 1..vendas) enabled in TLOJA_SAP.
    StoreDb &loja(int sap, int unidade, int vendas)
    {
        auto &db = m_lojas.emplace_back(std::make_unique<StoreDb>());
        QVector<VendaLoja> lote;
        for (int n = 1; n <= vendas; ++n) {
            VendaLoja v = VendaLoja::cupom(n, 10 + n % 7);
            v.loja = unidade;
            lote.append(v);
            if (lote.size() == 500 || n == vendas) {
                VendaLoja::gravar(*db, lote);
                lote.clear();
            }
        }
        habilitar(QString::number(sap), QString::number(unidade),
                  u'\'' + db->connectionString() + u'\'');
        return *db;
    }
    static void habilitar(const QString &sap, const QString &unidade, const QString &host)
    {
        sqlCentral(QStringLiteral("INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, "
                                  "host_servidor, ativa_transacao, "
                                  "tipo_extracao, assinatura) VALUES (%1, %2, %3, 'S', 'F', 'a')")
                       .arg(sap, unidade, host));
    }

    // `tempos`: the first tick, the supervisor's interval, the pause before a restart and the
    // reload interval, in ms.
    Instancia &iniciar(const QString &ini, const QString &tempos = QStringLiteral("100,500,50,300"))
    {
        auto &i = *m_instancias.emplace_back(std::make_unique<Instancia>());
        const QString exe = i.dir.path() + QStringLiteral("/ZemoraInterfaceSAP");
        EXPECT_TRUE(QFile::copy(QStringLiteral(ZEMORA_SAP_EXE), exe));
        escreverArquivo(i.dir.path() + "/ParametrosSistema.ini", ini.toUtf8());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ZEMORA_SAP_TIMINGS"), tempos);
        i.proc.setProcessEnvironment(env);
        i.proc.setProcessChannelMode(QProcess::MergedChannels);
        i.proc.start(exe, {});
        EXPECT_TRUE(i.proc.waitForStarted());
        return i;
    }
    static QString ini(const QString &nome)
    {
        return secaoOracle() +
               "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n[Centralizador]\nNomeServico=" +
               nome + u'\n';
    }

    static int numero(const QString &sql)
    {
        return CentralDb::instance().psql(sql).trimmed().toInt();
    }
    static std::set<int> numeros(const QString &sql)
    {
        std::set<int> r;
        for (const QByteArray &l : CentralDb::instance().psql(sql).split('\n'))
            if (!l.trimmed().isEmpty())
                r.insert(l.trimmed().toInt());
        return r;
    }
    // Sale numbers of a store flagged as copied.
    static std::set<int> marcadas(StoreDb &db)
    {
        std::set<int> r;
        const QString nome = QStringLiteral("marcadas_%1").arg(quintptr(&db));
        {
            QSqlDatabase c =
                QSqlDatabase::contains(nome) ? QSqlDatabase::database(nome) : db.open(nome);
            QSqlQuery q(c);
            q.exec(QStringLiteral(
                "SELECT TPED_NUMERO_PEDIDO_PK FROM TPED_PEDIDO_VENDA WHERE TPED_INTEGRADO = 'S'"));
            while (q.next())
                r.insert(q.value(0).toInt());
            c.commit(); // ends the read transaction: the next read sees new flags
        }
        return r;
    }
    // The central insert of sale `numero` waits at `portao` (a trigger takes its lock).
    static void reterVenda(int numero, qint64 portao)
    {
        sqlCentral(QStringLiteral(
                       "CREATE OR REPLACE FUNCTION f_teste() RETURNS trigger LANGUAGE plpgsql AS "
                       "$$ BEGIN IF NEW.numero_transacao_uk = %1 THEN PERFORM "
                       "pg_advisory_xact_lock(%2); END IF; RETURN NEW; END $$; "
                       "CREATE TRIGGER tr_teste BEFORE INSERT ON ttransacao FOR EACH ROW EXECUTE "
                       "FUNCTION f_teste()")
                       .arg(numero)
                       .arg(portao));
    }
    static void pararTodos(std::vector<std::unique_ptr<Instancia>> &instancias)
    {
        for (auto &i : instancias) {
            ::kill(pid_t(i->proc.processId()), SIGTERM);
            EXPECT_TRUE(i->proc.waitForFinished(10000));
            EXPECT_EQ(i->proc.exitCode(), 0) << i->proc.readAll().toStdString();
        }
    }

    std::vector<std::unique_ptr<StoreDb>> m_lojas;
    std::vector<std::unique_ptr<Instancia>> m_instancias;
};

// The central connections of process `pid`, as pg_stat_activity shows them: the backends whose
// client ports are the local ports of the process's sockets towards the central server.
int conexoesCentrais(qint64 pid)
{
    std::set<QByteArray> inodes;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(pid);
    for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::System | QDir::NoDotAndDotDot)) {
        const QString alvo = fd.symLinkTarget().isEmpty()
                                 ? QFile::symLinkTarget(fd.absoluteFilePath())
                                 : fd.symLinkTarget();
        if (alvo.contains(QLatin1String("socket:[")))
            inodes.insert(alvo.section(u'[', 1).section(u']', 0, 0).toUtf8());
    }
    QStringList portas;
    for (const char *tabela : {"tcp", "tcp6"}) {
        const QByteArray texto = lerArquivo(QStringLiteral("/proc/%1/net/%2").arg(pid).arg(tabela));
        for (const QByteArray &linha : texto.split('\n')) {
            const QList<QByteArray> c = linha.simplified().split(' ');
            if (c.size() < 10 || !inodes.count(c[9]))
                continue;
            bool ok = false;
            if (c[2].split(':').value(1).toInt(&ok, 16) == TestEnv::pgPort() && ok)
                portas << QString::number(c[1].split(':').value(1).toInt(nullptr, 16));
        }
    }
    if (portas.isEmpty())
        return 0;
    return TestRoles::psqlAsServico(
               QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE client_port IN (%1)")
                   .arg(portas.join(u',')))
        .trimmed()
        .toInt();
}

std::set<QString> nomesThreads(qint64 pid)
{
    std::set<QString> nomes;
    const QString task = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &t : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        nomes.insert(QString::fromUtf8(lerArquivo(task + u'/' + t + "/comm").trimmed()));
    return nomes;
}

// The threads of process `pid` whose names begin with `prefixo` and that sleep in a wait with a
// time-out (a futex call whose time-out argument is set), as a worker does in its pause.
int pausados(qint64 pid, const QString &prefixo)
{
    int n = 0;
    const QString task = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &t : QDir(task).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!QString::fromUtf8(lerArquivo(task + u'/' + t + "/comm")).startsWith(prefixo))
            continue;
        const QList<QByteArray> chamada =
            lerArquivo(task + u'/' + t + "/syscall").trimmed().split(' ');
        if (chamada.size() > 4 && chamada[0] == QByteArray::number(SYS_futex) &&
            chamada[4] != "0x0")
            ++n;
    }
    return n;
}

int numeroThreads(qint64 pid)
{
    return int(QDir(QStringLiteral("/proc/%1/task").arg(pid))
                   .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                   .size());
}

} // namespace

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
    ASSERT_TRUE(primeira.proc.waitForFinished(5000));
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
    EXPECT_TRUE(aguardar(
        [&] {
            for (const auto &l : m_lojas)
                if (marcadas(*l).size() != std::size_t(kVendas))
                    return false;
            return true;
        },
        120000));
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
    QElapsedTimer t;
    t.start();
    EXPECT_TRUE(aguardar([&] { return marcadas(boa).size() == 40; }, 30000))
        << marcadas(boa).size();

    // One pass over the dead store: its 3 s probe, no log entry; over a refused port: at once.
    QTemporaryDir dir;
    escreverArquivo(dir.path() + "/ParametrosSistema.ini", ini(QStringLiteral("Teste")).toUtf8());
    TdtmParametros::Opcoes o;
    o.pasta = dir.path();
    o.timer = false;
    TdtmParametros parametros(o);
    LogMemoria log;
    struct Caso
    {
        const char *nome;
        QString host;
        int minimoMs, maximoMs;
    };
    const Caso casos[] = {
        {"never answers", QStringLiteral("127.0.0.1/%1:/dbsrv.gdb").arg(mudo.port()), 2500, 6000},
        {"refused", QStringLiteral("127.0.0.1/1:/dbsrv.gdb"), 0, 1000},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        sqlCentral(
            QStringLiteral("UPDATE tloja_sap SET host_servidor = '%1' WHERE loja_sap_pk = 1022")
                .arg(c.host));
        parametros.carregarParametrosSistema();
        TdtmTransacaoLoja dm(parametros, log.escrita());
        dm.setInfoLoja(1022, 90);
        t.restart();
        dm.executarPasso();
        EXPECT_GE(t.elapsed(), c.minimoMs);
        EXPECT_LT(t.elapsed(), c.maximoMs);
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

TEST_F(Operacao, CentralConnectionsCutWhileWorkersRunAreReopenedWithoutLossOrDoubles)
{
    constexpr int kVendas = 300;
    ProxyTcp proxy(TestEnv::pgHost().toStdString(), TestEnv::pgPort());
    StoreDb &a = loja(1021, 21, kVendas);
    const QString viaProxy =
        QStringLiteral("[Oracle]\nHost=127.0.0.1:%1\nUsuario=%2\nSenha=%3\nInstance=%4\n")
            .arg(proxy.port())
            .arg(TestRoles::servicoUser(), TestRoles::servicoPassword(),
                 CentralDb::instance().name());
    // Cut while the insert of the sale in the middle waits at a gate.
    Portao portao(4302);
    reterVenda(kVendas / 2, 4302);
    iniciar(viaProxy + "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n");
    ASSERT_TRUE(portao.aguardarEsperando(60000)) << "the pass never reached the held sale";
    const int abertas = proxy.conexoes();
    proxy.cortar(); // mid-pass: the worker's and the configuration module's connections
    ASSERT_LT(numero(QStringLiteral("SELECT count(*) FROM ttransacao")), kVendas);
    portao.liberar();
    // Cut again once the daemon opened a connection anew.
    EXPECT_TRUE(aguardar([&] { return proxy.conexoes() > abertas; }, 60000));
    proxy.cortar();
    // A store added now is seen only if the configuration module reconnected.
    StoreDb &b = loja(1030, 30, 5);
    EXPECT_TRUE(aguardar(
        [&] { return marcadas(a).size() == std::size_t(kVendas) && marcadas(b).size() == 5; },
        120000))
        << marcadas(a).size() << "/" << marcadas(b).size();
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao")), kVendas + 5);
    EXPECT_EQ(numero(QStringLiteral(
                  "SELECT count(*) FROM (SELECT DISTINCT numero_loja_uk, numero_transacao_uk "
                  "FROM ttransacao) d")),
              kVendas + 5);
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao_item")), kVendas + 5);
    EXPECT_GT(proxy.conexoes(), 2);
    pararTodos(m_instancias);
}

TEST_F(Operacao, ACentralLinkFrozenPastTheBoundIsDroppedOnceAndSigtermStillEndsTheDaemon)
{
    constexpr int kVendas = 300;
    ProxyTcp proxy(TestEnv::pgHost().toStdString(), TestEnv::pgPort());
    StoreDb &a = loja(1021, 21, kVendas);
    const QString viaProxy =
        QStringLiteral("[Oracle]\nHost=127.0.0.1:%1\nUsuario=%2\nSenha=%3\nInstance=%4\n")
            .arg(proxy.port())
            .arg(TestRoles::servicoUser(), TestRoles::servicoPassword(),
                 CentralDb::instance().name());
    // Frozen while the insert of the sale in the middle waits at a gate.
    auto portao = std::make_unique<Portao>(4303);
    reterVenda(kVendas / 2, 4303);
    Instancia &i = iniciar(viaProxy + "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n"
                                      "[Centralizador]\nLimiteResposta=2\nLimiteConexao=2\n");
    ASSERT_TRUE(portao->aguardarEsperando(60000)) << "the pass never reached the held sale";
    proxy.congelar(true); // no reset, no data: only the bound ends the waits
    ASSERT_LT(numero(QStringLiteral("SELECT count(*) FROM ttransacao")), kVendas);
    // The bound (2 s) ends the pass.
    EXPECT_TRUE(aguardar(
        [&] { return logCompleto(i.dir.path()).contains("sem resposta do servidor"); }, 60000));
    portao.reset();
    proxy.congelar(false);
    EXPECT_TRUE(aguardar([&] { return marcadas(a).size() == std::size_t(kVendas); }, 120000))
        << marcadas(a).size();
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao")), kVendas);
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao_item")), kVendas);
    // Copying resumed in the same process; the cut pass left one entry.
    EXPECT_EQ(i.proc.state(), QProcess::Running);
    const QByteArray log = logCompleto(i.dir.path());
    EXPECT_EQ(log.count("sem resposta do servidor") + log.count("não respondeu"), 1) << log.data();
    EXPECT_EQ(log.count("Erro ao tentar enviar"), 0) << log.data();

    // Frozen again, with the worker blocked in a call (its pass waits for a table this test
    // holds): SIGTERM ends the daemon in time.
    QSqlDatabase tabela = CentralDb::instance().open(QStringLiteral("tabela"));
    {
        QSqlQuery q(tabela);
        ASSERT_TRUE(tabela.transaction());
        ASSERT_TRUE(q.exec(QStringLiteral("LOCK TABLE tfis_pdv_eventos IN ACCESS EXCLUSIVE MODE")));
        EXPECT_TRUE(aguardar(
            [&] {
                return q.exec(QStringLiteral("SELECT 1 FROM pg_locks WHERE relation = "
                                             "'tfis_pdv_eventos'::regclass AND NOT granted")) &&
                       q.next();
            },
            60000));
        q.finish();
    }
    proxy.congelar(true);
    QElapsedTimer t;
    t.start();
    ::kill(pid_t(i.proc.processId()), SIGTERM);
    EXPECT_TRUE(i.proc.waitForFinished(10000));
    EXPECT_LT(t.elapsed(), 5000);
    proxy.congelar(false);
    tabela.rollback();
    tabela = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("tabela"));
}

namespace {

// The messages of the entries in the log files under `pasta` whose names contain `arquivo`, in
// the order they were written.
QStringList mensagensLog(const QString &pasta, const QString &arquivo)
{
    QStringList mensagens;
    const QByteArray separador = QByteArray(100, '=') + "\r\n";
    for (const QString &nome : arquivosLog(pasta)) {
        if (!nome.contains(arquivo))
            continue;
        for (const QByteArray &entrada : lerArquivo(pasta + "/Log/" + nome).split('\n')) {
            if (entrada.startsWith("Mensagem: "))
                mensagens << QString::fromUtf8(entrada.mid(10)).trimmed();
            else if (!mensagens.isEmpty() && !entrada.startsWith("Data e Hora: ") &&
                     !entrada.startsWith("Tipo: ") && entrada + '\n' != separador &&
                     !entrada.trimmed().isEmpty())
                mensagens.last() += "\n" + QString::fromUtf8(entrada).trimmed();
        }
    }
    return mensagens;
}

} // namespace

TEST_F(Operacao, AFrozenLinkAcrossPassesAndACutEachLeaveOneEntryWhenLostAndOneWhenBack)
{
    constexpr int kVendas = 20;
    ProxyTcp proxy(TestEnv::pgHost().toStdString(), TestEnv::pgPort());
    StoreDb &a = loja(1021, 21, kVendas);
    const QString viaProxy =
        QStringLiteral("[Oracle]\nHost=127.0.0.1:%1\nUsuario=%2\nSenha=%3\nInstance=%4\n")
            .arg(proxy.port())
            .arg(TestRoles::servicoUser(), TestRoles::servicoPassword(),
                 CentralDb::instance().name());
    auto portao = std::make_unique<Portao>(4305);
    reterVenda(kVendas / 2, 4305);
    // The configuration is loaded once: every connection the proxy sees later is the worker's. A
    // connect ends at its own limit, well before the bound of a pass.
    Instancia &i = iniciar(viaProxy + "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n"
                                      "[Centralizador]\nLimiteResposta=8\nLimiteConexao=2\n",
                           QStringLiteral("100,500,50,3600000"));
    ASSERT_TRUE(portao->aguardarEsperando(60000)) << "the pass never reached the held sale";
    // Frozen mid-pass, then for several passes, each of which fails to connect.
    proxy.congelar(true);
    const int antes = proxy.conexoes();
    EXPECT_TRUE(aguardar([&] { return proxy.conexoes() >= antes + 3; }, 120000))
        << proxy.conexoes() - antes;
    portao.reset();
    proxy.congelar(false);
    EXPECT_TRUE(aguardar([&] { return marcadas(a).size() == std::size_t(kVendas); }, 120000))
        << marcadas(a).size();

    // Cut while the next sale's insert waits at a gate; the next pass connects at once.
    portao = std::make_unique<Portao>(4305);
    sqlCentral(QStringLiteral("DROP TRIGGER tr_teste ON ttransacao"));
    reterVenda(kVendas + 1, 4305);
    VendaLoja v = VendaLoja::cupom(kVendas + 1, 12);
    v.loja = 21;
    v.gravar(a);
    ASSERT_TRUE(portao->aguardarEsperando(60000))
        << "the pass never reached the held sale\n"
        << numero(QStringLiteral("SELECT count(*) FROM ttransacao")) << " central\n"
        << logCompleto(i.dir.path()).toStdString();
    proxy.cortar();
    portao.reset();
    EXPECT_TRUE(aguardar([&] { return marcadas(a).count(kVendas + 1) == 1; }, 120000));
    pararTodos(m_instancias);
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao")), kVendas + 1);

    // The worker's entries: each loss with its cause, each return.
    const QStringList mensagens = mensagensLog(i.dir.path(), QStringLiteral("_Loja1021_"));
    const QString volta = QStringLiteral("Conexão restabelecida com: 127.0.0.1:%1/%2")
                              .arg(proxy.port())
                              .arg(CentralDb::instance().name());
    ASSERT_EQ(mensagens.size(), 4) << mensagens.join(u'\n').toStdString();
    for (const int n : {0, 2}) {
        EXPECT_FALSE(mensagens[n].startsWith("Conexão restabelecida"))
            << mensagens[n].toStdString();
        // The cause: the server's words, or the bound the service gave it.
        EXPECT_TRUE(mensagens[n].contains("sem resposta do servidor") ||
                    mensagens[n]
                            .section(QStringLiteral("Mensagem de Erro: "), 1)
                            .section(u'\n', 0, 0)
                            .trimmed()
                            .size() > 5)
            << mensagens[n].toStdString();
    }
    EXPECT_EQ(mensagens[1], volta);
    EXPECT_EQ(mensagens[3], volta);
    EXPECT_EQ(i.proc.exitCode(), 0);
}

TEST_F(Operacao, SigtermDuringAFreezeEndsTheDaemonWithinFiveSecondsAndOpensNoConnection)
{
    ProxyTcp proxy(TestEnv::pgHost().toStdString(), TestEnv::pgPort());
    StoreDb &a = loja(1021, 21, 20);
    // The default limits (60 s for an answer, 10 s for a connect): only the stop ends the waits.
    Instancia &i =
        iniciar(QStringLiteral("[Oracle]\nHost=127.0.0.1:%1\nUsuario=%2\nSenha=%3\nInstance=%4\n")
                    .arg(proxy.port())
                    .arg(TestRoles::servicoUser(), TestRoles::servicoPassword(),
                         CentralDb::instance().name()) +
                "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n");
    ASSERT_TRUE(aguardar([&] { return marcadas(a).size() == 20; }, 60000));
    // The worker blocked in a call on the central database (its pass waits for a table this test
    // holds), then the link frozen: the reload (every 300 ms) waits on it as well.
    QSqlDatabase tabela = CentralDb::instance().open(QStringLiteral("tabelaCongelada"));
    const auto fechar = qScopeGuard([&] {
        tabela.rollback();
        tabela = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("tabelaCongelada"));
    });
    {
        QSqlQuery q(tabela);
        ASSERT_TRUE(tabela.transaction());
        ASSERT_TRUE(q.exec(QStringLiteral("LOCK TABLE tfis_pdv_eventos IN ACCESS EXCLUSIVE MODE")));
        ASSERT_TRUE(aguardar(
            [&] {
                return q.exec(QStringLiteral("SELECT 1 FROM pg_locks WHERE relation = "
                                             "'tfis_pdv_eventos'::regclass AND NOT granted")) &&
                       q.next();
            },
            60000));
        q.finish();
    }
    proxy.congelar(true);
    // The next reload (every 300 ms) sends its query or opens its connection into the frozen
    // link, and waits there.
    ASSERT_TRUE(aguardar([&] { return proxy.retidos() > 0; }, 60000));
    QElapsedTimer t;
    t.start();
    const int aoParar = proxy.conexoes();
    ::kill(pid_t(i.proc.processId()), SIGTERM);
    EXPECT_TRUE(i.proc.waitForFinished(10000));
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_EQ(i.proc.exitCode(), 0);
    EXPECT_EQ(proxy.conexoes(), aoParar); // nothing connected once the stop began
    proxy.congelar(false);
}

TEST_F(Operacao, MoreStoresThanCentralConnectionsAllCompleteWithinTheBound)
{
    constexpr int kLojas = 10, kVendas = 30, kConexoes = 3;
    for (int n = 0; n < kLojas; ++n)
        loja(2100 + n, 100 + n, kVendas);
    Instancia &i = iniciar(ini(QStringLiteral("Pool")) +
                           QStringLiteral("ConexoesCentral=%1\n").arg(kConexoes));
    // The daemon's central connections, sampled while the stores are copied.
    int pico = 0;
    EXPECT_TRUE(aguardar(
        [&] {
            pico =
                std::max(pico, numero(QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE "
                                                     "application_name = 'srvInterfaceSAP_Pool'")));
            for (const auto &l : m_lojas)
                if (marcadas(*l).size() != std::size_t(kVendas))
                    return false;
            return true;
        },
        180000));
    EXPECT_EQ(numero(QStringLiteral("SELECT count(*) FROM ttransacao")), kLojas * kVendas);
    EXPECT_GE(pico, 1);
    EXPECT_LE(pico, kConexoes);
    // The passes waited their turn: none failed.
    const QByteArray log = logCompleto(i.dir.path());
    EXPECT_EQ(log.count("Erro"), 0) << log.data();
    pararTodos(m_instancias);
}

TEST_F(Operacao, AStoreOutageIsLoggedOnceWhenItStartsAndOnceWhenItIsOverWhateverThePasses)
{
    QString fbHost, caminho;
    int fbPorta = 0;
    auto volta = std::make_unique<StoreDb>();
    TConexaoBanco::separarHostServidor(volta->connectionString(), &fbHost, &fbPorta, &caminho);
    struct Caso
    {
        const char *nome;
        int sap;
        QString host;
    };
    const Caso casos[] = {
        {"wrong path", 1031, fbHost + QStringLiteral(":/nao/existe/dbsrv.gdb")},
        {"unreachable port", 1032, QStringLiteral("127.0.0.1/1:/dbsrv.gdb")},
    };
    for (const Caso &c : casos)
        habilitar(QString::number(c.sap), QString::number(c.sap - 1000), u'\'' + c.host + u'\'');
    QTemporaryDir dir;
    escreverArquivo(dir.path() + "/ParametrosSistema.ini", ini(QStringLiteral("Teste")).toUtf8());
    TdtmParametros::Opcoes o;
    o.pasta = dir.path();
    o.timer = false;
    TdtmParametros parametros(o);
    LogMemoria log;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        // Both workers of the store, 30 passes each, then the store is mended.
        TdtmTransacaoLoja tran(parametros, log.escrita());
        tran.setInfoLoja(c.sap, 90);
        TdtmReducaoZLoja redz(parametros, 91, c.sap, log.escrita());
        for (int passo = 0; passo < 30; ++passo) {
            tran.executarPasso();
            EXPECT_FALSE(redz.AbrirConexoes());
        }
        sqlCentral(
            QStringLiteral("UPDATE tloja_sap SET host_servidor = '%1' WHERE loja_sap_pk = %2")
                .arg(volta->connectionString())
                .arg(c.sap));
        parametros.carregarParametrosSistema();
        for (int passo = 0; passo < 3; ++passo) {
            tran.executarPasso();
            EXPECT_TRUE(redz.AbrirConexoes());
        }
        QStringList mensagens;
        for (const LogMemoria::Entrada &e : log.entradas())
            if (e.loja == c.sap)
                mensagens << e.mensagem;
        ASSERT_EQ(mensagens.size(), 2) << log.texto().toStdString();
        // The store's database text names its path once.
        EXPECT_TRUE(mensagens[0].startsWith("Erro ao tentar conectar em: " + c.host +
                                            "\r\nMensagem de Erro: "))
            << mensagens[0].toStdString();
        EXPECT_GT(mensagens[0].section(QStringLiteral("Mensagem de Erro: "), 1).trimmed().size(), 5)
            << mensagens[0].toStdString();
        EXPECT_EQ(mensagens[1], "Conexão restabelecida com: " + volta->connectionString());
    }
}

TEST_F(Operacao, ACentralOutageIsLoggedOncePerConnectionWhenItStartsAndWhenItIsOver)
{
    loja(1021, 21, 0);
    QTemporaryDir dir;
    const QString arquivo = dir.path() + "/ParametrosSistema.ini";
    escreverArquivo(arquivo, ini(QStringLiteral("Teste")).toUtf8());
    TdtmParametros::Opcoes o;
    o.pasta = dir.path();
    o.timer = false;
    TdtmParametros parametros(o);
    LogMemoria log;
    TdtmTransacaoLoja tran(parametros, log.escrita());
    tran.setInfoLoja(1021, 90);
    TdtmReducaoZLoja redz(parametros, 91, 1021, log.escrita());
    ASSERT_TRUE(tran.abrirConexoes());
    ASSERT_TRUE(redz.AbrirConexoes());
    // The central server can no longer be reached: its address now leads nowhere.
    const QString fora = QStringLiteral("127.0.0.1:1");
    escreverArquivo(
        arquivo, ini(QStringLiteral("Teste")).replace(conexaoOracle().HostOracle, fora).toUtf8());
    parametros.carregarParametrosSistema();
    for (int passo = 0; passo < 30; ++passo) {
        tran.executarPasso();
        EXPECT_FALSE(redz.AbrirConexoes());
    }
    escreverArquivo(arquivo, ini(QStringLiteral("Teste")).toUtf8());
    parametros.carregarParametrosSistema();
    for (int passo = 0; passo < 3; ++passo) {
        tran.executarPasso();
        EXPECT_TRUE(redz.AbrirConexoes());
    }
    for (const int thread : {90, 91}) {
        SCOPED_TRACE(thread);
        QStringList mensagens;
        for (const LogMemoria::Entrada &e : log.entradas())
            if (e.thread == thread)
                mensagens << e.mensagem;
        ASSERT_EQ(mensagens.size(), 2) << log.texto().toStdString();
        const QString servidor = fora + u'/' + conexaoOracle().InstanceOracle;
        EXPECT_TRUE(mensagens[0].startsWith("Erro ao tentar conectar em: " + servidor +
                                            "\r\nMensagem de Erro: "))
            << mensagens[0].toStdString();
        EXPECT_GT(mensagens[0].section(QStringLiteral("Mensagem de Erro: "), 1).trimmed().size(),
                  5);
        EXPECT_EQ(mensagens[1], "Conexão restabelecida com: " + conexaoOracle().HostOracle + u'/' +
                                    conexaoOracle().InstanceOracle);
    }
}

TEST_F(Operacao, ABadIniLeavesTheDaemonCopyingWithItsLastGoodSettingsAndEachFaultLoggedOnce)
{
    StoreDb &db = loja(1021, 21, 1);
    Instancia &i = iniciar(ini(QStringLiteral("Producao")));
    ASSERT_TRUE(aguardar([&] { return marcadas(db).count(1); }, 30000))
        << logCompleto(i.dir.path()).toStdString();
    // Every change of the file is one rename, so that no reload reads it half-written.
    const QString arquivo = i.dir.path() + "/ParametrosSistema.ini";
    const QString outro = i.dir.path() + "/outro";
    const auto trocar = [&] {
        ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(outro).constData(), AT_FDCWD,
                              QFile::encodeName(arquivo).constData(), RENAME_EXCHANGE),
                  0)
            << std::strerror(errno);
    };
    const auto substituir = [&](const QString &texto) {
        escreverArquivo(outro, texto.toUtf8());
        ASSERT_EQ(
            ::rename(QFile::encodeName(outro).constData(), QFile::encodeName(arquivo).constData()),
            0);
    };
    struct Caso
    {
        const char *nome;
        std::function<void()> escrever;
        QByteArray entrada;
    };
    const Caso casos[] = {
        {"unreadable",
         [&] {
             QDir().mkpath(outro);
             trocar(); // a folder where the file was
             QFile::remove(outro);
         },
         "o arquivo não pode ser lido"},
        {"without [Loja]",
         [&] {
             escreverArquivo(i.dir.path() + "/novo",
                             (secaoOracle() + "[Centralizador]\nNomeServico=Producao\n").toUtf8());
             ::rename(QFile::encodeName(i.dir.path() + "/novo").constData(),
                      QFile::encodeName(outro).constData());
             trocar();
             QDir().rmdir(outro);
         },
         "seção [Loja] ausente"},
        {"interval not a number",
         [&] {
             substituir(ini(QStringLiteral("Producao"))
                            .replace("IntervaloTransacao=1", "IntervaloTransacao=um"));
         },
         "seção [Loja], chave IntervaloTransacao: \"um\" não é um número inteiro"},
        {"good again", [&] { substituir(ini(QStringLiteral("Producao"))); }, "lido sem erros"},
    };
    int venda = 1;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        c.escrever();
        ASSERT_TRUE(aguardar([&] { return logCompleto(i.dir.path()).contains(c.entrada); }, 30000))
            << logCompleto(i.dir.path()).toStdString();
        VendaLoja v = VendaLoja::cupom(++venda, 12);
        v.gravar(db);
        EXPECT_TRUE(aguardar([&] { return marcadas(db).count(venda); }, 30000));
    }
    pararTodos(m_instancias);
    const QByteArray log = logCompleto(i.dir.path());
    EXPECT_EQ(log.count("Erro no arquivo de configuração"), 3) << log.toStdString();
    for (const Caso &c : casos)
        EXPECT_EQ(log.count(c.entrada), 1) << c.nome;
}

TEST_F(Operacao, StoresAddedAndRemovedLeaveTheDaemonsThreadsAndCentralConnectionsWhereTheyWere)
{
    StoreDb &db = loja(1021, 21, 1);
    Instancia &i = iniciar(ini(QStringLiteral("Producao")));
    ASSERT_TRUE(aguardar([&] { return marcadas(db).count(1); }, 30000))
        << logCompleto(i.dir.path()).toStdString();
    const qint64 pid = i.proc.processId();
    const int threads = numeroThreads(pid);
    // A central connection is held only for a pass or a load, which gives its place in the
    // service's bound back: at most one each for the reload, the two workers of the store that
    // stays and the two senders.
    constexpr int kProprias = 5;
    // 20 stores whose servers refuse, switched off: their workers go round their loops and
    // open no connection.
    sqlCentral(QStringLiteral(
        "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, ativa_transacao, "
        "tipo_extracao, assinatura) SELECT g, g, '127.0.0.1/1:/dbsrv.gdb', 'N', 'F', 'a' "
        "FROM generate_series(3001, 3020) g"));
    int pico = 0;
    EXPECT_TRUE(aguardar(
        [&] {
            pico = std::max(pico, conexoesCentrais(pid));
            return pausados(pid, QStringLiteral("Tran30")) == 20;
        },
        60000))
        << pausados(pid, QStringLiteral("Tran30"));
    EXPECT_LE(pico, kProprias);
    // Switched on, each POS-data worker's pass opens its central connection, then meets its
    // store, whose outage it logs once.
    sqlCentral(
        QStringLiteral("UPDATE tloja_sap SET ativa_transacao = 'S' WHERE loja_sap_pk > 3000"));
    const auto falhas = [&] {
        return logCompleto(i.dir.path())
            .count("Erro ao tentar conectar em: 127.0.0.1/1:/dbsrv.gdb");
    };
    EXPECT_TRUE(
        aguardar([&] { return numeroThreads(pid) >= threads + 40 && falhas() == 20; }, 60000))
        << numeroThreads(pid) << " threads, " << falhas() << " stores logged";
    sqlCentral(QStringLiteral("DELETE FROM tloja_sap WHERE loja_sap_pk > 3000"));
    EXPECT_TRUE(aguardar(
        [&] { return numeroThreads(pid) == threads && conexoesCentrais(pid) <= kProprias; }, 60000))
        << numeroThreads(pid) << " threads (" << threads << " before), " << conexoesCentrais(pid)
        << " connections";
    // Listed again, a store gets new workers.
    sqlCentral(QStringLiteral(
        "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, ativa_transacao, "
        "tipo_extracao, assinatura) VALUES (3001, 3001, '127.0.0.1/1:/dbsrv.gdb', 'S', 'F', 'a')"));
    EXPECT_TRUE(
        aguardar([&] { return nomesThreads(pid).count(QStringLiteral("Tran3001")) == 1; }, 60000));
    // The store that stayed copies on.
    VendaLoja v = VendaLoja::cupom(2, 12);
    v.gravar(db);
    EXPECT_TRUE(aguardar([&] { return marcadas(db).count(2); }, 30000));
    pararTodos(m_instancias);
}

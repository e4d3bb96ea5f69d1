// The daemon over central and store links that are cut, frozen or refused, over a bound on its
// central connections, and over settings and store lists that change while it runs.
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

TEST_F(Operacao, CentralConnectionsCutWhileWorkersRunAreReopenedWithoutLossOrDoubles)
{
    constexpr int kVendas = 300;
    ProxyTcp proxy(TestEnv::pgHost().toStdString(), TestEnv::pgPort());
    StoreDb &a = loja(1021, 21, kVendas);
    const QString viaProxy = secaoOracle(QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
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
    const QString viaProxy = secaoOracle(QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
    // Frozen while the insert of the sale in the middle waits at a gate.
    auto portao = std::make_unique<Portao>(4303);
    reterVenda(kVendas / 2, 4303);
    // The bound is wide enough for a store attach on a loaded machine: only the freeze overruns it.
    Instancia &i = iniciar(viaProxy + "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n"
                                      "[Centralizador]\nLimiteResposta=10\nLimiteConexao=2\n");
    ASSERT_TRUE(portao->aguardarEsperando(60000)) << "the pass never reached the held sale";
    proxy.congelar(true); // no reset, no data: only the bound ends the waits
    ASSERT_LT(numero(QStringLiteral("SELECT count(*) FROM ttransacao")), kVendas);
    // The bound (10 s) ends the pass.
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
    // holds): SIGTERM ends the daemon, without waiting for the call. Told by the events, not by
    // the clock: a stop that waited would end only when the bound cut the pass, which logs the
    // cut; the limit of the wait is ten times what a loaded machine takes to stop.
    QSqlDatabase tabela = CentralDb::instance().open(QStringLiteral("tabela"));
    EXPECT_TRUE(travarEventos(tabela, 1, 60000));
    proxy.congelar(true);
    ::kill(pid_t(i.proc.processId()), SIGTERM);
    EXPECT_TRUE(i.proc.waitForFinished(60000));
    EXPECT_EQ(i.proc.exitCode(), 0);
    const QByteArray aoParar = logCompleto(i.dir.path());
    EXPECT_EQ(aoParar.count("sem resposta do servidor") + aoParar.count("não respondeu"), 1)
        << aoParar.data();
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
    const QString viaProxy = secaoOracle(QStringLiteral("127.0.0.1:%1").arg(proxy.port()));
    auto portao = std::make_unique<Portao>(4305);
    reterVenda(kVendas / 2, 4305);
    // The configuration is loaded once: every connection the proxy sees later is the worker's. A
    // connect ends at its own limit, well before the bound of a pass. The store's attach has the
    // same limit: 10 s, wide enough for an attach on a loaded machine (2 s were not, and the store
    // then logged its own loss and return).
    Instancia &i = iniciar(viaProxy + "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n"
                                      "[Centralizador]\nLimiteResposta=30\nLimiteConexao=10\n",
                           QStringLiteral("100,500,50,3600000"));
    ASSERT_TRUE(portao->aguardarEsperando(60000)) << "the pass never reached the held sale";
    // Frozen mid-pass, then for several passes, each of which fails to connect.
    proxy.congelar(true);
    const int antes = proxy.conexoes();
    EXPECT_TRUE(aguardar([&] { return proxy.conexoes() >= antes + 3; }, 240000))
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

TEST_F(Operacao, SigtermDuringAFreezeEndsTheDaemonWithoutWaitingOnTheLinkAndOpensNoConnection)
{
    ProxyTcp proxy(TestEnv::pgHost().toStdString(), TestEnv::pgPort());
    StoreDb &a = loja(1021, 21, 20);
    // Limits of 600 s for an answer and for a connect: only the stop ends the waits before then.
    Instancia &i = iniciar(secaoOracle(QStringLiteral("127.0.0.1:%1").arg(proxy.port())) +
                           "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=1\n"
                           "[Centralizador]\nLimiteResposta=600\nLimiteConexao=600\n");
    ASSERT_TRUE(aguardar([&] { return marcadas(a).size() == 20; }, 60000));
    // The worker blocked in a call on the central database (its pass waits for a table this test
    // holds), then the link frozen: the reload (every 300 ms) waits on it as well.
    QSqlDatabase tabela = CentralDb::instance().open(QStringLiteral("tabelaCongelada"));
    const auto fechar = qScopeGuard([&] {
        tabela.rollback();
        tabela = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("tabelaCongelada"));
    });
    ASSERT_TRUE(travarEventos(tabela, 1, 60000));
    proxy.congelar(true);
    // The next reload (every 300 ms) sends its query or opens its connection into the frozen
    // link, and waits there.
    ASSERT_TRUE(aguardar([&] { return proxy.retidos() > 0; }, 60000));
    const int aoParar = proxy.conexoes();
    ::kill(pid_t(i.proc.processId()), SIGTERM);
    // The stop's own bound (3.5 s of waiting, the process ends within 5 s) cannot be timed here
    // at any load: the limit is ten times what a loaded machine takes to stop, and a stop that
    // waited on the link would take 600 s.
    EXPECT_TRUE(i.proc.waitForFinished(60000));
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
            return todasMarcadas(kVendas);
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
    ParametrosLocais locais(QStringLiteral("Teste"));
    TdtmParametros &parametros = locais.parametros;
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

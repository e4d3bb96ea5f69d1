/*
 * Checks how the service reads its INI file and its store list, what it keeps in use when either
 * fails, how long its connections wait and what its file log writes. The Configuracao tests write
 * an INI file in a folder of their own, then either parse it alone through lido or build a
 * TdtmParametros through carregar, which also reads tloja_sap; carregarParametrosSistema then
 * plays the reload, and parametros() gives the snapshot to compare. Faults are read back from the
 * log files or from a LogMemoria. The log's base folder and the clock belong to the whole process,
 * so a test that changes them restores them.
 */
#include "core/clock.h"
#include "sap_service/conexaobanco.h"
#include "sap_service/dtmparametros.h"
#include "sap_service/logarquivo.h"
#include "sap_service/srvinterfacesap.h"
#include "sap_service/tests/proxytcp.h"
#include "sap_service/tests/sapfixture.h"
#include "testsupport/testenv.h"
#include "testsupport/testroles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

using namespace SapFixture;

namespace {

// Each test starts with an empty tloja_sap and a folder without an INI file, so the settings and
// stores it sees come from what it writes and from the defaults.
class Configuracao : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Set before anything is loaded, because carregar logs through LogArquivo by default and
        // its entries must land in this test's folder.
        definirPastaBaseLog(m_dir.path());
        sqlCentral(QStringLiteral("DELETE FROM tloja_sap"));
    }
    // The base folder outlives the fixture while m_dir doesn't, so it is put back to empty for the
    // tests that follow.
    void TearDown() override { definirPastaBaseLog(QString()); }

    void ini(const QString &texto)
    {
        // Replaces the whole file, so a test that changes one key for a reload has to write the
        // complete text again.
        escreverArquivo(m_dir.path() + "/ParametrosSistema.ini", texto.toUtf8());
    }
    // The parameters of this test's folder, loaded on the caller's thread; by default failures
    // go to the service's file log, in this test's folder.
    std::unique_ptr<TdtmParametros> carregar(TEscritaLog log = LogArquivo)
    {
        return parametrosDaPasta(m_dir.path(), std::move(log));
    }
    // The settings the INI file `texto` gives.
    RParametrosSistema lido(const QString &texto)
    {
        // Parses into a fresh structure without building a TdtmParametros, so no store list is
        // loaded and values of an earlier call can't linger: a key that is absent or bad shows its
        // default.
        ini(texto);
        RParametrosSistema p;
        TdtmParametros::lerIni(m_dir.path() + "/ParametrosSistema.ini", p);
        return p;
    }

    // GoogleTest builds a new fixture object for each test, so each gets a new folder, removed
    // with the object.
    QTemporaryDir m_dir;
};

} // namespace

// The load doesn't fail without the file: it publishes the defaults, with an empty store list, and
// reports the central connection it could not make.
TEST_F(Configuracao, WithoutIniEveryKeyHasItsDefaultAndTheLoadLogsTheConnectionError)
{
    const auto dtm = carregar();
    const auto p = dtm->parametros();
    // The prefix srvInterfaceSAP_ goes before the configured name; NomeServico=Filial gives
    // srvInterfaceSAP_Filial as the application name in a later test.
    EXPECT_EQ(TsrvInterfaceSAP::nomeServico(p->NomeServico),
              QStringLiteral("srvInterfaceSAP_Producao"));
    EXPECT_EQ(TsrvInterfaceSAP::nomeExibicao(p->NomeServico),
              QStringLiteral("Zemora Sistemas - Interface SAP Producao"));
    const RDadosCentralizador &c = p->Centralizador;
    EXPECT_FALSE(p->Depuracao);
    // Joined by "or", so a single flag that is on by default fails the check.
    EXPECT_FALSE(c.Transacao.Ativa || c.ReducaoZ.Ativa || c.Vale.Ativa || c.ReducaoZRFC.Ativa ||
                 c.CadastroUsuario.Ativa || c.TransacaoRFC.Ativa || c.ConexaoOracle.ModoDireto);
    EXPECT_EQ(c.Transacao.Intervalo, 30);
    EXPECT_EQ(c.ReducaoZ.Intervalo, 86400);
    EXPECT_EQ(c.Vale.Intervalo, 1);
    EXPECT_EQ(c.ReducaoZRFC.Intervalo, 30);
    EXPECT_EQ(c.CadastroUsuario.Intervalo, 30);
    EXPECT_EQ(c.TransacaoRFC.Intervalo, 30);
    EXPECT_EQ(c.TransacaoRFC.Transacoes, 200);
    EXPECT_EQ(c.CodigoCartaoConvenio, 42);
    EXPECT_EQ(c.CodigoInstituicaoConvenio, QStringLiteral("ZILC"));
    EXPECT_EQ(c.CodigoFormaConvenio, QStringLiteral("Z030"));
    EXPECT_EQ(c.UnidadeMedidaEspecial, QStringLiteral("UN"));
    EXPECT_EQ(c.CFOPEspecial, QStringLiteral("5933/AA"));
    EXPECT_EQ(c.IteracoesReintegracao, 30);
    // TCurrency is scaled by 10000, so 999999900 stands for 99999.99.
    EXPECT_EQ(c.ValorMaximoCupom, TCurrency::FromScaled(999999900));
    EXPECT_EQ(c.CodigoMaterialVoucher, 0);
    EXPECT_TRUE(c.ConexaoOracle.HostOracle.isEmpty());
    EXPECT_TRUE(c.VersaoInterface.contains(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+\\.\\d+$"))))
        << c.VersaoInterface.toStdString();
    EXPECT_TRUE(p->Lojas.isEmpty());

    // An empty host is a failed connection, logged, never a local-socket connection.
    const QByteArray log = logCompleto(m_dir.path());
    // Only the fixed part is compared, since the text after "Mensagem de Erro: " comes from the
    // failure itself.
    EXPECT_TRUE(log.contains("Tipo: Conexão\r\nMensagem: Erro ao tentar carregar os parâmetros do "
                             "sistema.\r\nMensagem de Erro: "))
        << log.toStdString();
    EXPECT_EQ(arquivosLog(m_dir.path()).size(), 1);
    // The entry belongs to no store, hence Loja0, and was logged with thread number 0.
    EXPECT_TRUE(arquivosLog(m_dir.path()).value(0).endsWith(QStringLiteral("_Loja0_Thread_0.txt")));
}

// Goes through lido, so it tests the parsing rules alone: integers, intervals, money and switches
// each have their own.
TEST_F(Configuracao, IntegersAcceptHexAndBadValuesGiveTheDefault)
{
    // Both 0x and $ mark hexadecimal: "0x1E" is 30 and "$10" is 16. "$FFFFFFFF" is taken as a
    // 32-bit pattern and gives -1, while the decimal 99999999999 doesn't fit and gives the default
    // 200, as does "12x" with its trailing letter. This key has no lower limit, so -3 stands.
    const struct
    {
        const char *valor;
        std::int32_t esperado;
    } inteiros[] = {
        {"0x1E", 30 + 0}, {"$10", 16},          {"77", 77}, {"abc", 200},      {"", 200},
        {"12x", 200},     {"99999999999", 200}, {"-3", -3}, {"$FFFFFFFF", -1},
    };
    for (const auto &c : inteiros) {
        const RParametrosSistema p = lido(
            QStringLiteral("[Centralizador]\nTransacoes=%1\n").arg(QString::fromLatin1(c.valor)));
        EXPECT_EQ(p.Centralizador.TransacaoRFC.Transacoes, c.esperado) << c.valor;
    }

    // An interval may be zero but not negative: "0" stays 0, while "-5" falls back to 86400 just
    // as the unreadable "x" does.
    const struct
    {
        const char *valor;
        std::int32_t esperado;
    } intervalos[] = {
        {"0", 0}, {"-5", 86400}, {"x", 86400}, {"0x10", 16}, {"3000000", 3000000},
    };
    for (const auto &c : intervalos) {
        const RParametrosSistema p = lido(
            QStringLiteral("[Loja]\nIntervaloReducaoZ=%1\n").arg(QString::fromLatin1(c.valor)));
        EXPECT_EQ(p.Centralizador.ReducaoZ.Intervalo, c.esperado) << c.valor;
    }

    // Either a point or a comma separates the decimals, so both spellings of 1234.5 give 12345000
    // at four places. 0,00001 is below the last place and gives 0; it isn't an error. "1.2.3" and
    // "dez" are, and give the default.
    const struct
    {
        const char *valor;
        std::int64_t raw;
    } moedas[] = {
        {"1234.5", 12345000}, {"1234,5", 12345000}, {"0,00001", 0},
        {"1.2.3", 999999900}, {"dez", 999999900},
    };
    for (const auto &c : moedas) {
        // The section and key are in lower case on purpose: their names are matched without regard
        // to case.
        const RParametrosSistema p = lido(QStringLiteral("[centralizador]\nvalormaximocupom=%1\n")
                                              .arg(QString::fromLatin1(c.valor)));
        EXPECT_EQ(p.Centralizador.ValorMaximoCupom.Scaled(), c.raw) << c.valor;
    }

    // A switch is on for any of the non-zero integers tried here, $1 and 2 included, and off for
    // 0. 0x7FFFFFFF is the largest 32-bit signed value and must not wrap to a negative one.
    const RParametrosSistema p = lido(QStringLiteral(
        "[Centralizador]\nNomeServico=Filial\nAtivaReducaoZRFC=$1\nAtivaCadastroUsuario=0\n"
        "CodigoMaterialSeguro=0x7FFFFFFF\n[Oracle]\nModoDireto=1\nHost=srv\n"
        "[RFC]\nHost=http://sap\nMandante=300\n[Loja]\nAtivaTransacao=2\n"));
    EXPECT_EQ(p.NomeServico, QStringLiteral("Filial"));
    EXPECT_TRUE(p.Centralizador.ReducaoZRFC.Ativa);
    EXPECT_FALSE(p.Centralizador.CadastroUsuario.Ativa);
    EXPECT_TRUE(p.Centralizador.Transacao.Ativa);
    EXPECT_TRUE(p.Centralizador.ConexaoOracle.ModoDireto);
    EXPECT_EQ(p.Centralizador.CodigoMaterialSeguro, 2147483647);
    EXPECT_EQ(p.Centralizador.ConexaoRFC.HostRFC, QStringLiteral("http://sap"));
    EXPECT_EQ(p.Centralizador.ConexaoRFC.Mandante, 300);
}

// The bound on SAP's answers is a positive number of KiB, else 4 MiB; certificates are checked
// unless VerificarCertificado says 0; the company's authority is a file name.
TEST_F(Configuracao, RfcAnswerBoundAndCertificateSettings)
{
    // The count is in KiB: 64 gives 65536 bytes. "0" is not positive and "4M" is not an integer,
    // so both give 4 MiB. 2097151 is the largest count whose bytes, 2147482624, still fit in a
    // signed 32-bit integer.
    const struct
    {
        const char *texto; // lines of [RFC]
        std::int64_t bytes;
        bool verifica;
        const char *ca;
    } casos[] = {
        {"", 4 * 1024 * 1024, true, ""},
        {"TamanhoMaximoResposta=64\nArquivoCA=/etc/zemora/ca.pem\n", 64 * 1024, true,
         "/etc/zemora/ca.pem"},
        {"TamanhoMaximoResposta=0\nVerificarCertificado=0\n", 4 * 1024 * 1024, false, ""},
        {"TamanhoMaximoResposta=4M\nVerificarCertificado=1\n", 4 * 1024 * 1024, true, ""},
        {"TamanhoMaximoResposta=2097151\n", std::int64_t(2097151) * 1024, true, ""},
    };
    for (const auto &c : casos) {
        const RParametrosSistema p =
            lido(QStringLiteral("[RFC]\nHost=http://sap\n") + QString::fromLatin1(c.texto));
        const RConexaoRFC &rfc = p.Centralizador.ConexaoRFC;
        EXPECT_EQ(rfc.TamanhoMaximoResposta, c.bytes) << c.texto;
        EXPECT_EQ(rfc.VerificarCertificado, c.verifica) << c.texto;
        EXPECT_EQ(rfc.ArquivoCA, QString::fromLatin1(c.ca)) << c.texto;
    }
}

// The check turned off is said when the service starts with it off and when a reload turns it
// on again; a start with the check on says nothing of it.
TEST_F(Configuracao, CertificateCheckTurnedOffIsLoggedAtStartUpAndWhenItIsOnAgain)
{
    // Compared with startsWith, as the logged message may go on after this text.
    const QString desligada = QStringLiteral("[RFC] VerificarCertificado=0: os certificados dos "
                                             "servidores da RFC não são verificados");
    // The Oracle section is needed in each version of the file: without a central host the load
    // would log a connection error and spoil the count of entries.
    ini(secaoOracle() + "[RFC]\nHost=https://sap\n");
    {
        // This start has a log of its own, so its silence is checked apart from the entries
        // counted below.
        LogMemoria log;
        const auto dtm = carregar(log.escrita());
        dtm->carregarParametrosSistema();
        EXPECT_FALSE(log.texto().contains("VerificarCertificado")) << log.texto().toStdString();
    }
    ini(secaoOracle() + "[RFC]\nHost=https://sap\nVerificarCertificado=0\n");
    LogMemoria log;
    const auto dtm = carregar(log.escrita());
    EXPECT_FALSE(dtm->parametros()->Centralizador.ConexaoRFC.VerificarCertificado);
    // A reload with the check still off adds no entry; the one from the start stands for the whole
    // time it is off.
    dtm->carregarParametrosSistema();
    ini(secaoOracle() + "[RFC]\nHost=https://sap\n");
    dtm->carregarParametrosSistema();
    dtm->carregarParametrosSistema();
    const QList<LogMemoria::Entrada> entradas = log.entradas();
    // Four loads, two entries: the start with the check off, and the first reload with it on. The
    // reloads that change nothing are silent.
    ASSERT_EQ(entradas.size(), 2) << log.texto().toStdString();
    EXPECT_TRUE(entradas[0].mensagem.startsWith(desligada)) << entradas[0].mensagem.toStdString();
    EXPECT_EQ(entradas[1].mensagem, QStringLiteral("[RFC] VerificarCertificado: os certificados "
                                                   "dos servidores da RFC voltaram a ser "
                                                   "verificados."));
}

// The same text is given to five keys at once, so each case shows that they share one rule and
// differ only in their defaults.
TEST_F(Configuracao, WaitLimitsAndCentralConnectionsArePositiveCountsElseTheirDefaults)
{
    // The nullptr case leaves the keys out of the file. "0" and "-2" are integers but not
    // positive, so they give the same defaults as "x"; "0x100" gives 256 to all five.
    const struct
    {
        const char *valor;
        std::int32_t resposta, conexao, conexoes, aberturas, passos; // expected
    } casos[] = {
        {nullptr, 60, 10, 40, 8, 6}, {"5", 5, 5, 5, 5, 5},    {"0", 60, 10, 40, 8, 6},
        {"-2", 60, 10, 40, 8, 6},    {"x", 60, 10, 40, 8, 6}, {"0x100", 256, 256, 256, 256, 256},
    };
    for (const auto &c : casos) {
        const QString v = QString::fromLatin1(c.valor);
        const RParametrosSistema p =
            lido(c.valor ? QStringLiteral("[Centralizador]\nNomeServico=Filial\nLimiteResposta=%1\n"
                                          "LimiteConexao=%1\nConexoesCentral=%1\nAberturasLoja=%1\n"
                                          "PassosServidorLoja=%1\n")
                               .arg(v)
                         : QStringLiteral("[Centralizador]\nNomeServico=Filial\n"));
        const RDadosCentralizador &ce = p.Centralizador;
        EXPECT_EQ(ce.ConexaoOracle.Limites.Resposta, c.resposta) << c.valor;
        EXPECT_EQ(ce.ConexaoOracle.Limites.Conexao, c.conexao) << c.valor;
        EXPECT_EQ(ce.ConexoesCentral, c.conexoes) << c.valor;
        EXPECT_EQ(ce.AberturasLoja, c.aberturas) << c.valor;
        EXPECT_EQ(ce.PassosServidorLoja, c.passos) << c.valor;
        EXPECT_EQ(ce.ConexaoOracle.NomeAplicacao, QStringLiteral("srvInterfaceSAP_Filial"));
    }
    // The stores' connections get the same limits.
    sqlCentral(QStringLiteral("INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, "
                              "assinatura) VALUES (7, 7, 'h', 'x')"));
    // The limits are written once, under [Centralizador], and copied to each store's Firebird
    // connection: LimiteResposta 7, LimiteConexao 3, and AberturasLoja 2 under the name
    // AberturasSimultaneas. The store above carries an assinatura because unsigned ones are left
    // out of the list.
    ini(secaoOracle() +
        QStringLiteral("[Centralizador]\nLimiteResposta=7\nLimiteConexao=3\nAberturasLoja=2\n"));
    const auto dtm = carregar();
    ASSERT_EQ(dtm->parametros()->Lojas.size(), 1);
    EXPECT_EQ(dtm->parametros()->Lojas[0].ConexaoFirebird.Limites.Resposta, 7);
    EXPECT_EQ(dtm->parametros()->Lojas[0].ConexaoFirebird.Limites.Conexao, 3);
    EXPECT_EQ(dtm->parametros()->Lojas[0].ConexaoFirebird.AberturasSimultaneas, 2);
}

TEST(ConexaoBancoTest, OverAFrozenLinkThePingAndTheConnectEndWithinTheirLimits)
{
    // Standing between the connection and PostgreSQL, the proxy can stop the answers while the TCP
    // connection stays up, which a closed port could not imitate.
    ProxyTcp proxy(TestEnv::pgHost().toStdString(), TestEnv::pgPort());
    RConexaoOracle c = conexaoOracle();
    c.HostOracle = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
    // The failing call waits for the ping and then for the new connection, 2 s + 2 s = 4 s; the
    // check below asks for at least 3.5 s.
    c.Limites.Resposta = 2;
    c.Limites.Conexao = 2;
    TConexaoBanco conexao(QStringLiteral("congelada"));
    ASSERT_TRUE(conexao.abrirCentral(c));
    // Packets acknowledged, nothing answered: the open connection's ping waits its limit, then
    // the new connection waits its own, and the call fails.
    proxy.congelar(true);
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(conexao.abrirCentral(c), EServico);
    // Both limits waited (a timer ends no wait early), and bounded: a frozen link unbounded
    // waits for TCP's own time-outs, minutes; 60 s is ten times what a loaded machine takes.
    EXPECT_GE(t.elapsed(), 3500);
    EXPECT_LT(t.elapsed(), 60000);
    // The connection that didn't answer is dropped as well, so the object doesn't go on reporting
    // itself open.
    EXPECT_FALSE(conexao.aberta());
    // The link is back: the same object connects again.
    proxy.congelar(false);
    EXPECT_TRUE(conexao.abrirCentral(c));
    conexao.fechar();
}

// The stop token is consulted when a connection is to be opened, not while an open one is in use.
TEST(ConexaoBancoTest, AThreadToldToStopOpensNoConnection)
{
    ProxyTcp proxy(TestEnv::pgHost().toStdString(), TestEnv::pgPort());
    RConexaoOracle c = conexaoOracle();
    c.HostOracle = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
    RConexaoFirebird loja;
    // The store's address points at the same proxy, so an attach that was tried after the stop
    // would show up in its count.
    loja.HostFirebird = QStringLiteral("127.0.0.1/%1:/nada.fdb").arg(proxy.port());
    loja.UsuarioFirebird = QStringLiteral("sysdba");
    std::stop_source parada;
    // The token is set for the calling thread. A thread of its own keeps it away from the test
    // runner's thread, where later tests open connections.
    std::thread([&] {
        TConexaoBanco::definirParadaDaThread(parada.get_token());
        TConexaoBanco central(QStringLiteral("parando"));
        EXPECT_TRUE(central.abrirCentral(c));
        EXPECT_TRUE(central.abrirCentral(c)); // the open one still serves
        parada.request_stop();
        // Closed first, as otherwise the next call would find a connection that still serves and
        // would not have to open one.
        central.fechar();
        EXPECT_THROW(central.abrirCentral(c), EServico);
        TConexaoBanco deLoja(QStringLiteral("parandoLoja"));
        EXPECT_THROW(deLoja.abrirLoja(loja), EServico);
    }).join();
    // One connection for four calls: the second abrirCentral reused the first one's, and the two
    // after the stop ended before reaching the network.
    EXPECT_EQ(proxy.conexoes(), 1);
}

// The rows go in out of key order and 1099 has no assinatura, so the list must come back as 1021,
// 1030, 1040.
TEST_F(Configuracao, StoreListHoldsOnlySignedStoresInKeyOrder)
{
    sqlCentral(QStringLiteral(
        "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, ativa_transacao, "
        "ativa_reducaoz, ativa_vale, ativa_transacao_rfc, tipo_extracao, data_inicio_extracao, "
        "data_fim_extracao, data_inicio_integracao, assinatura) VALUES "
        "(1030, 30, 'loja30', 's', 'S', NULL, 'S', 'Fxx', NULL, NULL, DEFAULT, 'x'),"
        "(1021, 21, 'loja21/3051:/dados/l21.gdb', 'S', 'N', 'S', NULL, 'D', '2018-03-01', "
        "'2018-03-05 13:00', '2018-02-01', 'y'),"
        "(1099, 99, 'loja99', 'S', 'S', 'S', 'S', 'F', NULL, NULL, DEFAULT, NULL),"
        "(1040, 40, 'loja40', NULL, NULL, NULL, NULL, NULL, NULL, NULL, DEFAULT, 'z')"));
    ini(secaoOracle() + "[Loja]\nIntervaloTransacao=15\n");
    const auto dtm = carregar();
    const auto p = dtm->parametros();
    ASSERT_EQ(p->Lojas.size(), 3) << logCompleto(m_dir.path()).toStdString();
    EXPECT_EQ(p->Lojas[0].NumeroSAP, 1021);
    EXPECT_EQ(p->Lojas[1].NumeroSAP, 1030);
    EXPECT_EQ(p->Lojas[2].NumeroSAP, 1040);

    // This store has a value in each date column. The time in '2018-03-05 13:00' is dropped, and
    // the interval of 15 comes from the INI file, as the table gives only the switches.
    const RDadosLoja &l21 = p->Lojas[0];
    EXPECT_EQ(l21.NumeroZemora, 21);
    EXPECT_EQ(l21.TipoExtracao, QStringLiteral("D"));
    EXPECT_EQ(l21.DataInicioExtracao, QDate(2018, 3, 1));
    EXPECT_EQ(l21.DataFimExtracao, QDate(2018, 3, 5));
    EXPECT_EQ(l21.DataInicioIntegracao, QDate(2018, 2, 1));
    EXPECT_TRUE(l21.Transacao.Ativa);
    EXPECT_EQ(l21.Transacao.Intervalo, 15);
    EXPECT_FALSE(l21.ReducaoZ.Ativa);
    EXPECT_TRUE(l21.Vale.Ativa);
    EXPECT_FALSE(l21.TransacaoRFC.Ativa);
    EXPECT_EQ(l21.ConexaoFirebird.HostFirebird, QStringLiteral("loja21/3051:/dados/l21.gdb"));
    // The user, the password and the database path are not among the inserted columns, so these
    // are the defaults that a store gets.
    EXPECT_EQ(l21.ConexaoFirebird.UsuarioFirebird, QStringLiteral("sysdba"));
    EXPECT_EQ(l21.ConexaoFirebird.SenhaFirebird, QStringLiteral("pinecloud"));
    EXPECT_EQ(l21.ConexaoFirebird.BancoFirebird,
              QStringLiteral("/zemora/pdv-server/dat/dbsrv.gdb"));

    // The counterpart with odd values: 'Fxx' comes back as its first letter.
    const RDadosLoja &l30 = p->Lojas[1];
    EXPECT_FALSE(l30.Transacao.Ativa); // 's' is not 'S'
    EXPECT_TRUE(l30.ReducaoZ.Ativa);
    EXPECT_EQ(l30.TipoExtracao, QStringLiteral("F"));
    EXPECT_EQ(l30.DataInicioIntegracao, QDate(1899, 12, 30)); // the column's default
    // Null columns read as an empty text and as switches that are off.
    EXPECT_TRUE(p->Lojas[2].TipoExtracao.isEmpty());
    EXPECT_FALSE(p->Lojas[2].Transacao.Ativa);

    RDadosLoja achada;
    EXPECT_TRUE(dtm->DadosLoja(1030, achada));
    EXPECT_EQ(achada.NumeroZemora, 30);
    // A lookup that fails must leave the caller's structure alone, so it is given a recognisable 7
    // first. 1099 is in the table but unsigned, and counts as not found.
    RDadosLoja intocada;
    intocada.NumeroZemora = 7;
    EXPECT_FALSE(dtm->DadosLoja(1099, intocada));
    EXPECT_EQ(intocada.NumeroZemora, 7);
    EXPECT_TRUE(arquivosLog(m_dir.path()).isEmpty());
}

// The INI file and the store list are published independently: the settings come from the new file
// even when the list can't be read.
TEST_F(Configuracao, FailedCentralKeepsTheStoreListAndPublishesTheNewIni)
{
    sqlCentral(QStringLiteral("INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, assinatura) "
                              "VALUES (1, 1, 'a'), (2, 2, 'b')"));
    ini(secaoOracle());
    const auto dtm = carregar();
    ASSERT_EQ(dtm->parametros()->Lojas.size(), 2);

    // Port 1 on the local machine stands for a central database that can't be reached.
    ini(QStringLiteral(
        "[Centralizador]\nNomeServico=Outro\n[Oracle]\nHost=127.0.0.1:1\nInstance=x\n"));
    dtm->carregarParametrosSistema();
    EXPECT_EQ(dtm->parametros()->NomeServico, QStringLiteral("Outro"));
    // The list read before the failure stays in use; an empty one here would take the stores out
    // of service during an outage.
    EXPECT_EQ(dtm->parametros()->Lojas.size(), 2);
    EXPECT_TRUE(
        logCompleto(m_dir.path()).contains("Erro ao tentar carregar os parâmetros do sistema."));
}

TEST_F(Configuracao, NextLoadReconnectsAfterTheBackendWasTerminated)
{
    sqlCentral(QStringLiteral(
        "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, assinatura) VALUES (5, 5, 'a')"));
    ini(secaoOracle());
    const auto dtm = carregar();
    ASSERT_EQ(dtm->parametros()->Lojas.size(), 1);

    // Ends the service user's other sessions in this database, the one held by `dtm` among them,
    // and spares the session that runs the statement.
    TestRoles::psqlAsServico(QStringLiteral(
        "SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = "
        "current_database() AND usename = current_user AND pid <> pg_backend_pid()"));
    // Added after the sessions were ended, so a list of 2 proves that it was read again over a new
    // connection and not just kept from before.
    sqlCentral(QStringLiteral(
        "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, assinatura) VALUES (6, 6, 'a')"));
    dtm->carregarParametrosSistema();
    EXPECT_EQ(dtm->parametros()->Lojas.size(), 2);
    // The lost connection is replaced within the same load, so it leaves no entry in the log.
    EXPECT_TRUE(arquivosLog(m_dir.path()).isEmpty()) << logCompleto(m_dir.path()).toStdString();
}

TEST_F(Configuracao, ReadersNeverSeeATornStoreList)
{
    // Two versions of the list alternate; every reader checks that a snapshot is one version.
    sqlCentral(QStringLiteral(
        "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, host_servidor, assinatura) "
        "SELECT g, g + 1000, 'v0', 'a' FROM generate_series(1, 40) g"));
    ini(secaoOracle());
    const auto dtm = carregar();
    // The readers stop on this flag, not on the jthread's own stop token.
    std::atomic<bool> fim{false};
    std::atomic<int> erros{0};
    std::atomic<long> leituras{0};
    std::vector<std::jthread> leitores;
    // Also covers an early exit: destroying a jthread joins it, and the join would never end while
    // `fim` is false. Declared after `leitores`, the guard runs before the vector is destroyed.
    const auto parar = qScopeGuard([&] {
        fim = true;
        leitores.clear();
    });
    for (int i = 0; i < 6; ++i)
        leitores.emplace_back([&] {
            while (!fim) {
                // The pointer is taken once a round and the checks below use that snapshot, so a
                // reload in the middle of the round must not alter what it holds.
                const auto p = dtm->parametros();
                const int n = p->Lojas.size();
                // 40 and 20 are the sizes of the two alternating versions; another size would be a
                // list seen half built.
                if (n != 40 && n != 20)
                    ++erros;
                // Within a version all stores share one host text, and the insert fixed
                // loja_zemora_uk at the key plus 1000, so mixed versions or a half-filled store
                // break one of the two.
                for (const RDadosLoja &l : p->Lojas)
                    if (l.ConexaoFirebird.HostFirebird !=
                            p->Lojas.first().ConexaoFirebird.HostFirebird ||
                        l.NumeroZemora != l.NumeroSAP + 1000)
                        ++erros;
                RDadosLoja l;
                // Store 7 is signed in both versions, and its number is 7 + 1000 = 1007. This
                // tests the copy made by DadosLoja, where the loop above tests the snapshot.
                if (dtm->DadosLoja(7, l) && l.NumeroZemora != 1007)
                    ++erros;
                ++leituras;
            }
        });
    // An odd version clears the signature of stores 21 to 40 and leaves 20 in the list; an even
    // one signs all 40 again. The single UPDATE also changes the host, so the table itself never
    // holds a mixture.
    for (int versao = 1; versao <= 20; ++versao) {
        sqlCentral(
            QStringLiteral(
                "UPDATE tloja_sap SET host_servidor = 'v%1', "
                "assinatura = CASE WHEN mod(%1, 2) = 1 AND loja_sap_pk > 20 THEN NULL ELSE 'a' END")
                .arg(versao));
        dtm->carregarParametrosSistema();
    }
    fim = true;
    // Clearing the vector joins the readers, so the counters are final when they are compared.
    leitores.clear();
    EXPECT_EQ(erros.load(), 0);
    // Without a single round the zero errors above would prove nothing.
    EXPECT_GT(leituras.load(), 0);
}

TEST(LogArquivoTest, EntryBytesAndFileNameForAKnownClock)
{
    QTemporaryDir dir;
    definirPastaBaseLog(dir.path());
    // A fixed clock makes both the time in the entries and the date in the file name known, so
    // whole files can be compared byte for byte.
    Clock::setSource([] { return QDateTime(QDate(2018, 3, 5), QTime(7, 8, 9)); });
    RDadosLoja loja;
    loja.NumeroSAP = 1021;
    // The line break inside the message is written as it is, with no escaping, so only the row of
    // equals signs marks the end of an entry.
    LogArquivo(TTipoLog::tlGeral, TTipoMensagem::teConexao, QStringLiteral("linha 1\r\nlinha 2"),
               loja, 4436);
    // Same log type, date, store and thread number, so this entry is appended to the file of the
    // one before.
    LogArquivo(TTipoLog::tlGeral, TTipoMensagem::teSistema, QStringLiteral("x"), loja, 4436);
    // The type, the store and the thread number are all part of the file name, so this entry goes
    // to a file of its own; a default RDadosLoja gives Loja0.
    LogArquivo(TTipoLog::tlDepuracao, TTipoMensagem::teOutros, QStringLiteral("y"), RDadosLoja(),
               990);
    // An empty source gives the clock back to the tests that follow.
    Clock::setSource({});
    definirPastaBaseLog(QString());

    const QString igual(100, u'=');
    const QByteArray esperado =
        (QStringLiteral("Data e Hora: 05/03/2018 07:08:09\r\nTipo: Conexão\r\n"
                        "Mensagem: linha 1\r\nlinha 2\r\n") +
         igual +
         QStringLiteral("\r\nData e Hora: 05/03/2018 07:08:09\r\n"
                        "Tipo: Sistema\r\nMensagem: x\r\n") +
         igual + QStringLiteral("\r\n"))
            .toUtf8();
    EXPECT_EQ(lerArquivo(dir.path() + "/Log/LogGeral_05_03_2018_Loja1021_Thread_4436.txt"),
              esperado);
    // Guards the expected text itself: the "ã" must be the two UTF-8 bytes c3 a3, whatever
    // encoding this source was compiled with.
    EXPECT_TRUE(esperado.contains("Conex\xc3\xa3o"));
    EXPECT_TRUE(lerArquivo(dir.path() + "/Log/LogDepuracao_05_03_2018_Loja0_Thread_990.txt")
                    .contains("Tipo: Outros\r\nMensagem: y\r\n"));
}

// A link planted under a log's name is no log file: nothing is written through it.
TEST(LogArquivoTest, ALinkUnderTheNameIsNotWrittenThrough)
{
    // The link's target is in a second folder, outside the log's base, so a write that followed
    // the link would leave the log folder.
    QTemporaryDir dir, outra;
    definirPastaBaseLog(dir.path());
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/Log"));
    const QString alvo = outra.path() + QStringLiteral("/privado");
    escreverArquivo(alvo, "private\n");
    // Has to be exactly the name that LogArquivo forms from the clock, the store and the thread
    // number used below; with another name the link would never be met and the test would prove
    // nothing.
    const QString nome = dir.path() + "/Log/LogGeral_05_03_2018_Loja1021_Thread_4436.txt";
    ASSERT_TRUE(QFile::link(alvo, nome));
    Clock::setSource([] { return QDateTime(QDate(2018, 3, 5), QTime(7, 8, 9)); });
    RDadosLoja loja;
    loja.NumeroSAP = 1021;
    LogArquivo(TTipoLog::tlGeral, TTipoMensagem::teConexao, QStringLiteral("linha"), loja, 4436);
    Clock::setSource({});
    definirPastaBaseLog(QString());
    EXPECT_EQ(lerArquivo(alvo), QByteArray("private\n"));
    // The link is still in place, so the entry was dropped and did not replace it with a new file.
    EXPECT_TRUE(QFileInfo(nome).isSymLink());
}

TEST(LogArquivoTest, ConcurrentWritersNeverInterleaveEntries)
{
    QTemporaryDir dir;
    definirPastaBaseLog(dir.path());
    // The long message makes an entry that was written in several pieces likely to be cut by
    // another thread's.
    const QString longa(3000, u'x');
    {
        // The block's end joins the writers, so the base folder is reset only after the last entry
        // is written.
        std::vector<std::jthread> escritores;
        // All eight pass the same thread number 1 and a default store, which sends them to one
        // file; with numbers of their own they would never compete.
        for (int t = 0; t < 8; ++t)
            escritores.emplace_back([&, t] {
                for (int i = 0; i < 50; ++i)
                    LogArquivo(TTipoLog::tlGeral, TTipoMensagem::teSistema,
                               QStringLiteral("T%1 ").arg(t) + longa, RDadosLoja(), 1);
            });
    }
    definirPastaBaseLog(QString());
    const QStringList arquivos = arquivosLog(dir.path());
    ASSERT_EQ(arquivos.size(), 1);
    const QByteArray tudo = logCompleto(dir.path());
    const QByteArray fimEntrada = "\r\n" + QByteArray(100, '=') + "\r\n";
    int completas = 0;
    qsizetype pos = 0;
    // `pos` is always at the start of an entry. Each round finds the next separator, checks that
    // the text between begins with the date line and ends with the full message, and moves past
    // the separator.
    while (pos < tudo.size()) {
        const qsizetype fim = tudo.indexOf(fimEntrada, pos);
        ASSERT_GE(fim, 0);
        const QByteArray entrada = tudo.mid(pos, fim - pos);
        ASSERT_TRUE(entrada.startsWith("Data e Hora: "));
        ASSERT_TRUE(entrada.endsWith(longa.toUtf8())) << "interleaved entry";
        ++completas;
        pos = fim + fimEntrada.size();
    }
    // 8 threads with 50 entries each: the count catches entries that were lost, which the checks
    // in the loop can't see.
    EXPECT_EQ(completas, 8 * 50);
}

// The path begins after a colon and the port after a slash. A port of 0 means that none was given;
// the server key then uses 3050. The key also lowers the host's case, so "Loja1" and "loja1" count
// as one server, and it is empty when there is no host.
TEST(ConexaoBancoTest, HostTextsSplitIntoHostPortAndPath)
{
    const struct
    {
        const char *texto;
        const char *host;
        int porta;
        const char *caminho;
        const char *servidor; // the key of its store server
    } casos[] = {
        {"loja1", "loja1", 0, "", "loja1:3050"},
        {"loja1/3051", "loja1", 3051, "", "loja1:3051"},
        {"Loja1:/dados/x.gdb", "Loja1", 0, "/dados/x.gdb", "loja1:3050"},
        {"127.0.0.1/3050:/var/fb/a.fdb", "127.0.0.1", 3050, "/var/fb/a.fdb", "127.0.0.1:3050"},
        {":/dados/x.gdb", "", 0, "/dados/x.gdb", ""},
    };
    for (const auto &c : casos) {
        QString host, caminho;
        // Starts at -1 so that an expected 0 shows that the call wrote it.
        int porta = -1;
        TConexaoBanco::separarHostServidor(QString::fromLatin1(c.texto), &host, &porta, &caminho);
        EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.texto;
        EXPECT_EQ(porta, c.porta) << c.texto;
        EXPECT_EQ(caminho, QString::fromLatin1(c.caminho)) << c.texto;
        EXPECT_EQ(TConexaoBanco::chaveServidorLoja(QString::fromLatin1(c.texto)),
                  QString::fromLatin1(c.servidor))
            << c.texto;
    }
    QString host;
    int porta = -1;
    TConexaoBanco::separarHostPorta(QStringLiteral("db.local:55432"), &host, &porta);
    EXPECT_EQ(host, QStringLiteral("db.local"));
    EXPECT_EQ(porta, 55432);
    // `porta` still holds 55432 here, so the 0 shows that a text without a port resets it.
    TConexaoBanco::separarHostPorta(QStringLiteral("db.local"), &host, &porta);
    EXPECT_EQ(porta, 0);
}

TEST_F(Configuracao, ValuesKeepSemicolonsHashesAndEqualsSigns)
{
    // A semicolon opens a comment only at the start of a line, so ";Mandante=999" is skipped while
    // "pw ;x#y=z" is kept whole, its second equals sign included. The spaces around a key and its
    // value are trimmed, those inside it are not.
    const RParametrosSistema p = lido(
        QStringLiteral("; the platform's comment\n[RFC]\nUsuario = us ;er#1 \nSenha=pw ;x#y=z\n"
                       "Host=http://sap:8000/sap/bc/soap/rfc\n;Mandante=999\nMandante=300\n"));
    EXPECT_EQ(p.Centralizador.ConexaoRFC.UsuarioRFC, QStringLiteral("us ;er#1"));
    EXPECT_EQ(p.Centralizador.ConexaoRFC.SenhaRFC, QStringLiteral("pw ;x#y=z"));
    EXPECT_EQ(p.Centralizador.ConexaoRFC.HostRFC,
              QStringLiteral("http://sap:8000/sap/bc/soap/rfc"));
    EXPECT_EQ(p.Centralizador.ConexaoRFC.Mandante, 300);
}

TEST_F(Configuracao, ABadIniKeepsTheLastGoodSettingsWholeAndEachFaultIsLoggedOnceUntilItIsGood)
{
    sqlCentral(QStringLiteral(
        "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, assinatura) VALUES (10, 10, 'a')"));
    const QString arquivo = m_dir.path() + "/ParametrosSistema.ini";
    // [Centralizador] comes last because one case appends LimiteResposta to this text and relies
    // on its falling in that section. The intervals 7 and 5 differ from the defaults, so kept
    // settings can be told from defaults.
    const QString boa = secaoOracle() +
                        "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=7\nAtivaReducaoZ=1\n"
                        "IntervaloReducaoZ=5\n[Centralizador]\nNomeServico=Boa\n";
    ini(boa);
    LogMemoria log;
    const auto dtm = carregar(log.escrita());
    ASSERT_TRUE(log.entradas().isEmpty()) << log.texto().toStdString();

    // `estragar` leaves the INI file in its bad state, and `falha` is the reason expected in the
    // log.
    struct Caso
    {
        const char *nome;
        std::function<void()> estragar;
        QString falha;
    };
    // The order matters: the first case leaves a folder under the file's name, and the second has
    // to remove it before it can write a file again.
    const Caso casos[] = {
        {"unreadable",
         [&] {
             // A folder in the file's place can't be read as a file, whatever the rights of the
             // user running the tests.
             QFile::remove(arquivo);
             QDir().mkpath(arquivo);
         },
         QStringLiteral("o arquivo não pode ser lido")},
        {"without [Loja]",
         [&] {
             QDir().rmdir(arquivo);
             ini(secaoOracle() + "[Centralizador]\nNomeServico=Outra\n");
         },
         QStringLiteral("seção [Loja] ausente")},
        {"interval not a number",
         [&] { ini(QString(boa).replace("IntervaloReducaoZ=5", "IntervaloReducaoZ=5s")); },
         QStringLiteral("seção [Loja], chave IntervaloReducaoZ: \"5s\" não é um número inteiro")},
        {"no central host",
         [&] { ini(QString(boa).replace(conexaoOracle().HostOracle, QString())); },
         QStringLiteral("seção [Oracle], chave Host: ausente ou vazia")},
        {"limit not positive", [&] { ini(boa + "LimiteResposta=0\n"); },
         QStringLiteral("seção [Centralizador], chave LimiteResposta: \"0\" não é um número "
                        "positivo")},
    };
    int lojas = 1;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        c.estragar();
        // The first load of each bad file logs its fault; the second one, a few lines below, meets
        // the same fault and must stay silent.
        dtm->carregarParametrosSistema();
        // The store list still follows the table, with the kept settings.
        sqlCentral(QStringLiteral("INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, "
                                  "assinatura) VALUES (%1, %1, 'a')")
                       .arg(10 + lojas++));
        // The postfix increment ties the new key to the expected size: the first case inserts
        // store 11 and leaves `lojas` at 2, the number of stores now in the table. As the list is
        // in key order, the store just added is the last.
        dtm->carregarParametrosSistema();
        const auto p = dtm->parametros();
        EXPECT_EQ(p->NomeServico, QStringLiteral("Boa"));
        EXPECT_TRUE(p->Centralizador.Transacao.Ativa);
        EXPECT_TRUE(p->Centralizador.ReducaoZ.Ativa);
        EXPECT_EQ(p->Centralizador.Transacao.Intervalo, 7);
        EXPECT_EQ(p->Centralizador.ReducaoZ.Intervalo, 5);
        // The kept host is also what lets the store list be read while the file names none.
        EXPECT_EQ(p->Centralizador.ConexaoOracle.HostOracle, conexaoOracle().HostOracle);
        ASSERT_EQ(p->Lojas.size(), lojas);
        EXPECT_EQ(p->Lojas.last().Transacao.Intervalo, 7);
    }
    // A different interval shows that the corrected file itself is in use, not the settings kept
    // during the faults.
    ini(QString(boa).replace("IntervaloTransacao=7", "IntervaloTransacao=9"));
    dtm->carregarParametrosSistema();
    dtm->carregarParametrosSistema();
    EXPECT_EQ(dtm->parametros()->Centralizador.Transacao.Intervalo, 9);

    // One entry per fault, naming the file, section and key; one when the file is good again.
    const QList<LogMemoria::Entrada> entradas = log.entradas();
    // Five cases with one entry each, plus the one for the recovery: 6 entries, though each bad
    // file was loaded twice and the good one too.
    ASSERT_EQ(entradas.size(), int(std::size(casos)) + 1) << log.texto().toStdString();
    for (std::size_t i = 0; i < std::size(casos); ++i) {
        const QString &m = entradas[qsizetype(i)].mensagem;
        EXPECT_TRUE(
            m.startsWith("Erro no arquivo de configuração " + arquivo + ": " + casos[i].falha))
            << m.toStdString();
        EXPECT_TRUE(m.endsWith("Continuam em uso as últimas configurações válidas."))
            << m.toStdString();
    }
    EXPECT_EQ(entradas.last().mensagem, "Arquivo de configuração " + arquivo +
                                            " lido sem erros: as configurações dele "
                                            "estão em uso.");
}

TEST_F(Configuracao, AtStartUpABadIniIsSaidOnceReadAsWellAsItCanBeAndTakenOnceItIsGood)
{
    // There are no earlier good settings to keep at start-up, so the readable keys count and the
    // bad one takes its default: the transaction switch is on and its interval is 30.
    ini(secaoOracle() + "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=x\n");
    LogMemoria log;
    const auto dtm = carregar(log.escrita());
    dtm->carregarParametrosSistema();
    EXPECT_TRUE(dtm->parametros()->Centralizador.Transacao.Ativa);
    EXPECT_EQ(dtm->parametros()->Centralizador.Transacao.Intervalo, 30);
    ini(secaoOracle() + "[Loja]\nAtivaTransacao=1\nIntervaloTransacao=4\n");
    dtm->carregarParametrosSistema();
    dtm->carregarParametrosSistema();
    EXPECT_EQ(dtm->parametros()->Centralizador.Transacao.Intervalo, 4);
    const QList<LogMemoria::Entrada> entradas = log.entradas();
    // Four loads, two entries: the first load with the bad file and the first with the good one.
    ASSERT_EQ(entradas.size(), 2) << log.texto().toStdString();
    EXPECT_TRUE(entradas[0].mensagem.contains(
        "seção [Loja], chave IntervaloTransacao: \"x\" não é um número inteiro. Até ele ser "
        "corrigido valem os valores que puderam ser lidos"))
        << entradas[0].mensagem.toStdString();
    EXPECT_TRUE(entradas[1].mensagem.contains("lido sem erros"));
}

TEST_F(Configuracao, TheStoreListLoadLogsACentralOutageWhenItStartsAndWhenItIsOver)
{
    sqlCentral(QStringLiteral(
        "INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, assinatura) VALUES (1, 1, 'a')"));
    const QString fora = secaoOracle(QStringLiteral("127.0.0.1:1"));
    ini(fora);
    LogMemoria log;
    const auto dtm = carregar(log.escrita());
    // With the load made by carregar that is six failed attempts, and they must leave a single
    // entry.
    for (int i = 0; i < 5; ++i)
        dtm->carregarParametrosSistema();
    ini(secaoOracle());
    for (int i = 0; i < 3; ++i)
        dtm->carregarParametrosSistema();
    // The list was empty during the outage, so the store found here was read after the connection
    // came back.
    EXPECT_EQ(dtm->parametros()->Lojas.size(), 1);
    const QList<LogMemoria::Entrada> entradas = log.entradas();
    ASSERT_EQ(entradas.size(), 2) << log.texto().toStdString();
    EXPECT_TRUE(entradas[0].mensagem.startsWith(
        "Erro ao tentar carregar os parâmetros do sistema.\r\nMensagem de Erro: "));
    // Asks for more than 5 characters after the fixed text, so the entry must carry the reason of
    // the failure and not end at the label.
    EXPECT_GT(entradas[0].mensagem.size(),
              QStringLiteral("Erro ao tentar carregar os parâmetros do sistema.\r\nMensagem de "
                             "Erro: ")
                      .size() +
                  5)
        << entradas[0].mensagem.toStdString();
    // The return is logged by the first load that succeeds; the two after it add nothing.
    EXPECT_TRUE(entradas[1].mensagem.contains("a conexão com o banco central voltou"));
}

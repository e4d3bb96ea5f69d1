#include "sap_service/dtmparametros.h"
#include "sap_service/logarquivo.h"
#include "sap_service/rfc/passosrfc.h"
#include "sap_service/rfc/tests/sapstandin.h"
#include "sap_service/threadsintegracao.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace SapStandIn;
using namespace std::chrono_literals;

namespace {
bool aguardar(const std::function<bool()> &cond, std::chrono::milliseconds limite)
{
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!cond()) {
        if (std::chrono::steady_clock::now() > fim)
            return false;
        std::this_thread::sleep_for(50ms);
    }
    return true;
}

QByteArray logs(const QString &pasta)
{
    QByteArray all;
    const QDir dir(pasta + QStringLiteral("/Log"));
    for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            all += name.toUtf8() + '\n' + f.readAll();
    }
    return all;
}
} // namespace

class PassosRFC : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        exec(QStringLiteral(R"(
            TRUNCATE treducaoz_item, treducaoz, tcxa_caixa, tloja_sap,
                     tcadastro_usuario_loja, tcadastro_usuario CASCADE;
            INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, ativa_reducaoz_rfc)
                 VALUES (1021, 21, 'S');
            INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk) VALUES (21, 3);
            INSERT INTO treducaoz (id_pk, numero_loja_uk, numero_pdv_uk, numero_impressora_uk,
                numero_serie_impressora_uk, data_hora_movimento_uk, coo, coo_inicial, coo_final,
                valor_acumulado, descontos_icms, cancelamentos_icms, integrado)
            VALUES (1, 21, 3, 7, 'BE05', '2026-12-10 22:15:07', 950, 100, 950, 10, 0, 0, 'N');
            INSERT INTO treducaoz_item (id_pk, numero_reducaoz_fk_uk, coo_uk, sequencia_uk,
                                        aliquota, valor_imposto)
                 VALUES (11, 1, 950, 1, 17, 10);
            INSERT INTO tcadastro_usuario (id_pk, codigo, nome, perfil, senha, data_cadastro,
                                           proprietario, alterado)
                 VALUES (10, 4711, 'JOÃO', 3, 'x', '2026-11-02', 98, 'S');)"));
    }
    void TearDown() override
    {
        m_ambiente = RAmbienteServico();
        definirPastaBaseLog(QString());
    }

    // The service's configuration on an INI whose [RFC] host is `sap`, and its file log.
    void configurar(const HttpStandIn &sap, bool usuario)
    {
        const RConexaoOracle oracle = conexaoOracle();
        QFile ini(m_dir.path() + QStringLiteral("/ParametrosSistema.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(QStringLiteral("[Oracle]\nHost=%1\nUsuario=%2\nSenha=%3\nInstance=%4\n"
                                 "[RFC]\nHost=%5\nUsuario=interface\nSenha=segredo\n"
                                 "Mandante=300\nCodigoSistema=7\n"
                                 "[Centralizador]\nAtivaReducaoZRFC=1\nIntervaloReducaoZRFC=1\n"
                                 "AtivaCadastroUsuario=%6\nIntervaloCadastroUsuario=1\n")
                      .arg(oracle.HostOracle, oracle.UsuarioOracle, oracle.SenhaOracle,
                           oracle.InstanceOracle, QString::fromStdString(sap.url(Path)),
                           usuario ? QStringLiteral("1") : QStringLiteral("0"))
                      .toUtf8());
        ini.close();
        definirPastaBaseLog(m_dir.path());
        TdtmParametros::Opcoes opcoes;
        opcoes.pasta = m_dir.path();
        opcoes.timer = false;
        m_ambiente = {std::make_shared<TdtmParametros>(opcoes), LogArquivo};
    }

    static void parar(TThreadIntegracao &t, std::chrono::milliseconds limite)
    {
        t.Terminate();
        t.closeDatabase();
        EXPECT_TRUE(t.waitFor(limite)) << t.threadName().toStdString();
    }

    QTemporaryDir m_dir;
    RAmbienteServico m_ambiente; // the service's configuration and file log
};

// Both senders run in their worker threads on the service's configuration and log. They share
// the [RFC] end point: the day-close answer is no operator answer, so the operator stays pending.
TEST_F(PassosRFC, SendersRunInTheirWorkersOnTheServiceConfiguration)
{
    HttpStandIn sap;
    sap.setResponse(Path, {200, retornoReducaoZ("015", "S", "Dados gravados com sucesso")});
    configurar(sap, true);
    {
        TThreadReducaoZRFC reducaoZ(passoReducaoZRFC(), m_ambiente);
        TThreadUsuarioRFC usuario(passoUsuarioRFC(), m_ambiente);
        EXPECT_TRUE(aguardar(
            [] {
                return valor(QStringLiteral(
                                 "SELECT (SELECT integrado FROM treducaoz) || (SELECT alterado || "
                                 "(xml_retorno IS NOT NULL) FROM tcadastro_usuario)"))
                           .toString() == QLatin1String("SStrue");
            },
            20s));
        parar(reducaoZ, 5s);
        parar(usuario, 5s);
    }
    const auto requests = sap.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].query.find("sap-user")->second, "interface");
    EXPECT_EQ(valor(QStringLiteral("SELECT observacao_integracao FROM treducaoz")).toString(),
              QStringLiteral("Dados gravados com sucesso"));
    const QByteArray log = logs(m_dir.path());
    EXPECT_TRUE(log.contains("_Loja0_Thread_0.txt")) << log.toStdString();
    EXPECT_TRUE(log.contains("Operador: 4711")) << log.toStdString();
}

// A stop while SAP hangs ends the call at once and leaves the row as it was.
TEST_F(PassosRFC, StopCutsAHungCallShort)
{
    HttpStandIn sap;
    sap.setResponse(Path, {200, retornoReducaoZ("015", "S", "tarde")});
    sap.hold(); // SAP hangs until the end of the test
    configurar(sap, false);
    TThreadReducaoZRFC reducaoZ(passoReducaoZRFC(), m_ambiente);
    ASSERT_TRUE(aguardar([&sap] { return sap.waiting() == 1; }, 20s));
    // Ended by the stop, not by the hold (the rest of the test) nor by the call's time-out (the
    // configured LimiteResposta): far above what a loaded machine takes to stop it.
    const auto inicio = std::chrono::steady_clock::now();
    parar(reducaoZ, 20s);
    EXPECT_LT(std::chrono::steady_clock::now() - inicio, 20s);
    EXPECT_EQ(valor(QStringLiteral("SELECT integrado || coalesce(codigo_msg::text, '-') "
                                   "FROM treducaoz"))
                  .toString(),
              QStringLiteral("N-"));
}

// A pass that gets answers is never cut: five day-closes, each answered after 3 s of a wait limit
// of 8 s (its 5 s to spare are ten times what a loaded machine adds to an answer, and the five
// answers take twice the limit), are each sent once and accepted, and the watchdog has nothing
// to say.
TEST_F(PassosRFC, APassThatGetsAnswersIsNotCut)
{
    exec(QStringLiteral(R"(
        INSERT INTO treducaoz (id_pk, numero_loja_uk, numero_pdv_uk, numero_impressora_uk,
            numero_serie_impressora_uk, data_hora_movimento_uk, coo, coo_inicial, coo_final,
            valor_acumulado, descontos_icms, cancelamentos_icms, integrado)
        SELECT n, 21, 3, 7, 'BE05', '2026-12-10 22:15:07'::timestamp + (n - 1) * interval '1 day',
               950 + n, 100, 950, 10, 0, 0, 'N' FROM generate_series(2, 5) n;
        INSERT INTO treducaoz_item (id_pk, numero_reducaoz_fk_uk, coo_uk, sequencia_uk,
                                    aliquota, valor_imposto)
             SELECT 10 * n + 1, n, 950 + n, 1, 17, 10 FROM generate_series(2, 5) n;)"));
    HttpStandIn sap;
    HttpStandIn::Response resposta{200, retornoReducaoZ("015", "S", "Dados gravados com sucesso")};
    resposta.delay = 3s;
    sap.setResponse(Path, resposta);
    configurar(sap, false);
    TWorkerHooks passo = passoReducaoZRFC();
    passo.limiteEspera = 8s;
    {
        TThreadReducaoZRFC reducaoZ(passo, m_ambiente);
        EXPECT_TRUE(aguardar(
            [] {
                return valor(QStringLiteral("SELECT count(*) FROM treducaoz WHERE integrado = 'S'"))
                           .toInt() == 5;
            },
            60s));
        parar(reducaoZ, 5s);
    }
    const auto requests = sap.requests();
    for (int n = 1; n <= 5; ++n) {
        const std::string coo = "<NUMCOO>" + std::to_string(n == 1 ? 950 : 950 + n) + "</NUMCOO>";
        int vezes = 0;
        for (const auto &r : requests)
            vezes += r.body.find(coo) != std::string::npos;
        EXPECT_EQ(vezes, 1) << coo;
    }
    const QByteArray log = logs(m_dir.path());
    EXPECT_FALSE(log.contains("sem resposta do servidor")) << log.toStdString();
}

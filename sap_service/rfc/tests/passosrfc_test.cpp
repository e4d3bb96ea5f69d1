#include "dtmparametros.h"
#include "logarquivo.h"
#include "passosrfc.h"
#include "sapstandin.h"
#include "threadsintegracao.h"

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

// Both senders run in their worker threads on the service's configuration and log. They share
// the [RFC] end point: the day-close answer is no operator answer, so the operator is rejected.
TEST(PassosRFC, SendersRunInTheirWorkersOnTheServiceConfiguration)
{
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
        INSERT INTO treducaoz_item (id_pk, numero_reducaoz_fk_uk, coo_uk, sequencia_uk, aliquota,
                                    valor_imposto)
             VALUES (11, 1, 950, 1, 17, 10);
        INSERT INTO tcadastro_usuario (id_pk, codigo, nome, perfil, senha, data_cadastro,
                                       proprietario, alterado)
             VALUES (10, 4711, 'JOÃO', 3, 'x', '2026-11-02', 98, 'S');)"));

    HttpStandIn sap;
    sap.setResponse(Path, {200, retornoReducaoZ("015", "S", "Dados gravados com sucesso")});
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const RConexaoOracle oracle = conexaoOracle();
    QFile ini(dir.path() + QStringLiteral("/ParametrosSistema.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[Oracle]\nHost=%1\nUsuario=%2\nSenha=%3\nInstance=%4\n"
                             "[RFC]\nHost=%5\nUsuario=interface\nSenha=segredo\nMandante=300\n"
                             "CodigoSistema=7\n"
                             "[Centralizador]\nAtivaReducaoZRFC=1\nIntervaloReducaoZRFC=1\n"
                             "AtivaCadastroUsuario=1\nIntervaloCadastroUsuario=1\n")
                  .arg(oracle.HostOracle, oracle.UsuarioOracle, oracle.SenhaOracle,
                       oracle.InstanceOracle, QString::fromStdString(sap.url(Path)))
                  .toUtf8());
    ini.close();
    definirPastaBaseLog(dir.path());
    TdtmParametros::Opcoes opcoes;
    opcoes.pasta = dir.path();
    opcoes.timer = false;
    dtmParametros = new TdtmParametros(opcoes);
    instalarPassosRFC();
    {
        TThreadReducaoZRFC reducaoZ;
        TThreadUsuarioRFC usuario;
        EXPECT_TRUE(aguardar(
            [] {
                return valor(QStringLiteral("SELECT (SELECT integrado FROM treducaoz) || "
                                            "(SELECT alterado FROM tcadastro_usuario)"))
                           .toString()
                       == QLatin1String("SN");
            },
            20s));
        for (TThreadIntegracao *t : {static_cast<TThreadIntegracao *>(&reducaoZ),
                                     static_cast<TThreadIntegracao *>(&usuario)}) {
            t->Terminate();
            t->closeDatabase();
            EXPECT_TRUE(t->waitFor(5s)) << t->threadName().toStdString();
        }
    }
    TThreadReducaoZRFC::setHooks({});
    TThreadUsuarioRFC::setHooks({});
    delete dtmParametros;
    dtmParametros = nullptr;
    definirPastaBaseLog(QString());

    const auto requests = sap.requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0].query.find("sap-user")->second, "interface");
    EXPECT_EQ(valor(QStringLiteral("SELECT observacao_integracao FROM treducaoz")).toString(),
              QStringLiteral("Dados gravados com sucesso"));
    const QByteArray log = logs(dir.path());
    EXPECT_TRUE(log.contains("_Loja0_Thread_0.txt")) << log.toStdString();
    EXPECT_TRUE(log.contains("(código 4711)") || log.contains("(c\xf3" "digo 4711)"))
        << log.toStdString();
}

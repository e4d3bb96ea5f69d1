// SAP's answers read up to their bound, and SAP's certificate checked before anything is sent.
#include "sap_service/rfc/dtmcadastrousuariorfc.h"
#include "sap_service/rfc/dtmreducaozrfc.h"
#include "sap_service/rfc/tests/sapstandin.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace SapStandIn;

namespace {

void operadorPendente()
{
    exec(QStringLiteral(R"(
        TRUNCATE tcadastro_usuario_loja, tcadastro_usuario CASCADE;
        INSERT INTO tcadastro_usuario (id_pk, codigo, nome, perfil, senha, data_cadastro,
                                       proprietario, alterado)
             VALUES (10, 4711, 'JOÃO', 3, 'x', '2026-11-02', 98, 'S');)"));
}

void reducaoZPendente()
{
    exec(QStringLiteral(R"(
        TRUNCATE treducaoz_item, treducaoz, tcxa_caixa, tloja_sap CASCADE;
        INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, ativa_reducaoz_rfc)
             VALUES (1021, 21, 'S');
        INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk) VALUES (21, 3);
        INSERT INTO treducaoz (id_pk, numero_loja_uk, numero_pdv_uk, numero_impressora_uk,
            numero_serie_impressora_uk, data_hora_movimento_uk, coo, coo_inicial, coo_final,
            valor_acumulado, descontos_icms, cancelamentos_icms, integrado)
        VALUES (1, 21, 3, 7, 'BE05', '2026-12-10 22:15:07', 950, 100, 950, 10, 0, 0, 'N');
        INSERT INTO treducaoz_item (id_pk, numero_reducaoz_fk_uk, coo_uk, sequencia_uk,
                                    aliquota, valor_imposto)
             VALUES (11, 1, 950, 1, 17, 10);)"));
}

// The settings of the stand-in with `ajustar` applied, for a sender logging into `log`.
RfcSenderEnv envCom(const HttpStandIn &sap, Log *log,
                    const std::function<void(RConexaoRFC &)> &ajustar)
{
    RfcSenderEnv e = env(sap, log);
    RConexaoRFC rfc = conexaoRFC(sap.url(Path));
    ajustar(rfc);
    e.conexaoRFC = [rfc] { return rfc; };
    return e;
}

constexpr std::int64_t kLimite = 64 * 1024;
constexpr std::size_t kGrande = 200u * 1024 * 1024;

} // namespace

// An accepting answer padded to 200 MB, against a bound of 64 KiB: each record stays pending and
// nothing of the answer is stored, one entry names the size and the setting, whatever the number
// of passes, and the transfer stops at the bound instead of reading the answer whole. The same
// answer padded to 1 MiB, within the default bound, is read whole and accepted.
TEST(RespostaSAP, AnAnswerPastItsBoundIsTheRecordsFailureAndItsTransferStops)
{
    for (const bool chunked : {false, true}) {
        SCOPED_TRACE(chunked ? "streamed without a length" : "length announced");
        const auto limitado = [](RConexaoRFC &rfc) { rfc.TamanhoMaximoResposta = kLimite; };
        const auto tamanho = [chunked](const std::string &corpo) {
            return chunked ? QStringLiteral("Resposta de mais de 65536 bytes, ")
                           : QStringLiteral("Resposta de %1 bytes, ").arg(corpo.size() + kGrande);
        };
        const QString limite =
            QStringLiteral("maior que o limite de 64 KiB ([RFC] TamanhoMaximoResposta)");

        // The operator send of the report.
        operadorPendente();
        {
            HttpStandIn sap;
            HttpStandIn::Response grande{200, retornoUsuario("S")};
            grande.padding = kGrande;
            grande.chunked = chunked;
            sap.setResponse(Path, grande);
            Log log;
            TdtmCadastroUsuarioRFC dm(envCom(sap, &log, limitado));
            for (int i = 0; i < 3; ++i)
                dm.integrarUsuario();
            EXPECT_EQ(sap.requests().size(), 3u);
            EXPECT_EQ(valor(QStringLiteral("SELECT alterado || coalesce(xml_retorno, '-') "
                                           "FROM tcadastro_usuario"))
                          .toString(),
                      QStringLiteral("S-"));
            EXPECT_LT(sap.paddedBytesSent(), kGrande / 4);
            ASSERT_EQ(log.size(), 1u);
            EXPECT_TRUE(log[0].second.contains(tamanho(grande.body) + limite))
                << log[0].second.toStdString();
            EXPECT_TRUE(log[0].second.endsWith(QStringLiteral("Operador: 4711")));
        }

        // The day-close sender: the row keeps 'N' with the cause and no answer.
        reducaoZPendente();
        {
            HttpStandIn sap;
            HttpStandIn::Response grande{200,
                                         retornoReducaoZ("015", "S", "Dados gravados com sucesso")};
            grande.padding = kGrande;
            grande.chunked = chunked;
            sap.setResponse(Path, grande);
            Log log;
            TdtmReducaoZRFC dm(envCom(sap, &log, limitado));
            for (int i = 0; i < 3; ++i)
                dm.integrarReducoesZ();
            EXPECT_EQ(sap.requests().size(), 3u);
            EXPECT_EQ(valor(QStringLiteral("SELECT integrado || codigo_msg || "
                                           "coalesce(xml_retorno, '-') FROM treducaoz"))
                          .toString(),
                      QStringLiteral("N999-"));
            EXPECT_TRUE(valor(QStringLiteral("SELECT observacao_integracao FROM treducaoz"))
                            .toString()
                            .startsWith(tamanho(grande.body) + limite));
            EXPECT_LT(sap.paddedBytesSent(), kGrande / 4);
            ASSERT_EQ(log.size(), 1u);
            EXPECT_TRUE(log[0].second.contains(tamanho(grande.body) + limite))
                << log[0].second.toStdString();
        }

        // Within the default bound the answer is read whole.
        operadorPendente();
        {
            HttpStandIn sap;
            HttpStandIn::Response media{200, retornoUsuario("S")};
            media.padding = 1024 * 1024;
            media.chunked = chunked;
            sap.setResponse(Path, media);
            Log log;
            TdtmCadastroUsuarioRFC dm(envCom(sap, &log, [](RConexaoRFC &) {}));
            dm.integrarUsuario();
            EXPECT_EQ(valor(QStringLiteral("SELECT alterado || length(xml_retorno) "
                                           "FROM tcadastro_usuario"))
                          .toString(),
                      QStringLiteral("N%1").arg(media.body.size() + media.padding));
            EXPECT_TRUE(log.empty()) << log[0].second.toStdString();
        }
    }
}

// SAP on https with certificates of an authority of the test's own: a certificate the system's
// authorities and [RFC] ArquivoCA do not vouch for, or one made for another host, fails the
// record before anything (the user and password in the address included) is sent, with one entry
// naming the setting; the authority named in ArquivoCA is trusted; VerificarCertificado off
// accepts whatever answers.
TEST(RespostaSAP, SapsCertificateIsCheckedUnlessTheInstallationTurnsTheCheckOff)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const Certificados c = gerarCertificados(dir.path());
    // An authority file whose read would wait for a writer.
    const QString fifo = dir.filePath(QStringLiteral("autoridade.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const struct
    {
        const char *nome;
        bool outroHost;  // the certificate made for sap.invalid
        std::string ca;  // [RFC] ArquivoCA
        bool verificar;  // [RFC] VerificarCertificado
        QString entrada; // the failure's entry; empty when accepted
    } casos[] = {
        {"an authority nobody named", false, "", true,
         QStringLiteral("Certificado do servidor não verificado ([RFC] ArquivoCA ausente): ")},
        {"the authority in ArquivoCA", false, c.autoridade, true, {}},
        {"a certificate for another host", true, c.autoridade, true,
         QStringLiteral("Certificado do servidor não verificado ([RFC] ArquivoCA=%1): ")
             .arg(QString::fromStdString(c.autoridade))},
        {"the check turned off", true, "", false, {}},
        {"a FIFO as the authority", false, fifo.toStdString(), true,
         QStringLiteral("%1 ([RFC] ArquivoCA) não é um arquivo comum.").arg(fifo)},
    };
    for (const auto &caso : casos) {
        SCOPED_TRACE(caso.nome);
        operadorPendente();
        HttpStandIn sap(caso.outroHost ? c.outroHost : c.servidor,
                        caso.outroHost ? c.chaveOutroHost : c.chaveServidor);
        sap.setResponse(Path, {200, retornoUsuario("S")});
        Log log;
        TdtmCadastroUsuarioRFC dm(envCom(sap, &log, [&caso](RConexaoRFC &rfc) {
            rfc.ArquivoCA = QString::fromStdString(caso.ca);
            rfc.VerificarCertificado = caso.verificar;
        }));
        dm.integrarUsuario();
        dm.integrarUsuario();
        if (caso.entrada.isEmpty()) {
            EXPECT_EQ(sap.requests().size(), 1u);
            EXPECT_EQ(valor(QStringLiteral("SELECT alterado FROM tcadastro_usuario")).toString(),
                      QStringLiteral("N"));
            EXPECT_TRUE(log.empty()) << log[0].second.toStdString();
            continue;
        }
        EXPECT_TRUE(sap.requests().empty());
        EXPECT_EQ(valor(QStringLiteral("SELECT alterado FROM tcadastro_usuario")).toString(),
                  QStringLiteral("S"));
        ASSERT_EQ(log.size(), 1u);
        EXPECT_TRUE(log[0].second.startsWith(
            QStringLiteral("Erro ao tentar enviar um cadastro de usuário para a RFC.\r\n"
                           "Mensagem de Erro: ") +
            caso.entrada))
            << log[0].second.toStdString();
    }
}

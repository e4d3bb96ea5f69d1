// SAP failing, then recovering: pending day-closes keep the reason and each is sent once after
// recovery; an operator stays pending across transport failures and is sent once after recovery.
#include "sap_service/rfc/dtmcadastrousuariorfc.h"
#include "sap_service/rfc/dtmreducaozrfc.h"
#include "sap_service/rfc/tests/sapstandin.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace SapStandIn;

namespace {

int chamadas(const HttpStandIn &sap, const char *funcao)
{
    const auto r = sap.requests();
    return int(std::count_if(r.begin(), r.end(), [funcao](const HttpStandIn::Request &q) {
        return q.body.find(funcao) != std::string::npos;
    }));
}

// Puts back the same pending rows for each case, because the case before leaves them sent. The two
// day-closes share shop, till and printer and differ by date: g = 1 gives the movement 2026-12-02
// 22:00, g = 2 the next evening.
void preparar()
{
    exec(QStringLiteral(R"(
        TRUNCATE treducaoz_item, treducaoz, tcxa_caixa, tloja_sap, tcadastro_usuario_loja, tcadastro_usuario CASCADE;
        INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, ativa_reducaoz_rfc) VALUES (1021, 21, 'S');
        INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk) VALUES (21, 3);
        INSERT INTO treducaoz (id_pk, numero_loja_uk, numero_pdv_uk, numero_impressora_uk,
            numero_serie_impressora_uk, data_hora_movimento_uk, coo, data_hora_gravacao, coo_inicial,
            coo_final, gt_inicial, gt_final, contador_reducao_z, cro, valor_acumulado, descontos_icms,
            acrescimos_icms, cancelamentos_icms, sangria, suprimento, integrado)
        SELECT g, 21, 3, 7, 'BE0512SC56', TIMESTAMP '2026-12-01 22:00:00' + g * INTERVAL '1 day', 950,
               TIMESTAMP '2026-12-02 08:00:00' + g * INTERVAL '1 day', 100, 950, 1000, 1100, g, 3,
               100, 0, 0, 0, 0, 0, 'N'
          FROM generate_series(1, 2) g;
        INSERT INTO treducaoz_item (id_pk, numero_reducaoz_fk_uk, coo_uk, sequencia_uk, codigo_imposto_sap,
            aliquota, direito_fiscal, situacao_tributaria, valor_imposto)
        SELECT g, g, 950, 1, 'ICM1', 17, 'C1', '00', 100 FROM generate_series(1, 2) g;
        INSERT INTO tcadastro_usuario (id_pk, codigo, nome, perfil, senha, data_cadastro, proprietario, alterado)
             VALUES (10, 4711, 'JOÃO DA SILVA', 3, 'x', '2026-11-02', 98, 'S');
        INSERT INTO tcadastro_usuario_loja (id_pk, cadastro_usuario_fk, loja_fk, data_associacao, inativo)
             VALUES (1, 10, 1021, '2026-11-03', 'N');)"));
}

} // namespace

// The same sender objects run through the failure and the recovery, so a sender has to recover
// without being built anew.
TEST(RecuperacaoSAP, FailuresLeaveRowsPendingAndRecoverySendsEachOnce)
{
    struct Caso
    {
        const char *nome;
        HttpStandIn::Response falha;
        bool usuarioPendente; // the operator's answer is no answer at all
        bool mudo = false;    // SAP answers only once it is back
    };
    // The body is an accepting answer on purpose: a sender that wrongly took it after its time-out
    // would mark rows 'S' and fail the pending check.
    const HttpStandIn::Response semResposta{200, retornoReducaoZ("015", "S", "tarde")};
    HttpStandIn::Response queda;
    queda.dropConnection = true;
    const Caso casos[] = {
        {"HTTP 500", {500, "<html>Internal Server Error</html>", "text/html"}, false},
        {"SOAP fault", {500, falha("Erro na RFC", "ERRO_LOJA", "Loja bloqueada", "037")}, false},
        {"no answer in time", semResposta, true, true},
        {"connection dropped", queda, true},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nome);
        preparar();
        HttpStandIn sap;
        sap.setResponse(Path, c.falha);
        if (c.mudo)
            sap.hold();
        Log log;
        TdtmReducaoZRFC reducao(env(sap, &log));
        TdtmCadastroUsuarioRFC usuario(env(sap, &log));
        // Keeps the silent case short. The limit stays in force after recovery, so the good
        // answers must arrive within 300 ms too.
        reducao.soapClient().totalTimeoutMs = 300;
        usuario.soapClient().totalTimeoutMs = 300;
        // The second pass shows that another failure still leaves the rows pending.
        for (int passo = 0; passo < 2; ++passo) {
            reducao.integrarReducoesZ();
            usuario.integrarUsuario();
        }
        // Both rows must hold a text and a code beside the 'N', whichever way the call failed.
        EXPECT_EQ(
            valor(QStringLiteral("SELECT count(*) FROM treducaoz WHERE integrado = 'N' AND "
                                 "observacao_integracao IS NOT NULL AND codigo_msg IS NOT NULL"))
                .toInt(),
            2);
        if (c.usuarioPendente) {
            EXPECT_EQ(valor(QStringLiteral("SELECT alterado FROM tcadastro_usuario")).toString(),
                      QStringLiteral("S"));
        }

        // SAP is back.
        sap.release();
        // The failed attempts carry the function names as well; left in the list, they would be
        // counted below as sends after recovery.
        sap.clearRequests();
        sap.setResponse(Path, {200, retornoReducaoZ("015", "S", "Dados gravados com sucesso")});
        // The later passes must find nothing to send. If accepted rows were sent again, three
        // passes over two rows would give 6 calls instead of 2.
        for (int passo = 0; passo < 3; ++passo)
            reducao.integrarReducoesZ();
        EXPECT_EQ(chamadas(sap, "ZFISCS_RFC_I004"), 2);
        // The answer's "015" reads back from codigo_msg as 15, hence S15 for each row.
        EXPECT_EQ(valor(QStringLiteral("SELECT string_agg(integrado || codigo_msg, ',' ORDER BY "
                                       "id_pk) FROM treducaoz"))
                      .toString(),
                  QStringLiteral("S15,S15"));
        if (c.usuarioPendente) {
            // The path has one answer at a time, so the day-close answer must be replaced by an
            // operator answer before the operator sender runs.
            sap.setResponse(Path, {200, retornoUsuario("S")});
            for (int passo = 0; passo < 3; ++passo)
                usuario.integrarUsuario();
            EXPECT_EQ(chamadas(sap, "ZPDV_RFC_I001"), 1);
            EXPECT_EQ(valor(QStringLiteral("SELECT alterado FROM tcadastro_usuario")).toString(),
                      QStringLiteral("N"));
        }
    }
}

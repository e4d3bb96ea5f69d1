/*
 * Keeps a sender running through an outage of SAP and then its recovery, to show that a record is
 * marked as passed on SAP's verdict and not before. Two tests walk the table from falhas(): twenty
 * passes on pending records, then the same sender object is pointed at a working answer, and the
 * counts of requests and log entries show that a record was accepted once and logged once at
 * either end. The other tests cover a rejection and an answer whose write is lost; the latter cuts
 * the database from a second thread while SAP is still answering.
 */
#include "sap_service/rfc/dtmcadastrousuariorfc.h"
#include "sap_service/rfc/dtmreducaozrfc.h"
#include "sap_service/rfc/tests/sapstandin.h"
#include "testsupport/centraldb.h"
#include "testsupport/testroles.h"

#include <gtest/gtest.h>

#include <thread>

using namespace SapStandIn;

namespace {

// What SAP (or what stands between) may answer instead of a verdict, each while it lasts.
struct Falha
{
    const char *name;
    HttpStandIn::Response response;
    // When set, the test hands the sender an address without a server, so response is not used and
    // no request is counted.
    bool refused = false; // nothing listens
};

// Takes the success answer of the sender under test, so that two entries can be built from it
// which look like an acceptance: the full text under status 500, and the first half followed by a
// closed connection. Together with the fault under status 200 they check that neither the status
// nor the body alone is taken for a verdict.
std::vector<Falha> falhas(const std::string &aceite)
{
    HttpStandIn::Response cut{200, aceite.substr(0, aceite.size() / 2)};
    cut.dropConnection = true;
    return {
        {"refused", {}, true},
        {"http 500 with a fault", {500, falha("Erro", "ERRO", "Falhou", "37")}},
        {"http 200 with a fault", {200, falha("Erro", "ERRO", "Falhou", "37")}},
        {"http 500 whose body reads as a success", {500, aceite}},
        {"proxy error page", {502, "<html><body>Bad Gateway</body></html>", "text/html"}},
        {"not xml", {200, "<SOAP-ENV:Envelope><unclosed>"}},
        {"empty body", {200, ""}},
        {"half a body, then the connection closes", cut},
    };
}

// Counts requests, not occurrences: the comparison adds 0 or 1 per request, even if the text
// stands in a body twice.
int contar(const std::vector<HttpStandIn::Request> &requests, const std::string &marca)
{
    int n = 0;
    for (const auto &r : requests)
        n += r.body.find(marca) != std::string::npos;
    return n;
}

} // namespace

// Operators 10 (code 4711) and 11 (code 4712) are pending. While SAP gives no verdict nothing is
// marked as passed; once it answers, each is accepted exactly once; each failure leaves one log
// entry when it starts and one when it clears, whatever the number of passes in between.
TEST(FalhaSAP, OperatorIsPassedOnlyOnSapsVerdict)
{
    for (const Falha &f : falhas(retornoUsuario("S"))) {
        // Refilled for each failure, because the round before leaves both operators at 'N', with
        // nothing to send.
        exec(QStringLiteral(R"(
            TRUNCATE tcadastro_usuario_loja, tcadastro_usuario CASCADE;
            INSERT INTO tcadastro_usuario (id_pk, codigo, nome, perfil, senha, data_cadastro,
                                           proprietario, alterado)
                 VALUES (10, 4711, 'JOÃO', 3, 'x', '2026-11-02', 98, 'S'),
                        (11, 4712, 'MARIA', 3, 'y', '2026-11-02', 98, 'S');)"));
        HttpStandIn sap;
        sap.setResponse(Path, f.response);
        std::string url = f.refused ? urlSemServidor() : sap.url(Path);
        Log log;
        RfcSenderEnv e = env(sap, &log);
        // The callback reads url by reference, so assigning to url further down redirects the same
        // sender, with whatever it remembers of the failures. url is declared before dm and so
        // outlives it.
        e.conexaoRFC = [&url] { return conexaoRFC(url); };
        TdtmCadastroUsuarioRFC dm(e);
        for (int i = 0; i < 20; ++i) {
            dm.integrarUsuario();
            ASSERT_EQ(valor(QStringLiteral("SELECT string_agg(alterado, '' ORDER BY id_pk) "
                                           "FROM tcadastro_usuario"))
                          .toString(),
                      QStringLiteral("SS"))
                << f.name << ", pass " << i;
        }
        // Two operators in 20 passes make 40 requests: a failure of one does not keep the other
        // from being sent, and no pass is skipped after a failure.
        EXPECT_EQ(int(sap.requests().size()), f.refused ? 0 : 40) << f.name;

        url = sap.url(Path);
        sap.clearRequests();
        sap.setResponse(Path, {200, retornoUsuario("S")});
        dm.integrarUsuario();
        // This second pass would send again if the first had not cleared the flag.
        dm.integrarUsuario();
        const auto requests = sap.requests();
        EXPECT_EQ(contar(requests, "<CODIGO>4711</CODIGO>"), 1) << f.name;
        EXPECT_EQ(contar(requests, "<CODIGO>4712</CODIGO>"), 1) << f.name;
        EXPECT_EQ(valor(QStringLiteral("SELECT string_agg(alterado, '' ORDER BY id_pk) "
                                       "FROM tcadastro_usuario"))
                      .toString(),
                  QStringLiteral("NN"))
            << f.name;

        // Two operators with a start and an end each make 4; the loop then sorts the entries by
        // the operator code at the end of their text.
        ASSERT_EQ(log.size(), 4u) << f.name;
        for (const char *codigo : {"4711", "4712"}) {
            int inicio = 0, fim = 0;
            for (const auto &[numero, texto] : log) {
                EXPECT_EQ(numero, 0);
                if (!texto.endsWith(QLatin1String("Operador: ") + QLatin1String(codigo)))
                    continue;
                inicio += texto.startsWith(
                    QStringLiteral("Erro ao tentar enviar um cadastro de usuário para a RFC.\r\n"
                                   "Mensagem de Erro: "));
                fim += texto.startsWith(QStringLiteral("Cadastro de usuário enviado à RFC"));
            }
            EXPECT_EQ(inicio, 1) << f.name << " " << codigo;
            EXPECT_EQ(fim, 1) << f.name << " " << codigo;
        }
    }
}

// A verdict that SAP rejects clears the flag (the Part's rule) and is logged once.
TEST(FalhaSAP, OperatorRejectedBySapIsNotSentAgain)
{
    exec(QStringLiteral(R"(
        TRUNCATE tcadastro_usuario_loja, tcadastro_usuario CASCADE;
        INSERT INTO tcadastro_usuario (id_pk, codigo, nome, perfil, senha, data_cadastro,
                                       proprietario, alterado)
             VALUES (10, 4711, 'JOÃO', 3, 'x', '2026-11-02', 98, 'S');)"));
    HttpStandIn sap;
    sap.setResponse(Path, {200, retornoUsuario("E")});
    Log log;
    TdtmCadastroUsuarioRFC dm(env(sap, &log));
    dm.integrarUsuario();
    dm.integrarUsuario();
    EXPECT_EQ(sap.requests().size(), 1u);
    // In alterado 'N' means that nothing is left to send, the opposite of integrado in treducaoz,
    // where 'N' is pending. Joining the columns also checks that both are filled, since || gives
    // NULL if either side is NULL.
    EXPECT_EQ(valor(QStringLiteral("SELECT alterado || xml_retorno FROM tcadastro_usuario"))
                  .toString()
                  .toStdString(),
              "N" + retornoUsuario("E"));
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].second.contains(QLatin1String("Operador: 4711")));
}

// Day-close 1 of plant 1021, PDV 3, 10/12/2026 stays pending while SAP gives no verdict, and is
// accepted exactly once after it answers; two log entries, whatever the number of passes.
TEST(FalhaSAP, DayCloseIsAcceptedOnlyOnSapsVerdict)
{
    const std::string aceite = retornoReducaoZ("015", "S", "Dados gravados com sucesso");
    for (const Falha &f : falhas(aceite)) {
        // The row has to pass the sender's selection or nothing would be sent: valor_acumulado 10
        // equals the one item of 10 plus zero discounts and cancellations, and coo_final 950 is
        // above coo_inicial 100.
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
        HttpStandIn sap;
        sap.setResponse(Path, f.response);
        std::string url = f.refused ? urlSemServidor() : sap.url(Path);
        Log log;
        RfcSenderEnv e = env(sap, &log);
        e.conexaoRFC = [&url] { return conexaoRFC(url); };
        TdtmReducaoZRFC dm(e);
        for (int i = 0; i < 20; ++i) {
            dm.integrarReducoesZ();
            ASSERT_EQ(valor(QStringLiteral("SELECT integrado FROM treducaoz")).toString(),
                      QStringLiteral("N"))
                << f.name << ", pass " << i;
        }
        EXPECT_EQ(int(sap.requests().size()), f.refused ? 0 : 20) << f.name;

        url = sap.url(Path);
        sap.clearRequests();
        sap.setResponse(Path, {200, aceite});
        dm.integrarReducoesZ();
        dm.integrarReducoesZ();
        EXPECT_EQ(sap.requests().size(), 1u) << f.name;
        // integrado and codigo_msg joined: 'S' and 15, the code "015" stored as a number.
        EXPECT_EQ(valor(QStringLiteral("SELECT integrado || codigo_msg FROM treducaoz")).toString(),
                  QStringLiteral("S15"))
            << f.name;

        ASSERT_EQ(log.size(), 2u) << f.name;
        EXPECT_TRUE(log[0].second.startsWith(
            QStringLiteral("Erro ao tentar enviar a redução Z para a RFC.\r\nMensagem de Erro: ")))
            << f.name << ": " << log[0].second.toStdString();
        EXPECT_TRUE(log[1].second.startsWith(QStringLiteral("Redução Z enviada à RFC")))
            << f.name << ": " << log[1].second.toStdString();
        for (const auto &[numero, texto] : log) {
            EXPECT_EQ(numero, 0);
            EXPECT_TRUE(texto.endsWith(QStringLiteral("Loja: 1021, PDV: 3, data: 10/12/2026")))
                << f.name << ": " << texto.toStdString();
        }
    }
}

// SAP accepts the day-close, but the central connection is lost while it answers: the answer is
// kept, written first on the next pass, and the day-close is not sent again.
TEST(FalhaSAP, AnswerWhoseWriteWasLostIsWrittenOnTheNextPassWithoutSendingAgain)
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
    const std::string aceite = retornoReducaoZ("015", "S", "Dados gravados com sucesso");
    HttpStandIn sap;
    HttpStandIn::Response lento{200, aceite};
    // Holds the answer while the connection is cut; the cut follows the request at once.
    lento.delay = std::chrono::seconds(5);
    sap.setResponse(Path, lento);
    Log log;
    TdtmReducaoZRFC dm(env(sap, &log));

    // Once SAP has the request, every connection to the database but the test's own is cut.
    const qlonglong propria = valor(QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
    // Written by the thread and read after join(), which orders the two, so a plain bool is
    // enough.
    bool cortada = false;
    // A second thread is needed because integrarReducoesZ blocks while it waits for SAP. The
    // thread gives up after 30 seconds, so a sender that makes no request fails the test at the
    // ASSERT on cortada instead of leaving it waiting.
    std::thread corte([&] {
        const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (sap.requests().empty() && std::chrono::steady_clock::now() < fim)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (sap.requests().empty())
            return;
        // Ends the sender's session from a separate one. Two pids are spared: the test's own
        // connection, needed for the checks below, and the session that runs this statement.
        TestRoles::psqlAsServico(
            QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname "
                           "= current_database() AND usename = current_user AND pid NOT IN (%1, "
                           "pg_backend_pid())")
                .arg(propria));
        cortada = true;
    });
    dm.integrarReducoesZ();
    // Has to come before the ASSERT, which returns from the test on failure: destroying a thread
    // that is still joinable ends the program.
    corte.join();
    ASSERT_TRUE(cortada);
    // SAP has accepted by now, but the row does not show it, so the sender object must stay alive
    // for the next pass.
    EXPECT_EQ(valor(QStringLiteral("SELECT integrado FROM treducaoz")).toString(),
              QStringLiteral("N"));

    // Without the delay, so a second send would be answered at once. The recorded requests are not
    // cleared here, so the 1 below covers the whole test, the first pass included.
    sap.setResponse(Path, {200, aceite});
    dm.integrarReducoesZ();
    dm.integrarReducoesZ();
    EXPECT_EQ(sap.requests().size(), 1u);
    EXPECT_EQ(valor(QStringLiteral("SELECT integrado || codigo_msg || observacao_integracao "
                                   "FROM treducaoz"))
                  .toString(),
              QStringLiteral("S15Dados gravados com sucesso"));
    EXPECT_EQ(valor(QStringLiteral("SELECT xml_retorno FROM treducaoz")).toString().toStdString(),
              aceite);
    // The lost write is logged when it happens, and the record's outcome once it is written.
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[0].second.startsWith(
        QStringLiteral("Erro ao tentar enviar a redução Z para a RFC.\r\nMensagem de Erro: ")))
        << log[0].second.toStdString();
    EXPECT_TRUE(log[1].second.startsWith(QStringLiteral("Redução Z enviada à RFC após falha.")))
        << log[1].second.toStdString();
    for (const auto &[numero, texto] : log)
        EXPECT_TRUE(texto.endsWith(QStringLiteral("Loja: 1021, PDV: 3, data: 10/12/2026")))
            << texto.toStdString();
}

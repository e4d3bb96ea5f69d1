#include "core/clock.h"
#include "sap_service/rfc/dtmreducaozrfc.h"
#include "sap_service/rfc/tests/sapstandin.h"
#include "testsupport/centraldb.h"

#include <QLocale>
#include <QSqlQuery>

#include <memory>

#include <gtest/gtest.h>

using namespace SapStandIn;

namespace {

// Store 21 of the back-office is SAP plant 1021; its PDV 3 has NFC-e number 55, PDV 4 none.
class ReducaoZRFC : public ::testing::Test
{
protected:
    // Also called by hand from RecordsSapAnswerOnTheRow, so it has to work on tables that are
    // already filled: the TRUNCATE comes first, and CASCADE takes the dependent rows along.
    void SetUp() override
    {
        exec(QStringLiteral(R"(
            TRUNCATE treducaoz_item, treducaoz, tcxa_caixa, tloja_sap CASCADE;
            INSERT INTO tloja_sap (loja_sap_pk, loja_zemora_uk, ativa_reducaoz_rfc)
                 VALUES (1021, 21, 'S'), (1022, 22, 'N');
            INSERT INTO tcxa_caixa (tcxa_unidade_fk_pk, tcxa_caixa_pk, tcxa_numecf_nfce)
                 VALUES (21, 3, 55), (21, 4, NULL), (22, 3, NULL);)"));
    }
    // The source set by RowErrorsAreLoggedWhenTheyStart captures a local variable by reference, so
    // it is dropped here before another test reads the clock.
    void TearDown() override { Clock::setSource({}); }

    // A balanced day-close: VALOR_ACUMULADO = items + discounts + cancellations. Each row has its
    // own printer (id + 6): (store, printer, serial, day) is unique.
    static void reducao(int id, int loja, int pdv, const QString &extra = {},
                        const QString &virtualFlag = QStringLiteral("NULL"))
    {
        // With the default values the balance is 1232.11 + 0.45 from the items, plus 1.5 and 0.5,
        // which gives 1234.56; acrescimos_icms, 0.25, stays out of the sum. The statements in
        // extra run after both inserts, so they can alter or delete what was just written. The
        // last arg call fills %4 and %5 in one step, so a percent sign inside either text is not
        // taken for a placeholder.
        exec(QStringLiteral(R"(
            INSERT INTO treducaoz (id_pk, numero_loja_uk, numero_pdv_uk, numero_impressora_uk,
                numero_serie_impressora_uk, data_hora_movimento_uk, coo, data_hora_gravacao,
                coo_inicial, coo_final, gt_inicial, gt_final, contador_reducao_z, cro,
                valor_acumulado, descontos_icms, acrescimos_icms, cancelamentos_icms, sangria,
                suprimento, integrado, virtual)
            VALUES (%1, %2, %3, %1 + 6, 'BE0512SC56', '2026-12-10 22:15:07', 950, '2026-12-11 08:01:02',
                100, 950, 1000.5, 2235.06, 412, 3, 1234.56, 1.5, 0.25, 0.5, 40, 100.1, 'N', %4);
            INSERT INTO treducaoz_item (id_pk, numero_reducaoz_fk_uk, coo_uk, sequencia_uk,
                codigo_imposto_sap, aliquota, direito_fiscal, situacao_tributaria, valor_imposto)
            VALUES (%1 * 10 + 1, %1, 950, 1, 'ICM1', 17, 'C1', '00', 1232.11),
                   (%1 * 10 + 2, %1, 950, 2, 'ICM2', 10, 'C2', '20', 0.45);
            %5)")
                 .arg(id)
                 .arg(loja)
                 .arg(pdv)
                 .arg(virtualFlag, extra));
    }

    TdtmReducaoZRFC sender(const HttpStandIn &sap) { return TdtmReducaoZRFC(env(sap, &m_log)); }

    // The column name is pasted into the SQL because an identifier cannot be bound as a parameter.
    // Returning the QVariant lets a test tell NULL from zero or empty text.
    static QVariant coluna(int id, const char *column)
    {
        return valor(QStringLiteral("SELECT %1 FROM treducaoz WHERE id_pk = %2")
                         .arg(QLatin1String(column))
                         .arg(id));
    }

    Log m_log;
};

} // namespace

// Two passes per case: the first shows what is written on the row, the second whether the row was
// still pending. An accepted row drops out of the selection, so the count of requests stays at 1;
// a row still marked 'N' is sent again and brings it to 2.
TEST_F(ReducaoZRFC, RecordsSapAnswerOnTheRow)
{
    struct Case
    {
        const char *name;
        HttpStandIn::Response response;
        const char *integrado;
        QString observacao;
        // Expected codigo_msg, compared as a number: "015" is stored as 15 and "037" as 37. The
        // answers here that carry no code are recorded as 999.
        int codigo;
        int requestsAfterTwoPasses;
    };
    // A fault without detail, whose faultstring is long: the call's message, cut at 220
    // characters, stays.
    const std::string longo(300, 'x');
    const std::string semDetalhe =
        "<?xml version=\"1.0\"?><SOAP-ENV:Envelope "
        "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
        "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Server</faultcode><faultstring>" +
        longo + "</faultstring></SOAP-ENV:Fault></SOAP-ENV:Body></SOAP-ENV:Envelope>";
    // The cases "019" and "19" both have status "E" and both leave 19 in codigo_msg, yet the first
    // is accepted and the second is not: acceptance depends on the code as text, not on its
    // number. A fault's text is joined from two fields of its detail, as in "ERRO_LOJA-Loja não
    // cadastrada".
    const Case cases[] = {
        {"accepted",
         {200, retornoReducaoZ("015", "S", "Dados gravados com sucesso")},
         "S",
         QStringLiteral("Dados gravados com sucesso"),
         15,
         1},
        {"019 is accepted",
         {200, retornoReducaoZ("019", "E", "Redução Z já gravada")},
         "S",
         QStringLiteral("Redução Z já gravada"),
         19,
         1},
        {"19 is not 019",
         {200, retornoReducaoZ("19", "E", "Outro")},
         "N",
         QStringLiteral("Outro"),
         19,
         2},
        {"rejected",
         {200, retornoReducaoZ("020", "E", "Loja inexistente")},
         "N",
         QStringLiteral("Loja inexistente"),
         20,
         2},
        {"soap fault",
         {500, falha("Erro na RFC", "ERRO_LOJA", "Loja não cadastrada", "037")},
         "N",
         QStringLiteral("ERRO_LOJA-Loja não cadastrada"),
         37,
         2},
        {"fault without detail",
         {500, semDetalhe},
         "N",
         QString::fromStdString(longo.substr(0, 220)),
         999,
         2},
        {"http 500",
         {500, "Internal Server Error", "text/plain"},
         "N",
         QStringLiteral("Erro HTTP 500 na chamada SOAP"),
         999,
         2},
    };
    for (const Case &c : cases) {
        SetUp();
        m_log.clear();
        reducao(1, 21, 3);
        HttpStandIn sap;
        sap.setResponse(Path, c.response);
        TdtmReducaoZRFC dm = sender(sap);
        dm.integrarReducoesZ();

        EXPECT_EQ(coluna(1, "integrado").toString(), QLatin1String(c.integrado)) << c.name;
        EXPECT_EQ(coluna(1, "observacao_integracao").toString(), c.observacao) << c.name;
        EXPECT_EQ(coluna(1, "codigo_msg").toInt(), c.codigo) << c.name;
        EXPECT_EQ(coluna(1, "xml_envio").toString().toStdString(), sap.requests().at(0).body)
            << c.name;
        EXPECT_EQ(coluna(1, "xml_retorno").toString().toStdString(), c.response.body) << c.name;

        dm.integrarReducoesZ();
        EXPECT_EQ(int(sap.requests().size()), c.requestsAfterTwoPasses) << c.name;
        // A row left pending is logged once, when its failure starts; an accepted one not at all.
        ASSERT_EQ(int(m_log.size()), c.requestsAfterTwoPasses - 1) << c.name;
        if (!m_log.empty()) {
            EXPECT_TRUE(m_log[0].second.startsWith(QStringLiteral(
                "Erro ao tentar enviar a redução Z para a RFC.\r\nMensagem de Erro: ")))
                << c.name << ": " << m_log[0].second.toStdString();
        }
    }
}

TEST_F(ReducaoZRFC, TransportFailuresRecord999)
{
    reducao(1, 21, 3);
    // A separate log keeps m_log empty for the second sender, whose failure is counted on its own
    // below.
    Log log;
    {
        TdtmReducaoZRFC dm(env(urlSemServidor(), &log));
        dm.integrarReducoesZ();
    }
    EXPECT_EQ(coluna(1, "integrado").toString(), QStringLiteral("N"));
    EXPECT_EQ(coluna(1, "codigo_msg").toInt(), 999);
    const QString observacao = coluna(1, "observacao_integracao").toString();
    // The first letter is left out so that both "Connect" and "connect" match.
    EXPECT_TRUE(observacao.contains(QLatin1String("onnect"))) << observacao.toStdString();
    EXPECT_LE(observacao.size(), 220);
    EXPECT_FALSE(coluna(1, "xml_envio").isNull());
    EXPECT_TRUE(coluna(1, "xml_retorno").isNull());
    // The failure is logged when it starts, with the day-close it hit.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_TRUE(log[0].second.endsWith(QStringLiteral("Loja: 1021, PDV: 3, data: 10/12/2026")))
        << log[0].second.toStdString();

    // A hung SAP costs the sender its time-out, not the hold (the rest of the test): a bound far
    // above what a loaded machine adds to the time-out.
    HttpStandIn sap;
    // The prepared answer would be an acceptance, so a row still at 'N' below shows that the
    // sender gave up before it came.
    sap.setResponse(Path, {200, retornoReducaoZ("015", "S", "tarde")});
    sap.hold(); // answers only after the test
    TdtmReducaoZRFC dm = sender(sap);
    dm.soapClient().totalTimeoutMs = 300;
    const auto start = std::chrono::steady_clock::now();
    dm.integrarReducoesZ();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    EXPECT_EQ(coluna(1, "integrado").toString(), QStringLiteral("N"));
    EXPECT_EQ(coluna(1, "codigo_msg").toInt(), 999);
    EXPECT_TRUE(coluna(1, "xml_retorno").isNull());
    EXPECT_EQ(m_log.size(), 1u);
}

TEST_F(ReducaoZRFC, SendsOnlyCompleteBalancedRowsOfActiveStores)
{
    reducao(1, 21, 3); // sent
    reducao(2, 21, 9); // PDV not in TCXA_CAIXA
    reducao(3, 22, 3); // store not active
    // One cent below the 1234.56 that the row adds up to, so the balance check leaves no room for
    // rounding.
    reducao(4, 21, 3,
            QStringLiteral("UPDATE treducaoz SET valor_acumulado = 1234.55 WHERE id_pk = 4;"));
    reducao(5, 21, 3,
            QStringLiteral("UPDATE treducaoz SET coo_final = coo_inicial WHERE id_pk = 5;"));
    // coo_final is still 950, above coo_inicial, so it is the zero itself that keeps this row
    // back.
    reducao(6, 21, 3, QStringLiteral("UPDATE treducaoz SET coo_inicial = 0 WHERE id_pk = 6;"));
    reducao(7, 21, 3, QStringLiteral("UPDATE treducaoz SET integrado = 'S' WHERE id_pk = 7;"));
    reducao(8, 23, 3); // store not in TLOJA_SAP
    // Without tax lines the balance is discounts + cancellations alone.
    reducao(9, 21, 4,
            QStringLiteral("DELETE FROM treducaoz_item WHERE numero_reducaoz_fk_uk = 9;"
                           "UPDATE treducaoz SET valor_acumulado = 2 WHERE id_pk = 9;"));

    HttpStandIn sap;
    sap.setResponse(Path, {200, retornoReducaoZ("015", "S", "ok")});
    TdtmReducaoZRFC dm = sender(sap);
    dm.integrarReducoesZ();

    // Two requests but three ids marked 'S', since row 7 was marked beforehand. Row 9 balances
    // without items as 1.5 + 0.5 = 2, and it is sent although its PDV 4 has no NFC-e number.
    EXPECT_EQ(sap.requests().size(), 2u);
    EXPECT_EQ(
        valor(QStringLiteral("SELECT string_agg(id_pk::text, ',' ORDER BY id_pk) FROM treducaoz "
                             "WHERE integrado = 'S'"))
            .toString(),
        QStringLiteral("1,7,9"));
}

TEST_F(ReducaoZRFC, RequestCarriesTheDayCloseAsSapExpectsIt)
{
    reducao(1, 21, 3, {}, QStringLiteral("'T'"));
    // The document number 951 tells this row's request from the first one's; the order in which
    // the rows are sent is not assumed.
    reducao(2, 21, 4,
            QStringLiteral("DELETE FROM treducaoz_item WHERE numero_reducaoz_fk_uk = 2;"
                           "UPDATE treducaoz SET valor_acumulado = 2, coo = 951 "
                           "WHERE id_pk = 2;"));
    // Under this locale a number formatted for the user has a decimal comma, as in 1000,5. The
    // values expected below have a point, so the request must not follow the default locale, which
    // is global to the process and is therefore set to C right after the pass.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    HttpStandIn sap;
    sap.setResponse(Path, {200, retornoReducaoZ("015", "S", "ok")});
    TdtmReducaoZRFC dm = sender(sap);
    dm.integrarReducoesZ();
    QLocale::setDefault(QLocale::c());

    const auto requests = sap.requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const auto &r : requests) {
        EXPECT_EQ(r.path, Path);
        // The user and password hold characters with a meaning in a URL. Left unescaped, the &
        // would end the user name early and start a new parameter.
        EXPECT_EQ(r.query.find("sap-client")->second, "300");
        EXPECT_EQ(r.query.find("sap-user")->second, "interface&sap");
        EXPECT_EQ(r.query.find("sap-password")->second, "p@ss wörd?=1");
        EXPECT_EQ(r.header("SOAPAction"), "\"http://sap.com/ZFISCS_RFC_I004\"");
    }
    const bool firstIsRow1 = requests[0].body.find("<NUMCOO>950</NUMCOO>") != std::string::npos;
    const std::string &body1 = requests[firstIsRow1 ? 0 : 1].body;
    const std::string &body2 = requests[firstIsRow1 ? 1 : 0].body;

    pugi::xml_document doc;
    const pugi::xml_node f = funcao(doc, body1, "urn:ZFISCS_RFC_I004");
    const pugi::xml_node h = f.child("I_REGISTRO01").child("item");
    EXPECT_EQ(nomesFilhos(f.child("I_REGISTRO01")), QStringList({"item"}));
    EXPECT_EQ(nomesFilhos(h),
              QStringList({"TPREGI", "TPLEIT", "CODSIS", "WERKS",  "NUMPDV", "DTMOVI", "NUMCOO",
                           "NUMECF", "NUSECF", "HRMOVI", "DTREGI", "HRREGI", "COOINI", "COOFIM",
                           "GTINIC", "GTFINA", "NUMCON", "NUMCRO", "VLACUM", "VLDICM", "VLAICM",
                           "VLCICM", "VLNFIS", "VLDNFI", "VLANFI", "VLCNFI", "VLSANG", "VLSUPR",
                           "QRTP02", "QRTP80", "ISTACO", "MOEDA1", "NMSERE", "TIPO"}));
    QStringList valores;
    for (pugi::xml_node c = h.first_child(); c; c = c.next_sibling())
        valores << QString::fromUtf8(c.text().get());
    // The values match the names above by position. NUMPDV and NUMECF both carry the NFC-e number
    // 55 instead of PDV 3. The timestamp '2026-12-10 22:15:07' is split into DTMOVI 20261210 and
    // HRMOVI 221507. QRTP02 is the number of tax lines, and TIPO 1 comes from the virtual flag
    // 'T'.
    EXPECT_EQ(
        valores,
        QStringList({"01",     "Z",          "7",      "1021",     "55",      "20261210", "950",
                     "55",     "BE0512SC56", "221507", "20261211", "080102",  "100",      "950",
                     "1000.5", "2235.06",    "412",    "3",        "1234.56", "1.5",      "0.25",
                     "0.5",    "0",          "0",      "0",        "0",       "40",       "100.1",
                     "2",      "0",          "0",      "BRL",      "0",       "1"}));

    const pugi::xml_node linhas = f.child("I_REGISTRO02");
    EXPECT_EQ(nomesFilhos(linhas), QStringList({"item", "item"}));
    const pugi::xml_node l2 = linhas.last_child();
    EXPECT_EQ(nomesFilhos(l2), QStringList({"TPREGI", "TPLEIT", "CODSIS", "WERKS", "NUMPDV",
                                            "DTMOVI", "NUMCOO", "NUMSEQ", "CODORI", "CDALIQ",
                                            "DFICMS", "SITRIB", "VLIMPO", "MOEDA1", "VLBASE"}));
    QStringList linha;
    for (pugi::xml_node c = l2.first_child(); c; c = c.next_sibling())
        linha << QString::fromUtf8(c.text().get());
    // The item's valor_imposto goes out as the base, VLBASE 0.45, and VLIMPO is worked out from
    // it: 10 % of 0.45 is 0.045, rounded up to 0.05.
    EXPECT_EQ(linha, QStringList({"02", "Z", "7", "1021", "55", "20261210", "950", "2", "ICM2",
                                  "10", "C2", "20", "0.05", "BRL", "0.45"}));
    EXPECT_EQ(texto(linhas.first_child(), "VLIMPO"), QStringLiteral("209.46")); // 17 % of 1232.11
    EXPECT_TRUE(nomesFilhos(f.child("I_REGISTRO80")).isEmpty());
    const pugi::xml_node trailers = f.child("I_REGISTRO99");
    // Two fields are joined for the check: record type "01" and its line count "000001", padded
    // with zeros to six digits.
    EXPECT_EQ(texto(trailers.first_child(), "NMREGI") + texto(trailers.first_child(), "QTDLIN"),
              QStringLiteral("01000001"));
    EXPECT_EQ(texto(trailers.last_child(), "TPREGI") + texto(trailers.last_child(), "NMREGI") +
                  texto(trailers.last_child(), "QTDLIN"),
              QStringLiteral("9902000002"));

    // The back-office's row: no NFC-e number (the printer's), no VIRTUAL, no tax lines.
    pugi::xml_document doc2;
    const pugi::xml_node f2 = funcao(doc2, body2, "urn:ZFISCS_RFC_I004");
    const pugi::xml_node h2 = f2.child("I_REGISTRO01").child("item");
    EXPECT_EQ(texto(h2, "NUMPDV") + texto(h2, "NUMECF"), QStringLiteral("88")); // printer 2 + 6
    EXPECT_EQ(texto(h2, "TIPO"), QStringLiteral("0"));
    EXPECT_EQ(texto(h2, "QRTP02"), QStringLiteral("0"));
    EXPECT_TRUE(nomesFilhos(f2.child("I_REGISTRO02")).isEmpty());
    // The trailer for the tax lines is sent even when there are none, with a count of zero.
    EXPECT_EQ(texto(f2.child("I_REGISTRO99").last_child(), "QTDLIN"), QStringLiteral("000000"));
}

TEST_F(ReducaoZRFC, TipoFollowsVirtual)
{
    // The flags hold their own SQL quotes because reducao pastes them into the statement as they
    // are. The rows share store, PDV, serial and day; the printer number, id + 6, keeps them
    // unique.
    const std::pair<const char *, const char *> cases[] = {
        {"'T'", "1"}, {"'S'", "2"}, {"'M'", "3"}, {"'N'", "0"}, {"'X'", "0"}};
    int id = 0;
    for (const auto &[flag, tipo] : cases)
        reducao(++id, 21, 3, {}, QString::fromLatin1(flag));
    HttpStandIn sap;
    sap.setResponse(Path, {200, retornoReducaoZ("015", "S", "ok")});
    TdtmReducaoZRFC dm = sender(sap);
    dm.integrarReducoesZ();
    ASSERT_EQ(sap.requests().size(), std::size(cases));
    for (int i = 1; i <= id; ++i) {
        pugi::xml_document doc;
        // Reading the request back from the row ties it to its id, so the order of sending does
        // not matter; the case for id i is at index i - 1.
        const pugi::xml_node h =
            funcao(doc, coluna(i, "xml_envio").toString().toStdString(), "urn:ZFISCS_RFC_I004")
                .child("I_REGISTRO01")
                .child("item");
        EXPECT_EQ(texto(h, "TIPO").toStdString(), cases[i - 1].second) << cases[i - 1].first;
    }
}

TEST_F(ReducaoZRFC, RowErrorsAreLoggedWhenTheyStart)
{
    reducao(1, 21, 3);
    // SAP's text does not fit OBSERVACAO_INTEGRACAO: the status update fails on every pass.
    HttpStandIn sap;
    sap.setResponse(Path, {200, retornoReducaoZ("015", "S", std::string(5000, 'y'))});
    QDateTime agora(QDate(2026, 12, 11), QTime(10, 0));
    Clock::setSource([&agora] { return agora; });
    TdtmReducaoZRFC dm = sender(sap);
    dm.integrarReducoesZ();
    dm.integrarReducoesZ();
    agora = agora.addDays(1);
    dm.integrarReducoesZ();
    // Three passes, the last a day later, leave one entry: neither repetition nor a new date makes
    // a lasting failure start again.
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].first, 0);
    EXPECT_TRUE(m_log[0].second.startsWith(
        QStringLiteral("Erro ao tentar enviar a redução Z para a RFC.\r\nMensagem de Erro: ")))
        << m_log[0].second.toStdString();
    EXPECT_TRUE(m_log[0].second.endsWith(QStringLiteral("Loja: 1021, PDV: 3, data: 10/12/2026")))
        << m_log[0].second.toStdString();
    EXPECT_EQ(coluna(1, "integrado").toString(), QStringLiteral("N"));
    // The connection still answers: the write failed on the row itself, which is sent again.
    EXPECT_EQ(sap.requests().size(), 3u);
}

TEST_F(ReducaoZRFC, UnreachableCentralDatabaseIsLoggedAs888OncePerOutage)
{
    reducao(1, 21, 3);
    RfcSenderEnv e = env(urlSemServidor(), &m_log);
    // A shared pointer, so that copies of the callback see the same flag and the test can end the
    // outage later.
    auto fora = std::make_shared<bool>(true);
    e.conexaoOracle = [fora] {
        RConexaoOracle c = conexaoOracle();
        if (*fora) {
            c.HostOracle = QStringLiteral("127.0.0.1:1");
            c.InstanceOracle = QStringLiteral("central");
        }
        return c;
    };
    TdtmReducaoZRFC dm(e);
    for (int passo = 0; passo < 5; ++passo)
        dm.integrarReducoesZ();
    ASSERT_EQ(m_log.size(), 1u);
    EXPECT_EQ(m_log[0].first, 888);
    EXPECT_TRUE(m_log[0].second.startsWith(
        QStringLiteral("Erro ao tentar conectar em: 127.0.0.1:1/central\r\nMensagem de Erro: ")))
        << m_log[0].second.toStdString();
    // Read over the test's own connection. NULL shows that a database outage is not recorded as a
    // failure of the row, such as 999.
    EXPECT_TRUE(coluna(1, "codigo_msg").isNull());

    *fora = false;
    dm.integrarReducoesZ();
    // A lower bound, because the same pass can go on to the pending row, which adds its own entry
    // when the SAP address refuses the connection. The recovery entry has to come before that.
    ASSERT_GE(m_log.size(), 2u);
    EXPECT_EQ(m_log[1].first, 888);
    EXPECT_EQ(m_log[1].second, QStringLiteral("Conexão restabelecida com: ") +
                                   conexaoOracle().HostOracle + u'/' +
                                   conexaoOracle().InstanceOracle);
}

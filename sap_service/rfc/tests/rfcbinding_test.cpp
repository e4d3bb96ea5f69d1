#include "sap_service/rfc/rfcdecimal.h"
#include "sap_service/rfc/rfcsoapclient.h"
#include "sap_service/rfc/tests/sapstandin.h"
#include "sap_service/rfc/zfiscs_rfc_i004.h"
#include "sap_service/rfc/zpdv_rfc_i001.h"

#include <QLocale>

#include <gtest/gtest.h>

// The raw values count ten-thousandths: 12345600 is 1234.56 and 170000 is 17. Trailing zeros are
// dropped, and the point with them when no fraction remains.
TEST(RfcDecimal, WritesXmlDecimalsWhateverTheLocale)
{
    const std::pair<std::int64_t, const char *> cases[] = {{12345600, "1234.56"},
                                                           {170000, "17"},
                                                           {0, "0"},
                                                           {-500, "-0.05"},
                                                           {1, "0.0001"},
                                                           {-1, "-0.0001"},
                                                           {999999999999999, "99999999999.9999"}};
    // Brazilian Portuguese uses a decimal comma, which an XML decimal does not allow, so text
    // formatted by the default locale would show up here.
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    for (const auto &[raw, xml] : cases)
        EXPECT_EQ(RfcDecimal::toXml(TCurrency::FromScaled(raw)).toStdString(), xml) << raw;
    // The default locale belongs to the whole process and would otherwise leak into later tests.
    // The loop uses EXPECT, so a mismatch does not skip this line.
    QLocale::setDefault(QLocale::c());
}

// mulDiv(rate, base, 100, 2) gives rate x base / 100 at two decimals. 25 % of 99999999.98 is
// 24999999.995, a tie that goes up to 25000000; 12 % of 0.0125 is 0.0015, which becomes 0.
TEST(RfcDecimal, PercentRoundsHalfAwayFromZero)
{
    struct Case
    {
        const char *rate, *base, *expected;
    };
    // 0.45 at 10 % is 0.045: binary floating point would print 0.04.
    const Case cases[] = {{"10", "0.45", "0.05"}, {"10", "-0.45", "-0.05"},
                          {"17", "100", "17"},    {"18", "12.3456", "2.22"},
                          {"12", "0.0125", "0"},  {"25", "99999999.98", "25000000"}};
    for (const Case &c : cases) {
        const TCurrency r =
            RfcDecimal::mulDiv(PDecimalTextToCurr(QString::fromLatin1(c.rate)),
                               PDecimalTextToCurr(QString::fromLatin1(c.base)), 100, 2);
        EXPECT_EQ(RfcDecimal::toXml(r).toStdString(), c.expected) << c.rate << " x " << c.base;
    }
    // Past the range it raises instead of wrapping to a wrong amount.
    EXPECT_THROW(RfcDecimal::mulDiv(TCurrency::Max(), TCurrency(2), 1, 2), ECurrencyError);
    // Dividing by 100 still leaves three times the minimum, so the result itself is out of range
    // at the negative end.
    EXPECT_THROW(RfcDecimal::mulDiv(TCurrency::Min(), TCurrency(300), 100, 4), ECurrencyError);
}

// The binding writes only assigned fields, each sequence record as "item", in record order, and
// reads the answer's E_RETORNO items by name.
TEST(RfcBinding, WritesAssignedFieldsAsItemsAndReadsTheAnswer)
{
    HttpStandIn sap;
    sap.setResponse(SapStandIn::Path,
                    {200, SapStandIn::retornoReducaoZ("015", "S", "Dados gravados com sucesso")});
    RfcSoapClient client;
    // VLBASE is assigned before CODORI, yet the request must list CODORI first: the element order
    // comes from the record, not from the assignments.
    I_REGISTRO02 linhas(2);
    linhas[0].TPREGI = QStringLiteral("02");
    linhas[0].VLBASE = TCurrency::FromScaled(105000);
    linhas[0].CODORI = QString(); // assigned empty: sent as an empty element
    linhas[1].NUMSEQ = QStringLiteral("2");
    // The other three sequences are passed empty and must still appear in the request as elements
    // without items.
    const E_RETORNO retorno =
        GetZFISCS_RFC_I004PortType(QString::fromStdString(sap.url(SapStandIn::Path)), &client)
            .ZFISCS_RFC_I004({}, linhas, {}, {});

    ASSERT_EQ(retorno.size(), 2u);
    EXPECT_EQ(retorno[0].NUMSGM.value(), QStringLiteral("015"));
    EXPECT_EQ(retorno[0].TXMSGM.value(), QStringLiteral("Dados gravados com sucesso"));
    EXPECT_TRUE(retorno[0].IDSTCA.specified());
    // A field can be unspecified in one record and present in another, so callers have to ask
    // specified() per record.
    EXPECT_FALSE(retorno[1].WERKS.specified());

    const auto requests = sap.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("SOAPAction"), "\"http://sap.com/ZFISCS_RFC_I004\"");
    EXPECT_EQ(requests[0].header("Content-Type"), "text/xml; charset=utf-8");
    // rfind with position 0 can match at the start alone, so this checks that the body begins with
    // the declaration.
    EXPECT_EQ(requests[0].body.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>", 0), 0u);
    // lastRequest must be byte for byte what went over the wire, or a record kept from it would
    // not show what SAP got.
    EXPECT_EQ(QByteArray::fromStdString(requests[0].body), client.lastRequest());

    pugi::xml_document doc;
    // f is a handle into doc, so doc has to outlive it and the nodes taken from it.
    const pugi::xml_node f = SapStandIn::funcao(doc, requests[0].body, "urn:ZFISCS_RFC_I004");
    ASSERT_TRUE(f);
    EXPECT_STREQ(f.attribute("xmlns:urn").value(), "urn:sap-com:document:sap:rfc:functions");
    EXPECT_EQ(SapStandIn::nomesFilhos(f),
              QStringList({"I_REGISTRO01", "I_REGISTRO02", "I_REGISTRO80", "I_REGISTRO99"}));
    EXPECT_TRUE(SapStandIn::nomesFilhos(f.child("I_REGISTRO01")).isEmpty());
    const pugi::xml_node seq = f.child("I_REGISTRO02");
    EXPECT_EQ(SapStandIn::nomesFilhos(seq), QStringList({"item", "item"}));
    EXPECT_EQ(SapStandIn::nomesFilhos(seq.first_child()),
              QStringList({"TPREGI", "CODORI", "VLBASE"}));
    // The raw 105000 set above is 10.5 in ten-thousandths.
    EXPECT_EQ(SapStandIn::texto(seq.first_child(), "VLBASE"), QStringLiteral("10.5"));
    EXPECT_EQ(SapStandIn::nomesFilhos(seq.last_child()), QStringList({"NUMSEQ"}));
}

// Whatever goes wrong, the caller gets an RfcSoapError and can still read the request. A body that
// arrived is kept even if it is a fault or cannot be parsed; an empty body with status 200 counts
// as no answer.
TEST(RfcBinding, FailuresRaiseAndKeepTheAnswer)
{
    struct Case
    {
        const char *name;
        HttpStandIn::Response response;
        const char *message; // part of the error's text
        bool answerKept;
    };
    // Both of the first two cases have status 500: a SOAP fault in the body supplies the message,
    // and without one the HTTP status does.
    const Case cases[] = {
        {"fault",
         {500, SapStandIn::falha("Falha interna", "ERRO", "Texto", "12")},
         "Falha interna",
         true},
        {"http500", {500, "Internal Server Error", "text/plain"}, "HTTP 500", true},
        {"not xml", {200, "<html>", "text/html"}, "XML", true},
        {"empty operator answer", {200, ""}, "XML", false},
    };
    for (const Case &c : cases) {
        HttpStandIn sap;
        sap.setResponse(SapStandIn::Path, c.response);
        RfcSoapClient client;
        try {
            GetZPDV_RFC_I001PortType(QString::fromStdString(sap.url(SapStandIn::Path)), &client)
                .ZPDV_RFC_I001({}, {}, {});
            ADD_FAILURE() << c.name << ": no error";
        } catch (const RfcSoapError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message)))
                << c.name << ": " << e.what();
        }
        EXPECT_EQ(client.responseArrived(), c.answerKept) << c.name;
        EXPECT_EQ(client.lastResponse().toStdString(), c.answerKept ? c.response.body : "")
            << c.name;
        EXPECT_FALSE(client.lastRequest().isEmpty()) << c.name;
    }
}

// One client makes four calls in a row: no server, answered, timed out, dropped. Reusing it shows
// whether state from one call survives into the next.
TEST(RfcBinding, TransportFailuresAndTimeOuts)
{
    RfcSoapClient client;
    EXPECT_THROW(client.execute(QString::fromStdString(SapStandIn::urlSemServidor()),
                                QStringLiteral("x"), "<a/>"),
                 RfcSoapError);
    EXPECT_FALSE(client.responseArrived());

    // A previous call's answer is not kept by the next one.
    HttpStandIn sap;
    sap.setResponse(SapStandIn::Path, {200, SapStandIn::retornoUsuario("S")});
    client.execute(QString::fromStdString(sap.url(SapStandIn::Path)), QStringLiteral("x"), "<a/>");
    // Without an answer on record here, finding none after the time-out would prove nothing.
    ASSERT_TRUE(client.responseArrived());
    sap.hold(); // answers only after the call timed out
    client.totalTimeoutMs = 400;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(client.execute(QString::fromStdString(sap.url(SapStandIn::Path)),
                                QStringLiteral("x"), "<b/>"),
                 RfcSoapError);
    // Not the hold (the rest of the test): far above what a loaded machine adds to the time-out.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
    // The time-out must clear the earlier answer while lastRequest moves on to "<b/>"; otherwise
    // the old answer would be paired with the new request.
    EXPECT_FALSE(client.responseArrived());
    EXPECT_TRUE(client.lastResponse().isEmpty());
    EXPECT_EQ(client.lastRequest(), QByteArray("<b/>"));

    // The hold must end and the limit grow to 5000 ms before the last call, so that the dropped
    // connection is what fails it, not another time-out.
    sap.release();
    HttpStandIn::Response dropped{200, SapStandIn::retornoUsuario("S")};
    dropped.dropConnection = true;
    sap.setResponse(SapStandIn::Path, dropped);
    client.totalTimeoutMs = 5000;
    EXPECT_THROW(client.execute(QString::fromStdString(sap.url(SapStandIn::Path)),
                                QStringLiteral("x"), "<c/>"),
                 RfcSoapError);
}

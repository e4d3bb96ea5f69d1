#include "sap_service/rfc/rfcsoapclient.h"
#include "sap_service/rfc/tests/sapstandin.h"
#include "sap_service/rfc/zfiscs_rfc_i004.h"
#include "sap_service/rfc/zpdv_rfc_i001.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

const std::string WsdlPath = "/sap/bc/soap/wsdl11";

// A WSDL 1.1 description whose service `service` has the port `port` at `location`, after a
// service and a port of other names that point elsewhere.
std::string descricao(const std::string &service, const std::string &port,
                      const std::string &location)
{
    // The first service already has a port of the wanted name, so a lookup by port name alone
    // would end at outro.invalid; taking the first port of the right service would end at
    // outra.invalid. Arguments are pasted in unescaped, so they must not hold characters special
    // to XML.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<wsdl:definitions targetNamespace=\"urn:sap-com:document:sap:rfc:functions\" "
           "xmlns:wsdl=\"http://schemas.xmlsoap.org/wsdl/\" "
           "xmlns:soap=\"http://schemas.xmlsoap.org/wsdl/soap/\" "
           "xmlns:tns=\"urn:sap-com:document:sap:rfc:functions\">\n"
           " <wsdl:service name=\"OutroService\">\n"
           "  <wsdl:port name=\"" +
           port +
           "\" binding=\"tns:Outro\"><soap:address location=\"http://outro.invalid/a\"/>"
           "</wsdl:port>\n </wsdl:service>\n"
           " <wsdl:service name=\"" +
           service +
           "\">\n"
           "  <wsdl:port name=\"OutraPortType\" binding=\"tns:Outra\">"
           "<soap:address location=\"http://outra.invalid/b\"/></wsdl:port>\n"
           "  <wsdl:port name=\"" +
           port + "\" binding=\"tns:" + port +
           "\">\n"
           "   <soap:address location=\"" +
           location + "\"/>\n  </wsdl:port>\n </wsdl:service>\n</wsdl:definitions>\n";
}

std::vector<HttpStandIn::Request> posts(const HttpStandIn &sap)
{
    // Holds copies in arrival order, so the result stays valid after clearRequests().
    std::vector<HttpStandIn::Request> out;
    for (const HttpStandIn::Request &r : sap.requests())
        if (r.method == "POST")
            out.push_back(r);
    return out;
}

} // namespace

// Both bindings in description mode read the description, pick their own service and port, and
// post the call to the endpoint it names.
TEST(RfcDescription, DescriptionModeCallsTheEndpointOfTheNamedServiceAndPort)
{
    HttpStandIn sap;
    const std::string endpoint = sap.url(SapStandIn::Path);
    const QString wsdlUrl = QString::fromStdString(sap.url(WsdlPath));
    RfcSoapClient client;

    sap.setResponse(
        WsdlPath, {200, descricao("ZFISCS_RFC_I004Service", "ZFISCS_RFC_I004PortType", endpoint)});
    sap.setResponse(SapStandIn::Path, {200, SapStandIn::retornoReducaoZ("015", "S", "ok")});
    const E_RETORNO retorno =
        GetZFISCS_RFC_I004PortType(true, wsdlUrl, &client).ZFISCS_RFC_I004({}, {}, {}, {});
    // retornoReducaoZ adds a fixed second item (NUMSGM 099) after the one built from the
    // arguments, hence 2. ASSERT stops the test before retorno[0] is read from an empty vector.
    ASSERT_EQ(retorno.size(), 2u);
    EXPECT_EQ(retorno[0].NUMSGM.value(), QStringLiteral("015"));
    auto requests = sap.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].path, WsdlPath);
    EXPECT_EQ(requests[1].method, "POST");
    EXPECT_EQ(requests[1].path, SapStandIn::Path);
    // soapAction() returns the bare URI; the quotes expected here are added on the way to the
    // wire.
    EXPECT_EQ(requests[1].header("SOAPAction"), "\"http://sap.com/ZFISCS_RFC_I004\"");
    EXPECT_EQ(client.lastResponse().toStdString(), SapStandIn::retornoReducaoZ("015", "S", "ok"))
        << "the client keeps the call's answer, not the description";

    sap.clearRequests();
    // Same URL and same client, but now only the other service is described: a description
    // remembered from the first call would lack ZPDV_RFC_I001Service and fail this one.
    sap.setResponse(WsdlPath,
                    {200, descricao("ZPDV_RFC_I001Service", "ZPDV_RFC_I001PortType", endpoint)});
    sap.setResponse(SapStandIn::Path, {200, SapStandIn::retornoUsuario("Operadores gravados")});
    const ZPDV_RFC_I001Output out =
        GetZPDV_RFC_I001PortType(true, wsdlUrl, &client).ZPDV_RFC_I001({}, {}, {});
    EXPECT_EQ(out.MESSAGE_, QStringLiteral("Operadores gravados"));
    // Leaves out the GET for the description, so the count covers calls to SAP only.
    requests = posts(sap);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("SOAPAction"), "\"http://sap.com/ZPDV_RFC_I001\"");

    // URL mode takes the address as the endpoint itself.
    sap.clearRequests();
    GetZPDV_RFC_I001PortType(false, QString::fromStdString(endpoint), &client)
        .ZPDV_RFC_I001({}, {}, {});
    // Counts requests of both methods: the description is still being served, so a needless GET
    // would make this 2.
    requests = sap.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
}

// A description that cannot be loaded or does not name the binding's endpoint fails the call with
// a message saying why; nothing is posted, and no document of an earlier call is left behind.
TEST(RfcDescription, UnusableDescriptionsFailTheCallAndSendNothing)
{
    struct Case
    {
        const char *name;
        HttpStandIn::Response description;
        // When set, the call goes to a port without a listener and the `description` answer is not
        // used.
        bool unreachable;
        const char *message; // part of the error's text
    };
    HttpStandIn sap;
    const std::string endpoint = sap.url(SapStandIn::Path);
    // The first four cases each spoil one argument of an otherwise usable description, so the
    // expected text shows which check stopped the call. "other service" keeps the right port name,
    // and "other port" keeps the right service.
    const Case cases[] = {
        {"other service",
         {200, descricao("ZPDV_RFC_I001Service", "ZFISCS_RFC_I004PortType", endpoint)},
         false,
         "O serviço ZFISCS_RFC_I004Service não consta"},
        {"other port",
         {200, descricao("ZFISCS_RFC_I004Service", "ZPDV_RFC_I001PortType", endpoint)},
         false,
         "A porta ZFISCS_RFC_I004PortType do serviço ZFISCS_RFC_I004Service não consta"},
        {"no address",
         {200, descricao("ZFISCS_RFC_I004Service", "ZFISCS_RFC_I004PortType", "")},
         false,
         "não tem endereço"},
        {"endpoint not http",
         {200,
          descricao("ZFISCS_RFC_I004Service", "ZFISCS_RFC_I004PortType", "file:///etc/passwd")},
         false,
         "não é HTTP: file:///etc/passwd"},
        {"not xml", {200, "<html><body>Login", "text/html"}, false, "não é um XML válido"},
        {"not a description", {200, "<a/>"}, false, "não é uma descrição de serviço"},
        {"http 404", {404, "Not Found", "text/plain"}, false, "erro HTTP 404"},
        {"unreachable", {}, true, "Não foi possível ler http://127.0.0.1:"},
    };
    sap.setResponse(SapStandIn::Path, {200, SapStandIn::retornoReducaoZ("015", "S", "ok")});
    for (const Case &c : cases) {
        RfcSoapClient client;
        // A successful call in URL mode first fills the client with a request and a response.
        // Without it the emptiness checks at the end of the loop would hold even if nothing were
        // reset.
        GetZFISCS_RFC_I004PortType(false, QString::fromStdString(endpoint), &client)
            .ZFISCS_RFC_I004({}, {}, {}, {});
        ASSERT_TRUE(client.responseArrived()) << c.name;
        // Drops the POST of that first call, which posts(sap) would otherwise report below.
        sap.clearRequests();
        sap.setResponse(WsdlPath, c.description);
        const std::string location =
            c.unreachable ? SapStandIn::urlSemServidor() : sap.url(WsdlPath);
        try {
            GetZFISCS_RFC_I004PortType(true, QString::fromStdString(location), &client)
                .ZFISCS_RFC_I004({}, {}, {}, {});
            // Reached only when the call returns normally; the checks after the catch still run.
            ADD_FAILURE() << c.name << ": no error";
        } catch (const RfcSoapError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message)))
                << c.name << ": " << e.what();
        }
        EXPECT_TRUE(posts(sap).empty()) << c.name;
        EXPECT_TRUE(client.lastRequest().isEmpty()) << c.name;
        EXPECT_TRUE(client.lastResponse().isEmpty()) << c.name;
        EXPECT_FALSE(client.responseArrived()) << c.name;
    }
}

// A local description that is a FIFO (whose read would wait for a writer) fails the call at once.
TEST(RfcDescription, ALocalDescriptionThatIsNoRegularFileFailsTheCall)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("descricao.wsdl"));
    // Nothing ever opens the FIFO for writing, so a blocking read would hang the test rather than
    // fail it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    RfcSoapClient client;
    for (const QString &location : QStringList{fifo, QStringLiteral("file://") + fifo}) {
        try {
            GetZFISCS_RFC_I004PortType(true, location, &client).ZFISCS_RFC_I004({}, {}, {}, {});
            ADD_FAILURE() << location.toStdString() << ": no error";
        } catch (const RfcSoapError &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("não é um arquivo comum"))) << e.what();
        }
    }
}

// An empty address of the user-registration binding: the local description file in description
// mode, no endpoint at all in URL mode.
TEST(RfcDescription, EmptyUserRegistrationAddress)
{
    HttpStandIn sap;
    sap.setResponse(SapStandIn::Path, {200, SapStandIn::retornoUsuario("S")});
    const QString path = ZPDV_RFC_I001DefaultWSDL();
    // The path is fixed and the test deletes it at the end, so it stops here rather than overwrite
    // and remove a file that was already there.
    ASSERT_FALSE(QFile::exists(path)) << path.toStdString();
    // Deletes the file on each way out of the test, including the early return of a failed ASSERT.
    // Declared before `file`, it is destroyed after it.
    struct Remove
    {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove{path};
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(descricao("ZPDV_RFC_I001Service", "ZPDV_RFC_I001PortType", sap.url(SapStandIn::Path))
                   .c_str());
    // Flushes the text to disk; the binding opens the path on its own and would otherwise find it
    // incomplete.
    file.close();

    RfcSoapClient client;
    EXPECT_EQ(GetZPDV_RFC_I001PortType(true, QString(), &client).ZPDV_RFC_I001({}, {}, {}).MESSAGE_,
              QStringLiteral("S"));
    EXPECT_EQ(posts(sap).size(), 1u);

    sap.clearRequests();
    // The description file still exists here, so this also shows that URL mode does not fall back
    // to it.
    EXPECT_THROW(GetZPDV_RFC_I001PortType(false, QString(), &client).ZPDV_RFC_I001({}, {}, {}),
                 RfcSoapError);
    EXPECT_TRUE(sap.requests().empty());

    // Removed early to repeat the first call without its description; the guard's later removal
    // then finds nothing to do.
    QFile::remove(path);
    try {
        GetZPDV_RFC_I001PortType(true, QString(), &client).ZPDV_RFC_I001({}, {}, {});
        ADD_FAILURE() << "no error without the local description";
    } catch (const RfcSoapError &e) {
        EXPECT_TRUE(e.message().contains(path)) << e.what();
    }
    // Covers the two failed calls together, as the list was last cleared before the first of them.
    EXPECT_TRUE(sap.requests().empty());
}

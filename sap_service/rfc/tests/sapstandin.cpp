#include "sap_service/rfc/tests/sapstandin.h"

#include "testsupport/centraldb.h"
#include "testsupport/testenv.h"
#include "testsupport/testroles.h"

#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>

#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SapStandIn {

namespace {
// These strings are built during static initialisation, so the answer builders must not be called
// from the static initialisers of another source file.
const std::string Declaracao = R"(<?xml version="1.0" encoding="utf-8"?>)";
const std::string Envelope =
    R"(<SOAP-ENV:Envelope xmlns:SOAP-ENV="http://schemas.xmlsoap.org/soap/envelope/">)";
} // namespace

// The arguments go in unescaped, so markup characters must arrive already escaped. The first item
// has an empty IDSTCA and the fixed second one omits most fields, which makes a reader cope with
// both.
std::string retornoReducaoZ(const std::string &numsgm, const std::string &tpmsgm,
                            const std::string &txmsgm)
{
    // White space between the elements, as a pretty-printing server sends it.
    return Declaracao + "\n" + Envelope + "\n <SOAP-ENV:Body>\n" +
           "  <rfc:ZFISCS_RFC_I004.Response "
           "xmlns:rfc=\"urn:sap-com:document:sap:rfc:functions\">\n" +
           "   <E_RETORNO>\n    <item><TPREGI>01</TPREGI><TPLEIT>Z</TPLEIT><CODSIS>7</CODSIS>" +
           "<WERKS>1021</WERKS><NUMPDV>5</NUMPDV><DTMOVI>2026-12-10</DTMOVI>" +
           "<NUMCOO>950</NUMCOO><CLMSGM>ZFISCS_MSG</CLMSGM><NUMSGM>" + numsgm + "</NUMSGM>" +
           "<TPMSGM>" + tpmsgm + "</TPMSGM><TXMSGM>" + txmsgm + "</TXMSGM><IDSTCA/></item>\n" +
           "    <item><NUMSGM>099</NUMSGM><TPMSGM>E</TPMSGM><TXMSGM>segunda</TXMSGM></item>\n" +
           "   </E_RETORNO>\n  </rfc:ZFISCS_RFC_I004.Response>\n </SOAP-ENV:Body>\n" +
           "</SOAP-ENV:Envelope>\n";
}

std::string falha(const std::string &faultstring, const std::string &nome, const std::string &texto,
                  const std::string &numero)
{
    // Faultstring, Name, Text and Number sit in separate elements, so distinct arguments let a
    // test see which of them reached an error message. The values are not escaped.
    return Declaracao + Envelope + "<SOAP-ENV:Body>\n<SOAP-ENV:Fault>\n" +
           "<faultcode>SOAP-ENV:Server</faultcode>\n<faultstring>" + faultstring +
           "</faultstring>\n<detail>\n" +
           "<rfc:ZFISCS_RFC_I004.Exception xmlns:rfc=\"urn:sap-com:document:sap:rfc:functions\">" +
           "<Name>" + nome + "</Name><Text>" + texto + "</Text>" +
           "<Message><ID>ZFISCS_MSG</ID><Number>" + numero + "</Number></Message>" +
           "</rfc:ZFISCS_RFC_I004.Exception>\n</detail>\n</SOAP-ENV:Fault>\n</SOAP-ENV:Body>" +
           "</SOAP-ENV:Envelope>";
}

std::string retornoUsuario(const std::string &message)
{
    // The three tables are present but empty, so the binding reads each of them and gets no rows
    // from it.
    return Declaracao + "\n" + Envelope + "\n<SOAP-ENV:Body>\n" +
           "<rfc:ZPDV_RFC_I001.Response xmlns:rfc=\"urn:sap-com:document:sap:rfc:functions\">\n" +
           "<MESSAGE>" + message + "</MESSAGE>\n<TG_CENTRO/>\n<TG_OPERADOR/>\n<TG_RETORNO/>\n" +
           "</rfc:ZPDV_RFC_I001.Response>\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>";
}

std::string urlSemServidor()
{
    // A port the kernel handed out and that is closed again at once.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    // Zeroed, so sin_port is 0 and bind() lets the kernel choose a port; getsockname() then
    // overwrites addr with the chosen one.
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &len) != 0)
        throw std::runtime_error("no free port");
    ::close(fd);
    return "http://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + Path;
}

RfcSenderEnv env(const HttpStandIn &sap, Log *log)
{
    return env(sap.url(Path), log);
}

RfcSenderEnv env(const std::string &rfcHost, Log *log)
{
    RfcSenderEnv e;
    // The RFC settings are built once and captured by value, while the Oracle settings below are
    // built anew at each request.
    e.conexaoRFC = [rfc = conexaoRFC(rfcHost)] { return rfc; };
    e.conexaoOracle = [] { return conexaoOracle(); };
    // Only the pointer is captured: `log` must not be null and must outlive the returned
    // environment.
    e.log = [log](std::int32_t thread, const QString &message) {
        log->emplace_back(thread, message);
    };
    return e;
}

RConexaoRFC conexaoRFC(const std::string &rfcHost)
{
    RConexaoRFC rfc;
    rfc.HostRFC = QString::fromStdString(rfcHost);
    // User and password contain characters with a meaning in URLs or XML, a space and a non-ASCII
    // letter, so a missing escape on the way to SAP shows up in the tests.
    rfc.UsuarioRFC = QStringLiteral("interface&sap");
    rfc.SenhaRFC = QStringLiteral("p@ss wörd?=1");
    rfc.Mandante = 300;
    rfc.CodigoSistema = 7;
    return rfc;
}

RConexaoOracle conexaoOracle()
{
    RConexaoOracle c;
    // Despite the field names these values lead to the PostgreSQL test server; host and port share
    // one field, as in "localhost:5432".
    c.HostOracle = TestEnv::pgHost() + QLatin1Char(':') + QString::number(TestEnv::pgPort());
    // The service logs in under its own role, as an installation's does.
    c.UsuarioOracle = TestRoles::servicoUser();
    c.SenhaOracle = TestRoles::servicoPassword();
    c.InstanceOracle = CentralDb::instance().name();
    return c;
}

pugi::xml_node funcao(pugi::xml_document &doc, const std::string &body, const char *name)
{
    // The extra flag keeps text made only of white space when it is an element's sole content, so
    // a field sent as one space is not read as empty.
    if (!doc.load_string(body.c_str(), pugi::parse_default | pugi::parse_ws_pcdata_single))
        throw std::runtime_error("request is no XML: " + body);
    // Names match literally, prefix included, and a missing level yields a null node rather than
    // an exception. The node points into `doc`, which must outlive it.
    return doc.child("SOAP-ENV:Envelope").child("SOAP-ENV:Body").child(name);
}

QStringList nomesFilhos(pugi::xml_node node)
{
    QStringList names;
    // Text and comments between the elements are skipped; a null node gives an empty list.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element)
            names << QString::fromUtf8(c.name());
    return names;
}

QString texto(pugi::xml_node node, const char *child)
{
    // A missing child and an empty one both give an empty string; nomesFilhos() can tell them
    // apart.
    return QString::fromUtf8(node.child(child).text().get());
}

namespace {
void openssl(const QString &pasta, const QStringList &args)
{
    QProcess p;
    p.setWorkingDirectory(pasta);
    // Puts openssl's error output into readAll(), so the exception can quote it.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"), args);
    // Also true when the program could not be started. The exit code means something only after a
    // normal exit, hence the order of the checks.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error("openssl " + args.join(u' ').toStdString() + ": " +
                                 p.readAll().toStdString());
}

// A server certificate issued by the test's authority for `nomes` (subjectAltName entries).
void emitir(const QString &pasta, const QString &nome, const QString &nomes)
{
    QFile ext(pasta + u'/' + nome + QStringLiteral(".ext"));
    if (!ext.open(QIODevice::WriteOnly))
        throw std::runtime_error("cannot write " + ext.fileName().toStdString());
    ext.write(QStringLiteral("subjectAltName=%1\nbasicConstraints=CA:FALSE\n"
                             "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n")
                  .arg(nomes)
                  .toUtf8());
    // openssl runs as another process and reads this file, so it must be flushed first.
    ext.close();
    // Creates key and signing request; -nodes leaves the key unencrypted, so no passphrase is
    // asked for.
    openssl(pasta, {"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
                    "-keyout", nome + ".key", "-out", nome + ".csr", "-subj", "/CN=" + nome});
    // Signs the request with ca.pem and ca.key, which must already be in `pasta`. The alternative
    // names come from the .ext file, as the request does not carry them.
    openssl(pasta,
            {"x509", "-req", "-in", nome + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key",
             "-CAcreateserial", "-days", "2", "-out", nome + ".pem", "-extfile", nome + ".ext"});
}
} // namespace

Certificados gerarCertificados(const QString &pasta)
{
    openssl(pasta, {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                    "/CN=Autoridade de teste", "-addext", "basicConstraints=critical,CA:TRUE",
                    "-addext", "keyUsage=critical,keyCertSign,cRLSign"});
    emitir(pasta, QStringLiteral("servidor"), QStringLiteral("IP:127.0.0.1,DNS:localhost"));
    // Same authority but a foreign host name, so a client that trusts ca.pem can reject this
    // certificate only for its name.
    emitir(pasta, QStringLiteral("outro"), QStringLiteral("DNS:sap.invalid"));
    const std::string p = pasta.toStdString() + '/';
    // The order must follow the fields of Certificados; they are all strings, so a swap would
    // still compile.
    return {p + "ca.pem", p + "servidor.pem", p + "servidor.key", p + "outro.pem", p + "outro.key"};
}

QSqlDatabase central()
{
    const QString name = QStringLiteral("sap_rfc_tests");
    // Opened on first use and then reused by name. Qt ties a connection to the thread that created
    // it, so call this from one thread.
    if (QSqlDatabase::contains(name))
        return QSqlDatabase::database(name);
    return CentralDb::instance().open(name);
}

void exec(const QString &sql)
{
    QSqlQuery q(central());
    if (!q.exec(sql))
        throw std::runtime_error("SQL failed: " + sql.toStdString() + " " +
                                 q.lastError().text().toStdString());
}

QVariant valor(const QString &sql)
{
    QSqlQuery q(central());
    // Must precede exec(). Numeric columns then arrive as strings instead of doubles, which would
    // round long amounts.
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // A query without rows throws too; an SQL NULL does not and comes back as a null QVariant.
    if (!q.exec(sql) || !q.next())
        throw std::runtime_error("query failed: " + sql.toStdString() + " " +
                                 q.lastError().text().toStdString());
    return q.value(0);
}

} // namespace SapStandIn

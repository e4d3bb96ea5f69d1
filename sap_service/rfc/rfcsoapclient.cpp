/*
 * Runs single libcurl transfers, a SOAP POST in execute() and a document read in fetch(), each on
 * a fresh easy handle. Both take their time-outs, certificate checks and callbacks from
 * setCommonOptions(); the callbacks collect the body in a Corpo, enforce its bound and abort on a
 * stop request. After the transfer, a curl error is turned into text by erroTransferencia(), the
 * handle is freed, and only then is RfcSoapError thrown. execute() also keeps request and response
 * for the caller, and looks for a SOAP fault before it judges the HTTP status.
 */
#include "sap_service/rfc/rfcsoapclient.h"

#include "sap_service/rfc/rfcsoap.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace {
// The body of a transfer, read up to its bound.
struct Corpo
{
    QByteArray dados;
    qint64 limite = 0;
    // Set by appendBody(); curl itself then reports just a write error, so this flag tells the
    // real cause.
    bool excedeu = false;
    qint64 anunciado = -1; // Content-Length of the answer, when it has one
};

// Notes the announced length (curl refuses one past the bound before it records it).
size_t lerCabecalho(char *data, size_t size, size_t count, void *out)
{
    // Curl passes one header line per call, without a terminating NUL, hence the explicit length.
    // A status line such as "HTTP/1.1 200 OK" has no colon and is passed over. Returning anything
    // but n would fail the transfer.
    const size_t n = size * count;
    const QByteArray linha = QByteArray::fromRawData(data, qsizetype(n)).trimmed();
    const qsizetype doisPontos = linha.indexOf(':');
    if (doisPontos > 0 && linha.left(doisPontos).trimmed().toLower() == "content-length") {
        bool ok = false;
        const qint64 valor = linha.mid(doisPontos + 1).trimmed().toLongLong(&ok);
        static_cast<Corpo *>(out)->anunciado = ok ? valor : -1;
    }
    return n;
}

size_t appendBody(char *data, size_t size, size_t count, void *out)
{
    auto *corpo = static_cast<Corpo *>(out);
    const size_t n = size * count;
    // Checked before appending, so `dados` never grows past the bound; a body of exactly the bound
    // passes. With a bound of 4194304 and 4194000 bytes held, a chunk of 1000 ends the transfer.
    if (corpo->dados.size() + qint64(n) > corpo->limite) {
        corpo->excedeu = true;
        return 0; // ends the transfer with a write error
    }
    corpo->dados.append(data, qsizetype(n));
    return n;
}

// A non-zero result makes curl end the transfer with an error, which the caller sees as a failed
// call.
int abortOnStop(void *client, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const RfcSoapClient *>(client)->stopRequested() ? 1 : 0;
}

// The fault string of a SOAP fault body, or nothing when the body is no fault.
std::optional<QString> faultString(const QByteArray &body)
{
    // A body that does not parse is no fault; the HTTP status then decides in execute().
    pugi::xml_document doc;
    if (!doc.load_buffer(body.constData(), size_t(body.size())))
        return std::nullopt;
    try {
        const pugi::xml_node fault = RfcSoap::elementChild(RfcSoap::body(doc), 0);
        if (RfcSoap::localName(fault) != "Fault")
            return std::nullopt;
        for (pugi::xml_node c = fault.first_child(); c; c = c.next_sibling())
            if (c.type() == pugi::node_element && RfcSoap::localName(c) == "faultstring")
                return RfcSoap::text(c);
        // A Fault without a direct faultstring child still counts as a fault, under this fixed
        // text.
        return QStringLiteral("SOAP Fault");
    } catch (const std::exception &) {
        // An envelope without a Body, or a Body without elements, makes the lookups throw: also no
        // fault.
        return std::nullopt;
    }
}

// A local file the transfer reads (the authority, a description) is read only when it is a
// regular file: a FIFO or a device would hold the transfer for ever. A missing one is the
// transfer's own error.
void exigirArquivoComum(const QString &caminho, const QString &origem)
{
    const QFileInfo info(caminho);
    if (info.exists() && !info.isFile())
        throw RfcSoapError(
            QStringLiteral("%1 (%2) não é um arquivo comum.").arg(caminho, origem).toStdString());
}

// Time-outs, stop token, certificates and the body buffer: the same for every transfer.
void exigirAutoridadeComum(const RfcSoapClient &client)
{
    // With verification off the authority is not used, so its path is not checked either.
    if (client.verifyCertificate && !client.caFile.isEmpty())
        exigirArquivoComum(client.caFile, QStringLiteral("[RFC] ArquivoCA"));
}

// Curl keeps the raw pointers to `client`, `errorBuffer` and `body`, so all three must live until
// the transfer has ended.
void setCommonOptions(CURL *curl, const RfcSoapClient &client, char *errorBuffer, Corpo *body)
{
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(client.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(client.totalTimeoutMs));
    // Keeps curl from using signals for its time-outs, which does not mix with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Peer and host name checked against the system's authorities (the default bundle and
    // folder) and the company's own authority when one is named.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, client.verifyCertificate ? 1L : 0L);
    // 2 is the value that makes curl match the host name against the certificate.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, client.verifyCertificate ? 2L : 0L);
    if (client.verifyCertificate && !client.caFile.isEmpty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, QFile::encodeName(client.caFile).constData());
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    // Must be set before the transfer: a Corpo starts with a bound of 0, at which appendBody()
    // refuses the first byte.
    body->limite = client.maxResponseBytes;
    // An announced length past the bound is refused before the body comes.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(client.maxResponseBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, lerCabecalho);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, body);
    // Curl calls the progress function, and with it the stop check, only while NOPROGRESS is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortOnStop);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &client);
}

bool falhaCertificado(CURLcode rc)
{
    return rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE ||
           rc == CURLE_SSL_ISSUER_ERROR || rc == CURLE_SSL_PINNEDPUBKEYNOTMATCH;
}

// The message of a failed transfer.
QString erroTransferencia(CURLcode rc, const char *errorBuffer, const Corpo &body,
                          const RfcSoapClient &client)
{
    // The callers zero the buffer, so an empty first character means curl left no detail.
    const QString detail = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc));
    // Covers both ways past the bound: too much streamed, or too much announced. With the default
    // 4194304, an announced 5242880 reads "de 5242880 bytes"; without a noted length it reads "de
    // mais de 4194304 bytes". The limit shows as 4096 KiB.
    if (body.excedeu || rc == CURLE_FILESIZE_EXCEEDED) {
        const QString tamanho =
            body.anunciado > client.maxResponseBytes
                ? QStringLiteral("de %1 bytes").arg(body.anunciado)
                : QStringLiteral("de mais de %1 bytes").arg(client.maxResponseBytes);
        return QStringLiteral("Resposta %1, maior que o limite de %2 KiB ([RFC] "
                              "TamanhoMaximoResposta): a transferência foi interrompida.")
            .arg(tamanho)
            .arg(client.maxResponseBytes / 1024);
    }
    if (falhaCertificado(rc))
        return QStringLiteral("Certificado do servidor não verificado ([RFC] ArquivoCA%1): %2")
            .arg(client.caFile.isEmpty() ? QStringLiteral(" ausente")
                                         : QStringLiteral("=") + client.caFile,
                 detail);
    return detail;
}

// Marks the client as waiting for its server while a transfer runs.
class EmTransferencia
{
public:
    explicit EmTransferencia(std::atomic<bool> &flag) : m_flag(flag) { m_flag = true; }
    ~EmTransferencia() { m_flag = false; }
    EmTransferencia(const EmTransferencia &) = delete;
    EmTransferencia &operator=(const EmTransferencia &) = delete;

private:
    std::atomic<bool> &m_flag;
};
} // namespace

RfcSoapClient::RfcSoapClient()
{
    // Curl's global set-up runs once per process, before the first handle; clients constructed at
    // the same time wait for it.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray RfcSoapClient::execute(const QString &url, const QString &soapAction,
                                  const QByteArray &envelope)
{
    // Stored ahead of the checks, so a call refused before the transfer still shows its envelope.
    m_request = envelope;
    m_response.clear();
    m_responseArrived = false;
    // Comes before curl_easy_init() because it may throw, and nothing would free the handle.
    exigirAutoridadeComum(*this);

    CURL *curl = curl_easy_init();
    if (!curl)
        throw RfcSoapError("curl_easy_init falhou");
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray action = "SOAPAction: \"" + soapAction.toUtf8() + '"';
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: text/xml; charset=utf-8");
    headers = curl_slist_append(headers, action.constData());
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Corpo corpo;
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // Curl does not copy the posted data: `envelope` must stay unchanged until the transfer ends.
    // The same holds for the header list.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(envelope.size()));
    setCommonOptions(curl, *this, errorBuffer, &corpo);
    CURLcode rc;
    {
        const EmTransferencia transferencia(m_inTransfer);
        rc = curl_easy_perform(curl);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const QString erro =
        rc != CURLE_OK ? erroTransferencia(rc, errorBuffer, corpo, *this) : QString();
    // Released ahead of the throws below, since neither has an owner that would free it.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    if (rc != CURLE_OK)
        throw RfcSoapError(erro.toStdString()); // nothing of a cut answer is kept
    const QByteArray &body = corpo.dados;
    // Kept before the fault and status checks, so the caller can still record the answer of a
    // failed call. An empty body counts as no answer.
    m_response = body;
    m_responseArrived = !body.isEmpty();
    // SOAP 1.1 sends faults with HTTP 500, so testing the status first would hide the fault's text
    // behind "Erro HTTP 500".
    if (const auto fault = faultString(body))
        throw RfcSoapError(fault->toStdString());
    if (status < 200 || status > 299)
        throw RfcSoapError("Erro HTTP " + std::to_string(status) + " na chamada SOAP");
    return body;
}

QByteArray RfcSoapClient::fetch(const QString &location)
{
    m_request.clear();
    m_response.clear();
    m_responseArrived = false;

    const bool hasScheme = location.contains(QLatin1String("://"));
    const QUrl url =
        hasScheme ? QUrl(location) : QUrl::fromLocalFile(QFileInfo(location).absoluteFilePath());
    if (url.isLocalFile())
        exigirArquivoComum(url.toLocalFile(), location);
    exigirAutoridadeComum(*this);
    const QByteArray urlBytes = hasScheme ? location.toUtf8() : url.toEncoded();
    CURL *curl = curl_easy_init();
    if (!curl)
        throw RfcSoapError("curl_easy_init falhou");
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Corpo corpo;
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    // Curl refuses other schemes, whatever `location` names.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    setCommonOptions(curl, *this, errorBuffer, &corpo);
    CURLcode rc;
    {
        const EmTransferencia transferencia(m_inTransfer);
        rc = curl_easy_perform(curl);
    }
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    const QString erro =
        rc != CURLE_OK ? erroTransferencia(rc, errorBuffer, corpo, *this) : QString();
    curl_easy_cleanup(curl);

    const QString prefix = QStringLiteral("Não foi possível ler %1: ").arg(location);
    if (rc != CURLE_OK)
        throw RfcSoapError(QString(prefix + erro).toStdString());
    const QByteArray &body = corpo.dados;
    // A file transfer has no status.
    if (status != 0 && (status < 200 || status > 299))
        throw RfcSoapError(
            QString(prefix + QStringLiteral("erro HTTP %1").arg(status)).toStdString());
    // The document is only returned: lastResponse() stays empty and responseArrived() false after
    // a fetch.
    return body;
}

#include "sap_service/rfc/rfcsoapclient.h"

#include "sap_service/rfc/rfcsoap.h"

#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace {
size_t appendBody(char *data, size_t size, size_t count, void *out)
{
    static_cast<QByteArray *>(out)->append(data, qsizetype(size * count));
    return size * count;
}

int abortOnStop(void *client, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<const RfcSoapClient *>(client)->stopRequested() ? 1 : 0;
}

// The fault string of a SOAP fault body, or nothing when the body is no fault.
std::optional<QString> faultString(const QByteArray &body)
{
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
        return QStringLiteral("SOAP Fault");
    } catch (const std::exception &) {
        return std::nullopt;
    }
}
// Time-outs, stop token, certificates and the body buffer: the same for every transfer.
void setCommonOptions(CURL *curl, const RfcSoapClient &client, char *errorBuffer, QByteArray *body)
{
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(client.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(client.totalTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // SAP's servers answer with certificates of their own authority.
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, abortOnStop);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &client);
}
} // namespace

RfcSoapClient::RfcSoapClient()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QByteArray RfcSoapClient::execute(const QString &url, const QString &soapAction,
                                  const QByteArray &envelope)
{
    m_request = envelope;
    m_response.clear();
    m_responseArrived = false;

    CURL *curl = curl_easy_init();
    if (!curl)
        throw RfcSoapError("curl_easy_init falhou");
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray action = "SOAPAction: \"" + soapAction.toUtf8() + '"';
    curl_slist *headers = nullptr;
    headers = curl_slist_append(headers, "Content-Type: text/xml; charset=utf-8");
    headers = curl_slist_append(headers, action.constData());
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray body;
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, envelope.constData());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(envelope.size()));
    setCommonOptions(curl, *this, errorBuffer, &body);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    if (rc != CURLE_OK) {
        const char *detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        throw RfcSoapError(detail);
    }
    m_response = body;
    m_responseArrived = !body.isEmpty();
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
    const QByteArray urlBytes =
        hasScheme ? location.toUtf8()
                  : QUrl::fromLocalFile(QFileInfo(location).absoluteFilePath()).toEncoded();
    CURL *curl = curl_easy_init();
    if (!curl)
        throw RfcSoapError("curl_easy_init falhou");
    char errorBuffer[CURL_ERROR_SIZE] = {};
    QByteArray body;
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https,file");
    setCommonOptions(curl, *this, errorBuffer, &body);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);

    const QString prefix = QStringLiteral("Não foi possível ler %1: ").arg(location);
    if (rc != CURLE_OK) {
        const char *detail = errorBuffer[0] ? errorBuffer : curl_easy_strerror(rc);
        throw RfcSoapError(QString(prefix + QString::fromUtf8(detail)).toStdString());
    }
    // A file transfer has no status.
    if (status != 0 && (status < 200 || status > 299))
        throw RfcSoapError(
            QString(prefix + QStringLiteral("erro HTTP %1").arg(status)).toStdString());
    return body;
}

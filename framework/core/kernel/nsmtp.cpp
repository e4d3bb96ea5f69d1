/*
 * Sends a plain-text mail through libcurl. Send first has Connect open a probing connection, on
 * which debugTrace collects the authentication schemes; it then goes on with that handle or, for a
 * login, with a new one, and feeds the built message to curl through readPayload. Connect raises
 * its errors, while Send and SendErrorReport turn them into false and a text. A TNSMTP holds at
 * most one curl handle, which Disconnect frees.
 */
#include "core/kernel/nsmtp.h"

#include "core/clock.h"
#include "core/kernel/nsystemconfig.h"

#include <curl/curl.h>

#include <mutex>
#include <stdexcept>

namespace {

void globalInit()
{
    // The once flag keeps the set-up to a single run even when several threads create their first
    // TNSMTP at the same moment.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct ProbeState
{
    QStringList authSchemes;
};

// Reads the AUTH line of every EHLO answer (the one after STARTTLS replaces the first).
int debugTrace(CURL *, curl_infotype type, char *data, size_t size, void *user)
{
    auto *state = static_cast<ProbeState *>(user);
    const QByteArray text(data, qsizetype(size));
    if (type == CURLINFO_HEADER_OUT && text.toUpper().startsWith("EHLO"))
        state->authSchemes.clear();
    if (type == CURLINFO_HEADER_IN) {
        const QByteArray line = text.trimmed().toUpper();
        // In "250-AUTH LOGIN PLAIN" the separator is at index 8 and the schemes start at index 9,
        // giving LOGIN and PLAIN. The form "250-AUTH=LOGIN" is read as well, and a scheme named
        // twice is kept once.
        if ((line.startsWith("250-AUTH") || line.startsWith("250 AUTH")) && line.size() > 8 &&
            (line[8] == ' ' || line[8] == '=')) {
            const QStringList schemes =
                QString::fromLatin1(line.mid(9)).split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (const QString &s : schemes)
                if (!state->authSchemes.contains(s))
                    state->authSchemes.append(s);
        }
    }
    return 0;
}

struct Payload
{
    QByteArray data;
    qsizetype offset = 0;
};

size_t readPayload(char *buffer, size_t size, size_t count, void *user)
{
    auto *p = static_cast<Payload *>(user);
    // Never more than curl's buffer holds nor more than is left. Once all the data has been handed
    // over this gives 0, which tells curl that the message is complete.
    const qsizetype n = std::min<qsizetype>(qsizetype(size * count), p->data.size() - p->offset);
    memcpy(buffer, p->data.constData() + p->offset, size_t(n));
    p->offset += n;
    return size_t(n);
}

// One character outside 32..126 turns the whole text into a Base64 encoded word: "Olá" becomes
// =?UTF-8?B?T2zDoQ==?=. Line breaks fall under this too, so a subject cannot begin a new header
// line.
QByteArray encodeHeader(const QString &text)
{
    for (const QChar c : text)
        if (c.unicode() > 126 || c.unicode() < 32)
            return "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
    return text.toLatin1();
}

QByteArray buildMessage(const QString &from, const QStringList &to, const QString &subject,
                        const QString &body)
{
    QByteArray msg;
    msg += "Date: " + Clock::now().toString(Qt::RFC2822Date).toLatin1() + "\r\n";
    msg += "From: <" + from.toUtf8() + ">\r\n";
    QByteArrayList rcpt;
    for (const QString &r : to)
        rcpt += "<" + r.trimmed().toUtf8() + ">";
    if (!rcpt.isEmpty())
        msg += "To: " + rcpt.join(", ") + "\r\n";
    msg += "Subject: " + encodeHeader(subject) + "\r\n";
    msg += "MIME-Version: 1.0\r\n"
           "Content-Type: text/plain; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n";
    QString text = body;
    // Going through plain LF first keeps existing CRLF pairs from becoming CR CR LF: "a\r\nb\nc"
    // ends up as "a\r\nb\r\nc".
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    const QByteArray encoded = text.toUtf8().toBase64();
    // MIME limits a line of Base64 text to 76 characters.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        msg += encoded.mid(i, 76) + "\r\n";
    return msg;
}

// Claims all the data as handled, because curl aborts the transfer on any smaller count. Without a
// write callback curl would print server output to stdout.
size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

class CurlError : public std::runtime_error
{
public:
    // The error buffer says more than the general text of the code, but it can stay empty. The
    // base class copies the text, so the caller's buffer may go out of scope.
    CurlError(CURLcode code, const char *detail)
        : std::runtime_error(detail && *detail ? detail : curl_easy_strerror(code))
    {
    }
};

} // namespace

TNSMTP::TNSMTP()
{
    globalInit();
}

TNSMTP::~TNSMTP()
{
    Disconnect();
}

void TNSMTP::Setup(const QString &host, const QString &userName, const QString &password, int port)
{
    m_host = host;
    m_user = userName;
    m_password = password;
    m_port = port;
}

// May be called repeatedly: without a handle it does nothing, and the reset pointer makes
// Connected() false.
void TNSMTP::Disconnect()
{
    if (m_curl)
        curl_easy_cleanup(static_cast<CURL *>(m_curl)); // says QUIT on an open connection
    m_curl = nullptr;
}

// The caller owns the returned handle; both callers put it in m_curl, from where Disconnect frees
// it.
void *TNSMTP::newHandle() const
{
    CURL *curl = curl_easy_init();
    if (!curl)
        throw std::runtime_error("SMTP: libcurl could not be initialised");
    const QByteArray url = "smtp://" + m_host.toUtf8() + ":" + QByteArray::number(m_port);
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
    // Keeps curl from using signals for its timeouts, which would affect the whole process when
    // other threads are running.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &discard);
    if (Timeout >= 0) {
        // At least 1 ms, because curl reads 0 as its own default time.
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(std::max(Timeout, 1)));
        // This option counts whole seconds, so the value is rounded up: 1500 ms gives 2.
        curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((Timeout + 999) / 1000));
    }
    return curl;
}

void TNSMTP::Connect()
{
    Disconnect();
    m_authSchemes.clear();
    CURL *curl = static_cast<CURL *>(newHandle());
    m_curl = curl;

    ProbeState state;
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, &debugTrace);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &state);
    // With no recipients set, curl sends this command after the greeting, EHLO and any STARTTLS,
    // so the schemes become known without a mail being sent.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, "NOOP");
    const CURLcode rc = curl_easy_perform(curl);
    // The handle outlives this method on success, so its pointers to the local state and error
    // buffer must go, and the command must not remain set for the mail that Send may transfer on
    // it.
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, nullptr);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, nullptr);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 0L);
    if (rc != CURLE_OK) {
        const CurlError error(rc, errorText);
        Disconnect();
        throw error;
    }
    m_authSchemes = state.authSchemes;
}

bool TNSMTP::Send(const QString &from, const QString &recipients, const QString &subject,
                  const QString &body)
{
    m_lastError.clear();
    QStringList to;
    // Empty parts are dropped: "a| |b" gives two recipients.
    for (const QString &item : recipients.split(QLatin1Char('|')))
        if (!item.trimmed().isEmpty())
            to.append(item);

    // Declared outside the try block so that it can be freed after success and failure alike.
    curl_slist *rcpt = nullptr;
    bool ok = false;
    try {
        Connect();
        const QByteArray user = m_user.toUtf8(), password = m_password.toUtf8();
        const bool login = m_authSchemes.contains(QLatin1String("LOGIN"));
        if (login) {
            // Credentials belong to a connection: authenticate on a new one.
            Disconnect();
            m_curl = newHandle();
        }
        CURL *curl = static_cast<CURL *>(m_curl);
        if (login) {
            curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
            curl_easy_setopt(curl, CURLOPT_LOGIN_OPTIONS, "AUTH=LOGIN");
        }
        Payload payload{buildMessage(from, to, subject, body)};
        char errorText[CURL_ERROR_SIZE] = {};
        const QByteArray mailFrom = "<" + from.trimmed().toUtf8() + ">";
        QByteArrayList rcptTexts;
        for (const QString &r : to) {
            rcptTexts += "<" + r.trimmed().toUtf8() + ">";
            rcpt = curl_slist_append(rcpt, rcptTexts.last().constData());
        }
        // Curl keeps only the addresses of the error buffer, the recipient list and the payload,
        // so these must live until the transfer returns.
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
        curl_easy_setopt(curl, CURLOPT_MAIL_FROM, mailFrom.constData());
        curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
        curl_easy_setopt(curl, CURLOPT_READFUNCTION, &readPayload);
        curl_easy_setopt(curl, CURLOPT_READDATA, &payload);
        curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
        const CURLcode rc = curl_easy_perform(curl);
        // The buffer goes out of scope with the try block, before Disconnect uses the handle again
        // to close the connection.
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
        if (rc != CURLE_OK)
            throw CurlError(rc, errorText);
        ok = true;
    } catch (const std::exception &e) {
        m_lastError = QString::fromUtf8(e.what());
    }
    // The handle still refers to the recipient list, so it is closed before the list is freed.
    Disconnect();
    curl_slist_free_all(rcpt);
    return ok;
}

bool SendErrorReport(const QString &subjectSuffix, const QString &report, QString &error,
                     const QString &configFolder, int timeout)
{
    error.clear();
    try {
        TSmtpInfo info;
        TSystemConfig::GetSmtpInfo(TSystemConfig::AccessId, info, configFolder);
        TNSMTP smtp;
        smtp.Timeout = timeout;
        smtp.Setup(info.Host, info.Account, info.Password, info.Port);
        // The account serves both as login name and as sender.
        if (!smtp.Send(info.Account, info.Recipients,
                       QStringLiteral("ERRO REPORTADO POR CLIENTE: ") + subjectSuffix, report))
            error = smtp.LastError();
    } catch (const std::exception &e) {
        error = QString::fromUtf8(e.what());
    }
    // The text was cleared at the start and is filled by a failed Send or an exception, so it
    // decides the result.
    return error.isEmpty();
}

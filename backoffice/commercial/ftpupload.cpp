/*
 * Uploads one local file over FTP with libcurl, using settings read from an INI file.
 * ReadFtpSettings starts from the defaults and replaces what the file supplies; FtpUploadFile
 * opens the local file first, then lets libcurl pull its bytes through readChunk during a blocking
 * transfer. Failures come back in the result, split into those of reaching or entering the server
 * and those of the transfer itself.
 */
#include "commercial/ftpupload.h"

#include "core/common/ninifile.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <curl/curl.h>

namespace {

size_t readChunk(char *buffer, size_t size, size_t count, void *user)
{
    auto *file = static_cast<QFile *>(user);
    const qint64 n = file->read(buffer, qint64(size * count));
    // Zero at the end of the file tells libcurl the upload is complete, so a read error has to
    // return the abort code instead.
    return n < 0 ? CURL_READFUNC_ABORT : size_t(n);
}

// A refused login and a malformed address count as connection failures too, since no file data has
// been sent by then.
bool isConnectError(CURLcode code)
{
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_LOGIN_DENIED:
    case CURLE_FTP_WEIRD_SERVER_REPLY:
    case CURLE_URL_MALFORMAT:
        return true;
    default:
        return false;
    }
}

} // namespace

TFtpSettings ReadFtpSettings(const QString &iniFile)
{
    TFtpSettings settings;
    QByteArray text;
    // An unreadable file is not reported: the caller gets an empty host and port 21.
    if (!TNIniFile::ReadFile(iniFile, &text))
        return settings;
    const TNIniFile ini = TNIniFile::FromText(text);
    const QString ftp = QStringLiteral("FTP");
    settings.Host = ini.Value(ftp, QStringLiteral("Host"), settings.Host);
    const int port = ini.Value(ftp, QStringLiteral("Port")).toInt();
    // toInt gives 0 for a missing or non-numeric port, so "abc", "0" and "-5" all leave 21 in
    // place.
    if (port > 0)
        settings.Port = port;
    settings.User = ini.Value(ftp, QStringLiteral("User"), settings.User);
    settings.Password = ini.Value(ftp, QStringLiteral("Password"), settings.Password);
    return settings;
}

TFtpResult FtpUploadFile(const TFtpSettings &settings, const QString &fileName)
{
    TFtpResult result;
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        result.Result = TFtpResult::TransferFailed;
        result.ErrorText = file.errorString();
        return result;
    }
    CURL *curl = curl_easy_init();
    if (!curl) {
        result.Result = TFtpResult::ConnectFailed;
        result.ErrorText = QStringLiteral("libcurl não iniciou");
        return result;
    }
    // Encoding keeps special characters from being read as URL syntax: "a b#1.txt" becomes
    // "a%20b%231.txt". Brackets and colons stay in the host so that an IPv6 address in brackets
    // still works.
    const QByteArray url = "ftp://" + QUrl::toPercentEncoding(settings.Host, "[]:") + ':' +
                           QByteArray::number(settings.Port) + '/' +
                           QUrl::toPercentEncoding(QFileInfo(fileName).fileName());
    const QByteArray user = settings.User.toUtf8();
    const QByteArray password = settings.Password.toUtf8();
    // libcurl writes into this buffer during the transfer, so it must outlive the handle.
    char error[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readChunk);
    curl_easy_setopt(curl, CURLOPT_READDATA, &file);
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(file.size()));
    // Turns EPSV off, so passive mode uses plain PASV.
    curl_easy_setopt(curl, CURLOPT_FTP_USE_EPSV, 0L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(settings.TimeoutMs));
    // Rounds up to whole seconds: 10000 gives 10, 1500 gives 2, and 1 gives 1 rather than 0.
    const long seconds = long((settings.TimeoutMs + 999) / 1000);
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, seconds);
    // A transfer that stalls (under one byte a second for as long) is given up.
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, seconds);
    // Keeps libcurl from using signals for its timeouts, which matters in a program with several
    // threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    const CURLcode code = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (code != CURLE_OK) {
        result.Result =
            isConnectError(code) ? TFtpResult::ConnectFailed : TFtpResult::TransferFailed;
        // The buffer stays empty when libcurl has no detail to give; the general text for the code
        // is used then.
        result.ErrorText = QString::fromUtf8(error[0] ? error : curl_easy_strerror(code));
    }
    return result;
}

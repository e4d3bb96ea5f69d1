#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <stdexcept>
#include <stop_token>

// The failure of one SOAP call: transport error, HTTP error status or SOAP fault. what() is the
// message the senders record (UTF-8).
class RfcSoapError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
    QString message() const { return QString::fromUtf8(what()); }
};

// SOAP 1.1 over HTTP POST (libcurl). Keeps the raw request and response of the last call; both
// are reset when a call starts, so a call that gets no answer never shows an older one.
class RfcSoapClient
{
public:
    // A hung SAP holds a sender at most totalTimeoutMs: it bounds the whole call, the connect
    // (itself bounded by connectTimeoutMs) included.
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 60000;
    // The longest answer read: a longer one (announced or streamed) stops the transfer at this
    // bound and fails the call; nothing of it is kept.
    qint64 maxResponseBytes = 4 * 1024 * 1024;
    // Server certificates are verified, peer and host name, against the system's authorities
    // and caFile when one is named; off only when an installation chooses so.
    bool verifyCertificate = true;
    QString caFile;

    RfcSoapClient();
    RfcSoapClient(const RfcSoapClient &) = delete;
    RfcSoapClient &operator=(const RfcSoapClient &) = delete;

    // Posts `envelope` (UTF-8) to `url` with the given SOAPAction and returns the response body.
    // Throws RfcSoapError on a transport failure, an HTTP status other than 2xx or a SOAP fault;
    // the response, when one arrived, is kept in lastResponse() in every case.
    QByteArray execute(const QString &url, const QString &soapAction, const QByteArray &envelope);

    // Loads the document at `location` (an http(s) or file URL, or a local path) by GET with the
    // same time-outs and stop token as a call, and clears the documents of the last call.
    // Throws RfcSoapError when it cannot be read or the HTTP status is not 2xx.
    QByteArray fetch(const QString &location);

    // A stop request aborts a call in progress (the worker's stop token).
    void setStopToken(std::stop_token token) { m_stop = std::move(token); }
    bool stopRequested() const { return m_stop.stop_requested(); }

    const QByteArray &lastRequest() const { return m_request; }
    const QByteArray &lastResponse() const { return m_response; }
    bool responseArrived() const { return m_responseArrived; }
    // Whether a transfer is under way (any thread): the caller waits for the server.
    bool inTransfer() const { return m_inTransfer.load(); }

private:
    QByteArray m_request;
    QByteArray m_response;
    bool m_responseArrived = false;
    std::atomic<bool> m_inTransfer{false};
    std::stop_token m_stop;
};

#pragma once

#include <QString>
#include <QStringList>

// One plain-text message over SMTP (libcurl): STARTTLS whenever the server offers it, AUTH LOGIN
// only when the server announces it. Used by one thread at a time.
class TNSMTP
{
public:
    TNSMTP();
    ~TNSMTP();
    TNSMTP(const TNSMTP &) = delete;
    TNSMTP &operator=(const TNSMTP &) = delete;

    int Timeout = -1; // milliseconds for connecting and each server reply; -1: libcurl's default
    const QString &LastError() const { return m_lastError; }

    void Setup(const QString &host, const QString &userName, const QString &password, int port);
    // Opens the session (greeting, EHLO, STARTTLS when offered); raises std::runtime_error.
    void Connect();
    void Disconnect();
    bool Connected() const { return m_curl != nullptr; }
    // The authentication schemes of the last EHLO answer (upper case).
    const QStringList &AuthSchemes() const { return m_authSchemes; }

    // Sends from `from` to the "|"-separated recipients; false with LastError on failure.
    bool Send(const QString &from, const QString &recipients, const QString &subject,
              const QString &body);

private:
    void *newHandle() const;

    void *m_curl = nullptr;
    QString m_host, m_user, m_password;
    int m_port = 587;
    QString m_lastError;
    QStringList m_authSchemes;
};

// The error-detail dialog's use: settings of TSystemConfig, subject
// "ERRO REPORTADO POR CLIENTE: " + subjectSuffix, the report as body. False with the message in
// `error` on failure. `configFolder` empty: the folder of the running executable.
bool SendErrorReport(const QString &subjectSuffix, const QString &report, QString &error,
                     const QString &configFolder = {}, int timeout = -1);

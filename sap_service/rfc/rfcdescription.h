#pragma once

#include <QByteArray>
#include <QString>

class RfcSoapClient;

// Where a port sends its calls: an endpoint URL, or the location (URL or local file) of a service
// description (WSDL 1.1) whose service and port give the endpoint.
class RfcPortAddress
{
public:
    static RfcPortAddress url(QString url);
    static RfcPortAddress description(QString location, const char *service, const char *port);

    bool isDescription() const { return m_service != nullptr; }
    const QString &address() const { return m_address; }

    // The endpoint URL. In description mode the description is loaded through `client` (which
    // then holds no documents of an earlier call); a description that cannot be loaded or read,
    // or lacks the service or port, throws RfcSoapError.
    QString endpoint(RfcSoapClient &client) const;

private:
    QString m_address;
    const char *m_service = nullptr;
    const char *m_port = nullptr;
};

// The location of the address element of port `port` of service `service` in the description
// `wsdl`. Throws std::runtime_error naming what is missing; `location` names the description.
QString RfcDescriptionEndpoint(const QByteArray &wsdl, const QString &location, const char *service,
                               const char *port);

/*
 * Resolves where a port's calls go. An address made by url() is returned as it is; one made by
 * description() is fetched through the client and searched from the root to the named service, its
 * named port and that port's address element. Each step that finds nothing throws a message naming
 * what is missing.
 */
#include "sap_service/rfc/rfcdescription.h"

#include "sap_service/rfc/rfcsoap.h"
#include "sap_service/rfc/rfcsoapclient.h"

#include <pugixml.hpp>

#include <stdexcept>

namespace {
// The first element child of `node` with local name `name` and, when given, attribute name=`value`.
pugi::xml_node findElement(pugi::xml_node node, const char *name, const char *value = nullptr)
{
    // Looks at direct children only and ignores namespace prefixes, so "wsdl:port" and "port"
    // match alike. Without a `value` the first element of that name wins.
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element || RfcSoap::localName(c) != name)
            continue;
        if (!value || std::string_view(c.attribute("name").value()) == value)
            return c;
    }
    return {};
}

[[noreturn]] void fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}
} // namespace

RfcPortAddress RfcPortAddress::url(QString url)
{
    RfcPortAddress a;
    a.m_address = std::move(url);
    return a;
}

RfcPortAddress RfcPortAddress::description(QString location, const char *service, const char *port)
{
    RfcPortAddress a;
    a.m_address = std::move(location);
    // Only the pointers are kept: both strings must outlive this object, as literals do. A
    // non-null service is also what marks the address as a description.
    a.m_service = service;
    a.m_port = port;
    return a;
}

QString RfcPortAddress::endpoint(RfcSoapClient &client) const
{
    if (!isDescription())
        return m_address;
    // Fetched anew on each call; nothing is cached here.
    const QByteArray wsdl = client.fetch(m_address);
    try {
        return RfcDescriptionEndpoint(wsdl, m_address, m_service, m_port);
    } catch (const std::runtime_error &e) {
        // Turned into the error type that callers of a port already handle for failed calls.
        throw RfcSoapError(e.what());
    }
}

QString RfcDescriptionEndpoint(const QByteArray &wsdl, const QString &location, const char *service,
                               const char *port)
{
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(wsdl.constData(), size_t(wsdl.size()));
    if (!parsed)
        fail(QStringLiteral("A descrição do serviço em %1 não é um XML válido: %2")
                 .arg(location, QString::fromUtf8(parsed.description())));
    const pugi::xml_node root = doc.document_element();
    // The root of WSDL 1.1; a WSDL 2.0 document starts with "description" and is refused.
    if (RfcSoap::localName(root) != "definitions")
        fail(QStringLiteral("%1 não é uma descrição de serviço (WSDL)").arg(location));
    const pugi::xml_node serviceNode = findElement(root, "service", service);
    if (!serviceNode)
        fail(QStringLiteral("O serviço %1 não consta da descrição %2")
                 .arg(QLatin1String(service), location));
    const pugi::xml_node portNode = findElement(serviceNode, "port", port);
    if (!portNode)
        fail(QStringLiteral("A porta %1 do serviço %2 não consta da descrição %3")
                 .arg(QLatin1String(port), QLatin1String(service), location));
    const pugi::xml_node address = findElement(portNode, "address");
    // pugixml yields an empty value for a missing element or attribute, so the check below covers
    // a missing address, a missing location and a blank one.
    const QString endpoint = QString::fromUtf8(address.attribute("location").value()).trimmed();
    if (endpoint.isEmpty())
        fail(QStringLiteral("A porta %1 do serviço %2 não tem endereço na descrição %3")
                 .arg(QLatin1String(port), QLatin1String(service), location));
    if (!endpoint.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) &&
        !endpoint.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        fail(QStringLiteral("A porta %1 do serviço %2 tem um endereço que não é HTTP: %3")
                 .arg(QLatin1String(port), QLatin1String(service), endpoint));
    return endpoint;
}

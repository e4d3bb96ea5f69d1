/*
 * Sends operator registrations to SAP and reads back a message and three tables. A call resolves
 * the endpoint, builds the request, posts it through the caller's client and parses the answer.
 * The binding stores the client as a plain pointer, so the client must outlive it.
 */
#include "sap_service/rfc/zpdv_rfc_i001.h"

#include "sap_service/logarquivo.h"
#include "sap_service/rfc/rfcsoap.h"
#include "sap_service/rfc/rfcsoapclient.h"

const char *ZPDV_RFC_I001PortType::soapAction()
{
    return "http://sap.com/ZPDV_RFC_I001";
}

ZPDV_RFC_I001Output ZPDV_RFC_I001PortType::ZPDV_RFC_I001(const TG_CENTRO &centros,
                                                         const TG_OPERADOR &operadores,
                                                         const TG_RETORNO &retornos)
{
    // Comes before the request is built: an unusable address or description throws here and
    // nothing is posted.
    const QString endpoint = m_address.endpoint(*m_client);
    RfcSoap::Request request("ZPDV_RFC_I001");
    request.addSequence("TG_CENTRO", centros);
    request.addSequence("TG_OPERADOR", operadores);
    request.addSequence("TG_RETORNO", retornos);
    const QByteArray response =
        m_client->execute(endpoint, QString::fromLatin1(soapAction()), request.toUtf8());

    pugi::xml_document doc;
    try {
        RfcSoap::load(doc, response);
        const pugi::xml_node function = RfcSoap::elementChild(RfcSoap::body(doc), 0);
        ZPDV_RFC_I001Output out;
        // Output parts are optional: one missing from the answer leaves its member empty instead
        // of failing the call.
        if (const pugi::xml_node message = function.child("MESSAGE"))
            out.MESSAGE_ = RfcSoap::text(message);
        if (const pugi::xml_node part = function.child("TG_CENTRO"))
            out.centros = RfcSoap::readSequence<ZPOSCST042>(part);
        if (const pugi::xml_node part = function.child("TG_OPERADOR"))
            out.operadores = RfcSoap::readSequence<ZPOSCST041>(part);
        if (const pugi::xml_node part = function.child("TG_RETORNO"))
            out.retornos = RfcSoap::readSequence<ZPDVOPERRET>(part);
        return out;
    } catch (const std::runtime_error &e) {
        // Gives callers one error type for an answer that cannot be parsed.
        throw RfcSoapError(e.what());
    }
}

ZPDV_RFC_I001PortType GetZPDV_RFC_I001PortType(const QString &url, RfcSoapClient *client)
{
    return ZPDV_RFC_I001PortType(client, url);
}

ZPDV_RFC_I001PortType GetZPDV_RFC_I001PortType(bool useWSDL, const QString &addr,
                                               RfcSoapClient *client)
{
    // An empty address is not replaced here; the call then fails with RfcSoapError.
    if (!useWSDL)
        return ZPDV_RFC_I001PortType(client, addr);
    // Only the location is settled now; the file is read when the call is made, so it may appear
    // later.
    return ZPDV_RFC_I001PortType(
        client, RfcPortAddress::description(addr.isEmpty() ? ZPDV_RFC_I001DefaultWSDL() : addr,
                                            "ZPDV_RFC_I001Service", "ZPDV_RFC_I001PortType"));
}

QString ZPDV_RFC_I001DefaultWSDL()
{
    return pastaExecutavel() + QStringLiteral("/ZPDV_RFC_I001.wsdl");
}

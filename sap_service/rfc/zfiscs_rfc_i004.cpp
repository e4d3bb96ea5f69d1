/*
 * Performs one SAP call over SOAP: finds the endpoint, writes the four registers into a request,
 * posts it through the caller's client and turns the answer into message rows. The Get functions
 * only choose how the endpoint is found; no request goes out until the call itself.
 */
#include "sap_service/rfc/zfiscs_rfc_i004.h"

#include "sap_service/rfc/rfcsoap.h"
#include "sap_service/rfc/rfcsoapclient.h"

const char *ZFISCS_RFC_I004PortType::soapAction()
{
    return "http://sap.com/ZFISCS_RFC_I004";
}

E_RETORNO ZFISCS_RFC_I004PortType::ZFISCS_RFC_I004(const I_REGISTRO01 &registro01,
                                                   const I_REGISTRO02 &registro02,
                                                   const I_REGISTRO80 &registro80,
                                                   const I_REGISTRO99 &registro99)
{
    // Resolved first, so a description that cannot be used ends the call before anything is
    // posted.
    const QString endpoint = m_address.endpoint(*m_client);
    RfcSoap::Request request("ZFISCS_RFC_I004");
    request.addSequence("I_REGISTRO01", registro01);
    request.addSequence("I_REGISTRO02", registro02);
    request.addSequence("I_REGISTRO80", registro80);
    request.addSequence("I_REGISTRO99", registro99);
    const QByteArray response =
        m_client->execute(endpoint, QString::fromLatin1(soapAction()), request.toUtf8());

    pugi::xml_document doc;
    // Turns parsing errors into RfcSoapError; exceptions from execute() above pass through
    // unchanged.
    try {
        RfcSoap::load(doc, response);
        // Taken by position, so the element's prefix and name do not matter.
        const pugi::xml_node function = RfcSoap::elementChild(RfcSoap::body(doc), 0);
        return RfcSoap::readSequence<ZFISCSE4RT>(RfcSoap::namedChild(function, "E_RETORNO"));
    } catch (const std::runtime_error &e) {
        throw RfcSoapError(e.what());
    }
}

ZFISCS_RFC_I004PortType GetZFISCS_RFC_I004PortType(const QString &url, RfcSoapClient *client)
{
    return ZFISCS_RFC_I004PortType(client, url);
}

ZFISCS_RFC_I004PortType GetZFISCS_RFC_I004PortType(bool useWSDL, const QString &addr,
                                                   RfcSoapClient *client)
{
    if (!useWSDL)
        return ZFISCS_RFC_I004PortType(client, addr);
    return ZFISCS_RFC_I004PortType(
        client,
        RfcPortAddress::description(addr, "ZFISCS_RFC_I004Service", "ZFISCS_RFC_I004PortType"));
}

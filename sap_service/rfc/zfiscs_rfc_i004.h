#pragma once

#include "sap_service/rfc/rfcdescription.h"
#include "sap_service/rfc/rfcsoapfield.h"

#include <vector>

class RfcSoapClient;

// Client binding of SAP's day-close function ZFISCS_RFC_I004 (SOAP 1.1, document style, namespace
// urn:sap-com:document:sap:rfc:functions). Fields are written in the order visit() lists them.

// Day-close header.
struct ZFISCSE401
{
    SoapText TPREGI, TPLEIT, CODSIS, WERKS, NUMPDV;
    SoapText DTMOVI; // date, yyyymmdd
    SoapText NUMCOO, NUMECF, NUSECF;
    SoapText HRMOVI, DTREGI, HRREGI; // time hhnnss, date, time
    SoapText COOINI, COOFIM;
    SoapDecimal GTINIC, GTFINA;
    SoapText NUMCON, NUMCRO;
    SoapDecimal VLACUM, VLDICM, VLAICM, VLCICM, VLNFIS, VLDNFI, VLANFI, VLCNFI, VLSANG, VLSUPR;
    SoapText QRTP02, QRTP80, ISTACO, MOEDA1, NMSERE, TIPO;

    template <typename Self, typename V> static void visit(Self &r, V &&v)
    {
        v("TPREGI", r.TPREGI), v("TPLEIT", r.TPLEIT), v("CODSIS", r.CODSIS), v("WERKS", r.WERKS);
        v("NUMPDV", r.NUMPDV), v("DTMOVI", r.DTMOVI), v("NUMCOO", r.NUMCOO), v("NUMECF", r.NUMECF);
        v("NUSECF", r.NUSECF), v("HRMOVI", r.HRMOVI), v("DTREGI", r.DTREGI), v("HRREGI", r.HRREGI);
        v("COOINI", r.COOINI), v("COOFIM", r.COOFIM), v("GTINIC", r.GTINIC), v("GTFINA", r.GTFINA);
        v("NUMCON", r.NUMCON), v("NUMCRO", r.NUMCRO), v("VLACUM", r.VLACUM), v("VLDICM", r.VLDICM);
        v("VLAICM", r.VLAICM), v("VLCICM", r.VLCICM), v("VLNFIS", r.VLNFIS), v("VLDNFI", r.VLDNFI);
        v("VLANFI", r.VLANFI), v("VLCNFI", r.VLCNFI), v("VLSANG", r.VLSANG), v("VLSUPR", r.VLSUPR);
        v("QRTP02", r.QRTP02), v("QRTP80", r.QRTP80), v("ISTACO", r.ISTACO), v("MOEDA1", r.MOEDA1);
        v("NMSERE", r.NMSERE), v("TIPO", r.TIPO);
    }
};

// One tax line of a day-close.
struct ZFISCSE402
{
    SoapText TPREGI, TPLEIT, CODSIS, WERKS, NUMPDV, DTMOVI, NUMCOO, NUMSEQ, CODORI;
    SoapDecimal CDALIQ;
    SoapText DFICMS, SITRIB;
    SoapDecimal VLIMPO;
    SoapText NMSERE, MOEDA1;
    SoapDecimal VLBASE;

    template <typename Self, typename V> static void visit(Self &r, V &&v)
    {
        v("TPREGI", r.TPREGI), v("TPLEIT", r.TPLEIT), v("CODSIS", r.CODSIS), v("WERKS", r.WERKS);
        v("NUMPDV", r.NUMPDV), v("DTMOVI", r.DTMOVI), v("NUMCOO", r.NUMCOO), v("NUMSEQ", r.NUMSEQ);
        v("CODORI", r.CODORI), v("CDALIQ", r.CDALIQ), v("DFICMS", r.DFICMS), v("SITRIB", r.SITRIB);
        v("VLIMPO", r.VLIMPO), v("NMSERE", r.NMSERE), v("MOEDA1", r.MOEDA1), v("VLBASE", r.VLBASE);
    }
};

struct ZFISCSE480
{
    SoapText TPREGI, TPREFE, NMSERE, NOMCAM, VLRCAM;

    template <typename Self, typename V> static void visit(Self &r, V &&v)
    {
        v("TPREGI", r.TPREGI), v("TPREFE", r.TPREFE), v("NMSERE", r.NMSERE);
        v("NOMCAM", r.NOMCAM), v("VLRCAM", r.VLRCAM);
    }
};

// Trailer counting the lines of one register.
struct ZFISCSE499
{
    SoapText TPREGI, NMREGI, QTDLIN;

    template <typename Self, typename V> static void visit(Self &r, V &&v)
    {
        v("TPREGI", r.TPREGI), v("NMREGI", r.NMREGI), v("QTDLIN", r.QTDLIN);
    }
};

// One returned message.
struct ZFISCSE4RT
{
    SoapText TPREGI, TPLEIT, CODSIS, WERKS, NUMPDV, DTMOVI, NUMCOO, CLMSGM, NUMSGM, TPMSGM, TXMSGM,
        IDSTCA;

    template <typename Self, typename V> static void visit(Self &r, V &&v)
    {
        v("TPREGI", r.TPREGI), v("TPLEIT", r.TPLEIT), v("CODSIS", r.CODSIS), v("WERKS", r.WERKS);
        v("NUMPDV", r.NUMPDV), v("DTMOVI", r.DTMOVI), v("NUMCOO", r.NUMCOO), v("CLMSGM", r.CLMSGM);
        v("NUMSGM", r.NUMSGM), v("TPMSGM", r.TPMSGM), v("TXMSGM", r.TXMSGM), v("IDSTCA", r.IDSTCA);
    }
};

using I_REGISTRO01 = std::vector<ZFISCSE401>;
using I_REGISTRO02 = std::vector<ZFISCSE402>;
using I_REGISTRO80 = std::vector<ZFISCSE480>;
using I_REGISTRO99 = std::vector<ZFISCSE499>;
using E_RETORNO = std::vector<ZFISCSE4RT>;

// The port: one operation, posted through the caller's SOAP client to the bound URL.
class ZFISCS_RFC_I004PortType
{
public:
    ZFISCS_RFC_I004PortType(RfcSoapClient *client, QString url)
        : m_client(client), m_address(RfcPortAddress::url(std::move(url)))
    {
    }
    ZFISCS_RFC_I004PortType(RfcSoapClient *client, RfcPortAddress address)
        : m_client(client), m_address(std::move(address))
    {
    }

    static const char *soapAction();

    // Throws RfcSoapError when the call fails; the client keeps both documents.
    E_RETORNO ZFISCS_RFC_I004(const I_REGISTRO01 &registro01, const I_REGISTRO02 &registro02,
                              const I_REGISTRO80 &registro80, const I_REGISTRO99 &registro99);

private:
    RfcSoapClient *m_client;
    RfcPortAddress m_address;
};

// Binds the caller's client to the endpoint URL.
ZFISCS_RFC_I004PortType GetZFISCS_RFC_I004PortType(const QString &url, RfcSoapClient *client);
// With `useWSDL`, `addr` is the location of the service description, whose service
// "ZFISCS_RFC_I004Service", port "ZFISCS_RFC_I004PortType" gives the endpoint at each call;
// otherwise `addr` is the endpoint URL.
ZFISCS_RFC_I004PortType GetZFISCS_RFC_I004PortType(bool useWSDL, const QString &addr,
                                                   RfcSoapClient *client);

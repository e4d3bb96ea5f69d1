#pragma once

#include "sap_service/rfc/rfcdescription.h"
#include "sap_service/rfc/rfcsoapfield.h"

#include <vector>

class RfcSoapClient;

// Client binding of SAP's PDV-operator registration function ZPDV_RFC_I001 (SOAP 1.1, document
// style, namespace urn:sap-com:document:sap:rfc:functions). All fields are text; dates yyyymmdd.

// One PDV operator.
struct ZPOSCST041
{
    SoapText MANDT, CODIGO, NOME, COD_PERFIL, LOGIN_PDV, SENHA_PDV, DT_INICIO, DT_DESLIGAMENTO,
        DT_IN_TREIN, DT_FIM_TREIN, US_INCLUSAO, DT_INCLUSAO, US_ALTERACAO, DT_ALTERACAO;

    template <typename Self, typename V> static void visit(Self &r, V &&v)
    {
        v("MANDT", r.MANDT), v("CODIGO", r.CODIGO), v("NOME", r.NOME);
        v("COD_PERFIL", r.COD_PERFIL), v("LOGIN_PDV", r.LOGIN_PDV), v("SENHA_PDV", r.SENHA_PDV);
        v("DT_INICIO", r.DT_INICIO), v("DT_DESLIGAMENTO", r.DT_DESLIGAMENTO);
        v("DT_IN_TREIN", r.DT_IN_TREIN), v("DT_FIM_TREIN", r.DT_FIM_TREIN);
        v("US_INCLUSAO", r.US_INCLUSAO), v("DT_INCLUSAO", r.DT_INCLUSAO);
        v("US_ALTERACAO", r.US_ALTERACAO), v("DT_ALTERACAO", r.DT_ALTERACAO);
    }
};

// One operator-to-store link.
struct ZPOSCST042
{
    SoapText MANDT, WERKS, CODIGO_OPERADOR, DT_ASSOCIACAO, INATIVO, US_INCLUSAO, DT_INCLUSAO,
        US_ALTERACAO, DT_ALTERACAO;

    template <typename Self, typename V> static void visit(Self &r, V &&v)
    {
        v("MANDT", r.MANDT), v("WERKS", r.WERKS), v("CODIGO_OPERADOR", r.CODIGO_OPERADOR);
        v("DT_ASSOCIACAO", r.DT_ASSOCIACAO), v("INATIVO", r.INATIVO);
        v("US_INCLUSAO", r.US_INCLUSAO), v("DT_INCLUSAO", r.DT_INCLUSAO);
        v("US_ALTERACAO", r.US_ALTERACAO), v("DT_ALTERACAO", r.DT_ALTERACAO);
    }
};

// One returned status per operator.
struct ZPDVOPERRET
{
    SoapText MANDT, CODIGO, STATUS;

    template <typename Self, typename V> static void visit(Self &r, V &&v)
    {
        v("MANDT", r.MANDT), v("CODIGO", r.CODIGO), v("STATUS", r.STATUS);
    }
};

using TG_CENTRO = std::vector<ZPOSCST042>;
using TG_OPERADOR = std::vector<ZPOSCST041>;
using TG_RETORNO = std::vector<ZPDVOPERRET>;

// Output parts of the call, in their order.
struct ZPDV_RFC_I001Output
{
    QString MESSAGE_;
    TG_CENTRO centros;
    TG_OPERADOR operadores;
    TG_RETORNO retornos;
};

class ZPDV_RFC_I001PortType
{
public:
    ZPDV_RFC_I001PortType(RfcSoapClient *client, QString url)
        : m_client(client), m_address(RfcPortAddress::url(std::move(url)))
    {
    }
    ZPDV_RFC_I001PortType(RfcSoapClient *client, RfcPortAddress address)
        : m_client(client), m_address(std::move(address))
    {
    }

    static const char *soapAction();

    // Throws RfcSoapError when the call fails; the client keeps both documents.
    ZPDV_RFC_I001Output ZPDV_RFC_I001(const TG_CENTRO &centros, const TG_OPERADOR &operadores,
                                      const TG_RETORNO &retornos);

private:
    RfcSoapClient *m_client;
    RfcPortAddress m_address;
};

ZPDV_RFC_I001PortType GetZPDV_RFC_I001PortType(const QString &url, RfcSoapClient *client);
// As GetZFISCS_RFC_I004PortType with description mode, service "ZPDV_RFC_I001Service" and port
// "ZPDV_RFC_I001PortType". An empty `addr` stands for ZPDV_RFC_I001DefaultWSDL() in description
// mode and for an empty URL otherwise.
ZPDV_RFC_I001PortType GetZPDV_RFC_I001PortType(bool useWSDL, const QString &addr,
                                               RfcSoapClient *client);
// The local service description file: ZPDV_RFC_I001.wsdl beside the executable.
QString ZPDV_RFC_I001DefaultWSDL();

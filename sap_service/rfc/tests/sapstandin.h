#pragma once

#include "sap_service/rfc/rfcsender.h"
#include "testsupport/httpstandin.h"

#include <QSqlDatabase>
#include <QStringList>

#include <pugixml.hpp>

#include <string>
#include <utility>
#include <vector>

// SAP as the HTTP stand-in plays it, and what the sender tests share.
namespace SapStandIn {

inline const std::string Path = "/sap/bc/soap/rfc";

// A ZFISCS_RFC_I004 answer with one E_RETORNO item (SAP sends an XML declaration first).
std::string retornoReducaoZ(const std::string &numsgm, const std::string &tpmsgm,
                            const std::string &txmsgm);
// A SOAP fault whose detail holds SAP's exception element (Name, Text, Message/ID, Number).
std::string falha(const std::string &faultstring, const std::string &nome, const std::string &texto,
                  const std::string &numero);
// A ZPDV_RFC_I001 answer whose MESSAGE is `message`.
std::string retornoUsuario(const std::string &message);

// A URL on 127.0.0.1 where nothing listens.
std::string urlSemServidor();

// Log entries the sender wrote: (thread number, message).
using Log = std::vector<std::pair<std::int32_t, QString>>;

// Settings for the stand-in, the test's central database and a log into `log`.
RfcSenderEnv env(const HttpStandIn &sap, Log *log);
RfcSenderEnv env(const std::string &rfcHost, Log *log);
RConexaoRFC conexaoRFC(const std::string &rfcHost);
RConexaoOracle conexaoOracle(); // this test binary's central database

// The function element of a recorded request body, e.g. "urn:ZFISCS_RFC_I004".
pugi::xml_node funcao(pugi::xml_document &doc, const std::string &body, const char *name);
// Names of the element children of `node`, in order.
QStringList nomesFilhos(pugi::xml_node node);
QString texto(pugi::xml_node node, const char *child);

// Certificates made with openssl in `pasta` for one test: an authority of the test's own and two
// server certificates it issued, one for 127.0.0.1 and localhost, one for sap.invalid only; PEM
// file paths.
struct Certificados
{
    std::string autoridade;
    std::string servidor, chaveServidor;
    std::string outroHost, chaveOutroHost;
};
Certificados gerarCertificados(const QString &pasta);

// The test's own connection to the central database.
QSqlDatabase central();
// Runs SQL (several statements allowed) on the test's connection; throws on error.
void exec(const QString &sql);
// One value of a query that returns one row.
QVariant valor(const QString &sql);

} // namespace SapStandIn

#pragma once

#include "sap_service/rfc/rfcsoapfield.h"

#include <QByteArray>
#include <QString>

#include <pugixml.hpp>

#include <vector>

// Encoding and decoding of SAP's RFC functions published as SOAP 1.1 document-style services.
namespace RfcSoap {

inline constexpr char Namespace[] = "urn:sap-com:document:sap:rfc:functions";
inline constexpr char EnvelopeNamespace[] = "http://schemas.xmlsoap.org/soap/envelope/";

// The request envelope of one function: its element in the RFC namespace holds the input parts.
class Request
{
public:
    explicit Request(const char *function);

    // A part holding one "item" element per record, fields in record order.
    template <typename Record>
    void addSequence(const char *part, const std::vector<Record> &records)
    {
        pugi::xml_node sequence = m_function.append_child(part);
        for (const Record &record : records) {
            pugi::xml_node item = sequence.append_child("item");
            Record::visit(record, [&item](const char *name, const auto &field) {
                if (field.specified())
                    writeField(item, name, field.value());
            });
        }
    }

    QByteArray toUtf8() const;

private:
    static void writeField(pugi::xml_node item, const char *name, const QString &value);
    static void writeField(pugi::xml_node item, const char *name, const TCurrency &value);

    pugi::xml_document m_doc;
    pugi::xml_node m_function;
};

// Navigation that counts element children only (white space, comments and the XML declaration
// are skipped). Each throws std::runtime_error when the node does not exist.
pugi::xml_node documentElement(const pugi::xml_document &doc);
// The Body of the SOAP envelope, whatever their prefix (a Header before it is skipped).
pugi::xml_node body(const pugi::xml_document &doc);
pugi::xml_node elementChild(pugi::xml_node node, int index);
pugi::xml_node namedChild(pugi::xml_node node, const char *name);
// All character data below `node`.
QString text(pugi::xml_node node);
QByteArray localName(pugi::xml_node node);

// Parses a response body; throws std::runtime_error when it is no XML.
void load(pugi::xml_document &doc, const QByteArray &body);

// The records of a sequence part: each "item" child filled by field name.
template <typename Record> std::vector<Record> readSequence(pugi::xml_node sequence)
{
    std::vector<Record> records;
    for (pugi::xml_node item = sequence.child("item"); item; item = item.next_sibling("item")) {
        Record record;
        Record::visit(record, [&item](const char *name, auto &field) {
            if (const pugi::xml_node node = item.child(name))
                field = text(node);
        });
        records.push_back(std::move(record));
    }
    return records;
}

} // namespace RfcSoap

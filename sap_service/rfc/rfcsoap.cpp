/*
 * Builds the SOAP envelope of an RFC call as a pugixml tree and finds and reads the parts of an
 * answer's tree. On the way out, the constructor lays down declaration, Envelope, Body and
 * function element, addSequence() hangs records below the latter through writeField(), and
 * toUtf8() serialises the whole. On the way in, load() parses, body() and the child lookups narrow
 * down to a node, and text() extracts its content. A failed parse or lookup throws
 * std::runtime_error.
 */
#include "sap_service/rfc/rfcsoap.h"

#include "sap_service/rfc/rfcdecimal.h"

#include <sstream>
#include <stdexcept>

namespace RfcSoap {

Request::Request(const char *function)
{
    pugi::xml_node decl = m_doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "utf-8";
    pugi::xml_node envelope = m_doc.append_child("SOAP-ENV:Envelope");
    envelope.append_attribute("xmlns:SOAP-ENV") = EnvelopeNamespace;
    pugi::xml_node body = envelope.append_child("SOAP-ENV:Body");
    const QByteArray name = QByteArray("urn:") + function;
    m_function = body.append_child(name.constData());
    m_function.append_attribute("xmlns:urn") = Namespace;
}

void Request::writeField(pugi::xml_node item, const char *name, const QString &value)
{
    // pugixml escapes markup when saving, so "<1>" goes out as "&lt;1&gt;". A specified but empty
    // value still produces its element.
    item.append_child(name).text().set(value.toUtf8().constData());
}

void Request::writeField(pugi::xml_node item, const char *name, const TCurrency &value)
{
    item.append_child(name).text().set(RfcDecimal::toXml(value).toLatin1().constData());
}

QByteArray Request::toUtf8() const
{
    std::ostringstream out;
    // Raw format adds no indentation or line breaks between the elements.
    m_doc.save(out, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    // format_no_declaration only suppresses the automatic one; ours is a node of the document.
    return QByteArray::fromStdString(out.str());
}

pugi::xml_node documentElement(const pugi::xml_document &doc)
{
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element)
            return n;
    throw std::runtime_error("Documento XML sem elemento raiz");
}

pugi::xml_node body(const pugi::xml_document &doc)
{
    const pugi::xml_node envelope = documentElement(doc);
    if (localName(envelope) != "Envelope")
        throw std::runtime_error("Nó XML não encontrado: Envelope");
    for (pugi::xml_node n = envelope.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_element && localName(n) == "Body")
            return n;
    throw std::runtime_error("Nó XML não encontrado: Body");
}

pugi::xml_node elementChild(pugi::xml_node node, int index)
{
    int i = 0;
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (n.type() != pugi::node_element)
            continue;
        // The counter advances on elements only. The index starts at 0, while the error below
        // counts from 1: a missing index 0 is reported as "filho 1".
        if (i++ == index)
            return n;
    }
    throw std::runtime_error("Nó XML não encontrado: filho " + std::to_string(index + 1) + " de " +
                             std::string(node.name()));
}

pugi::xml_node namedChild(pugi::xml_node node, const char *name)
{
    const pugi::xml_node child = node.child(name);
    if (!child)
        throw std::runtime_error("Nó XML não encontrado: " + std::string(name));
    return child;
}

QString text(pugi::xml_node node)
{
    QByteArray bytes;
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata)
        bytes = node.value();
    // Nested elements are read recursively in document order: "a<b>c</b>d" yields "acd".
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling())
        if (n.type() == pugi::node_pcdata || n.type() == pugi::node_cdata)
            bytes += n.value();
        else if (n.type() == pugi::node_element)
            bytes += text(n).toUtf8();
    return QString::fromUtf8(bytes);
}

QByteArray localName(pugi::xml_node node)
{
    const QByteArray name(node.name());
    // "SOAP-ENV:Body" yields "Body"; a name without a prefix comes back whole.
    const qsizetype colon = name.indexOf(':');
    return colon < 0 ? name : name.mid(colon + 1);
}

void load(pugi::xml_document &doc, const QByteArray &body)
{
    // load_buffer() copies the bytes, so `body` need not outlive `doc`. parse_default drops text
    // made only of white space, so an element holding just blanks reads as empty.
    const pugi::xml_parse_result result = doc.load_buffer(
        body.constData(), size_t(body.size()), pugi::parse_default | pugi::parse_declaration);
    if (!result)
        throw std::runtime_error(std::string("Resposta XML inválida: ") + result.description());
}

} // namespace RfcSoap

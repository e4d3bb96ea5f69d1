/*
 * Converts the password list between lines of XML and rows in memory. Parse builds a list from the
 * lines, Build writes rows out under the same element and attribute names, and Shipped supplies a
 * ready list in that form; ById and ForUser then search the parsed rows. Passwords pass through as
 * the text found in the XML, with no decryption here.
 */
#include "core/kernel/passwordlist.h"

#include <pugixml.hpp>

#include <sstream>
#include <stdexcept>

namespace {

// Finds an attribute whatever the case of its name. Without a match the result is a null
// attribute, whose value reads as empty text, so callers need no check of their own before using
// it.
const pugi::xml_attribute attribute(const pugi::xml_node &row, const char *name)
{
    for (const pugi::xml_attribute a : row.attributes())
        if (QString::fromUtf8(a.name()).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return a;
    return {};
}

[[noreturn]] void fail(const QString &detail)
{
    throw std::runtime_error(
        QStringLiteral("Lista de senhas inválida: %1").arg(detail).toStdString());
}

} // namespace

TPasswordList TPasswordList::Parse(const QStringList &lines)
{
    const QByteArray text = lines.join(QLatin1Char('\n')).toUtf8();
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_buffer(text.constData(), size_t(text.size()));
    if (!parsed)
        fail(QString::fromUtf8(parsed.description()));
    // Looking for a child of a missing node just gives another null node, so this line may come
    // before the check. A missing ROWDATA is no error and yields an empty list.
    const pugi::xml_node rowData = doc.child("DATAPACKET").child("ROWDATA");
    if (!doc.child("DATAPACKET"))
        fail(QStringLiteral("DATAPACKET ausente"));

    TPasswordList list;
    for (const pugi::xml_node row : rowData.children("ROW")) {
        TPasswordRow r;
        const pugi::xml_attribute id = attribute(row, "TSYS_SENHA_PK");
        bool ok = false;
        r.Id = QString::fromUtf8(id.value()).trimmed().toInt(&ok);
        // An id of " 7 " is read as 7, while a missing or non-numeric one raises and discards the
        // whole list. User and password may be missing and are then empty; repeated ids are not
        // refused.
        if (!ok)
            fail(QStringLiteral("TSYS_SENHA_PK <%1>").arg(QString::fromUtf8(id.value())));
        r.User = QString::fromUtf8(attribute(row, "TSYS_NOME").value());
        r.Password = QString::fromUtf8(attribute(row, "TSYS_SENHA").value());
        list.m_rows.append(r);
    }
    return list;
}

QStringList TPasswordList::Build(const QList<TPasswordRow> &rows)
{
    pugi::xml_document doc;
    auto decl = doc.append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node packet = doc.append_child("DATAPACKET");
    packet.append_attribute("Version") = "2.0";
    pugi::xml_node fields = packet.append_child("METADATA").append_child("FIELDS");
    const struct
    {
        const char *name, *type, *width;
    } columns[] = {{"TSYS_SENHA_PK", "i4", nullptr},
                   {"TSYS_NOME", "string", "30"},
                   {"TSYS_SENHA", "string", "50"}};
    for (const auto &c : columns) {
        pugi::xml_node f = fields.append_child("FIELD");
        f.append_attribute("attrname") = c.name;
        f.append_attribute("fieldtype") = c.type;
        // The integer column has no width, so its FIELD goes without the attribute.
        if (c.width)
            f.append_attribute("WIDTH") = c.width;
    }
    // The parent of FIELDS is METADATA, which places PARAMS beside FIELDS and not inside it.
    fields.parent().append_child("PARAMS");
    pugi::xml_node data = packet.append_child("ROWDATA");
    for (const TPasswordRow &r : rows) {
        pugi::xml_node row = data.append_child("ROW");
        row.append_attribute("TSYS_SENHA_PK") = r.Id;
        // The UTF-8 copy lasts only to the end of the statement, which is enough because pugixml
        // copies the value.
        row.append_attribute("TSYS_NOME") = r.User.toUtf8().constData();
        row.append_attribute("TSYS_SENHA") = r.Password.toUtf8().constData();
    }
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    QString text = QString::fromStdString(out.str());
    // The saved document ends with a line break, which would otherwise give an empty last entry
    // after the split.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

// The user of its single row begins with PDV, one of the two prefixes that ValidateDatabaseUser
// accepts.
QStringList TPasswordList::Shipped()
{
    return {
        QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>"),
        QStringLiteral("<DATAPACKET Version=\"2.0\">"),
        QStringLiteral("  <METADATA>"),
        QStringLiteral("    <FIELDS>"),
        QStringLiteral("      <FIELD attrname=\"TSYS_SENHA_PK\" fieldtype=\"i4\"/>"),
        QStringLiteral("      <FIELD attrname=\"TSYS_NOME\" fieldtype=\"string\" WIDTH=\"30\"/>"),
        QStringLiteral("      <FIELD attrname=\"TSYS_SENHA\" fieldtype=\"string\" WIDTH=\"50\"/>"),
        QStringLiteral("    </FIELDS>"),
        QStringLiteral("    <PARAMS/>"),
        QStringLiteral("  </METADATA>"),
        QStringLiteral("  <ROWDATA>"),
        QStringLiteral("    <ROW TSYS_SENHA_PK=\"1\" TSYS_NOME=\"PDVUSER\" "
                       "TSYS_SENHA=\"JZ4zEW4NIUF7o7xy5lu10t6nFysimid3\"/>"),
        QStringLiteral("  </ROWDATA>"),
        QStringLiteral("</DATAPACKET>"),
    };
}

// With repeated ids the first row in file order wins. The caller gets a copy that does not depend
// on the list.
std::optional<TPasswordRow> TPasswordList::ById(int id) const
{
    for (const TPasswordRow &r : m_rows)
        if (r.Id == id)
            return r;
    return std::nullopt;
}

// A user may have several rows, returned in file order, or none, which gives an empty list. Case
// is ignored but blanks count: "pdvuser" finds PDVUSER, "PDVUSER " does not.
QList<TPasswordRow> TPasswordList::ForUser(const QString &user) const
{
    QList<TPasswordRow> rows;
    for (const TPasswordRow &r : m_rows)
        if (r.User.toUpper() == user.toUpper())
            rows.append(r);
    return rows;
}

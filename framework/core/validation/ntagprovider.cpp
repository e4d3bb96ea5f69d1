/*
 * Keeps a list of "ID - Name" lines and finds entries by reading the id out of each line on every
 * search, so edits made through Strings() take effect at once. AddTag is the checked way in, while
 * SetText takes lines as they come.
 */
#include "core/validation/ntagprovider.h"

ETagException::ETagException(const QString &message) : std::runtime_error(message.toStdString()) {}

void TNTag::SetText(const QString &text)
{
    m_lines = text.split(QLatin1Char('\n'));
    for (QString &line : m_lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    // Drops the empty piece after a final line break; an empty text likewise ends as an empty
    // list.
    if (!m_lines.isEmpty() && m_lines.last().isEmpty())
        m_lines.removeLast();
}

int TNTag::IndexOfId(const QString &id) const
{
    const QString wanted = id.trimmed();
    for (int i = 0; i < m_lines.size(); ++i) {
        if (ExtractId(m_lines.at(i)) == wanted)
            return i;
    }
    return -1;
}

bool TNTag::FindEntry(const QString &id, QString &entry) const
{
    const int index = IndexOfId(id);
    entry = index >= 0 ? m_lines.at(index) : QString();
    return index >= 0;
}

void TNTag::AddTag(const QString &id, const QString &name)
{
    // The order decides the message: an id already in the list is reported as in use before its
    // form is checked.
    if (IdExists(id))
        throw ETagException(QStringLiteral("Tag id \"%1\" is already in use.").arg(id));
    if (!IsValidId(id))
        throw ETagException(QStringLiteral("Tag id \"%1\" is not valid.").arg(id));
    if (name.trimmed().isEmpty())
        throw ETagException(QStringLiteral("Tag name cannot be empty"));
    // A valid id holds no dash, so the first dash is the separator and names may have their own:
    // "A1 - Pre-paid" reads back as "A1" and "Pre-paid".
    m_lines.append(id + QStringLiteral(" - ") + name);
}

QString TNTag::ExtractId(const QString &entry)
{
    const qsizetype dash = entry.indexOf(QLatin1Char('-'));
    return dash < 0 ? QString() : entry.left(dash).trimmed();
}

QString TNTag::ExtractName(const QString &entry)
{
    // A line without a dash is all name.
    return entry.mid(entry.indexOf(QLatin1Char('-')) + 1).trimmed();
}

bool TNTag::IsValidId(const QString &id)
{
    const QString text = id.trimmed();
    if (text.isEmpty() || text.size() > 2)
        return false;
    for (const QChar c : text) {
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))))
            return false;
    }
    return true;
}

#include "core/common/ninifile.h"

#include <QFile>

TNIniFile TNIniFile::FromText(const QByteArray &text, Continuation continuation)
{
    TNIniFile ini;
    QByteArray body = text;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QString section;
    bool afterKey = false; // the previous line defined a key of this section
    for (const QByteArray &raw : body.split('\n')) {
        const QString untrimmed = QString::fromUtf8(raw);
        const QString line = untrimmed.trimmed();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            section = line.mid(1, end < 0 ? -1 : end - 1).trimmed();
            afterKey = false;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0) {
            if (continuation == Continuation::IndentedLines && afterKey &&
                untrimmed.front().isSpace()) {
                QString &value = ini.m_entries.back().value;
                value += (value.isEmpty() ? QString() : QStringLiteral(" ")) + line;
            } else {
                afterKey = false;
            }
            continue;
        }
        ini.m_entries.push_back({section, line.left(eq).trimmed(), line.mid(eq + 1).trimmed()});
        afterKey = true;
    }
    return ini;
}

TNIniFile TNIniFile::FromFile(const QString &fileName, bool *ok)
{
    QFile file(fileName);
    const bool opened = file.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? FromText(file.readAll()) : TNIniFile();
}

const TNIniFile::Entry *TNIniFile::find(const QString &section, const QString &key) const
{
    for (const Entry &e : m_entries)
        if (e.section.compare(section, Qt::CaseInsensitive) == 0 &&
            e.key.compare(key, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool TNIniFile::Contains(const QString &section, const QString &key) const
{
    return find(section, key) != nullptr;
}

QString TNIniFile::Value(const QString &section, const QString &key,
                         const QString &defaultValue) const
{
    const Entry *e = find(section, key);
    return e ? e->value : defaultValue;
}

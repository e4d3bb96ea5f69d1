/*
 * Looks up message texts in tables compiled into the program as Qt resources. The constructor
 * takes its lines from tableLines(), which shares one cache per process behind a mutex, and Get()
 * scans those lines for a key. Read() and both LoadStrings() go through Get(). A table that is not
 * found leaves no lines, so its lookups give empty texts.
 */
#include "core/common/ni18n.h"

#include "core/common/nprocs.h"

#include <QFile>
#include <QHash>
#include <QMutex>

namespace {

// The tables are compiled in: each one found is read and split once per process (a table not
// found is looked up again).
bool tableLines(const QString &path, QStringList &lines)
{
    static QMutex mutex;
    static QHash<QString, QStringList> tables;
    const QMutexLocker lock(&mutex);
    if (const auto it = tables.constFind(path); it != tables.cend()) {
        lines = *it;
        return true;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QString text = QString::fromUtf8(file.readAll());
    // In a CR LF file the CR would otherwise stay at the end of each text.
    text.remove(QLatin1Char('\r'));
    lines = text.split(QLatin1Char('\n'));
    tables.insert(path, lines);
    return true;
}

} // namespace

Ti18n::Ti18n(const QString &resName)
{
    m_loaded = tableLines(
        QStringLiteral(":/i18n/") + resName.trimmed().toUpper() + QStringLiteral(".txt"), m_lines);
}

QString Ti18n::Get(const QString &key, bool handleReturns) const
{
    const QString wanted = key.trimmed();
    for (const QString &line : m_lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // The part before "=" is compared untrimmed, so a line "Key =Text" is not found by "Key".
        // The first matching line wins.
        if (eq < 0 || line.left(eq).compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        QString text = line.mid(eq + 1);
        if (handleReturns) {
            text.replace(QLatin1String("\\n"), QLatin1String("\n"));
            text.replace(QLatin1String("\\N"), QLatin1String("\n"));
        }
        return text;
    }
    return QString();
}

QString Ti18n::Read(const QString &resName, const QString &key)
{
    return Ti18n(resName).Get(key, true);
}

QStringList Ti18n::LoadStrings(const QString &key, QChar token) const
{
    QStringList items;
    SplitText(Get(key, false), token, items);
    return items;
}

void Ti18n::LoadStrings(const QString &key, QChar token, QStringList *dest) const
{
    const QStringList items = LoadStrings(key, token);
    if (dest)
        *dest = items;
}

/*
 * Serves message texts from resource tables, each parsed on its first request and cached for the
 * rest of the run.
 */
#include "formstexts.h"

#include <QFile>
#include <QHash>

QString FormsText(const QString &table, const QString &key)
{
    static QHash<QString, QHash<QString, QString>> tables;
    auto it = tables.find(table);
    // A table that cannot be opened is cached empty, so it is not tried again.
    if (it == tables.end()) {
        QHash<QString, QString> entries;
        QFile f(QStringLiteral(":/res/") + table);
        if (f.open(QIODevice::ReadOnly)) {
            const QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            for (QString line : lines) {
                line.remove(QLatin1Char('\r'));
                const qsizetype eq = line.indexOf(QLatin1Char('='));
                if (eq < 0)
                    continue;
                // Only the key is trimmed: "ok = a=b" stores " a=b" under "OK". A repeated key
                // keeps its last text.
                entries.insert(line.left(eq).trimmed().toUpper(),
                               line.mid(eq + 1).replace(QLatin1String("\\n"), QLatin1String("\n")));
            }
        }
        it = tables.insert(table, entries);
    }
    return it->value(key.toUpper());
}

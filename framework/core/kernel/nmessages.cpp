/*
 * Fills the placeholders of a message text from a list of strings in one pass from left to right;
 * the table overload looks the text up by key and hands it on.
 */
#include "core/kernel/nmessages.h"

#include "core/common/ni18n.h"

QString FormatMessage(const QString &text, const QStringList &args)
{
    QString out;
    out.reserve(text.size());
    qsizetype next = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'%' && i + 1 < text.size()) {
            const QChar conversion = text[i + 1];
            if (conversion == u'%') {
                out += c;
                ++i;
                continue;
            }
            if (conversion == u's' || conversion == u'd') {
                // A placeholder beyond the last argument becomes nothing: "%s-%d" with the one
                // argument "A" gives "A-".
                if (next < args.size())
                    out += args[next];
                ++next;
                ++i;
                continue;
            }
        }
        out += c;
    }
    return out;
}

QString FormatMessage(const char *table, const char *key, const QStringList &args)
{
    return FormatMessage(Ti18n(QString::fromLatin1(table)).Get(QString::fromLatin1(key)), args);
}

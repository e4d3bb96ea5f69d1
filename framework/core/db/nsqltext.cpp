/*
 * Cuts SQL text at its `:NAME` parameters so that a caller can put something else in their place.
 * A single left-to-right scan steps over each construct in which a colon starts no parameter and
 * stores the text between the parameters, from which join() rebuilds the statement. Names are
 * folded with AsciiUpper, so `:id` and `:ID` are one parameter. Parsed texts are kept per thread,
 * so the cache needs no lock.
 */
#include "core/db/nsqltext.h"

#include <QHash>

QString AsciiUpper(const QString &text)
{
    QString out = text;
    for (QChar &c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

namespace {
// A digit cannot start a name, so the colon in an array slice such as `a[1:2]` stays plain text.
bool isNameStart(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_');
}
bool isNameChar(QChar c)
{
    return isNameStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           c == QLatin1Char('$') || c == QLatin1Char('#');
}
} // namespace

TNSqlText TNSqlText::parse(const QString &sql)
{
    TNSqlText out;
    const qsizetype n = sql.size();
    qsizetype segStart = 0;
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql.at(i);
        // The E counts as a prefix only when it stands alone: in `DATE'...'` a name character
        // precedes it, so a backslash there is ordinary.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // E'...' (PostgreSQL) also ends only at a quote that no backslash escapes.
            const bool escapes =
                c == QLatin1Char('\'') && i > 0 &&
                (sql.at(i - 1) == QLatin1Char('E') || sql.at(i - 1) == QLatin1Char('e')) &&
                (i < 2 || !isNameChar(sql.at(i - 2)));
            ++i;
            while (i < n) {
                if (escapes && sql.at(i) == QLatin1Char('\\')) {
                    i += 2;
                    continue;
                }
                if (sql.at(i) == c) {
                    // A doubled quote belongs to the text, so `'it''s :x'` is passed over whole
                    // and yields no parameter.
                    if (i + 1 < n && sql.at(i + 1) == c) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            // Steps over the closing quote. In an unclosed text `i` ends up past `n`, which ends
            // the scan and leaves the rest to the last segment.
            ++i;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            // Block comments nest (PostgreSQL).
            int depth = 1;
            i += 2;
            while (i < n && depth > 0) {
                if (sql.at(i) == QLatin1Char('/') && i + 1 < n &&
                    sql.at(i + 1) == QLatin1Char('*')) {
                    ++depth;
                    i += 2;
                } else if (sql.at(i) == QLatin1Char('*') && i + 1 < n &&
                           sql.at(i + 1) == QLatin1Char('/')) {
                    --depth;
                    i += 2;
                } else {
                    ++i;
                }
            }
        } else if (c == QLatin1Char('$')) {
            // $tag$ ... $tag$
            qsizetype j = i + 1;
            while (j < n && isNameChar(sql.at(j)) && sql.at(j) != QLatin1Char('$'))
                ++j;
            // `$$` is a tag too, with nothing between the signs. A `$` after a name character
            // belongs to an identifier such as `a$b$` and opens no body.
            if (j < n && sql.at(j) == QLatin1Char('$') && (i == 0 || !isNameChar(sql.at(i - 1)))) {
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype end = sql.indexOf(tag, j + 1);
                i = end < 0 ? n : end + tag.size();
            } else {
                ++i;
            }
        } else if (c == QLatin1Char(':')) {
            if (i + 1 < n &&
                (sql.at(i + 1) == QLatin1Char(':') || sql.at(i + 1) == QLatin1Char('='))) {
                i += 2;
            } else if (i + 1 < n && isNameStart(sql.at(i + 1))) {
                qsizetype j = i + 1;
                while (j < n && isNameChar(sql.at(j)))
                    ++j;
                out.segments << sql.mid(segStart, i - segStart);
                const QString name = AsciiUpper(sql.mid(i + 1, j - i - 1));
                out.occurrences << name;
                if (!out.names.contains(name))
                    out.names << name;
                segStart = j;
                i = j;
            } else {
                ++i;
            }
        } else {
            ++i;
        }
    }
    // Added even when empty, to keep one segment more than occurrences: `a = :id` gives the
    // segments "a = " and "" around the occurrence ID.
    out.segments << sql.mid(segStart);
    return out;
}

const TNSqlText &TNSqlText::cached(const QString &sql)
{
    thread_local QHash<QString, TNSqlText> cache;
    auto it = cache.find(sql);
    if (it == cache.end()) {
        if (cache.size() >= 512)
            cache.clear();
        it = cache.insert(sql, parse(sql));
    }
    // The reference points into the cache, which a later call on this thread may clear or
    // rearrange, so it must be used before then.
    return it.value();
}

#pragma once

#include <QString>
#include <QStringList>

// An SQL text cut at its `:NAME` parameters. Quoted texts, quoted identifiers, comments,
// dollar-quoted bodies, `::` casts and `:=` are not parameters.
struct TNSqlText
{
    QStringList segments;    // one more than `occurrences`
    QStringList occurrences; // upper-case parameter name of each occurrence, in text order
    QStringList names;       // upper-case names in order of first occurrence

    static TNSqlText parse(const QString &sql);
    // parse() through a per-thread cache of recent texts.
    static const TNSqlText &cached(const QString &sql);
    // The text with each occurrence replaced by `replace(name)`.
    template <typename F> QString join(F replace) const
    {
        QString out = segments.value(0);
        for (qsizetype i = 0; i < occurrences.size(); ++i) {
            out += replace(occurrences.at(i));
            out += segments.at(i + 1);
        }
        return out;
    }
};

// Upper case of the ASCII letters only.
QString AsciiUpper(const QString &text);

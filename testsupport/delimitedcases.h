#pragma once

// The values every delimited or line-per-row export is tried with, and a reader of delimited
// text as spreadsheets read it.
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

struct TDelimitedCase
{
    const char *what;
    QString value;
};

// A plain value, then values holding the separator, a double quote, a CR, an LF and a CR LF.
inline QList<TDelimitedCase> DelimitedCases(QChar separator)
{
    const QString s(separator);
    return {{"plain", QStringLiteral("MARIA SILVA")},
            {"separator", QStringLiteral("MARIA") + s + QStringLiteral("SILVA")},
            {"double quote", QStringLiteral("MARIA \"MARY\" SILVA")},
            {"CR", QStringLiteral("MARIA\rQUEBRA 1")},
            {"LF", QStringLiteral("MARIA\nQUEBRA 1")},
            {"CR LF", QStringLiteral("MARIA\r\nQUEBRA 1")},
            {"all of them", QStringLiteral("\"A\"") + s + QStringLiteral("B\r\nC\rD\nE")}};
}

// The records of delimited `text`: outside double quotes a record ends at CR LF, LF or a lone
// CR and a field at `separator`; a field that begins with a double quote runs to the closing
// one, "" standing for one double quote.
inline QList<QStringList> ReadDelimited(const QString &text, QChar separator)
{
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false, started = false;
    const auto endField = [&] {
        record << field;
        field.clear();
        started = false;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"'))
                field += c, ++i;
            else if (c == QLatin1Char('"'))
                quoted = false;
            else
                field += c;
        } else if (c == QLatin1Char('"') && !started && field.isEmpty()) {
            quoted = started = true;
        } else if (c == separator) {
            endField();
        } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            if (c == QLatin1Char('\r') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            endField();
            records << record;
            record.clear();
        } else {
            field += c;
            started = true;
        }
    }
    if (started || !field.isEmpty() || !record.isEmpty()) {
        endField();
        records << record;
    }
    return records;
}

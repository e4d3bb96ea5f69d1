/*
 * Reads cell texts from an .xlsx by pulling two XML parts out of the zip archive and matching them
 * with regular expressions instead of an XML parser. The shared string table is loaded first,
 * because string cells in the sheet hold only an index into it. Each archive part is fetched by
 * opening and closing the file anew, so no state is kept between calls.
 */
#pragma once

// The first worksheet of an .xlsx file read back as rows of texts (link PkgConfig::LIBZIP).
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <zip.h>

// One entry of a zip file; empty when absent.
inline QByteArray ZipEntry(const QString &file, const char *entry)
{
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(file).constData(), ZIP_RDONLY, &error);
    if (!z)
        return {};
    QByteArray data;
    zip_stat_t st;
    if (zip_stat(z, entry, 0, &st) == 0) {
        if (zip_file_t *f = zip_fopen(z, entry, 0)) {
            data.resize(qsizetype(st.size));
            // The buffer is first sized to the uncompressed length, then cut to the count of bytes
            // the read returned.
            data.resize(qsizetype(zip_fread(f, data.data(), st.size)));
            zip_fclose(f);
        }
    }
    zip_close(z);
    return data;
}

// The rows of the first sheet, each cell at its column (missing cells empty): shared strings as
// their text, numbers with a decimal comma and two decimals.
inline QList<QStringList> SheetRows(const QString &file)
{
    const auto unescape = [](QString text) {
        // The ampersand is decoded last, so "&amp;lt;" ends as "&lt;" and is not decoded twice
        // into "<".
        return text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
    };
    QStringList strings;
    static const QRegularExpression item(QStringLiteral("<si>(.*?)</si>"),
                                         QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression piece(QStringLiteral("<t[^>]*>(.*?)</t>"),
                                          QRegularExpression::DotMatchesEverythingOption);
    const QString shared = QString::fromUtf8(ZipEntry(file, "xl/sharedStrings.xml"));
    for (auto it = item.globalMatch(shared); it.hasNext();) {
        QString text;
        // Text split into several runs is joined; an item without any still adds an entry, which
        // keeps list positions equal to the sheet's indices.
        for (auto p = piece.globalMatch(it.next().captured(1)); p.hasNext();)
            text += unescape(p.next().captured(1));
        strings << text;
    }
    QList<QStringList> rows;
    static const QRegularExpression row(QStringLiteral("<row r=\"([0-9]+)\"[^>]*>(.*?)</row>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    // An optional formula is skipped and its stored value taken; a cell without a value doesn't
    // match.
    static const QRegularExpression cell(
        QStringLiteral("<c r=\"([A-Z]+)[0-9]+\"([^>]*)>(?:<f>[^<]*</f>)?<v>([^<]*)</v></c>"));
    const QString sheet = QString::fromUtf8(ZipEntry(file, "xl/worksheets/sheet1.xml"));
    for (auto r = row.globalMatch(sheet); r.hasNext();) {
        const auto m = r.next();
        const int index = m.captured(1).toInt() - 1;
        // Row numbers start at 1 and may skip, so gaps become empty lists.
        while (rows.size() <= index)
            rows << QStringList();
        QStringList &cells = rows[index];
        for (auto c = cell.globalMatch(m.captured(2)); c.hasNext();) {
            const auto v = c.next();
            // Column letters are base 26 with A as 1: "AB" gives 1 * 26 + 2 = 28, stored at index
            // 27.
            int column = 0;
            for (const QChar letter : v.captured(1))
                column = column * 26 + (letter.unicode() - 'A' + 1);
            while (cells.size() < column)
                cells << QString();
            // An index outside the table yields an empty text; a number such as 1234.5 becomes
            // "1234,50".
            cells[column - 1] = v.captured(2).contains(QLatin1String("t=\"s\""))
                                    ? strings.value(v.captured(3).toInt())
                                    : QString::number(v.captured(3).toDouble(), 'f', 2)
                                          .replace(QLatin1Char('.'), QLatin1Char(','));
        }
    }
    return rows;
}

/*
 * Indexes a spool file by its form feeds, then reads single pages back by seeking to the
 * remembered offsets; Scan must have run on the same file before a page after the first can be
 * read.
 */
#include "core/report/ntextpage.h"

#include "core/report/nprn.h"

#include <QFile>

int TTextPage::Scan(const QString &fileName)
{
    m_starts.clear();
    QFile file(fileName);
    if (fileName.trimmed().isEmpty() || !file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray data = file.readAll();
    qint64 start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        // For "ab\fcd\f" the starts are 0 and 3; bytes after the last form feed begin no page.
        if (data.at(i) == '\f') {
            m_starts.append(start);
            start = i + 1;
        }
    }
    return int(m_starts.size());
}

bool TTextPage::ReadPage(const QString &fileName, int pageNumber, QByteArray &text) const
{
    text.clear();
    // Page 1 passes even without a Scan, as it begins at offset 0.
    if (pageNumber < 1 || (pageNumber > 1 && pageNumber > m_starts.size()))
        return false;
    TFileReader reader;
    if (!QFile::exists(fileName) || !reader.Open(fileName))
        return false;
    if (pageNumber > 1 && !reader.Seek(m_starts.at(pageNumber - 1)))
        return false;
    QByteArray chunk;
    while (reader.Read(chunk, 4096) > 0) {
        const qsizetype ff = chunk.indexOf('\f');
        if (ff >= 0) {
            text.append(chunk.left(ff + 1));
            return true;
        }
        text.append(chunk);
    }
    return false;
}

#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// Reads a spool file page by page; every page ends with a form feed (byte 12).
class TTextPage
{
public:
    // Number of pages (form feeds) in the file; remembers where each page begins. 0 when the
    // file cannot be read.
    int Scan(const QString &fileName);
    int PageCount() const { return int(m_starts.size()); }
    // The bytes of page `pageNumber` (from 1) up to and including its form feed; false when the
    // file ends before a form feed or the page is not known.
    bool ReadPage(const QString &fileName, int pageNumber, QByteArray &text) const;

private:
    QList<qint64> m_starts; // offset of page n + 1 at index n, page 1 at 0
};

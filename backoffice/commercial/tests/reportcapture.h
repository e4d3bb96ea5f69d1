#pragma once

#include "core/report/tests/reportfixture.h"

#include <QByteArray>
#include <QStringList>

// A report host that keeps the previewed pages as text: codes removed, trailing blanks and blank
// lines at a page's end dropped, pages separated by a form-feed line.
class PageCaptureHost : public RecordingHost
{
public:
    QStringList pages;

    void showPreview(TNTextReport &report, const TTextPage &spool) override
    {
        RecordingHost::showPreview(report, spool);
        for (int n = 1; n <= spool.PageCount(); ++n) {
            QByteArray page;
            if (!spool.ReadPage(report.SpoolFileName(), n, page))
                continue;
            QStringList lines;
            const QString text = QString::fromLatin1(PreviewText(page, report.PrinterCodes()));
            for (QString line : text.split(QLatin1Char('\n'))) {
                line.remove(QLatin1Char('\r')).remove(QLatin1Char('\f'));
                while (line.endsWith(QLatin1Char(' ')))
                    line.chop(1);
                lines << line;
            }
            while (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            pages << lines.join(QLatin1Char('\n'));
        }
    }
    QString text() const { return pages.join(QStringLiteral("\n\f\n")) + QLatin1Char('\n'); }
};

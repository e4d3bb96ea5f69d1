#pragma once

#include "core/report/nreport.h"
#include "core/report/tests/reportfixture.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <functional>

// Runs `print` with the print dialog answered "to file" (`fileName`) and returns the file as
// text: printer codes removed, trailing blanks and the blank lines at the end dropped, pages
// separated by a form-feed line.
inline QString PrintedToFile(TNTextReport &report, const QString &fileName,
                             const std::function<void()> &print)
{
    RecordingHost host;
    host.answer = true;
    host.confirmDialog = true;
    host.dialogInfo.destination = 1;
    host.dialogInfo.outputFile = fileName;
    TNTextReport::setHost(&host);
    report.PrintTarget = ptDialog;
    print();
    TNTextReport::setHost(nullptr);
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromLatin1(PreviewText(file.readAll(), report.PrinterCodes()));
    QStringList lines;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        if (line.contains(QLatin1Char('\f'))) {
            line.remove(QLatin1Char('\f'));
            while (!lines.isEmpty() && lines.last().isEmpty())
                lines.removeLast();
            lines << QStringLiteral("\f");
        }
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        lines << line;
    }
    while (!lines.isEmpty() && (lines.last().isEmpty() || lines.last() == QLatin1String("\f")))
        lines.removeLast();
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

// A golden file of this folder's golden/ as text.
inline QString GoldenText(const QString &name)
{
    QString root = qEnvironmentVariable("ZEMORA_SOURCE_DIR");
    if (root.isEmpty())
        root = QFileInfo(QStringLiteral(__FILE__)).absolutePath() + QStringLiteral("/../../..");
    QFile file(root + QStringLiteral("/backoffice/fiscal_reports/tests/golden/") + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

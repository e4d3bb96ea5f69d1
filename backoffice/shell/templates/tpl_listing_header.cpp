#include "shell/templates/tpl_listing_header.h"

#include "core/clock.h"
#include "core/common/nprocs.h"
#include "core/report/nreport.h"

QString ListingTitle(const TNTextReport &report, const QString &heading, std::optional<QDate> date)
{
    const QDateTime now = Clock::now();
    return heading + QStringLiteral(" - DATA: ") +
           date.value_or(now.date()).toString(QStringLiteral("dd/MM/yyyy")) +
           QStringLiteral("  HORA: ") + now.toString(QStringLiteral("HH:mm:ss")) +
           QStringLiteral("  PAGINA: ") + QString::number(report.PageNumber());
}

int WriteListingTitle(TNTextReport &report, const QString &heading, std::optional<QDate> date)
{
    const int columns = report.Columns();
    const int line = report.CurrentLine();
    report.WriteText(line, 0, QString(columns, QLatin1Char('-')));
    report.WriteText(line + 1, 0, CenterText(ListingTitle(report, heading, date), columns));
    return line;
}

int WriteListingHeader(TNTextReport &report, const QString &heading, const QString &subtitle,
                       std::optional<QDate> date)
{
    const int columns = report.Columns();
    const int line = WriteListingTitle(report, heading, date);
    report.WriteText(line + 2, 0, CenterText(subtitle, columns));
    report.WriteText(line + 3, 0, QString(columns, QLatin1Char('-')));
    return line;
}

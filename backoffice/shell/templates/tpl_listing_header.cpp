/*
 * Composes the page header of the character-mode listings and wires it into a report. SetupListing
 * installs the handlers, a listing's header handler calls WriteListingHeader or WriteListingTitle,
 * and the captions follow from the after-header event. The title line is fitted to the report's
 * width by shortening the unit and the title, not the date, hour and page.
 */
#include "shell/templates/tpl_listing_header.h"

#include "core/clock.h"
#include "core/common/nprocs.h"
#include "core/db/ndataset.h"
#include "core/db/nsql.h"
#include "core/report/nreport.h"
#include "shell/modules/dm_params.h"
#include "shell/modules/dm_system.h"

#include <algorithm>

QString ListingHeading(const QString &unit, const QString &title, int room)
{
    const QString separator = QStringLiteral(" - ");
    if (unit.size() + separator.size() + title.size() <= room)
        return unit + separator + title;
    const int budget = room - int(separator.size());
    if (budget <= 0)
        return QString();
    // With room 30 the budget is 27. A unit of 20 and a title of 10 get 17 and 10; with 20 and 20
    // they get 13 and 14; a unit of 5 stays whole and leaves 22 to a title of 40.
    const int unitSize =
        std::min(int(unit.size()), std::max(budget / 2, budget - int(title.size())));
    const int titleSize = std::min(int(title.size()), budget - unitSize);
    return unit.left(unitSize).trimmed() + separator + title.left(titleSize).trimmed();
}

QString ListingTitle(const TNTextReport &report, const QString &unit, const QString &title,
                     std::optional<QDate> date)
{
    // One reading of the clock serves both the day and the hour, so they cannot fall on different
    // sides of midnight.
    const QDateTime now = Clock::now();
    const QString tail = QStringLiteral("DATA: ") +
                         date.value_or(now.date()).toString(QStringLiteral("dd/MM/yyyy")) +
                         QStringLiteral("  HORA: ") + now.toString(QStringLiteral("HH:mm:ss")) +
                         QStringLiteral("  PAGINA: ") + QString::number(report.PageNumber());
    const QString separator = QStringLiteral(" - ");
    // The tail and its separator are taken off first: on page 1 the tail has 43 characters, so 80
    // columns leave 34 for the heading.
    const QString heading =
        ListingHeading(unit, title, report.Columns() - int(tail.size() + separator.size()));
    return heading.isEmpty() ? tail : heading + separator + tail;
}

int WriteListingTitle(TNTextReport &report, const QString &unit, const QString &title,
                      std::optional<QDate> date)
{
    const int columns = report.Columns();
    // Taken before anything is written, so the later lines can be placed from a fixed start.
    const int line = report.CurrentLine();
    report.WriteText(line, 0, QString(columns, QLatin1Char('-')));
    report.WriteText(line + 1, 0, CenterText(ListingTitle(report, unit, title, date), columns));
    return line;
}

int WriteListingHeader(TNTextReport &report, const QString &unit, const QString &title,
                       const QString &subtitle, std::optional<QDate> date)
{
    const int columns = report.Columns();
    const int line = WriteListingTitle(report, unit, title, date);
    report.WriteText(line + 2, 0, CenterText(subtitle, columns));
    report.WriteText(line + 3, 0, QString(columns, QLatin1Char('-')));
    return line;
}

void WriteListingColumns(TNTextReport &report, int line, const QString &captions)
{
    report.WriteText(line, 0, captions);
    report.WriteText(report.CurrentLine() + 1, 0, QString(report.Columns(), QLatin1Char('-')));
}

void SetupListing(TNTextReport &report, const QString &name, TPrintMode mode, int columns,
                  TNTextReport::Event header, TNTextReport::Event detail, const QString &captions)
{
    report.DocumentName = name;
    report.ReportInfo.ReportName = name;
    report.PrintMode = mode;
    report.setColumns(columns);
    report.DefaultHeader = false;
    report.OnPrintHeader = std::move(header);
    report.OnPrintDetail = std::move(detail);
    // The captions are copied into the handler because it runs while printing, after this call has
    // returned. Without captions the report's after-header event is left as it was.
    if (!captions.isEmpty())
        report.OnAfterPrintHeader = [captions](TNTextReport &r) {
            WriteListingColumns(r, r.CurrentLine() + 2, captions);
        };
}

QString ListingStoreName()
{
    return ListingStoreName(DM_SYSTEM->Connection.UnitID);
}

QString ListingStoreName(int unit)
{
    return SelectValue(DM_SYSTEM->DBSession, QStringLiteral("TUND_UNIDADE"),
                       QStringLiteral("TUND_FANTASIA"),
                       QStringLiteral("TUND_UNIDADE_PK = %1").arg(unit));
}

QDate ListingBillingDate()
{
    TNQuery *billing = DM_PARAMS->QRY_FATURAMENTO_ATACADO_;
    // Without a record the result is a null date. Handed to ListingTitle it still counts as a
    // given date, so the clock's day does not replace it.
    if (!OpenQuery(*billing, DM_SYSTEM->Connection.UnitID))
        return {};
    return billing->FieldByName(QStringLiteral("TPAR_DATA_FATURAMENTO"))->AsDate();
}

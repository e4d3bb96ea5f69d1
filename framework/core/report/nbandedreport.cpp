/*
 * Lays a report out as pages of positioned items and turns the result into CSV, aligned text or a
 * workbook. A run walks the master dataset, with a detail dataset under each row if there is one,
 * and sends each band through printBand, which breaks pages, expands references and appends one
 * item per memo to the last page. Along the way it records where data rows, group headers and
 * export lines landed, as page and item indexes. The exports read those records, not the datasets,
 * so PrepareReport has to run first. Items keep pointers to their bands and read memo texts
 * through them, so the bands must stay in place and unchanged while a prepared report is in use.
 */
#include "core/report/nbandedreport.h"

#include "core/clock.h"
#include "core/common/nencoding.h"
#include "core/common/nfiles.h"
#include "core/db/ndataset.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

#include <xlsxwriter.h>

namespace {
// Stands for the page count until the last page is known.
const QChar TotalPagesMark(0xE000);

// Goes by the type of the variant, not by its content: a string holding "123" is not a figure. The
// answer ends up in printBand, where it decides whether a memo with automatic fit shrinks.
bool isFigure(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}
} // namespace

TNBandedReport::TNBandedReport() = default;

// The order of the calls matters: group headers and footers are paired by their position among
// bands of their kind, outermost first, and detail bands print in the order they were added.
TReportBand &TNBandedReport::AddBand(TBandKind kind, double height, const QString &name)
{
    TReportBand b;
    b.kind = kind;
    b.height = height;
    b.name = name;
    FBands.push_back(b);
    return FBands.back();
}

// Gives the first band of the kind, or null, so of several titles, page headers, page footers,
// master bands or summaries just the first one is printed.
const TReportBand *TNBandedReport::band(TBandKind kind) const
{
    for (const TReportBand &b : FBands) {
        if (b.kind == kind)
            return &b;
    }
    return nullptr;
}

QList<const TReportBand *> TNBandedReport::bands(TBandKind kind) const
{
    QList<const TReportBand *> list;
    for (const TReportBand &b : FBands) {
        if (b.kind == kind)
            list << &b;
    }
    return list;
}

// This height is kept free at the bottom of a page even when the footer's printIf later leaves the
// footer out.
double TNBandedReport::footerHeight() const
{
    const TReportBand *f = band(TBandKind::PageFooter);
    return f ? f->height : 0;
}

// Replaces each [name] by its value, looked up among the built-in names, then Variables, then the
// dataset fields. If given, values receives the offset and length of each non-empty value in the
// returned text, and figures turns false as soon as one value is not a number, date or time. A
// text without references leaves figures true.
QString TNBandedReport::expand(const QString &text, QList<std::pair<qsizetype, qsizetype>> *values,
                               bool *figures) const
{
    if (figures)
        *figures = true;
    if (!text.contains(QLatin1Char('[')))
        return text;
    // The name may hold no bracket itself, so in "[a[b]" the reference is "[b]" and "[a" stays
    // plain text.
    static const QRegularExpression tag(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    QString out;
    qsizetype last = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1).trimmed();
        QString value = m.captured(0);
        bool known = true;
        bool figure = true;
        // newPage adds the page before printing its header, so the size is already the number of
        // the current page, counted from 1.
        if (name == QLatin1String("Page#"))
            value = QString::number(FPages.size());
        else if (name == QLatin1String("TotalPages#")) {
            // The flag tells printBand that the item now being made has to be revisited by
            // fillTotalPages.
            value = TotalPagesMark;
            FTotalPagesMet = true;
        } else if (name == QLatin1String("Date#"))
            value = FPrepared.toString(QStringLiteral("dd/MM/yyyy"));
        else if (name == QLatin1String("Time#"))
            value = FPrepared.toString(QStringLiteral("HH:mm:ss"));
        else if (name == QLatin1String("Line#"))
            value = QString::number(FLine);
        else if (Variables.contains(name)) {
            const QVariant v = Variables.value(name);
            value = v.toString();
            figure = isFigure(v);
        } else if (const TNField *field = rowField(name)) {
            value = field->AsString();
            figure = !IsTextType(field->DataType()) && field->DataType() != TNFieldType::Boolean &&
                     field->DataType() != TNFieldType::Blob;
        } else
            known = false; // not a reference: kept as it stands
        if (figures && known && !figure)
            *figures = false;
        // The offset is taken before the value is added to the output: "Total: [X]" with X as
        // "12,50" records offset 7 and length 5.
        if (values && known && !value.isEmpty())
            values->append({out.size(), value.size()});
        out += value;
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

// An active detail dataset goes first, so a field name present in both datasets reads from the
// detail. The result is null when neither has the field, which expand takes as plain text and
// printBand as a group without a key.
const TNField *TNBandedReport::rowField(const QString &name) const
{
    if (DetailDataSet && DetailDataSet->Active())
        if (const TNField *field = DetailDataSet->FindField(name))
            return field;
    if (MasterDataSet && MasterDataSet->Active())
        return MasterDataSet->FindField(name);
    return nullptr;
}

// Starts a page with the page header and then the open group headers that ask to be repeated. It
// uses printBand, which in turn calls it on a page break, so the page has to be added and the
// position reset before anything is printed.
void TNBandedReport::newPage()
{
    if (!FPages.isEmpty())
        FPages.last().items.squeeze();
    // Memo rectangles are relative to the left margin; the page keeps that offset once and
    // TPageItems::at adds it back.
    FPages.append(TPreparedPage{});
    FPages.last().items.FLeft = MarginLeft;
    FY = MarginTop;
    if (const TReportBand *h = band(TBandKind::PageHeader))
        printBand(*h);
    FBodyPrinted = false;
    // Repeated headers are expanded again, with the row the datasets stand on now, and count as
    // new prints of their group.
    for (const TReportBand *g : FOpenHeaders)
        if (g->repeatOnNewPage)
            printBand(*g);
}

// Puts the footer at a fixed place above the bottom margin, however full the page is: with a page
// height of 297, a margin of 10 and a footer of 15, it starts at 272.
void TNBandedReport::endPage()
{
    if (const TReportBand *f = band(TBandKind::PageFooter)) {
        FY = PageHeight - MarginBottom - f->height;
        FFinishing = true;
        printBand(*f);
        FFinishing = false;
    }
}

void TNBandedReport::printBand(const TReportBand &b)
{
    // Comes before the page break test, so a band left out takes no height and starts no page.
    if (b.printIf && !b.printIf())
        return;
    // Page headers and footers are printed from newPage and endPage themselves; testing them for a
    // page break would call those methods again from within.
    const bool body = b.kind != TBandKind::PageHeader && b.kind != TBandKind::PageFooter;
    // A band that starts a new page does so only after another body band has printed, which avoids
    // a blank page before it. The small tolerance absorbs rounding in the summed heights, so a
    // band that ends exactly at the limit still fits. The test is made once: a band taller than
    // the free height is printed on the new page all the same and runs past it.
    if (body && ((b.startNewPage && FBodyPrinted) ||
                 FY + b.height > PageHeight - MarginBottom - footerHeight() + 1e-9)) {
        endPage();
        newPage();
    }
    if (body)
        FBodyPrinted = true;
    const bool data = b.kind == TBandKind::MasterData || b.kind == TBandKind::DetailData;
    // Asked once per printing of the band. The value 0xFFFFFFFF means no colour, and a memo left
    // with it takes the colour of the row.
    const quint32 rowColor = b.rowColor ? b.rowColor() : 0xFFFFFFFF;
    const int page = int(FPages.size()) - 1;
    // Taken after the possible page break, because newPage appends to FPages and the last page is
    // then another one.
    TPageItems &items = FPages.last().items;
    // The loop below appends one item for each memo, even an empty one, so item first + m belongs
    // to memo m. Data rows, group prints and export lines rely on this when they store a start and
    // a count or an index.
    const int first = int(items.size());
    for (qsizetype m = 0; m < b.memos.size(); ++m) {
        const TReportMemo &memo = b.memos[m];
        // Cleared for each memo, since expand only sets it.
        FTotalPagesMet = false;
        TPagePainter paint;
        // The painter is fetched now, while the datasets stand on the row being printed, and kept
        // with the item.
        if (memo.onPaint)
            paint = memo.onPaint();
        QList<std::pair<qsizetype, qsizetype>> boldRanges;
        bool figures = true;
        // A memo with an image or a painter carries no text. What onText returns is expanded like
        // a fixed text, so it may hold references too.
        const QString text = !memo.image.isEmpty() || memo.onPaint
                                 ? QString()
                                 : expand(memo.onText ? memo.onText() : memo.text,
                                          memo.boldValues ? &boldRanges : nullptr, &figures);
        // With automatic fit, a memo without onText shrinks when all its values are figures, and a
        // text without references shrinks as well. One textual value is enough to have it cut
        // instead.
        const bool shrink = memo.fit == TReportFit::Shrink ||
                            (memo.fit == TReportFit::Auto && !memo.onText && figures);
        quint32 color = memo.onColor ? memo.onColor() : memo.color;
        if (color == 0xFFFFFFFF)
            color = rowColor;
        // The item is not appended yet, so the present size is the index it will get.
        if (FTotalPagesMet)
            FTotalPagesItems.append({page, int(items.size())});
        items.append(b, m, FY, color, text, std::move(paint), std::move(boldRanges), shrink);
    }
    if (b.kind == TBandKind::GroupHeader && !b.memos.isEmpty()) {
        // A header repeated on a new page replaces the earlier print of its band here, so later
        // rows take their group values from the page they are on. FGroupKeys grows together with
        // FGroupPrints, and one index serves both.
        FLastGroupPrint.insert(&b, int(FGroupPrints.size()));
        FGroupPrints.append({page, first, int(b.memos.size()), &b, -1});
        const TNField *key = b.exportKey.isEmpty() ? nullptr : rowField(b.groupField);
        FGroupKeys.append(key ? key->DisplayText() : QString());
        FContextChanged = true;
    }
    if (data && !b.memos.isEmpty()) {
        FDataRows.append({page, first, int(b.memos.size()), &b, currentContext()});
    }
    // Splits the band into lines by the top of its memos. Tops are compared exactly, so memos
    // meant for one exported line need the very same top, and of two memos with equal top and left
    // the later one is kept. A line is exported when at least one of its memos has an export title
    // and not all its texts are blank.
    if (b.exportLines) {
        // The lines that hold an exported item, top to bottom, each its items left to right.
        QMap<double, QMap<double, int>> lines;
        QSet<double> exported;
        for (qsizetype m = 0; m < b.memos.size(); ++m) {
            const QRectF &r = b.memos[m].rect;
            lines[r.top()].insert(r.left(), first + int(m));
            if (!b.memos[m].exportTitle.isEmpty())
                exported.insert(r.top());
        }
        const int context = currentContext();
        for (auto line = lines.cbegin(); line != lines.cend(); ++line) {
            if (!exported.contains(line.key()))
                continue;
            const QList<int> cells = line.value().values();
            if (std::all_of(cells.cbegin(), cells.cend(),
                            [&items](int i) { return items.text(i).trimmed().isEmpty(); }))
                continue;
            // The number of data rows so far gives the line its place among them: a footer printed
            // after three rows stores 3 and is exported before the row with index 3, or at the end
            // if there is none.
            FExportLines.append({int(FDataRows.size()), page, cells, &b, context});
        }
    }
    // Moves on by the height of the band, whatever its memos cover.
    FY += b.height;
}

// A context is the list of group header prints that apply to a row, outermost first. Rows share
// one list by its index until a header is printed or a group changes, so a long group does not
// store its list for each row. Open headers that were not printed are left out.
int TNBandedReport::currentContext()
{
    if (FContextChanged) {
        QList<int> context;
        for (const TReportBand *g : std::as_const(FOpenHeaders))
            if (const int print = FLastGroupPrint.value(g, -1); print >= 0)
                context << print;
        FContexts.append(context);
        FContextChanged = false;
    }
    return int(FContexts.size()) - 1;
}

void TNBandedReport::run()
{
    // All records of an earlier run go before the first page is made: newPage would otherwise
    // repeat headers still open, and the stored indexes would point into pages that are gone.
    FPages.clear();
    FDataRows.clear();
    FExportLines.clear();
    FGroupKeys.clear();
    FTotalPagesItems.clear();
    FOpenHeaders.clear();
    FGroupPrints.clear();
    FLastGroupPrint.clear();
    FContexts.clear();
    // Makes the first exported row create a context, even an empty one in a report without groups;
    // currentContext would otherwise return -1.
    FContextChanged = true;
    FLine = 0;
    // The first page header sees the first master row.
    if (MasterDataSet)
        MasterDataSet->First();
    newPage();
    if (const TReportBand *t = band(TBandKind::Title))
        printBand(*t);
    const QList<const TReportBand *> headers = bands(TBandKind::GroupHeader);
    const QList<const TReportBand *> footers = bands(TBandKind::GroupFooter);
    const TReportBand *master = band(TBandKind::MasterData);
    const QList<const TReportBand *> details = bands(TBandKind::DetailData);
    QStringList current; // group keys of the previous row
    if (master && MasterDataSet) {
        TNQuery &q = *MasterDataSet;
        for (q.First(); !q.Eof(); q.Next()) {
            // One key per group header, outermost first. Without group headers this list stays
            // empty, current with it, and group footers are not printed.
            QStringList keys;
            for (const TReportBand *h : headers)
                keys << q.FieldByName(h->groupField)->AsString();
            // The first group whose key changed closes its footers (inner first) and opens
            // its headers (outer first).
            int changed = current.isEmpty() ? 0 : int(keys.size());
            // Finds the outermost group that changed. From keys A, 1 to A, 2 the result is 1, so
            // just the inner group closes and opens; from A, 1 to B, 1 it is 0, and the inner
            // group starts again although its own key is the same.
            for (int i = 0; i < keys.size() && !current.isEmpty(); ++i) {
                if (keys[i] != current[i]) {
                    changed = i;
                    break;
                }
            }
            if (!current.isEmpty() && changed < footers.size()) {
                // The footers show the last row of their group.
                q.Prior();
                // The old headers are still open here, so a page break caused by a footer repeats
                // them with the values of the group being closed.
                for (int i = int(footers.size()) - 1; i >= changed; --i)
                    printBand(*footers[i]);
                // Undoes the step back; without it the same row would be handled again.
                q.Next();
            }
            // A group starting is not repeated on the page break it may begin with.
            FOpenHeaders = FOpenHeaders.mid(0, changed);
            // Set even if none of the new headers gets printed, so that rows of the new group do
            // not keep the values of the previous one.
            if (changed < headers.size())
                FContextChanged = true;
            for (int i = changed; i < headers.size(); ++i) {
                FLastGroupPrint.remove(headers[i]); // a header not printed carries no values
                printBand(*headers[i]);
                // Opened after it is printed: if printing it breaks the page, newPage must not
                // repeat it as well.
                FOpenHeaders.append(headers[i]);
            }
            current = keys;
            // Counts master rows through the whole report. Group headers are printed before this
            // step, so a line number in them is that of the previous row.
            ++FLine;
            printBand(*master);
            if (!details.isEmpty() && DetailDataSet) {
                // Gives the caller the chance to bring the detail dataset to this master row
                // before it is read.
                if (OnDetailLink)
                    OnDetailLink();
                // A closed detail dataset has no rows for this master row.
                if (DetailDataSet->Active()) {
                    for (DetailDataSet->First(); !DetailDataSet->Eof(); DetailDataSet->Next())
                        for (const TReportBand *detail : details)
                            printBand(*detail);
                }
            }
        }
        // The last group has no following row to close it. An empty dataset leaves current empty,
        // so no footer is printed for it.
        if (!current.isEmpty()) {
            for (int i = int(footers.size()) - 1; i >= 0; --i)
                printBand(*footers[i]);
        }
        // A page break made by the summary then repeats no group header.
        FOpenHeaders.clear();
    }
    if (const TReportBand *s = band(TBandKind::Summary))
        printBand(*s);
    endPage();
    FPages.last().items.squeeze();
    FPages.squeeze();
    FDataRows.squeeze();
}

void TNBandedReport::PrepareReport()
{
    // The clock is read once, so date and time are the same on each page. The page count is filled
    // in last, because it is known only when the run has ended.
    FPrepared = Clock::now();
    run();
    fillTotalPages();
}

void TNBandedReport::fillTotalPages()
{
    const QString count = QString::number(FPages.size());
    for (const auto &[page, item] : FTotalPagesItems) {
        TPageItems &items = FPages[page].items;
        // With 12 pages, "1/" followed by the mark becomes "1/12". Only the items noted by
        // printBand are visited.
        items.setText(item, items.text(item).replace(TotalPagesMark, count));
    }
    FTotalPagesItems.clear();
}

// Pages count from 0, and an index out of range gives an empty list. Items without text appear as
// empty strings, so positions follow the items.
QStringList TNBandedReport::PageTexts(int page) const
{
    QStringList texts;
    if (page < 0 || page >= PageCount())
        return texts;
    const TPageItems &items = FPages[page].items;
    texts.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i)
        texts << items.text(i);
    return texts;
}

// The texts come in memo order, blanks included, so a column keeps its index from row to row of
// the same band.
QStringList TNBandedReport::DataRow(int row) const
{
    QStringList texts;
    if (row < 0 || row >= DataRowCount())
        return texts;
    const DataRowItems &r = FDataRows[row];
    const TPageItems &items = FPages[r.page].items;
    texts.reserve(r.count);
    for (int i = r.first; i < r.first + r.count; ++i)
        texts << items.text(i);
    return texts;
}

QList<QStringList> TNBandedReport::DataRows() const
{
    QList<QStringList> rows;
    rows.reserve(FDataRows.size());
    for (int r = 0; r < DataRowCount(); ++r)
        rows << DataRow(r);
    return rows;
}

namespace {
// A cell text as a spreadsheet value: a number, date, date-time or time written as the
// display formats of this system show them (decimal comma, dd/MM/yyyy), with the spreadsheet
// format that shows it the same way; anything else stays text.
struct SheetValue
{
    bool number = false;
    double value = 0;
    QString format;
};

// The patterns cover the whole text and are tried in turn. A dot is taken as a thousands
// separator: "1.234" is the number 1234. If nothing fits, or a date or time does not exist, number
// stays false and the caller writes the text. A number with an empty format needs no special
// display.
SheetValue sheetValue(const QString &text)
{
    static const QRegularExpression decimal(
        QStringLiteral("^(-?)(\\d{1,3}(?:\\.\\d{3})+|\\d+),(\\d+)(%?)$"));
    static const QRegularExpression grouped(QStringLiteral("^-?\\d{1,3}(?:\\.\\d{3})+$"));
    // Leading zeros and more than nine digits are refused, so "007" or a ten-digit code stays text
    // with all its digits.
    static const QRegularExpression whole(QStringLiteral("^-?(?:0|[1-9]\\d{0,8})$"));
    static const QRegularExpression date(
        QStringLiteral("^(\\d{2})/(\\d{2})/(\\d{4})(?: (\\d{2}):(\\d{2})(?::(\\d{2}))?)?$"));
    static const QRegularExpression time(QStringLiteral("^(\\d{2}):(\\d{2})(?::(\\d{2}))?$"));
    SheetValue v;
    if (const auto m = decimal.match(text); m.hasMatch()) {
        QString digits = m.captured(2);
        digits.remove(QLatin1Char('.'));
        v.value =
            QString(m.captured(1) + digits + QLatin1Char('.') + m.captured(3)).toDouble(&v.number);
        // As many zeros as the text has decimals, so "2,50" keeps its last zero through the format
        // "#,##0.00".
        const QString places(m.captured(3).size(), QLatin1Char('0'));
        if (m.captured(4).isEmpty()) {
            v.format = QStringLiteral("#,##0.") + places;
        } else {
            // Spreadsheets store a percentage as a fraction: "12,5%" becomes 0.125 with the format
            // "0.0%".
            v.value /= 100;
            v.format = QStringLiteral("0.") + places + QLatin1Char('%');
        }
        return v;
    }
    if (grouped.match(text).hasMatch()) {
        v.value = QString(text).remove(QLatin1Char('.')).toDouble(&v.number);
        v.format = QStringLiteral("#,##0");
        return v;
    }
    if (whole.match(text).hasMatch()) {
        v.value = text.toDouble(&v.number);
        return v;
    }
    // Days since the spreadsheet's epoch, 30/12/1899, and the part of the day.
    const auto dayPart = [](int h, int m, int s) { return (h * 3600 + m * 60 + s) / 86400.0; };
    if (const auto m = date.match(text); m.hasMatch()) {
        const QDate d(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
        // Spreadsheets count a 29 February 1900 that did not exist, so with this epoch the day
        // numbers agree only from March 1900 on. Earlier years stay text.
        if (!d.isValid() || d.year() < 1901)
            return v;
        const bool withTime = m.hasCaptured(4);
        // Parts that were not captured convert to 0, so "10:30" has 0 seconds.
        const QTime t(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
        if (withTime && !t.isValid())
            return v;
        v.number = true;
        // 01/01/1901 is day 367, and the same date with 12:00 is 367.5.
        v.value = double(QDate(1899, 12, 30).daysTo(d)) +
                  (withTime ? dayPart(t.hour(), t.minute(), t.second()) : 0);
        v.format = !withTime          ? QStringLiteral("dd/mm/yyyy")
                   : m.hasCaptured(6) ? QStringLiteral("dd/mm/yyyy hh:mm:ss")
                                      : QStringLiteral("dd/mm/yyyy hh:mm");
        return v;
    }
    if (const auto m = time.match(text); m.hasMatch()) {
        const QTime t(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!t.isValid())
            return v;
        v.number = true;
        // A time alone is a fraction of a day: "06:00" gives 0.25.
        v.value = dayPart(t.hour(), t.minute(), t.second());
        v.format = m.hasCaptured(3) ? QStringLiteral("hh:mm:ss") : QStringLiteral("hh:mm");
    }
    return v;
}
} // namespace

QStringList TNBandedReport::titlesOf(const DataRowItems &row) const
{
    // Over each column, the nearest text above it on the row's page printed by a title, page
    // header or group header band (not a value of the group) that starts in the column and
    // lies mostly over it.
    QStringList titles;
    const TPageItems &items = FPages[row.page].items;
    for (int i = row.first; i < row.first + row.count; ++i) {
        // An export title set on the memo wins, and nothing is searched for that column.
        if (const QString &own = row.band->memos[items.FRecords[i].memo].exportTitle;
            !own.isEmpty()) {
            titles << own;
            continue;
        }
        const QRectF cell = items.at(i).rect;
        QString title;
        double bottom = -1;
        // Items are stored in the order they were printed, so those before the row are the ones
        // that can be its titles.
        for (qsizetype j = 0; j < row.first; ++j) {
            const TBandKind kind = items.FRecords[j].band->kind;
            if (kind != TBandKind::Title && kind != TBandKind::PageHeader &&
                kind != TBandKind::GroupHeader)
                continue;
            // A header text that differs from its memo's text came from a reference or a callback,
            // which makes it a value of the group.
            if (kind == TBandKind::GroupHeader && (items.FRecords[j].flags & TPageItems::OwnText))
                continue;
            const QString text = items.text(j).trimmed();
            if (text.isEmpty())
                continue;
            const QRectF r = items.at(j).rect;
            const double overlap = qMin(r.right(), cell.right()) - qMax(r.left(), cell.left());
            // A candidate must end above the cell, start inside the column with 1 unit of slack on
            // the left, and have at least half its width over it. For a cell from 50 to 80, a text
            // from 50 to 100 overlaps by 30 of 50 and is taken; one from 50 to 120 overlaps by 30
            // of 70 and is not. Of those that pass, the lowest wins, and the first one on a tie.
            if (r.bottom() > cell.top() + 1e-6 || r.left() < cell.left() - 1 ||
                r.left() >= cell.right() || overlap < r.width() / 2 || r.bottom() <= bottom)
                continue;
            bottom = r.bottom();
            title = text;
        }
        titles << title;
    }
    return titles;
}

// Collects the fixed texts printed on the page before the given item, title band apart from page
// and group headers. Blank texts, repeated texts and those used as column titles are left out.
std::pair<QStringList, QStringList> TNBandedReport::headingOf(int page, qsizetype before,
                                                              const QSet<QString> &titles) const
{
    QStringList title, heading;
    const TPageItems &items = FPages[page].items;
    for (qsizetype j = 0; j < before && j < items.size(); ++j) {
        const TPageItems::Record &record = items.FRecords[j];
        const TBandKind kind = record.band->kind;
        if ((kind != TBandKind::Title && kind != TBandKind::PageHeader &&
             kind != TBandKind::GroupHeader))
            continue;
        if (kind == TBandKind::GroupHeader && (record.flags & TPageItems::OwnText))
            continue;
        const TReportMemo &memo = record.band->memos[record.memo];
        // Page numbers differ from page to page and would make ExportTable see a new heading on
        // each of them.
        if (memo.text.contains(QLatin1String("[Page#]")) ||
            memo.text.contains(QLatin1String("[TotalPages#]")))
            continue;
        const QString text = items.text(j).trimmed();
        QStringList &into = kind == TBandKind::Title ? title : heading;
        if (!text.isEmpty() && !titles.contains(text) && !into.contains(text))
            into << text;
    }
    return {title, heading};
}

// Yields the leading cells of an exported row. groupTitles walks the same prints with the same
// tests, and both must change together, or titles and values would no longer line up. An index out
// of range gives no cells.
QStringList TNBandedReport::groupValues(int context) const
{
    // The key a group header exports, and the texts it printed from its row (fixed texts, such
    // as column titles, are not values).
    QStringList values;
    if (context < 0 || context >= FContexts.size())
        return values;
    for (const int print : FContexts[context]) {
        const DataRowItems &g = FGroupPrints[print];
        if (!g.band->exportKey.isEmpty())
            values << FGroupKeys.value(print);
        const TPageItems &items = FPages[g.page].items;
        for (int i = g.first; i < g.first + g.count; ++i) {
            const QString text = items.text(i).trimmed();
            if ((items.FRecords[i].flags & TPageItems::OwnText) && !text.isEmpty())
                values << text;
        }
    }
    return values;
}

QStringList TNBandedReport::groupTitles(int context) const
{
    // As groupValues: the key's title; a value's export title, else its memo's text before the
    // first reference (without a closing ":" or "-"), else its band's name.
    QStringList titles;
    if (context < 0 || context >= FContexts.size())
        return titles;
    for (const int print : FContexts[context]) {
        const DataRowItems &g = FGroupPrints[print];
        if (!g.band->exportKey.isEmpty())
            titles << g.band->exportKey;
        const TPageItems &items = FPages[g.page].items;
        for (int i = g.first; i < g.first + g.count; ++i) {
            if (!(items.FRecords[i].flags & TPageItems::OwnText) ||
                items.text(i).trimmed().isEmpty())
                continue;
            const TReportMemo &memo = g.band->memos[items.FRecords[i].memo];
            QString title = memo.exportTitle;
            if (title.isEmpty() && !memo.onText) {
                // "Cliente: [Nome]" gives "Cliente:", and the loop below then takes off the colon.
                title = memo.text.left(memo.text.indexOf(QLatin1Char('['))).trimmed();
                while (title.endsWith(QLatin1Char(':')) || title.endsWith(QLatin1Char('-')))
                    title = title.chopped(1).trimmed();
            }
            titles << (title.isEmpty() ? g.band->name : title);
        }
    }
    return titles;
}

// Merges data rows and export lines, in the order they were printed, into one table of heading,
// title and value rows that all three exports share. Group values are put in front of each row, so
// a row can be read without the header above it.
QList<TNBandedReport::ExportRow> TNBandedReport::ExportTable() const
{
    QList<ExportRow> table;
    // A band's titles as each page shows them (a page may caption its columns its own way).
    QHash<std::pair<const TReportBand *, int>, QStringList> titles;
    // The texts each page prints as column titles of any of its rows: not part of its heading.
    QHash<int, QSet<QString>> titleTexts;
    // A first pass over all rows, because headingOf needs the complete set of column titles of a
    // page before the first row of that page is written. The titles of a band are worked out from
    // its first row on each page.
    for (const DataRowItems &row : FDataRows) {
        const std::pair key(row.band, row.page);
        if (!titles.contains(key))
            titles.insert(key, titlesOf(row));
        for (const QString &title : std::as_const(titles[key]))
            titleTexts[row.page].insert(title);
    }
    QStringList lastTitles, lastHeading;
    bool titleShown = false;
    auto append = [&](int context, const QStringList &bandTitles, const QStringList &cells,
                      const std::pair<QStringList, QStringList> &heading) {
        bool headed = false;
        // The report title is shown once. Page and group header texts come again only when they
        // differ from those of the previous row, so the same page header on ten pages gives one
        // heading.
        const QStringList shown = (titleShown ? QStringList() : heading.first) + heading.second;
        if ((heading.second != lastHeading || !heading.first.isEmpty()) && !shown.isEmpty() &&
            (heading.second != lastHeading || !titleShown)) {
            for (const QString &text : shown)
                table.append({true, {text}, true});
            headed = true;
        }
        titleShown = titleShown || !heading.first.isEmpty();
        lastHeading = heading.second;
        const QStringList rowTitles = groupTitles(context) + bandTitles;
        // Titles are repeated after a heading or when they change, for example when a detail row
        // follows a master row with other columns.
        if (table.isEmpty() || headed || rowTitles != lastTitles) {
            lastTitles = rowTitles;
            if (std::any_of(rowTitles.cbegin(), rowTitles.cend(),
                            [](const QString &t) { return !t.isEmpty(); }))
                table.append({true, rowTitles});
        }
        table.append({false, groupValues(context) + cells});
    };
    qsizetype line = 0;
    // Runs one step past the last data row, so that lines printed after it, such as a final footer
    // or a summary, are exported too.
    for (int r = 0; r <= DataRowCount(); ++r) {
        for (; line < FExportLines.size() && FExportLines[line].beforeRow <= r; ++line) {
            const ExportLine &l = FExportLines[line];
            const TPageItems &items = FPages[l.page].items;
            QStringList lineTitles, cells;
            for (const int i : l.items) {
                lineTitles << l.band->memos[items.FRecords[i].memo].exportTitle;
                cells << items.text(i);
            }
            // The items of a line are ordered from left to right, not by index, so the earliest
            // printed one has to be looked for.
            const qsizetype first =
                l.items.isEmpty() ? 0 : *std::min_element(l.items.cbegin(), l.items.cend());
            append(l.context, lineTitles, cells, headingOf(l.page, first, titleTexts[l.page]));
            // Rows done, plus lines done, plus this one; the last call therefore reaches the total
            // that progress reports.
            progress(r + int(line) + 1);
        }
        if (r == DataRowCount())
            break;
        const DataRowItems &row = FDataRows[r];
        append(row.context, titles[{row.band, row.page}], DataRow(r),
               headingOf(row.page, row.first, titleTexts[row.page]));
        progress(r + int(line) + 1);
    }
    return table;
}

// Headings are written as rows of a single cell. The end of progress is signalled before the file
// is written, so it says nothing about success; the result and FExportError do.
bool TNBandedReport::ExportCSV(const QString &fileName, QChar separator) const
{
    FExportError.clear();
    QString out;
    for (const ExportRow &row : ExportTable()) {
        QStringList cells;
        for (const QString &cell : row.cells)
            cells << DelimitedValue(cell, separator);
        out += cells.join(separator) + QLatin1String("\r\n");
    }
    if (OnProgressEnd)
        OnProgressEnd();
    return WriteWholeFile(fileName, ToWindows1252(out), &FExportError);
}

bool TNBandedReport::ExportText(const QString &fileName) const
{
    FExportError.clear();
    QList<ExportRow> table = ExportTable();
    // A line of the file is a row: a line break inside a value reads as a blank, and the log
    // names each line where one did, with the columns (by their titles) it was in.
    QList<QStringList> broken(table.size());
    QStringList columnTitles;
    for (qsizetype r = 0; r < table.size(); ++r) {
        ExportRow &row = table[r];
        if (row.titles && !row.heading)
            columnTitles = row.cells;
        for (qsizetype c = 0; c < row.cells.size(); ++c) {
            QString &cell = row.cells[c];
            const QString one = OneLineValue(cell);
            if (one == cell)
                continue;
            // Replaced before the widths are measured, since the columns are aligned on the text
            // as it will be written.
            cell = one;
            const QString title = row.heading  ? QStringLiteral("título")
                                  : row.titles ? QStringLiteral("título da coluna %1").arg(c + 1)
                                               : columnTitles.value(c).trimmed();
            broken[r] << (title.isEmpty() ? QStringLiteral("coluna %1").arg(c + 1) : title);
        }
    }
    QString out;
    qsizetype lines = 0;
    QStringList notes;
    // Counts the lines as they are written, blank ones included, so a note gives the line number
    // in the file. A row of -1 stands for a separator that belongs to no table row.
    const auto write = [&](qsizetype row, const QString &line) {
        out += line + QLatin1String("\r\n");
        ++lines;
        if (row >= 0 && !broken[row].isEmpty())
            notes << LineBreakNote(QStringLiteral("Exportação em texto"), fileName, lines,
                                   broken[row]);
    };
    // Each run of rows under its titles, its columns as wide as their widest text; a heading
    // on a line of its own above its run.
    bool headed = false;
    for (qsizetype from = 0; from < table.size();) {
        if (table[from].heading) {
            if (!out.isEmpty() && !headed)
                write(-1, QString());
            write(from, table[from].cells.join(QStringLiteral("  ")));
            headed = true;
            ++from;
            continue;
        }
        // A run starts with its title row, if it has one, and ends before the next title or
        // heading row, as headings are marked as titles too.
        qsizetype to = from + 1;
        while (to < table.size() && !table[to].titles)
            ++to;
        QList<qsizetype> widths;
        for (qsizetype r = from; r < to; ++r)
            for (qsizetype c = 0; c < table[r].cells.size(); ++c) {
                // Rows of one run may have different numbers of cells; the list grows to the
                // longest.
                if (c >= widths.size())
                    widths << 0;
                widths[c] = qMax(widths[c], table[r].cells[c].size());
            }
        if (!out.isEmpty() && !headed)
            write(-1, QString());
        headed = false;
        for (qsizetype r = from; r < to; ++r) {
            QString line;
            // Pads each cell to its column and puts two blanks between columns: with "Ana" and
            // "Beatriz" in the first column, the second one starts at offset 9 in both lines.
            for (qsizetype c = 0; c < table[r].cells.size(); ++c)
                line += (c ? QStringLiteral("  ") : QString()) +
                        table[r].cells[c].leftJustified(widths[c]);
            while (line.endsWith(QLatin1Char(' ')))
                line.chop(1);
            write(r, line);
        }
        from = to;
    }
    if (OnProgressEnd)
        OnProgressEnd();
    // The notes go to the log only once the file has been written, and a failure to log them makes
    // the export fail as well.
    return WriteWholeFile(fileName, ToWindows1252(out), &FExportError) &&
           AppendClientLog(notes, &FExportError);
}

void TNBandedReport::progress(int position) const
{
    if (OnProgress)
        OnProgress(position, int(FDataRows.size() + FExportLines.size()));
}

// The first library error is kept in one variable that stops the cell loops, while closing the
// workbook and signalling the end of progress still take place.
bool TNBandedReport::ExportXLSX(const QString &fileName) const
{
    FExportError.clear();
    const QList<ExportRow> table = ExportTable();
    // The workbook goes to a file of its own beside the target, put in its place once whole.
    TNReplacedFile target(fileName);
    if (!target.Open()) {
        FExportError = target.ErrorString();
        if (OnProgressEnd)
            OnProgressEnd();
        return false;
    }
    const QByteArray name = QFile::encodeName(target.TemporaryName());
    lxw_error error = LXW_NO_ERROR;
    lxw_workbook *book = workbook_new(name.constData());
    if (!book)
        error = LXW_ERROR_CREATING_XLSX_FILE;
    lxw_worksheet *sheet = book ? workbook_add_worksheet(book, nullptr) : nullptr;
    if (book && !sheet)
        error = LXW_ERROR_MEMORY_MALLOC_FAILED;
    // One workbook format for each number format, shared by its cells. The workbook owns them, so
    // they are not freed here and must not be used after it is closed.
    QHash<QString, lxw_format *> formats;
    const auto formatOf = [&](const QString &numberFormat) {
        lxw_format *&format = formats[numberFormat];
        if (!format) {
            format = workbook_add_format(book);
            format_set_num_format(format, numberFormat.toUtf8().constData());
        }
        return format;
    };
    lxw_format *bold = book ? workbook_add_format(book) : nullptr;
    if (bold)
        format_set_bold(bold);
    for (qsizetype r = 0; sheet && error == LXW_NO_ERROR && r < table.size(); ++r) {
        const ExportRow &row = table[r];
        for (qsizetype c = 0; error == LXW_NO_ERROR && c < row.cells.size(); ++c) {
            const QString &text = row.cells[c];
            // An empty text writes no cell, but the column index still advances, so the next value
            // stays under its title.
            if (text.isEmpty())
                continue;
            // Titles skip the conversion: a column titled "2024" remains text, in bold.
            const SheetValue v = row.titles ? SheetValue() : sheetValue(text);
            error = v.number
                        ? worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), v.value,
                                                 v.format.isEmpty() ? nullptr : formatOf(v.format))
                        : worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                                 text.toUtf8().constData(),
                                                 row.titles ? bold : nullptr);
        }
    }
    if (book) {
        // Closing is what writes the file and frees the workbook, so it is done after an error
        // too, and has to come before Commit. An earlier error is the one reported.
        const lxw_error closed = workbook_close(book);
        if (error == LXW_NO_ERROR)
            error = closed;
    }
    if (OnProgressEnd)
        OnProgressEnd();
    if (error != LXW_NO_ERROR) {
        FExportError = FileWriteError(fileName, QString::fromUtf8(lxw_strerror(error)));
        return false;
    }
    if (!target.Commit()) {
        FExportError = target.ErrorString();
        return false;
    }
    return true;
}

// Builds the full item from the compact record and the memo of its band. An index out of range
// gives a default item.
TPageItem TPageItems::at(qsizetype index) const
{
    TPageItem item;
    if (index < 0 || index >= size())
        return item;
    const Record &r = FRecords[index];
    const TReportMemo &memo = r.band->memos[r.memo];
    item.rect = memo.rect.translated(FLeft, r.top);
    item.text = text(index);
    item.color = r.color;
    item.image = memo.image;
    item.band = r.band->name;
    item.font = memo.font;
    // Automatic fit was settled when the band was printed, so a finished item either shrinks or is
    // cut.
    item.fit = r.flags & Shrink ? TReportFit::Shrink : TReportFit::Cut;
    if (r.flags & HasExtra) {
        // Extras are appended with rising record indexes, which is what lets a binary search find
        // them. The flag guarantees an entry, so the result is not compared with the end.
        const auto extra =
            std::lower_bound(FExtras.cbegin(), FExtras.cend(), index,
                             [](const Extra &e, qsizetype record) { return e.record < record; });
        item.paint = extra->paint;
        item.boldRanges = extra->boldRanges;
    }
    return item;
}

// A text lives in one of two places: in the page's shared buffer, or in the memo when it was
// printed unchanged. With neither flag the item is empty.
QString TPageItems::text(qsizetype index) const
{
    if (index < 0 || index >= size())
        return QString();
    const Record &r = FRecords[index];
    if (r.flags & OwnText)
        return FTexts.mid(r.textFrom, r.textLength);
    if (r.flags & MemoText)
        return r.band->memos[r.memo].text;
    return QString();
}

void TPageItems::append(const TReportBand &band, qsizetype memo, double top, quint32 color,
                        const QString &text, TPagePainter paint,
                        QList<std::pair<qsizetype, qsizetype>> boldRanges, bool shrink)
{
    Record r{&band, top, color, 0, 0, quint16(memo), quint8(shrink ? Shrink : 0)};
    if (!text.isEmpty()) {
        // A fixed text is not copied, just flagged. The exports depend on this choice: OwnText
        // marks the values of a group header, MemoText its fixed captions.
        if (text == band.memos[memo].text) {
            r.flags |= MemoText;
        } else {
            r.flags |= OwnText;
            r.textFrom = quint32(FTexts.size());
            r.textLength = quint32(text.size());
            FTexts += text;
        }
    }
    if (paint || !boldRanges.isEmpty()) {
        r.flags |= HasExtra;
        // The size before the record is added is the index of that record, and keeps the extras in
        // order.
        FExtras.append({FRecords.size(), std::move(paint), std::move(boldRanges)});
    }
    FRecords.append(r);
}

// The new text goes to the end of the buffer and the old characters stay there unused, so the
// offsets of other items remain valid. The index is not checked and must exist.
void TPageItems::setText(qsizetype index, const QString &text)
{
    Record &r = FRecords[index];
    r.flags &= quint8(~(OwnText | MemoText));
    if (text.isEmpty())
        return;
    r.flags |= OwnText;
    r.textFrom = quint32(FTexts.size());
    r.textLength = quint32(text.size());
    FTexts += text;
}

void TPageItems::squeeze()
{
    FRecords.squeeze();
    FTexts.squeeze();
    FExtras.squeeze();
}

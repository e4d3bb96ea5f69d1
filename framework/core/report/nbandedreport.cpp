#include "core/report/nbandedreport.h"

#include "core/clock.h"
#include "core/common/nencoding.h"
#include "core/db/ndataset.h"

#include <QFile>
#include <QRegularExpression>

#include <xlsxwriter.h>

namespace {
// Stands for the page count until the last page is known.
const QChar TotalPagesMark(0xE000);
} // namespace

TNBandedReport::TNBandedReport() = default;

TReportBand &TNBandedReport::AddBand(TBandKind kind, double height, const QString &name)
{
    TReportBand b;
    b.kind = kind;
    b.height = height;
    b.name = name;
    FBands.push_back(b);
    return FBands.back();
}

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

double TNBandedReport::footerHeight() const
{
    const TReportBand *f = band(TBandKind::PageFooter);
    return f ? f->height : 0;
}

QString TNBandedReport::expand(const QString &text,
                               QList<std::pair<qsizetype, qsizetype>> *values) const
{
    if (!text.contains(QLatin1Char('[')))
        return text;
    static const QRegularExpression tag(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    QString out;
    qsizetype last = 0;
    for (auto it = tag.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        const QString name = m.captured(1).trimmed();
        QString value = m.captured(0);
        bool known = true;
        if (name == QLatin1String("Page#"))
            value = QString::number(FPages.size());
        else if (name == QLatin1String("TotalPages#")) {
            value = TotalPagesMark;
            FTotalPagesMet = true;
        } else if (name == QLatin1String("Date#"))
            value = FPrepared.toString(QStringLiteral("dd/MM/yyyy"));
        else if (name == QLatin1String("Time#"))
            value = FPrepared.toString(QStringLiteral("HH:mm:ss"));
        else if (name == QLatin1String("Line#"))
            value = QString::number(FLine);
        else if (Variables.contains(name))
            value = Variables.value(name).toString();
        else if (const TNField *field = rowField(name))
            value = field->AsString();
        else
            known = false; // not a reference: kept as it stands
        if (values && known && !value.isEmpty())
            values->append({out.size(), value.size()});
        out += value;
        last = m.capturedEnd();
    }
    return out + text.mid(last);
}

const TNField *TNBandedReport::rowField(const QString &name) const
{
    if (DetailDataSet && DetailDataSet->Active())
        if (const TNField *field = DetailDataSet->FindField(name))
            return field;
    if (MasterDataSet && MasterDataSet->Active())
        return MasterDataSet->FindField(name);
    return nullptr;
}

void TNBandedReport::newPage()
{
    FPages.append(TPreparedPage{});
    FY = MarginTop;
    if (const TReportBand *h = band(TBandKind::PageHeader))
        printBand(*h);
    FBodyPrinted = false;
    for (const TReportBand *g : FOpenHeaders)
        if (g->repeatOnNewPage)
            printBand(*g);
}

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
    if (b.printIf && !b.printIf())
        return;
    const bool body = b.kind != TBandKind::PageHeader && b.kind != TBandKind::PageFooter;
    if (body && ((b.startNewPage && FBodyPrinted) ||
                 FY + b.height > PageHeight - MarginBottom - footerHeight() + 1e-9)) {
        endPage();
        newPage();
    }
    if (body)
        FBodyPrinted = true;
    const bool data = b.kind == TBandKind::MasterData || b.kind == TBandKind::DetailData;
    QStringList row;
    const quint32 rowColor = b.rowColor ? b.rowColor() : 0xFFFFFFFF;
    bool rowHasTotal = false;
    for (const TReportMemo &memo : b.memos) {
        TPageItem item;
        FTotalPagesMet = false;
        item.rect = memo.rect.translated(MarginLeft, FY);
        item.image = memo.image;
        if (memo.onPaint)
            item.paint = memo.onPaint();
        item.text = !memo.image.isEmpty() || memo.onPaint
                        ? QString()
                        : expand(memo.onText ? memo.onText() : memo.text,
                                 memo.boldValues ? &item.boldRanges : nullptr);
        item.font = memo.font;
        item.color = memo.onColor ? memo.onColor() : memo.color;
        if (item.color == 0xFFFFFFFF)
            item.color = rowColor;
        item.band = b.name;
        if (FTotalPagesMet) {
            FTotalPagesItems.append({int(FPages.size()) - 1, int(FPages.last().items.size())});
            rowHasTotal = true;
        }
        FPages.last().items.append(item);
        row << item.text;
    }
    if (data && !row.isEmpty()) {
        if (rowHasTotal)
            FTotalPagesRows.append(int(FDataRows.size()));
        FDataRows.append(row);
    }
    FY += b.height;
}

void TNBandedReport::run()
{
    FPages.clear();
    FDataRows.clear();
    FTotalPagesItems.clear();
    FTotalPagesRows.clear();
    FOpenHeaders.clear();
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
            QStringList keys;
            for (const TReportBand *h : headers)
                keys << q.FieldByName(h->groupField)->AsString();
            // The first group whose key changed closes its footers (inner first) and opens
            // its headers (outer first).
            int changed = current.isEmpty() ? 0 : int(keys.size());
            for (int i = 0; i < keys.size() && !current.isEmpty(); ++i) {
                if (keys[i] != current[i]) {
                    changed = i;
                    break;
                }
            }
            if (!current.isEmpty() && changed < footers.size()) {
                // The footers show the last row of their group.
                q.Prior();
                for (int i = int(footers.size()) - 1; i >= changed; --i)
                    printBand(*footers[i]);
                q.Next();
            }
            // A group starting is not repeated on the page break it may begin with.
            FOpenHeaders = FOpenHeaders.mid(0, changed);
            for (int i = changed; i < headers.size(); ++i) {
                printBand(*headers[i]);
                FOpenHeaders.append(headers[i]);
            }
            current = keys;
            ++FLine;
            printBand(*master);
            if (!details.isEmpty() && DetailDataSet) {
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
        if (!current.isEmpty()) {
            for (int i = int(footers.size()) - 1; i >= 0; --i)
                printBand(*footers[i]);
        }
        FOpenHeaders.clear();
    }
    if (const TReportBand *s = band(TBandKind::Summary))
        printBand(*s);
    endPage();
}

void TNBandedReport::PrepareReport()
{
    FPrepared = Clock::now();
    run();
    fillTotalPages();
}

void TNBandedReport::fillTotalPages()
{
    const QString count = QString::number(FPages.size());
    for (const auto &[page, item] : FTotalPagesItems) {
        QString &text = FPages[page].items[item].text;
        text.replace(TotalPagesMark, count);
    }
    for (int row : FTotalPagesRows) {
        for (QString &cell : FDataRows[row])
            cell.replace(TotalPagesMark, count);
    }
    FTotalPagesItems.clear();
    FTotalPagesRows.clear();
}

QStringList TNBandedReport::PageTexts(int page) const
{
    QStringList texts;
    for (const TPageItem &item : FPages.value(page).items)
        texts << item.text;
    return texts;
}

bool TNBandedReport::ExportCSV(const QString &fileName, QChar separator) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QString out;
    for (const QStringList &row : FDataRows) {
        QStringList cells;
        for (QString cell : row) {
            if (cell.contains(separator) || cell.contains(QLatin1Char('"')) ||
                cell.contains(QLatin1Char('\n')))
                cell = QLatin1Char('"') + cell.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                       QLatin1Char('"');
            cells << cell;
        }
        out += cells.join(separator) + QLatin1String("\r\n");
        progress(int(&row - FDataRows.constData()) + 1);
    }
    if (OnProgressEnd)
        OnProgressEnd();
    const QByteArray bytes = ToWindows1252(out);
    return file.write(bytes) == bytes.size() && file.flush();
}

bool TNBandedReport::ExportText(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QString out;
    for (int p = 0; p < PageCount(); ++p) {
        if (p > 0)
            out += QLatin1Char('\f');
        for (const QString &text : PageTexts(p))
            out += text + QLatin1String("\r\n");
    }
    const QByteArray bytes = ToWindows1252(out);
    return file.write(bytes) == bytes.size() && file.flush();
}

void TNBandedReport::progress(int position) const
{
    if (OnProgress)
        OnProgress(position, int(FDataRows.size()));
}

bool TNBandedReport::ExportXLSX(const QString &fileName) const
{
    QFile::remove(fileName);
    const QByteArray name = QFile::encodeName(fileName);
    lxw_workbook *book = workbook_new(name.constData());
    if (!book)
        return false;
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    bool ok = sheet != nullptr;
    for (int r = 0; ok && r < FDataRows.size(); ++r) {
        const QStringList &row = FDataRows[r];
        for (int c = 0; ok && c < row.size(); ++c) {
            bool number = false;
            const double value = row[c].toDouble(&number);
            ok = (number ? worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), value, nullptr)
                         : worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c),
                                                  row[c].toUtf8().constData(), nullptr)) ==
                 LXW_NO_ERROR;
        }
        progress(r + 1);
    }
    ok = workbook_close(book) == LXW_NO_ERROR && ok;
    if (OnProgressEnd)
        OnProgressEnd();
    return ok;
}

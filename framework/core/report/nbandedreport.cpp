#include "core/report/nbandedreport.h"

#include "core/clock.h"
#include "core/common/nencoding.h"
#include "core/db/ndataset.h"

#include <QFile>
#include <QRegularExpression>

#include <algorithm>

#include <xlsxwriter.h>

namespace {
// Stands for the page count until the last page is known.
const QChar TotalPagesMark(0xE000);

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

QString TNBandedReport::expand(const QString &text, QList<std::pair<qsizetype, qsizetype>> *values,
                               bool *figures) const
{
    if (figures)
        *figures = true;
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
        bool figure = true;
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
    if (!FPages.isEmpty())
        FPages.last().items.squeeze();
    FPages.append(TPreparedPage{});
    FPages.last().items.FLeft = MarginLeft;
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
    const quint32 rowColor = b.rowColor ? b.rowColor() : 0xFFFFFFFF;
    const int page = int(FPages.size()) - 1;
    TPageItems &items = FPages.last().items;
    const int first = int(items.size());
    for (qsizetype m = 0; m < b.memos.size(); ++m) {
        const TReportMemo &memo = b.memos[m];
        FTotalPagesMet = false;
        TPagePainter paint;
        if (memo.onPaint)
            paint = memo.onPaint();
        QList<std::pair<qsizetype, qsizetype>> boldRanges;
        bool figures = true;
        const QString text = !memo.image.isEmpty() || memo.onPaint
                                 ? QString()
                                 : expand(memo.onText ? memo.onText() : memo.text,
                                          memo.boldValues ? &boldRanges : nullptr, &figures);
        const bool shrink = memo.fit == TReportFit::Shrink ||
                            (memo.fit == TReportFit::Auto && !memo.onText && figures);
        quint32 color = memo.onColor ? memo.onColor() : memo.color;
        if (color == 0xFFFFFFFF)
            color = rowColor;
        if (FTotalPagesMet)
            FTotalPagesItems.append({page, int(items.size())});
        items.append(b, m, FY, color, text, std::move(paint), std::move(boldRanges), shrink);
    }
    if (data && !b.memos.isEmpty())
        FDataRows.append({page, first, int(b.memos.size())});
    FY += b.height;
}

void TNBandedReport::run()
{
    FPages.clear();
    FDataRows.clear();
    FTotalPagesItems.clear();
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
    FPages.last().items.squeeze();
    FPages.squeeze();
    FDataRows.squeeze();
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
        TPageItems &items = FPages[page].items;
        items.setText(item, items.text(item).replace(TotalPagesMark, count));
    }
    FTotalPagesItems.clear();
}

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

bool TNBandedReport::ExportCSV(const QString &fileName, QChar separator) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QString out;
    for (int r = 0; r < DataRowCount(); ++r) {
        QStringList cells;
        for (QString cell : DataRow(r)) {
            if (cell.contains(separator) || cell.contains(QLatin1Char('"')) ||
                cell.contains(QLatin1Char('\n')))
                cell = QLatin1Char('"') + cell.replace(QLatin1Char('"'), QLatin1String("\"\"")) +
                       QLatin1Char('"');
            cells << cell;
        }
        out += cells.join(separator) + QLatin1String("\r\n");
        progress(r + 1);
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
    for (int r = 0; ok && r < DataRowCount(); ++r) {
        const QStringList row = DataRow(r);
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
    item.fit = r.flags & Shrink ? TReportFit::Shrink : TReportFit::Cut;
    if (r.flags & HasExtra) {
        const auto extra =
            std::lower_bound(FExtras.cbegin(), FExtras.cend(), index,
                             [](const Extra &e, qsizetype record) { return e.record < record; });
        item.paint = extra->paint;
        item.boldRanges = extra->boldRanges;
    }
    return item;
}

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
        FExtras.append({FRecords.size(), std::move(paint), std::move(boldRanges)});
    }
    FRecords.append(r);
}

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

/*
 * Draws the pages of a prepared banded report and lets the user browse, print and export them.
 * DrawBandedPage is the one drawing routine for screen, printer and PDF; it scales the report's
 * millimetres to the target's pixels and hands text to FitBandedText, which picks the font size or
 * cuts the text. In the preview, navigation and zoom both end in ShowPage, which renders the
 * current page anew into a single pixmap. PDF output is painted here, while the other exports are
 * done by the report, with the preview supplying the file name, the progress display and the error
 * message.
 */
#include "ui/report/nbandedpreview.h"

#include "core/common/nfiles.h"
#include "core/report/nbandedreport.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/ndialog.h"
#include "ui/forms/nprogressdialog.h"

#include <QBoxLayout>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace {

// Painting on a printer reports only success or failure, so this fixed text stands in for a cause.
const QString SPrintFailure =
    QStringLiteral("Não foi possível imprimir o relatório: a impressora não aceitou as páginas.");

QColor colorOf(quint32 bgr)
{
    // Red is in the lowest byte: 0x0000FF gives red and 0xFF0000 gives blue.
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

QPushButton *newButton(QWidget *parent, QBoxLayout *layout, const char *name,
                       const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    layout->addWidget(b);
    return b;
}
// Each pair is a start and a length, not a start and an end, counted in QString's UTF-16 units.
QList<QTextLayout::FormatRange> boldFormats(const QList<std::pair<qsizetype, qsizetype>> &ranges)
{
    QList<QTextLayout::FormatRange> formats;
    for (const auto &[start, length] : ranges) {
        QTextLayout::FormatRange range;
        range.start = int(start);
        range.length = int(length);
        range.format.setFontWeight(QFont::Bold);
        formats << range;
    }
    return formats;
}

// Lays the layout's text out in `font` (wrapped at `width` when `wrap`); returns its height, and
// its widest line in `*widest`.
double layOut(QTextLayout &layout, const QFont &font,
              const QList<std::pair<qsizetype, qsizetype>> &bold, bool wrap, double width,
              double *widest)
{
    layout.setFont(font);
    layout.setFormats(boldFormats(bold));
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    // Starting the layout again discards the lines of an earlier run, which lets FitBandedText
    // measure the same layout repeatedly in smaller fonts.
    layout.beginLayout();
    double height = 0;
    *widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Without wrapping the width is just a bound that text does not reach; left alignment
        // keeps it from moving the text, and the natural width below gives the real extent.
        line.setLineWidth(wrap ? width : 1e9);
        line.setPosition(QPointF(0, height));
        height += line.height();
        *widest = qMax(*widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return height;
}

// A text item in its face, fitted (see FitBandedText): one line vertically centred, or wrapped
// from the top; its bold ranges drawn bold.
void drawText(QPainter &painter, const TPageItem &item, const QRectF &r, double scale)
{
    // Measuring and drawing use the same device, because font metrics depend on it and a text
    // fitted for another device could come out wider than its box.
    const TFittedText fitted = FitBandedText(item, r, scale, painter.device());
    painter.setPen(Qt::black);
    QTextLayout layout(fitted.text, fitted.font, painter.device());
    double widest = 0;
    const double height =
        layOut(layout, fitted.font, fitted.boldRanges, fitted.wrap, r.width(), &widest);
    // A 14 pixel high line in a 20 pixel high box starts 3 pixels below the top. A line taller
    // than its box starts above it and is clipped evenly at both edges.
    const double top = fitted.wrap ? r.top() : r.top() + (r.height() - height) / 2;
    painter.save();
    // Fitting stops at a size of one pixel even if the text is still too large, so the clip is
    // what keeps it out of neighbouring items.
    painter.setClipRect(r);
    layout.draw(&painter, QPointF(r.left(), top));
    painter.restore();
}

} // namespace

// Measures the text at its nominal size first. A wrapped text then shrinks by height; a one-line
// text is kept if its width fits, and otherwise shrunk or cut as the item asks. Only the size of
// the rectangle matters here, not its position.
TFittedText FitBandedText(const TPageItem &item, const QRectF &rect, double scale,
                          QPaintDevice *device)
{
    TFittedText fitted;
    fitted.font =
        QFont(item.font.family.isEmpty() ? QStringLiteral("DejaVu Sans") : item.font.family);
    fitted.font.setBold(item.font.bold);
    fitted.font.setItalic(item.font.italic);
    // A font size makes the text wrap; without one it is a single line whose face follows the box
    // height. At 4 pixels a millimetre, size 10 gives 10 * 25.4 / 72 * 4 = 14.1, so 14 pixels;
    // with no size, a box 25 pixels high gives 17.
    fitted.wrap = item.font.size > 0;
    // Points to millimetres, then to the device's pixels.
    fitted.nominalPixelSize =
        qMax(1, int(fitted.wrap ? item.font.size * 25.4 / 72 * scale : rect.height() * 0.7));
    fitted.font.setPixelSize(fitted.nominalPixelSize);
    // Line breaks break a wrapped text's lines; a one-line text shows them as blanks. The text
    // keeps its length, so its bold ranges hold.
    fitted.text = item.text;
    // In "a\r\nb" a wrapped text gets an invisible zero-width space and then one line break, so
    // the pair breaks once; a one-line text gets two blanks.
    fitted.text.replace(QLatin1Char('\r'), fitted.wrap ? QChar(0x200B) : QChar(u' '));
    fitted.text.replace(QLatin1Char('\n'), fitted.wrap ? QChar(QChar::LineSeparator) : QChar(u' '));
    fitted.boldRanges = item.boldRanges;
    QTextLayout layout(fitted.text, fitted.font, device);
    double widest = 0;
    if (fitted.wrap) {
        // A wrapped text shrinks until it is inside its box.
        for (;;) {
            fitted.size.setHeight(
                layOut(layout, fitted.font, fitted.boldRanges, true, rect.width(), &widest));
            fitted.size.setWidth(widest);
            // Height alone decides, since wrapping may break inside a word to keep to the width.
            // The lower limit of one pixel guarantees that the loop ends.
            if (fitted.size.height() <= rect.height() || fitted.font.pixelSize() <= 1)
                return fitted;
            fitted.font.setPixelSize(fitted.font.pixelSize() - 1);
        }
    }
    // The gap is in millimetres: at 4 pixels a millimetre it takes 2 pixels, so a box 100 wide
    // leaves 98. A box narrower than the gap leaves 0, not a negative width.
    const double room = qMax(0.0, rect.width() - BandedTextGap * scale);
    double height = layOut(layout, fitted.font, fitted.boldRanges, false, 0, &widest);
    fitted.size = QSizeF(widest, height);
    // Past this point the width is greater than a room of at least 0, so the division by it below
    // cannot meet zero.
    if (widest <= room)
        return fitted;
    // Width grows roughly with font size, which gives a close first guess: 20 pixels, 150 wide, in
    // a room of 100 starts at 13. Rounding and hinting can leave that slightly too wide, so the
    // loop steps down one pixel at a time, to 1 at the least.
    if (item.fit == TReportFit::Shrink) {
        // Whole, in the largest face that fits.
        int size = qMax(1, int(fitted.font.pixelSize() * room / widest));
        for (;;) {
            fitted.font.setPixelSize(size);
            height = layOut(layout, fitted.font, fitted.boldRanges, false, 0, &widest);
            fitted.size = QSizeF(widest, height);
            if (widest <= room || size <= 1)
                return fitted;
            --size;
        }
    }
    // Cut after the last whole character (grapheme) that fits; trailing blanks dropped.
    const QString whole = fitted.text;
    // Cutting between graphemes keeps a surrogate pair, or a letter and its combining accent,
    // together.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, whole);
    QList<qsizetype> ends;
    // The finder answers -1 after the last boundary, which ends the loop. The ends come out in
    // rising order, as the halving below requires.
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary())
        ends << at;
    // Measures the whole prefix, because kerning and bold make a sum of single characters
    // unreliable. Bold ranges are clipped to the prefix: start 3, length 5 in a prefix of 6
    // becomes start 3, length 3.
    auto widthOf = [&](qsizetype length) {
        QTextLayout part(whole.left(length), fitted.font, device);
        QList<std::pair<qsizetype, qsizetype>> bold;
        for (const auto &[start, n] : item.boldRanges)
            if (start < length)
                bold.append({start, qMin(n, length - start)});
        double w = 0;
        layOut(part, fitted.font, bold, false, 0, &w);
        return w;
    };
    // The first cut that does not fit, found by halving: every end before `lo` fits.
    qsizetype lo = 0, hi = ends.size() - 1;
    // With ends 1, 2, 3, 4 and room for two characters, 2 fits and moves lo to 2, then 3 does not
    // and moves hi to 1. The loop stops with lo at 2, and the end before it, 2, is the cut.
    while (lo <= hi) {
        const qsizetype mid = (lo + hi) / 2;
        if (widthOf(ends[mid]) <= room)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    // When not even the first character fits, lo stays 0 and the text becomes empty.
    qsizetype length = lo > 0 ? ends[lo - 1] : 0;
    while (length > 0 && whole.at(length - 1).isSpace())
        --length;
    fitted.text = whole.left(length);
    // Clipped again to the final length, which may be shorter than the measured cut once trailing
    // blanks are gone.
    fitted.boldRanges.clear();
    for (const auto &[start, n] : item.boldRanges)
        if (start < length)
            fitted.boldRanges.append({start, qMin(n, length - start)});
    QTextLayout cut(fitted.text, fitted.font, device);
    height = layOut(cut, fitted.font, fitted.boldRanges, false, 0, &widest);
    fitted.size = QSizeF(widest, height);
    return fitted;
}

void DrawBandedPage(QPainter &painter, const TNBandedReport &report, int page, const QSizeF &size)
{
    // For a page outside the report the painter is left untouched, without even the white
    // background.
    if (page < 0 || page >= report.PageCount())
        return;
    // The width sets the scale for both axes, so the given size must have the proportions of the
    // page: 210 mm on 840 pixels is 4 pixels a millimetre.
    const double scale = size.width() / report.PageWidth;
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    for (const TPageItem &item : report.Pages()[page].items) {
        const QRectF r(item.rect.x() * scale, item.rect.y() * scale, item.rect.width() * scale,
                       item.rect.height() * scale);
        // This value marks an item without a background. The fill comes first so that the content
        // lies on top of it.
        if (item.color != 0xFFFFFFFF)
            painter.fillRect(r, colorOf(item.color));
        if (item.paint) {
            // An item with its own paint function may change pen, font or transform; the save and
            // restore keep that from reaching the items after it.
            painter.save();
            painter.setClipRect(r);
            item.paint(painter, r);
            painter.restore();
            continue;
        }
        if (!item.image.isEmpty()) {
            const QImage image = QImage::fromData(item.image);
            // Image data that cannot be decoded leaves just the background, and the item's text is
            // not drawn in its place. A decoded image is stretched to the box.
            if (!image.isNull())
                painter.drawImage(r, image);
            continue;
        }
        drawText(painter, item, r, scale);
    }
    painter.restore();
}

bool PaintBandedReport(const TNBandedReport &report, QPagedPaintDevice &device)
{
    // The paper and its zero margins are set before painting starts, because the device size read
    // below depends on them and has to span the whole sheet, as DrawBandedPage expects.
    device.setPageSize(
        QPageSize(QSizeF(report.PageWidth, report.PageHeight), QPageSize::Millimeter));
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QSizeF size(device.width(), device.height());
    for (int p = 0; p < report.PageCount(); ++p) {
        // Beginning to paint already opens the first page, so a new one is asked for only between
        // pages; one after the last would add a blank sheet.
        if (p > 0 && !device.newPage())
            return false;
        DrawBandedPage(painter, report, p, size);
    }
    return painter.end();
}

bool ExportBandedPDF(const TNBandedReport &report, const QString &fileName, const QString &title,
                     QString *error)
{
    // Made in memory, then written beside its name and put in place once whole.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    bool painted = false;
    {
        // The inner scope ends the writer before the buffer is read, so the data is complete by
        // then.
        QPdfWriter writer(&pdf);
        writer.setTitle(title);
        // Set before painting, since the pixel size follows from it: at 300 dots an inch, 210 mm
        // is about 2480 pixels.
        writer.setResolution(300);
        painted = PaintBandedReport(report, writer);
    }
    // The target file is first touched here, so a failed painting leaves an earlier file as it
    // was.
    if (painted)
        return WriteWholeFile(fileName, pdf.data(), error);
    if (error)
        *error = FileWriteError(fileName, QStringLiteral("o PDF não pôde ser gerado"));
    return false;
}

// The report is kept by reference and must outlive the preview.
TNBandedPreview::TNBandedPreview(TNBandedReport &report, QWidget *owner)
    : TNForm(owner), FReport(report)
{
    setObjectName(QStringLiteral("NBandedPreview"));
    setWindowTitle(report.Title);
    auto *root = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    root->addLayout(bar);
    FFirstButton = newButton(this, bar, "FFirstButton", QStringLiteral("<<"));
    FPrevButton = newButton(this, bar, "FPrevButton", QStringLiteral("&Anterior"));
    FPageLabel = new QLabel(this);
    FPageLabel->setObjectName(QStringLiteral("FPageLabel"));
    bar->addWidget(FPageLabel);
    FNextButton = newButton(this, bar, "FNextButton", QStringLiteral("&Próxima"));
    FLastButton = newButton(this, bar, "FLastButton", QStringLiteral(">>"));
    FZoomInButton = newButton(this, bar, "FZoomInButton", QStringLiteral("Zoo&m +"));
    FZoomOutButton = newButton(this, bar, "FZoomOutButton", QStringLiteral("Zoom &-"));
    FPrintButton = newButton(this, bar, "FPrintButton", QStringLiteral("&Imprimir"));
    FPdfButton = newButton(this, bar, "FPdfButton", QStringLiteral("P&DF"));
    FXlsButton = newButton(this, bar, "FXlsButton", QStringLiteral("&Excel"));
    FCsvButton = newButton(this, bar, "FCsvButton", QStringLiteral("&CSV"));
    FTextButton = newButton(this, bar, "FTextButton", QStringLiteral("&Texto"));
    FCloseButton = newButton(this, bar, "FCloseButton", QStringLiteral("&Sair"));
    bar->addStretch();
    FScrollBox = new QScrollArea(this);
    FScrollBox->setObjectName(QStringLiteral("FScrollBox"));
    // Created without a parent because the scroll area takes ownership in setWidget.
    FPageView = new QLabel;
    FPageView->setObjectName(QStringLiteral("FPageView"));
    FScrollBox->setWidget(FPageView);
    FScrollBox->setAlignment(Qt::AlignHCenter);
    root->addWidget(FScrollBox);

    // The handlers read the current page and zoom at the time of the click and pass on unchecked
    // values; ShowPage and SetZoom do the clamping.
    connect(FFirstButton, &QPushButton::clicked, this, [this] { ShowPage(1); });
    connect(FPrevButton, &QPushButton::clicked, this, [this] { ShowPage(FCurrent - 1); });
    connect(FNextButton, &QPushButton::clicked, this, [this] { ShowPage(FCurrent + 1); });
    connect(FLastButton, &QPushButton::clicked, this, [this] { ShowPage(PageCount()); });
    connect(FZoomInButton, &QPushButton::clicked, this, [this] { SetZoom(FZoom * 1.25); });
    connect(FZoomOutButton, &QPushButton::clicked, this, [this] { SetZoom(FZoom / 1.25); });
    connect(FPrintButton, &QPushButton::clicked, this, [this] { Print(); });
    connect(FPdfButton, &QPushButton::clicked, this, [this] { ExportPDF(); });
    connect(FXlsButton, &QPushButton::clicked, this, [this] { ExportXLSX(); });
    connect(FCsvButton, &QPushButton::clicked, this, [this] { ExportCSV(); });
    connect(FTextButton, &QPushButton::clicked, this, [this] { ExportText(); });
    connect(FCloseButton, &QPushButton::clicked, this, [this] { SetModalResult(-1); });
    resize(900, 700);
    // Comes last because it fills the page view and the label and updates the buttons, all of
    // which must exist by now.
    ShowPage(1);
}

int TNBandedPreview::PageCount() const
{
    return FReport.PageCount();
}

void TNBandedPreview::ShowPage(int page)
{
    // An empty report counts as having one page here, which keeps the lower bound from exceeding
    // the upper; the label then reads "1 / 0".
    FCurrent = qBound(1, page, qMax(1, PageCount()));
    // One page rendered at a time, from the page model prepared once.
    const QSize size(qRound(FReport.PageWidth * 4 * FZoom), qRound(FReport.PageHeight * 4 * FZoom));
    // Zoom 1 means 4 pixels a millimetre, so a 210 by 297 mm page takes 840 by 1188 pixels.
    FPixmap = QPixmap(size);
    QPainter painter(&FPixmap);
    DrawBandedPage(painter, FReport, FCurrent - 1, QSizeF(size));
    // Painting has to end before the pixmap is handed to the label.
    painter.end();
    FPageView->setPixmap(FPixmap);
    // The scroll area does not resize its widget by itself, so the view has to follow the zoom
    // here.
    FPageView->resize(size);
    FPageLabel->setText(QStringLiteral("%1 / %2").arg(FCurrent).arg(PageCount()));
    updateButtons();
}

void TNBandedPreview::updateButtons()
{
    // With no pages, the current page is 1 and the count 0, which disables all four buttons.
    FFirstButton->setEnabled(FCurrent > 1);
    FPrevButton->setEnabled(FCurrent > 1);
    FNextButton->setEnabled(FCurrent < PageCount());
    FLastButton->setEnabled(FCurrent < PageCount());
}

void TNBandedPreview::SetZoom(double zoom)
{
    // The page is rendered again at the new size instead of stretching the old pixmap, so text
    // stays sharp.
    FZoom = qBound(0.25, zoom, 4.0);
    ShowPage(FCurrent);
}

QString TNBandedPreview::askFile(const QString &filter, const QString &suffix)
{
    return Zemora::getSaveFileName(this, windowTitle(), QString(), filter, suffix);
}

template <class F> bool TNBandedPreview::runExport(F export_)
{
    // The report calls these while it exports; the final argument aside, they pass its position
    // and maximum straight to the shared progress dialog.
    FReport.OnProgress = [this](int position, int max) {
        Progress.Show(windowTitle(), position, 0, max, false);
    };
    FReport.OnProgressEnd = [] { Progress.Hide(); };
    const bool ok = export_();
    // The report belongs to the caller and may live longer than this form, so it must not keep a
    // callback that points here.
    FReport.OnProgress = nullptr;
    FReport.OnProgressEnd = nullptr;
    // Hidden once more in case the export returned without signalling its end.
    Progress.Hide();
    if (!ok)
        showExportError(FReport.ExportError());
    return ok;
}

bool TNBandedPreview::ExportPDF()
{
    const QString name = askFile(QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"));
    if (name.isEmpty())
        return false;
    QString error;
    // The PDF does not go through runExport: it is painted here, so its error comes back in a
    // parameter and not from the report.
    if (ExportBandedPDF(FReport, name, PdfTitle, &error))
        return true;
    showExportError(error);
    return false;
}

bool TNBandedPreview::ExportXLSX()
{
    const QString name = askFile(QStringLiteral("Excel (*.xlsx)"), QStringLiteral("xlsx"));
    // An empty name means the user cancelled; the export is then skipped and no error appears.
    return !name.isEmpty() && runExport([&] { return FReport.ExportXLSX(name); });
}

bool TNBandedPreview::ExportCSV()
{
    const QString name = askFile(QStringLiteral("CSV (*.csv)"), QStringLiteral("csv"));
    return !name.isEmpty() && runExport([&] { return FReport.ExportCSV(name); });
}

bool TNBandedPreview::ExportText()
{
    const QString name = askFile(QStringLiteral("Texto (*.txt)"), QStringLiteral("txt"));
    return !name.isEmpty() && runExport([&] { return FReport.ExportText(name); });
}

void TNBandedPreview::showExportError(const QString &error)
{
    ShowDialog(error, windowTitle(), doOk, diWarning, dbOk);
}

void TNBandedPreview::Print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (Zemora::execModal(dialog) != QDialog::Accepted)
        return;
    // Printed to a file: made whole first and put in place only then, like the PDF export.
    const QString file = printer.outputFileName();
    // Only PDF output with a file name takes this path; everything else is painted straight on the
    // printer.
    if (printer.outputFormat() == QPrinter::PdfFormat && !file.isEmpty()) {
        QString error;
        if (!ExportBandedPDF(FReport, file, PdfTitle, &error))
            showExportError(error);
        return;
    }
    // This can fail after some pages have already been sent, since each page change is checked as
    // well as the start and the end.
    if (!PaintBandedReport(FReport, printer))
        showExportError(SPrintFailure);
}

#include "ui/report/nbandedpreview.h"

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
#include <QTextLayout>

namespace {
QColor colorOf(quint32 bgr)
{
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
// A text item in its face: one line sized from its height, or, with a size of its own,
// wrapped at its width from the top; its bold ranges drawn bold.
void drawText(QPainter &painter, const TPageItem &item, const QRectF &r, double scale)
{
    QFont font(item.font.family.isEmpty() ? QStringLiteral("DejaVu Sans") : item.font.family);
    font.setBold(item.font.bold);
    font.setItalic(item.font.italic);
    const bool wrap = item.font.size > 0;
    // Points to millimetres, then to the device's pixels.
    font.setPixelSize(qMax(1, int(wrap ? item.font.size * 25.4 / 72 * scale : r.height() * 0.7)));
    painter.setPen(Qt::black);
    if (item.boldRanges.isEmpty()) {
        painter.setFont(font);
        painter.drawText(r,
                         wrap ? Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap
                              : Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         item.text);
        return;
    }
    QList<QTextLayout::FormatRange> formats;
    for (const auto &[start, length] : item.boldRanges) {
        QTextLayout::FormatRange range;
        range.start = int(start);
        range.length = int(length);
        range.format.setFontWeight(QFont::Bold);
        formats << range;
    }
    QTextLayout layout(item.text, font, painter.device());
    layout.setFormats(formats);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    double height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(r.width());
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    const double top = wrap ? r.top() : r.top() + (r.height() - height) / 2;
    painter.save();
    painter.setClipRect(r);
    layout.draw(&painter, QPointF(r.left(), top));
    painter.restore();
}

} // namespace

void DrawBandedPage(QPainter &painter, const TNBandedReport &report, int page, const QSizeF &size)
{
    if (page < 0 || page >= report.PageCount())
        return;
    const double scale = size.width() / report.PageWidth;
    painter.save();
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    for (const TPageItem &item : report.Pages()[page].items) {
        const QRectF r(item.rect.x() * scale, item.rect.y() * scale, item.rect.width() * scale,
                       item.rect.height() * scale);
        if (item.color != 0xFFFFFFFF)
            painter.fillRect(r, colorOf(item.color));
        if (item.paint) {
            painter.save();
            painter.setClipRect(r);
            item.paint(painter, r);
            painter.restore();
            continue;
        }
        if (!item.image.isEmpty()) {
            const QImage image = QImage::fromData(item.image);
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
    device.setPageSize(
        QPageSize(QSizeF(report.PageWidth, report.PageHeight), QPageSize::Millimeter));
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QSizeF size(device.width(), device.height());
    for (int p = 0; p < report.PageCount(); ++p) {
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
        QPdfWriter writer(&pdf);
        writer.setTitle(title);
        writer.setResolution(300);
        painted = PaintBandedReport(report, writer);
    }
    if (painted)
        return WriteWholeFile(fileName, pdf.data(), error);
    if (error)
        *error = QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                     .arg(fileName, QStringLiteral("o PDF não pôde ser gerado"));
    return false;
}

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
    FPageView = new QLabel;
    FPageView->setObjectName(QStringLiteral("FPageView"));
    FScrollBox->setWidget(FPageView);
    FScrollBox->setAlignment(Qt::AlignHCenter);
    root->addWidget(FScrollBox);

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
    ShowPage(1);
}

int TNBandedPreview::PageCount() const
{
    return FReport.PageCount();
}

void TNBandedPreview::ShowPage(int page)
{
    FCurrent = qBound(1, page, qMax(1, PageCount()));
    // One page rendered at a time, from the page model prepared once.
    const QSize size(qRound(FReport.PageWidth * 4 * FZoom), qRound(FReport.PageHeight * 4 * FZoom));
    FPixmap = QPixmap(size);
    QPainter painter(&FPixmap);
    DrawBandedPage(painter, FReport, FCurrent - 1, QSizeF(size));
    painter.end();
    FPageView->setPixmap(FPixmap);
    FPageView->resize(size);
    FPageLabel->setText(QStringLiteral("%1 / %2").arg(FCurrent).arg(PageCount()));
    updateButtons();
}

void TNBandedPreview::updateButtons()
{
    FFirstButton->setEnabled(FCurrent > 1);
    FPrevButton->setEnabled(FCurrent > 1);
    FNextButton->setEnabled(FCurrent < PageCount());
    FLastButton->setEnabled(FCurrent < PageCount());
}

void TNBandedPreview::SetZoom(double zoom)
{
    FZoom = qBound(0.25, zoom, 4.0);
    ShowPage(FCurrent);
}

QString TNBandedPreview::askFile(const QString &filter, const QString &suffix)
{
    return Zemora::getSaveFileName(this, windowTitle(), QString(), filter, suffix);
}

template <class F> bool TNBandedPreview::runExport(F export_)
{
    FReport.OnProgress = [this](int position, int max) {
        Progress.Show(windowTitle(), position, 0, max, false);
    };
    FReport.OnProgressEnd = [] { Progress.Hide(); };
    const bool ok = export_();
    FReport.OnProgress = nullptr;
    FReport.OnProgressEnd = nullptr;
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
    if (ExportBandedPDF(FReport, name, PdfTitle, &error))
        return true;
    showExportError(error);
    return false;
}

bool TNBandedPreview::ExportXLSX()
{
    const QString name = askFile(QStringLiteral("Excel (*.xlsx)"), QStringLiteral("xlsx"));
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
    if (Zemora::execModal(dialog) == QDialog::Accepted)
        PaintBandedReport(FReport, printer);
}

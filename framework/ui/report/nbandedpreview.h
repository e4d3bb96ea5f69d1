#pragma once

#include "ui/forms/nforms.h"

#include <QFont>
#include <QPixmap>
#include <QSizeF>
#include <QString>

#include <utility>

class QLabel;
class QPainter;
class QPagedPaintDevice;
class QPushButton;
class QScrollArea;
class QPaintDevice;
class TNBandedReport;
struct TPageItem;

// A text item as it is drawn: its face (shrunk to fit when the item shrinks), the text shown (a
// cut text keeps the whole characters that fit), its bold ranges and the size it takes.
struct TFittedText
{
    QFont font;
    QString text;
    QList<std::pair<qsizetype, qsizetype>> boldRanges;
    bool wrap = false;
    int nominalPixelSize = 0; // the face's size before shrinking
    QSizeF size;              // device pixels; a one-line text's width, a wrapped text's height
};
// The room kept free after a one-line text, in millimetres, so that neighbours stay apart.
constexpr double BandedTextGap = 0.5;
// Fits `item`'s text into `rect` (device pixels, `scale` pixels a millimetre) on `device`.
TFittedText FitBandedText(const TPageItem &item, const QRectF &rect, double scale,
                          QPaintDevice *device);

// Draws page `page` (0-based) of a prepared banded report on a device of `size` device pixels
// that spans the whole paper.
void DrawBandedPage(QPainter &painter, const TNBandedReport &report, int page, const QSizeF &size);
// Draws every page on a paged device (printer or PDF writer), A4 without its own margins.
bool PaintBandedReport(const TNBandedReport &report, QPagedPaintDevice &device);
// Writes the prepared report as a PDF (no protection flags), whole or not at all; false when it
// cannot be written, `error` (when given) saying why.
bool ExportBandedPDF(const TNBandedReport &report, const QString &fileName, const QString &title,
                     QString *error = nullptr);

// The preview of a prepared banded report: page navigation, zoom, print, PDF and the exports
// of the data rows (XLSX, CSV, text); shown modally through the presenter.
class TNBandedPreview : public TNForm
{
public:
    TNBandedPreview(TNBandedReport &report, QWidget *owner = nullptr);

    int CurrentPage() const { return FCurrent; } // 1-based
    int PageCount() const;
    void ShowPage(int page); // clamped to 1..PageCount
    double Zoom() const { return FZoom; }
    void SetZoom(double zoom);
    const QPixmap &PagePixmap() const { return FPixmap; }

    // The exports with a file name asked through the presenter; false when cancelled or failed
    // (a failure is shown with its cause; an earlier file of that name stays as it was).
    bool ExportPDF();
    bool ExportXLSX();
    bool ExportCSV();
    bool ExportText();
    void Print();

    QString PdfTitle;
    QPushButton *FFirstButton, *FPrevButton, *FNextButton, *FLastButton, *FZoomInButton,
        *FZoomOutButton, *FPrintButton, *FPdfButton, *FXlsButton, *FCsvButton, *FTextButton,
        *FCloseButton;
    QLabel *FPageLabel;
    QLabel *FPageView;
    QScrollArea *FScrollBox;

private:
    QString askFile(const QString &filter, const QString &suffix);
    template <class F> bool runExport(F export_);
    void showExportError(const QString &error);
    void updateButtons();

    TNBandedReport &FReport;
    QPixmap FPixmap;
    int FCurrent = 1;
    double FZoom = 1.0;
};

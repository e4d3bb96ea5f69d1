/*
 * Connects the core text reports with the widgets. install() gives TNTextReport a host object,
 * through which it asks questions, shows the wait window, the preview and the print dialog, and
 * prints rendered text. The one static host serves all reports, while each preview or dialog is
 * built for a single modal run. Rendered printing goes through paintText, which accepts any paged
 * device.
 */
#include "ui/report/reportui.h"

#include "core/common/nencoding.h"
#include "core/report/nreport.h"
#include "ui/forms/nwaitdialog.h"
#include "ui/report/npreview.h"
#include "ui/report/nprintdialog.h"
#include "ui/report/reportmessages.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

namespace {
class WidgetsHost : public TextReportHost
{
public:
    bool askYesNo(const QString &header, const QString &text) override
    {
        return ReportMessages::ask(header, text);
    }
    void showError(const QString &text) override { ReportMessages::inform(QString(), text); }
    void showWait(const QString &text) override { Wait.Show(text, false); }
    void hideWait() override { Wait.Hide(); }
    void showPreview(TNTextReport &report, const TTextPage &pages) override
    {
        TNFPreview preview(report, pages);
        preview.ShowModal();
    }
    bool showPrintDialog(TNTextReport &report, TPrinterDialogInfo &info) override
    {
        TFPrintDialog dialog(report);
        return dialog.Execute(info);
    }
    bool printRendered(const QByteArray &text, const TPrinterInfo &info,
                       const QString &title) override
    {
        QPrinter printer(QPrinter::HighResolution);
        // Without a device name QPrinter keeps the printer it chose by itself.
        if (!info.device.isEmpty())
            printer.setPrinterName(info.device);
        printer.setDocName(title);
        printer.setPageOrientation(info.orientation == 1 ? QPageLayout::Landscape
                                                         : QPageLayout::Portrait);
        // An invalid printer gives false before anything is painted.
        return printer.isValid() && ReportUi::paintText(text, printer);
    }
};

WidgetsHost &widgetsHost()
{
    static WidgetsHost host;
    return host;
}
} // namespace

namespace ReportUi {
void install()
{
    TNTextReport::setHost(&widgetsHost());
}

void uninstall()
{
    TNTextReport::setHost(nullptr);
}

bool paintText(const QByteArray &text, QPagedPaintDevice &device)
{
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    QFont font(QStringLiteral("Liberation Mono"));
    font.setStyleHint(QFont::Monospace);
    font.setPointSizeF(7);
    painter.setFont(font);
    const QFontMetricsF metrics(font, &device);
    const qreal height = device.height();
    // `y` is a baseline, so the first one lies one ascent below the top to keep the line's upper
    // part on the page.
    qreal y = metrics.ascent();
    bool first = true;
    // begin() already opened the first page, so newPage is called only from the second part on.
    // "A\fB" makes two pages, and a form feed at the very end adds a blank one.
    for (const QByteArray &page : text.split('\f')) {
        if (!first) {
            if (!device.newPage())
                return false;
            y = metrics.ascent();
        }
        first = false;
        // Lines end with CR LF or LF; a lone CR only returns to the line's start.
        QByteArray normalized = page;
        normalized.replace("\r\n", "\n");
        normalized.replace("\r", "");
        const QList<QByteArray> lines = normalized.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i == lines.size() - 1 && lines.at(i).isEmpty())
                break; // nothing after the last line end
            // Breaks the page before a line whose lower part would not fit. With height 100,
            // ascent 9, descent 3 and spacing 12, the eighth baseline is 93 and fits (96); the
            // ninth, 105, starts a new page.
            if (y + metrics.descent() > height) {
                if (!device.newPage())
                    return false;
                y = metrics.ascent();
            }
            painter.drawText(QPointF(0, y), FromWindows1252(lines.at(i)));
            y += metrics.lineSpacing();
        }
    }
    return painter.end();
}
} // namespace ReportUi

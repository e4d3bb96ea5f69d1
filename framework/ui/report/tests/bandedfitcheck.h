#pragma once

// The texts of a prepared banded report as they are drawn, measured in their fitted faces on the
// PDF writer (300 dpi) and at the preview's scale (4 pixels a millimetre).
#include "core/report/nbandedreport.h"
#include "ui/report/nbandedpreview.h"

#include <QBuffer>
#include <QImage>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <memory>

// What is wrong with how `report` is drawn: a text that must shrink below `smallestPoints` to fit
// (its column is too narrow), a text that shrinks but is not drawn whole or still passes
// its item, a cut text that does not end on a whole character or passes its item, a wrapped
// text taller than its box, a cut that drops a figure (a date, a time or an amount, whatever the
// item's fit says) and two texts of a page that are drawn over each other.
inline QStringList BandedFitFaults(const TNBandedReport &report, double smallestPoints = 4)
{
    QStringList faults;
    QBuffer pdfBytes;
    pdfBytes.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&pdfBytes);
    pdf.setResolution(300);
    QImage screen(8, 8, QImage::Format_RGB32);
    const struct
    {
        QPaintDevice *device;
        double scale;
        const char *name;
    } devices[] = {{&pdf, 300 / 25.4, "PDF"}, {&screen, 4, "preview"}};
    for (const auto &[device, scale, name] : devices) {
        for (int p = 0; p < report.PageCount(); ++p) {
            struct Drawn
            {
                QRectF extent;
                QString text;
            };
            QList<Drawn> drawn;
            for (const TPageItem &item : report.Pages()[p].items) {
                if (item.text.isEmpty() || !item.image.isEmpty() || item.paint)
                    continue;
                const QRectF r(item.rect.x() * scale, item.rect.y() * scale,
                               item.rect.width() * scale, item.rect.height() * scale);
                const TFittedText f = FitBandedText(item, r, scale, device);
                const QString where = QStringLiteral("%1 page %2, \"%3\" in %4 x %5 mm: ")
                                          .arg(QLatin1String(name))
                                          .arg(p + 1)
                                          .arg(item.text)
                                          .arg(item.rect.width())
                                          .arg(item.rect.height());
                const double points = f.font.pixelSize() / scale * 72 / 25.4;
                if (f.font.pixelSize() < f.nominalPixelSize && points < smallestPoints - 0.5)
                    faults << where + QStringLiteral("shrinks to %1 pt").arg(points, 0, 'f', 1);
                const double slack = 0.5; // pixels of rounding
                if (f.wrap) {
                    if (f.size.height() > r.height() + slack || f.size.width() > r.width() + slack)
                        faults << where + QStringLiteral("overflows its box");
                    drawn.append(
                        {QRectF(r.topLeft(), QSizeF(f.size.width(), f.size.height())), item.text});
                    continue;
                }
                if (f.size.width() > r.width() - BandedTextGap * scale + slack)
                    faults << where +
                                  QStringLiteral("drawn %1 mm wide").arg(f.size.width() / scale);
                if (item.fit == TReportFit::Shrink && f.text.size() != item.text.size())
                    faults << where + QStringLiteral("cut to \"%1\"").arg(f.text);
                if (f.text.size() < item.text.size()) {
                    // The words from the one the cut falls in: none may be a figure.
                    // A date, a time or an amount with its decimals (a plain number may be a
                    // code or part of a name).
                    static const QRegularExpression figure(QStringLiteral(
                        "^-?([0-9]{2}/[0-9]{2}/[0-9]{4}|[0-9]{2}:[0-9]{2}(:[0-9]{2})?|"
                        "[0-9]{1,3}(\\.[0-9]{3})*,[0-9]+%?|[0-9]+,[0-9]+%?)$"));
                    qsizetype from = f.text.size();
                    if (!item.text.at(from).isSpace())
                        while (from > 0 && !item.text.at(from - 1).isSpace())
                            --from;
                    for (const QString &word : item.text.mid(from).split(
                             QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
                        if (figure.match(word).hasMatch())
                            faults << where + QStringLiteral("cuts the figure \"%1\"").arg(word);
                }
                if (item.fit == TReportFit::Cut && f.text.size() < item.text.size()) {
                    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, item.text);
                    graphemes.setPosition(f.text.size());
                    if (!graphemes.isAtBoundary() ||
                        !item.text.startsWith(f.text.left(f.text.size())))
                        faults << where + QStringLiteral("cut inside a character");
                }
                drawn.append({QRectF(r.left(), r.top(), f.size.width(), r.height()), f.text});
            }
            const double tolerance = 0.1 * scale;
            for (qsizetype i = 0; i < drawn.size(); ++i)
                for (qsizetype j = i + 1; j < drawn.size(); ++j) {
                    const QRectF both = drawn[i].extent.intersected(drawn[j].extent);
                    if (both.width() > tolerance && both.height() > tolerance)
                        faults << QStringLiteral("%1 page %2: \"%3\" drawn over \"%4\"")
                                      .arg(QLatin1String(name))
                                      .arg(p + 1)
                                      .arg(drawn[i].text, drawn[j].text);
                }
        }
    }
    return faults;
}

#pragma once

// The texts of a banded report as they are drawn, measured in their fitted faces on the PDF
// writer (300 dpi) and at the preview's scale (4 pixels a millimetre): those of a prepared
// report, and the widest ones its layout can print.
#include "core/db/ndataset.h"
#include "core/report/nbandedreport.h"
#include "ui/report/nbandedpreview.h"

#include <QBuffer>
#include <QDateTime>
#include <QFontMetricsF>
#include <QImage>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <cmath>
#include <functional>
#include <memory>

// Calls `measure(device, scale, name)` for the PDF writer and the preview.
inline void ForBandedDevices(
    const std::function<void(QPaintDevice *device, double scale, const char *name)> &measure)
{
    QBuffer pdfBytes;
    pdfBytes.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&pdfBytes);
    pdf.setResolution(300);
    QImage screen(8, 8, QImage::Format_RGB32);
    measure(&pdf, 300 / 25.4, "PDF");
    measure(&screen, 4, "preview");
}

// What is wrong with how `report` is drawn: a text that must shrink below `smallestPoints` to fit
// (its column is too narrow), a text that shrinks but is not drawn whole or still passes
// its item, a cut text that does not end on a whole character or passes its item, a wrapped
// text taller than its box, a cut that drops a figure (a date, a time or an amount, whatever the
// item's fit says) and two texts of a page that are drawn over each other.
inline QStringList BandedFitFaults(const TNBandedReport &report, double smallestPoints = 4)
{
    QStringList faults;
    ForBandedDevices([&](QPaintDevice *device, double scale, const char *name) {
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
    });
    return faults;
}

// The texts of `report` that are not drawn whole (a one-line text cut to fit its item), as
// "page: drawn / text", on the PDF writer and at the preview's scale; with BandedFitFaults, a
// check that the given values (names, captions) read whole.
inline QStringList BandedCutTexts(const TNBandedReport &report)
{
    QStringList cut;
    ForBandedDevices([&](QPaintDevice *device, double scale, const char *name) {
        for (int p = 0; p < report.PageCount(); ++p)
            for (const TPageItem &item : report.Pages()[p].items) {
                if (item.text.isEmpty() || !item.image.isEmpty() || item.paint)
                    continue;
                const QRectF r(item.rect.x() * scale, item.rect.y() * scale,
                               item.rect.width() * scale, item.rect.height() * scale);
                const TFittedText f = FitBandedText(item, r, scale, device);
                if (!f.wrap && f.text.size() < item.text.size())
                    cut << QStringLiteral("%1 page %2: \"%3\" of \"%4\"")
                               .arg(QLatin1String(name))
                               .arg(p + 1)
                               .arg(f.text, item.text);
            }
    });
    return cut;
}

// The digits a number column whose declared size the server does not give (an expression, a
// Firebird column) is taken to hold, before and after the comma, by type: whole numbers as the
// integer columns, amounts as the schema's usual numeric(15,2).
struct TUndeclaredDigits
{
    int whole, decimals;
};
inline TUndeclaredDigits UndeclaredDigits(TNFieldType type)
{
    switch (type) {
    case TNFieldType::SmallInt:
        return {4, 0};
    case TNFieldType::Integer:
        return {9, 0};
    case TNFieldType::LargeInt:
        return {18, 0};
    default:
        return {13, 2};
    }
}

// The texts a field can print at its widest, as the text (or, `display`, the display text) of the
// largest values of its type: a number of every digit its column holds, negative; a date and time
// of each month. Digits are still to be made the widest of the face.
inline QStringList WidestFieldTexts(const TNField &field, bool display)
{
    auto text = [&field, display](const QVariant &v) {
        return display ? field.DisplayTextOf(v) : field.TextOf(v);
    };
    const TNFieldType type = field.DataType();
    if (IsDateType(type)) {
        QStringList texts;
        for (int month = 1; month <= 12; ++month) {
            const QDateTime at(QDate(2088, month, 28), QTime(23, 58, 58));
            texts << text(type == TNFieldType::Date   ? QVariant(at.date())
                          : type == TNFieldType::Time ? QVariant(at.time())
                                                      : QVariant(at));
        }
        return texts;
    }
    if (!IsIntegerType(type) && !IsFloatType(type))
        return {};
    const TUndeclaredDigits undeclared = UndeclaredDigits(type);
    int decimals = field.Precision() > 0 ? qMax(0, field.Scale()) : undeclared.decimals;
    int whole = field.Precision() > 0 ? qMax(1, field.Precision() - decimals) : undeclared.whole;
    if (IsIntegerType(type))
        return {text(QVariant(-qint64(std::pow(10.0, qMin(whole, 18))) + 1))};
    if (type == TNFieldType::Currency) {
        // An amount holds four decimals and 14 whole digits at most.
        decimals = qMin(decimals, int(TCurrency::Decimals));
        whole = qMin(whole, 14);
    }
    const QString digits =
        QLatin1Char('-') + QString(whole, QLatin1Char('9')) +
        (decimals > 0 ? QLatin1Char('.') + QString(decimals, QLatin1Char('9')) : QString());
    return {text(type == TNFieldType::Currency ? QVariant(digits) : QVariant(digits.toDouble()))};
}

// What in `report`'s layout cannot print its widest values whole: for each memo whose text
// refers to a field of a number, date or time type (of the detail dataset, else of the master
// dataset, both open), to a date, time or number variable, or to [Date#], [Time#], [Page#],
// [TotalPages#] or [Line#], the text with every such reference at its widest (the field's text,
// its display text when the memo's text is given by onText, every digit the face's widest, page
// numbers of 5 digits and line numbers of 9), text references empty, fitted as the preview and
// the PDF fit it: a memo that shrinks needing a face below `smallestPoints`, or drawn wider than
// its item; a memo that cuts dropping part of a figure; a wrapped memo breaking a figure or still
// passing its box. A reference found in no dataset nor variable is a fault too.
inline QStringList BandedLayoutFaults(const TNBandedReport &report, double smallestPoints = 4)
{
    static const QRegularExpression tag(QStringLiteral("\\[([^\\[\\]]+)\\]"));
    auto fieldOf = [&report](const QString &name) -> const TNField * {
        for (TNQuery *q : {report.DetailDataSet, report.MasterDataSet})
            if (q && q->Active())
                if (const TNField *field = q->FindField(name))
                    return field;
        return nullptr;
    };
    QStringList faults;
    ForBandedDevices([&](QPaintDevice *device, double scale, const char *name) {
        for (const TReportBand &band : report.Bands()) {
            for (const TReportMemo &memo : band.memos) {
                if (!memo.image.isEmpty() || memo.onPaint || !memo.text.contains(QLatin1Char('[')))
                    continue;
                QFont face(memo.font.family.isEmpty() ? QStringLiteral("DejaVu Sans")
                                                      : memo.font.family);
                face.setBold(memo.font.bold || memo.boldValues);
                face.setItalic(memo.font.italic);
                face.setPixelSize(100);
                const QFontMetricsF metrics(face, device);
                QChar digit(u'0');
                for (char16_t d = u'1'; d <= u'9'; ++d)
                    if (metrics.horizontalAdvance(QChar(d)) > metrics.horizontalAdvance(digit))
                        digit = QChar(d);
                auto widest = [&](const QStringList &texts) {
                    QString best;
                    for (QString t : texts) {
                        for (QChar &c : t)
                            if (c.isDigit())
                                c = digit;
                        if (best.isNull() ||
                            metrics.horizontalAdvance(t) > metrics.horizontalAdvance(best))
                            best = t;
                    }
                    return best;
                };
                const QString where = QStringLiteral("%1 band %2, \"%3\" in %4 x %5 mm: ")
                                          .arg(QLatin1String(name), band.name, memo.text)
                                          .arg(memo.rect.width())
                                          .arg(memo.rect.height());
                QString text;
                QList<std::pair<qsizetype, qsizetype>> figures, values;
                bool allFigures = true;
                qsizetype last = 0;
                for (auto it = tag.globalMatch(memo.text); it.hasNext();) {
                    const QRegularExpressionMatch m = it.next();
                    text += memo.text.mid(last, m.capturedStart() - last);
                    last = m.capturedEnd();
                    const QString ref = m.captured(1).trimmed();
                    QString value;
                    bool figure = true;
                    if (ref == QLatin1String("Page#") || ref == QLatin1String("TotalPages#"))
                        value = widest({QStringLiteral("99999")});
                    else if (ref == QLatin1String("Line#"))
                        value = widest({QStringLiteral("999999999")});
                    else if (ref == QLatin1String("Date#"))
                        value = widest({QStringLiteral("28/12/2088")});
                    else if (ref == QLatin1String("Time#"))
                        value = widest({QStringLiteral("23:58:58")});
                    else if (report.Variables.contains(ref)) {
                        const QVariant v = report.Variables.value(ref);
                        QStringList texts;
                        switch (v.typeId()) {
                        case QMetaType::QDate:
                        case QMetaType::QDateTime:
                            for (int month = 1; month <= 12; ++month) {
                                QDateTime at(QDate(2088, month, 28), QTime(23, 58, 58));
                                texts << (v.typeId() == QMetaType::QDate ? QVariant(at.date())
                                                                         : QVariant(at))
                                             .toString();
                            }
                            break;
                        case QMetaType::QTime:
                        case QMetaType::Int:
                        case QMetaType::UInt:
                        case QMetaType::LongLong:
                        case QMetaType::ULongLong:
                        case QMetaType::Double:
                            texts << v.toString();
                            break;
                        default:
                            figure = false;
                        }
                        value = figure ? widest(texts) : QString();
                    } else if (const TNField *field = fieldOf(ref)) {
                        const QStringList texts = WidestFieldTexts(*field, bool(memo.onText));
                        figure = !texts.isEmpty();
                        value = figure ? widest(texts) : QString();
                    } else {
                        faults << where +
                                      QStringLiteral("[%1] is in no dataset nor variable").arg(ref);
                        figure = false;
                    }
                    allFigures = allFigures && figure;
                    if (figure)
                        figures.append({text.size(), value.size()});
                    if (memo.boldValues && !value.isEmpty())
                        values.append({text.size(), value.size()});
                    text += value;
                }
                text += memo.text.mid(last);
                if (figures.isEmpty())
                    continue;
                TPageItem item;
                item.rect = QRectF(QPointF(0, 0), memo.rect.size());
                item.text = text;
                item.font = memo.font;
                item.boldRanges = values;
                item.fit = memo.fit == TReportFit::Shrink ||
                                   (memo.fit == TReportFit::Auto && !memo.onText && allFigures)
                               ? TReportFit::Shrink
                               : TReportFit::Cut;
                const QRectF r(0, 0, memo.rect.width() * scale, memo.rect.height() * scale);
                const TFittedText f = FitBandedText(item, r, scale, device);
                const QString widestText = where + QStringLiteral("widest \"%1\" ").arg(text);
                const double points = f.font.pixelSize() / scale * 72 / 25.4;
                if (f.font.pixelSize() < f.nominalPixelSize && points < smallestPoints - 0.5)
                    faults << widestText +
                                  QStringLiteral("shrinks to %1 pt").arg(points, 0, 'f', 1);
                const double slack = 0.5; // pixels of rounding
                if (f.wrap) {
                    if (f.size.height() > r.height() + slack)
                        faults << widestText + QStringLiteral("overflows its box");
                    const QFontMetricsF fitted(f.font, device);
                    for (const auto &[start, length] : figures)
                        if (fitted.horizontalAdvance(text.mid(start, length)) > r.width())
                            faults
                                << widestText +
                                       QStringLiteral("breaks \"%1\"").arg(text.mid(start, length));
                    continue;
                }
                if (f.size.width() > r.width() - BandedTextGap * scale + slack)
                    faults << widestText +
                                  QStringLiteral("drawn %1 mm wide").arg(f.size.width() / scale);
                for (const auto &[start, length] : figures)
                    if (f.text.size() < start + length)
                        faults << widestText + QStringLiteral("cuts the figure \"%1\"")
                                                   .arg(text.mid(start, length));
            }
        }
    });
    return faults;
}

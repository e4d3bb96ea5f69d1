#pragma once

#include <QFontMetrics>
#include <QLabel>
#include <QRect>
#include <QStringList>
#include <QWidget>

// The info texts drawn beside the edits under `root` (their "<edit>_Info" labels) that are not
// shown whole: wider than their label, or their label cut by the widgets it lies in, as
// "name "text": shown/needed".
inline QStringList CutInfoTexts(QWidget *root)
{
    QStringList cut;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->objectName().endsWith(QLatin1String("_Info")) || !label->isVisible() ||
            label->text().isEmpty())
            continue;
        const QFontMetrics metrics(label->font());
        const QRect needed =
            label->wordWrap()
                ? metrics.boundingRect(label->contentsRect(), Qt::TextWordWrap, label->text())
                : QRect(QPoint(0, 0), metrics.size(Qt::TextSingleLine, label->text()));
        // What of the label its ancestors leave on screen.
        QRect shown(label->mapTo(label->window(), QPoint(0, 0)), label->size());
        for (QWidget *w = label->parentWidget(); w; w = w->parentWidget())
            shown &= QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
        const QSize room(std::min(shown.width(), label->contentsRect().width()),
                         std::min(shown.height(), label->contentsRect().height()));
        if (needed.width() > room.width() || needed.height() > room.height())
            cut << QStringLiteral("%1 \"%2\": %3x%4/%5x%6")
                       .arg(label->objectName(), label->text())
                       .arg(room.width())
                       .arg(room.height())
                       .arg(needed.width())
                       .arg(needed.height());
    }
    return cut;
}

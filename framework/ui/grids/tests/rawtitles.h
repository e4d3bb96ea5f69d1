#pragma once

#include "core/db/nfield.h"
#include "ui/grids/ndbgrids.h"

#include <QAbstractItemModel>
#include <QRegularExpression>
#include <QStringList>
#include <QTableView>
#include <QWidget>

// The visible grid columns under `root` titled with their field's bare name (a field given no
// display label), as "grid: NAME". Columns named by a number (a unit's code) are titled by it.
inline QStringList RawColumnTitles(QWidget *root)
{
    static const QRegularExpression number(QStringLiteral("^\\d+$"));
    QStringList raw;
    QList<QTableView *> views = root->findChildren<QTableView *>();
    if (auto *self = qobject_cast<QTableView *>(root))
        views.prepend(self);
    for (QTableView *view : std::as_const(views)) {
        auto *grid = dynamic_cast<TNCustomDBGrid *>(view);
        if (!grid || !grid->isVisibleTo(root->window()) || !grid->model())
            continue;
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            TNField *field = grid->ColumnField(c);
            if (!field || grid->isColumnHidden(c) || number.match(field->FieldName()).hasMatch())
                continue;
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString().trimmed();
            if (title == field->FieldName())
                raw << grid->objectName() + QStringLiteral(": ") + field->FieldName();
        }
    }
    return raw;
}

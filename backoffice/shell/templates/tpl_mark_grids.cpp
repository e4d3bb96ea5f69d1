/*
 * Builds named queries, fields and buttons for the forms, and supplies two helpers for their
 * grids: one recognises the mark column, the other refreshes a query without losing its row.
 */
#include "shell/templates/tpl_mark_grids.h"

#include "core/db/ndataset.h"
#include "shell/templates/tpl_man_core.h"
#include "ui/grids/ndbgrids.h"

#include <QBoxLayout>
#include <QPushButton>

TNQuery *ManQuery(QObject *owner, const char *name, const QString &sql)
{
    return ManNamed(new TNQuery(nullptr, sql, owner), name);
}

TNField *ManField(TNQuery *query, const char *name, TNFieldType type, int size,
                  const QString &label, const char *origin)
{
    TNField *field = query->AddField(QLatin1String(name), type, size);
    field->SetDisplayLabel(label);
    if (origin)
        field->SetOrigin(QLatin1String(origin));
    return field;
}

QPushButton *ManPushButton(QBoxLayout *box, QWidget *parent, const char *name,
                           const QString &caption, QObject *context, std::function<void()> onClick)
{
    auto *button = ManNamed(new QPushButton(caption, parent), name);
    // Without a focus policy a click leaves the focus in the current edit, so that edit's exit
    // handling does not run.
    button->setFocusPolicy(Qt::NoFocus);
    QObject::connect(button, &QPushButton::clicked, context,
                     ManButtonAction(button, std::move(onClick)));
    box->addWidget(button);
    return button;
}

bool IsMarkColumn(const TNDBGrid *grid, const QModelIndex &index)
{
    // A column without a field counts as unmarked. Case is ignored, so "Sel" matches too.
    const TNField *field = grid->ColumnField(index.column());
    return field && field->FieldName().compare(QLatin1String("SEL"), Qt::CaseInsensitive) == 0;
}

void ReopenAtKey(TNQuery &query, const QString &keyField)
{
    // The key is read before Close drops the rows. A closed or empty query yields an invalid key,
    // and the Locate is then skipped.
    const QVariant key =
        query.Active() && !query.IsEmpty() ? query.FieldByName(keyField)->Value() : QVariant();
    query.Close();
    query.Open();
    if (key.isValid())
        query.Locate(keyField, key);
}

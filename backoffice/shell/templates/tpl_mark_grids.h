#pragma once

#include "core/db/nfield.h"

#include <QString>

#include <functional>

class QBoxLayout;
class QModelIndex;
class QObject;
class QPushButton;
class QWidget;
class TNDBGrid;
class TNQuery;

// The set-up of the forms' queries and fields, and of the forms that mark rows of selection grids
// ("[X]" in a "SEL" column) and run an action on the marked ones.

// A query of `owner`'s with its statement, named `name` for tests.
TNQuery *ManQuery(QObject *owner, const char *name, const QString &sql);
// Adds the field `name` to `query`, shown under `label`; `origin` names its table column
// ("TABLE.COLUMN") for lookups and filters.
TNField *ManField(TNQuery *query, const char *name, TNFieldType type, int size,
                  const QString &label, const char *origin = nullptr);
// A push button of `parent` in `box` that never takes the focus; a click runs `onClick` while
// `context` lives.
QPushButton *ManPushButton(QBoxLayout *box, QWidget *parent, const char *name,
                           const QString &caption, QObject *context, std::function<void()> onClick);
// Whether `index` of `grid` lies in its mark column "SEL".
bool IsMarkColumn(const TNDBGrid *grid, const QModelIndex &index);
// Closes and opens `query` again, back on the row whose `keyField` it was on.
void ReopenAtKey(TNQuery &query, const QString &keyField);

#pragma once

#include <QString>
#include <QStringList>

#include <exception>

class QWidget;
class TNQuery;
class TNSession;

// A save the database refused for the values it was given (SQLSTATE class 22: too long, out of
// range, not of the column's type; class 23: unique, not null, foreign key, check) is the user's
// to mend: the message names the field (its edit focused) or, where no edit shows the column,
// the record. Any other error is left to the caller.
bool IsSaveRefusal(std::exception_ptr error);

// Shows the refusal of `error` as a validation failure of `form` and aborts silently; returns
// when `error` is no refusal. `record` is the dataset whose fields the edits show (may be null);
// `session` answers which columns a refused constraint covers.
void FailOnSaveRefusal(QWidget *form, const TNQuery *record, TNSession *session,
                       std::exception_ptr error, const QString &header);

// The columns of constraint (or unique index) `name` of `table`, in the constraint's order.
QStringList ConstraintColumns(TNSession &session, const QString &schema, const QString &table,
                              const QString &name);

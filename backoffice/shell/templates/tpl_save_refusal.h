#pragma once

#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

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

// Applies, in a transaction of its own, the change of `row` just posted (its AfterPost), for the
// grids that store each row at once. A refusal of the database for the row's values puts the row
// back as typed, an insert still inserting and an edit still editing, and shows the refusal
// (FailOnSaveRefusal); any other error is raised as it is.
void ApplyPostedRow(QWidget *form, TNQuery &row, const QString &header);
// Applies the deletion of `row` just made (its AfterDelete); refused by the database, the row
// comes back as it was, current again, and `message` is shown.
void ApplyDeletedRow(TNQuery &row, const QString &message, const QString &header);
// Runs `write`, statements a form sends on its own; a refusal of the database for the values
// written is shown as FailOnSaveRefusal shows it, naming the fields of `record` (may be null)
// where the refusal names their columns. Any other error is raised as it is.
void WriteOrRefuse(QWidget *form, const TNQuery *record, TNSession &session,
                   const std::function<void()> &write, const QString &header);

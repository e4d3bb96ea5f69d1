#pragma once

#include <QString>

class TNField;

// The field's display text (or plain text) aligned in its display width by its alignment: the
// column text of character reports.
QString FieldText(const TNField &field, bool useDisplayText);
// Whether the field's dataset is in edit or insert state.
bool IsFieldEditing(const TNField &field);

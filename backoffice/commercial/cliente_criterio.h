#pragma once

#include <QString>

class TNDBSelection;
class TNKeyEdit;
class TTPLDataForm;

// A customer code typed into a criterion's code edit: checked by its lookup narrowed to that one
// customer, then added to the criterion's list.
class TClienteCriterio
{
public:
    // What the lookup's SQL request appends while a code is checked; empty otherwise.
    QString Restricao() const;
    // Checks the code in `edit` (nothing for an empty edit) and adds it to `list`.
    void Validar(TTPLDataForm &form, TNKeyEdit *edit, TNDBSelection *list);

private:
    QString FCodigo; // the code being checked ("NULL" when not a number), empty otherwise
};

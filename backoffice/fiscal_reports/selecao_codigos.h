#pragma once

#include <QString>

class QWidget;
class TNDBSelection;
class TNKeyEdit;
class TNKeyProvider;
class TNPanel;
class TNTagEdit;
class TTPLDataForm;

// The object names of a selection screen's code choice: the "T"/"S" choice, the panel below it,
// its code edit and the list of the codes picked.
struct TSelecaoCodigosNomes
{
    const char *Choice, *Panel, *Edit, *List;
};

// How the code edit of a code choice takes its codes.
struct TSelecaoCodigosRegras
{
    int ListHeight = 0;     // the list's minimum height
    bool Digits = false;    // the edit takes digits only
    bool Unchecked = false; // a code the lookup does not know goes to the list as typed
};

// Adds to `parent`'s layout the choice captioned `caption` (a change reaches the form's
// ControlChanged) and the panel with the code edit on `lookup` above the list. A code left in the
// edit is checked by the lookup and added to the list; with `Unchecked`, a code the lookup does
// not find is added as code, "0" and no name, and the edit emptied.
void AddSelecaoCodigos(TTPLDataForm *form, QWidget *parent, const QString &caption,
                       const TSelecaoCodigosNomes &names, TNKeyProvider *lookup,
                       const TSelecaoCodigosRegras &rules, TNTagEdit *&choice, TNPanel *&panel,
                       TNKeyEdit *&edit, TNDBSelection *&list);

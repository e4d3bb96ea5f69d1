#pragma once

#include <QString>
#include <QStringList>

class QWidget;
class TNDBSelection;
class TNKeyEdit;
class TNKeyProvider;
class TNPanel;
class TNQuery;
class TNTagEdit;
class TNTagProvider;
class TTPLDataForm;

// One criterion of the promotion selection and association forms: a choice on a tag list and,
// shown while the choice asks for codes, a code edit with its lookup and the list of the codes
// picked (each checked by the lookup on leaving the edit and then added).
struct TPromocaoCriterio
{
    TNTagEdit *Choice = nullptr;
    TNPanel *Panel = nullptr;
    TNKeyEdit *Edit = nullptr;
    TNDBSelection *List = nullptr;

    QString Value() const;
    // Shows the code panel, or hides it and empties the code edit (the list keeps its rows).
    void SetShown(bool shown);
};

// A lookup query: `sql` with one field per "TABLE.FIELD=Label" entry of `fields` ("NAME=Label"
// for a computed column; integer when the label ends with "#"), and its key provider (key lines
// `keys`, search and info fields, browse caption).
TNKeyProvider *PromocaoLookup(TTPLDataForm *form, const char *name, const QString &sql,
                              const QStringList &fields, const QStringList &keys,
                              const char *search, const char *info, const QString &caption);

// Adds the criterion's widgets to `content`'s layout: the choice labelled `caption` (one
// upper-case letter), the panel with `editCaption`, the code edit (`maxLength`, digits only
// when `digits`) and the list (values quoted when `quote`).
void AddPromocaoCriterio(TTPLDataForm *form, QWidget *content, TPromocaoCriterio &criterio,
                         const char *name, TNTagProvider *tags, const QString &caption,
                         TNKeyProvider *lookup, int maxLength, bool digits, bool quote);

class TNSession;
class TNStoredProc;

// Runs `proc` and commits, in a transaction of its own unless one is open; rolls back and
// raises again on its error.
void ExecProcCommitted(TNSession &session, TNStoredProc &proc);

#pragma once

#include <QMargins>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class QObject;
class QWidget;
class TNCustomEditBtn;
class TNDBGrid;
class TNDBSelection;
class TNKeyEdit;
class TNKeyProvider;
class TNPanel;
class TNQuery;
class TNTagEdit;
class TNTagProvider;
class TTPLDataForm;

// One criterion of a filter: a choice on a tag list (all / the chosen / ...) and, shown while
// the choice asks for codes, a code edit with its lookup and the list of the codes picked (each
// checked on leaving the edit and then added).
struct TTPLCriterion
{
    TNTagEdit *Choice = nullptr;
    TNPanel *Panel = nullptr;
    TNKeyEdit *Edit = nullptr;
    TNDBSelection *List = nullptr;

    // The choice's letter.
    QString Value() const;
    bool Is(const char *letter) const;
    // Shows the code panel, or hides it and empties the code edit (the list keeps its rows).
    void SetShown(bool shown);
    // The list emptied, the choice on "T" and the panel hidden.
    void Reset();
    // Checks the typed code (the lookup's own check, or `notFound` when given), then adds it to
    // the list; nothing for an empty edit.
    void AddTyped(TTPLDataForm *form, const QString &notFound = QString());

    // " AND column IN (v1,v2)" (NOT IN when `exclude`), the values through the quoting helper:
    // for statements that take the filter as text.
    QString InClause(const QString &column, bool exclude = false) const;
    // The same with each value a parameter `<prefix><n>` added to `params`; empty for an empty
    // list.
    QString BoundInClause(const QString &column, const QString &prefix, QVariantMap &params,
                          bool exclude = false) const;
};

// The lookup "name" of a code edit on `query`: its key lines, search and info fields and browse
// caption.
TNKeyProvider *ManLookup(QObject *owner, const char *name, TNQuery *query, const QStringList &keys,
                         const QString &search, const QString &info, const QString &caption);

// How a criterion's code edit filters its keys.
enum class TTPLCriterionKeys { Any, Digits, Upper };

// What a criterion is built from: object names, captions, the lookup and the code edit's rules.
struct TTPLCriterionSetup
{
    const char *Choice, *Panel, *Edit, *List; // object names
    QString Caption;                          // above the choice; no label when empty
    QString ListCaption;                      // above the code edit; no label when empty
    const char *ListLabel = "";               // the list caption's object name
    TNTagProvider *Tags = nullptr;
    TNKeyProvider *Lookup = nullptr;
    int MaxLength = 0; // 0: no limit
    TTPLCriterionKeys Keys = TTPLCriterionKeys::Any;
    bool Quote = false;  // the list's values are quoted in SQL
    QString NotFound;    // the message of an unknown code; empty: the lookup's own check
    int ListHeight = 80; // the list's minimum height; 0: its own
    QMargins Margins{-1, -1, -1, -1}; // the panel's; negative: the style's
    bool Flat = false;                // the panel without gradient and bevel
};

// The panel `setup.Panel` of a criterion's codes, added to `parent`'s layout: the list caption,
// `edit` (browse, info and exit on the form, the key rule and length; its lookup set by the
// caller) and `list` below it.
TNPanel *ManCriterionPanel(TTPLDataForm *form, QWidget *parent, const TTPLCriterionSetup &setup,
                           TNCustomEditBtn *edit, QWidget *list);

// The code-and-list panel of the selection screens: the criterion panel `name` (flat, without
// margins) with the caption `labelName`, the key edit `editName` and the selection list
// `listName`, both on `lookup`; no choice.
struct TTPLKeyListPanel
{
    TNPanel *Panel = nullptr;
    TNKeyEdit *Edit = nullptr;
    TNDBSelection *List = nullptr;
};
TTPLKeyListPanel ManKeyListPanel(TTPLDataForm *form, QWidget *parent, const char *name,
                                 const char *labelName, const QString &caption,
                                 const char *editName, const char *listName, TNKeyProvider *lookup);

// A criterion's list kept in a table (the rows of a session work table, say): a grid on `rows`
// for ManCriterionPanel; Delete on it runs `remove` for the current row, when given.
TNDBGrid *ManCriterionRows(QWidget *parent, TNQuery *rows, std::function<void()> remove);

// Adds the criterion's widgets to `parent`'s layout: the choice (one upper-case letter; a change
// reaches the form's ControlChanged), the panel with the code edit and the list.
void ManCriterion(TTPLDataForm *form, QWidget *parent, TTPLCriterion &criterion,
                  const TTPLCriterionSetup &setup);

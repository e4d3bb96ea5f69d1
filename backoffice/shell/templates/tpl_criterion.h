#pragma once

#include <QByteArray>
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

// How the letter of a key-list choice is checked.
enum class TTPLChoiceCheck {
    Force,        // upper case, checked on leaving, never empty (the form's SetupLetterTagEdit)
    Lenient,      // upper case, checked on leaving, may be left empty
    Letters,      // letters only, checked by the edit; no exit rule of the form
    ForceLetters, // letters only, never empty; no exit rule of the form
};

// Adds to `parent`'s layout the caption `caption` (object name `labelName`) and the one-letter
// tag edit `name` on `tags` (when given): its length, key filter, check, tag list and tag info.
TNTagEdit *ManChoiceEdit(TTPLDataForm *form, QWidget *parent, const char *labelName,
                         const QString &caption, const char *name, TNTagProvider *tags,
                         TTPLChoiceCheck check = TTPLChoiceCheck::Force);
// The same, each change of its text reaching the form's ControlChanged (TPLControlChange).
TNTagEdit *ManNotifyingChoiceEdit(TTPLDataForm *form, QWidget *parent, const char *labelName,
                                  const QString &caption, const char *name, TNTagProvider *tags,
                                  TTPLChoiceCheck check = TTPLChoiceCheck::Force);

// How the key-list panel follows its choice: collapsed to a line and disabled, or hidden.
enum class TTPLChoicePanel { Collapse, Hide };
// What leaving "S" empties: nothing, the code edit or the list.
enum class TTPLChoiceClears { Nothing, Edit, List };

// The object names and captions of a key-list choice, in the order they stand on the screen: the
// choice's caption, the choice, the key-list panel, the list's caption, the code edit, the list.
struct TTPLKeyListChoiceNames
{
    QByteArray Label; // empty: a caption without a name
    QString Caption;
    QByteArray Choice, Panel, ListLabel;
    QString ListCaption;
    QByteArray Edit, List;
};

// Which captions of a key-list choice carry an object name.
enum class TTPLChoiceLabels { Both, Choice, None };

// The names on the usual scheme from `stem`: the caption "LBL_TIPO_SELECAO_<stem>", the choice
// "EDT_TIPO_SELECAO_<stem>", the panel "PNL_<stem>", the list's caption "LBL_<stem>", the code
// edit "EDT_<stem>" and the list "DBS_<stem>"; `labels` says which captions keep their names.
TTPLKeyListChoiceNames KeyListChoiceNames(const char *stem, const QString &caption,
                                          const QString &listCaption,
                                          TTPLChoiceLabels labels = TTPLChoiceLabels::Both);

// A selection screen's "all / selected" choice over a key list: the caption and the choice (in
// `ChoiceParent`, else in the list's parent), then the key-list panel on `Lookup`.
struct TTPLKeyListChoiceSetup
{
    TTPLKeyListChoiceNames Names;
    TNKeyProvider *Lookup = nullptr;
    TNTagProvider *Tags = nullptr;   // nullptr: given to Init
    QWidget *ChoiceParent = nullptr; // nullptr: the parent of the list
    TTPLChoiceCheck Check = TTPLChoiceCheck::Force;
    QString Initial = QStringLiteral("T"); // the choice set by Init
    int MaxLength = 0;                     // the code edit's; 0: no limit
    TTPLCriterionKeys Keys = TTPLCriterionKeys::Digits;
    bool Quote = false;         // the list's values are quoted in SQL
    bool ConfirmDelete = false; // Delete on the list asks first
    bool Refresh = false;       // the code edit's browse reopens the lookup first
    int ListHeight = 0;         // the list's minimum height; 0: its own
    TTPLChoicePanel Shows = TTPLChoicePanel::Collapse;
    TTPLChoiceClears Clears = TTPLChoiceClears::Edit;
    bool ClearOnSelect = false; // choosing "S" empties the list
    bool SkipUnchanged = false; // Show leaves a panel alone that already is as the choice asks
    QString None;               // the message of "S" with an empty list; empty: no check
    // Runs on a change of the choice in place of the form's ControlChanged.
    std::function<void()> OnChange;
};

// The choice, its key-list panel and their rules, as ManKeyListChoice built them.
struct TTPLKeyListChoice : TTPLCriterion
{
    TTPLKeyListChoiceSetup Setup;

    // The choice is "S".
    bool Chosen() const;
    // The tag list (when given), the list emptied, the choice on its first letter, the panel shown
    // or not.
    void Init(TNTagProvider *tags = nullptr);
    // The panel as the choice asks, emptying what the setup names.
    void Show();
    // The choice checked as a tag that cannot be empty.
    void CheckChoice(TTPLDataForm *form) const;
    // "S" with an empty list fails with the setup's message (nothing without one).
    void CheckList() const;
    void Validate(TTPLDataForm *form) const;
};

// The key-list panel of `setup` on `parent`, without the choice: ManKeyListPanel with the code
// edit's rule, length and browse, the list's quoting, Delete and height as the setup says; the
// code edit adds each code it checks to the list (TTPLCriterion::AddTyped).
TTPLKeyListPanel ManKeyListPanel(TTPLDataForm *form, QWidget *parent,
                                 const TTPLKeyListChoiceSetup &setup);

// Builds `choice` on `parent`: the caption and the choice, then the key-list panel of the setup
// (ManKeyListPanel above).
// A change of the choice shows the panel, then reaches the form's ControlChanged (or `OnChange`).
void ManKeyListChoice(TTPLDataForm *form, QWidget *parent, TTPLKeyListChoice &choice,
                      const TTPLKeyListChoiceSetup &setup);

// A criterion's list kept in a table (the rows of a session work table, say): a grid on `rows`
// for ManCriterionPanel; Delete on it runs `remove` for the current row, when given.
TNDBGrid *ManCriterionRows(QWidget *parent, TNQuery *rows, std::function<void()> remove);

// Adds the criterion's widgets to `parent`'s layout: the choice (one upper-case letter; a change
// reaches the form's ControlChanged), the panel with the code edit and the list.
void ManCriterion(TTPLDataForm *form, QWidget *parent, TTPLCriterion &criterion,
                  const TTPLCriterionSetup &setup);

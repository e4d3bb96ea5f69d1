#pragma once

#include "shell/modules/dm_usrlog.h"
#include "shell/templates/tpl_handler_scope.h"
#include "ui/graphics/nextctrls.h"

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include <functional>

class QHBoxLayout;
class QLabel;
class QMargins;
class QTabWidget;
class QVBoxLayout;
class TNKeyDBEdit;
class TNKeyEdit;
class TNKeyProvider;
class TNLineEdit;
class TNQuery;
class TNSpeedButton;
class TTPLDataForm;
class QWidget;

// Settings of a maintenance form, set by descendants in their create handler.
struct TTPLManSettings
{
    bool UnitScoped = false;   // set before the inherited create handler
    quint8 AutoKeyMode = 1;    // 0 typed by the user, 1 GenerateKey, 2 ValidateCustomKey
    bool CheckDigit = false;   // the generated key ends in a check digit
    quint8 PermissionMask = 7; // bit 0 New, bit 1 Edit, bit 2 Delete
    int ScrollStep = 8;        // PageUp/PageDown distance in pixels
    bool ApplyOnEnter = true;  // Enter leaving the record applies while editing or inserting
    bool ConfirmApply = true;  // the apply action asks SConfirmCommit
    QString KeyFilter;         // pi_Filter handed to PSYS_MAX_ID
};

// Messages of a maintenance form, loaded from the form's own message table.
struct TTPLManTexts
{
    QString SConfirmHeader, SInsert, SEdit, SBrowse, SSearch, SCannotDelete, SEmpty, SConfirmCancel,
        SConfirmDelete, SConfirmCommit, SSeqError;
    QString CancelHeader; // header of SConfirmCancel
    QString EmptyHeader;  // header of SEmpty
};

// Enabled state of the record buttons for the dataset's state and the permission mask.
struct TTPLManButtons
{
    bool Search = false, New = false, Edit = false, Delete = false, Cancel = false, Apply = false;
};

// The hooks the maintenance core calls on its form; the form's virtual operations implement
// them, so that descendants' overrides take effect.
class TTPLManHost
{
public:
    virtual ~TTPLManHost() = default;
    virtual void CheckRecordExists() = 0;
    virtual void ExecuteAction(quint8 action) = 0;
    virtual void OpenEmpty(bool force) = 0;
    virtual void CloseRecord() = 0;
    virtual void CloseDetails() = 0;
    virtual void SetMode(quint8 mode) = 0;
    virtual bool FillAuditInfo(TArchLogInfo &info) = 0;
    virtual bool GenerateKey(QString &key, QString &checkDigit) = 0;

protected:
    friend class TTPLManCore;
    // The form's checks of the apply action, before its question.
    virtual void ManApplyChecks() = 0;
    // A custom key (auto-key mode 2); false aborts the post.
    virtual bool ManValidateCustomKey() { return true; }
    // An insert is about to be applied (details receive the master key).
    virtual void ManInsertApplying() {}
    // A row was inserted: the unit field is filled as the form's rules say.
    virtual void ManFillUnit() = 0;
};

// The record life cycle shared by the maintenance templates: actions, the key and the
// existence check, the one-transaction apply, delete, the audit and the dataset events.
class TTPLManCore
{
public:
    TTPLManCore(TTPLDataForm &form, TTPLManHost &host);

    // Binds the dataset events of the record query; `keys` describes its key (key 0). The
    // query's state changes run `stateChange` when given, else DataSourceStateChange. The
    // handlers are this core's: they end with it.
    void Bind(TNQuery &query, TNKeyProvider &keys, std::function<void()> stateChange = {});
    // A record query whose key is not described by a provider: the audit key text comes from
    // AuditKeyText, and no key is generated or checked.
    void Bind(TNQuery &query, std::function<void()> stateChange = {});
    // Adds `handler` to the bound query's `event`, run after (Before: before) what is there
    // already, while this core lives; a handler that calls into a descendant form is guarded by
    // that form's own scope.
    void After(std::function<void(TNQuery &)> TNQuery::*event,
               std::function<void(TNQuery &)> handler);
    void Before(std::function<void(TNQuery &)> TNQuery::*event,
                std::function<void(TNQuery &)> handler);
    // The scope of the handlers this core and its template install: they end with the core, a
    // member of the template.
    TTPLHandlerScope &Handlers() { return m_handlers; }

    TTPLManSettings Settings;
    TTPLManTexts Texts;
    QList<TNQuery *> ApplyList; // the record query first, then the details
    QStringList PreSQL, PostSQL;
    // The key text of the audit after a post, when the record's key 0 is not used.
    std::function<QString()> AuditKeyText;

    // Run-time state.
    quint8 ActionCode = 0;
    bool HasRecord = false;
    bool ApplyError = false;
    bool SingleUnit = false;
    bool Editing = false;
    bool Inserting = false;
    QString RememberedKey;

    int GetState() const; // 0 inactive, 1 browse, 2 edit, 3 insert (IsPendingInsert)
    bool IsEditing() const;
    TTPLManButtons Buttons() const;
    QString KeyTable() const;
    QString KeyField() const;

    void ExecuteAction(quint8 action);
    void CheckRecordExists();
    void OpenEmpty(bool force);
    void CloseRecord();
    void CloseDetails();
    bool GenerateKey(QString &key, QString &checkDigit);
    bool WriteAudit(quint8 kind, const QString &keyText);
    // Close request: true when the form may close; otherwise back to search or cancel.
    bool QueryClose();
    // The mode of the record query's state (state-change handler).
    void DataSourceStateChange();
    // Yes/No question with No as default; No refocuses the form's focused control.
    bool Confirm(const QString &text, const QString &header);
    void RefocusForm();

private:
    void beforePost();
    void afterPost();
    void afterDelete();
    void afterCancel();
    void afterInsert();

    TTPLDataForm &m_form;
    TTPLManHost &m_host;
    TTPLHandlerScope m_handlers;
    TNQuery *m_query = nullptr;
    TNKeyProvider *m_keys = nullptr;
    bool m_postingInsert = false;
};

// A focusable strip (search strip, status strip): entering it by the keyboard fires OnEnter.
class TTPLFocusStrip : public TNPanel
{
public:
    explicit TTPLFocusStrip(QWidget *parent = nullptr);
    std::function<void()> OnEnter;

protected:
    void focusInEvent(QFocusEvent *event) override;
};

// The scroll box of a record panel: a client widget with a vertical layout; the scroll keys are
// the form's (HandleScrollKey), the box does not scroll by them itself.
class TTPLScrollBox : public QScrollArea
{
public:
    explicit TTPLScrollBox(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The scroll keys of a record scroll box: PageUp/PageDown move `box` by `step` pixels; true
// when the key is Ctrl+Home (the form scrolls to the top). Nothing without a box.
bool ManScrollKey(QScrollArea *box, int key, Qt::KeyboardModifiers shift, int step);

// Sets up the unit key edits of the maintenance templates: provider, hint, TPL handlers.
void SetupManUnitEdit(TTPLDataForm &form, TNLineEdit &edit, TNKeyProvider *provider);
// The user-unit lookup query's fields, titled, with the origins its key provider searches by.
void AddUnitLookupFields(TNQuery &qa);
// The unit lookup of the maintenance templates: FQA_ under `keyUnit`, parameter and filter.
void SetupManKeyUnit(TTPLDataForm &form, TNKeyProvider &keyUnit, TNQuery &qa);
// The lookup's own restriction of SetupManKeyUnit: the units the form's user reaches.
void ManKeyUnitSQL(TTPLDataForm &form, QString &sql);
// The code edit `editName` of a search panel under its caption `labelName`, on `lookup`: its
// button browses the lookup (refreshed), the info key shows the code's record.
TNKeyEdit *ManSearchKeyEdit(TTPLDataForm &form, TNPanel *search, const char *labelName,
                            const QString &caption, const char *editName, TNKeyProvider *lookup);
// Moves `child` to the end of its parent's layout and focus chain.
void MoveToEnd(QWidget *child);
bool IsEnterKey(int key);
// A row being inserted, or one whose insert is still pending: a refused apply brings it back in
// edit state with its cached insert kept. Templates and forms treat both as an insert.
bool IsPendingInsert(const TNQuery &query);
// After a delete the database refused: the cached changes of `applyList` (and of `record`)
// undone and `record` back on the row it tried to delete, whatever reached it (a search, an
// insert or edit just saved); never a reopen on the last search's parameters.
void RestoreRefusedDelete(TNQuery &record, const QList<TNQuery *> &applyList);

// The pages of a record page control.
int LastVisiblePage(const QTabWidget *pages);
// The previous or next visible page (nothing at the first or last one).
void SelectVisiblePage(QTabWidget *pages, bool forward);
// The scroll box of the active page.
QScrollArea *ActivePageScrollBox(const QTabWidget *pages);
// What leaving a page's scroll box does: on the last visible page Enter applies when `canApply`
// (the form's conditions: editing, no page change under way), else with a single visible page
// the page's first edit is focused again; on another page Enter moves to the next page.
enum class TTPLPageExit { None, Apply, Refocus, NextPage };
TTPLPageExit PageExitStep(const QTabWidget *pages, bool enter, bool canApply);

template <class T> T *ManNamed(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}
// A flat panel without bevel (the layout panels of the templates).
TNPanel *ManPanel(QWidget *parent, const char *name);
QLabel *ManLabel(QWidget *parent, const char *name, const QString &text);
// The search panel "FSearchPanel" of the record templates with its column `layout`: its rows at
// the top, in their own heights.
TNPanel *ManSearchPanel(QWidget *parent, QVBoxLayout *&layout);

// A button of the button bar (its layout): flat, never focused, clicks run `onClick` when given,
// as ManButtonAction.
TNSpeedButton *ManButton(TNPanel *bar, const char *name, const QString &caption,
                         std::function<void()> onClick);
// `onClick` as the action of `button`, which takes no focus: the field the user is in stays
// entered, and a check of the action that fails leaves it without its own check
// (TNFormActionScope), so that one click shows one message.
std::function<void()> ManButtonAction(QWidget *button, std::function<void()> onClick);

// The button bar "FButtonsPanel": a panel of fixed height with a row layout for ManButton.
TNPanel *ManButtonsPanel(QWidget *parent);

// The header of the detail templates: image, info and value panels side by side in a disabled
// container.
struct TTPLManHeader
{
    TNPanel *Container = nullptr; // FHeaderConteinerPanel
    QLabel *Image = nullptr;      // FImage
    TNPanel *Info = nullptr;      // FHeaderInfoPanel
    TNPanel *Value = nullptr;     // FHeaderValuePanel
};
TTPLManHeader ManHeaderPanel(QWidget *parent);
// A line of the master in a detail header: `caption` under the previous captions in `info` and,
// beside it in `value`, the empty value label `name`, returned. The first line lays both panels
// out in columns.
QLabel *ManHeaderLine(TNPanel *info, TNPanel *value, const QString &caption, const char *name);

// Fills `panel` with the status caption "FStatusLabel" and the value "FStatusValueLabel" in a
// row with `margins`.
void ManStatusLabels(TNPanel *panel, const QMargins &margins, QLabel *&label, QLabel *&value);
// The focusable status strip "FStatusPanel" of the record templates; entering it runs `onEnter`.
TTPLFocusStrip *ManStatusStrip(QWidget *parent, QLabel *&label, QLabel *&value,
                               std::function<void()> onEnter);

// The record scroll box "FManScrollBox" (its client "FManScrollBoxClient").
TTPLScrollBox *ManRecordScrollBox(QWidget *parent);

// A unit row added to `parent`'s layout: a flat panel with the caption label and the unit edit,
// set up by SetupManUnitEdit (after `editMask`, when given).
struct TTPLUnitRow
{
    const char *Panel, *Label, *Edit; // object names
};
inline constexpr TTPLUnitRow kSearchUnitRow{"FUnitPanel", "FUnitLabel", "FEditUnit"};
inline constexpr TTPLUnitRow kManUnitRow{"FManUnitPanel", "FManUnitLabel", "FManEditUnit"};
TNKeyEdit *ManSearchUnitRow(TTPLDataForm &form, QWidget *parent, const TTPLUnitRow &names,
                            const QString &caption, const QString &editMask,
                            TNKeyProvider *provider, TNPanel *&panel, QLabel *&label);
TNKeyDBEdit *ManRecordUnitRow(TTPLDataForm &form, QWidget *parent, const TTPLUnitRow &names,
                              const QString &caption, TNKeyProvider *provider, TNPanel *&panel,
                              QLabel *&label);

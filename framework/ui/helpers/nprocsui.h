#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "ui/forms/nforms.h"

#include <type_traits>

class QAction;
class QMenuBar;
class QTabWidget;
class QWidget;
class TNForm;

// Helpers that query and fill controls and forms. An "edit" is a QLineEdit, QPlainTextEdit or
// QTextEdit; a data-aware edit is a framework edit bound to a dataset field. "Tab order" of a
// parent is every widget below it in the order of its window's focus chain.

// The application's main form, set once by the program (nullptr until then); MainNForm gives it
// only when it is a framework form.
void SetMainForm(QWidget *form);
QWidget *MainForm();
TNForm *MainNForm();

QList<QWidget *> TabOrderList(QWidget *parent);
bool IsEdit(const QWidget *control);

// Visible, with a parent that is enabled and visible.
bool IsControlUsable(const QWidget *control);
// When the control can take the focus: focuses it if its window is visible and enabled, otherwise
// makes it the control its form focuses when shown. False when it cannot (or on any error).
bool TrySetFocus(QWidget *control);
// TrySetFocus on the first edit of the parent's tab order that can take the focus.
bool FocusFirstEdit(QWidget *parent);
// The widget of the parent's tab order that has the focus, or nullptr.
QWidget *FocusedChild(QWidget *parent);
// Lets a borderless form be moved by dragging any point: drops the mouse grab and hands the move
// to the window system.
void StartFormDrag(QWidget *form);
// Asks the window system for a drop shadow under the window.
void AddDropShadow(QWidget *window);
// The panel fills its parent's client area less `margin` on every side.
void InsetPanel(QWidget *panel, int margin);
// Text widths of the panel's labels plus the widths of its other non-focusable children; plus
// `margin` when the sum is positive.
int PanelContentWidth(QWidget *panel, int margin);
void SetChildrenVisible(QWidget *panel, bool visible);
// QWidget::setVisible, except that a widget not hidden whose parent is not shown yet is left to
// show with it: it is not polished, nor its layout run at a size it does not have yet.
void SetShown(QWidget *widget, bool visible);
int VisiblePageCount(const QTabWidget *pageControl);

// Collapse: each panel higher than 1 pixel keeps its height in its Tag, becomes 1 pixel high and
// disabled. Restore: each panel whose Tag is above 1 gets that height back and is enabled.
void CollapsePanels(const QList<QWidget *> &panels);
void RestorePanels(const QList<QWidget *> &panels);
// Restores (expand) or collapses the panels; collapsing with clearOnCollapse clears their edits.
void ExpandPanels(const QList<QWidget *> &panels, bool expand, bool clearOnCollapse);

void EnableEdits(const QList<QWidget *> &controls, bool enabled);
// Clears every edit of the parent's tab order whose objectName is not in `except` (case
// ignored).
void ClearEdits(QWidget *parent, const QStringList &except = {});
// The data field of a data-aware edit; empty for other widgets.
QString DataFieldOf(const QWidget *control);
// Fills `list` with the data-aware edits of the scroll box's tab order bound to one of
// `fieldNames` (trimmed, case ignored); true when any.
bool FindFieldEdits(QWidget *scrollBox, QList<QWidget *> &list, const QStringList &fieldNames);
void SetFieldEditsEnabled(QWidget *scrollBox, bool enabled, const QStringList &fieldNames);
// `fieldNames` is a ","-list; the first name is left out when skipFirst.
void EnableFieldEdits(const QString &fieldNames, QWidget *scrollBox, bool enabled, bool skipFirst);

// The form's main menu: a QMainWindow's menu bar, else the form's own QMenuBar child.
QMenuBar *FormMainMenu(const QWidget *form);
// A menu item's caption with every "&" removed.
QString MenuCaption(const QAction *item);
bool HasEnabledMenuItems(const QWidget *form);

// A memo's whole text (line breaks CR LF), an edit's text, a tag selection's checked indexes
// ("0, 2"); empty for anything else.
QString GetControlValue(const QWidget *control);
// The inverse; for a memo every LF LF pair becomes one line break first.
void SetControlValue(QWidget *control, const QString &value);

// Creates a form of class T with `owner` and, for a framework form, runs its AfterConstruction;
// the form is freed when that throws.
template <class T> T *NewForm(QWidget *owner = nullptr)
{
    static_assert(std::is_base_of_v<QWidget, T>);
    T *form = new T(owner);
    if constexpr (std::is_base_of_v<TNForm, T>) {
        try {
            form->AfterConstruction();
        } catch (...) {
            delete form;
            throw;
        }
    }
    return form;
}

int ShowModalFormOf(QWidget *form);
// Creates the form (no owner), shows it modally, frees it and clears `reference`; returns its
// modal result.
template <class T> int ShowModalForm(T *&reference)
{
    static_assert(std::is_base_of_v<QWidget, T>);
    reference = NewForm<T>(nullptr);
    int result = 0;
    try {
        result = ShowModalFormOf(reference);
    } catch (...) {
        delete reference;
        reference = nullptr;
        throw;
    }
    delete reference;
    reference = nullptr;
    return result;
}

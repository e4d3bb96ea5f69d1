/*
 * Free functions that find, fill, focus, show and collapse the controls of a form. Searches below
 * a parent mainly go through TabOrderList, which walks Qt's focus chain, and then filter by widget
 * kind, object name or bound data field. Collapsing keeps its state on the panels themselves, in
 * the Tag and in dynamic properties, so RestorePanels needs only the same panels to undo it. The
 * one variable shared between calls is the main form pointer.
 */
#include "ui/helpers/nprocsui.h"

#include "core/common/nprocs.h"
#include "core/validation/ntagprovider.h" // the tag selection header needs the complete provider
#include "ui/edits/ndbctrls.h"
#include "ui/edits/nfloatedit.h"
#include "ui/forms/modalpresenter.h"
#include "ui/forms/nforms.h"
#include "ui/graphics/nuiclasses.h"
#include "ui/grids/ntagselection.h"

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTextEdit>
#include <QWindow>

namespace {

// A QPointer turns null when the form is destroyed, so MainForm then gives nullptr and not a
// dangling pointer.
QPointer<QWidget> mainForm;

// Height constraints a collapsed panel had, restored with its height.
constexpr char CollapsedMin[] = "zemoraCollapsedMinHeight";
constexpr char CollapsedMax[] = "zemoraCollapsedMaxHeight";
// Set only when collapsing did the hiding, so that restoring does not show a panel that was
// already hidden.
constexpr char CollapsedHid[] = "zemoraCollapsedHid";

QString upperTrimmed(const QString &text)
{
    return Trim(text).toUpper();
}

// isVisibleTo tells whether the control will show once its window does, so a control on a form not
// yet shown can still pass. The window itself is accepted without that test.
bool canFocus(const QWidget *control)
{
    if (!control || control->focusPolicy() == Qt::NoFocus || !control->isEnabled())
        return false;
    const QWidget *window = control->window();
    return control == window || control->isVisibleTo(window);
}

} // namespace

void SetMainForm(QWidget *form)
{
    mainForm = form;
}

QWidget *MainForm()
{
    return mainForm.data();
}

TNForm *MainNForm()
{
    return dynamic_cast<TNForm *>(mainForm.data());
}

QList<QWidget *> TabOrderList(QWidget *parent)
{
    QList<QWidget *> list;
    if (!parent)
        return list;
    // The focus chain is a ring through the whole window: the walk ends on coming back to the
    // parent, and widgets outside the parent are passed over.
    for (QWidget *w = parent->nextInFocusChain(); w && w != parent; w = w->nextInFocusChain())
        if (parent->isAncestorOf(w))
            list.append(w);
    return list;
}

bool IsEdit(const QWidget *control)
{
    return qobject_cast<const QLineEdit *>(control) ||
           qobject_cast<const QPlainTextEdit *>(control) ||
           qobject_cast<const QTextEdit *>(control);
}

bool IsControlUsable(const QWidget *control)
{
    if (!control || control->isHidden())
        return false;
    // Only the direct parent is examined. A top-level control has none and so never passes.
    const QWidget *parent = control->parentWidget();
    return parent && parent->isEnabled() && !parent->isHidden();
}

bool TrySetFocus(QWidget *control)
{
    try {
        if (!canFocus(control))
            return false;
        QWidget *window = control->window();
        if (window->isVisible() && window->isEnabled()) {
            control->setFocus(Qt::OtherFocusReason);
        } else {
            if (auto *form = dynamic_cast<TNForm *>(window))
                form->SetFocusedControl(control);
            control->setFocus(Qt::OtherFocusReason); // taken when the window shows
        }
        // Also true when the window is not ready yet, so the control may not have the focus at
        // this point.
        return true;
    } catch (...) {
        return false;
    }
}

bool FocusFirstEdit(QWidget *parent)
{
    const QList<QWidget *> list = TabOrderList(parent);
    // canFocus is tested here so that a disabled or hidden edit is passed over; the return would
    // otherwise end the search on it.
    for (QWidget *w : list)
        if (IsEdit(w) && canFocus(w))
            return TrySetFocus(w);
    return false;
}

// The parent is not part of its own tab order, so focus on the parent itself gives nullptr.
QWidget *FocusedChild(QWidget *parent)
{
    const QList<QWidget *> list = TabOrderList(parent);
    for (QWidget *w : list)
        if (w->hasFocus())
            return w;
    return nullptr;
}

void StartFormDrag(QWidget *form)
{
    // A widget holding the mouse grab would keep receiving the mouse events, so the grab is
    // dropped before the window system takes over the move.
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // windowHandle is null until the native window exists; nothing is moved then.
    if (form && form->window()->windowHandle())
        form->window()->windowHandle()->startSystemMove();
}

void AddDropShadow(QWidget *window)
{
    // The flag suppresses the shadow, so it is cleared. Qt hides a window whose flags change, so a
    // window already on screen has to be shown again.
    window->setWindowFlag(Qt::NoDropShadowWindowHint, false);
}

void InsetPanel(QWidget *panel, int margin)
{
    // A 200 by 100 contents rectangle with margin 10 gives a 180 by 80 panel. The geometry is set
    // once and does not follow later resizes of the parent.
    if (const QWidget *parent = panel->parentWidget())
        panel->setGeometry(parent->contentsRect().adjusted(margin, margin, -margin, -margin));
}

int PanelContentWidth(QWidget *panel, int margin)
{
    int sum = 0;
    const QList<QWidget *> children = panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (const QWidget *child : children) {
        const auto *label = qobject_cast<const QLabel *>(child);
        // A label counts by its text and not by its current width, which a layout may have
        // stretched; a label without text falls through and counts by width. Texts 40 and 60 wide,
        // a 20 wide picture label and margin 8 give 128.
        if (label && !label->text().isEmpty())
            sum += label->fontMetrics().horizontalAdvance(label->text());
        else if (child->focusPolicy() == Qt::NoFocus)
            sum += child->width();
    }
    return sum > 0 ? sum + margin : sum;
}

void SetChildrenVisible(QWidget *panel, bool visible)
{
    const QList<QWidget *> children = panel->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children)
        child->setVisible(visible);
}

void SetShown(QWidget *widget, bool visible)
{
    if (visible && !widget->isHidden() && !widget->isVisible())
        return;
    widget->setVisible(visible);
}

int VisiblePageCount(const QTabWidget *pageControl)
{
    int count = 0;
    for (int i = 0; i < pageControl->count(); ++i)
        if (pageControl->isTabVisible(i))
            ++count;
    return count;
}

void CollapsePanels(const QList<QWidget *> &panels)
{
    for (QWidget *panel : panels) {
        // A collapsed panel is 1 pixel high, so collapsing it again skips it and the saved height
        // is not overwritten with 1.
        if (panel->height() <= 1)
            continue;
        SetTag(panel, panel->height());
        // Saved before setFixedHeight overwrites both limits. A pair already saved is kept, since
        // it holds the limits from before the collapse.
        if (!panel->property(CollapsedMin).isValid()) {
            panel->setProperty(CollapsedMin, panel->minimumHeight());
            panel->setProperty(CollapsedMax, panel->maximumHeight());
        }
        panel->setFixedHeight(1);
        panel->setEnabled(false);
        // One pixel of its children would be drawn as a squashed row: nothing is shown.
        if (!panel->isHidden()) {
            panel->setProperty(CollapsedHid, true);
            panel->hide();
        }
    }
}

void RestorePanels(const QList<QWidget *> &panels)
{
    for (QWidget *panel : panels) {
        const int height = Tag(panel);
        if (height <= 1)
            continue;
        // The limits go back before the resize, because resize is clamped to them: with both still
        // at 1 the panel would stay 1 pixel high. A panel 120 high with limits 40 and 300 gets 40
        // and 300 first, then 120.
        if (panel->property(CollapsedMin).isValid()) {
            panel->setMinimumHeight(panel->property(CollapsedMin).toInt());
            panel->setMaximumHeight(panel->property(CollapsedMax).toInt());
            panel->setProperty(CollapsedMin, QVariant());
            panel->setProperty(CollapsedMax, QVariant());
        } else {
            // A Tag above 1 with no saved limits: both are opened to Qt's defaults so that the
            // height can take effect.
            panel->setMinimumHeight(0);
            panel->setMaximumHeight(QWIDGETSIZE_MAX);
        }
        panel->resize(panel->width(), height);
        panel->setEnabled(true);
        if (panel->property(CollapsedHid).toBool()) {
            panel->setProperty(CollapsedHid, QVariant());
            panel->show();
        }
    }
}

void ExpandPanels(const QList<QWidget *> &panels, bool expand, bool clearOnCollapse)
{
    if (expand) {
        RestorePanels(panels);
        return;
    }
    CollapsePanels(panels);
    // Clearing works on panels that are now hidden and disabled, since neither TabOrderList nor
    // ClearEdits looks at those states.
    if (clearOnCollapse)
        for (QWidget *panel : panels)
            ClearEdits(panel);
}

void EnableEdits(const QList<QWidget *> &controls, bool enabled)
{
    for (QWidget *control : controls)
        if (IsEdit(control))
            control->setEnabled(enabled);
}

void ClearEdits(QWidget *parent, const QStringList &except)
{
    QStringList names;
    for (const QString &name : except)
        names.append(name.toUpper());
    const QList<QWidget *> list = TabOrderList(parent);
    for (QWidget *w : list) {
        if (!IsEdit(w) || names.contains(w->objectName().toUpper()))
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(w))
            edit->clear();
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            memo->clear();
        else if (auto *text = qobject_cast<QTextEdit *>(w))
            text->clear();
    }
}

QString DataFieldOf(const QWidget *control)
{
    // A null control fails all three casts and ends at the empty string.
    if (auto *edit = dynamic_cast<const TNCustomDBEdit *>(control))
        return edit->DataField();
    if (auto *edit = dynamic_cast<const TNFloatDBEdit *>(control))
        return edit->DataField();
    if (auto *memo = dynamic_cast<const TNCustomDBMemo *>(control))
        return memo->DataField();
    return {};
}

bool FindFieldEdits(QWidget *scrollBox, QList<QWidget *> &list, const QStringList &fieldNames)
{
    list.clear();
    QStringList names;
    for (const QString &name : fieldNames)
        names.append(upperTrimmed(name));
    const QList<QWidget *> order = TabOrderList(scrollBox);
    for (QWidget *w : order) {
        const QString field = DataFieldOf(w);
        // The empty test comes first because an empty entry in fieldNames would otherwise match
        // every widget that has no data field.
        if (!field.isEmpty() && names.contains(upperTrimmed(field)))
            list.append(w);
    }
    return !list.isEmpty();
}

void SetFieldEditsEnabled(QWidget *scrollBox, bool enabled, const QStringList &fieldNames)
{
    QList<QWidget *> list;
    FindFieldEdits(scrollBox, list, fieldNames);
    for (QWidget *w : std::as_const(list))
        w->setEnabled(enabled);
}

void EnableFieldEdits(const QString &fieldNames, QWidget *scrollBox, bool enabled, bool skipFirst)
{
    QStringList names;
    SplitText(fieldNames, QLatin1Char(','), names);
    // With skipFirst, "A,B,C" affects only the edits bound to B and C. Spaces around the names do
    // not matter, as FindFieldEdits trims them.
    if (skipFirst && !names.isEmpty())
        names.removeFirst();
    SetFieldEditsEnabled(scrollBox, enabled, names);
}

QMenuBar *FormMainMenu(const QWidget *form)
{
    if (!form)
        return nullptr;
    // menuWidget is used because QMainWindow::menuBar creates an empty bar when there is none.
    if (auto *window = qobject_cast<const QMainWindow *>(form))
        if (auto *bar = qobject_cast<QMenuBar *>(window->menuWidget()))
            return bar;
    if (auto *bar = form->findChild<QMenuBar *>(QString(), Qt::FindDirectChildrenOnly))
        return bar;
    // Last, a bar nested deeper, such as one inside a container widget.
    return form->findChild<QMenuBar *>();
}

QString MenuCaption(const QAction *item)
{
    QString caption = item->text();
    return caption.remove(QLatin1Char('&'));
}

bool HasEnabledMenuItems(const QWidget *form)
{
    const QMenuBar *menu = FormMainMenu(form);
    if (!menu)
        return false;
    const QList<QAction *> items = menu->actions();
    // Only the bar's top-level items count; the entries of their submenus are not examined.
    for (const QAction *item : items)
        if (!item->isSeparator() && item->isEnabled())
            return true;
    return false;
}

QString GetControlValue(const QWidget *control)
{
    if (auto *memo = qobject_cast<const QPlainTextEdit *>(control))
        return memo->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (auto *memo = qobject_cast<const QTextEdit *>(control))
        return memo->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    if (auto *edit = qobject_cast<const QLineEdit *>(control))
        return edit->text();
    if (auto *selection = dynamic_cast<const TNCustomTagSelection *>(control))
        return selection->GetCheckedIndexes();
    return {};
}

// A tag selection needs its tags loaded first, since indexes set on an empty list check nothing.
void SetControlValue(QWidget *control, const QString &value)
{
    const auto memoText = [&value] {
        QString text = value;
        // LF pairs must be handled before CR LF is reduced to LF. "A\n\nB" becomes "A\nB", while
        // "A\r\n\r\nB", as GetControlValue gives for a blank line, has no adjacent LFs and keeps
        // its blank line as "A\n\nB". In the other order that blank line would be lost.
        text.replace(QLatin1String("\n\n"), QLatin1String("\r\n"));
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        return text;
    };
    if (auto *memo = qobject_cast<QPlainTextEdit *>(control))
        memo->setPlainText(memoText());
    else if (auto *memo = qobject_cast<QTextEdit *>(control))
        memo->setPlainText(memoText());
    else if (auto *edit = qobject_cast<QLineEdit *>(control))
        edit->setText(value);
    else if (auto *selection = dynamic_cast<TNCustomTagSelection *>(control))
        selection->SetCheckedIndexes(value);
}

int ShowModalFormOf(QWidget *form)
{
    // The framework form is tried first so that its own ShowModal runs even if it is also a
    // QDialog. A widget that is neither is not shown and gives 0.
    if (auto *nform = dynamic_cast<TNForm *>(form))
        return nform->ShowModal();
    if (auto *dialog = qobject_cast<QDialog *>(form))
        return Zemora::execModal(*dialog);
    return 0;
}

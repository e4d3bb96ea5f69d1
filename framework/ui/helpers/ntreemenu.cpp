/*
 * Copies a form's menu actions into a tree or a flat list and searches tree nodes by text. Both
 * mirrors take their items from the form's menu bar or from a given list, pass them through the
 * same filter, and store the action and an image index under the two item roles. MenuItemOf reads
 * the action back from there. The two tree searches share one pre-order walk and differ in where
 * they start.
 */
#include "ui/helpers/ntreemenu.h"

#include "core/common/nprocs.h"
#include "core/db/nsqltext.h"
#include "ui/helpers/nprocsui.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

namespace {

QList<QAction *> mainMenuItems(const QWidget *form)
{
    // A form without a menu bar yields an empty list, so the mirror built from it ends up empty.
    const QMenuBar *menu = FormMainMenu(form);
    return menu ? menu->actions() : QList<QAction *>();
}

bool listed(const QAction *item)
{
    // A plain action captioned "-" counts as a separator too. As the tree builder descends only
    // into listed items, a disabled submenu disappears with everything below it.
    return item->isEnabled() && !item->isSeparator() && item->text() != QLatin1String("-");
}

QVariant itemData(QAction *item)
{
    // The action is stored as a QObject pointer and MenuItemOf casts it back, so the two must
    // change together. The node does not own the action.
    return QVariant::fromValue(static_cast<QObject *>(item));
}

// The node after `node` in tree order (pre-order), or nullptr.
QTreeWidgetItem *nextInTree(QTreeWidget *tree, QTreeWidgetItem *node)
{
    // A null node stands for the position before the first one, which lets a loop start with it.
    // An empty tree gives nullptr.
    if (!node)
        return tree->topLevelItem(0);
    if (node->childCount() > 0)
        return node->child(0);
    // Climb until some ancestor has a next sibling. In A[B, C[D]], E the node after D is E: D and
    // C are last children, and A is followed by E.
    for (QTreeWidgetItem *n = node; n;) {
        QTreeWidgetItem *parent = n->parent();
        const int index = parent ? parent->indexOfChild(n) : tree->indexOfTopLevelItem(n);
        const int count = parent ? parent->childCount() : tree->topLevelItemCount();
        if (index + 1 < count)
            return parent ? parent->child(index + 1) : tree->topLevelItem(index + 1);
        n = parent;
    }
    return nullptr;
}

QTreeWidgetItem *search(QTreeWidget *tree, QTreeWidgetItem *start, const QString &text)
{
    const QString wanted = NormalizeForSearch(text);
    // Text that is not empty can still normalise to nothing. Since an empty string is contained in
    // every string, it would otherwise match the first node that is not blank.
    if (wanted.isEmpty())
        return nullptr;
    for (QTreeWidgetItem *n = start; n; n = nextInTree(tree, n)) {
        if (IsBlank(n->text(0)))
            continue;
        if (NormalizeForSearch(n->text(0)).contains(wanted))
            return n;
    }
    return nullptr;
}

void selectNode(QTreeWidget *tree, QTreeWidgetItem *node)
{
    tree->setCurrentItem(node);
    // Scrolling to the item also expands its collapsed ancestors, so a match inside a closed
    // branch becomes visible.
    tree->scrollToItem(node);
}

} // namespace

QAction *MenuItemOf(const QTreeWidgetItem *node)
{
    return node ? qobject_cast<QAction *>(node->data(0, MenuItemRole).value<QObject *>()) : nullptr;
}

QAction *MenuItemOf(const QListWidgetItem *item)
{
    return item ? qobject_cast<QAction *>(item->data(MenuItemRole).value<QObject *>()) : nullptr;
}

TTreeMenuClass::TTreeMenuClass(QTreeWidget *treeView) : FTreeView(treeView) {}

void TTreeMenuClass::Build(QWidget *form)
{
    BuildItems(mainMenuItems(form));
}

void TTreeMenuClass::BuildItems(const QList<QAction *> &items)
{
    // The old nodes go first, because AddChildren only appends. Clear is virtual, so a subclass's
    // override runs here as well.
    Clear();
    AddChildren(nullptr, items);
}

void TTreeMenuClass::AddChildren(QTreeWidgetItem *parent, const QList<QAction *> &items)
{
    for (QAction *item : items) {
        if (!listed(item))
            continue;
        auto *node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FTreeView);
        node->setText(0, MenuCaption(item));
        node->setData(0, MenuItemRole, itemData(item));
        // The index is read while building. Changing ImageIndex later leaves existing nodes as
        // they are until the next build.
        node->setData(0, MenuImageRole, ImageIndex);
        if (const QMenu *sub = item->menu())
            AddChildren(node, sub->actions());
    }
}

void TTreeMenuClass::Clear()
{
    FTreeView->clear();
}

QString TTreeMenuClass::GetItemNames(int imageIndex) const
{
    QStringList names;
    for (QTreeWidgetItem *n = nextInTree(FTreeView, nullptr); n; n = nextInTree(FTreeView, n))
        if (n->data(0, MenuImageRole).toInt() == imageIndex)
            if (const QAction *item = MenuItemOf(n))
                names.append(item->objectName());
    names.sort();
    return names.join(QLatin1Char(';'));
}

TListManager::TListManager(QListWidget *listView) : FListView(listView) {}

void TListManager::LoadMenu(QWidget *form)
{
    LoadItems(mainMenuItems(form));
}

void TListManager::LoadItems(const QList<QAction *> &items)
{
    FListView->clear();
    for (QAction *item : items) {
        if (!listed(item))
            continue;
        auto *entry = new QListWidgetItem(MenuCaption(item), FListView);
        entry->setData(MenuItemRole, itemData(item));
        entry->setData(MenuImageRole, ImageIndex);
    }
    if (FListView->count() > 0)
        FListView->setCurrentRow(0);
}

void TListManager::FindByPrefix(const QString &text, int length)
{
    const QString wanted = AsciiUpper(Trim(text));
    for (int i = 0; i < FListView->count(); ++i) {
        // Both sides are cut to `length`. " aj " with 2 compares "AJ" with the start of "AJUDA"
        // and matches, but "CA" with 3 does not match "CADASTROS", whose first three characters
        // are "CAD". Without a match the current row stays.
        if (AsciiUpper(Trim(FListView->item(i)->text())).left(length) == wanted.left(length)) {
            FListView->setCurrentRow(i);
            return;
        }
    }
}

QTreeWidgetItem *FindTreeNode(QTreeWidget *treeView, const QString &text)
{
    if (text.isEmpty())
        return nullptr;
    QTreeWidgetItem *node = search(treeView, treeView->topLevelItem(0), text);
    if (node) {
        node->setExpanded(true);
        selectNode(treeView, node);
    }
    return node;
}

QTreeWidgetItem *FindNextTreeNode(const QLineEdit *edit, QTreeWidget *treeView)
{
    // The hint shown in the edit is not a search text. The comparison is exact, so the same word
    // in another case is searched for.
    if (edit->text() == edit->toolTip() || treeView->topLevelItemCount() == 0)
        return nullptr;
    QTreeWidgetItem *current = treeView->currentItem();
    // After the last node the start is nullptr and the search finds nothing; it does not wrap
    // round to the first node.
    QTreeWidgetItem *start = current ? nextInTree(treeView, current) : treeView->topLevelItem(0);
    QTreeWidgetItem *node = search(treeView, start, edit->text());
    if (node)
        selectNode(treeView, node);
    return node;
}

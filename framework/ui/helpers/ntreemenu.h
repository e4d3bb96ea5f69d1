#pragma once

#include <QList>
#include <QString>
#include <Qt>

class QAction;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

// Mirrors of a form's menu in a tree or a list. Each node or list item holds its menu item
// (MenuItemRole, a QAction) and an image index (MenuImageRole).
constexpr int MenuItemRole = Qt::UserRole;
constexpr int MenuImageRole = Qt::UserRole + 1;

QAction *MenuItemOf(const QTreeWidgetItem *node);
QAction *MenuItemOf(const QListWidgetItem *item);

class TTreeMenuClass
{
public:
    explicit TTreeMenuClass(QTreeWidget *treeView);
    virtual ~TTreeMenuClass() = default;

    // Clear, then a root node per enabled item of the form's main menu and below it, recursively,
    // a node per enabled item that is not a separator. Node text: caption without "&".
    virtual void Build(QWidget *form);
    // The same over a given list of top-level items (a pop-up menu's items).
    void BuildItems(const QList<QAction *> &items);
    virtual void Clear();
    // objectNames of the menu items whose nodes have this image index, sorted, joined by ";".
    QString GetItemNames(int imageIndex) const;

    QTreeWidget *TreeView() const { return FTreeView; }
    int ImageIndex = -1;

private:
    void AddChildren(QTreeWidgetItem *parent, const QList<QAction *> &items);

    QTreeWidget *FTreeView;
};

class TListManager
{
public:
    explicit TListManager(QListWidget *listView);

    // One item per enabled top-level item of the form's main menu; selects the first.
    void LoadMenu(QWidget *form);
    void LoadItems(const QList<QAction *> &items);
    // Selects the first item whose trimmed upper-cased caption begins, over its first `length`
    // characters, with the trimmed upper-cased text.
    void FindByPrefix(const QString &text, int length);

    QListWidget *ListView() const { return FListView; }
    int ImageIndex = -1;

private:
    QListWidget *FListView;
};

// The first node in tree order whose text, normalised for search, contains the normalised text
// (nodes with blank text skipped); it is expanded, made visible and selected. nullptr when none
// or when the text is empty.
QTreeWidgetItem *FindTreeNode(QTreeWidget *treeView, const QString &text);
// When the edit's text differs from its hint (tool tip) and the tree has nodes: the same search
// with the edit's text, starting after the selected node; the node found is selected.
QTreeWidgetItem *FindNextTreeNode(const QLineEdit *edit, QTreeWidget *treeView);

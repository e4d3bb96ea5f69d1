#pragma once

#include <QObject>
#include <QPointer>
#include <QTreeWidgetItem>

#include <functional>
#include <stdexcept>

class QAction;
class QMenuBar;
class QTreeWidget;

// Configuration errors of the menu-tree mirror.
class ETMConnectException : public std::runtime_error
{
public:
    explicit ETMConnectException(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A node of the mirrored tree: the menu item it stands for, and the image indexes of the host's
// image list (0 normal, 1 selected).
class TMenuTreeNode : public QTreeWidgetItem
{
public:
    explicit TMenuTreeNode(QAction *item);

    QAction *MenuItem() const { return FItem; }
    int ImageIndex() const { return 0; }
    int SelectedIndex() const { return 1; }

    // The menu item of a node of the mirror; nullptr for any other node.
    static QAction *MenuItemOf(const QTreeWidgetItem *node);

private:
    QPointer<QAction> FItem;
};

// Mirrors a main menu into a tree view: one node per menu item (caption without "&"), separators
// left out, disabled items only with ReplicateDisabledItems. Since the access rights enable and
// disable the menu items, the tree shows only what the user may run. The references are cleared
// when the referenced widget is destroyed.
class TNTMConnect : public QObject
{
public:
    using NotifyEvent = std::function<void(TNTMConnect *sender)>;

    explicit TNTMConnect(QObject *owner = nullptr);
    ~TNTMConnect() override;

    bool ReplicateDisabledItems = false;
    NotifyEvent OnWait;
    NotifyEvent OnDone;

    QMenuBar *SourceMenu() const { return FSourceMenu; }
    // Clearing the menu clears the Active flag and empties the tree.
    void SetSourceMenu(QMenuBar *menu);
    QTreeWidget *SourceTree() const { return FSourceTree; }
    // Clearing the tree clears the Active flag.
    void SetSourceTree(QTreeWidget *tree);

    bool Active() const { return FActive; }
    // Raises ETMConnectException when a reference is missing; otherwise clears the tree and, when
    // activating, builds it. A failure while building leaves the mirror inactive and is not
    // passed on. OnWait fires before, OnDone after, in every case.
    void SetActive(bool value);
    void Refresh();
    // Runs the menu item of the selected node when that node has no children.
    void ExecuteSelected();

protected:
    virtual void DoWait();
    virtual void DoDone();

private:
    void CheckReferences() const;
    void BuildTree();
    void AddChildren(QAction *item, QTreeWidgetItem *parent);
    bool Replicated(const QAction *item) const;
    void MenuGone();
    void TreeGone();
    void ClearTree();

    QPointer<QMenuBar> FSourceMenu;
    QPointer<QTreeWidget> FSourceTree;
    QMetaObject::Connection FMenuGone;
    QMetaObject::Connection FTreeGone;
    bool FActive = false;
};

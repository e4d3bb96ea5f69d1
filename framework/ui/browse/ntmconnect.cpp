/*
 * Builds a tree whose nodes point back to the actions of a menu, and triggers the action of the
 * selected leaf. SetActive is the hub: it checks both references, clears the tree and, when
 * turning on, walks the menu depth first through BuildTree and AddChildren. Later menu changes
 * show only after Refresh. When either widget is destroyed, its signal leads to MenuGone or
 * TreeGone, which drop the reference and the active flag.
 */
#include "ui/browse/ntmconnect.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

ETMConnectException::ETMConnectException(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

TMenuTreeNode::TMenuTreeNode(QAction *item) : QTreeWidgetItem(UserType), FItem(item)
{
    setText(0, item->text().remove(QLatin1Char('&')));
}

QAction *TMenuTreeNode::MenuItemOf(const QTreeWidgetItem *node)
{
    // The type is tested before the static_cast, so no other kind of item in the tree may use
    // UserType.
    const auto *own =
        node && node->type() == UserType ? static_cast<const TMenuTreeNode *>(node) : nullptr;
    return own ? own->MenuItem() : nullptr;
}

TNTMConnect::TNTMConnect(QObject *owner) : QObject(owner) {}

TNTMConnect::~TNTMConnect()
{
    disconnect(FMenuGone);
    disconnect(FTreeGone);
}

void TNTMConnect::SetSourceMenu(QMenuBar *menu)
{
    if (menu == FSourceMenu)
        return;
    // Otherwise the later destruction of the old menu would clear the reference to the new one.
    disconnect(FMenuGone);
    FSourceMenu = menu;
    if (menu)
        FMenuGone = connect(menu, &QObject::destroyed, this, &TNTMConnect::MenuGone);
    else
        MenuGone();
}

void TNTMConnect::SetSourceTree(QTreeWidget *tree)
{
    if (tree == FSourceTree)
        return;
    disconnect(FTreeGone);
    FSourceTree = tree;
    if (tree)
        FTreeGone = connect(tree, &QObject::destroyed, this, &TNTMConnect::TreeGone);
    else
        TreeGone();
}

void TNTMConnect::MenuGone()
{
    FSourceMenu = nullptr;
    FActive = false;
    ClearTree();
}

void TNTMConnect::TreeGone()
{
    FSourceTree = nullptr;
    FActive = false;
}

void TNTMConnect::ClearTree()
{
    if (FSourceTree)
        FSourceTree->clear();
}

void TNTMConnect::CheckReferences() const
{
    if (!FSourceMenu)
        throw ETMConnectException(
            QStringLiteral("SourceMenu property missing in \"%1\".").arg(objectName()));
    if (!FSourceTree)
        throw ETMConnectException(
            QStringLiteral("SourceTree property missing in \"%1\".").arg(objectName()));
}

void TNTMConnect::SetActive(bool value)
{
    if (value == FActive)
        return;
    // Checked before anything changes, so an exception leaves the flag, the tree and the events
    // untouched.
    CheckReferences();
    FActive = value;
    DoWait();
    try {
        ClearTree();
        if (value)
            BuildTree();
    } catch (...) {
        FActive = false;
    }
    DoDone();
}

void TNTMConnect::Refresh()
{
    // On an inactive mirror this first call does nothing, so Refresh also activates.
    SetActive(false);
    SetActive(true);
}

bool TNTMConnect::Replicated(const QAction *item) const
{
    return ReplicateDisabledItems || item->isEnabled();
}

void TNTMConnect::BuildTree()
{
    for (QAction *item : FSourceMenu->actions()) {
        if (!Replicated(item))
            continue;
        auto *node = new TMenuTreeNode(item);
        FSourceTree->addTopLevelItem(node);
        AddChildren(item, node);
    }
}

void TNTMConnect::AddChildren(QAction *item, QTreeWidgetItem *parent)
{
    const QMenu *menu = item->menu();
    if (!menu)
        return;
    for (QAction *child : menu->actions()) {
        // Skipping a disabled submenu drops its whole branch, even the enabled items inside it.
        if (child->isSeparator() || child->text() == QLatin1String("-") || !Replicated(child))
            continue;
        auto *node = new TMenuTreeNode(child);
        parent->addChild(node);
        AddChildren(child, node);
    }
}

void TNTMConnect::ExecuteSelected()
{
    CheckReferences();
    // Nodes hold their action by QPointer, so a node whose action has been destroyed yields null
    // and runs nothing.
    const QTreeWidgetItem *node = FSourceTree->currentItem();
    if (!node || node->childCount() > 0)
        return;
    // A disabled item (shown only with ReplicateDisabledItems) does not run: disabling is how the
    // access rights withhold a function.
    if (QAction *item = TMenuTreeNode::MenuItemOf(node))
        item->trigger();
}

void TNTMConnect::DoWait()
{
    if (OnWait)
        OnWait(this);
}

void TNTMConnect::DoDone()
{
    if (OnDone)
        OnDone(this);
}

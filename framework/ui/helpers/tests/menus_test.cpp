/*
 * Tests the tree and list mirrors of a form's menu, the check for enabled menu items, and the text
 * search in a tree. MenuForm supplies a menu with disabled items, separators and a nested submenu,
 * and dump() turns the resulting tree into one string that can be compared at once. SearchTree
 * supplies fixed nodes for the search tests, whose steps build on each other because each match
 * moves the current node.
 */
#include "ui/helpers/nprocsui.h"
#include "ui/helpers/ntreemenu.h"

#include "ui/forms/nforms.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

QAction *item(QMenu *menu, const char *name, const char *caption, bool enabled = true)
{
    QAction *a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QLatin1String(name));
    a->setEnabled(enabled);
    return a;
}

QMenu *submenu(QWidget *parent, const char *name, const char *caption, bool enabled = true)
{
    // The parent only owns the new menu. It shows up in a menu or menu bar after the caller adds
    // it with addMenu(). Name and enabled state go on its menuAction(), which is the action the
    // mirrors see.
    auto *menu = new QMenu(QString::fromUtf8(caption), parent);
    menu->menuAction()->setObjectName(QLatin1String(name));
    menu->menuAction()->setEnabled(enabled);
    return menu;
}

// A framework form with a main menu:
//   &Cadastros: &Clientes, separator, "-", Fornecedores (disabled), &Lojas: Lojas && Grupos
//   &Relatórios (disabled): Vendas
//   A&juda
struct MenuForm
{
    TNForm form;
    QMenuBar *bar = new QMenuBar(&form);
    QAction *help;
    QMenu *registers;
    MenuForm()
    {
        registers = submenu(&form, "MG_CADASTROS", "&Cadastros");
        item(registers, "MG_MAN_CLIENTES", "&Clientes");
        registers->addSeparator();
        // An ordinary action that is a separator by its caption alone, next to the real one above;
        // both have to be left out.
        item(registers, "MG_TRACO", "-");
        item(registers, "MG_MAN_FORNECEDOR", "Fornecedores", false);
        QMenu *stores = submenu(registers, "MG_LOJAS", "&Lojas");
        item(stores, "MG_MAN_LOJA_GRUPO", "Lojas && Grupos");
        registers->addMenu(stores);
        bar->addMenu(registers);
        QMenu *reports = submenu(&form, "MG_RELATORIOS", "&Relatórios", false);
        // The item itself is enabled, but its menu is not, so it tests that a disabled parent
        // hides its children from the mirror.
        item(reports, "MG_REL_VENDAS", "Vendas");
        bar->addMenu(reports);
        help = bar->addAction(QStringLiteral("A&juda"));
        help->setObjectName(QStringLiteral("MG_AJUDA"));
    }
};

// Writes a node as its text, followed by its children in brackets: Lojas with one child becomes
// "Lojas[child]". A leaf has no brackets.
QString dump(QTreeWidgetItem *node)
{
    QString text = node->text(0);
    if (node->childCount() > 0) {
        QStringList children;
        for (int i = 0; i < node->childCount(); ++i)
            children.append(dump(node->child(i)));
        text += QLatin1Char('[') + children.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return text;
}

QString dump(QTreeWidget &tree)
{
    QStringList roots;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        roots.append(dump(tree.topLevelItem(i)));
    return roots.join(QLatin1Char(','));
}

TEST(MenuMirrors, TreeHoldsTheEnabledItemsWithoutAmpersands)
{
    MenuForm f;
    QTreeWidget tree;
    TTreeMenuClass mirror(&tree);
    EXPECT_EQ(mirror.ImageIndex, -1);
    // Set before Build, because the nodes receive the index when they are created.
    mirror.ImageIndex = 1;
    mirror.Build(&f.form);
    // Each ampersand is removed, also both of "&&", so "Lojas && Grupos" keeps the two blanks
    // around them. Relatórios is disabled and missing together with Vendas.
    EXPECT_EQ(dump(tree), QStringLiteral("Cadastros[Clientes,Lojas[Lojas  Grupos]],Ajuda"));
    EXPECT_EQ(MenuItemOf(tree.topLevelItem(1)), f.help);

    // The names are in alphabetical order, not in tree order: MG_AJUDA comes first although its
    // node is the last one.
    EXPECT_EQ(mirror.GetItemNames(1),
              QStringLiteral("MG_AJUDA;MG_CADASTROS;MG_LOJAS;MG_MAN_CLIENTES;MG_MAN_LOJA_GRUPO"));
    // Only the node of Clientes changes its index, from 1 to 0. The names are collected from what
    // the nodes hold now, not from the mirror's ImageIndex.
    tree.topLevelItem(0)->child(0)->setData(0, MenuImageRole, 0);
    EXPECT_EQ(mirror.GetItemNames(0), QStringLiteral("MG_MAN_CLIENTES"));
    EXPECT_EQ(mirror.GetItemNames(2), QString());

    // Building again replaces the earlier tree, and the items given become the roots.
    mirror.BuildItems(f.registers->actions()); // a pop-up menu's items
    EXPECT_EQ(dump(tree), QStringLiteral("Clientes,Lojas[Lojas  Grupos]"));
    mirror.Clear();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST(MenuMirrors, ListHoldsTheEnabledTopLevelItems)
{
    MenuForm f;
    QListWidget list;
    TListManager manager(&list);
    manager.LoadMenu(&f.form);
    // Only Cadastros and Ajuda remain: Relatórios is disabled, and a list does not descend into
    // submenus.
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(0)->text(), QStringLiteral("Cadastros"));
    EXPECT_EQ(list.item(1)->text(), QStringLiteral("Ajuda"));
    EXPECT_EQ(MenuItemOf(list.item(1)), f.help);
    EXPECT_EQ(list.currentRow(), 0);

    // The text is trimmed and compared in upper case, so " aj " becomes "AJ" and fits the first
    // two characters of "Ajuda".
    manager.FindByPrefix(QStringLiteral(" aj "), 2);
    EXPECT_EQ(list.currentRow(), 1);
    manager.FindByPrefix(QStringLiteral("CAD"), 3);
    EXPECT_EQ(list.currentRow(), 0);
    // Nothing starts with "xyz", so the selection must stay on the row found before.
    manager.FindByPrefix(QStringLiteral("xyz"), 3);
    EXPECT_EQ(list.currentRow(), 0);
}

TEST(MenuMirrors, HasEnabledMenuItems)
{
    MenuForm f;
    EXPECT_TRUE(HasEnabledMenuItems(&f.form));
    // Both top-level items that were enabled are now disabled. The items inside Cadastros were not
    // touched, and they do not make the result true.
    f.registers->menuAction()->setEnabled(false);
    f.help->setEnabled(false);
    EXPECT_FALSE(HasEnabledMenuItems(&f.form));
    QWidget noMenu;
    EXPECT_FALSE(HasEnabledMenuItems(&noMenu));
}

// Clientes[Cadastro de Clientes, (blank), Promoção Relâmpago], Relatórios[Clientes Ativos]
struct SearchTree
{
    // The tree has to be declared first, since the members below are initialised in this order and
    // insert themselves into it. It owns the nodes.
    QTreeWidget tree;
    QTreeWidgetItem *clients = new QTreeWidgetItem(&tree, {QStringLiteral("Clientes")});
    QTreeWidgetItem *register_ =
        new QTreeWidgetItem(clients, {QStringLiteral("Cadastro de Clientes")});
    QTreeWidgetItem *blank = new QTreeWidgetItem(clients, {QStringLiteral("  ")});
    QTreeWidgetItem *promotion =
        new QTreeWidgetItem(clients, {QStringLiteral("Promoção Relâmpago")});
    QTreeWidgetItem *reports = new QTreeWidgetItem(&tree, {QStringLiteral("Relatórios")});
    QTreeWidgetItem *active = new QTreeWidgetItem(reports, {QStringLiteral("Clientes Ativos")});
};

TEST(TreeSearch, FindTreeNodeComparesWithoutBlanksAccentsOrCase)
{
    SearchTree t;
    // The leading blank, the missing accents and the lower case must all be ignored for this
    // match. Its parent was collapsed and is expanded by the search.
    EXPECT_EQ(FindTreeNode(&t.tree, QStringLiteral(" promocao relampago")), t.promotion);
    EXPECT_EQ(t.tree.currentItem(), t.promotion);
    EXPECT_TRUE(t.promotion->isSelected());
    EXPECT_TRUE(t.clients->isExpanded());
    EXPECT_EQ(FindTreeNode(&t.tree, QStringLiteral("ATIVOS")), t.active);
    EXPECT_EQ(FindTreeNode(&t.tree, QString()), nullptr);
    EXPECT_EQ(FindTreeNode(&t.tree, QStringLiteral("estoque")), nullptr);
    // Neither the empty text nor the one without a match moved the selection away from the last
    // node found.
    EXPECT_EQ(t.tree.currentItem(), t.active);
}

TEST(TreeSearch, FindNextTreeNodeStartsAfterTheSelectedNode)
{
    SearchTree t;
    QLineEdit edit;
    // The hint differs from the text below only in its capital letter, which is enough for the
    // text to count as a real search.
    edit.setToolTip(QStringLiteral("Clientes"));
    edit.setText(QStringLiteral("clientes"));
    EXPECT_EQ(FindNextTreeNode(&edit, &t.tree), t.clients); // nothing selected: from the first
    EXPECT_EQ(FindNextTreeNode(&edit, &t.tree), t.register_);
    // From the second node the walk passes the blank one, Promoção Relâmpago and Relatórios before
    // it reaches "Clientes Ativos". That is the last node, so the next call finds nothing and
    // leaves it selected.
    EXPECT_EQ(FindNextTreeNode(&edit, &t.tree), t.active);
    EXPECT_EQ(FindNextTreeNode(&edit, &t.tree), nullptr);
    EXPECT_EQ(t.tree.currentItem(), t.active);

    edit.setText(QStringLiteral("Clientes")); // the placeholder (its hint), not a search
    // Matches exist after this node, so only the comparison with the hint can stop the search.
    t.tree.setCurrentItem(t.clients);
    EXPECT_EQ(FindNextTreeNode(&edit, &t.tree), nullptr);
    EXPECT_EQ(t.tree.currentItem(), t.clients);
}

} // namespace

/*
 * Tests the menu mirror on a small menu with a separator, a dash item, a disabled item and a
 * disabled submenu. Most tests start from MenuFixture, which sets both references but leaves the
 * mirror inactive, so each test sets its options before calling SetActive. Trees are compared as
 * indented text made by dump, and runs of menu items are counted through their triggered signals.
 */
#include "ui/browse/ntmconnect.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The tree as text: one line per node, indented by depth.
QString dump(const QTreeWidgetItem *node, int depth = 0)
{
    // Two spaces for each level: Vendas, at depth 2, becomes four spaces and its caption.
    QString out = QString(depth * 2, QLatin1Char(' ')) + node->text(0) + QLatin1Char('\n');
    for (int i = 0; i < node->childCount(); ++i)
        out += dump(node->child(i), depth + 1);
    return out;
}

// A tree has no single visible root, so each top-level node is dumped from depth 0.
QString dump(const QTreeWidget &tree)
{
    QString out;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        out += dump(tree.topLevelItem(i));
    return out;
}

// &Cadastros { &Clientes, separator, "-", Fornecedores (disabled), &Relatórios { Vendas } },
// Aj&uda (disabled) { Sobre }.
struct MenuFixture
{
    // The mirror is declared after both widgets and so is destroyed before them; their end does
    // not reach it.
    QMenuBar bar;
    QTreeWidget tree;
    TNTMConnect connect;
    QAction *clientes = nullptr;
    QAction *fornecedores = nullptr;
    QAction *vendas = nullptr;
    // Shared by the three connected actions, so it tells how many runs there were, not which item
    // ran.
    int runs = 0;

    MenuFixture()
    {
        QMenu *cadastros = bar.addMenu(QStringLiteral("&Cadastros"));
        clientes = cadastros->addAction(QStringLiteral("&Clientes"));
        cadastros->addSeparator();
        cadastros->addAction(QStringLiteral("-"));
        fornecedores = cadastros->addAction(QStringLiteral("Fornecedores"));
        fornecedores->setEnabled(false);
        QMenu *relatorios = cadastros->addMenu(QStringLiteral("&Relatórios"));
        vendas = relatorios->addAction(QStringLiteral("Vendas"));
        QMenu *ajuda = bar.addMenu(QStringLiteral("Aj&uda"));
        ajuda->addAction(QStringLiteral("Sobre"));
        // A submenu is disabled through the action that represents it in the bar; Sobre itself
        // stays enabled.
        ajuda->menuAction()->setEnabled(false);
        for (QAction *a : {clientes, fornecedores, vendas})
            QObject::connect(a, &QAction::triggered, [this] { ++runs; });
        connect.setObjectName(QStringLiteral("FTMConnect"));
        connect.SetSourceMenu(&bar);
        connect.SetSourceTree(&tree);
    }

    void select(const QString &text)
    {
        // The caption has to be unique in the whole tree. A failed ASSERT leaves only this helper,
        // so the calling test goes on with its old selection.
        const auto found = tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << text.toStdString();
        tree.setCurrentItem(found.first());
    }
};

TEST(TNTMConnect, MirrorsTheMenuWithoutAmpersandsSeparatorsOrDisabledItems)
{
    struct Case
    {
        bool replicateDisabled;
        const char *tree;
    };
    // Without disabled items Sobre is missing too, although it is enabled, because its parent is
    // not copied. The separator and the "-" item are absent in both cases.
    const Case cases[] = {
        {false, "Cadastros\n  Clientes\n  Relatórios\n    Vendas\n"},
        {true, "Cadastros\n  Clientes\n  Fornecedores\n  Relatórios\n    Vendas\nAjuda\n  Sobre\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.replicateDisabled);
        MenuFixture f;
        f.connect.ReplicateDisabledItems = c.replicateDisabled;
        f.connect.SetActive(true);
        EXPECT_TRUE(f.connect.Active());
        EXPECT_EQ(dump(f.tree), QString::fromUtf8(c.tree));
        const QTreeWidgetItem *first = f.tree.topLevelItem(0)->child(0);
        EXPECT_EQ(TMenuTreeNode::MenuItemOf(first), f.clientes);
    }
}

TEST(TNTMConnect, RefreshRebuildsFromTheCurrentRightsAndEventsBracketEachChange)
{
    MenuFixture f;
    QStringList events;
    // Recording the number of top-level nodes shows when each event fires: the wait event still
    // sees the old tree.
    f.connect.OnWait = [&](TNTMConnect *) {
        events << QStringLiteral("wait:%1").arg(f.tree.topLevelItemCount());
    };
    f.connect.OnDone = [&](TNTMConnect *) {
        events << QStringLiteral("done:%1").arg(f.tree.topLevelItemCount());
    };
    f.connect.SetActive(true);
    f.connect.SetActive(true); // already active: nothing
    f.clientes->setEnabled(false);
    // Refresh turns the mirror off (wait:1, done:0) and on again (wait:0, done:1). With the first
    // activation's pair that makes six events, since the repeated SetActive adds none.
    f.connect.Refresh();
    EXPECT_EQ(dump(f.tree), QStringLiteral("Cadastros\n  Relatórios\n    Vendas\n"));
    EXPECT_EQ(events, QStringList({"wait:0", "done:1", "wait:1", "done:0", "wait:0", "done:1"}));
}

TEST(TNTMConnect, MissingReferencesRaiseWithTheComponentName)
{
    struct Case
    {
        bool menu;
        bool tree;
        const char *message;
    };
    const Case cases[] = {
        {false, true, "SourceMenu property missing in \"FTMConnect\"."},
        {true, false, "SourceTree property missing in \"FTMConnect\"."},
    };
    for (const Case &c : cases) {
        MenuFixture f;
        // The fixture sets both references, so each case takes one away before calling.
        if (!c.menu)
            f.connect.SetSourceMenu(nullptr);
        if (!c.tree)
            f.connect.SetSourceTree(nullptr);
        // The plus sign turns each lambda into a plain function pointer; lambdas have distinct
        // types and could not share one list otherwise.
        for (auto call : {+[](TNTMConnect &t) { t.SetActive(true); },
                          +[](TNTMConnect &t) { t.ExecuteSelected(); }}) {
            try {
                call(f.connect);
                // Reached only when the call did not throw.
                ADD_FAILURE() << "no exception";
            } catch (const ETMConnectException &e) {
                EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
            }
        }
        EXPECT_FALSE(f.connect.Active());
    }
}

TEST(TNTMConnect, ExecuteSelectedRunsOnlyEnabledLeaves)
{
    MenuFixture f;
    // Needed so that Fornecedores gets a node that can be selected.
    f.connect.ReplicateDisabledItems = true;
    f.connect.SetActive(true);
    struct Case
    {
        const char *node;
        int runs;
    };
    // The counts add up over the cases: Vendas makes 1, Clientes makes 2, and Fornecedores leaves
    // 2 because triggering a disabled action does nothing.
    const Case cases[] = {
        {"Cadastros", 0},                                        // has children
        {"Relatórios", 0},                                       // has children
        {"Vendas", 1},     {"Clientes", 2}, {"Fornecedores", 2}, // disabled by the access rights
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.node);
        f.select(QString::fromUtf8(c.node));
        f.connect.ExecuteSelected();
        EXPECT_EQ(f.runs, c.runs);
    }
    // With no current node the call returns quietly, so the count stays at 2.
    f.tree.setCurrentItem(nullptr);
    f.connect.ExecuteSelected();
    EXPECT_EQ(f.runs, 2);
}

TEST(TNTMConnect, ReferencesAreClearedWhenTheirWidgetsGo)
{
    {
        // Held by pointer so that the menu bar can be destroyed while the mirror and the tree are
        // still alive.
        auto bar = std::make_unique<QMenuBar>();
        bar->addMenu(QStringLiteral("&Cadastros"))->addAction(QStringLiteral("Clientes"));
        QTreeWidget tree;
        TNTMConnect connect;
        connect.SetSourceMenu(bar.get());
        connect.SetSourceTree(&tree);
        connect.SetActive(true);
        ASSERT_EQ(tree.topLevelItemCount(), 1);
        // The nodes stand for actions of this menu, so its end must empty the tree as well as
        // clear the flag.
        bar.reset();
        EXPECT_EQ(connect.SourceMenu(), nullptr);
        EXPECT_FALSE(connect.Active());
        EXPECT_EQ(tree.topLevelItemCount(), 0);
    }
    {
        QMenuBar bar;
        bar.addMenu(QStringLiteral("&Cadastros"));
        auto tree = std::make_unique<QTreeWidget>();
        TNTMConnect connect;
        connect.SetSourceMenu(&bar);
        connect.SetSourceTree(tree.get());
        connect.SetActive(true);
        // The nodes go with the tree, so only the reference and the flag are left to check.
        tree.reset();
        EXPECT_EQ(connect.SourceTree(), nullptr);
        EXPECT_FALSE(connect.Active());
    }
}

} // namespace

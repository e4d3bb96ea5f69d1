/*
 * Drives TNTagSelection inside a real window: a provider holding three tags feeds the panel, and a
 * plain line edit placed after it gives the focus somewhere to go. The fixture only links the
 * provider, so each test loads the tags itself before it relies on them. Checks set by index are
 * then read back as a value list, a filter or an index list. The last two tests show the window
 * and take the focus away from the panel, once by Tab and once by deleting it.
 */
#include "ui/grids/tests/gridtestkit.h"

#include "core/db/nsession.h"
#include "core/validation/ntagprovider.h"
#include "ui/grids/ntagselection.h"

#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

struct TagSelection : ::testing::Test
{
    TagSelection()
    {
        yesNo.TagList().SetText(QStringLiteral("S - Sim\nN - Não\nA - Ambos"));
        yesNo.SetTextField(QStringLiteral("TCLI_ATIVO"));
        auto *layout = new QVBoxLayout(&window);
        tags = new TNTagSelection(&window);
        tags->SetTagProvider(&yesNo);
        next = new QLineEdit(&window);
        layout->addWidget(tags);
        layout->addWidget(next);
    }

    // Only adds checks; indexes checked earlier stay checked.
    void check(std::initializer_list<int> indexes)
    {
        for (int i : indexes)
            tags->SetChecked(i, true);
    }

    // Declared before the window: members are destroyed in reverse order, so the panel goes with
    // the window before the provider whose address it was given.
    TNTagProvider yesNo;
    GridWindow window;
    // Owned by the window as its child. A test may still delete it early, because a dying widget
    // leaves its parent's child list.
    TNTagSelection *tags;
    QLineEdit *next;
};

} // namespace

TEST_F(TagSelection, LoadTagsFillsTheListAndSelectsTheFirst)
{
    // With no provider set, loading and reading values must both throw instead of giving an empty
    // result.
    TNTagSelection orphan;
    try {
        orphan.LoadTags();
        ADD_FAILURE();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "TagProvider missing.");
    }
    EXPECT_THROW(orphan.GetValueList(), std::runtime_error);

    tags->LoadTags();
    ASSERT_EQ(tags->Count(), 3);
    EXPECT_EQ(tags->CheckList()->item(1)->text(), QStringLiteral("N - Não"));
    // Loading makes row 0 current but does not check it, so the value list and the filter stay
    // empty.
    EXPECT_EQ(tags->CheckList()->currentRow(), 0);
    EXPECT_EQ(tags->GetCheckedCount(), 0);
    EXPECT_EQ(tags->GetValueList(), QString());
    EXPECT_EQ(tags->GetFilter(), QString());
}

TEST_F(TagSelection, ValueListsAndFilters)
{
    tags->LoadTags();
    check({0, 1});
    tags->SetQuoteValue(true);
    EXPECT_EQ(tags->GetValueList(), QStringLiteral("'S', 'N'"));
    // Two checked tags give comparisons joined by OR inside an outer pair of parentheses; with one
    // left, as below, the outer pair goes.
    EXPECT_EQ(tags->GetFilter(), QStringLiteral("((TCLI_ATIVO = 'S') OR (TCLI_ATIVO = 'N'))"));
    tags->SetChecked(0, false);
    EXPECT_EQ(tags->GetFilter(), QStringLiteral("(TCLI_ATIVO = 'N')"));

    // Unquoted ids must be numbers: letters are refused, not pasted.
    tags->SetQuoteValue(false);
    EXPECT_THROW(tags->GetValueList(), EDatabaseError);
    EXPECT_THROW(tags->GetFilter(), EDatabaseError);

    TNTagProvider types;
    types.TagList().SetText(QStringLiteral("1 - Loja\n2 - Depósito\n10 - Escritório"));
    tags->SetTagProvider(&types);
    tags->LoadTags();
    // Indexes 0 and 2 stand for the ids 1 and 10, and the value list holds the ids, not the
    // positions.
    check({0, 2});
    EXPECT_EQ(tags->GetValueList(), QStringLiteral("1, 10"));
    // The value list needs no field name but the filter does, so GetFilter throws until
    // SetTextField is called.
    try {
        tags->GetFilter();
        ADD_FAILURE();
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "TextField value missing in linked TagProvider.");
    }
    types.SetTextField(QStringLiteral("TUND_TIPO"));
    EXPECT_EQ(tags->GetFilter(), QStringLiteral("((TUND_TIPO = 1) OR (TUND_TIPO = 10))"));
}

TEST_F(TagSelection, CheckedIndexesRoundTrip)
{
    tags->SetCheckedIndexes(QStringLiteral("0")); // an empty list: nothing
    EXPECT_EQ(tags->GetCheckedCount(), 0);

    tags->LoadTags();
    tags->SetChecked(1, true);
    // Setting replaces the earlier checks, so index 1 is dropped. Of the entries, "x" is not a
    // number and 9 is past the last index, 2, which leaves "0, 2".
    tags->SetCheckedIndexes(QStringLiteral("0, 2, x, 9"));
    EXPECT_EQ(tags->GetCheckedIndexes(), QStringLiteral("0, 2"));
    EXPECT_FALSE(tags->Checked(1));
    // Spaces around a number are ignored; -1 and the empty entry after the last comma are skipped.
    tags->SetCheckedIndexes(QStringLiteral(" 1 ,-1,"));
    EXPECT_EQ(tags->GetCheckedIndexes(), QStringLiteral("1"));

    tags->SetAllChecked(true);
    EXPECT_EQ(tags->GetCheckedCount(), 3);
    tags->SetAllChecked(false);
    EXPECT_EQ(tags->GetCheckedIndexes(), QString());
}

TEST_F(TagSelection, UserChecksFireClickCheckAndLeavingRunsTheProtocol)
{
    tags->LoadTags();
    // hasFocus is true only in the active window, so the focus checks below depend on this call.
    window.showActive();
    QStringList log;
    tags->OnClickCheck = [&](QWidget *sender, int index, bool checked) {
        EXPECT_EQ(sender, tags);
        log << QStringLiteral("click %1 %2").arg(index).arg(checked);
    };
    tags->OnBeforeExit = [&](QWidget *sender, bool &) {
        EXPECT_EQ(sender, tags);
        log << QStringLiteral("beforeExit");
    };
    tags->OnValidate = [&](QWidget *) { log << QStringLiteral("validate"); };

    tags->SetChecked(2, true); // by the program: no click
    // The panel hands the focus to its inner list, whose current row is 0, so Space toggles index
    // 0 and not the index 2 checked in code.
    tags->setFocus();
    EXPECT_TRUE(tags->CheckList()->hasFocus());
    QTest::keyClick(tags->CheckList(), Qt::Key_Space);
    EXPECT_TRUE(tags->Checked(0));
    QTest::keyClick(tags->CheckList(), Qt::Key_Tab);
    EXPECT_TRUE(next->hasFocus());
    EXPECT_EQ(log, QStringList({"click 0 1", "beforeExit", "validate"}));
}

// A panel freed while its list has the focus (its form closed there) checks nothing on the way:
// no exit hook of the panel runs, nor anything of the half-freed panel.
TEST_F(TagSelection, FreedWithTheFocusInItsListRunsNoExit)
{
    tags->LoadTags();
    window.showActive();
    int exits = 0;
    // Both hooks raise the same counter, so zero shows that neither of them ran.
    tags->OnBeforeExit = [&](QWidget *, bool &) { ++exits; };
    tags->OnValidate = [&](QWidget *) { ++exits; };
    tags->setFocus();
    ASSERT_TRUE(tags->CheckList()->hasFocus());
    delete tags;
    EXPECT_EQ(exits, 0);
}

/*
 * Checks two helpers: Ti18n, which looks up messages by key in a named table, and TObjectList, a
 * list of object pointers with a cursor. The first test needs the test_unit table to be available
 * at run time; the second follows one list through a sequence in which each step depends on the
 * cursor left by the one before.
 */
#include "core/common/ni18n.h"
#include "core/common/nobjectlist.h"

#include <QObject>

#include <gtest/gtest.h>

TEST(Ti18n, LookupRulesOfAMessageTable)
{
    Ti18n table(QStringLiteral("test_unit"));
    // Without the table each lookup would give an empty text, so the test stops here.
    ASSERT_TRUE(table.IsLoaded());
    struct Case
    {
        const char *key;
        bool handleReturns;
        QString expected;
    };
    // Keys match without regard to case or outer blanks, but blanks in a value stay. handleReturns
    // turns a written \n or \N into a line break. Only the first "=" splits, hence "a=b=c".
    const Case cases[] = {
        {"SAlertHeader", true, QStringLiteral("ATENÇÃO")},
        {"  salertheader ", true, QStringLiteral("ATENÇÃO")},
        {"STwoLines", true, QStringLiteral("Primeira\nSegunda e \n terceira")},
        {"STwoLines", false, QStringLiteral("Primeira\\nSegunda e \\N terceira")},
        {"SFormula", true, QStringLiteral("a=b=c")},
        {"SBlanks", true, QStringLiteral("  com brancos  ")},
        {"sem igual nesta linha", true, QString()},
        {"", true, QString()},
        {"SMissing", true, QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(table.Get(QString::fromLatin1(c.key), c.handleReturns), c.expected) << c.key;

    EXPECT_EQ(
        table.LoadStrings(QStringLiteral("SList")),
        (QStringList{QStringLiteral("um"), QStringLiteral(" dois "), QStringLiteral("tres")}));
    // The static form finds the same table by an upper-case name.
    EXPECT_EQ(Ti18n::Read(QStringLiteral("TEST_UNIT"), QStringLiteral("STwoLines"))
                  .count(QLatin1Char('\n')),
              2);

    Ti18n missing(QStringLiteral("NO_SUCH_UNIT"));
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_EQ(missing.Get(QStringLiteral("SAlertHeader")), QString());
}

TEST(TObjectList, CursorFollowsAddRemoveAndMoves)
{
    // Declared before the list, so they outlive the pointers it holds.
    QObject a, b, c;
    TObjectList list;
    EXPECT_EQ(list.GetNext(), nullptr);
    EXPECT_EQ(list.Index(), -1);
    list.Add(&a);
    list.Add(&b);
    list.Add(&c);
    list.Add(&b); // present: no duplicate, cursor to the last entry
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Index(), 2);
    EXPECT_EQ(list.GetPrevious(), &b);
    EXPECT_EQ(list.GetPrevious(), &a);
    EXPECT_EQ(list.GetPrevious(), nullptr);
    EXPECT_EQ(list.Index(), 0);
    EXPECT_EQ(list.GetNext(), &b);
    // b and c move down to 0 and 1 while the index stays 1, so the cursor now lies on c.
    list.Remove(&a);
    EXPECT_EQ(list.Index(), 1);
    EXPECT_EQ(list.InstanceOf(1), &c);
    EXPECT_EQ(list.InstanceOf(2), nullptr);
    EXPECT_FALSE(list.Exists(&a));
    list.Remove(&a); // absent: nothing changes
    EXPECT_EQ(list.Count(), 2);
}

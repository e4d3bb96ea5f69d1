/*
 * Checks how a TNTag list of "id - name" lines is searched, split and extended, and that the list
 * handed out by a TNTagProvider can be edited in place. Two tests start from the same four lines
 * built by civilStatus(), while the splitting cases call the static extractors on bare strings.
 * The closing test replaces a line after loading to prove that lookups follow the current text.
 */
#include "core/validation/ntagprovider.h"

#include <gtest/gtest.h>

namespace {

// The closing newline adds no fifth entry. The last line has no dash, so it counts as an entry but
// has a name and no id.
TNTag civilStatus()
{
    TNTag tag;
    tag.SetText(
        QStringLiteral("SO - Solteiro(a)\nCA - Casado(a)\n9 - Outro - ver obs\nsem traço\n"));
    return tag;
}

TEST(TNTag, LooksEntriesUpByTrimmedExactId)
{
    const TNTag tag = civilStatus();
    EXPECT_EQ(tag.Count(), 4);
    EXPECT_EQ(tag.IndexOfId(QStringLiteral("CA")), 1);
    EXPECT_EQ(tag.IndexOfId(QStringLiteral(" CA ")), 1);
    EXPECT_EQ(tag.IndexOfId(QStringLiteral("ca")), -1); // case-sensitive
    EXPECT_EQ(tag.IndexOfId(QStringLiteral("9")), 2);
    EXPECT_FALSE(tag.IdExists(QStringLiteral("XX")));

    QString entry = QStringLiteral("stale");
    EXPECT_TRUE(tag.FindEntry(QStringLiteral("SO"), entry));
    EXPECT_EQ(entry, QStringLiteral("SO - Solteiro(a)"));
    // A miss must empty the output: entry still holds the SO line at this point.
    EXPECT_FALSE(tag.FindEntry(QStringLiteral("XX"), entry));
    EXPECT_EQ(entry, QString());
}

TEST(TNTag, ExtractsIdAndNameAroundTheFirstDash)
{
    struct Case
    {
        const char *entry, *id, *name;
    };
    const Case cases[] = {
        {"CA - Casado(a)", "CA", "Casado(a)"},
        {"9 - Outro - ver obs", "9", "Outro - ver obs"},
        {"  A-Ativo  ", "A", "Ativo"},
        {"sem traço", "", "sem traço"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(TNTag::ExtractId(QString::fromUtf8(c.entry)), QString::fromUtf8(c.id));
        EXPECT_EQ(TNTag::ExtractName(QString::fromUtf8(c.entry)), QString::fromUtf8(c.name));
    }
}

TEST(TNTag, AddTagAppendsValidIdsAndRefusesTheRest)
{
    TNTag tag = civilStatus();
    tag.AddTag(QStringLiteral("Z9"), QStringLiteral("Viúvo(a)"));
    EXPECT_EQ(tag.Strings().last(), QStringLiteral("Z9 - Viúvo(a)"));
    EXPECT_EQ(tag.IndexOfId(QStringLiteral("Z9")), 4);

    struct Case
    {
        const char *id, *name, *message;
    };
    const Case refused[] = {
        {"a", "x", "Tag id \"a\" is not valid."}, {"ABC", "x", "Tag id \"ABC\" is not valid."},
        {"Ç", "x", "Tag id \"Ç\" is not valid."}, {"CA", "x", "Tag id \"CA\" is already in use."},
        {"B", "  ", "Tag name cannot be empty"},
    };
    for (const Case &c : refused) {
        SCOPED_TRACE(c.id);
        try {
            tag.AddTag(QString::fromUtf8(c.id), QString::fromUtf8(c.name));
            // Reached when AddTag does not throw, so silent acceptance fails the test too.
            ADD_FAILURE() << "accepted";
        } catch (const ETagException &e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message));
        }
    }
    // Four initial lines plus Z9: the refused calls left nothing behind.
    EXPECT_EQ(tag.Count(), 5);
}

TEST(TNTag, ALineRebuiltAtRunTimeIsFoundByItsNewId)
{
    TNTagProvider provider;
    provider.TagList().SetText(QStringLiteral("1 - Um\n2 - Dois"));
    // Writes past SetText and AddTag, so an id index built at load time would still find 2 here.
    provider.TagList().Strings()[1] = QStringLiteral("7 - Sete");
    EXPECT_EQ(provider.TagList().IndexOfId(QStringLiteral("2")), -1);
    EXPECT_EQ(provider.TagList().IndexOfId(QStringLiteral("7")), 1);
}

} // namespace

#include "core/common/nprocs.h"
#include "core/common/nsys.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(TextHelpers, SplitJoinAndTokens)
{
    QStringList items;
    SplitText(QStringLiteral("a||b| "), QLatin1Char('|'), items);
    EXPECT_EQ(items, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    SplitText(QStringLiteral(" x ;\t;y"), QLatin1Char(';'), items);
    EXPECT_EQ(items, (QStringList{QStringLiteral(" x "), QStringLiteral("y")}))
        << "items are not trimmed";
    EXPECT_EQ(GetToken(QStringLiteral("a||b| "), QLatin1Char('|'), 1), QStringLiteral("b"));
    EXPECT_EQ(GetToken(QStringLiteral("a||b| "), QLatin1Char('|'), 2), QString());
    QString text = QStringLiteral("in:");
    JoinText({QStringLiteral("a"), QStringLiteral("b")}, QLatin1Char(','), text);
    EXPECT_EQ(text, QStringLiteral("in:a,b"));
    EXPECT_TRUE(
        ListContainsText(QStringLiteral(" abc "), {QStringLiteral("x"), QStringLiteral("ABC ")}));
    EXPECT_EQ(SplitToVarArray(QStringLiteral("1;;2"), QLatin1Char(';')),
              (QVariantList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(
        MeasureLines(0, {QStringLiteral("ab"), QStringLiteral("abcd"), QStringLiteral("wxyz")}), 4);
    EXPECT_EQ(
        MeasureLines(1, {QStringLiteral("ab"), QStringLiteral("abcd"), QStringLiteral("wxyz")}),
        QStringLiteral("abcd"));
    EXPECT_EQ(MeasureLines(3, {QStringLiteral("abc"), QStringLiteral("x"), QStringLiteral("y")}),
              QStringLiteral("x"));
}

TEST(TextHelpers, TextTransformations)
{
    struct Case
    {
        const char *name;
        QString actual;
        QString expected;
    };
    const Case cases[] = {
        {"Capitalize accented", Capitalize(QStringLiteral("  joão  ")), QStringLiteral("João")},
        {"Capitalize ascii", Capitalize(QStringLiteral("mARIA")), QStringLiteral("Maria")},
        {"Capitalize letter", Capitalize(QStringLiteral("x")), QStringLiteral("X")},
        {"Capitalize empty", Capitalize(QString()), QString()},
        {"ZeroPadLeft", ZeroPadLeft(QStringLiteral("42"), 5), QStringLiteral("00042")},
        {"ZeroPadLeft long", ZeroPadLeft(QStringLiteral("123456"), 5), QStringLiteral("123456")},
        {"PadWithChar right", PadWithChar(QStringLiteral("ab"), QLatin1Char('*'), 4, true),
         QStringLiteral("ab**")},
        {"AlignLeftText", AlignLeftText(QStringLiteral("AB"), 5), QStringLiteral("AB  ")},
        {"AlignRightText", AlignRightText(QStringLiteral("AB"), 5), QStringLiteral("  AB")},
        {"AlignLeftText long", AlignLeftText(QStringLiteral(" ABCDEF "), 4),
         QStringLiteral("ABCDEF")},
        {"AlignLeftText width 0", AlignLeftText(QString(), 0), QStringLiteral(" ")},
        {"CenterText", CenterText(QStringLiteral("AB"), 6), QStringLiteral("  AB  ")},
        {"CenterText cut", CenterText(QStringLiteral("ABCDEFGH"), 4), QStringLiteral("ABCD")},
        {"AlignInWidth centre", AlignInWidth(QStringLiteral("X"), 5, 2), QStringLiteral("  X  ")},
        {"RemoveAccents", RemoveAccents(QStringLiteral("Ação Útil ÀÜ ñ")),
         QStringLiteral("Acao Util AU ñ")},
        {"NormalizeForSearch", NormalizeForSearch(QStringLiteral(" São Paulo ")),
         QStringLiteral("SAOPAULO")},
        {"AlphaNumOnly", AlphaNumOnly(QStringLiteral("a-1 ç_B")), QStringLiteral("a1B")},
        {"DigitsOnly", DigitsOnly(QStringLiteral("12.345-6")), QStringLiteral("123456")},
        {"LineBreaksToBlanks", LineBreaksToBlanks(QStringLiteral("a\r\nb")),
         QStringLiteral("a  b")},
        {"DoubleQuoted", DoubleQuoted(QStringLiteral("x")), QStringLiteral("\"x\"")},
        {"VersionText 1320", VersionText(1320), QStringLiteral("1.3.2.0")},
        {"VersionText 13", VersionText(13), QStringLiteral("1.3")},
        {"VersionText 5", VersionText(5), QStringLiteral("5")},
        {"VersionText 100", VersionText(100), QStringLiteral("1.0.0")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.name;

    EXPECT_TRUE(ContainsText(QStringLiteral(" pau "), QStringLiteral("São PAULO")));
    EXPECT_TRUE(StartsText(QStringLiteral("Abcdef"), QStringLiteral("aBC")));
    EXPECT_FALSE(StartsText(QStringLiteral("Ab"), QString()));
    EXPECT_TRUE(SameTextNoSpaces(QStringLiteral("a b ç"), QStringLiteral("ABÇ")));
    EXPECT_TRUE(IsBlank(QStringLiteral(" \t\r\n")));
    EXPECT_EQ(CountLines(QStringLiteral("a\r\nb\r\nc")), 2);
    EXPECT_TRUE(EndsWithChar(QStringLiteral("ab;"), QLatin1Char(';')));
    EXPECT_FALSE(EndsWithChar(QString(), QLatin1Char(';')));
}

TEST(SystemHelpers, FoldersEndInASeparator)
{
    EXPECT_TRUE(ExePath().endsWith(QLatin1Char('/')));
    EXPECT_EQ(CurrentDirPath(), QDir::currentPath() + QLatin1Char('/'));
    EXPECT_EQ(LogPath(), ExePath() + QStringLiteral("LOG/"));
    EXPECT_EQ(ExeFileName(), QStringLiteral("CORE_COMMON_TESTS"));
    EXPECT_LE(GetStationName().size(), 15);
    EXPECT_FALSE(GetWindowsUserName().isEmpty());
    EXPECT_TRUE(GetSpecialFolder(10).endsWith(QLatin1Char('/')));
    EXPECT_EQ(GetSpecialFolder(99), QString());
}

TEST(SystemHelpers, BareFileNames)
{
    const struct
    {
        QString name;
        bool bare;
    } cases[] = {
        {QStringLiteral("DOTZ_VENDAS_0001.TXT"), true},
        {QStringLiteral("a..b.txt"), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../x.txt"), false},
        {QStringLiteral("sub/x.txt"), false},
        {QStringLiteral("/tmp/x.txt"), false},
        {QStringLiteral("..\\x.txt"), false},
        {QStringLiteral("C:x.txt"), false},
        {QStringLiteral("x") + QChar(u'\0') + QStringLiteral("y"), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsBareFileName(c.name), c.bare) << c.name.toStdString();
}

/*
 * Checks the text helpers (splitting, padding, accents, Windows-1252 bytes) and the system helpers
 * (folders, station and file names). Most tests walk a table of inputs and expected results. The
 * folder tests depend on their surroundings: one redirects XDG_DATA_HOME for its own run and
 * restores it, another expects the folder of the test program to be writable.
 */
#include "core/common/nencoding.h"
#include "core/common/nprocs.h"
#include "core/common/nsys.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(TextHelpers, SplitJoinAndTokens)
{
    QStringList items;
    // Empty and blank pieces are dropped, so "a||b| " gives two items. The call replaces the list,
    // as the next one shows by reusing it.
    SplitText(QStringLiteral("a||b| "), QLatin1Char('|'), items);
    EXPECT_EQ(items, (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    SplitText(QStringLiteral(" x ;\t;y"), QLatin1Char(';'), items);
    EXPECT_EQ(items, (QStringList{QStringLiteral(" x "), QStringLiteral("y")}))
        << "items are not trimmed";
    // The index counts from 0 over the pieces that are kept: b is number 1 despite the empty piece
    // before it, and an index past the end gives an empty text.
    EXPECT_EQ(GetToken(QStringLiteral("a||b| "), QLatin1Char('|'), 1), QStringLiteral("b"));
    EXPECT_EQ(GetToken(QStringLiteral("a||b| "), QLatin1Char('|'), 2), QString());
    QString text = QStringLiteral("in:");
    // JoinText appends to what the target already holds, with no separator before the first item.
    JoinText({QStringLiteral("a"), QStringLiteral("b")}, QLatin1Char(','), text);
    EXPECT_EQ(text, QStringLiteral("in:a,b"));
    EXPECT_TRUE(
        ListContainsText(QStringLiteral(" abc "), {QStringLiteral("x"), QStringLiteral("ABC ")}));
    EXPECT_EQ(SplitToVarArray(QStringLiteral("1;;2"), QLatin1Char(';')),
              (QVariantList{QStringLiteral("1"), QStringLiteral("2")}));
    // The first argument picks the answer: 0 gives the longest length, 1 the longest text, 3 the
    // shortest text. On a tie the earlier one wins, so abcd comes before wxyz and x before y.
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
    // Some results are easy to misjudge. AlignLeftText and AlignRightText at width 5 give four
    // characters, and they trim a long text without cutting it, while CenterText fills the full
    // width and does cut. RemoveAccents leaves ñ alone. LineBreaksToBlanks replaces CR and LF one
    // by one, so the length stays the same. VersionText puts a dot between the digits: 1320
    // becomes 1.3.2.0.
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

    // The text to find comes first here, whereas StartsText takes it second. Outer blanks of " pau
    // " are ignored, as is case.
    EXPECT_TRUE(ContainsText(QStringLiteral(" pau "), QStringLiteral("São PAULO")));
    EXPECT_TRUE(StartsText(QStringLiteral("Abcdef"), QStringLiteral("aBC")));
    // An empty prefix matches nothing, unlike QString::startsWith.
    EXPECT_FALSE(StartsText(QStringLiteral("Ab"), QString()));
    EXPECT_TRUE(SameTextNoSpaces(QStringLiteral("a b ç"), QStringLiteral("ABÇ")));
    EXPECT_TRUE(IsBlank(QStringLiteral(" \t\r\n")));
    // Counts the breaks and not the lines: three lines give 2.
    EXPECT_EQ(CountLines(QStringLiteral("a\r\nb\r\nc")), 2);
    EXPECT_TRUE(EndsWithChar(QStringLiteral("ab;"), QLatin1Char(';')));
    EXPECT_FALSE(EndsWithChar(QString(), QLatin1Char(';')));
}

// Logs and properties go to the install folder, or to the user's data folder when that one
// cannot be written; never to the current directory.
TEST(SystemHelpers, WritableFolderFallsBackToTheUsersDataFolder)
{
    QTemporaryDir dir, home;
    ASSERT_TRUE(dir.isValid() && home.isValid());
    // The user's data folder of this test lies in a folder of its own.
    const QByteArray previousHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toLocal8Bit());
    // Puts the variable back from a destructor because a failed ASSERT returns from the test
    // early, and the later tests share this environment.
    struct Restore
    {
        QByteArray value;
        ~Restore()
        {
            // qgetenv gives a null array for an unset variable and an empty one for a variable set
            // to nothing; only the first may be unset again.
            if (value.isNull())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", value);
        }
    } restore{previousHome};
    // Must be asked after the variable is changed, since the answer is built from it.
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + u'/';
    // Stops the test if the redirection had no effect, before anything is created in the real data
    // folder.
    ASSERT_TRUE(data.startsWith(home.path()));
    QFile file(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A usable folder comes back with exactly one closing separator, whether or not it was given
    // with one. A missing folder is not created but replaced by the data folder.
    const struct
    {
        QString preferred;
        QString chosen;
    } cases[] = {
        {dir.path() + u'/', dir.path() + u'/'},
        {dir.path(), dir.path() + u'/'},
        {dir.filePath(QStringLiteral("missing")), data},
        {dir.filePath(QStringLiteral("file")), data}, // a file, no folder
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.preferred.toStdString());
        EXPECT_EQ(WritableFolder(c.preferred), c.chosen);
    }
    // The home folder started out empty, so the fallback itself must have created this one.
    EXPECT_TRUE(QFileInfo(data).isDir());
    EXPECT_NE(data, CurrentDirPath());
}

TEST(SystemHelpers, FoldersEndInASeparator)
{
    EXPECT_TRUE(ExePath().endsWith(QLatin1Char('/')));
    EXPECT_EQ(CurrentDirPath(), QDir::currentPath() + QLatin1Char('/'));
    EXPECT_EQ(ProgramDataPath(), ExePath()); // the build folder can be written
    EXPECT_EQ(LogPath(), ExePath() + QStringLiteral("LOG/"));
    EXPECT_EQ(ExeFileName(), QStringLiteral("CORE_COMMON_TESTS"));
    EXPECT_LE(GetStationName().size(), 15);
    EXPECT_FALSE(GetWindowsUserName().isEmpty());
    // The number selects a folder; one that is not known, such as 99, gives an empty text.
    EXPECT_TRUE(GetSpecialFolder(10).endsWith(QLatin1Char('/')));
    EXPECT_EQ(GetSpecialFolder(99), QString());
}

// Fixed-width records: each character of the text is one byte of the file.
TEST(TextHelpers, Windows1252OneBytePerCharacter)
{
    struct Case
    {
        QString text;
        QByteArray bytes;
    };
    // A character without a Windows-1252 byte becomes one "?". An emoji takes two UTF-16 units but
    // still gives a single "?", and so does a surrogate without its partner.
    const Case cases[] = {
        {QStringLiteral("Ação €"), QByteArray("A\xE7\xE3o \x80")},
        {QString::fromUtf8("Jo\xC3\xA3o \xF0\x9F\x98\x80 Silva"), QByteArray("Jo\xE3o ? Silva")},
        {QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x91\x8D"), QByteArray("??")},
        {QString::fromUtf8("\xE4\xB8\xAD\xEF\xBF\xBD"), QByteArray("??")},
        {QString(QChar(0xD83D)) + QLatin1Char('x'), QByteArray("?x")}, // lone surrogate
    };
    for (const Case &c : cases) {
        EXPECT_EQ(ToWindows1252(c.text), c.bytes) << c.text.toStdString();
        // toUcs4 counts code points. QString::size would count an emoji twice and not match the
        // bytes.
        EXPECT_EQ(ToWindows1252(c.text).size(), c.text.toUcs4().size()) << c.text.toStdString();
    }
}

TEST(SystemHelpers, BareFileNames)
{
    // A bare name has no folder part in either notation: slash, backslash and drive colon are all
    // refused. Dots matter only when they are the whole name, so "a..b.txt" passes. An embedded
    // NUL is refused, as C functions would end the name there.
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

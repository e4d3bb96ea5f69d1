/*
 * Compares the text, rounding and key-filter helpers with exact expected values, blanks included.
 * AlignText, PadAndFit and RoundDecimals run tables of cases, and a scoped trace names the row
 * that fails. Where calls follow one another in a test they reuse the output variable, so a helper
 * that added to the old content instead of replacing it would fail. The tests share no state and
 * can run in any order.
 */
#include "core/db/nsql.h"
#include "shell/utils/zemorautils.h"

#include <gtest/gtest.h>

namespace {

TEST(TextHelpers, MultiReplaceWorksPairByPairIgnoringCase)
{
    QString text = QStringLiteral("Rua X, Nº 10 - RUA y");
    // The first pair turns both "Rua" and "RUA" into "Av." and the second turns "Nº" into
    // "numero". With three old texts and two new ones only two pairs run, so the "X" stays.
    const QString result =
        MultiReplace(text, {QStringLiteral("rua"), QStringLiteral("nº"), QStringLiteral("x")},
                     {QStringLiteral("Av."), QStringLiteral("numero")});
    EXPECT_EQ(result, QStringLiteral("Av. X, numero 10 - Av. y"))
        << "the third old text has no pair";
    EXPECT_EQ(text, result);

    // The first pair gives "b-b" and the second then changes both letters; replacing all pairs in
    // one pass would give "b-c".
    QString chained = QStringLiteral("a-b");
    MultiReplace(chained, {QStringLiteral("A"), QStringLiteral("b")},
                 {QStringLiteral("b"), QStringLiteral("c")});
    EXPECT_EQ(chained, QStringLiteral("c-c")) << "the second pair sees the first one's result";
}

TEST(TextHelpers, AlignText)
{
    struct Case
    {
        const char *text;
        int width, mode;
        bool pad;
        const char *expected;
    };
    // Justifying "a b c" to 8 widens the first gap (6), then the second (7), then starts again at
    // the first (8), hence three blanks and two.
    const Case cases[] = {
        {" abc ", 8, 0, false, "abc"},
        {" abc", 8, 0, true, "abc     "},
        {" ab", 6, 1, false, "    ab"}, // the untrimmed length counts
        {"ab", 7, 2, false, "  ab"},    // half of five blanks, rounded down
        {"ab", 7, 2, true, "  ab   "},
        {"a b c", 7, 3, false, "a  b  c"},
        {"a b c", 8, 3, false, "a   b  c"}, // second round from the left
        {" a b ", 6, 3, false, "a    b"},
        {"abc", 6, 3, false, "abc"}, // no blank to widen
        {"abcdef", 4, 0, true, "abcdef"},
        {"  ab  ", 6, 0, false, "  ab  "}, // width reached: unchanged, untrimmed
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" mode " << c.mode);
        // The old content must be gone afterwards, also on the paths that only copy the text.
        QString result = QStringLiteral("stale");
        AlignText(QString::fromUtf8(c.text), c.width, c.mode, result, c.pad);
        EXPECT_EQ(result, QString::fromUtf8(c.expected));
    }
}

TEST(TextHelpers, WrapText)
{
    TArrayFormat lines{QStringLiteral("stale")};
    // "Venda paga em cartão" is exactly 20 long and still fits. The next word has 28 characters,
    // so it is cut after 20, and its last 8 share a line with "no" and "caixa". Those 17
    // characters are justified to 20, while the last line, "dois", is left as it is in mode 3.
    WrapText(QStringLiteral("  Venda paga em cartão internacionalizaçãoexcessiva no caixa dois "),
             20, 3, lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("Venda paga em cartão"),
                                  QStringLiteral("internacionalizaçãoe"),
                                  QStringLiteral("xcessiva   no  caixa"), QStringLiteral("dois")}));

    // In the right-aligned mode the last line is aligned too, unlike in mode 3.
    WrapText(QStringLiteral("um dois tres"), 8, 1, lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral(" um dois"), QStringLiteral("    tres")}));

    // The long word does not fill up the line of "ab": its first piece starts a new line, and the
    // remainder "kl" gets one of its own.
    WrapText(QStringLiteral("ab cdefghijkl"), 4, 0, lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("ab"), QStringLiteral("cdef"),
                                  QStringLiteral("ghij"), QStringLiteral("kl")}));

    // Nothing takes the place of the line break, so "linha" and "um" become one word; the 12
    // characters are then centred with (20 - 12) / 2 = 4 blanks.
    WrapText(QStringLiteral("linha\r\num dois"), 20, 2, lines);
    EXPECT_EQ(lines, QStringList{QStringLiteral("    linhaum dois")}) << "CR and LF are dropped";

    // The leading blanks count as part of the first word, 5 characters in all. The blank placed
    // after each word stays, so the first line is 6 long although the width is 5.
    WrapText(QStringLiteral("  abc def"), 5, 4, lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("  abc "), QStringLiteral("def ")}))
        << "mode 4 keeps the leading blanks and leaves the lines as built";

    // An empty text still yields one line, not an empty list.
    WrapText(QString(), 10, 0, lines);
    EXPECT_EQ(lines, QStringList{QString()});

    WrapText(QStringLiteral("abc"), 0, 0, lines);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}))
        << "a width below one counts as one";
}

TEST(TextHelpers, PadAndFit)
{
    struct Case
    {
        const char *text;
        int width, mode;
        char pad;
        const char *padded, *fitted;
    };
    // Pad 0 stands for a null QChar, which the helpers take as a blank. The literals are split
    // before "bcd" because b, c and d are hex digits and would otherwise be read as part of the
    // escape "\x80".
    const Case cases[] = {
        {"ab", 5, 1, 0, "  ab ", "  ab "}, // left, right, left
        {"a", 4, 1, '-', "--a-", "--a-"},
        {"ab", 5, 0, '*', "ab***", "ab***"},
        {"ab", 5, 2, 0, "   ab", "   ab"},
        {"abcdef", 4, 0, 0, "abcdef", "abcd"},
        {"abcdef", 4, 1, 0, "abcdef", "abcdef"},
        {"abcdef", 4, 2, 0, "abcdef", "cdef"},
        {"abcd", 4, 0, '*', "abcd", "abcd"},
        // A character outside the BMP is one character of the width.
        {"a\xF0\x9F\x98\x80", 4, 0, '*', "a\xF0\x9F\x98\x80**", "a\xF0\x9F\x98\x80**"},
        {"\xF0\x9F\x98\x80"
         "bcd",
         2, 0, 0,
         "\xF0\x9F\x98\x80"
         "bcd",
         "\xF0\x9F\x98\x80"
         "b"},
        {"abc\xF0\x9F\x98\x80", 2, 2, 0, "abc\xF0\x9F\x98\x80", "c\xF0\x9F\x98\x80"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.text << "\" mode " << c.mode);
        const QChar pad = c.pad ? QChar(QLatin1Char(c.pad)) : QChar();
        QString result;
        PadText(QString::fromUtf8(c.text), c.width, c.mode, result, pad);
        EXPECT_EQ(result, QString::fromUtf8(c.padded));
        // Fitting differs from padding only for texts longer than the width, and there only in
        // modes 0 and 2.
        FitText(QString::fromUtf8(c.text), c.width, c.mode, result, pad);
        EXPECT_EQ(result, QString::fromUtf8(c.fitted));
    }

    // One pad text per missing character, then the cut.
    QString result;
    // Three characters are missing, so "xy" is added three times, giving 8 characters that are cut
    // to 5.
    FitTextStr(QStringLiteral("ab"), 5, 0, result, QStringLiteral("xy"));
    EXPECT_EQ(result, QStringLiteral("abxyx"));
    FitTextStr(QStringLiteral("ab"), 5, 2, result, QStringLiteral("xy"));
    EXPECT_EQ(result, QStringLiteral("yxyab"));
    // Mode 1 adds left, right, left and never cuts, so the result keeps its 8 characters.
    FitTextStr(QStringLiteral("ab"), 5, 1, result, QStringLiteral("xy"));
    EXPECT_EQ(result, QStringLiteral("xyxyabxy"));
    FitTextStr(QStringLiteral("abcdef"), 4, 2, result, QStringLiteral("xy"));
    EXPECT_EQ(result, QStringLiteral("cdef"));
}

TEST(TextHelpers, DigitsAndLists)
{
    QString result;
    ZeroPad(QStringLiteral("7"), 3, result);
    EXPECT_EQ(result, QStringLiteral("007"));
    ZeroPad(QStringLiteral("1234"), 3, result);
    EXPECT_EQ(result, QStringLiteral("1234"));
    // A negative length counts as zero and leaves the text alone.
    ZeroPad(QStringLiteral("5"), -2, result);
    EXPECT_EQ(result, QStringLiteral("5"));

    ExtractDigits(QStringLiteral("12.345-6/x9"), result);
    EXPECT_EQ(result, QStringLiteral("1234569"));
    RemoveChars(QStringLiteral("12.345-6/7"), QStringLiteral(".-/"), result);
    EXPECT_EQ(result, QStringLiteral("1234567"));

    const QString list = QStringLiteral("01,02,03,99");
    EXPECT_TRUE(InCommaList(QStringLiteral("99"), list));
    EXPECT_TRUE(InCommaList(QStringLiteral("01"), list));
    EXPECT_FALSE(InCommaList(QStringLiteral("05"), list));
    EXPECT_FALSE(InCommaList(QStringLiteral("0"), list)) << "whole items only";
}

TEST(TextHelpers, RoundDecimals)
{
    struct Case
    {
        double value;
        int decimals;
        bool round;
        double expected;
    };
    // Inputs and expected values are decimal literals, but the helper sees the stored binary
    // number: 0.125 is exact and a true tie, 1.005 is not.
    const Case cases[] = {
        {2.456, 2, true, 2.46},
        {2.456, 2, false, 2.45},
        {0.125, 2, true, 0.13}, // an exact tie goes away from zero
        {2.5, 0, true, 3},
        {-2.5, 0, true, -3},
        {1.005, 2, true, 1.0}, // stored just below 1.005
        {1.999, 2, true, 2.0},
        {-1.006, 2, true, -1.01},
        {2.4599, 2, false, 2.46}, // formatted with three places, then cut
        {-2.456, 2, false, -2.45},
        {7.9, 0, false, 7},
        {123456.789, 1, true, 123456.8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " at " << c.decimals << " round " << c.round);
        // Exact comparison is intended: the result is parsed from decimal text and must be the
        // same double as the literal.
        EXPECT_EQ(RoundDecimals(c.decimals, c.round, c.value), c.expected);
    }
}

TEST(TextHelpers, BuildKeyFilterTakesIntegerCodesOnly)
{
    TNStringList list;
    const QString a = QStringLiteral("TMER.A"), b = QStringLiteral("TMER.B");
    list.Strings = {QStringLiteral("1.2,3.4")};
    EXPECT_EQ(BuildKeyFilter(list, a, b),
              QStringLiteral("( (TMER.A = 1) AND (TMER.B = 2) OR (TMER.A = 3) AND (TMER.B = 4)) "));
    // Blanks around each part go, but the leading zero stays, because the code is copied as text
    // and not converted to a number.
    list.Strings = {QStringLiteral(" 10 . 020 ")};
    EXPECT_EQ(BuildKeyFilter(list, a, b), QStringLiteral("( (TMER.A = 10) AND (TMER.B = 020)) "));

    // Each pair holds the list and the entry the message must name, trimmed. An empty list counts
    // as one empty entry, and "1.2.3" fails because only the first point separates, leaving "2.3"
    // as the second code.
    const std::pair<const char *, const char *> bad[] = {
        {"1.2,3.x", "3.x"}, {"1.2) OR (1=1", "1.2) OR (1=1"},
        {"1.2,3", "3"},     {"", ""},
        {"1.-2", "1.-2"},   {"1.2, .4", ".4"},
        {"1.2.3", "1.2.3"},
    };
    for (const auto &[text, item] : bad) {
        list.Strings = {QString::fromUtf8(text)};
        try {
            BuildKeyFilter(list, a, b);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const std::runtime_error &e) {
            EXPECT_EQ(QString::fromUtf8(e.what()),
                      QStringLiteral("Código de mercadoria inválido: \"%1\".")
                          .arg(QString::fromUtf8(item)));
        }
    }
}

} // namespace

/*
 * Tests the calculator form through real key and mouse events and checks its display, paper tape,
 * accumulator, memory and pending operator. The Calc helper owns a shown form, turns a string into
 * key presses and finds buttons by their tag. Each test starts from a new form, so no tape or
 * memory carries over. Expected texts use Brazilian number formatting, which createTestApplication
 * sets as the default locale.
 */
#include "ui/apps/app_calc.h"

#include "ui/forms/exceptionboundary.h"
#include "ui/graphics/nbuttons.h"
#include "ui/graphics/nextctrls.h"

#include <QLocale>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

// Found by GoogleTest when it prints a QString in a failed comparison. The quotes make trailing
// blanks visible, which matters because displays such as "8,00 " end in one.
void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

QApplication *createTestApplication(int &argc, char **argv)
{
    // Set before any form exists, because the expected texts need a decimal comma and dots between
    // thousands, as in "1.234.567,89".
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    return new ZemoraApplication(argc, argv);
}

namespace {

// A shown calculator driven by typed keys (Enter written as "\r", backspace as "\b").
struct Calc
{
    TCalc form;
    Calc()
    {
        form.show();
        // Key events need an exposed window. EXPECT is used because the ASSERT macros return from
        // the function and cannot be used in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    void type(const QString &keys)
    {
        // Return and backspace are tested before the control range because their codes, 13 and 8,
        // are also below 32. Other control codes map back to their letter: 4 becomes Key_A + 3,
        // which is Ctrl+D.
        for (QChar c : keys) {
            if (c == QLatin1Char('\r'))
                QTest::keyClick(&form, Qt::Key_Return);
            else if (c == QLatin1Char('\b'))
                QTest::keyClick(&form, Qt::Key_Backspace);
            else if (c.unicode() < 32) // Ctrl+letter: the control character as text
                QTest::sendKeyEvent(QTest::Press, &form, Qt::Key(Qt::Key_A + c.unicode() - 1),
                                    QString(c), Qt::ControlModifier);
            else
                QTest::keyClick(&form, c.toLatin1());
        }
    }
    void click(int code)
    {
        // Searches by tag, so a test does not depend on the position or order of the buttons. A
        // code without a button is reported as a failure and the test goes on.
        for (TNTileButton *b : form.FButtons)
            if (Tag(b) == code) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "no button " << code;
    }
    QString display() const { return form.FDisplay->Caption(); }
    // An empty tape gives a list with one empty string, not an empty list, because split keeps
    // empty parts.
    QStringList tape() const { return form.FTicket->toPlainText().split(QLatin1Char('\n')); }
};

const QString Dashes = QString(14, QLatin1Char('-'));

} // namespace

TEST(Calc, StartsWithBlankTapeAndSumsWithTapeLines)
{
    Calc c;
    EXPECT_EQ(c.display(), QStringLiteral("0,00 "));
    EXPECT_EQ(c.tape(),
              (QStringList{QString(14, QLatin1Char(' ')), QString(14, QLatin1Char(' ')), Dashes}));

    c.type(QStringLiteral("5+3="));
    EXPECT_EQ(c.display(), QStringLiteral("8,00 "));
    // Skips the three lines of the blank tape, two of spaces and one of dashes, so only the lines
    // written by the sum are compared.
    EXPECT_EQ(c.tape().mid(3),
              (QStringList{QStringLiteral("       5,00   "), QStringLiteral("       3,00  +"),
                           QStringLiteral("       8,00  ="), Dashes}));
    // A repeated "=" is ignored; a second Enter makes the last operand the result.
    c.type(QStringLiteral("="));
    // Three starting lines plus the four of the sum; an eighth line would mean that the repeated
    // "=" had been written to the tape.
    EXPECT_EQ(c.tape().size(), 7);
    c.type(QStringLiteral("\r"));
    EXPECT_EQ(c.display(), QStringLiteral("3,00 "));
    EXPECT_EQ(c.form.Accumulator(), 3);
}

TEST(Calc, KeySequences)
{
    // In the percent cases, + and - take the percentage of the first operand, so 200+10% adds 20.
    // With * and / the plain result is divided by 100, so 200/4% gives 50 / 100 = 0.5. A percent
    // with no operator leaves 50 as it is. The 15-character limit counts the comma: 13 digits, the
    // comma and one decimal would be 15.
    const struct
    {
        const char *keys;
        const char *display;
        double entry;
        char pendingOperator;
    } cases[] = {
        {"7/0=", "Erro", 0, ' '},
        {"200+10%", "220,00 ", 220, ' '},
        {"200-10%", "180,00 ", 180, ' '},
        {"200*10%", "20,00 ", 20, ' '},
        {"200/4%", "0,50 ", 0.5, ' '},
        {"50%", "50,00 ", 50, ' '},
        {"9/0%", "Erro", 0, ' '},
        {"1,239", "1,23 ", 1.23, ' '}, // a third decimal is dropped
        {"1,2\b5", "1,50 ", 1.5, ' '},
        {"12,\b3", "13,00 ", 13, ' '}, // backspace over the separator takes the digit before
        {"1234567890123,45678", "1.234.567.890.123,40 ", 1234567890123.4,
         ' '}, // 15 characters at most
        {"12+3*", "15,00 ", 0, '*'},
        {"1234567,891", "1.234.567,89 ", 1234567.89, ' '},
        {"2*3==", "6,00 ", 0, ' '}, // the repeated "=" is ignored
    };
    // A new form for each case keeps an error state or a pending operator from reaching the next
    // one.
    for (const auto &tc : cases) {
        SCOPED_TRACE(tc.keys);
        Calc c;
        c.type(QString::fromLatin1(tc.keys));
        EXPECT_EQ(c.display(), QString::fromUtf8(tc.display));
        EXPECT_DOUBLE_EQ(c.form.EntryValue(), tc.entry);
        EXPECT_EQ(c.form.PendingOperator(), QLatin1Char(tc.pendingOperator));
    }
}

TEST(Calc, DivisionByZeroLeavesZeroAndWritesTheTape)
{
    Calc c;
    c.type(QStringLiteral("7/0="));
    // The display shows "Erro" in this state, yet the accumulator holds 0 and the tape records
    // 0,00 as the result.
    EXPECT_EQ(c.form.Accumulator(), 0);
    EXPECT_EQ(c.tape().mid(3),
              (QStringList{QStringLiteral("       7,00   "), QStringLiteral("       0,00  /"),
                           QStringLiteral("       0,00  ="), Dashes}));
}

TEST(Calc, TypedClearTwiceEmptiesTapeButButtonTwiceClearsOnlyEntry)
{
    Calc typed;
    typed.type(QStringLiteral("5+3=4"));
    typed.type(QStringLiteral("cC"));
    EXPECT_EQ(typed.form.FTicket->toPlainText(), QString());
    EXPECT_EQ(typed.display(), QStringLiteral("0,00 "));

    Calc clicked;
    clicked.type(QStringLiteral("5+3="));
    clicked.type(QStringLiteral("4"));
    clicked.click(12);
    clicked.click(12);
    // The tape keeps the three starting lines and the four of the sum, and the accumulator keeps
    // 8; only the typed 4 is gone.
    EXPECT_EQ(clicked.tape().size(), 7);
    EXPECT_EQ(clicked.display(), QStringLiteral("0,00 "));
    EXPECT_EQ(clicked.form.Accumulator(), 8);
    clicked.click(53); // 5
    clicked.click(61); // =
    // No operator is pending after the earlier "=", so the new entry replaces the 8 instead of
    // being combined with it.
    EXPECT_EQ(clicked.display(), QStringLiteral("5,00 "));
}

TEST(Calc, MemoryKeys)
{
    Calc c;
    c.type(QStringLiteral("12"));
    c.type(QString(QChar(4))); // M+
    c.type(QStringLiteral("5"));
    c.type(QString(QChar(5))); // M-
    // 12 added and 5 subtracted leave 7, which MR then brings back over the typed 9.
    EXPECT_EQ(c.form.Memory(), 7);
    c.type(QStringLiteral("9"));
    c.type(QString(QChar(3))); // MR
    EXPECT_EQ(c.display(), QStringLiteral("7,00 "));
    EXPECT_EQ(c.tape().last(), QStringLiteral("       7,00 MR"));
    c.type(QString(QChar(2))); // MC
    EXPECT_EQ(c.form.Memory(), 0);
    EXPECT_EQ(c.tape().last(), QStringLiteral("            MC"));
}

TEST(Calc, EscCloses)
{
    Calc c;
    c.type(QStringLiteral("5"));
    QTest::keyClick(&c.form, Qt::Key_Escape);
    EXPECT_FALSE(c.form.isVisible());
}

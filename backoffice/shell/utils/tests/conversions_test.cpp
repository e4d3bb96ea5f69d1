/*
 * Checks the text conversions with tables of input and expected result, then repeats some of them
 * through real edit widgets that receive key events. BuildUpdateSQL is not exercised here.
 */
#include "shell/utils/conversions.h"
#include "ui/edits/ndateedit.h"
#include "ui/edits/nmaskedit.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Conversions;

namespace {

TEST(Conversions, TextToNumberAndInteger)
{
    // Expected values are scaled by 10000: "1.234,50" is 1234.50 and gives 12345000. "1,23456"
    // rounds to 1.2346 and gives 12346, while "1.2.3" loses its dots and becomes 123.
    const std::pair<const char *, qint64> numbers[] = {
        {"1.234,50", 12345000},
        {" 12 ", 120000},
        {"0,0001", 1},
        {"1,23456", 12346},
        {",5", 5000},
        {"1.2.3", 1230000},
        {"-5", 0},
        {"+5", 0},
        {"", 0},
        {"   ", 0},
        {"1,2,3", 0},
        {"1 234", 0},
        {"12a", 0},
        {",", 0},
        {"1e3", 0},
        {"99999999999999999999", 0},
    };
    for (const auto &[text, scaled] : numbers)
        EXPECT_EQ(TextToNumber(QString::fromLatin1(text)), TCurrency::FromScaled(scaled)) << text;

    // "1.000" is a valid number for TextToNumber but not here, where a separator makes the text
    // invalid. The last entry exceeds the range of int.
    const std::pair<const char *, int> integers[] = {
        {"42", 42}, {" 0042 ", 42}, {"-1", 0}, {"4a", 0}, {"1.000", 0}, {"", 0}, {"99999999999", 0},
    };
    for (const auto &[text, value] : integers)
        EXPECT_EQ(TextToInteger(QString::fromLatin1(text)), value) << text;
}

TEST(Conversions, TextToDate)
{
    const std::pair<const char *, QDate> dates[] = {
        {"31/12/2026", QDate(2026, 12, 31)},
        {"29/02/2024", QDate(2024, 2, 29)},
        {"1/2/2026", QDate(2026, 2, 1)},
        {" 05/06/2026 ", QDate(2026, 6, 5)},
        {"30/02/2024", QDate()}, // day 30 in February
        {"15/13/2026", QDate()}, // month 13
        {"32/01/2026", QDate()},
        {"31/04/2026", QDate()}, // passes the ranges, fails the conversion
        {"29/02/2025", QDate()},
        {"01/02/26", QDate()},
        {"1/1/202", QDate()},
        {"aa/bb/cccc", QDate()},
        {"01-02-2026", QDate()},
        {"", QDate()},
    };
    for (const auto &[text, date] : dates) {
        const QDate result = TextToDate(QString::fromLatin1(text));
        EXPECT_EQ(result, date) << text;
        EXPECT_EQ(result.isNull(), date.isNull()) << text;
    }
}

TEST(Conversions, EditsConvertTheirText)
{
    QWidget window;
    auto *date = new TNDateEdit(&window);
    auto *number = new TNEdit(&window);
    auto *code = new TNMaskEdit(&window);
    code->SetEditMask(QStringLiteral("00000;0;_"));
    number->move(0, 40);
    code->move(0, 80);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    date->setFocus();
    // Only digits are typed; the check after Tab confirms that the edit's text contains the
    // slashes TextToDate needs.
    QTest::keyClicks(date, QStringLiteral("31122026"));
    QTest::keyClick(date, Qt::Key_Tab);
    EXPECT_EQ(date->Text(), QStringLiteral("31/12/2026"));
    EXPECT_EQ(EditToDate(*date), QDate(2026, 12, 31));

    QTest::keyClicks(number, QStringLiteral("1.234,50"));
    EXPECT_EQ(EditToNumber(*number), TCurrency::FromScaled(12345000));
    // The same text that converts as a number gives 0 as an integer, because of its dot and comma.
    EXPECT_EQ(EditToInteger(*number), 0);

    code->setFocus();
    QTest::keyClicks(code, QStringLiteral("00042"));
    EXPECT_EQ(EditToInteger(*code), 42);
    // The mask holds five digits, too few for the length check of TextToDate, so the result is a
    // null date.
    EXPECT_EQ(EditToDate(*code), QDate());
}

} // namespace

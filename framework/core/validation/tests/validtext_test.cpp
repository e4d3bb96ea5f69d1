/*
 * Pins down how typed text is judged as a number, percentage, day or date with a comma as decimal
 * mark and day-first dates, and how single keys are filtered. The first two tests run tables
 * through the predicates and FilterKey. The third covers the checks whose names end in Fails,
 * where true means rejected, so their expectations read the opposite way from the predicates. The
 * date cases need a fixed clock, which the first test installs and removes again.
 */
#include "core/clock.h"
#include "core/validation/ndbvalidtext.h"

#include <gtest/gtest.h>

namespace {

TEST(ValidText, PredicatesUseBrazilianNumbersAndDates)
{
    // A date typed without a year, such as 31/12, is expected in 2026 below. The fixed clock keeps
    // that expectation from depending on the day the test runs.
    Clock::setSource([] { return QDateTime(QDate(2026, 12, 12), QTime(10, 0)); });
    struct Case
    {
        const char *text;
        bool date, floatText, positive, percent, nonNegative, day;
    };
    // The limits show in the neighbouring rows: a percentage must be above 0 and may reach 100, so
    // 0 and 100,01 fail. A day must be whole and at most 31, so 32 and 1,5 fail although both are
    // positive numbers.
    const Case cases[] = {
        // text          date   float  pos    perc   nonneg day
        {"15", false, true, true, true, true, true},
        {" 31 ", false, true, true, true, true, true},
        {"32", false, true, true, true, true, false},
        {"0", false, true, false, false, true, false},
        {"1,5", false, true, true, true, true, false}, // not a whole day
        {"100", false, true, true, true, true, false},
        {"100,01", false, true, true, false, true, false},
        {"-0,5", false, true, false, false, false, false},
        {"1.5", false, false, false, false, false, false},      // dot is no decimal mark
        {"1.234,56", false, false, false, false, false, false}, // nor thousands, here
        {"abc", false, false, false, false, false, false},
        {"", false, false, false, false, false, false},
        {"29/02/2024", true, false, false, false, false, false},
        {"29/02/2026", false, false, false, false, false, false},
        {"1/2/26", true, false, false, false, false, false},
        {"31/12", true, false, false, false, false, false},
        {"  /  /    ", false, false, false, false, false, false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsDateText(text), c.date);
        EXPECT_EQ(IsFloatText(text), c.floatText);
        EXPECT_EQ(IsPositiveNumber(text), c.positive);
        EXPECT_EQ(IsPercentText(text), c.percent);
        EXPECT_EQ(IsNonNegativeNumber(text), c.nonNegative);
        EXPECT_EQ(IsDayOfMonth(text), c.day);
    }
    bool ok = false;
    // Two-digit years fall in different centuries: 26 becomes 2026 and 80 becomes 1980.
    EXPECT_EQ(TextToDate(QStringLiteral("1/2/26"), &ok), QDate(2026, 2, 1));
    EXPECT_EQ(TextToDate(QStringLiteral("1/2/80"), &ok), QDate(1980, 2, 1));
    EXPECT_EQ(TextToDate(QStringLiteral("31/12"), &ok), QDate(2026, 12, 31));
    // The source outlives the test, so it has to be cleared for later tests. EXPECT macros carry
    // on after a failure, which means this line still runs; an ASSERT above it could return first.
    Clock::setSource({});
}

TEST(ValidText, FilterKeyLetsItsKindAndBackspaceThrough)
{
    // A default QChar is the null character, the value a refused key is turned into.
    const QChar nul;
    struct Case
    {
        int kind;
        QChar key;
        QChar expected;
    };
    // Kind 0 passes digits, kind 1 unaccented letters, and kind 2 both. Backspace survives the
    // digit filter while Enter does not, and with kind -1 even Esc comes through.
    const Case cases[] = {
        {0, QLatin1Char('7'), QLatin1Char('7')},
        {0, QLatin1Char('a'), nul},
        {0, QChar(8), QChar(8)},
        {0, QChar(13), nul},
        {1, QLatin1Char('a'), QLatin1Char('a')},
        {1, QLatin1Char('Z'), QLatin1Char('Z')},
        {1, QLatin1Char('7'), nul},
        {1, QChar(0xE7), nul}, // ç
        {2, QLatin1Char('7'), QLatin1Char('7')},
        {2, QLatin1Char('q'), QLatin1Char('q')},
        {2, QChar(3), nul},
        {2, QChar(27), nul}, // copy, Esc
        {3, QLatin1Char('-'), QLatin1Char('-')},
        {-1, QChar(27), QChar(27)},
    };
    for (const Case &c : cases) {
        // FilterKey changes its argument, so it gets a copy and the failure message can still
        // print the original key.
        QChar key = c.key;
        FilterKey(c.kind, key);
        EXPECT_EQ(key, c.expected) << "kind " << c.kind << " key " << int(c.key.unicode());
    }
}

TEST(ValidText, StockCheckTextRules)
{
    using R = TPercentRange;
    struct Case
    {
        const char *text;
        bool zero, negative, percent, percentZero, percentMinus;
    };
    // Unlike the predicates above, these checks read 1.234,56 as a number: it passes the zero and
    // negative checks and fails the percent ones for exceeding 100. Blank text passes all five,
    // whereas x, which is no number, fails all five.
    const Case cases[] = {
        // text        zero   neg    perc   perc0  perc-100  (true: the check fails)
        {"1.234,56", false, false, true, true, true}, {"0", true, false, true, false, false},
        {"-5", true, true, true, true, false},        {"-0,5", true, true, true, true, false},
        {"100", false, false, false, false, false},   {"100,01", false, false, true, true, true},
        {"15%", false, false, false, false, false},   {"-100", true, true, true, true, false},
        {"-100,5", true, true, true, true, true},     {"x", true, true, true, true, true},
        {"   ", false, false, false, false, false},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ZeroCheckFails(text), c.zero);
        EXPECT_EQ(NegativeCheckFails(text), c.negative);
        // The three ranges share the upper limit of 100 and differ at the bottom: 0 fails
        // AboveZero but passes FromZero, and -100 passes FromMinus100 where -100,5 fails.
        EXPECT_EQ(PercentCheckFails(text, R::AboveZero), c.percent);
        EXPECT_EQ(PercentCheckFails(text, R::FromZero), c.percentZero);
        EXPECT_EQ(PercentCheckFails(text, R::FromMinus100), c.percentMinus);
    }

    EXPECT_FALSE(IntegerCheckFails(QStringLiteral("42")));
    // Empty text fails here, although blank text passes the checks in the table.
    EXPECT_TRUE(IntegerCheckFails(QStringLiteral("")));
    EXPECT_TRUE(IntegerCheckFails(QStringLiteral("4,2")));
    EXPECT_TRUE(SpacesCheckFails(QStringLiteral("AB C")));
    EXPECT_FALSE(SpacesCheckFails(QStringLiteral("ABC")));
    EXPECT_TRUE(LengthCheckFails(QStringLiteral("123456"), 8));
    EXPECT_FALSE(LengthCheckFails(QStringLiteral("12345678"), 8));
    // Blank text counts as not filled in and passes, and a required length of 0 switches the check
    // off.
    EXPECT_FALSE(LengthCheckFails(QStringLiteral("   "), 8));
    EXPECT_FALSE(LengthCheckFails(QStringLiteral("123"), 0));
    EXPECT_EQ(InvalidLengthText(8), QStringLiteral("Este campo precisa ter 08 caracteres de "
                                                   "comprimento. Forneça os caracteres que "
                                                   "estão faltando."));

    EXPECT_TRUE(DateRangeFails(QStringLiteral("02/01/2026"), QStringLiteral("01/01/2026")));
    EXPECT_FALSE(DateRangeFails(QStringLiteral("01/01/2026"), QStringLiteral("01/01/2026")));
    // A date that cannot be read is not reported as a range error. Equal dates pass as well, so
    // the check fails when the first date is later than the second.
    EXPECT_FALSE(DateRangeFails(QStringLiteral("99/99/2026"), QStringLiteral("01/01/2026")));
}

} // namespace

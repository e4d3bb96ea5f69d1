/*
 * Checks TCurrency, a money amount held as a whole number of ten-thousandths: reading Brazilian,
 * SQL and double input, rounding, arithmetic, formatting, comparison and conversion through
 * QVariant. The first test is a table: small builders wrap an expression in a Case, and one loop
 * runs it and compares either the scaled number or the kind of error. Comparing scaled integers
 * there means a wrong last digit cannot hide behind formatting. The later tests cover the Try
 * forms, a sweep over doubles and the text output.
 */
#include "core/common/ncurrency.h"

#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <type_traits>

// A binary fraction never turns into an amount by a silent cut.
static_assert(!std::is_convertible_v<double, TCurrency>);
// True only when a TCurrency times a T compiles, which turns a missing operator into a value the
// build can test.
template <typename T>
concept MultipliesCurrency = requires(TCurrency c, T factor)
{
    c *factor;
};
// The int half guards the double half: if the product were gone altogether, refusing double alone
// would still pass.
static_assert(!MultipliesCurrency<double> && MultipliesCurrency<int>);

namespace {
// Top of the scaled range, 922337203685477.5807 as an amount. The bottom is -kMax and not the
// lowest qint64, so the range is symmetric and the most negative amount can be negated.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();

// Short form for exact amounts in the tests. Bad or too large text raises ECurrencyError, so
// inside a Case it must run under the loop's try.
TCurrency sql(const char *text)
{
    return TCurrency::FromSqlText(QString::fromLatin1(text));
}

// Both error kinds arrive as ECurrencyError; only the message tells BadText from Overflow.
enum class Expect { Value, BadText, Overflow };

struct Case
{
    const char *name;
    // Kept as a callable so that an error is raised inside the loop's try and not while the table
    // is being built.
    std::function<TCurrency()> run;
    Expect expect;
    // Read only for Expect::Value; the error cases leave it at 0.
    qint64 scaled = 0;
};

Case ok(const char *name, std::function<TCurrency()> run, qint64 scaled)
{
    return {name, std::move(run), Expect::Value, scaled};
}
Case bad(const char *name, std::function<TCurrency()> run)
{
    return {name, std::move(run), Expect::BadText};
}
Case over(const char *name, std::function<TCurrency()> run)
{
    return {name, std::move(run), Expect::Overflow};
}

// The lambda keeps the pointer and not a copy of the text, so pass string literals, which live as
// long as the program. Decoding is UTF-8 because one case holds non-ASCII digits.
std::function<TCurrency()> br(const char *text)
{
    return [text] { return TCurrency::FromText(QString::fromUtf8(text)); };
}
// Captures the bare pointer as br does, with the same need for a literal.
std::function<TCurrency()> sqlText(const char *text)
{
    return [text] { return sql(text); };
}
std::function<TCurrency()> dbl(double value)
{
    return [value] { return TCurrency::FromDouble(value); };
}
} // namespace

// Parsing, rounding and arithmetic: the scaled result, or the error raised.
TEST(Currency, ParseRoundAndArithmetic)
{
    const TCurrency max = TCurrency::Max();
    const TCurrency min = TCurrency::Min();
    const TCurrency tick = TCurrency::FromScaled(1);
    // Brazilian text needs full groups of three after the first dot, so "12.34" is refused instead
    // of being read as 1234. It also refuses a fifth decimal, where SQL text rounds it: 1.23455 is
    // 12345.5 ticks and gives 12346, its negative -12346. Range is judged after rounding:
    // ...5807|4 falls back to kMax, ...5807|5 goes one past it. Percent and MulCurrency round once
    // at the end: 2.5 * 1.3333 is 33332.5 ticks and gives 33333. Rounding the largest amount to
    // units would need ...478, which no longer fits.
    const Case cases[] = {
        // Brazilian text
        ok("br thousands", br("1.234,5600"), 12345600),
        ok("br negative cent", br("-0,01"), -100),
        ok("br units", br("12"), 120000),
        ok("br plus and blanks", br(" +3,5 "), 35000),
        ok("br millions", br("1.234.567,89"), 12345678900),
        ok("br no separators", br("1234567,8"), 12345678000),
        ok("br largest", br("922.337.203.685.477,5807"), kMax),
        ok("br most negative", br("-922.337.203.685.477,5807"), -kMax),
        bad("br empty", br("")),
        bad("br blank", br("  ")),
        bad("br sign only", br("-")),
        bad("br comma only", br(",")),
        bad("br five decimals", br("1,23456")),
        bad("br group of two", br("1.23,4")),
        bad("br first group of four", br("1234.567,8")),
        bad("br trailing group dot", br("1.234.")),
        bad("br two commas", br("12,3,4")),
        bad("br sql notation", br("12.34")),
        bad("br exponent", br("1e5")),
        bad("br letters", br("abc")),
        bad("br blank after sign", br("- 1")),
        bad("br non-ascii digit", br("١٢")),
        over("br one past largest", br("922.337.203.685.477,5808")),
        over("br fifteen nines", br("999999999999999")),
        over("br one past most negative", br("-922337203685477,5808")),
        over("br very long", br("99999999999999999999999999,99")),
        // SQL text
        ok("sql decimals", sqlText("1234.56"), 12345600),
        ok("sql negative tick", sqlText("-0.0001"), -1),
        ok("sql half up", sqlText("0.00005"), 1),
        ok("sql half down", sqlText("-0.00005"), -1),
        ok("sql below half", sqlText("0.000049999"), 0),
        ok("sql below half negative", sqlText("-0.000049999"), 0),
        ok("sql half at fifth", sqlText("1.23455"), 12346),
        ok("sql half at fifth negative", sqlText("-1.23455"), -12346),
        ok("sql point last", sqlText("12."), 120000),
        ok("sql point first", sqlText(".5"), 5000),
        ok("sql largest", sqlText("922337203685477.5807"), kMax),
        ok("sql largest rounded down", sqlText("922337203685477.58074"), kMax),
        bad("sql comma", sqlText("1,5")),
        bad("sql two points", sqlText("1.234.5")),
        bad("sql grouping", sqlText("1 000")),
        bad("sql empty", sqlText("")),
        bad("sql point only", sqlText(".")),
        bad("sql exponent", sqlText("1e3")),
        bad("sql two signs", sqlText("--1")),
        over("sql rounded past largest", sqlText("922337203685477.58075")),
        over("sql twenty digits", sqlText("100000000000000000000")),
        // Doubles, rounded half away from zero at the fourth decimal
        ok("double 0.1", dbl(0.1), 1000),
        ok("double 0.285", dbl(0.285), 2850),
        ok("double 99999.99", dbl(99999.99), 999999900),
        ok("double half up", dbl(1.00005), 10001),
        ok("double half down", dbl(-1.00005), -10001),
        ok("double tick half", dbl(0.00005), 1),
        ok("double tick half negative", dbl(-0.00005), -1),
        ok("double below half", dbl(0.000025), 0),
        ok("double large", dbl(100000000000.5), 1000000000005000),
        ok("double negative zero", dbl(-0.0), 0),
        over("double too large", dbl(1e15)),
        over("double too small", dbl(-1e15)),
        over("double NaN", dbl(std::nan(""))),
        over("double infinity", dbl(HUGE_VAL)),
        // Rounding to n decimals
        ok(
            "round 2 half", [] { return sql("1.235").Round(2); }, 12400),
        ok(
            "round 2 half negative", [] { return sql("-1.235").Round(2); }, -12400),
        ok(
            "round 2 below half", [] { return sql("1.2349").Round(2); }, 12300),
        ok(
            "round 0 half", [] { return sql("0.5").Round(0); }, 10000),
        ok(
            "round 0 half negative", [] { return sql("-0.5").Round(0); }, -10000),
        ok(
            "round 4 unchanged", [] { return sql("-0.0001").Round(4); }, -1),
        ok(
            "trunc 2 negative", [] { return sql("-1.2399").Trunc(2); }, -12300),
        over("round 0 largest", [max] { return max.Round(0); }),
        // Arithmetic
        ok(
            "0.1 + 0.2", [] { return sql("0.1") + sql("0.2"); }, 3000),
        ok(
            "subtract to negative", [] { return sql("0.01") - sql("0.02"); }, -100),
        ok(
            "times integer", [] { return sql("1.5") * 3; }, 45000),
        ok(
            "times negative integer", [max] { return max * -1; }, -kMax),
        ok(
            "negate most negative", [min] { return -min; }, kMax),
        ok(
            "percent exact", [] { return sql("100").Percent(sql("12.5")); }, 125000),
        ok(
            "percent 0.45 at 10", [] { return sql("0.45").Percent(sql("10")); }, 450),
        ok(
            "percent half", [] { return sql("0.0001").Percent(sql("50")); }, 1),
        ok(
            "percent half negative", [] { return sql("-0.0001").Percent(sql("50")); }, -1),
        ok(
            "percent below half", [] { return sql("0.0001").Percent(sql("49.99")); }, 0),
        ok(
            "mul half", [] { return sql("2.5").MulCurrency(sql("1.3333")); }, 33333),
        ok(
            "mul half negative", [] { return sql("-2.5").MulCurrency(sql("1.3333")); }, -33333),
        ok(
            "largest minus tick plus tick", [max, tick] { return max - tick + tick; }, kMax),
        over("largest plus tick", [max, tick] { return max + tick; }),
        over("most negative minus tick", [min, tick] { return min - tick; }),
        over("largest times 2", [max] { return max * 2; }),
        over("times huge integer", [] { return sql("1") * kMax; }),
        over("percent past range", [max] { return max.Percent(sql("200")); }),
        over("mul past range", [max] { return max.MulCurrency(sql("1.0001")); }),
        over("units past range", [] { return TCurrency::FromUnits(kMax / 1000); }),
    };
    for (const Case &c : cases) {
        // Adds the case name to any failure reported in this pass, including those from the catch
        // blocks.
        SCOPED_TRACE(c.name);
        switch (c.expect) {
        case Expect::Value:
            // Catching here turns an unexpected error into a failure of this case alone, and the
            // remaining cases still run.
            try {
                EXPECT_EQ(c.run().Scaled(), c.scaled);
            } catch (const ECurrencyError &e) {
                ADD_FAILURE() << "raised: " << e.what();
            }
            break;
        case Expect::BadText:
            try {
                c.run();
                // Reached only if run() returned. ADD_FAILURE records and goes on without
                // throwing, so the catch below is not entered by it.
                ADD_FAILURE() << "no error";
            } catch (const ECurrencyError &e) {
                // The text is checked because the exception type alone would also accept an
                // overflow here.
                EXPECT_TRUE(e.message().contains(QStringLiteral("não é um valor válido")))
                    << e.what();
            }
            break;
        case Expect::Overflow:
            try {
                // The result is kept so that a missing error can show the wrapped or clipped
                // number that came out instead.
                const TCurrency r = c.run();
                ADD_FAILURE() << "no error, got " << r.Scaled();
            } catch (const ECurrencyError &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("fora do limite"))) << e.what();
            }
            break;
        }
    }
}

TEST(Currency, TryParseLeavesTheTargetOnBadText)
{
    // A start value other than zero shows whether a failed parse wrote to the target.
    TCurrency c = sql("7");
    EXPECT_FALSE(TCurrency::TryFromText(QStringLiteral("1,2,3"), &c));
    // This text is well formed but past the range: the Try form answers false for that too, where
    // FromText raises an error for the same digits.
    EXPECT_FALSE(TCurrency::TryFromSqlText(u"999999999999999", &c));
    EXPECT_EQ(c, sql("7"));
    // Blanks around the number are accepted, and success does replace the 7: -2.5 is -25000 ticks.
    EXPECT_TRUE(TCurrency::TryFromSqlText(u" -2.5 ", &c));
    EXPECT_EQ(c.Scaled(), -25000);
}

// Every double read from a four-decimal text comes back as that amount, and a 5 in the fifth
// decimal rounds away from zero, whatever binary value the text turned into (up to the 15
// significant digits a double keeps).
TEST(Currency, FromDoubleRoundsDecimalTextAsWritten)
{
    // A step of 997 moves the last digits on each pass (0, 997, 1994, ...), so the fraction takes
    // many endings without visiting all three million values.
    for (qint64 scaled = 0; scaled < 3'000'000; scaled += 997) {
        // The largest start has ten digits before the point; with four decimals and the added 5
        // that makes 15 significant digits, the limit a double still keeps.
        for (qint64 units : {qint64(0), qint64(7'654'321), qint64(9'876'543'210)}) {
            const qint64 n = units * TCurrency::Scale + scaled;
            const QString text = TCurrency::FromScaled(n).ToSqlText();
            // ASSERT ends the test at the first mismatch, since one rounding mistake could
            // otherwise report thousands of lines.
            ASSERT_EQ(TCurrency::FromDouble(text.toDouble()).Scaled(), n) << qPrintable(text);
            // For n = 0 this passes a negative zero, which must come back as plain 0.
            ASSERT_EQ(TCurrency::FromDouble(-text.toDouble()).Scaled(), -n) << qPrintable(text);
            // Appending a digit yields the fifth decimal only because ToSqlText writes all four:
            // 997 is "0.0997", the half is "0.09975", and the result must be 998.
            const double half = QString(text + u'5').toDouble();
            ASSERT_EQ(TCurrency::FromDouble(half).Scaled(), n + 1) << qPrintable(text) << "5";
            ASSERT_EQ(TCurrency::FromDouble(-half).Scaled(), -n - 1) << qPrintable(text) << "5";
        }
    }
}

TEST(Currency, FormatsBrazilianAndSqlText)
{
    struct Format
    {
        qint64 scaled;
        int decimals;
        bool thousands;
        const char *text;
    };
    // Rounding comes before the sign and the grouping are settled. -49 is -0.0049 and becomes
    // "0,00" without a sign, while -50 becomes "-0,01"; 9999999 is 999.9999 and carries into a new
    // group, "1.000,00". With no decimals the comma goes too. The largest amount may print as
    // 922337203685478, a number Round(0) has to refuse, because text has no range limit.
    const Format cases[] = {
        {12345600, 2, true, "1.234,56"},
        {12345600, 4, false, "1234,5600"},
        {-100, 2, true, "-0,01"},
        {-49, 2, true, "0,00"}, // no "-0,00"
        {-50, 2, true, "-0,01"},
        {5, 3, true, "0,001"},
        {-5, 3, true, "-0,001"},
        {1234567, 0, true, "123"},
        {9999999, 2, true, "1.000,00"},
        {1000000000000, 2, true, "100.000.000,00"},
        {kMax, 4, true, "922.337.203.685.477,5807"},
        {kMax, 0, false, "922337203685478"},
        {-kMax, 2, true, "-922.337.203.685.477,58"},
    };
    for (const Format &f : cases)
        EXPECT_EQ(TCurrency::FromScaled(f.scaled).ToText(f.decimals, f.thousands),
                  QString::fromUtf8(f.text))
            << f.scaled << " " << f.decimals;
    // Decimals run from 0 to 4; these two calls try one past each end.
    EXPECT_THROW(TCurrency().ToText(5), ECurrencyError);
    EXPECT_THROW(TCurrency().Round(-1), ECurrencyError);

    const std::pair<qint64, const char *> sqlCases[] = {
        {125000, "12.5000"},
        {-12345, "-1.2345"},
        {0, "0.0000"},
        {-1, "-0.0001"},
        {-kMax, "-922337203685477.5807"},
    };
    for (const auto &[scaled, text] : sqlCases) {
        const TCurrency c = TCurrency::FromScaled(scaled);
        EXPECT_EQ(c.ToSqlText(), QString::fromLatin1(text));
        // With four decimals nothing is rounded off, so both notations must read back to the same
        // amount, down to the most negative one.
        EXPECT_EQ(TCurrency::FromSqlText(c.ToSqlText()), c) << text;
        EXPECT_EQ(TCurrency::FromText(c.ToText(4, true)), c) << text;
    }
}

TEST(Currency, ComparesAndConvertsInVariants)
{
    // A default-constructed amount is zero, placed here between a negative amount and a single
    // tick.
    EXPECT_LT(sql("-0.01"), TCurrency());
    EXPECT_LT(TCurrency(), sql("0.0001"));
    EXPECT_LT(TCurrency::Min(), TCurrency::Max());
    EXPECT_EQ(sql("0.1") + sql("0.2"), sql("0.3"));
    EXPECT_NE(sql("0.3"), sql("0.3001"));
    // The integer constructor takes whole units and not ticks: 5 means 50000 scaled.
    EXPECT_EQ(TCurrency(5), sql("5"));

    // Has to come before the conversions below, because QVariant converts a custom type only
    // through converters registered with QMetaType.
    RegisterCurrencyMetaType();
    const QVariant v = QVariant::fromValue(sql("-1234.5"));
    EXPECT_EQ(v.toString(), QStringLiteral("-1234.5000"));
    EXPECT_DOUBLE_EQ(v.toDouble(), -1234.5);
    // Conversion to a whole number rounds half away from zero; cutting would give 2 and -2.
    EXPECT_EQ(QVariant::fromValue(sql("2.5")).toLongLong(), 3);
    EXPECT_EQ(QVariant::fromValue(sql("-2.5")).toInt(), -3);
}

/*
 * Checks the two conversions between decimal text and long double, and the rounding to whole
 * numbers, against tables of inputs and expected results. FormatShortest keeps 15 significant
 * digits, so a value that went through text is compared with the original by its text and not by
 * its bits.
 */
#include "kernel/number_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace kq {
namespace {

TEST(NumberTextTest, ReadNumberAcceptsOnlyWholeDecimalNumbers) {
    struct Case {
        const char* text;
        bool ok;
        long double value;
    };
    const Case cases[] = {
        {"0", true, 0},           {"-5", true, -5},   {"+2.5", true, 2.5}, {"1e3", true, 1000},
        {"1.5E-2", true, 0.015L}, {".5", true, 0.5},  {"5.", true, 5},     {"2E+2", true, 200},
        {"", false, 0},           {"-", false, 0},    {".", false, 0},     {"1e", false, 0},
        {"a", false, 0},          {" 1", false, 0},   {"1 ", false, 0},    {"1,5", false, 0},
        {"--1", false, 0},        {"0x10", false, 0}, {"inf", false, 0},   {"1e5x", false, 0},
    };
    for (const Case& c : cases) {
        // The start value -99 is no expected value in the table, so an accepted text that leaves
        // value unset fails the second check.
        long double value = -99;
        EXPECT_EQ(ReadNumber(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// An exponent out of range is still a well-formed number: the call returns true and gives infinity
// or 0.
TEST(NumberTextTest, ReadNumberOverflowAndUnderflow) {
    long double value = 0;
    ASSERT_TRUE(ReadNumber("1e99999", value));
    EXPECT_EQ(value, std::numeric_limits<long double>::infinity());
    ASSERT_TRUE(ReadNumber("1e-99999", value));
    EXPECT_EQ(value, 0);
}

TEST(NumberTextTest, FormatShortest) {
    struct Case {
        long double value;
        const char* text;
    };
    // 123456789012345 has 15 digits and stays plain; 1234567890123456 has 16 and is rounded to
    // 1.23456789012346E15. On the small side 0.0001 stays plain, while 0.00001 becomes 1E-5.
    const Case cases[] = {
        {0, "0"},
        {-0.0L, "0"},
        {1, "1"},
        {-2.5L, "-2.5"},
        {0.1L, "0.1"},
        {1.0L / 3, "0.333333333333333"},
        {2.0L / 3, "0.666666666666667"},
        {100, "100"},
        {123456789012345.0L, "123456789012345"},
        {1234567890123456.0L, "1.23456789012346E15"},
        {1e20L, "1E20"},
        {1.5e20L, "1.5E20"},
        {0.0001L, "0.0001"},
        {0.00001L, "1E-5"},
        {-0.000012L, "-1.2E-5"},
        {0.1L + 0.2L, "0.3"},
        {9.9999999999999999L, "10"},
        {std::numeric_limits<long double>::infinity(), "INF"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatShortest(c.value), c.text);
}

TEST(NumberTextTest, FormatShortestReadsBack) {
    for (long double v : {3.25L, -1e-7L, 6.02214076e23L, 42.0L}) {
        long double back = 0;
        ASSERT_TRUE(ReadNumber(FormatShortest(v), back));
        EXPECT_EQ(FormatShortest(back), FormatShortest(v));
    }
}

TEST(NumberTextTest, RoundToIntRoundsTiesToEvenAfterTheNudge) {
    struct Case {
        long double x;
        std::int64_t rounded;
    };
    // Ties to even alone would take 2.5 to 2 and 0.5 to 0; the small upward nudge before it gives
    // 3 and 1, and takes -2.5 to -2.
    const Case cases[] = {
        {2.5L, 3}, {-2.5L, -2}, {0.5L, 1}, {1.5L, 2},  {2.49999999999999995L, 3},
        {2.4L, 2}, {-2.6L, -3}, {0, 0},    {-0.5L, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundToInt(c.x), c.rounded) << static_cast<double>(c.x);
}

} // namespace
} // namespace kq

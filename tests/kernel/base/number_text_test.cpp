/*
 * Pins how numbers are read from text and written back, down to the sign of zero and the last
 * digit. The readers report success separately from the value, so the tests preset the value to
 * -99 to see whether a failed read touched it. Results are compared exactly as long double, and
 * the sign bit is checked on its own because -0 equals 0. The expected long double digits rely on
 * a type with more precision than double.
 */
#include "kernel/base/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string_view>
#include <limits>

namespace kq {
namespace {

TEST(NumberTextTest, ReadNumberAcceptsOnlyWholeDecimalNumbers) {
    struct Case {
        const char* text;
        bool ok;
        long double value;
    };
    // At least one digit must stand before or after the point, and an exponent needs digits of its
    // own. Blanks, hex and names such as "inf" are refused.
    const Case cases[] = {
        {"0", true, 0},           {"-5", true, -5},   {"+2.5", true, 2.5}, {"1e3", true, 1000},
        {"1.5E-2", true, 0.015L}, {".5", true, 0.5},  {"5.", true, 5},     {"2E+2", true, 200},
        {"", false, 0},           {"-", false, 0},    {".", false, 0},     {"1e", false, 0},
        {"a", false, 0},          {" 1", false, 0},   {"1 ", false, 0},    {"1,5", false, 0},
        {"--1", false, 0},        {"0x10", false, 0}, {"inf", false, 0},   {"1e5x", false, 0},
        // Whole numbers on both sides of the 18 digits read without the general parser.
        {"007", true, 7},         {"+12", true, 12},
        {"999999999999999999", true, 999999999999999999.0L},
        {"-123456789012345678", true, -123456789012345678.0L},
        {"12345678901234567891", true, 12345678901234567891.0L},
    };
    for (const Case& c : cases) {
        long double value = -99;
        EXPECT_EQ(ReadNumber(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

// Texts made of a sign and digits are read without the general parser: each must give the
// general parser's value, and each that is not a number must fail and leave the value alone.
TEST(NumberTextTest, ReadNumberReadsSignedDigitsAsTheGeneralParser) {
    const char* texts[] = {"0",      "-0",     "+0",     "00000",  "-00012", "+007",   "12345",
                           "-99999", "123456789012345678", "000000000000000000001",
                           "1234567890123456789", "-9999999999999999999", "18446744073709551616",
                           "99999999999999999999999999", "12a", "1-", "+-1", "-+1", "+", "-", " 12",
                           "12 ", "1 2", "", "\t1"};
    for (const char* text : texts) {
        // One sign is removed by hand because std::from_chars does not accept a leading '+'.
        const std::string_view digits = std::string_view(text).substr(text[0] == '+' || text[0] == '-' ? 1 : 0);
        long double general = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), general);
        // std::from_chars would still take the "-1" left over from "+-1", so the text must consist
        // of digits alone to count as a number here.
        const bool generalOk = !digits.empty() && digits.find_first_not_of("0123456789") == std::string_view::npos &&
                               error == std::errc() && end == digits.data() + digits.size();
        // Negating after the read turns "-0" into negative zero, which the sign bit check below
        // expects from ReadNumber too.
        if (text[0] == '-') general = -general;
        long double value = -99;
        EXPECT_EQ(ReadNumber(text, value), generalOk) << text;
        if (generalOk) {
            EXPECT_EQ(value, general) << text;
            EXPECT_EQ(std::signbit(value), std::signbit(general)) << text;
        } else {
            EXPECT_EQ(value, -99) << text;
        }
    }
}

// A sign and digits read up to the first character that is not a digit: where it stopped and the
// number, or nothing (the value left alone) without a digit or beyond 18 digits.
TEST(NumberTextTest, ReadShortWholeNumberStopsAtTheFirstCharacterThatIsNotADigit) {
    struct Case {
        const char* text;
        int stop; // -1: refused
        long double value;
    };
    // The limit counts digits, not the sign: with a minus, 18 digits stop at 19. Eighteen digits
    // always fit a signed 64-bit integer. "12.5" and "3e4" succeed with 12 and 3, so a caller has
    // to look at the character at the stop before taking the number as complete.
    const Case cases[] = {
        {"1226)", 4, 1226},
        {"-7,", 2, -7},
        {"-0)", 2, -0.0L},
        {"+07;", 3, 7},
        {"5", 1, 5},
        {"12.5", 2, 12},
        {"3e4", 1, 3},
        {"9 )", 1, 9},
        {"123456789012345678)", 18, 123456789012345678.0L},
        {"-123456789012345678", 19, -123456789012345678.0L},
        {"1234567890123456789)", -1, 0},
        {"99999999999999999999999999", -1, 0},
        {"", -1, 0},
        {"-", -1, 0},
        {"+)", -1, 0},
        {"-+1", -1, 0},
        {")", -1, 0},
        {".5", -1, 0},
    };
    for (const Case& c : cases) {
        const std::string_view text = c.text;
        long double value = -99;
        const char* const stop = ReadShortWholeNumber(text.data(), text.data() + text.size(), value);
        if (c.stop < 0) {
            // A null stop is the only sign of refusal; the value then still holds what the caller
            // put there.
            EXPECT_EQ(stop, nullptr) << c.text;
            EXPECT_EQ(value, -99) << c.text;
        } else {
            EXPECT_EQ(stop, text.data() + c.stop) << c.text;
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(std::signbit(value), std::signbit(c.value)) << c.text;
        }
    }
}

TEST(NumberTextTest, ReadNumberKeepsTheSignOfZero) {
    long double value = 0;
    ASSERT_TRUE(ReadNumber("-0", value));
    EXPECT_TRUE(std::signbit(value));
    ASSERT_TRUE(ReadNumber("0", value));
    EXPECT_FALSE(std::signbit(value));
}

TEST(NumberTextTest, ReadNumberOverflowAndUnderflow) {
    long double value = 0;
    // A number out of range is still a valid number: it succeeds as infinity when too large and as
    // zero when too small.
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
    // At most 15 significant digits are kept and trailing zeros dropped, so 0.1 + 0.2 gives "0.3"
    // and the 16 digits of 1234567890123456 round to 1.23456789012346E15. The exponent form starts
    // at 1E15 and below 0.0001. Negative zero is written without its sign.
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
        {-999999999999999.0L, "-999999999999999"},
        {1e15L, "1E15"},
        {-1226, "-1226"},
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
        // The texts are compared, not the values, because 15 digits need not give back the same
        // long double.
        EXPECT_EQ(FormatShortest(back), FormatShortest(v));
    }
}

TEST(NumberTextTest, ReadValueReadsLikeTheValueBuiltin) {
    struct Case {
        const char* text;
        bool complete;
        long double value;
    };
    // Leading blanks, but not a tab, are skipped. If the rest is not one whole number, the result
    // is false and the value is made of the digits before the first character that does not fit,
    // without sign or point: "1.5x" gives 15, "-3x" gives 3 and "1.2.3" gives 12. An exponent is
    // not counted in, so "1e5x" gives 1.
    const Case cases[] = {
        {"12.5", true, 12.5L}, {"  -3e2", true, -300}, {"+7", true, 7},    {"1e99999x", false, 1},
        {"12abc", false, 12},  {"1.5x", false, 15},    {"", false, 0},     {"   ", false, 0},
        {"-3x", false, 3},     {"1.2.3", false, 12},   {"1e5x", false, 1}, {"1e", false, 1},
        {"12 ", false, 12},    {"abc", false, 0},      {".5.", false, 5},  {"--1", false, 0},
        {"\t1", false, 0},
    };
    for (const Case& c : cases) {
        long double value = -99;
        EXPECT_EQ(ReadValue(c.text, value), c.complete) << c.text;
        // The value is checked after a failure as well, since ReadValue sets it in both cases,
        // unlike ReadNumber.
        EXPECT_EQ(value, c.value) << c.text;
    }
}

TEST(NumberTextTest, FormatFixed) {
    struct Case {
        long double value;
        int decimals;
        const char* text;
    };
    // Only 18 significant digits are produced and zeros fill the rest: a third with 25 decimals
    // has 18 threes and 7 zeros. Negative decimals count as 0, and a value that rounds to zero has
    // no minus sign.
    const Case cases[] = {
        {3.14159L, 2, "3.14"},
        {2, 0, "2"},
        {2.5L, 0, "2"},      // the binary value is rounded once, a tie to the even digit
        {2.675L, 2, "2.67"}, // 2.675 is a little below its decimal text
        {-1.005L, 1, "-1.0"},
        {-0.001L, 2, "0.00"},
        {0, 3, "0.000"},
        {-3, -1, "-3"},
        {0.1L, 20, "0.10000000000000000000"},
        {1.0L / 3, 25, "0.3333333333333333330000000"},
        {123456789012345678901.0L, 2, "123456789012345679000.00"},
        {1e-20L, 22, "0.0000000000000000000100"},
        {0.99999999999999999999L, 19, "1.0000000000000000000"},
        {std::numeric_limits<long double>::infinity(), 2, "INF"},
        {-std::numeric_limits<long double>::infinity(), 2, "-INF"},
        {std::numeric_limits<long double>::quiet_NaN(), 2, "NAN"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFixed(c.value, c.decimals), c.text) << c.text;
}

TEST(NumberTextTest, RoundToIntRoundsTiesToEvenAfterTheNudge) {
    struct Case {
        long double x;
        std::int64_t rounded;
    };
    // A tiny amount is added before rounding, so ties go up: 2.5 gives 3, but -2.5 gives -2 and
    // -0.5 gives 0. It also lifts 2.49999999999999995, which lies 5e-17 below the tie, to 3. The
    // value 9007199254740993 is 2^53 + 1, which a double cannot hold, so a detour through double
    // would show.
    const Case cases[] = {
        {2.5L, 3}, {-2.5L, -2}, {0.5L, 1}, {1.5L, 2},  {2.49999999999999995L, 3},
        {2.4L, 2}, {-2.6L, -3}, {0, 0},    {-0.5L, 0},
        // Where the nudge is below the precision a tie goes to the even neighbour.
        {1e15L + 0.5L, 1000000000000000}, {-(1e15L + 1.5L), -1000000000000002},
        // Beyond 32 bits nothing is cut off.
        {4294967296.0L + 3, 4294967299}, {-9007199254740993.0L, -9007199254740993},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RoundToInt(c.x), c.rounded) << static_cast<double>(c.x);
}

} // namespace
} // namespace kq

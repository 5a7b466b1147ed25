/*
 * Runs unit conversion scripts through the interpreter and checks the number, the text and the
 * reported errors. Numbers are compared exactly, so expected values are written as long double
 * expressions where a decimal would be rounded. Errors pile up until TakeErrors empties them, so
 * one call at the end of a test covers the runs before it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

constexpr int kUnitIds[] = {243, 244, 245, 246, 247, 248, 249, 250, 251, 252, 253, 254, 255, 256, 524};

using UnitsTest = ScriptTest;

TEST_F(UnitsTest, ConversionsIntoMetresAndSeconds) {
    const struct {
        const char* Script;
        long double Expected;
    } cases[] = {
        {"mm(1500)", 1500 / 1000.0L},
        {"mm(-7)", -7 / 1000.0L},
        {"cm(250)", 2.5},
        {"km(1.5)", 1500},
        {"Mins(2)", 120},
        {"hr(1.5)", 5400},
        {"kmh(36)", 36 / 3.6L},
        {"Inch(10)", 10 * 0.0254L},
        {"Feet(3)", 3 * 0.3048L},
        {"Yard(2)", 2 * 0.9144L},
        {"Mile(1)", 1609}, // not 1609.344
        {"Mile(2)", 3218},
        {"mph(1)", 1 / 2.2374145431945307643L},
        // The constant is the double nearest the factor.
        {"mph(2.2374145431945307643)", static_cast<long double>(2.2374145431945307643) / 2.2374145431945307643L},
        {"cMin(100)", 100 * 0.6L},
        {"cMin(1)", 0.6L},
        {"PerHour(2)", 1800},
        {"PerHour(0)", 0},
        {"PerHour(-4)", -900},
        {"PerMinute(4)", 15},
        {"PerMinute(0)", 0},
        {"PerSecond(4)", 0.25},
        {"PerSecond(0)", 0},
        {"km(0)", 0},
    };
    // The reciprocal functions divide the argument into the period: PerHour(2) is 3600 / 2 = 1800
    // and PerMinute(4) is 60 / 4 = 15. For 0 they give 0, and the empty error list below shows
    // that this is not reported.
    for (const auto& c : cases) {
        const TScriptResult result = Run(c.Script);
        EXPECT_EQ(result.Number, c.Expected) << c.Script;
        EXPECT_EQ(result.Text, "") << c.Script;
    }
    // Checks the size of the factor apart from its long constant: 1 / 2.23741 is about 0.44694.
    EXPECT_NEAR(static_cast<double>(Run("mph(1)").Number), 0.4469444, 1e-7);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(UnitsTest, OverflowIsReportedAndGivesZero) {
    // 1E306 itself fits a double, whose limit is about 1.8E308, but times 1000, 3600 or 1609 it
    // does not.
    for (const char* name : {"km", "hr", "Mile"}) {
        // Beyond the range of a double, the range of script numbers.
        EXPECT_EQ(Run(std::string(name) + "(1E306)").Number, 0) << name;
        EXPECT_EQ(TakeErrors(),
                  std::vector<std::string>{GetLangText(3023) + " \"" + name + "\":" + GetLangText(23143)})
            << name;
    }
}

TEST_F(UnitsTest, EveryConversionIsBuiltWithHelpAndSyntax) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : kUnitIds) {
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
        // rfind from position 0 matches only at the start, so npos means that the text does not
        // begin with "[text".
        EXPECT_EQ(GetLangText(kHelpTextBase + id).rfind("[text", 0), std::string::npos) << id;
        EXPECT_EQ(GetLangText(kSyntaxTextBase + id).rfind("[text", 0), std::string::npos) << id;
    }
    EXPECT_EQ(GetLangText(kSyntaxTextBase + 253), "mph(x)");
}

} // namespace
} // namespace kq

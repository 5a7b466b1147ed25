/*
 * Runs script expressions through the arithmetic, trigonometric, rounding and distribution
 * builtins and checks the number, the text and the error list. Most tests walk a table of cases,
 * either through ExpectValues or in a loop of their own. To see which parameters are evaluated,
 * and in which order, the fixture puts a recording routine into the Trace slot; its static list is
 * shared by the tests and has to be cleared before a new recording. Errors pile up until
 * TakeErrors is called, so a test takes them where it wants to compare them. The last tests check
 * fitting a distribution to generated samples.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <span>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/script/builtin_support.h"
#include "kernel/stochastics/distributions.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

constexpr int kProbeId = 242; // Trace(x): records x and returns it
// Numbers of the language texts for the three arithmetic faults; Fault looks the wording up, so
// the tests do not repeat it.
constexpr int kInvalidOperation = 23141;
constexpr int kDivisionByZero = 23142;
constexpr int kOverflow = 23143;
// Used by the two tests that check for a routine and for help texts. A new math builtin has to be
// added here to be covered by them.
constexpr int kMathIds[] = {55,  165, 188, 189, 190, 191, 192, 193, 194, 195, 196, 197, 198,  199, 200,
                            201, 202, 327, 356, 530, 565, 582, 583, 588, 590, 972, 973, 1003, 1284};

// Script must report no text. Leaving out the tolerance demands equality in long double, so it
// fits only results that are exact or computed by the same steps as the expected value.
struct ValueCase {
    const char* Script;
    long double Expected;
    long double Tolerance = 0; // 0: the exact value
};

class MathTest : public ScriptTest {
protected:
    // The list of recorded values is static and outlives the test object, so values of an earlier
    // test would still be in it. The probe then replaces whatever routine the Trace slot held.
    void SetUp() override {
        ScriptTest::SetUp();
        Evaluated().clear();
        interpreter.FunctionTable.Set(kProbeId, Probe);
    }

    // The parameters of Trace calls, in the order they were evaluated.
    static std::vector<long double>& Evaluated() {
        static std::vector<long double> values;
        return values;
    }

    // Builds the expected line: text 3023, a space, the builtin's name in quotes, a colon and the
    // fault text with no space after the colon.
    static std::string Fault(const std::string& name, int textNumber) {
        return GetLangText(3023) + " \"" + name + "\":" + GetLangText(textNumber);
    }

    // Runs each case: its number (exact, or within the tolerance) and an empty text.
    void ExpectValues(std::span<const ValueCase> cases) {
        for (const ValueCase& c : cases) {
            const TScriptResult result = Run(c.Script);
            // The near comparison is made in double, so a tiny tolerance means the same double.
            // Around 0.5 neighbouring doubles are at least 5e-17 apart, far more than 1e-18, so
            // Sin(30) must round to exactly 0.5 there.
            if (c.Tolerance == 0)
                EXPECT_EQ(result.Number, c.Expected) << c.Script;
            else
                EXPECT_NEAR(static_cast<double>(result.Number), static_cast<double>(c.Expected),
                            static_cast<double>(c.Tolerance))
                    << c.Script;
            EXPECT_EQ(result.Text, "") << c.Script;
        }
    }

private:
    // The value is recorded after the parameter has been evaluated, so in a nested Trace the inner
    // call would be listed first.
    static long double Probe(int, TScriptNode* node, std::string& text) {
        const long double value = Num(node, 1, text);
        Evaluated().push_back(value);
        return value;
    }
};

// Covers input that gives a defined number without an error. A zero divisor gives 0, and Power
// gives 0 for a base of 0 even with the exponents 0 and -1. Mod takes the sign of the dividend: -7
// is -2 times 3 with -1 left, while 7 by -3 leaves 1.
TEST_F(MathTest, ValuesOfTheElementaryFunctions) {
    const long double pi = std::numbers::pi_v<long double>;
    // Angles are in degrees, and aTan2 takes x before y: (-1,0) gives 180 and (0,-1) gives -90.
    // Exp is cut off outside its range, so 70 is still computed while 70.5 gives 1e32 and -70.5
    // gives 0. Factorial rounds its parameter, 4.6 to 5 and so 120, and gives 1 below zero. Sign
    // and DiffSign count zero and equality as positive. Ceil(-2147483648.5) is the lowest 32-bit
    // result that still fits.
    const ValueCase cases[] = {
        {"Mod(7,3)", 1},
        {"Mod(-7,3)", -1},
        {"Mod(7,-3)", 1},
        {"Mod(7.5,2)", 1.5},
        {"Mod(-0.5,2)", -0.5},
        {"Mod(5,0)", 0},
        {"%(5,0)", 0},
        {"%(7,3)", 1},
        {"Sin(0)", 0},
        {"Sin(90)", 1},
        {"Sin(180)", 0},
        {"Sin(270)", -1},
        {"Sin(30)", 0.5, 1e-18},
        {"Sin(-90)", -1, 1e-18},
        {"Cos(0)", 1},
        {"Cos(90)", 0},
        {"Cos(180)", -1},
        {"Cos(270)", 0},
        {"Cos(360)", 1},
        {"Cos(60)", 0.5, 1e-18},
        {"Tan(0)", 0},
        {"Tan(45)", 1, 1e-18},
        {"Tan(-45)", -1, 1e-18},
        {"ArcTan(1)", 45, 1e-15},
        {"ArcTan(-1)", -45, 1e-15},
        {"ArcTan(1E30)", 90, 1e-15},
        {"ArcSin(0.5)", 30, 1e-15},
        {"ArcSin(-1)", -90, 1e-15},
        {"ArcCos(0)", 90, 1e-15},
        {"ArcCos(1)", 0},
        {"ArcCos(-1)", 180, 1e-15},
        {"aTan2(1,1)", 45, 1e-15},
        {"aTan2(-1,0)", 180, 1e-15},
        {"aTan2(0,-1)", -90, 1e-15},
        {"aTan2(-1,-1)", -135, 1e-15},
        {"aTan2(0,0)", 0},
        {"Ln(1)", 0},
        {"Ln(2.718281828459045)", 1, 1e-15},
        {"Log(1)", 0},
        {"Log(100)", 2, 1e-9},
        {"Exp(0)", 1},
        {"Exp(1)", std::numbers::e_v<long double>, 1e-18},
        {"Exp(70)", std::exp(70.0L), 1e12},
        {"Exp(70.5)", 1e32L},
        {"Exp(-70.5)", 0},
        {"Power(0,0)", 0},
        {"Power(0,-1)", 0},
        {"Power(2,0)", 1},
        {"Power(2,10)", 1024},
        {"Power(2,-2)", 0.25},
        {"Power(-2,3)", -8},
        {"Power(2,0.5)", std::sqrt(2.0L), 1e-18},
        {"Power(9,0.5)", 3, 1e-18},
        {"Power(1.0000000001,3000000000)", std::pow(static_cast<long double>(1.0000000001), 3e9L), 1e-12},
        {"Sqrt(16)", 4},
        {"Sqrt(0)", 0},
        {"Sqrt(2)", std::sqrt(2.0L)},
        {"Sqr(-3)", 9},
        {"Sqr(1.5)", 2.25},
        {"Abs(-2.5)", 2.5},
        {"Abs(3)", 3},
        {"Frac(2.25)", 0.25},
        {"Frac(-2.7)", static_cast<long double>(-2.7) + 2}, // the constant is the double nearest -2.7
        {"Frac(-3)", 0},
        {"Trunc(2.7)", 2},
        {"Trunc(-2.7)", -2},
        {"Trunc(1E18)", 1e18L},
        {"Ceil(2.1)", 3},
        {"Ceil(-2.1)", -2},
        {"Ceil(2)", 2},
        {"Ceil(-2147483648.5)", -2147483648.0L},
        {"Factorial(0)", 1},
        {"Factorial(1)", 1},
        {"Factorial(5)", 120},
        {"Factorial(4.6)", 120},
        {"Factorial(-0.4)", 1},
        {"Factorial(-3)", 1},
        {"Factorial(-1E30)", 1},
        {"Factorial(20)", 2432902008176640000.0L},
        {"Pi", pi},
        {"Min(2,3)", 2},
        {"Min(3,2)", 2},
        {"Min(-1,-2)", -2},
        {"Max(2,3)", 3},
        {"Max(3,2)", 3},
        {"Max(-1,-2)", -1},
        {"Sign(0)", 1},
        {"Sign(5)", 1},
        {"Sign(-0.1)", -1},
        {"DiffSign(2,2)", 1},
        {"DiffSign(3,2)", 1},
        {"DiffSign(1,2)", -1},
        // The boundary holds as the decimals read, although 1.05 and 0.05 are rounded in binary.
        {"+-(1,1.25,0.25)", 1},
        {"+-(1,1.05,0.05)", 1},
        {"+-(1.05,1,0.05)", 1},
        {"+-(1000,1000.05,0.05)", 1},
        {"+-(0.3,0.1+0.2,0)", 0}, // a tolerance of 0 stays exact
        {"+-(1,1.0501,0.05)", 0},
        {"+-(1,1.06,0.05)", 0},
        {"+-(2,1,1)", 1},
        {"+-(3,3,0)", 1},
    };
    ExpectValues(cases);
    // The zero divisors, cut-off exponents and negative factorials above must pass silently; only
    // the faults in a later test are reported.
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// 0, 90, 180 and 270 give exact sines, but 360 and negative angles go through the general formula.
// As pi is rounded, the sine of 360 degrees comes out tiny instead of 0.
TEST_F(MathTest, OnlyTheListedAnglesAreExact) {
    const long double sin360 = Run("Sin(360)").Number;
    EXPECT_NE(sin360, 0);
    EXPECT_LT(std::fabs(sin360), 1e-15L);
    // Equality holds only if the builtin computes in this order: angle times pi, then divided by
    // 180. Another order could change the last bit.
    EXPECT_EQ(Run("Sin(-90)").Number, std::sin(-90 * std::numbers::pi_v<long double> / 180));
    EXPECT_EQ(Run("Cos(-90)").Number, std::cos(-90 * std::numbers::pi_v<long double> / 180));
}

// With one parameter, 2.5 becomes slightly more than 2.5 and rounds to 3, while -2.5 moves towards
// zero and gives -2. This needs long double: doubles near 2.5 are about 4.4e-16 apart, so adding
// 1e-16 would be lost. With a decimals parameter nothing is added and ties go to the even digit,
// so 0.125 gives 0.12 and 0.375 gives 0.38.
TEST_F(MathTest, RoundingOfHalvesAndDecimals) {
    // The cases with 5000 decimals guard the scaling: 10 to the power 5000 is beyond the largest
    // extended number, about 1.2e4932, yet the value must come back unchanged, and 0 must not turn
    // into 0 times infinity.
    const ValueCase cases[] = {
        {"Round(2.5)", 3}, // 1e-16 is added first
        {"Round(3.5)", 4},
        {"Round(-2.5)", -2},
        {"Round(2.4)", 2},
        {"Round(-2.6)", -3},
        {"Round(2.5,0)", 2}, // a tie to the even one
        {"Round(3.5,0)", 4},
        {"Round(-2.5,0)", -2},
        {"Round(0.125,2)", 0.12L, 1e-18},
        {"Round(0.375,2)", 0.38L, 1e-18},
        {"Round(3.14159,2)", 3.14L, 1e-18},
        {"Round(2.675,2)", 2.67L, 1e-18}, // the double nearest 2.675 lies below it
        {"Round(3.14159,4)", 3.1416L, 1e-18},
        {"Round(1234.5678,-2)", 1235}, // negative decimals count as 0
        {"Round(2.5,-1)", 2},
        {"Round(0.123456789012,11)", 0.12345678901L, 1e-18},
        {"Round(3000000000.4)", 3000000000.0L}, // beyond 32 bits
        {"Round(-3000000000.6)", -3000000001.0L},
        {"Round(1E30)", static_cast<long double>(1e30)},
        {"Round(1E30,2)", static_cast<long double>(1e30)},
        {"Round(1.5,5000)", 1.5},
        {"Round(0,5000)", 0},
    };
    ExpectValues(cases);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// A script that must give Expected and exactly one error, built by Fault from Name and TextNumber.
struct FaultCase {
    const char* Script;
    long double Expected;
    const char* Name;
    int TextNumber;
};

TEST_F(MathTest, ArithmeticFaultsAreReportedNamingTheBuiltin) {
    // Overflow is judged by the range of a double, about 1.8e308, although numbers are long
    // double: the square of 1E200 is 1e400 and faults. Factorial(170.6) rounds to 171, whose
    // factorial of about 1.24e309 is too large. Trunc is limited to 64 bits, so 1E19 fails against
    // about 9.22e18, and Ceil to 32 bits, so 3000000000 fails. Ln and Log report zero as a
    // division by zero and negative numbers as an invalid operation.
    const FaultCase cases[] = {
        {"Sqrt(-1)", 0, "Sqrt", kInvalidOperation},
        {"Ln(0)", 0, "Ln", kDivisionByZero},
        {"Ln(-1)", 0, "Ln", kInvalidOperation},
        {"Log(0)", 0, "Log", kDivisionByZero},
        {"Log(-5)", 0, "Log", kInvalidOperation},
        {"ArcSin(2)", 0, "ArcSin", kInvalidOperation},
        {"ArcCos(-1.5)", 0, "ArcCos", kInvalidOperation},
        {"Power(-8,0.5)", 0, "Power", kInvalidOperation},
        {"Power(10,400)", 0, "Power", kOverflow}, // beyond a double, within an extended number
        {"Power(10,5000)", 0, "Power", kOverflow},
        {"Power(0.1,-5000)", 0, "Power", kOverflow},
        {"Power(2,1E10)", 0, "Power", kOverflow},
        {"Sqr(1E200)", 0, "Sqr", kOverflow},
        {"Factorial(171)", 0, "Factorial", kOverflow},
        {"Factorial(1E300)", 0, "Factorial", kOverflow},
        {"Factorial(170.6)", 0, "Factorial", kOverflow},
        {"Trunc(1E19)", 0, "Trunc", kInvalidOperation},
        {"Ceil(3000000000)", 0, "Ceil", kInvalidOperation},
        {"Ceil(-3000000000)", 0, "Ceil", kInvalidOperation},
    };
    for (const FaultCase& c : cases) {
        EXPECT_EQ(Run(c.Script).Number, c.Expected) << c.Script;
        // Taking the errors inside the loop ties each message to its own script and empties the
        // list for the next one.
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{Fault(c.Name, c.TextNumber)}) << c.Script;
    }
}

// 170! is about 7.257e306 and is the last factorial that fits into a double; one step further is
// an overflow.
TEST_F(MathTest, LargestFactorialIsFinite) {
    const long double value = Run("Factorial(170)").Number;
    EXPECT_LE(value, std::numeric_limits<double>::max());
    EXPECT_GT(value, 7e306L);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// Evaluated holds the parameters of the Trace calls in the order they must run; a parameter
// missing from it must not be evaluated.
struct OrderCase {
    const char* Script;
    std::vector<long double> Evaluated;
    long double Expected;
};

TEST_F(MathTest, ParametersAreEvaluatedInTheirOrderAndOnlyWhenNeeded) {
    // Mod evaluates the divisor first, so Mod(7,3) records 3 and then 7, and a divisor of 0 leaves
    // the dividend untouched. Power starts with the base and skips the exponent when the base is
    // 0. Round reads the decimals before the number. Precision stops after a sample count of 1.
    // Skipping matters because a parameter may have side effects.
    const OrderCase cases[] = {
        {"Mod(Trace(7),Trace(3))", {3, 7}, 1},
        {"Mod(Trace(7),Trace(0))", {0}, 0},
        {"Power(Trace(0),Trace(5))", {0}, 0},
        {"Power(Trace(2),Trace(0))", {2, 0}, 1},
        {"Power(Trace(2),Trace(3))", {2, 3}, 8},
        {"Round(Trace(2.25),Trace(1))", {1, 2.25}, 2.2L},
        {"Sin(Trace(90))", {90}, 1},
        {"Min(Trace(4),Trace(3))", {4, 3}, 3},
        {"+-(Trace(1),Trace(2),Trace(1))", {1, 2, 1}, 1},
        {"Precision(1,Trace(2),Trace(95))", {}, 0},
    };
    for (const OrderCase& c : cases) {
        Evaluated().clear();
        EXPECT_EQ(Run(c.Script).Number, c.Expected) << c.Script;
        EXPECT_EQ(Evaluated(), c.Evaluated) << c.Script;
    }
    // The Precision case with one sample leaves a message that is not the subject here.
    TakeErrors();
}

// Routines use the text buffer while evaluating parameters, as Probe does with Num. Text such as
// [abc] must not remain there as part of a numeric result.
TEST_F(MathTest, NumericResultsLeaveTheTextEmpty) {
    for (const char* script :
         {"Abs([abc])", "Min([a],[b])", "Sqrt([x])", "Round([x],[y])", "Density(1,2,3,4,5)"}) {
        EXPECT_EQ(Run(script).Text, "") << script;
    }
}

TEST_F(MathTest, PrecisionIsTheHalfWidthOfTheConfidenceInterval) {
    const struct {
        const char* Script;
        int N;
        long double StdDev;
        double Confidence;
    } cases[] = {
        {"Precision(10,2,95)", 10, 2, 0.95},  {"Precision(10.4,2,95)", 10, 2, 0.95},
        {"Precision(2,1,90)", 2, 1, 0.90},    {"Precision(40,3,95)", 40, 3, 0.95},
        {"Precision(10,2,100)", 10, 2, 0.99}, // the confidence is clamped to 50 .. 99 percent
        {"Precision(10,2,10)", 10, 2, 0.5},
    };
    for (const auto& c : cases) {
        // The half width is the standard deviation times the critical value over the root of n.
        // For Precision(10,2,95) the critical value is multiplied by 2 / sqrt(10), about 0.632. A
        // sample count of 10.4 counts as 10.
        const long double expected =
            c.StdDev * ConfidenceCriticalValue(c.N, c.Confidence) / std::sqrt(static_cast<long double>(c.N));
        EXPECT_NEAR(static_cast<double>(Run(c.Script).Number), static_cast<double>(expected), 1e-12)
            << c.Script;
    }
    // If ConfidenceCriticalValue gave 0, a result of 0 would pass the loop above; this check rules
    // that out.
    EXPECT_GT(Run("Precision(10,2,95)").Number, 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// Below two samples the result is 0 and the message is a plain sentence, not the quoted form of
// the arithmetic faults.
TEST_F(MathTest, PrecisionNeedsTwoSamples) {
    for (const char* script : {"Precision(1,2,95)", "Precision(0,2,95)", "Precision(-4,2,95)"}) {
        EXPECT_EQ(Run(script).Number, 0) << script;
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Precision needs at least 2 samples"}) << script;
    }
}

// The name is matched without regard to case but returned as it was written, so nORMAL stays
// nORMAL. An unknown name selects type 0, gives 0 and reports nothing.
TEST_F(MathTest, DensityOfANamedDistribution) {
    const struct {
        const char* Script;
        int Type;
        double X, P1, P2, P3;
        const char* Text;
    } cases[] = {
        {"Density([Normal],0,0,1,0)", 3, 0, 0, 1, 0, "Normal"},
        {"Density([nORMAL],1,0,1,0)", 3, 1, 0, 1, 0, "nORMAL"},
        {"Density([Uniform],2,1,5,0)", 2, 2, 1, 5, 0, "Uniform"},
        {"Density([Negexp],0.5,2,0,0)", 4, 0.5, 2, 0, 0, "Negexp"},
        {"Density([Poisson],2,3,0,0)", 16, 2, 3, 0, 0, "Poisson"},
        {"Density([Geometric],1,2,0,0)", 20, 1, 2, 0, 0, "Geometric"},
        {"Density([Unknown],1,2,3,4)", 0, 1, 2, 3, 4, "Unknown"},
    };
    for (const auto& c : cases) {
        const TScriptResult result = Run(c.Script);
        // The builtin gives percent, hence the factor 100.
        EXPECT_EQ(result.Number, 100.0L * DistributionDensity(c.Type, c.X, c.P1, c.P2, c.P3)) << c.Script;
        EXPECT_EQ(result.Text, c.Text) << c.Script;
    }
    // A number independent of DistributionDensity: 100 / sqrt(2 pi) is 39.894228.
    EXPECT_NEAR(static_cast<double>(Run("Density([Normal],0,0,1,0)").Number), 39.894228, 1e-5);
    EXPECT_EQ(Run("Density([Unknown],1,2,3,4)").Number, 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(MathTest, DensityEvaluatesItsParametersInOrder) {
    const TScriptResult result = Run("Density([Uniform],Trace(2),Trace(1),Trace(5),Trace(7))");
    EXPECT_EQ(Evaluated(), (std::vector<long double>{2, 1, 5, 7}));
    // The name must survive the evaluation of the four numbers that follow it.
    EXPECT_EQ(result.Text, "Uniform");
}

TEST_F(MathTest, EveryMathBuiltinIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : kMathIds)
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

TEST_F(MathTest, EveryMathBuiltinHasHelpAndSyntax) {
    for (int id : kMathIds) {
        // With position 0, rfind can match only at the start, so npos means that the text does not
        // begin with "[text".
        EXPECT_EQ(GetLangText(kHelpTextBase + id).rfind("[text", 0), std::string::npos) << id;
        EXPECT_EQ(GetLangText(kSyntaxTextBase + id).rfind("[text", 0), std::string::npos) << id;
    }
    EXPECT_EQ(GetLangText(kSyntaxTextBase + 55), "Round(x [, decimals])");
}

} // namespace
} // namespace kq

namespace kq {
namespace {

// A negative mean steps through the densities as a positive one does; values far from 0 keep their
// spread.
TEST_F(ScriptTest, AutoFitFitsNegativeAndFarOffSamples) {
    // With Count from 1 to 500 the samples run from -10.02 to -20. The fitted bounds lie 0.01,
    // half a step, outside them.
    EXPECT_EQ(Run("AutoFit(500, -10-Count*0.02, 0)").Text, "Uniform(-20.01,-10.01)");
    // 1e12 + 0.01 .. 10.01, the last digit of the upper bound as the double's rounding at 1e12 leaves it.
    EXPECT_EQ(Run("AutoFit(500, 1e12+Count*0.02, 0)").Text.substr(0, 35), "Uniform(1000000000000.01,1000000000");
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ScriptTest, AutoFitGivesTheBestFitAsTextAndRestoresCount) {
    // AutoFit steps Count while it samples, so a value set beforehand shows whether the caller's
    // counter is put back.
    interpreter.LoopCounter = 7;
    const TScriptResult result = Run("AutoFit(500, 10+Count*0.02, 0)");
    EXPECT_EQ(result.Number, 0);
    EXPECT_EQ(result.Text, "Uniform(10.01,20.01)");
    EXPECT_EQ(interpreter.LoopCounter, 7);
    EXPECT_EQ(Run("AutoFit(5, 1, 0)").Text, ""); // no spread: nothing fitted
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
} // namespace kq

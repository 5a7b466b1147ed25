#include "builtins/math.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/base/text_routines.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/stochastics/distribution_fit.h"
#include "kernel/stochastics/distributions.h"

namespace kq {

namespace {

constexpr long double kPiValue = std::numbers::pi_v<long double>;
constexpr long double kDegToRad = kPiValue / 180;
constexpr long double kRadToDeg = 57.29577951308232L;

// Beyond this magnitude every long double is a whole number and no 64-bit integer holds it.
constexpr long double kInt64Limit = 9223372036854775808.0L;
constexpr long double kInt32Min = -2147483648.0L;
constexpr long double kInt32Max = 2147483647.0L;
// 170! is the largest factorial that a double holds.
constexpr std::int64_t kLargestFactorialArgument = 170;

// Reports the fault of language text TextNumber for the built-in of Node; 0.
long double ReportFault(const TScriptNode* node, int textNumber) {
    return ReportBuiltinFault(node, GetLangText(textNumber));
}

// The fault of a logarithm of X <= 0; 0 when X is in the domain.
int LogarithmFault(long double x) {
    if (x == 0) return kDivisionByZeroText;
    return x < 0 ? kInvalidOperationText : 0;
}

// Base ^ Exponent for a whole Exponent by repeated squaring; a negative exponent gives the reciprocal.
long double IntegerPower(long double base, std::int64_t exponent) {
    std::uint64_t remaining =
        exponent < 0 ? static_cast<std::uint64_t>(-exponent) : static_cast<std::uint64_t>(exponent);
    long double result = 1;
    for (long double factor = base; remaining != 0; remaining >>= 1, factor *= factor)
        if ((remaining & 1) != 0) result *= factor;
    return exponent < 0 ? 1 / result : result;
}

long double Mod(int, TScriptNode* node, std::string&) {
    const long double y = NumberParam(node, 2);
    if (y == 0) return 0; // silently, as models have always relied on
    return CheckedResult(node, std::fmod(NumberParam(node, 1), y));
}

long double Sin(int, TScriptNode* node, std::string&) {
    const long double x = NumberParam(node, 1);
    if (x == 0 || x == 180) return 0;
    if (x == 90) return 1;
    if (x == 270) return -1;
    return CheckedResult(node, std::sin(x * kDegToRad));
}

long double Cos(int, TScriptNode* node, std::string&) {
    const long double x = NumberParam(node, 1);
    if (x == 90 || x == 270) return 0;
    if (x == 180) return -1;
    if (x == 0 || x == 360) return 1;
    return CheckedResult(node, std::cos(x * kDegToRad));
}

long double Tan(int, TScriptNode* node, std::string&) {
    return CheckedResult(node, Tangent(NumberParam(node, 1) * kDegToRad));
}

long double ArcTan(int, TScriptNode* node, std::string&) {
    return CheckedResult(node, std::atan(NumberParam(node, 1)) * kRadToDeg);
}

long double ArcSin(int, TScriptNode* node, std::string&) {
    return CheckedResult(node, std::asin(NumberParam(node, 1)) * kRadToDeg);
}

long double ArcCos(int, TScriptNode* node, std::string&) {
    return CheckedResult(node, std::acos(NumberParam(node, 1)) * kRadToDeg);
}

long double ATan2(int, TScriptNode* node, std::string&) {
    const long double x = NumberParam(node, 1);
    return CheckedResult(node, ArcTan2Deg(x, NumberParam(node, 2)));
}

long double Ln(int, TScriptNode* node, std::string&) {
    const long double x = NumberParam(node, 1);
    if (const int fault = LogarithmFault(x)) return ReportFault(node, fault);
    return CheckedResult(node, std::log(x));
}

long double Log(int, TScriptNode* node, std::string&) {
    const long double x = NumberParam(node, 1);
    if (const int fault = LogarithmFault(x)) return ReportFault(node, fault);
    return CheckedResult(node, LogBase10(x));
}

long double Exp(int, TScriptNode* node, std::string&) {
    return CheckedResult(node, ExpBounded(NumberParam(node, 1)));
}

long double Power(int, TScriptNode* node, std::string&) {
    const long double base = NumberParam(node, 1);
    if (base == 0) return 0;
    const long double exponent = NumberParam(node, 2);
    if (exponent == 0) return 1;
    if (std::trunc(exponent) == exponent && std::fabs(exponent) <= kInt32Max)
        return CheckedResult(node, IntegerPower(base, static_cast<std::int64_t>(exponent)));
    return CheckedResult(node, std::pow(base, exponent));
}

long double Sqrt(int, TScriptNode* node, std::string&) {
    return CheckedResult(node, std::sqrt(NumberParam(node, 1)));
}

long double Sqr(int, TScriptNode* node, std::string&) {
    const long double x = NumberParam(node, 1);
    return CheckedResult(node, x * x);
}

long double Abs(int, TScriptNode* node, std::string&) {
    return std::fabs(NumberParam(node, 1));
}

long double Frac(int, TScriptNode* node, std::string&) {
    const long double x = NumberParam(node, 1);
    return CheckedResult(node, x - std::trunc(x));
}

long double Trunc(int, TScriptNode* node, std::string&) {
    const long double x = std::trunc(NumberParam(node, 1));
    if (!(std::fabs(x) < kInt64Limit)) return ReportFault(node, kInvalidOperationText);
    return x;
}

long double Ceil(int, TScriptNode* node, std::string&) {
    const long double x = std::ceil(NumberParam(node, 1));
    if (!(x >= kInt32Min && x <= kInt32Max)) return ReportFault(node, kInvalidOperationText);
    return x;
}

// One parameter: rounded as integer parameters are (1e-16 added first). Two: to Decimals decimals,
// a tie to the even one; Decimals are evaluated first and count as 0 when negative. Beyond 2^63 a
// value has no digits left to round and is kept.
long double Round(int paramCount, TScriptNode* node, std::string&) {
    if (paramCount < 2) {
        const long double x = NumberParam(node, 1);
        if (!(std::fabs(x) < kInt64Limit)) return CheckedResult(node, x);
        return static_cast<long double>(RoundToInt(x));
    }
    std::string scratch;
    const std::int32_t decimals = Int(node, 2, scratch);
    const long double multiplier = decimals > 0 ? IntegerPower(10, decimals) : 1;
    const long double x = NumberParam(node, 1);
    const long double scaled = x * multiplier;
    if (!(std::fabs(scaled) < kInt64Limit)) return CheckedResult(node, x);
    return std::nearbyint(scaled) / multiplier;
}

long double Factorial(int, TScriptNode* node, std::string&) {
    const long double x = NumberParam(node, 1);
    if (!(x < kInt64Limit)) return ReportFault(node, kOverflowText);
    const std::int64_t n = x > -kInt64Limit ? RoundToInt(x) : -1;
    if (n > kLargestFactorialArgument) return ReportFault(node, kOverflowText);
    return n < 2 ? 1 : CalcFactorial(n);
}

long double Pi(int, TScriptNode*, std::string&) {
    return kPiValue;
}

long double Min(int, TScriptNode* node, std::string&) {
    const long double x = NumberParam(node, 1);
    const long double y = NumberParam(node, 2);
    return x < y ? x : y;
}

long double Max(int, TScriptNode* node, std::string&) {
    const long double x = NumberParam(node, 1);
    const long double y = NumberParam(node, 2);
    return x > y ? x : y;
}

long double Sign(int, TScriptNode* node, std::string&) {
    return NumberParam(node, 1) >= 0 ? 1 : -1;
}

long double DiffSign(int, TScriptNode* node, std::string&) {
    const long double x = NumberParam(node, 1);
    return x - NumberParam(node, 2) >= 0 ? 1 : -1;
}

// The boundary counts as the decimals read: +-(1, 1.05, 0.05) is 1, although 1.05 and 0.05 are both
// rounded in binary. The slack is a few units of a double's last place of the operands; a tolerance
// of 0 or below stays exact.
long double WithinTolerance(int, TScriptNode* node, std::string&) {
    const long double x = NumberParam(node, 1);
    const long double y = NumberParam(node, 2);
    const long double tolerance = NumberParam(node, 3);
    if (!(tolerance > 0)) return std::fabs(x - y) <= tolerance ? 1 : 0;
    const long double slack = 4 * std::numeric_limits<double>::epsilon() * std::max({std::fabs(x), std::fabs(y), tolerance});
    return std::fabs(x - y) <= tolerance + slack ? 1 : 0;
}

// Half-width of the confidence interval of a mean from N samples with the standard deviation and
// the confidence in percent (clamped to 50 .. 99).
long double Precision(int, TScriptNode* node, std::string&) {
    std::string scratch;
    const std::int32_t n = Int(node, 1, scratch);
    if (n <= 1) {
        gInterpreter->ReportError("Precision needs at least 2 samples");
        return 0;
    }
    const long double confidence = std::clamp(NumberParam(node, 3) / 100, 0.5L, 0.99L);
    const long double stdDev = NumberParam(node, 2);
    return CheckedResult(node, stdDev * ConfidenceCriticalValue(n, static_cast<double>(confidence)) /
                                   std::sqrt(static_cast<long double>(n)));
}

// The distribution type 1 .. 20 of Name ignoring case; 0 when it names none.
int DistributionType(const std::string& name) {
    for (int type = 1; type <= kDistributionTypeCount; ++type)
        if (SameTextAscii(name, gDistributionNames[static_cast<std::size_t>(type)])) return type;
    return 0;
}

// 100 times the density or probability of the named distribution at X; the name stays the text.
long double Density(int, TScriptNode* node, std::string& result) {
    const int type = DistributionType(Text(node, 1, result));
    double values[4];
    for (int index = 2; index <= 5; ++index)
        values[index - 2] = static_cast<double>(NumberParam(node, index));
    return CheckedResult(node,
                         100.0L * DistributionDensity(type, values[0], values[1], values[2], values[3]));
}

// Fits the distributions to N values of the expression (evaluated with Count = 1 .. N) and gives the
// best fit as script syntax; the fitting window shows the ranking.
long double AutoFit(int, TScriptNode* node, std::string& result) {
    TInterpreter& interpreter = *gInterpreter;
    interpreter.SavedLoopCounter = interpreter.LoopCounter;
    std::string scratch;
    TDistributionFit fit;
    fit.SetSampleCount(Int(node, 1, scratch));
    for (std::size_t i = 0; i < fit.Samples.size(); ++i) {
        interpreter.LoopCounter = static_cast<std::int32_t>(i + 1);
        fit.Samples[i] = static_cast<double>(Num(node, 2, scratch));
    }
    interpreter.LoopCounter = interpreter.SavedLoopCounter;
    if (fit.Execute(NumberParam(node, 3) == 1)) Environment().ShowDistributionFit(fit);
    result = fit.Syntax();
    return 0;
}

const TFunctionTableRow kMathRoutines[] = {
    {55, Round},
    {165, Min},
    {188, Mod},
    {189, Sin},
    {190, Cos},
    {191, Ln},
    {192, Trunc},
    {193, Sqrt},
    {194, Power},
    {195, Exp},
    {196, Abs},
    {197, Frac},
    {198, Factorial},
    {199, Log},
    {200, Pi},
    {201, Sqr},
    {202, ArcTan},
    {327, Max},
    {356, DiffSign},
    {530, Sign},
    {565, ATan2},
    {582, Tan},
    {583, WithinTolerance},
    {588, Precision},
    {590, Density},
    {591, AutoFit},
    {972, ArcCos},
    {973, ArcSin},
    {1003, Ceil},
};

} // namespace

long double NumberParam(TScriptNode* node, int index) {
    std::string scratch;
    return Num(node, index, scratch);
}

long double CheckedResult(const TScriptNode* node, long double value) {
    if (std::isnan(value)) return ReportFault(node, kInvalidOperationText);
    // The built-ins compute in extended precision, but a script number is a double.
    if (std::fabs(value) > std::numeric_limits<double>::max()) return ReportFault(node, kOverflowText);
    return value;
}

void RegisterMathBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kMathRoutines);
}

} // namespace kq

// Operators: +, -, *, /, the comparisons, And, Or, Not and the bitwise operators. The compiler
// rewrites infix operators into calls of these built-ins.

#include "builtins/core.h"

#include <cmath>
#include <cstdint>

#include "builtins/function_table.h"
#include "kernel/base/lang_texts.h"
#include "kernel/script/builtin_support.h"

namespace kq {

namespace {

// Evaluates the script language's operators directly on the call's node: a routine fetches its
// parameters by position through Num or Int while it computes, so the order of those reads is the
// order in which the script's own expressions run. A routine that returns early leaves the later
// parameters, and their side effects, unevaluated. The comparisons share one template and the
// bitwise operators another, each passing in only the operation that differs. Results travel back
// as plain numbers, so a comparison can feed directly into a logical operator.
constexpr int kDivisionByZeroText = 9707;

long double Plus(int paramCount, TScriptNode* node, std::string& text) {
    long double sum = 0;
    for (int index = 1; index <= paramCount; ++index)
        sum += Num(node, index, text);
    return sum;
}

long double Minus(int paramCount, TScriptNode* node, std::string& text) {
    const long double first = Num(node, 1, text);
    // A single parameter makes this a negation; otherwise the rest are taken off from left to
    // right, so 10, 3, 2 gives (10 - 3) - 2 = 5.
    if (paramCount == 1) return -first;
    long double difference = first;
    for (int index = 2; index <= paramCount; ++index)
        difference -= Num(node, index, text);
    return difference;
}

// A zero factor does not end the loop, so later parameters still run with their side effects.
long double Times(int paramCount, TScriptNode* node, std::string& text) {
    long double product = 1;
    for (int index = 1; index <= paramCount; ++index)
        product *= Num(node, index, text);
    return product;
}

// The divisor is evaluated first; a zero divisor leaves the dividend unevaluated.
long double Divide(int, TScriptNode* node, std::string& text) {
    const long double divisor = Num(node, 2, text);
    // The test is exact: a tiny non-zero divisor still divides.
    if (divisor == 0) {
        gInterpreter->ReportError(GetLangText(kDivisionByZeroText));
        return 0;
    }
    return Num(node, 1, text) / divisor;
}

// Yields the exact 1 that And and Or test for, so comparison results can be passed to them
// unchanged.
long double Truth(bool condition) {
    return condition ? 1 : 0;
}

// The comparisons evaluate parameter 1, then parameter 2, and compare numbers only.
template <typename Compare>
long double CompareNumbers(TScriptNode* node, std::string& text, Compare compare) {
    // Two separate statements fix the order; as arguments of one call, C++ would leave it
    // unspecified which parameter runs first.
    const long double left = Num(node, 1, text);
    const long double right = Num(node, 2, text);
    return Truth(compare(left, right));
}

long double Equal(int, TScriptNode* node, std::string& text) {
    // No tolerance is applied, so computed values that differ only in the last bit are unequal.
    return CompareNumbers(node, text, [](long double a, long double b) { return a == b; });
}
long double NotEqual(int, TScriptNode* node, std::string& text) {
    return CompareNumbers(node, text, [](long double a, long double b) { return a != b; });
}
long double Greater(int, TScriptNode* node, std::string& text) {
    return CompareNumbers(node, text, [](long double a, long double b) { return a > b; });
}
long double Less(int, TScriptNode* node, std::string& text) {
    return CompareNumbers(node, text, [](long double a, long double b) { return a < b; });
}
long double GreaterOrEqual(int, TScriptNode* node, std::string& text) {
    return CompareNumbers(node, text, [](long double a, long double b) { return a >= b; });
}
long double LessOrEqual(int, TScriptNode* node, std::string& text) {
    return CompareNumbers(node, text, [](long double a, long double b) { return a <= b; });
}

// Stops at the first parameter that is not exactly 1.
long double And(int paramCount, TScriptNode* node, std::string& text) {
    // Numbers other than 1 count as false without a warning: 1, 2 gives 0 at the second parameter.
    for (int index = 1; index <= paramCount; ++index)
        if (Num(node, index, text) != 1) return 0;
    return 1;
}

// Stops at the first parameter that is exactly 1.
long double Or(int paramCount, TScriptNode* node, std::string& text) {
    for (int index = 1; index <= paramCount; ++index)
        if (Num(node, index, text) == 1) return 1;
    return 0;
}

// The parameter is rounded to the nearest integer, a tie to the even one (no 1e-16 nudge here).
long double Not(int, TScriptNode* node, std::string& text) {
    // For example 0.5 rounds to 0 and gives 1, while 1.5 rounds to 2, which draws the warning and
    // gives 0.
    const long double rounded = std::nearbyint(Num(node, 1, text));
    if (rounded == 0) return 1;
    if (rounded == 1) return 0;
    gInterpreter->ReportError("Warning: \"not\" processed a non boolean result and returned 0 (False)");
    return 0;
}

// Folds from left to right in signed 32-bit integers: for BitOr, 1, 2, 4 becomes 3 and then 7. A
// result with the top bit set comes back negative.
template <typename Combine>
long double CombineIntegers(int paramCount, TScriptNode* node, std::string& text, Combine combine) {
    std::int32_t result = Int(node, 1, text);
    for (int index = 2; index <= paramCount; ++index)
        result = combine(result, Int(node, index, text));
    return result;
}

long double BitAnd(int paramCount, TScriptNode* node, std::string& text) {
    return CombineIntegers(paramCount, node, text, [](std::int32_t a, std::int32_t b) { return a & b; });
}
long double BitOr(int paramCount, TScriptNode* node, std::string& text) {
    return CombineIntegers(paramCount, node, text, [](std::int32_t a, std::int32_t b) { return a | b; });
}
long double BitXor(int, TScriptNode* node, std::string& text) {
    // The fixed count of 2 means that a third parameter would never be evaluated.
    return CombineIntegers(2, node, text, [](std::int32_t a, std::int32_t b) { return a ^ b; });
}

const TFunctionTableRow kCoreRoutines[] = {
    {1, Plus},          {2, Minus},    {5, Equal},    {8, And},       {9, Or},         {81, Divide},
    {82, Times},        {83, Greater}, {84, Less},    {85, Not},      {434, NotEqual}, {435, GreaterOrEqual},
    {436, LessOrEqual}, {986, BitOr},  {987, BitAnd}, {1285, BitXor},
};

} // namespace

void RegisterCoreBuiltins(TFunctionTable& table) {
    // The routines above have internal linkage, so an operator needs a row in this list to be
    // reachable through the table.
    ApplyRoutineRows(table, kCoreRoutines);
}

} // namespace kq

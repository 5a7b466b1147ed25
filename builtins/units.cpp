#include "builtins/units.h"

#include "builtins/math.h"

namespace kq {

namespace {

// A mile counts 1609 metres, so a metre per second is 3600 / 1609 miles per hour.
constexpr long double kMphPerMetrePerSecond = 2.2374145431945307643L;

// The amounts are named constants because templates take them by reference: not every compiler
// takes a floating-point template parameter.
constexpr long double kHundred = 100.0L;
constexpr long double kThousand = 1000.0L;
constexpr long double kMinute = 60.0L;
constexpr long double kHour = 3600.0L;
constexpr long double kKmhPerMetrePerSecond = 3.6L;
constexpr long double kInch = 0.0254L;
constexpr long double kFoot = 0.3048L;
constexpr long double kYard = 0.9144L;
constexpr long double kMile = 1609.0L;
constexpr long double kSecond = 1.0L;
constexpr long double kCentiMinute = 0.6L;

template <const long double& Factor> long double Times(int, TScriptNode* node, std::string&) {
    return CheckedResult(node, NumberParam(node, 1) * Factor);
}

template <const long double& Divisor> long double DividedBy(int, TScriptNode* node, std::string&) {
    return CheckedResult(node, NumberParam(node, 1) / Divisor);
}

// Rates: Amount / x; a rate of 0 stays 0.
template <const long double& Amount> long double Per(int, TScriptNode* node, std::string&) {
    const long double x = NumberParam(node, 1);
    return x == 0 ? x : CheckedResult(node, Amount / x);
}

const TFunctionTableRow kUnitRoutines[] = {
    {243, DividedBy<kThousand>},             // mm
    {244, DividedBy<kHundred>},              // cm
    {245, Times<kThousand>},                 // km
    {246, Times<kMinute>},                   // Mins
    {247, Times<kHour>},                     // hr
    {248, DividedBy<kKmhPerMetrePerSecond>}, // kmh
    {249, Times<kInch>},                     // Inch
    {250, Times<kFoot>},                     // Feet
    {251, Times<kYard>},                     // Yard
    {252, Times<kMile>},                     // Mile
    {253, DividedBy<kMphPerMetrePerSecond>}, // mph
    {254, Per<kHour>},                       // PerHour
    {255, Per<kMinute>},                     // PerMinute
    {256, Per<kSecond>},                     // PerSecond
    {524, Times<kCentiMinute>},              // cMin
};

} // namespace

void RegisterUnitBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kUnitRoutines);
}

} // namespace kq

#include "builtins/units.h"

#include "builtins/math.h"

namespace kq {

namespace {

// A mile counts 1609 metres, so a metre per second is 3600 / 1609 miles per hour.
constexpr long double kMphPerMetrePerSecond = 2.2374145431945307643L;

template <long double Factor> long double Times(int, TScriptNode* node, std::string&) {
    return CheckedResult(node, NumberParam(node, 1) * Factor);
}

template <long double Divisor> long double DividedBy(int, TScriptNode* node, std::string&) {
    return CheckedResult(node, NumberParam(node, 1) / Divisor);
}

// Rates: Amount / x; a rate of 0 stays 0.
template <long double Amount> long double Per(int, TScriptNode* node, std::string&) {
    const long double x = NumberParam(node, 1);
    return x == 0 ? x : CheckedResult(node, Amount / x);
}

const TFunctionTableRow kUnitRoutines[] = {
    {243, DividedBy<1000.0L>},               // mm
    {244, DividedBy<100.0L>},                // cm
    {245, Times<1000.0L>},                   // km
    {246, Times<60.0L>},                     // Mins
    {247, Times<3600.0L>},                   // hr
    {248, DividedBy<3.6L>},                  // kmh
    {249, Times<0.0254L>},                   // Inch
    {250, Times<0.3048L>},                   // Feet
    {251, Times<0.9144L>},                   // Yard
    {252, Times<1609.0L>},                   // Mile
    {253, DividedBy<kMphPerMetrePerSecond>}, // mph
    {254, Per<3600.0L>},                     // PerHour
    {255, Per<60.0L>},                       // PerMinute
    {256, Per<1.0L>},                        // PerSecond
    {524, Times<0.6L>},                      // cMin
};

} // namespace

void RegisterUnitBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kUnitRoutines);
}

} // namespace kq

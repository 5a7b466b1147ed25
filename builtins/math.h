#pragma once
// The numeric built-ins: remainder, trigonometry in degrees, logarithms and powers, rounding, minimum
// and maximum, sign tests, tolerance comparison, the confidence half-width and distribution density.
// Arithmetic faults (a domain error, a division by zero, an overflow) are reported naming the
// built-in and the call gives 0.

#include <string>

#include "builtins/function_table.h"

namespace kq {

// Parameter Index as a number, its text discarded: numeric built-ins leave their result text empty.
long double NumberParam(TScriptNode* node, int index);

// Value when a double holds it; otherwise reports an invalid operation (NaN) or an overflow (beyond
// the range of a double) for the built-in of Node and gives 0.
long double CheckedResult(const TScriptNode* node, long double value);

void RegisterMathBuiltins(TFunctionTable& table);

} // namespace kq

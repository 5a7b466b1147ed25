#pragma once
// The unit conversions into the model's base units: metres, seconds and metres per second.

#include "builtins/function_table.h"

namespace kq {

void RegisterUnitBuiltins(TFunctionTable& table);

} // namespace kq

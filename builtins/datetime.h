#pragma once
// The built-ins of the category DateTime: the wall clock as a date-time in seconds, date and time
// texts to seconds and back, and the calendar parts of a date-time.

#include "builtins/function_table.h"

namespace kq {

void RegisterDateTimeBuiltins(TFunctionTable& table);

} // namespace kq

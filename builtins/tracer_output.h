#pragma once
// The built-in Trace: a line of script output on the message tracer (standard output without a
// display).

#include "builtins/function_table.h"

namespace kq {

void RegisterTracerOutputBuiltins(TFunctionTable& table);

} // namespace kq

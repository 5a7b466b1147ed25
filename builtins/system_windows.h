#pragma once
// The system-window built-ins: display built-ins that open the environment's windows, selectors
// that make a window the target of the next window command or of Print, and the window commands.

#include "builtins/function_table.h"

namespace kq {

void RegisterSystemWindowBuiltins(TFunctionTable& table);

} // namespace kq

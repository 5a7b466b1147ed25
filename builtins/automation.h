#pragma once
// The automation built-in: the server program registered for a ProgID.

#include "builtins/function_table.h"

namespace kq {

void RegisterAutomationBuiltins(TFunctionTable& table);

} // namespace kq

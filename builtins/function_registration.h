#pragma once
// The registration built-ins of functions and categories: scripts define, replace, stub out and
// withdraw their own functions, add categories and ask what exists.

#include "builtins/function_table.h"

namespace kq {

void RegisterFunctionRegistrationBuiltins(TFunctionTable& table);

} // namespace kq

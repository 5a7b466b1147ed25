#pragma once
// The built-ins of the application object: ending the program and the frame rate of its loop.

#include "builtins/function_table.h"

namespace kq {

void RegisterApplicationBuiltins(TFunctionTable& table);

} // namespace kq

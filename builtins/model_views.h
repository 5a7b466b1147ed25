#pragma once
// The built-ins that open views of the model through functions of the application script.

#include "builtins/function_table.h"

namespace kq {

void RegisterModelViewBuiltins(TFunctionTable& table);

} // namespace kq

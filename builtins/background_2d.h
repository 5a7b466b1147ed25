#pragma once
// The background picture of the 2D views, as a model file restores it.

#include "builtins/function_table.h"

namespace kq {

void RegisterBackground2DBuiltins(TFunctionTable& table);

} // namespace kq

#pragma once
// The light built-ins: the script lights (made, set, read, destroyed and handed to every 3D view)
// and the lights of the active 3D view by slot.

#include "builtins/function_table.h"

namespace kq {

void RegisterLightBuiltins(TFunctionTable& table);

} // namespace kq

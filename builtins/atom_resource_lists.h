#pragma once
// The built-ins that put resource ids into an atom's own lists: its 3D models, materials, textures
// and sounds.

#include "builtins/function_table.h"

namespace kq {

void RegisterAtomResourceListBuiltins(TFunctionTable& table);

} // namespace kq

#pragma once
// The built-ins that register multimedia resources from files: 2D icons, sounds, textures, materials
// and 3D models. Each returns the id of the resource in its program-wide list.

#include "builtins/function_table.h"

namespace kq {

void RegisterResourceRegistrationBuiltins(TFunctionTable& table);

} // namespace kq

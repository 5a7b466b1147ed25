#pragma once
// The 3D drawing built-ins: solids, planes, triangles and 3D models drawn into the 3D view that is
// drawing an atom, the material and texture matrix of that view, and the script vector.

#include "builtins/function_table.h"

namespace kq {

void Register3DDrawingBuiltins(TFunctionTable& table);

} // namespace kq

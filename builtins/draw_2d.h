#pragma once
// The 2D drawing built-ins: shapes, lines, arcs, texts and icons drawn into the 2D view that is
// drawing an atom, and the coordinate stack of whichever view draws.

#include "builtins/function_table.h"

namespace kq {

void Register2DDrawingBuiltins(TFunctionTable& table);

} // namespace kq

#pragma once
// The built-ins that manage the open views as windows: active and counted views, the selection of a
// 2D view, grid and snapping, display overrides, freezing, full screen, background and colours.

#include "builtins/function_table.h"

namespace kq {

void Register2DViewBuiltins(TFunctionTable& table);

} // namespace kq

#pragma once
// The view and camera built-ins: the visible area and scale of the views, the script cameras and
// their hooks, the camera of the active 3D view and its fly-through.

#include "builtins/function_table.h"

namespace kq {

void RegisterViewCameraBuiltins(TFunctionTable& table);

} // namespace kq

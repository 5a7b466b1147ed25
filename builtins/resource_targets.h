#pragma once
// The settable readers of the layer, resource and model-tree built-ins: an atom's first 3D model
// and the two switches of the model tree window.

#include "builtins/function_table.h"

namespace kq {

void RegisterResourceTargets(TFunctionTable& table);

} // namespace kq

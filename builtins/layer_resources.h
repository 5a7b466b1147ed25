#pragma once
// The layer and model-tree built-ins that rebuild a saved atom: an atom's layer, adding a layer to
// the layer table, and an atom's icon in the model tree window.

#include "builtins/function_table.h"

namespace kq {

void RegisterLayerResourceBuiltins(TFunctionTable& table);

} // namespace kq

#pragma once
// The built-ins that save a picture of a window: a form holding the last active view, or any other
// form as its window image.

#include "builtins/function_table.h"

namespace kq {

void RegisterViewPictureBuiltins(TFunctionTable& table);

} // namespace kq

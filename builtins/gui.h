#pragma once
// The Gui built-ins: each hands its whole call to the form inspector's operation of the same name;
// GuiError reads and sets the inspector's error counter.

#include "builtins/function_table.h"

namespace kq {

void RegisterGuiBuiltins(TFunctionTable& table);

} // namespace kq

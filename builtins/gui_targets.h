#pragma once
// The settable readers of the Gui built-ins: the help texts of the GUI builder.

#include "builtins/function_table.h"

namespace kq {

void RegisterGuiTargets(TFunctionTable& table);

} // namespace kq

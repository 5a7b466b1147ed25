#pragma once
// The menu and speed-bar built-ins: scripts build the main window's menu bar and speed bars, whose
// items and buttons run script code when chosen, and pop up menus of their own.

#include "builtins/function_table.h"

namespace kq {

void RegisterMenuBuiltins(TFunctionTable& table);

} // namespace kq

#pragma once
// The visualisation entries kept so that models of older versions load and run (many do nothing),
// the obsolete drawing values, the mouse and drop readers, the picture window, the clock, the
// repaint, trace and message members and the colour routines.

#include "builtins/function_table.h"

namespace kq {

void RegisterObsoleteVisualBuiltins(TFunctionTable& table);

} // namespace kq

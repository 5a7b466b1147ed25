#pragma once
// The built-ins of the visualisation theme that need no view: entries kept so that older models still
// load and run (most do nothing), the obsolete drawing values, the script vector, colour parts, the
// file converter, the double-click flag, the mouse and drop positions that the views keep, the trace
// settings, a preference reader and a wait on the wall clock.

#include "builtins/function_table.h"

namespace kq {

// Also sets the obsolete drawing values and the script vector to their start-up value 0.
void RegisterVisualEntryBuiltins(TFunctionTable& table);

} // namespace kq

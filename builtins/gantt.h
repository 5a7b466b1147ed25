#pragma once
// The Gantt built-ins: activities, sequences and jobs of the one Gantt chart, numbered from 1.

#include "builtins/function_table.h"

namespace kq {

void RegisterGanttBuiltins(TFunctionTable& table);

} // namespace kq

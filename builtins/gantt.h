#pragma once
// The Gantt built-ins: activities, sequences and jobs of the one Gantt chart, numbered from 1.

#include <cstdint>

#include "builtins/function_table.h"

namespace kq {

// The reference number of the Gantt chart window, which GanttWindow gives: below 0, so no form's
// number (always above 0) can be it.
constexpr std::int32_t kGanttWindowReference = -1;

void RegisterGanttBuiltins(TFunctionTable& table);

} // namespace kq

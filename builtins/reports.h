#pragma once
// The report built-ins: named graphs, standard-statistics tables and custom-statistics groups of
// a printed results report, its header block and the switches of its sections.

#include "builtins/function_table.h"

namespace kq {

void RegisterReportBuiltins(TFunctionTable& table);

} // namespace kq

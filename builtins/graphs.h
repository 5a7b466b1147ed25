#pragma once
// The graph built-ins: chart windows filled by script, by graph id, series and point numbers
// counted from 1.

#include "builtins/function_table.h"

namespace kq {

// The graph id the graph built-ins act on (GraphID selects it); 0, the default chart, at start.
int CurrentGraph();
// Back to the start values: graph 0, series and point numbers 0.
void ResetGraphBuiltins();

void RegisterGraphBuiltins(TFunctionTable& table);

} // namespace kq

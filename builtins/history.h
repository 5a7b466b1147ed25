#pragma once
// The history built-ins: an atom's status and history flag, the recording switch, saving the run
// history, and the analysis of a saved history file, whose records a statement reads one by one.

#include "builtins/function_table.h"
#include "kernel/simulation/run_history.h"
#include "kernel/simulation/simulator.h"

namespace kq {

void RegisterHistoryBuiltins(TFunctionTable& table);

} // namespace kq

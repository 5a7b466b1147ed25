#pragma once
// The built-ins that schedule and inspect simulation events, read and move the simulated clock, drive
// the run through the run control (run, stop, step, reset, a fast run without frames, speed and
// synchronisation with the wall clock) and set up the stop condition of an experiment.

#include "builtins/function_table.h"

namespace kq {

// The routines, and the writers of the settable readers Time, StopTime, RunSpeed and Synchro.
void RegisterEventBuiltins(TFunctionTable& table);

} // namespace kq

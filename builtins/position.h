#pragma once
// The built-ins of where an atom is and how it moves: location, translation, size, speed,
// acceleration, the two rotations and their speeds at the simulated clock, absolute locations, the
// setters that go through the atom handler, automatic placement, and the trip planners of transport
// atoms. Set on the readers writes the stored components directly.

#include "builtins/function_table.h"

namespace kq {

void RegisterPositionBuiltins(TFunctionTable& table);

} // namespace kq

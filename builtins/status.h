#pragma once
// The status and statistics built-ins of atoms: the counters and time statistics that the simulator
// keeps per atom as atoms enter and leave it (content, entries, exits, average content and stay,
// ages and entry times), its status and the time spent per status. Several of them are settable.

#include "builtins/function_table.h"

namespace kq {

void RegisterStatusBuiltins(TFunctionTable& table);

} // namespace kq

#pragma once
// The various built-ins: global number and text slots shared with user libraries, the global text t
// and number v, the maintenance flag, program and version information, the text scramblers, the
// close script of the main window, the language switch, shortest paths between atoms, a few system
// services, and the retired entries that keep the numbering of the vocabulary.

#include <array>

#include "builtins/function_table.h"

namespace kq {

// The slots 1 .. 65535 of gData (the call-in numbers of kernel/script/callin.h) and gString.
inline constexpr int kGlobalSlotCount = 65535;

void RegisterVariousBuiltins(TFunctionTable& table);

} // namespace kq

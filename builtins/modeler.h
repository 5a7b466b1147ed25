#pragma once
// The built-ins with which model code changes the structure of the model while it runs: creating
// atoms from class atoms, creating the model and library roots, destroying, moving, ordering and
// renumbering atoms, requesting a move through an output channel, deferring a statement until its
// condition holds, and sending messages between atoms.

#include "builtins/function_table.h"

namespace kq {

void RegisterModelerBuiltins(TFunctionTable& table);

} // namespace kq

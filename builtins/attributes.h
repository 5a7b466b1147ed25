#pragma once
// The built-ins that read and write what an atom carries besides its position: its attributes
// (numbers, texts and compiled expressions, possibly inherited from the mother), its labels, its
// name, information text, number, icon, colour, draw flags and lock flags.

#include "builtins/function_table.h"

namespace kq {

void RegisterAttributeBuiltins(TFunctionTable& table);

} // namespace kq

#pragma once
// The built-ins that reach atoms: the context atoms c, i, a and s, the roots, navigation through the
// tree (container, contents, siblings, by rank, number, name and channel), the mother, the atoms the
// views and the model tree select, handles as numbers, and the walks over parts of the tree.

#include "builtins/function_table.h"

namespace kq {

void RegisterAtomTreeBuiltins(TFunctionTable& table);

} // namespace kq

#pragma once
// The internal statements of model files: they restore what ordinary built-ins cannot set directly
// (an atom's number in the file, its channel records and their connections, open flags, attribute
// marks, a table column, pending events, the experiment atom's tables, the last atom reference around
// resource blocks), plus the empty statements that files of earlier versions still contain.
// Statements that work "on the atom" work on the last atom reference a and do nothing without one.

#include "builtins/function_table.h"

namespace kq {

void RegisterModelFileStatementBuiltins(TFunctionTable& table);

} // namespace kq

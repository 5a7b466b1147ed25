#pragma once
// The table built-ins: the size, cells, rows and columns of an atom's table, sorting, copying,
// separated text files, the table editor, and the searches of a table used as a storage grid (a
// free place is an empty or "0" cell, an occupied one holds an atom reference).

#include "builtins/function_table.h"

namespace kq {

void RegisterTableBuiltins(TFunctionTable& table);

} // namespace kq

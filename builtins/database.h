#pragma once
// The database built-ins: one connection with its table or query and current row, read and written
// cell by cell through the database window of the links, and QueryToTable, which copies the result
// of a query over a second connection into an atom's table.

#include "builtins/function_table.h"

namespace kq {

void RegisterDatabaseBuiltins(TFunctionTable& table);

} // namespace kq

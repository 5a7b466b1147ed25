#pragma once
// The save statements: run while a file is open (gFile), they write the statements that rebuild an
// atom, its connections and events, the waiting statements, the experiment settings or the whole
// model, and the closing statement of the file.

#include "builtins/function_table.h"

namespace kq {

void RegisterSaveStatementBuiltins(TFunctionTable& table);

} // namespace kq

#pragma once
// The function table: the routine of every built-in id. Each file of builtins/ holds the routines of
// one category with a table of {id, routine} rows and a registration function that applies them;
// InitFunctionTable lists the registrations in one place.

#include <span>
#include <vector>

#include "kernel/script/interpreter.h"

namespace kq {

struct TFunctionTableRow {
    int Id;
    TBuiltinFunction Routine;
};

// Puts each row's routine into Table at its id. Raises std::logic_error for an id outside 1..1289
// or a reserved one: a table with such a row is a fault of the program.
void ApplyRoutineRows(TFunctionTable& table, std::span<const TFunctionTableRow> rows);

// The table as ResetFunctionTable (default_routines.h) leaves it, with the routines of the categories
// at their ids. Start-up hands it to the core (InitializeCore), which lies below the built-ins.
void InitFunctionTable(TInterpreter& interpreter);

// The ids of Interpreter's table still on UnbuiltRoutine.
std::vector<int> UnbuiltIds(const TInterpreter& interpreter);

} // namespace kq

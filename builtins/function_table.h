#pragma once
// The function table: the routine of every built-in id. Each file of builtins/ holds the routines of
// one category with a table of {id, routine} rows and a registration function that applies them;
// InitFunctionTable lists the registrations in one place.

#include <span>
#include <string>
#include <vector>

#include "kernel/script/interpreter.h"

namespace kq {

struct TFunctionTableRow {
    int Id;
    TBuiltinFunction Routine;
};

// Puts each row's routine into Table at its id. Raises std::logic_error for an id outside 1..1287
// or a reserved one: a table with such a row is a fault of the program.
void ApplyRoutineRows(TFunctionTable& table, std::span<const TFunctionTableRow> rows);

// Id 0: ReportInvalidExpression; ids 1..1287: the routines of the categories, UnbuiltRoutine for those
// not built yet; ids 522, 888 and 1288..1344: ReservedFunction.
void InitFunctionTable(TInterpreter& interpreter);

// The ids of Interpreter's table still on UnbuiltRoutine.
std::vector<int> UnbuiltIds(const TInterpreter& interpreter);

// Reports "Execution error: invalid expression"; 0.
long double ReportInvalidExpression(int paramCount, TScriptNode* node, std::string& result);
// 0 with an empty text.
long double ReservedFunction(int paramCount, TScriptNode* node, std::string& result);
// Reports that the function of Node is not available yet; 0.
long double UnbuiltRoutine(int paramCount, TScriptNode* node, std::string& result);

} // namespace kq

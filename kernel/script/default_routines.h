#pragma once
// The routines of the function table that are no built-ins: the invalid expression of id 0, the
// reserved ids and the stand-in of a built-in not built. A new interpreter's table holds only these
// until start-up fills in the built-ins (builtins/ lies above the core and hands its routines down).

#include <string>

#include "kernel/script/interpreter.h"

namespace kq {

// The ids among 1..kBuiltinCount that name no built-in.
inline constexpr int kReservedIds[] = {522, 888};
bool IsReservedId(int id);

// Id 0: ReportInvalidExpression; the built-in ids: UnbuiltRoutine; ids 522, 888 and 1290..1344:
// ReservedFunction.
void ResetFunctionTable(TFunctionTable& table);

// Reports "Execution error: invalid expression"; 0.
long double ReportInvalidExpression(int paramCount, TScriptNode* node, std::string& result);
// 0 with an empty text.
long double ReservedFunction(int paramCount, TScriptNode* node, std::string& result);
// Reports that the function of Node is not available yet; 0.
long double UnbuiltRoutine(int paramCount, TScriptNode* node, std::string& result);

} // namespace kq

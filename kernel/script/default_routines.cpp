/*
 * Fills a function table with fallback routines, so that a call dispatched through an id without a
 * built-in still lands on a routine that returns 0.
 */
#include "kernel/script/default_routines.h"

#include "kernel/base/lang_texts.h"
#include "kernel/services/trace.h"

namespace kq {

namespace {

// Where no interpreter is set, the report still reaches the error tracer.
void Report(const std::string& text) {
    // ReportError adds the event prefix, counts the error and drops it in silent mode 2; the bare
    // trace line does none of this.
    if (gInterpreter != nullptr)
        gInterpreter->ReportError(text);
    else
        AddTraceLine(text, true);
}

} // namespace

void ResetFunctionTable(TFunctionTable& table) {
    table.Set(0, ReportInvalidExpression);
    for (int id = 1; id < kFunctionTableSize; ++id)
        table.Set(static_cast<std::size_t>(id),
                  id <= kBuiltinCount ? UnbuiltRoutine : ReservedFunction);
}

long double ReportInvalidExpression(int, TScriptNode*, std::string&) {
    Report("Execution error: invalid expression");
    return 0;
}

long double ReservedFunction(int, TScriptNode*, std::string& result) {
    result.clear();
    return 0;
}

long double UnbuiltRoutine(int, TScriptNode* node, std::string&) {
    // Node must not be null. Without an interpreter no name can be looked up, so id 17 is quoted
    // as "17".
    const std::string name = gInterpreter != nullptr ? gInterpreter->FunctionName(node->FunctionId)
                                                     : std::to_string(node->FunctionId);
    Report(GetLangText(3041) + " \"" + name + "\" " + GetLangText(3042));
    return 0;
}

} // namespace kq

/*
 * Registers one script routine that passes its parameter's text to the tracer.
 */
#include "builtins/tracer_output.h"

#include "kernel/script/builtin_support.h"
#include "kernel/services/trace.h"

namespace kq {

namespace {

long double Trace(int, TScriptNode* node, std::string& result) {
    AddTraceLine(Text(node, 1, result), false);
    // Evaluating the parameter can fill result, which would otherwise become the call's text.
    result.clear();
    return 0;
}

const TFunctionTableRow kTracerOutputRoutines[] = {{242, Trace}};

} // namespace

void RegisterTracerOutputBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kTracerOutputRoutines);
}

} // namespace kq

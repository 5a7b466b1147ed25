/*
 * Forwards the built-ins' parameter reads to the global interpreter, which evaluates parameter
 * number index of the call node; the two text readers return the caller's own buffer.
 */
#include "builtins/builtin_support.h"

namespace kq {

long double Num(TScriptNode* node, int index, std::string& text) {
    return gInterpreter->EvalParamAsNumber(node, index, text);
}

std::int32_t Int(TScriptNode* node, int index, std::string& text) {
    return gInterpreter->EvalParamAsInteger(node, index, text);
}

const std::string& Text(TScriptNode* node, int index, std::string& text) {
    gInterpreter->EvalParamAsText(node, index, text);
    return text;
}

const std::string& ValueText(TScriptNode* node, int index, std::string& text) {
    gInterpreter->EvalParamAsValueText(node, index, text);
    return text;
}

// The node is turned back into script text, so the message ends with the failing call.
long double ReportBuiltinError(const TScriptNode* node, const std::string& message) {
    std::string call;
    gInterpreter->NodeToText(node, 0, 0, false, 0, call);
    gInterpreter->ReportError(message + " " + call);
    return 0;
}

} // namespace kq

#pragma once
// How the Gui functions read their script arguments: as integers with their texts, or as texts.

#include <cstdint>
#include <string>

#include "kernel/script/interpreter.h"

namespace kq::gui {

inline std::int32_t IntParam(TScriptNode* node, int index, std::string& text) {
    return gInterpreter->EvalParamAsInteger(node, index, text);
}

inline std::string TextParam(TScriptNode* node, int index) {
    std::string text;
    gInterpreter->EvalParamAsText(node, index, text);
    return text;
}

// An integer argument, Missing when the call has fewer than Index arguments.
inline std::int32_t IntParamOr(TScriptNode* node, int paramCount, int index, std::int32_t missing) {
    std::string text;
    return paramCount >= index ? IntParam(node, index, text) : missing;
}

} // namespace kq::gui

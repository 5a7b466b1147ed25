#pragma once
// What every built-in uses: its parameters fetched through the one interpreter (gInterpreter), and
// argument errors reported in one shape. Text is the built-in's result text, into which its
// parameters are evaluated.

#include <cstdint>
#include <string>

#include "kernel/script/interpreter.h"

namespace kq {

// Parameter Index (1-based) as a number; a missing one gives 0 and an empty text.
inline long double Num(TScriptNode* node, int index, std::string& text) {
    return gInterpreter->EvalParamAsNumber(node, index, text);
}
// As an integer: rounded after adding 1e-16, a tie to the even one; the low 32 bits.
inline std::int32_t Int(TScriptNode* node, int index, std::string& text) {
    return gInterpreter->EvalParamAsInteger(node, index, text);
}
// The same two for a built-in that has no use for the parameter's text.
inline long double Num(TScriptNode* node, int index) {
    return gInterpreter->ParamNumber(node, index);
}
inline std::int32_t Int(TScriptNode* node, int index) {
    return gInterpreter->ParamInteger(node, index);
}
// As a single-precision coordinate, as the drawing built-ins take them.
inline float F(TScriptNode* node, int index, std::string& text) {
    return static_cast<float>(Num(node, index, text));
}
// How many parameters the call gives.
inline int Params(const TScriptNode* node) {
    return node->ParamCount;
}
// The text result of parameter Index, left in Text; "" when missing.
const std::string& Text(TScriptNode* node, int index, std::string& text);
// The text result, or the number in general format when the text is empty; "0" when missing.
const std::string& ValueText(TScriptNode* node, int index, std::string& text);

// Parameter Index as a count of rounds or items, rounded as Int rounds; a negative one gives 0. A
// count beyond 2147483647 (or not a number) is reported with the call and gives false: kept in a
// 32-bit integer it would wrap round to a count the script never asked for, often a negative one.
bool CountParam(TScriptNode* node, int index, std::string& text, std::int32_t& count);
// True when a text of Size bytes stays within the option Text Bytes; otherwise reported with the call.
bool TextSizeFits(const TScriptNode* node, long double size);

// Language texts of the floating-point faults that built-ins report.
inline constexpr int kInvalidOperationText = 23141;
inline constexpr int kDivisionByZeroText = 23142;
inline constexpr int kOverflowText = 23143;

// Reports Message, a blank and the script text of the call on one line; returns 0, the result of a
// built-in that failed.
long double ReportBuiltinError(const TScriptNode* node, const std::string& message);
// Reports Message as a fault raised under the built-in of Node, naming it as the guarded evaluation
// names it ("Execution error in function ..."); returns 0.
long double ReportBuiltinFault(const TScriptNode* node, const std::string& message);

} // namespace kq

/*
 * Fetches the parameters of built-ins as texts or checked counts and reports their errors through
 * gInterpreter. The report routines return 0, so a built-in can report and end with one return
 * statement.
 */
#include "kernel/script/builtin_support.h"

#include <limits>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/settings/preferences.h"

namespace kq {

const std::string& Text(TScriptNode* node, int index, std::string& text) {
    gInterpreter->EvalParamAsText(node, index, text);
    return text;
}

const std::string& ValueText(TScriptNode* node, int index, std::string& text) {
    gInterpreter->EvalParamAsValueText(node, index, text);
    return text;
}

namespace {

constexpr int kTextTextTooLong = 3783;
constexpr int kTextCountOutOfRange = 3784;

} // namespace

bool CountParam(TScriptNode* node, int index, std::string& text, std::int32_t& count) {
    const long double value = Num(node, index, text);
    // The test is negated so that a NaN, for which <= is false, is refused as well.
    if (!(value <= std::numeric_limits<std::int32_t>::max())) {
        ReportBuiltinError(node, LangTextWith(kTextCountOutOfRange, {FormatShortest(value)}));
        return false;
    }
    count = value < 0 ? 0 : static_cast<std::int32_t>(RoundToInt(value));
    return true;
}

// Size is a floating-point number, so a product of count and length can be tested without first
// overflowing an integer. A size equal to the limit fits.
bool TextSizeFits(const TScriptNode* node, long double size) {
    if (size <= gPreferences.TextBytes) return true;
    ReportBuiltinError(node, LangTextWith(kTextTextTooLong, {std::to_string(gPreferences.TextBytes)}));
    return false;
}

long double ReportBuiltinError(const TScriptNode* node, const std::string& message) {
    std::string call;
    gInterpreter->NodeToText(node, 0, 0, false, 0, call);
    gInterpreter->ReportError(message + " " + call);
    return 0;
}

long double ReportBuiltinFault(const TScriptNode* node, const std::string& message) {
    gInterpreter->ReportError(gInterpreter->BuiltinFaultText(node->FunctionId, message));
    return 0;
}

} // namespace kq

#include "builtins/dialogs.h"

#include <string>

#include "builtins/builtin_support.h"
#include "kernel/bounded_input.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"

namespace kq {

namespace {

// The type (0 plain, 1 information, 2 warning, 3 error) first; the text only for a valid type.
long double Msg(int, TScriptNode* node, std::string& text) {
    const std::int32_t type = Int(node, 2, text);
    text.clear();
    if (type < 0 || type > 3) return 0;
    Text(node, 1, text);
    const int result = Environment().ShowMessageBox(text, type);
    text.clear();
    return result;
}

long double Confirm(int, TScriptNode* node, std::string& text) {
    Text(node, 1, text);
    const bool ok = Environment().ConfirmOkCancel(text);
    text.clear();
    return ok ? 1 : 0;
}

// 1 yes, 0 no, 2 cancel (also when no box could be shown).
long double Confirmync(int, TScriptNode* node, std::string& text) {
    Text(node, 1, text);
    const TAnswer answer = Environment().AskWarning(text, TQuestionButtons::YesNoCancel);
    text.clear();
    return answer == TAnswer::Yes ? 1 : answer == TAnswer::No ? 0 : 2;
}

// The parameters are evaluated in the order 3, 4, 2, 1.
long double InputText(int, TScriptNode* node, std::string& text) {
    const long double minLength = Num(node, 3, text);
    const long double maxLength = Num(node, 4, text);
    std::string prompt;
    std::string initial;
    Text(node, 2, prompt);
    Text(node, 1, initial);
    text = InputTextBounded(Environment(), initial, prompt, minLength, maxLength);
    return 0;
}

long double InputNum(int, TScriptNode* node, std::string& text) {
    const long double initial = Num(node, 1, text);
    std::string prompt;
    Text(node, 2, prompt);
    const long double min = Num(node, 3, text);
    const long double max = Num(node, 4, text);
    const std::int32_t decimals = Int(node, 5, text);
    text.clear();
    return InputNumberBounded(Environment(), prompt, decimals, initial, min, max);
}

const TFunctionTableRow kDialogRoutines[] = {
    {6, Msg}, {7, Confirm}, {512, Confirmync}, {71, InputText}, {72, InputNum},
};

} // namespace

void RegisterDialogBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kDialogRoutines);
}

} // namespace kq

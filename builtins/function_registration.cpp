#include "builtins/function_registration.h"

#include <string>

#include "kernel/base/lang_texts.h"
#include "kernel/models/model_writer.h"
#include "kernel/script/builtin_support.h"

namespace kq {

namespace {

constexpr int kStubMaxParams = 25;

// RegisterFunction(name, category, min, max, body [, help [, syntax [, visible [, owner]]]]).
long double RegisterFunction(int, TScriptNode* node, std::string& result) {
    const std::string helpText = Text(node, 6, result);
    const std::string syntaxText = Text(node, 7, result);
    const std::string body = Text(node, 5, result);
    const int minParams = Int(node, 3, result);
    const int maxParams = Int(node, 4, result);
    const bool visible = Int(node, 8, result) == 1;
    const std::string owner = Text(node, 9, result);
    const std::string category = Text(node, 2, result);
    const std::string name = Text(node, 1, result);
    result.clear();
    gInterpreter->RegisterFunction(name, category, helpText, syntaxText, body, minParams, maxParams, false,
                                   false, visible, owner);
    return 0;
}

// UnregisterFunction(name): -1 for an empty name.
long double UnregisterFunction(int, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    result.clear();
    if (name.empty()) return -1;
    gInterpreter->UnregisterFunction(name);
    return 0;
}

// InvalidateFunction(name): the function becomes a stub that names itself in a message box.
long double InvalidateFunction(int, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    result.clear();
    if (name.empty()) return -1;
    // The message is a text constant that yields the name as it is: spliced into the brackets, a name
    // holding "]" would end the constant early and leave the stub a body that does not compile.
    const std::string body = "msg(" + ScriptTextConstant("Function " + name + " " + GetLangText(3551)) + ")";
    gInterpreter->RegisterFunction(name, "Various", GetLangText(3552), GetLangText(3553), body, 0,
                                   kStubMaxParams, false, false, false, "Engine");
    return 0;
}

long double UnregisterQ7Script(int, TScriptNode*, std::string& result) {
    result.clear();
    gInterpreter->UnregisterUserFunctions();
    return 0;
}

long double RegisterLanguageCategory(int, TScriptNode* node, std::string& result) {
    const std::string category = Text(node, 1, result);
    result.clear();
    std::string message;
    AddFunctionCategory(&gInterpreter->Categories(), category, message);
    if (!message.empty()) gInterpreter->ReportError(message);
    return 0;
}

long double CategoryExists(int, TScriptNode* node, std::string& result) {
    const std::string category = Text(node, 1, result);
    result.clear();
    return gInterpreter->CategoryIndex(category) >= 0 ? 1 : 0;
}

long double FunctionExists(int, TScriptNode* node, std::string& result) {
    const std::string name = Text(node, 1, result);
    result.clear();
    return gInterpreter->FunctionNameExists(name) ? 1 : 0;
}

const TFunctionTableRow kFunctionRegistrationRoutines[] = {
    {75, RegisterFunction},          {903, UnregisterFunction}, {902, InvalidateFunction},
    {483, UnregisterQ7Script},       {74, RegisterLanguageCategory}, {290, CategoryExists},
    {576, FunctionExists},
};

} // namespace

void RegisterFunctionRegistrationBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kFunctionRegistrationRoutines);
}

} // namespace kq

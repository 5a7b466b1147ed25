// Assignment (Set, :=, Inc, Dec), the parameters of user-defined functions (p, ParamCount) and the
// declaration of script variables (Dim, VariableExists).

#include <algorithm>
#include <memory>
#include <string>

#include "builtins/core.h"
#include "builtins/function_table.h"
#include "kernel/base/text_routines.h"
#include "kernel/script/builtin_support.h"
#include "kernel/simulation/assignment.h"

namespace kq {

namespace {

// The target (parameter 1) is never evaluated here: the dispatcher reads what it names.
long double Set(int, TScriptNode* node, std::string& text) {
    const long double value = Num(node, 2, text);
    SetTargetValue(node, text, value);
    return value;
}

long double Inc(int paramCount, TScriptNode* node, std::string& text) {
    const long double amount = paramCount == 2 ? Num(node, 2, text) : 1;
    return IncrementTarget(node, amount);
}

long double Dec(int paramCount, TScriptNode* node, std::string& text) {
    const long double amount = paramCount == 2 ? Num(node, 2, text) : 1;
    return IncrementTarget(node, -amount);
}

long double Param(int, TScriptNode* node, std::string& text) {
    return gInterpreter->EvalUserFunctionParam(Int(node, 1, text), text);
}

long double ParamCount(int, TScriptNode*, std::string&) {
    return gInterpreter->ParameterBackup.TopParamCount();
}

// The first variable whose name equals Name ignoring the case of ASCII letters.
TScriptVariable* FindVariableIgnoringCase(const std::string& name) {
    for (const auto& variable : gInterpreter->Variables)
        if (SameTextAscii(variable->Name, name)) return variable.get();
    return nullptr;
}

// An existing variable of that name (ASCII case ignored) is reused with its value released; a new one
// joins the list only once its value is assigned.
long double Dim(int, TScriptNode* node, std::string& text) {
    std::string name;
    Text(node, 1, name);
    std::unique_ptr<TScriptVariable> created;
    TScriptVariable* variable = FindVariableIgnoringCase(name);
    if (variable != nullptr) {
        FreeScriptVariableValue(*variable);
    } else {
        created = std::make_unique<TScriptVariable>();
        variable = created.get();
    }
    variable->Name = name;
    ++gInterpreter->NameEdits;
    variable->Kind = static_cast<TVariableKind>(std::clamp(Int(node, 2, text), 0, 4));
    const long double value = gInterpreter->AssignVariable(*variable, node, 3, text);
    if (created) gInterpreter->Variables.push_back(std::move(created));
    return value;
}

long double VariableExists(int, TScriptNode* node, std::string& text) {
    const std::string& name = Text(node, 1, text);
    return !name.empty() && FindVariableIgnoringCase(name) != nullptr ? 1 : 0;
}

const TFunctionTableRow kCoreVariableRoutines[] = {
    {36, Set},   {89, Param}, {571, Inc}, {649, Set}, {908, Dim}, {949, ParamCount}, {1083, VariableExists},
    {1093, Dec},
};

} // namespace

void RegisterCoreVariableBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kCoreVariableRoutines);
}

} // namespace kq

#include "kernel/interpreter.h"

#include "builtins/function_table.h"
#include "kernel/break_watch.h"

namespace kq {

int gSilentMode = 0;
bool gProgressBarForOpen = false;
TInterpreter* gInterpreter = nullptr;

// The table is filled here so that no call node can ever hold an empty routine.
TInterpreter::TInterpreter() {
    InitFunctionTable(*this);
}

TInterpreter::~TInterpreter() {
    if (gBreakWatch && gBreakWatch->Watches(BreakCounter)) gBreakWatch.reset();
    for (const auto& variable : Variables)
        FreeScriptVariableValue(*variable);
}

TScriptVariable* TInterpreter::FindVariable(std::string_view name) const {
    for (const auto& variable : Variables)
        if (variable->Name == name) return variable.get();
    return nullptr;
}

} // namespace kq

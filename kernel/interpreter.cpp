#include "kernel/interpreter.h"

#include "kernel/services/trace.h"

namespace kq {

int gSilentMode = 0;
bool gProgressBarForOpen = false;

TInterpreter::TInterpreter() = default;

TInterpreter::~TInterpreter() = default;

void TInterpreter::ReportError(const std::string& text) {
    if (gSilentMode == 2 || text.empty()) return;
    AddTraceLine(text, true);
}

TScriptVariable* TInterpreter::FindVariable(std::string_view name) const {
    for (const auto& variable : Variables)
        if (variable->Name == name) return variable.get();
    return nullptr;
}

} // namespace kq

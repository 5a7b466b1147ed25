#include "kernel/simulation/timer_event.h"

#include <cstdint>

#include "kernel/script/interpreter.h"

namespace kq {

TTimerEvent gTimerEvent;

void TTimerEvent::Set(TInterpreter& interpreter, const std::string& text, int count) {
    FreeExprNode(fCode);
    fCode = text.empty() ? nullptr : interpreter.CompileText(text);
    fText = text;
    fRepeats = fCode == nullptr ? 0 : (count > 0 ? count : 1);
}

void TTimerEvent::RunFrame(TInterpreter& interpreter) {
    struct TRestoreKind {
        TInterpreter& Interpreter;
        std::uint8_t Kind;
        ~TRestoreKind() { Interpreter.CodeKind = Kind; }
    } restore{interpreter, interpreter.CodeKind};
    interpreter.CodeKind = kCodeSimulation;
    if (fCode == nullptr) return;
    // The script may replace or remove itself while it runs: its tree is freed when it has finished.
    struct THold {
        PScriptNode Code;
        ~THold() {
            Code->Flags &= static_cast<std::uint8_t>(~kNodeInUse);
            if (Code->Flags & kNodeReleaseRequested) FreeExprNode(Code);
        }
    } hold{fCode};
    fCode->Flags |= kNodeInUse;
    std::string ignored;
    interpreter.EvaluateGuarded(hold.Code, ignored);
    // A script that set a new timer script keeps the count it was given: the run that set it is not
    // one of the new script's runs.
    if (hold.Code == fCode && --fRepeats == 0) Set(interpreter, "", 0);
}

} // namespace kq

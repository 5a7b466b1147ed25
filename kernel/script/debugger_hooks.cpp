// The interpreter's side of the script debugger: the slow path that every node takes while the debug
// state is positive (break test, stops before and after statements, stepping), the profiler that
// times and counts words, aborts, and the break questions.

#include <cstdint>
#include <string>

#include "kernel/base/lang_texts.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/script/break_watch.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/services/view_services.h"

namespace kq {

namespace {

// Profiler options of the debugger form.
constexpr int kProfileProcessorTime = 1;
constexpr int kProfileCountCommands = 2;
constexpr int kProfileWordTimes = 4;

DebuggerForm& Form() {
    return Environment().Debugger();
}

bool Terminating() {
    return Environment().ApplicationTerminating();
}

void ForEachDrawEngine(void (*action)(IDrawEngine&)) {
    for (IDrawEngine* engine : Views().DrawEngines())
        if (engine != nullptr) action(*engine);
}

} // namespace

// One running profiler measurement. Measurements nest and are exclusive: an inner one pauses the one
// it interrupts, whose start moves on by the paused span, so each word is charged its own time only.
// The chain is put back when the measurement ends, also when an exception passes.
class TProfilerMeasurement {
public:
    explicit TProfilerMeasurement(TProfilerMeasurement*& chain) : fChain(chain), fOuter(chain) {
        const std::uint64_t now = ReadProfilerTicks();
        if (fOuter != nullptr) fOuter->fPausedAt = now;
        fChain = this;
        fStart = now;
    }
    ~TProfilerMeasurement() {
        fChain = fOuter;
        if (fOuter != nullptr) fOuter->fStart += ReadProfilerTicks() - fOuter->fPausedAt;
    }
    TProfilerMeasurement(const TProfilerMeasurement&) = delete;
    TProfilerMeasurement& operator=(const TProfilerMeasurement&) = delete;

    // The start shifted by the paused spans: now minus Start is the measurement's own time.
    std::uint64_t Start() const { return fStart; }

private:
    TProfilerMeasurement*& fChain;
    TProfilerMeasurement* fOuter;
    std::uint64_t fStart = 0;
    std::uint64_t fPausedAt = 0;
};

void TInterpreter::AbortExecution(std::int32_t code) {
    BreakCounter.exchange(0);
    throw EDebugger(code);
}

void TInterpreter::SetDebugModeBits(std::uint8_t mode) {
    DebugState = static_cast<std::uint8_t>((DebugState & kDebugNotDebuggable) | mode);
}

// The form is bound once; it writes its stop check boxes into the stop mask.
void TInterpreter::AttachDebugger() {
    if (fDebuggerAttached) return;
    Form().AttachInterpreter(this);
    StopMask = Form().StopKinds();
    fDebuggerAttached = true;
}

void TInterpreter::SetDebugMode(bool on) {
    if (!on) {
        SetDebugModeBits(kDebugOff);
        ContinueFlag = true;
        BreakCounter.exchange(0);
        gBreakWatch.reset();
        if (fDebuggerAttached) {
            Form().ClearStatement();
            Form().SetDebugMode(false);
        }
        return;
    }
    if (DebugMode() == kDebugOff) {
        SetDebugModeBits(kDebugRun);
        AttachDebugger();
        if (!gBreakWatch) gBreakWatch = std::make_unique<TBreakWatch>(BreakCounter);
    }
    Form().SetDebugMode(true);
}

void TInterpreter::OpenDebugger() {
    AttachDebugger();
    FreezeForDebug();
    Form().PressDebugSwitch();
    Form().ShowAndFocus();
    if (!gBreakWatch) gBreakWatch = std::make_unique<TBreakWatch>(BreakCounter);
}

void TInterpreter::SetContinue(bool value) {
    if (value == ContinueFlag) return;
    if (!value) {
        FreezeForDebug();
        return;
    }
    ContinueFlag = true;
    ForEachDrawEngine([](IDrawEngine& engine) {
        engine.Unfreeze();
        engine.Paint();
    });
}

void TInterpreter::FreezeForDebug() {
    if (ContinueFlag && DebugMode() > kDebugRun) {
        ForEachDrawEngine([](IDrawEngine& engine) {
            engine.Freeze("Frozen for debug");
            engine.Paint();
        });
    }
    ContinueFlag = false;
}

void TInterpreter::EnterDebugger() {
    SetContinue(Terminating());
    if (ContinueFlag) return; // the application is closing
    if (!KindStops()) {
        StopMask |= CodeKind;
        if (fDebuggerAttached) Form().TickStopKind(CodeKind);
    }
    SetDebugModeBits(kDebugStepIn);
    SavedDebugState = DebugState;
}

void TInterpreter::ApplyDebuggerCommand(TDebuggerCommand command) {
    switch (command) {
    case TDebuggerCommand::StepIn:
        SetDebugModeBits(kDebugStepIn);
        SetContinue(true);
        break;
    case TDebuggerCommand::StepOver:
        SetDebugModeBits(kDebugStepOver);
        SetContinue(true);
        break;
    case TDebuggerCommand::Run:
        Form().ClearStatement();
        SetDebugModeBits(kDebugRun);
        SetContinue(true);
        break;
    case TDebuggerCommand::Stop:
        SetDebugModeBits(kDebugStepIn);
        FreezeForDebug();
        break;
    case TDebuggerCommand::Reset:
        AbortCode = 0;
        SetContinue(true);
        AbortFlag = true;
        Form().ClearStatement();
        break;
    }
}

void TInterpreter::BreakAtNode(PScriptNode node) {
    if (Terminating()) return;
    TDebugNodeInfo* info = Environment().GetDebugNodeInfo(node);
    if (info == nullptr) return;
    SavedDebugState = DebugState;
    OpenDebugger();
    DebuggerForm& form = Form();
    form.ShowStatement(info->SourceText, node);
    form.RefreshAtoms();
    // The statement is shown again after each command that leaves the run held (the immediate pane
    // may have run code meanwhile), never after the one that lets it go on.
    {
        const TRestoreOnExit<int> held(HeldRuns, HeldRuns + 1);
        while (!ContinueFlag && !Terminating()) {
            form.WaitForCommand();
            if (!ContinueFlag) form.ShowStatement(info->SourceText, node);
        }
    }
    if (AbortFlag) DoPendingAbort();
}

long double TInterpreter::AfterBreakNode(PScriptNode node, long double value, const std::string& text) {
    DebuggerForm& form = Form();
    struct TFreezeOnExit {
        TInterpreter& Interpreter;
        ~TFreezeOnExit() { Interpreter.FreezeForDebug(); }
    };
    {
        TFreezeOnExit freeze{*this};
        Environment().ProcessMessages();
        if (!ContinueFlag && DebugMode() > kDebugRun) {
            form.ShowNode(node);
            const TRestoreOnExit<int> held(HeldRuns, HeldRuns + 1);
            while (!ContinueFlag && !Terminating())
                form.WaitForCommand();
        }
    }
    form.ShowResult(value, text);
    if (AbortFlag) DoPendingAbort();
    return value;
}

void TInterpreter::DoPendingAbort() {
    AbortFlag = false;
    const std::int32_t code = AbortCode;
    AbortCode = 0;
    AbortExecution(code);
}

// Without a screen no question can be shown: Ctrl+C then ends the running script, as it ends a
// program in a terminal.
// Yes ends the script as its question says: the script files being run stop with the statement, not
// only the statement. Without a screen to ask on (Ctrl+C in a terminal) the break does the same and
// is named on the error tracer.
void TInterpreter::AskBreakAbort() {
    switch (Environment().AskWarning(GetLangText(3034) + "\r" + GetLangText(3035), TQuestionButtons::YesNo)) {
    case TAnswer::Yes:
        gScriptFilesEnding = true;
        AbortExecution(1);
    case TAnswer::NotShown:
        gScriptFilesEnding = true;
        gScriptEndedByBreak = true;
        AddTraceLine(GetLangText(3034), true);
        AbortExecution(0);
    case TAnswer::No:
    case TAnswer::Cancel:
        break;
    }
}

void TInterpreter::AskBreakDebug() {
    const std::string question = GetLangText(3036) + "\r" + GetLangText(3037) + "\r" + GetLangText(3038);
    switch (Environment().AskWarning(question, TQuestionButtons::YesNoCancel)) {
    case TAnswer::Yes:
        EnterDebugger();
        break;
    case TAnswer::No:
    case TAnswer::NotShown:
        AbortExecution(0);
    case TAnswer::Cancel:
        break;
    }
}

// The break test of the slow path: a linked node of a kind that stops stops at once; otherwise the
// user is asked. The count is taken first: code that the question's event loop runs must not ask
// again.
void TInterpreter::AnswerBreak(PScriptNode node) {
    BreakCounter.exchange(0);
    const bool linked = (node->Flags & kNodeLinked) != 0;
    if (linked && KindStops())
        SetDebugModeBits(kDebugStepIn);
    else if (linked && CodeKind != kCodeCommands)
        AskBreakDebug();
    else
        AskBreakAbort();
}

long double TInterpreter::EvaluateSlow(PScriptNode node, std::string& text) {
    if (BreakCounter.load(std::memory_order_relaxed) != 0) AnswerBreak(node);
    if (!(node->Flags & kNodeLinked)) return EvaluateCatchingStop(node, text);
    bool stopped = false;
    if (DebugMode() >= kDebugStepIn && KindStops()) {
        BreakAtNode(node);
        stopped = true;
    }
    const long double value = EvaluateCatchingStop(node, text);
    if (stopped) {
        if (DebugMode() > kDebugRun) SetDebugModeBits(SavedDebugState & kDebugModeMask);
        return AfterBreakNode(node, value, text);
    }
    // A step asked for while the node ran.
    if (DebugMode() >= kDebugStepIn && KindStops()) return AfterBreakNode(node, value, text);
    return value;
}

// An EDebugger with code 1 asks to stop at the nearest enclosing node that can be stopped at.
long double TInterpreter::EvaluateCatchingStop(PScriptNode node, std::string& text) {
    try {
        return EvaluateProfiled(node, text);
    } catch (const EDebugger& abort) {
        if (abort.Code != 1 || !(node->Flags & kNodeLinked) || !DebugStatePositive()) throw;
    }
    EnterDebugger();
    return 0;
}

long double TInterpreter::EvaluateProfiled(PScriptNode node, std::string& text) {
    DebuggerForm& form = Form();
    const int options = form.ProfilerOptions();
    const bool timedKind = CodeKind == kCodeSimulation || CodeKind == kCodeAnimation;
    auto addKindTicks = [&](std::uint64_t start) {
        return CodeKind == kCodeSimulation ? form.AddSimulationTicks(start) : form.AddAnimationTicks(start);
    };
    if (options & kProfileWordTimes) {
        TProfilerMeasurement measurement(ProfilerChain);
        const long double value = Dispatch(node, text);
        const std::uint64_t ticks =
            timedKind ? addKindTicks(measurement.Start()) : ReadProfilerTicks() - measurement.Start();
        AddWordTicks(ticks, *node, form.WordProfiler());
        return value;
    }
    if (options & kProfileCountCommands) form.WordProfiler().CountWord(*node);
    if (!(options & kProfileProcessorTime) || !timedKind) return Dispatch(node, text);
    TProfilerMeasurement measurement(ProfilerChain);
    const long double value = Dispatch(node, text);
    addKindTicks(measurement.Start());
    return value;
}

} // namespace kq

#pragma once
// A scripted debugger front end for tests: a debugger form that records what the interpreter shows
// and answers each wait with the next step of a script (a debugger command, or any action), and an
// environment around it that answers the warning questions from a list. Installed through the
// service registry for the lifetime of the object.

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/base/number_text.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"

namespace kq::testing {

class TScriptedDebuggerForm : public DebuggerForm {
public:
    using Step = std::function<void(TInterpreter&)>;

    // Each wait of the held run takes the next step; when the script has run out the run goes on.
    void Script(std::initializer_list<TDebuggerCommand> commands) {
        for (TDebuggerCommand command : commands)
            Steps.push_back(
                [command](TInterpreter& interpreter) { interpreter.ApplyDebuggerCommand(command); });
    }

    // What was shown, in order, without repeats of the same entry in a row:
    //   "stop <node>"  the run is held before the node
    //   "after <node>" the run is held after the node
    //   "= <value> <text>" the result of a stopped node
    std::vector<std::string> Shown;
    std::deque<Step> Steps;
    int Options = 0;
    int Waits = 0;
    int Shows = 0; // ShowAndFocus calls
    int DebugSwitchPresses = 0;
    bool DebugModeShown = false;
    TInterpreter* Attached = nullptr;
    TWordProfileList Words;

    int ProfilerOptions() const override { return Options; }
    TWordProfileList& WordProfiler() override { return Words; }
    std::uint8_t StopKinds() const override { return fStopKinds; }
    void TickStopKind(std::uint8_t kind) override { fStopKinds |= kind; }
    void PressDebugSwitch() override { ++DebugSwitchPresses; }
    std::uint64_t AddSimulationTicks(std::uint64_t startTicks) override {
        return Add(fSimulation, startTicks);
    }
    std::uint64_t AddAnimationTicks(std::uint64_t startTicks) override { return Add(fAnimation, startTicks); }
    unsigned __int128 SimulationTicks() const override { return fSimulation; }
    unsigned __int128 AnimationTicks() const override { return fAnimation; }
    void AttachInterpreter(TInterpreter* interpreter) override {
        if (Attached == nullptr) Attached = interpreter;
    }
    void ClearStatement() override {}
    void RefreshAtoms() override {}
    void SetDebugMode(bool on) override { DebugModeShown = on; }
    void ShowNode(TScriptNode* node) override { Record("after " + TextOf(node)); }
    void ShowResult(long double value, const std::string& text) override {
        Record("= " + FormatShortest(value) + (text.empty() ? "" : " " + text));
    }
    void ShowStatement(const std::string&, TScriptNode* node) override { Record("stop " + TextOf(node)); }
    void ShowAndFocus() override { ++Shows; }
    void WaitForCommand() override {
        ++Waits;
        TInterpreter& interpreter = *Attached;
        if (Steps.empty()) {
            interpreter.ApplyDebuggerCommand(TDebuggerCommand::Run);
            return;
        }
        Step step = std::move(Steps.front());
        Steps.pop_front();
        step(interpreter);
    }

private:
    static std::string TextOf(const TScriptNode* node) {
        std::string text;
        gInterpreter->NodeToText(node, 0, 0, false, 0, text);
        return text;
    }
    void Record(const std::string& entry) {
        if (Shown.empty() || Shown.back() != entry) Shown.push_back(entry);
    }
    static std::uint64_t Add(unsigned __int128& total, std::uint64_t startTicks) {
        const std::uint64_t elapsed = ReadProfilerTicks() - startTicks;
        total += elapsed;
        return elapsed;
    }

    std::uint8_t fStopKinds = kCodeSimulation; // the form's default: "&Simulation" ticked
    unsigned __int128 fSimulation = 0;
    unsigned __int128 fAnimation = 0;
};

class TScriptedEnvironment : public HeadlessEnvironmentServices {
public:
    DebuggerForm& Debugger() override { return Form; }
    // Each question takes the next answer; none left: not shown. WhileAsking runs while the question
    // is up, as code does that the question's event loop runs (frames, timers).
    TAnswer AskWarning(const std::string& text, TQuestionButtons buttons) override {
        Questions.push_back(text);
        Buttons.push_back(buttons);
        if (WhileAsking) WhileAsking();
        if (Answers.empty()) return TAnswer::NotShown;
        const TAnswer answer = Answers.front();
        Answers.pop_front();
        return answer;
    }

    TScriptedDebuggerForm Form;
    std::deque<TAnswer> Answers;
    std::vector<std::string> Questions;
    std::vector<TQuestionButtons> Buttons;
    std::function<void()> WhileAsking;
};

// Installs a scripted environment and puts the previous one back at the end of its lifetime.
class TScriptedDebugger {
public:
    TScriptedDebugger() {
        auto environment = std::make_unique<TScriptedEnvironment>();
        fEnvironment = environment.get();
        fPrevious = InstallEnvironmentServices(std::move(environment));
    }
    ~TScriptedDebugger() { InstallEnvironmentServices(std::move(fPrevious)); }
    TScriptedDebugger(const TScriptedDebugger&) = delete;
    TScriptedDebugger& operator=(const TScriptedDebugger&) = delete;

    TScriptedEnvironment& Environment() { return *fEnvironment; }
    TScriptedDebuggerForm& Form() { return fEnvironment->Form; }

private:
    TScriptedEnvironment* fEnvironment;
    std::unique_ptr<EnvironmentServices> fPrevious;
};

} // namespace kq::testing

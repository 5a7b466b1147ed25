/*
 * Script built-ins for the event list, the simulated clock, the run control and experiments,
 * collected in two tables that are keyed by function number. A routine evaluates its own
 * parameters from the script node, acts on gSimulator or on the run and clock windows reached
 * through Environment(), and hands back a number. The target writers take a value that is already
 * evaluated and give readers such as Time a settable side. Evaluating a parameter can run script
 * code that changes the model, so atoms needed after a further evaluation are held through
 * TAtomRef. The experiment routines share the globals gTerminatingCondition and gExperimentAtom.
 */
#include "builtins/events.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include "kernel/base/number_text.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/simulation/assignment.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/simulation/simulator.h"
#include "kernel/simulation/table_window.h"

namespace kq {

namespace {

// The run control's commands.
constexpr int kResetCommand = 1;
constexpr int kRunCommand = 2;
constexpr int kWarmResetCommand = 4;
constexpr int kStepCommand = 5;

// A fast run never waits longer than this for its wall-clock limit (about 31 years), so the deadline
// stays within the clock's range.
constexpr double kLongestFastRunSeconds = 1e9;

RunControl& RunWindow() {
    return Environment().Run();
}

// Passes the number unchanged to RunCommand and supplies the 0 these built-ins return, so the
// result tells a script nothing about whether the command took effect.
long double RunControlCommand(int command) {
    RunWindow().RunCommand(command);
    return 0;
}

// --- Events -------------------------------------------------------------------------------------

std::string NegativeDelayWarning(const TAtom& atom, long double delay) {
    return "Warning: Atom " + atom.Name + " (ID:" + std::to_string(atom.ID) +
           ") tries to create a negative event. It attempts to set time back by " + FormatShortest(delay) +
           " seconds. Rounded to 0";
}

// Schedules an event at the present time plus the delay and returns the delay actually used. With
// the clock at 100, a delay of 5 gives an event at 105 and returns 5, while a delay of -3 gives
// one at 100 and returns 0. An atom that does not resolve also returns 0, with nothing scheduled.
long double CreateEvent(int paramCount, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 2, atom)) return 0;
    const TAtomRef target(atom);
    std::string scratch;
    long double delay = Num(node, 1, scratch);
    if (delay < 0) {
        // The warning quotes the negative value, so it has to be built before the delay is
        // overwritten.
        AddTraceLine(NegativeDelayWarning(*atom, delay), false);
        delay = 0;
    }
    const std::int32_t priority = Int(node, 4, scratch);
    // Held as a reference because evaluating the event code on the next line can still run script;
    // the pointer is taken out again only when the event is added.
    const TAtomRef involved(AtomParameterOrInvolved(node, 5, paramCount < 5));
    const std::int32_t code = Int(node, 3, scratch);
    // Code in the parameters may have destroyed the atom meanwhile.
    atom = target.Get();
    if (atom == nullptr) return 0;
    gSimulator->EventList.AddEvent(atom, code, gSimulator->Time + static_cast<double>(delay), priority,
                                   involved.Get());
    return delay;
}

// The delay is evaluated before the atom is resolved, so no parameter code runs between obtaining
// the pointer and using it, and no TAtomRef is needed. Swapping the two would require one.
long double DelayEvents(int, TScriptNode* node, std::string&) {
    std::string scratch;
    const long double delta = Num(node, 1, scratch);
    TAtom* atom = nullptr;
    if (AtomParameter(node, 2, atom))
        gSimulator->EventList.DelayEvents(atom, static_cast<double>(delta), gSimulator->Time);
    return 0;
}

long double DestroyEventsOfAtom(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    // The event code is evaluated after the atom is found and may destroy it, so the pointer is
    // fetched again from this reference before use.
    const TAtomRef target(atom);
    std::string scratch;
    const std::int32_t code = Int(node, 2, scratch);
    if ((atom = target.Get()) != nullptr) gSimulator->EventList.RemoveEventsOfAtom(atom, code);
    return 0;
}

// Both parameters are evaluated for their effects only.
long double ListEvents(int paramCount, TScriptNode* node, std::string&) {
    for (int k = 1; k <= paramCount; ++k)
        gInterpreter->EvalParam(node, k);
    gSimulator->ListEvents();
    return 1;
}

// --- Clock --------------------------------------------------------------------------------------

long double Time(int, TScriptNode*, std::string&) {
    return gInterpreter->SimulatedTime();
}

long double TimeFromNow(int, TScriptNode* node, std::string&) {
    std::string scratch;
    // Positive for a moment still to come and negative for a past one: with the clock at 60, a
    // parameter of 100 gives 40 and one of 50 gives -10.
    return Num(node, 1, scratch) - gInterpreter->SimulatedTime();
}

long double StopTime(int, TScriptNode*, std::string&) {
    return gSimulator->StopTime;
}

long double IsRunning(int, TScriptNode*, std::string&) {
    return gSimulator->Running ? 1 : 0;
}

// --- Run control --------------------------------------------------------------------------------

long double Run(int, TScriptNode*, std::string&) {
    return RunControlCommand(kRunCommand);
}

// The run control stops, and a run loop that executes this event ends after it.
long double Stop(int, TScriptNode*, std::string&) {
    gSimulator->StopRun();
    return 0;
}

long double Step(int, TScriptNode*, std::string&) {
    return RunControlCommand(kStepCommand);
}

long double Reset(int, TScriptNode*, std::string&) {
    ResetUnderTableWindow([] { RunWindow().RunCommand(kResetCommand); });
    return 0;
}

long double WarmReset(int, TScriptNode*, std::string&) {
    return RunControlCommand(kWarmResetCommand);
}

TRunDeadline FastRunDeadline(long double seconds) {
    // Zero, negative and NaN all fail the comparison and give a deadline of now. Larger values are
    // capped, so 5e9 seconds becomes 1e9, before the conversion to clock ticks that could
    // otherwise overflow.
    const double limited = seconds > 0 ? std::min(static_cast<double>(seconds), kLongestFastRunSeconds) : 0;
    return std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                  std::chrono::duration<double>(limited));
}

// Runs the event loop directly, without frames, to the clock's present time plus Duration (or the
// stop time) or until Seconds of wall-clock time have passed.
long double FastRun(int paramCount, TScriptNode* node, std::string&) {
    // Checked before any parameter is evaluated, so a refused call has no side effects from its
    // parameters.
    if (!gSimulator->Idle) {
        gInterpreter->ReportError("Still running, cannot start fastrun");
        return 0;
    }
    std::string scratch;
    const long double duration = Num(node, 1, scratch);
    // The wall-clock limit starts counting here, so time spent evaluating the third parameter is
    // already part of it.
    const TRunDeadline deadline = FastRunDeadline(Num(node, 2, scratch));
    const bool quiet = paramCount >= 3 && Num(node, 3, scratch) != 0;
    // The end time is computed from the clock after all parameters are evaluated, so a parameter
    // that moves the clock shifts the end as well.
    gSimulator->Run(deadline, gSimulator->Time + static_cast<double>(duration));
    if (!quiet) Environment().ShowInformation("Ready");
    return 0;
}

long double RunSpeed(int, TScriptNode*, std::string&) {
    return RunWindow().SpeedFactor();
}

long double Synchro(int, TScriptNode*, std::string&) {
    return RunWindow().Synchronised() ? 1 : 0;
}

long double SetSynchro(int, TScriptNode* node, std::string&) {
    std::string scratch;
    // Only the value 1 switches synchronisation on; other numbers, 2 included, switch it off.
    RunWindow().SetSynchro(Int(node, 1, scratch) == 1, 1.0);
    return 0;
}

// Selects entry N (from 1) of the clock window's refresh rates; the entry selected afterwards, 0 for
// none.
long double SetClockFrequency(int, TScriptNode* node, std::string&) {
    std::string scratch;
    ClockWindow& clock = Environment().Clock();
    const long double entry = Num(node, 1, scratch);
    // The range is tested before the cast because a value outside int32 cannot be converted
    // reliably. Entry 3 becomes index 2, while 0, negative values and 0.7 become -1, which stands
    // for no selection.
    const bool valid = entry >= 1 && entry <= std::numeric_limits<std::int32_t>::max();
    clock.SetRefreshRateIndex(valid ? static_cast<std::int32_t>(RoundToInt(entry)) - 1 : -1);
    clock.OnChangeProc();
    // Read back from the clock window after its change handler has run, so the result is the
    // window's own selection and not simply the number asked for; index -1 comes back as 0.
    return std::max(clock.RefreshRateIndex() + 1, 0);
}

long double TimeTable(int, TScriptNode*, std::string&) {
    gInterpreter->ReportError("The function TimeTable is no longer supported");
    return 0;
}

// --- Experiments --------------------------------------------------------------------------------

long double ExperimentSetTerminatingCondition(int, TScriptNode* node, std::string&) {
    std::string code;
    Text(node, 1, code);
    // The previous compiled condition is released before its pointer can be replaced, otherwise
    // its nodes would leak. The new text has been evaluated by then.
    FreeExprNode(gTerminatingCondition.Code);
    gTerminatingCondition.Text = code;
    // An empty text compiles nothing, which is how a script clears the condition.
    if (!code.empty()) gTerminatingCondition.Code = gInterpreter->CompileText(code);
    return 0;
}

long double ExperimentSetExperimentAtom(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    const bool resolved = AtomParameter(node, 1, atom);
    // The stored reference is replaced even when the parameter does not resolve, so a result of 0
    // also means that the earlier experiment atom is no longer kept.
    gExperimentAtom = TAtomRef(atom);
    return resolved ? 1 : 0;
}

// Every attribute of Atom becomes the number 0 with the compiled expression "0", inherited no more.
void ZeroAttributes(TAtom& atom) {
    for (const auto& attribute : atom.Attributes) {
        attribute->Value = 0;
        attribute->IsNumber = true;
        attribute->Inherited = false;
        gInterpreter->CompileExpression("0", &atom, attribute->Expr);
    }
}

// Empties the experiment atom's table, zeroes its attributes and empties the table of its first
// child; further children are left alone. Does nothing when no experiment atom is set or it no
// longer exists. The result is 0 in either case.
long double ExperimentReset(int, TScriptNode*, std::string&) {
    TAtom* atom = gExperimentAtom.Get();
    if (atom == nullptr) return 0;
    TAtomHandler& handler = gSimulator->Handler;
    handler.SetTableSize(*atom, 0, 0);
    ZeroAttributes(*atom);
    if (atom->FirstChild != nullptr) handler.SetTableSize(*atom->FirstChild, 0, 0);
    return 0;
}

// --- Targets of Set -----------------------------------------------------------------------------

void SetTime(const TAssignment& assignment) {
    gSimulator->Time = static_cast<double>(assignment.Value);
}

void SetStopTime(const TAssignment& assignment) {
    gSimulator->SetStopTime(static_cast<double>(assignment.Value));
}

void SetRunSpeed(const TAssignment& assignment) {
    RunWindow().SetSpeedSlider(static_cast<double>(assignment.Value));
}

void SetSynchroTarget(const TAssignment& assignment) {
    // Rounds the assigned value first, so 1.2 switches synchronisation on just as 1 does.
    RunWindow().SetSynchro(RoundToInt(assignment.Value) == 1, 1.0);
}

// Each number ties a script function to its routine. Time (124), RunSpeed (416), StopTime (420)
// and Synchro (665) appear again in kEventTargets, and a number changed in one table must be
// changed in the other, or reading and assigning would part ways.
const TFunctionTableRow kEventRoutines[] = {
    {13, DelayEvents},
    {21, Run},
    {53, Reset},
    {124, Time},
    {145, TimeFromNow},
    {149, CreateEvent},
    {353, FastRun},
    {416, RunSpeed},
    {417, Stop},
    {418, Step},
    {419, WarmReset},
    {420, StopTime},
    {423, TimeTable},
    {461, SetSynchro},
    {665, Synchro},
    {829, ListEvents},
    {842, DestroyEventsOfAtom},
    {914, SetClockFrequency},
    {976, IsRunning},
    {1079, ExperimentSetTerminatingCondition},
    {1080, ExperimentSetExperimentAtom},
    {1090, ExperimentReset},
};

const TTargetRow kEventTargets[] = {
    {124, SetTime},
    {416, SetRunSpeed},
    {420, SetStopTime},
    {665, SetSynchroTarget},
};

} // namespace

void RegisterEventBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kEventRoutines);
    ApplyTargetRows(kEventTargets);
}

} // namespace kq

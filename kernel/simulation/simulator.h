#pragma once
// TSimulator: the discrete-event kernel. It owns the atom tree (through its atom handler), the future
// event list and the history recorder, holds the simulated clock, the stop time and the run-until
// target, dispatches every trigger of every atom, and changes the tree with the statistics and the
// trigger order of create, destroy and move. Channel flow and route search are simulator operations
// too, because they fire triggers and move atoms.

#include <chrono>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/base/vector3d.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/simulation/event_list.h"
#include "kernel/simulation/run_history.h"

namespace kq {

class TInterpreter;

inline constexpr double kNoStopTime = 1e40;

// The deadline of a run: the loop ends after the first event that finishes past it. The zero time
// point executes exactly one event.
using TRunDeadline = std::chrono::steady_clock::time_point;
inline constexpr TRunDeadline kSingleEvent{};

class TSimulator {
public:
    // Creates the roots "main" and "clip", connects the interpreter's atom context, clock and
    // trigger to this simulator, and installs the run control's and the views' handlers.
    explicit TSimulator(TInterpreter& interpreter);
    ~TSimulator();
    TSimulator(const TSimulator&) = delete;
    TSimulator& operator=(const TSimulator&) = delete;

    bool TraceFlag = false;
    std::int32_t TraceValue = 5;
    std::int32_t EventCount = 0;        // events executed since creation; a reset keeps it
    std::int32_t EventCountAtReset = 0; // EventCount at the last reset: TransactionCount counts from it
    double WallClockStart = 0; // WallClockSeconds() at the last reset: the built-in BaseTime
    double SyncWallAtReset = WallClockSeconds(); // the wall and monotonic clocks at the last reset
    std::chrono::steady_clock::time_point SyncSteadyAtReset = std::chrono::steady_clock::now();
    double Time = 0;
    double StopTime = kNoStopTime;
    double RunUntil = 0;
    bool RunUntilReached = true;
    TEventHandler EventList;
    TAtomHandler Handler;
    THistory History; // entries, exits and status changes of recorded atoms go to "kq.his"
    std::int32_t CurrentTrigger = 0;
    TAtom* RunningAtom = nullptr; // watched: disposal clears it
    bool Idle = false;
    bool Running = false;
    std::int32_t MessagePort = 0;
    std::int32_t MessageDepth = 0;
    std::string MessageText;

    // --- Life ---
    void Reset(bool clearEvents);
    void ResetAtomTree(TAtom* root, bool clearEvents, double oldTime);
    void ResetAtom(TAtom* atom, bool clearEvents, double oldTime);
    void SetStopTime(double value) { StopTime = value; }

    // --- Running ---
    // Executes events up to Target (capped at the stop time) or until an event finishes past Deadline.
    void Run(TRunDeadline deadline, double target);
    // The target of a run synchronised with the wall clock: the wall-clock seconds since
    // WallClockStart, never below the simulated clock, capped at the stop time.
    double WallClockTarget() const;
    // The wall clock as a local date-time in seconds, as the built-in Now gives it.
    static double WallClockSeconds();
    void RetryWaitingStatements();
    void ListEvents() const { EventList.ListEvents(); }
    // The built-in Stop and the message-nesting limit: the run control stops and a running loop ends
    // after the present event.
    void StopRun();
    // The run control's commands 0..8.
    void RunCommand(int command);

    // --- Triggers ---
    void FireTrigger(TAtom* atom, TAtom* involved, int trigger);
    void RunTrigger(TAtom* atom, int trigger);
    double EvalCode(PScriptNode code);
    void FireOnInit(TAtom* atom, TAtom* involved);
    void FireImmediateEvent(TAtom* atom, TAtom* involved, int trigger, std::int32_t eventCode);

    // --- Messages ---
    // Delivers OnMessage of Receiver with Sender involved, under the nesting limit of the preferences.
    void SendAtomMessage(TAtom* sender, TAtom* receiver, int outNo, bool direct, const std::string& text);

    // --- Tree changes ---
    // The new atom, or nullptr when trigger code destroyed it before it was returned.
    TAtom* CreateAtom(TAtom* classAtom, TAtom* container, const std::string& name, bool copyCode,
                      const Vector3d& position, bool withContents, TAtom* rootOfCopy, bool fireOnCreation);
    bool DestroyAtom(TAtom* atom, bool keepSelf);
    void DestroyAtomsOfLayer(std::int32_t layer);
    // The clipboard tree (kernel/simulation/atom_clipboard.cpp): a copy of Atom with its content replaces the
    // clipboard's atom (nil, copying nothing, when that atom cannot go: it is the class of others);
    // CutAtom gives the neighbour of a destroyed atom, or Atom when it stays; PasteFromClipboard
    // copies the clipboard's atom into Container (nil when the clipboard is empty). Both copies are
    // plain CreateAtom copies: they bring no channel links along.
    TAtom* CopyToClipboard(TAtom* atom);
    TAtom* CutAtom(TAtom* atom, bool copyFirst);
    TAtom* PasteFromClipboard(TAtom* container);
    void ResetAtomDefinition(TAtom* atom, const std::string& name, std::int32_t color, std::uint32_t flags);
    void EnterContainer(TAtom* atom, TAtom* container);
    void LeaveContainer(TAtom* atom, bool countOutput);
    void MoveAtom(TAtom* atom, TAtom* oldContainer, TAtom* newContainer);
    void MoveAtomDirect(TAtom* atom, TAtom* oldContainer, TAtom* newContainer);
    double GetMaxStay(const TAtom* atom) const { return atom->MaxStay; }

    // --- Status monitor ---
    void SetStatus(TAtom* atom, std::uint8_t status);
    void EnableStatusMonitor(TAtom* atom, bool on);
    void SetStatusTime(TAtom* atom, int status, double value);
    double GetStatusTime(const TAtom* atom, int status) const;

    // --- Channel flow ---
    bool RequestMove(TAtom* atom, TAtom* container, int outNo, double& result);
    void PushOutputChannel(TAtom* atom, int outNo);
    void OpenOutputChannel(TAtom* atom, int outNo);
    void OpenInputChannel(TAtom* atom, int inNo);
    void OpenAllOutputChannels(TAtom* atom);
    void OpenAllInputChannels(TAtom* atom);
    void OpenOutput(TAtom* atom);
    void OpenInput(TAtom* atom);

    // --- Routes ---
    std::int32_t BestChannel(TAtom* atom, TAtom* target, double budget, PScriptNode costExpr,
                             bool searchInputs, TAtom*& nextAtom);
    double RouteCost(TAtom* atom, TAtom* target, double hopCost, double budget, PScriptNode costExpr,
                     bool searchInputs, bool expand);
    double EvalHopCost(PScriptNode costExpr, TAtom* from, TAtom* to);
    static int RouteNeighbourCount(const TAtom* atom, bool withInputs);
    static TAtom* RouteNeighbour(const TAtom* atom, int link, bool& continueSearch);
    static TAtom* ResolveRouteTarget(TAtom* atom, TAtom* target);

private:
    void ExecuteEvents(TRunDeadline deadline);
    bool ExecuteOneEvent();
    bool CheckTerminatingCondition();
    // RunTrigger once Owner, the atom whose code the slot runs, is known.
    void RunOwnedTrigger(TAtom* owner, int trigger);
    void CopyClassAtom(TAtom& atom, TAtom& classAtom, bool copyCode);
    void CopyContents(TAtom* atom, TAtom* classAtom, bool copyCode, TAtom* rootOfCopy);
    void FinishDestroy(TAtom* atom);
    void PushWaitingAtoms(TAtom* atom, int outNo);
    void PushAllOutputs(TAtom* atom);
    void PushAllInputs(TAtom* atom);
    double NeighbourCost(TAtom* atom, int link, TAtom* target, double budget, PScriptNode costExpr,
                         bool searchInputs);

    TInterpreter& Interpreter_;
    bool InRunLoop_ = false;
};

// From Atom's mother up the mother chain, the source text of the first atom whose slot Slot has
// compiled code (true); none gives an empty text (false). Shown as the inherited code of a trigger.
bool InheritedCode(const TAtom& atom, int slot, std::string& text);

// Content statistics: the integral of Content over time up to Time, and its value at Time.
void UpdateContentIntegral(TAtom& atom, double time);
double ContentIntegralAt(const TAtom& atom, double time);

// The one simulator; set by whoever creates it.
extern TSimulator* gSimulator;
// The simulated time of the one simulator; 0 before it exists.
inline double SimulatorNow() {
    return gSimulator != nullptr ? gSimulator->Time : 0;
}

// The stop condition of an experiment (built-in ExperimentSetTerminatingCondition): after every event
// it is evaluated, and a result of exactly 1 sends a direct message to gExperimentAtom and ends the run
// loop after that event.
extern TExpression gTerminatingCondition;
extern TAtomRef gExperimentAtom;

// The message of the built-ins SendMessage and SendMessageDirect: the text is parameter 2 of Node as a
// value text, or "notify" without a node.
void SendAtomMessage(TAtom* sender, TAtom* receiver, int outNo, bool direct, TScriptNode* node);

} // namespace kq

// The simulator's life, its run loop, trigger dispatch, messages, the status monitor and the run
// control's commands.

#include "kernel/simulation/simulator.h"

#include <cmath>

#include "kernel/base/lang_texts.h"
#include "kernel/script/break_watch.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/headless_view_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/simulation/calendar.h"
#include "kernel/atoms/model_changes.h"
#include "kernel/stochastics/random_streams.h"
#include "kernel/simulation/simulator_guards.h"

namespace kq {

TSimulator* gSimulator = nullptr;
TExpression gTerminatingCondition;
TAtomRef gExperimentAtom;

namespace {

constexpr int kStatusSlots = 256;

bool IsPositive(std::uint8_t debugState) {
    return static_cast<std::int8_t>(debugState) > 0;
}

// Triggers after whose code the listener of the current atom hears "notify".
bool NotifiesListener(int trigger) {
    switch (static_cast<TAtomTrigger>(trigger)) {
    case TAtomTrigger::OnEvent:
    case TAtomTrigger::OnEntering:
    case TAtomTrigger::OnEntered:
    case TAtomTrigger::OnExiting:
    case TAtomTrigger::OnExited:
    case TAtomTrigger::OnMessage:
        return true;
    default:
        return false;
    }
}

// The wall-clock time of day as a fraction of a day.
double TimeOfDay() {
    return static_cast<double>(std::fmod(LocalNowSeconds(), kSecondsPerDay) / kSecondsPerDay);
}

TRunController* RunController() {
    return dynamic_cast<TRunController*>(&Environment().Run());
}

HeadlessViewServices* HeadlessViews() {
    return dynamic_cast<HeadlessViewServices*>(&Views());
}

// The first atom up the mother chain from Atom that has code for the slot; nullptr when none.
TAtom* TriggerOwner(TAtom* atom, int trigger) {
    while (atom != nullptr && atom->Trigger(trigger).Code == nullptr)
        atom = atom->Mother;
    return atom;
}

} // namespace

// --- Life ---------------------------------------------------------------------------------------

TSimulator::TSimulator(TInterpreter& interpreter) : Interpreter_(interpreter) {
    Handler.AttachEventList(&EventList);
    Handler.WatchAtomSlot(RunningAtom);
    Handler.MainRoot = CreateAtom(nullptr, nullptr, "main", false, {}, false, nullptr, false);
    Handler.ClipRoot = CreateAtom(nullptr, nullptr, "clip", false, {}, false, nullptr, false);
    interpreter.Atoms = &Handler;
    interpreter.SimulationClock = &Time;
    interpreter.SimulationTrigger = &CurrentTrigger;
    if (TRunController* run = RunController())
        run->SetCommandHandler([this](int command) { RunCommand(command); });
    if (HeadlessViewServices* views = HeadlessViews()) {
        views->SetTriggerRunner([this](TAtom* atom, TAtom* involved, int trigger, int eventCode) {
            FireImmediateEvent(atom, involved, trigger, eventCode);
        });
    }
}

TSimulator::~TSimulator() {
    if (TRunController* run = RunController()) run->SetCommandHandler(nullptr);
    if (HeadlessViewServices* views = HeadlessViews()) views->SetTriggerRunner(nullptr);
    if (Interpreter_.Atoms == &Handler) {
        Interpreter_.Atoms = nullptr;
        Interpreter_.SimulationClock = nullptr;
        Interpreter_.SimulationTrigger = nullptr;
    }
    Handler.UnwatchAtomSlot(RunningAtom);
}

void TSimulator::Reset(bool clearEvents) {
    NoteModelChange();
    TRestoreOnExit<std::uint8_t> kind(Interpreter_.CodeKind, Interpreter_.CodeKind);
    Idle = true;
    StopTime = kNoStopTime;
    // A history file that cannot be created is reported; the model runs on without recording.
    History.OpenHistoryFile();
    Interpreter_.CodeKind = kCodeSimulation;
    if (clearEvents)
        EventList.Clear();
    else
        EventList.ShiftTimes(Time);
    const double oldTime = Time;
    Time = 0;
    WallClockStart = WallClockSeconds();
    SyncWallAtReset = WallClockStart;
    SyncSteadyAtReset = std::chrono::steady_clock::now();
    MessagePort = 0;
    MessageText.clear();
    MessageDepth = 0;
    EventCountAtReset = EventCount;
    if (Handler.ModelAtom != nullptr) ResetAtomTree(Handler.ModelAtom, clearEvents, oldTime);
    RunUntilReached = true;
}

void TSimulator::ResetAtomTree(TAtom* root, bool clearEvents, double oldTime) {
    if (root == nullptr) return;
    WalkTreePostOrder(
        root, false, [](TAtom* atom) { return atom->Alive; },
        [&](TAtom* atom, bool) {
            ResetAtom(atom, clearEvents, oldTime);
            return true;
        });
}

void TSimulator::ResetAtom(TAtom* atom, bool clearEvents, double oldTime) {
    if (!atom->Alive) return;
    atom->ContentIntegral = 0;
    atom->CreationTime = 0;
    atom->EntryTime = 0;
    atom->InputCount = 0;
    atom->OutputCount = 0;
    atom->MaxContent = 0;
    atom->MaxStay = 0;
    atom->TotalStay = 0;
    EnableStatusMonitor(atom, false);
    atom->ContentStamp = 0;
    atom->StatsStart = 0;
    TAtomHandler::UpdateMotion(*atom, oldTime);
    atom->Stamp = 0;
    if (!clearEvents) return;
    atom->InputsOpen = true;
    atom->OutputsOpen = true;
    for (qchan& pair : atom->Channels) {
        pair.InOpen = true;
        pair.OutOpen = true;
    }
    FireTrigger(atom, nullptr, static_cast<int>(TAtomTrigger::OnReset));
}

// --- Running ------------------------------------------------------------------------------------

double TSimulator::WallClockSeconds() {
    return static_cast<double>(LocalNowSeconds());
}

// The seconds elapse on the monotonic clock, so that a change of the system time or of daylight
// saving does not make the run jump; a BaseTime set since the reset moves the start as it should.
double TSimulator::WallClockTarget() const {
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - SyncSteadyAtReset;
    return std::min(StopTime, std::max(Time, SyncWallAtReset + elapsed.count() - WallClockStart));
}

void TSimulator::Run(TRunDeadline deadline, double target) {
    // A step asked for by code of the running event does nothing: a loop inside the loop would take
    // the running event, still first in the list, and fire it again.
    if (InRunLoop_) return;
    TRestoreOnExit<bool> inLoop(InRunLoop_, true);
    Idle = false;
    // A target behind the clock would put the marker event in the past; one beyond the stop time
    // would run past it.
    target = std::max(std::min(target, StopTime), Time);
    if (target < RunUntil) RunUntilReached = true;
    if (RunUntilReached) {
        RunUntil = target;
        EventList.AddEvent(Handler.ModelAtom, 0, RunUntil, 0, nullptr);
    }
    {
        TRestoreOnExit<std::uint8_t> kind(Interpreter_.CodeKind, kCodeSimulation);
        TInterruptWatch interrupt(Interpreter_.BreakCounter);
        try {
            ExecuteEvents(deadline);
        } catch (...) {
            Running = false;
            if (EventList.Executing() != nullptr) EventList.RemoveFirst();
        }
    }
    // Without pending events the marker is gone (code of the run took it away): the next run places a
    // new one, where waiting for the lost marker would leave the clock standing for good.
    RunUntilReached = Time == RunUntil || EventList.Empty();
    Idle = true;
}

void TSimulator::ExecuteEvents(TRunDeadline deadline) {
    // A clock read costs about as much as a short event. The clock is read after the first event;
    // while the events between two reads took less than kSlowEvent each, it is read again after
    // kFastStride events (a run then overshoots its deadline by microseconds), otherwise after every
    // event, so that a frame never waits for more than one slow event beyond its deadline.
    constexpr unsigned kFastStride = 16;
    constexpr std::chrono::microseconds kSlowEvent{20};
    unsigned stride = 1, sinceRead = 0;
    auto lastRead = std::chrono::steady_clock::now();
    while (ExecuteOneEvent()) {
        if (CheckTerminatingCondition() || Time == RunUntil) return;
        if (++sinceRead < stride) continue;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return;
        stride = now - lastRead >= sinceRead * kSlowEvent ? 1 : kFastStride;
        lastRead = now;
        sinceRead = 0;
    }
}

bool TSimulator::ExecuteOneEvent() {
    double time = 0;
    TEventRec* event = EventList.BeginFirst(time);
    if (event == nullptr) return false;
    Time = time;
    FireTrigger(event->Atom, event->Involved.Get(), static_cast<int>(TAtomTrigger::OnEvent));
    if (IsPositive(Interpreter_.DebugState)) {
        if (Interpreter_.DebugState == kDebugStepOver) Interpreter_.DebugState = kDebugStepIn;
        Environment().Debugger().ClearStatement();
    }
    EventList.RemoveFirst();
    EnvironmentServices& environment = Environment();
    if (environment.ApplicationVariablesVisible()) environment.RefreshVariables();
    if (environment.WatchesVisible()) environment.RefreshWatches();
    if (EventList.HasWaiting()) RetryWaitingStatements();
    ++EventCount;
    return true;
}

bool TSimulator::CheckTerminatingCondition() {
    if (gTerminatingCondition.Code == nullptr || EvalCode(gTerminatingCondition.Code) != 1) return false;
    SendAtomMessage(nullptr, gExperimentAtom.Get(), 0, true, "notify");
    return true;
}

void TSimulator::RetryWaitingStatements() {
    EventList.BeginRetry();
    TScriptNode* node = nullptr;
    TAtom* atom = nullptr;
    while (EventList.NextWaiting(node, atom)) {
        Handler.CurrentAtom = atom;
        Handler.LastAtom = atom;
        TNodeHold hold(node, EventList, true);
        std::string text;
        Interpreter_.EvaluateGuarded(node, text);
    }
}

void TSimulator::StopRun() {
    Environment().Run().RunCommand(3);
    Running = false;
    RunUntil = Time;
}

void TSimulator::RunCommand(int command) {
    if ((command == 1 || command == 4) && Interpreter_.RunHeld()) {
        Interpreter_.ReportError(GetLangText(9090));
        return;
    }
    switch (command) {
    case 1:
        // The streams first: a stream that repeats its sequence gives OnReset its first numbers.
        Running = false;
        if (gRandomGenerators != nullptr) gRandomGenerators->ResetAll();
        Reset(true);
        break;
    case 2:
    case 6:
        Running = true;
        break;
    case 3:
    case RunControl::kStopTimeReachedCommand:
        Running = false;
        break;
    case 4:
        Running = false;
        Reset(false);
        break;
    case 5:
        if (InRunLoop_) break;
        Running = true;
        Run(kSingleEvent, kNoStopTime);
        Running = false;
        break;
    case 7:
        if (!History.SetRecording(true))
            Environment().ShowInformation(GetLangText(4108) + "\r\n" + GetLangText(4109) + "\r\n" + GetLangText(4110));
        break;
    case 8:
        History.SetRecording(false);
        break;
    default:
        break;
    }
}

// --- Triggers -----------------------------------------------------------------------------------

void TSimulator::FireTrigger(TAtom* atom, TAtom* involved, int trigger) {
    // Without code to run, c, i and a would only be set and put back.
    if (atom == nullptr || !atom->Alive) return;
    TAtom* owner = TriggerOwner(atom, trigger);
    if (owner == nullptr) return;
    TAtomContextSave saved(Handler);
    TRestoreOnExit<std::int32_t> current(CurrentTrigger, trigger);
    Handler.CurrentAtom = atom;
    Handler.LastAtom = atom;
    Handler.Involved = involved;
    RunOwnedTrigger(owner, trigger);
}

void TSimulator::RunTrigger(TAtom* atom, int trigger) {
    // The first atom up the mother chain that has code for the slot runs it; c stays the fired atom.
    if (TAtom* owner = TriggerOwner(atom, trigger)) RunOwnedTrigger(owner, trigger);
}

void TSimulator::RunOwnedTrigger(TAtom* owner, int trigger) {
    TAtomRunGuard keep(owner);
    TWatchedAtomSave running(Handler, RunningAtom);
    RunningAtom = owner;
    const bool hadListener = Handler.CurrentAtom != nullptr && Handler.CurrentAtom->Listener != nullptr;
    if (PScriptNode code = owner->Trigger(trigger).Code) {
        TRestoreOnExit<std::uint8_t> number(Interpreter_.CurrentTrigger, static_cast<std::uint8_t>(trigger));
        TNodeHold hold(code, EventList, false);
        std::string text;
        Interpreter_.EvaluateGuarded(code, text);
    }
    TAtom* current = Handler.CurrentAtom;
    if (hadListener && NotifiesListener(trigger) && current != nullptr && current->Listener != nullptr)
        SendAtomMessage(current, current->Listener, 0, true, "notify");
}

double TSimulator::EvalCode(PScriptNode code) {
    if (code == nullptr) return 0;
    TNodeHold hold(code, EventList, false);
    std::string text;
    return static_cast<double>(Interpreter_.EvaluateGuarded(code, text));
}

void TSimulator::FireOnInit(TAtom* atom, TAtom* involved) {
    if (atom == nullptr || !atom->Alive) return;
    constexpr int kOnInit = static_cast<int>(TAtomTrigger::OnInit);
    if (atom->Trigger(kOnInit).Text.empty()) return;
    TExpression& slot = atom->EditTrigger(kOnInit);
    if (slot.Code != nullptr) {
        FireTrigger(atom, involved, kOnInit);
        return;
    }
    TAtomRunGuard keep(atom);
    Interpreter_.CompileExpression(std::string(slot.Text), atom, slot);
    if (slot.Code == nullptr) return; // a compile error, already reported
    FireTrigger(atom, involved, kOnInit);
    if (atom->Alive) FreeExprNode(atom->EditTrigger(kOnInit).Code);
}

void TSimulator::FireImmediateEvent(TAtom* atom, TAtom* involved, int trigger, std::int32_t eventCode) {
    TEventRec record;
    record.Time = TimeOfDay();
    record.EventCode = eventCode;
    record.Atom = atom;
    record.Involved = TAtomRef(involved);
    TEventRec* previous = EventList.ExchangeExecuting(&record);
    struct TRestoreExecuting {
        TEventHandler& Events;
        TEventRec* Previous;
        ~TRestoreExecuting() { Events.ExchangeExecuting(Previous); }
    } restore{EventList, previous};
    FireTrigger(atom, involved, trigger);
}

bool InheritedCode(const TAtom& atom, int slot, std::string& text) {
    for (const TAtom* mother = atom.Mother; mother != nullptr; mother = mother->Mother) {
        const TExpression& code = mother->Trigger(slot);
        if (code.Code != nullptr) {
            text = code.Text;
            return true;
        }
    }
    text.clear();
    return false;
}

// --- Messages -----------------------------------------------------------------------------------

void TSimulator::SendAtomMessage(TAtom* sender, TAtom* receiver, int outNo, bool direct,
                                 const std::string& text) {
    TRestoreOnExit<std::int32_t> depth(MessageDepth, MessageDepth + 1);
    TRestoreOnExit<std::int32_t> port(MessagePort, 0);
    TRestoreOnExit<std::string> messageText(MessageText, text);
    if (!direct) {
        const qchan* pair = ChannelPair(sender, outNo);
        MessagePort = pair != nullptr ? pair->OutPeer : 0;
    }
    if (MessageDepth >= gPreferences.MessageNesting) {
        Interpreter_.ReportError(GetLangText(3529));
        StopRun();
        return;
    }
    if (receiver == nullptr)
        Interpreter_.ReportError(GetLangText(3528));
    else
        FireTrigger(receiver, sender, static_cast<int>(TAtomTrigger::OnMessage));
}

void SendAtomMessage(TAtom* sender, TAtom* receiver, int outNo, bool direct, TScriptNode* node) {
    std::string text = "notify";
    if (node != nullptr) gInterpreter->EvalParamAsValueText(node, 2, text);
    gSimulator->SendAtomMessage(sender, receiver, outNo, direct, text);
}

// --- Status monitor -----------------------------------------------------------------------------

void TSimulator::SetStatus(TAtom* atom, std::uint8_t status) {
    if (atom->Rare().StatusMonitor.Enabled) {
        TStatusMonitor& monitor = atom->EditRare().StatusMonitor;
        monitor.Slots[atom->Status] += Time - monitor.LastChange;
        monitor.LastChange = Time;
    }
    History.RecordStatus(*atom, status, Time);
    atom->Status = status;
}

void TSimulator::EnableStatusMonitor(TAtom* atom, bool on) {
    // An atom without its rare parts already reads as a monitor switched off at time 0.
    if (!on && !atom->RareParts && Time == 0) return;
    TStatusMonitor& monitor = atom->EditRare().StatusMonitor;
    monitor.Slots.assign(on ? kStatusSlots : 0, 0.0);
    monitor.Enabled = on;
    monitor.LastChange = Time;
}

void TSimulator::SetStatusTime(TAtom* atom, int status, double value) {
    if (!atom->Rare().StatusMonitor.Enabled) return;
    TStatusMonitor& monitor = atom->EditRare().StatusMonitor;
    if (status >= 0 && status < kStatusSlots)
        monitor.Slots[static_cast<std::size_t>(status)] = value;
    else if (status == -1)
        monitor.Slots.assign(kStatusSlots, value);
}

double TSimulator::GetStatusTime(const TAtom* atom, int status) const {
    const TStatusMonitor& monitor = atom->Rare().StatusMonitor;
    double result = 0;
    if (monitor.Enabled && status >= 0 && status < kStatusSlots)
        result = monitor.Slots[static_cast<std::size_t>(status)];
    if (status == atom->Status) result += Time - monitor.LastChange;
    return result;
}

} // namespace kq

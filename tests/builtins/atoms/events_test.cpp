/*
 * Checks the script functions that schedule events, move the clock and control a run, together
 * with the experiment functions that end or reset it. Scripts create events for three bound atoms,
 * then FastRun, Step or a loop in the test advances the simulator. Trigger code leaves marks
 * behind, from which the fixture builds a list of firings and a list of clock times that the tests
 * compare with the expected order. Clock and pending events persist between runs inside one test,
 * so later times build on where the previous run ended. A second fixture installs a recording
 * environment to see what a reset or fast run does to a visible table window.
 */
#include "builtins/events.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/matrix.h"
#include "tests/builtins/model_script_fixture.h"
#include "tests/kernel/simulation/recording_table_window.h"

namespace kq {
namespace {

using Strings = std::vector<std::string>;

// Function numbers of the routines under test; added to a text base, each also gives the number of
// its syntax or help text.
constexpr int kEventIds[] = {13,  21,  53,  124, 145, 149, 353, 416, 417,  418,  419,
                             420, 423, 461, 665, 829, 842, 914, 976, 1079, 1080, 1090};

// Atoms A, B and C in the model, bound to the variables A, B and C; the OnEvent code of A and B
// records their firings with marks 1 and 2, and the clock of each firing.
class EventBuiltinsTest : public ModelScriptTest {
protected:
    void SetUp() override {
        ModelScriptTest::SetUp();
        A = MakeBound(Model, "A");
        B = MakeBound(Model, "B");
        C = MakeBound(Model, "C");
        SetCode(A, TAtomTrigger::OnEvent, 1);
        SetCode(B, TAtomTrigger::OnEvent, 2);
        // The callback runs when mark 1 or 2 is traced, also from code a test installs later. Mark
        // 3 has no callback, so its firings show up in Firings but leave no entry in Times.
        for (int mark : {1, 2})
            OnMark(mark, [this] { Times.push_back(Sim->Time); });
    }

    // The names of the atoms whose OnEvent fired, in order.
    Strings Fired() const {
        // Other triggers such as OnReset and OnMessage also land in Firings, so they are filtered
        // out here.
        Strings names;
        for (const TFiring& firing : Firings)
            if (firing.Trigger == static_cast<int>(TAtomTrigger::OnEvent)) names.push_back(firing.Atom);
        return names;
    }

    TAtom* A = nullptr;
    TAtom* B = nullptr;
    TAtom* C = nullptr;
    // Clock values at marks 1 and 2. Clearing Firings does not clear this list, so a test with
    // several runs clears it itself or expects the earlier times too.
    std::vector<double> Times;
};

TEST_F(EventBuiltinsTest, AllRoutinesAreBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : kEventIds) {
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
        // The syntax text has to begin with the function's own name.
        EXPECT_EQ(GetLangText(kSyntaxTextBase + id).rfind(interpreter.FunctionName(id), 0), 0u) << id;
        EXPECT_TRUE(HasLangText(kHelpTextBase + id)) << id;
    }
}

TEST_F(EventBuiltinsTest, EventsFireByTimeThenLargerPriorityThenNewest) {
    struct TCase {
        const char* Script;
        Strings Order;
    };
    // The arguments of CreateEvent are delay, atom, code, priority and involved atom. Time comes
    // before priority: in the last case B fires at 5 with priority -2, ahead of A at 6. With equal
    // time and priority the event created last goes first.
    const TCase cases[] = {
        {"Do(CreateEvent(5, A, 0, 1), CreateEvent(5, B, 0, 5))", {"B", "A"}},
        {"Do(CreateEvent(5, A), CreateEvent(5, B))", {"B", "A"}},
        {"Do(CreateEvent(5, B), CreateEvent(5, A))", {"A", "B"}},
        {"Do(CreateEvent(6, A), CreateEvent(5, B, 0, -2))", {"B", "A"}},
    };
    for (const TCase& c : cases) {
        // Reset drops leftover events and sets the clock to 0, so a delay of 5 means time 5 in
        // each case.
        Run("Reset");
        Firings.clear();
        EXPECT_EQ(Value(c.Script), 5) << c.Script;
        Run("FastRun(10, 60, 1)");
        EXPECT_EQ(Fired(), c.Order) << c.Script;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(EventBuiltinsTest, NegativeDelayIsRoundedToNowWithAWarning) {
    // With no events pending the run just moves the clock to 2. Messages so far are dropped,
    // leaving the warning alone in the list.
    Run("FastRun(2, 60, 1)");
    TakeMessages();
    // CreateEvent returns the delay it used, here 0 after rounding. The event lands on the present
    // clock, 2, and fires in the next run.
    EXPECT_EQ(Value("CreateEvent(-3, A, 1)"), 0);
    EXPECT_EQ(TakeMessages(),
              Strings{"Warning: Atom A (ID:" + std::to_string(A->ID) +
                      ") tries to create a negative event. It attempts to set time back by -3 "
                      "seconds. Rounded to 0"});
    EXPECT_TRUE(TakeErrors().empty());
    Run("FastRun(1, 60, 1)");
    EXPECT_EQ(Times, std::vector<double>{2});
}

TEST_F(EventBuiltinsTest, InvolvedAtomIsThatOfTheCreatingCodeUnlessGiven) {
    // Replaces the code from SetUp but keeps its mark. No involved atom is given, so A's event
    // takes over C, the one involved in B's own event. C's code below names B explicitly, and that
    // wins.
    Code(B, TAtomTrigger::OnEvent, "Do(Trace(2), CreateEvent(2, A, 7))");
    Code(C, TAtomTrigger::OnEvent, "Do(Trace(3), CreateEvent(1, A, 7, 0, B))");
    Run("Do(CreateEvent(1, B, 0, 0, C), CreateEvent(10, C))");
    Run("FastRun(20, 60, 1)");
    // B fires at 1 and schedules A for 1 + 2 = 3; C fires at 10 and schedules A for 11. The dash
    // stands for no involved atom, as C's event was created outside trigger code.
    const std::vector<TFiring> expected = {
        {"B", 1, "C", 2}, {"A", 1, "C", 1}, {"C", 1, "-", 3}, {"A", 1, "B", 1}};
    EXPECT_EQ(Firings, expected);
    EXPECT_EQ(Times, (std::vector<double>{1, 3, 11}));
}

TEST_F(EventBuiltinsTest, CreateEventWithoutAnAtomReportsAndSchedulesNothing) {
    // A call that names no atom can fall back on LastAtom, so it is cleared to leave nothing to
    // resolve.
    Sim->Handler.LastAtom = nullptr;
    EXPECT_EQ(Value("CreateEvent(1)"), 0);
    EXPECT_EQ(TakeErrors(), Strings{GetLangText(3531) + " CreateEvent(1)"});
    EXPECT_EQ(Sim->EventList.Count(), 0u);
}

TEST_F(EventBuiltinsTest, DelayedEventsKeepTheirOrderRules) {
    // A's events move from 5 and 8 to 8 and 11, while B stays at 6 and now comes first.
    Run("Do(CreateEvent(5, A, 1), CreateEvent(8, A, 2), CreateEvent(6, B))");
    EXPECT_EQ(Value("DelayEvents(3, A)"), 0);
    Run("FastRun(20, 60, 1)");
    EXPECT_EQ(Fired(), (Strings{"B", "A", "A"}));
    EXPECT_EQ(Times, (std::vector<double>{6, 8, 11}));

    Times.clear();
    // The clock stands at 20, so B is due at 21 and A at 29. A delay of -100 would put A in the
    // past; it is held at 20.
    Run("Do(CreateEvent(1, B), CreateEvent(9, A))");
    Run("DelayEvents(-100, A)");
    Run("FastRun(5, 60, 1)");
    EXPECT_EQ(Times, (std::vector<double>{20, 21})) << "moved to the present clock, A fires first";
}

TEST_F(EventBuiltinsTest, DestroyEventsOfAtomRemovesThoseOfTheCodeOrAll) {
    // Code 2 matches A's events at 2 and 3. A's event with code 1 and B's event with code 2
    // remain, which makes two; the call without a code then removes the rest of A's.
    Run("Do(CreateEvent(1, A, 1), CreateEvent(2, A, 2), CreateEvent(3, A, 2), CreateEvent(4, B, 2))");
    EXPECT_EQ(Value("DestroyEventsOfAtom(A, 2)"), 0);
    EXPECT_EQ(Sim->EventList.Count(), 2u);
    Run("DestroyEventsOfAtom(A)");
    Run("FastRun(10, 60, 1)");
    EXPECT_EQ(Fired(), Strings{"B"});
}

TEST_F(EventBuiltinsTest, ListEventsWritesOneLinePerPendingEvent) {
    Run("Do(CreateEvent(1, A, 1), CreateEvent(2, B, 2))");
    TakeMessages();
    // The Dim call sits in a parameter for its side effect: n exists afterwards only if the
    // parameters were evaluated.
    EXPECT_EQ(Value("ListEvents(Dim([n], vbValue, 4), 2)"), 1);
    EXPECT_EQ(TakeMessages().size(), 2u);
    EXPECT_EQ(Variable("n").Number, 4) << "the parameters are evaluated";
}

TEST_F(EventBuiltinsTest, ClockReadersAndTheirTargets) {
    Run("Do(CreateEvent(12, A), FastRun(12, 60, 1))");
    struct TCase {
        const char* Script;
        long double Value;
    };
    // The cases share one clock and run in order. At time 12, TimeFromNow(20) is 20 - 12 = 8; once
    // the clock is set to 7, TimeFromNow(7) is 0. Set returns the value assigned.
    const TCase cases[] = {
        {"Time", 12},     {"TimeFromNow(20)", 8}, {"StopTime", 1e40}, {"Set(StopTime, 30)", 30},
        {"StopTime", 30}, {"Set(Time, 7)", 7},    {"Time", 7},        {"TimeFromNow(7)", 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Value(c.Script), c.Value) << c.Script;
    EXPECT_EQ(Sim->Time, 7);
    EXPECT_EQ(Sim->StopTime, 30);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(EventBuiltinsTest, RunStopAndStepGoThroughTheRunControl) {
    Run("Do(CreateEvent(2, A), CreateEvent(4, B))");
    // Run only marks the model as running; no event fires until something advances the simulator.
    // Stop also pulls RunUntil back to the present time.
    EXPECT_EQ(Value("Run"), 0);
    EXPECT_EQ(Value("IsRunning"), 1);
    EXPECT_EQ(Value("Stop"), 0);
    EXPECT_EQ(Value("IsRunning"), 0);
    EXPECT_EQ(Sim->RunUntil, Sim->Time);

    // Step runs to the next event, fires it and leaves the model stopped, with the clock at that
    // event's time.
    EXPECT_EQ(Value("Step"), 0);
    EXPECT_EQ(Fired(), Strings{"A"});
    EXPECT_EQ(Value("Time"), 2);
    EXPECT_EQ(Value("IsRunning"), 0);
    Run("Step");
    EXPECT_EQ(Fired(), (Strings{"A", "B"}));
}

// The test plays the frame loop: it runs the simulator towards a target while the run control says
// the model runs.
TEST_F(EventBuiltinsTest, StopInsideAnEventEndsTheRunAfterThatEvent) {
    // A reschedules itself each second. Its event for 7 is created at time 6, later than B's, so
    // it fires first at equal time and priority, and Stop then ends the run before B gets its
    // turn.
    Code(A, TAtomTrigger::OnEvent, "Do(Trace(1), CreateEvent(1, c), If(Time = 7, Stop))");
    Run("Do(CreateEvent(1, A), CreateEvent(7, B), Run)");
    // The bound of 100 keeps the loop finite should the model not stop.
    while (Sim->Running && Sim->Time < 100)
        Sim->Run(FarDeadline(), 100);
    EXPECT_EQ(Sim->Time, 7);
    EXPECT_EQ(Value("IsRunning"), 0);
    EXPECT_EQ(Fired(), (Strings{"A", "A", "A", "A", "A", "A", "A"})) << "B at 7 stays pending";
}

TEST_F(EventBuiltinsTest, ResetClearsTheEventsAndWarmResetKeepsThem) {
    // Gives C reset code, to tell a reset that fires OnReset from one that does not.
    SetCode(C, TAtomTrigger::OnReset, 3);
    // The clock ends at 5 with A's event done and B's still due at 10. WarmReset sets the clock to
    // 0 and shifts B to 5, hence the times 4 and 5.
    Run("Do(CreateEvent(4, A), CreateEvent(10, B), FastRun(5, 60, 1))");
    Firings.clear();
    EXPECT_EQ(Value("WarmReset"), 0);
    EXPECT_EQ(Sim->Time, 0);
    EXPECT_TRUE(Firings.empty()) << "no OnReset";
    Run("FastRun(100, 60, 1)");
    EXPECT_EQ(Times, (std::vector<double>{4, 5})) << "B keeps its distance of 5 to the clock";

    // Starts the model again with an event pending, so Reset has a run to stop and an event to
    // clear.
    Run("Do(CreateEvent(4, A), Run)");
    Firings.clear();
    EXPECT_EQ(Value("Reset"), 0);
    EXPECT_EQ(Sim->Time, 0);
    EXPECT_EQ(Value("IsRunning"), 0);
    EXPECT_TRUE(Sim->EventList.Empty());
    EXPECT_EQ(Firings, (std::vector<TFiring>{{"C", 8, "-", 3}}));
}

TEST_F(EventBuiltinsTest, FastRunEndsAtItsDurationOrItsWallClockLimit) {
    // Each firing schedules the next one 2 later, so there is always an event pending and just the
    // limits can end a run.
    Code(A, TAtomTrigger::OnEvent, "Do(Trace(1), CreateEvent(2, c))");
    Run("CreateEvent(0, A)");
    // The arguments are duration, wall clock limit and a flag that, when 1, suppresses the Ready
    // message. The clock goes on to 9, past the last event at 8.
    EXPECT_EQ(Value("FastRun(9, 60, 1)"), 0);
    EXPECT_EQ(Sim->Time, 9);
    EXPECT_EQ(Times, (std::vector<double>{0, 2, 4, 6, 8}));
    EXPECT_TRUE(TakeMessages().empty());

    Times.clear();
    Run("FastRun(1e30, 0)");
    EXPECT_EQ(Times, std::vector<double>{10}) << "a deadline already passed allows one event";
    EXPECT_EQ(TakeMessages(), Strings{"Ready"});

    // From 10 the run would reach 110, but the stop time cuts it to 15, after the events at 12 and
    // 14.
    Run("Set(StopTime, 15)");
    Times.clear();
    Run("FastRun(100, 60, 1)");
    EXPECT_EQ(Sim->Time, 15) << "the stop time ends it";
    EXPECT_EQ(Times, (std::vector<double>{12, 14}));
    EXPECT_TRUE(TakeErrors().empty());
}

// A visible table window that logs what is done to it, and the run commands among its lines.
class EventsWithTableWindowTest : public EventBuiltinsTest {
protected:
    // The base goes first because the command handler uses Sim. The handler logs a command before
    // carrying it out, which places it among the window's own log lines.
    void SetUp() override {
        EventBuiltinsTest::SetUp();
        auto environment = std::make_unique<testing::TRecordingEnvironment>();
        Window = &environment->Window;
        environment->Run().SetCommandHandler([this](int command) {
            Window->Log.push_back("command " + std::to_string(command));
            Sim->RunCommand(command);
        });
        previous_ = InstallEnvironmentServices(std::move(environment));
    }
    // Puts the earlier environment back before the base is torn down, so the handler, which refers
    // to this fixture, is no longer installed by then.
    void TearDown() override {
        InstallEnvironmentServices(std::move(previous_));
        EventBuiltinsTest::TearDown();
    }
    // Not owned: it points into the installed environment and is valid until TearDown replaces
    // that.
    testing::TRecordingTableWindow* Window = nullptr;

private:
    std::unique_ptr<EnvironmentServices> previous_;
};

TEST_F(EventsWithTableWindowTest, ResetHidesTheTableWindowAndShowsItRefilled) {
    Sim->Handler.SetTableSize(*A, 2, 3);
    A->Table->SetCell(1, 1, "x");
    Window->Atom = A->ID;
    Window->GridData.Row = Window->GridData.Col = 2;
    Run("Do(CreateEvent(4, A), Reset)");
    // The window is detached and hidden before the reset command and shown again after it. The
    // refilled grid has one row and one column more than the table, so 2 by 3 gives 3 by 4, and
    // table cell (1, 1) is also grid cell (1, 1).
    EXPECT_EQ(Window->Log, (Strings{"detach", "hide", "command 1", "show", "show grid", "attach"}));
    EXPECT_TRUE(Sim->EventList.Empty());
    EXPECT_EQ(Window->GridData.RowCount(), 3);
    EXPECT_EQ(Window->GridData.ColCount(), 4);
    EXPECT_EQ(Window->GridData.Cell(1, 1), "x");
    EXPECT_EQ(Window->GridData.Row, 2); // the current cell stays
    EXPECT_EQ(Window->GridData.Col, 2);

    for (std::int32_t gone : {B->ID, 99999}) { // an atom without a table, a number of no atom
        Window->Atom = gone;
        Window->Log.clear();
        Run("Reset");
        EXPECT_EQ(Window->Log, (Strings{"detach", "hide", "command 1", "show", "hide grid", "attach"}));
    }
}

TEST_F(EventsWithTableWindowTest, FastRunShowsReadyInAnInformationBox) {
    // Both runs finish, but the second passes the flag 1, so one box appears. With a window
    // present, Ready goes to the box and not to the message list.
    Run("FastRun(1, 60)");
    Run("FastRun(1, 60, 1)");
    EXPECT_EQ(Window->Log, Strings{"information Ready"});
    EXPECT_TRUE(TakeMessages().empty());
}

TEST_F(EventBuiltinsTest, FastRunFromRunningEventCodeIsRefused) {
    // The inner run is refused with one error and the outer one carries on: it ends at 3, and B's
    // event at 5 is not reached.
    Code(A, TAtomTrigger::OnEvent, "Do(Trace(1), FastRun(10, 60, 1))");
    Run("Do(CreateEvent(1, A), CreateEvent(5, B))");
    Run("FastRun(3, 60, 1)");
    EXPECT_EQ(Fired(), Strings{"A"});
    EXPECT_EQ(Sim->Time, 3);
    const Strings errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Still running, cannot start fastrun"), std::string::npos) << errors[0];
}

TEST_F(EventBuiltinsTest, SpeedAndSynchronisationOfTheRunControl) {
    struct TCase {
        const char* Script;
        long double Value;
    };
    // The order matters, as each reading depends on the setting before it. SetSynchro itself
    // returns 0, and passing 2 turns synchronisation off.
    const TCase cases[] = {
        // The speed becomes the slider's: 10 is the speed of slider position 10.
        {"Set(RunSpeed, 10)", 10}, {"RunSpeed", 10}, {"SetSynchro(1)", 0},
        {"Synchro", 1},
        {"Set(Synchro, 0)", 0},      {"Synchro", 0},    {"Set(Synchro, 1)", 1}, {"Synchro", 1},
        {"SetSynchro(2)", 0},        {"Synchro", 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Value(c.Script), c.Value) << c.Script;
    EXPECT_EQ(RunWindow().SpeedFactor(), 10);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(EventBuiltinsTest, ClockFrequencySelectsAnEntryFromOne) {
    EXPECT_EQ(Value("SetClockFrequency(2)"), 2);
    // Scripts count the rates from 1 and the clock's index starts at 0, so entry 2 is index 1.
    EXPECT_EQ(Environment().Clock().RefreshRateIndex(), 1);
    EXPECT_EQ(Value("SetClockFrequency(0)"), 0);
}

// The clock's list has three rates, with a window or without: a number beyond it selects nothing,
// and DisplayClock's rate is the entry of that number.
TEST_F(EventBuiltinsTest, ClockFrequencyBeyondTheListSelectsNothing) {
    const struct {
        const char* Script;
        long double Value;
        int EntryAfter; // 0: none selected
    } cases[] = {
        {"SetClockFrequency(3)", 3, 3},     {"SetClockFrequency(4)", 0, 0},
        {"SetClockFrequency(99)", 0, 0},    {"DisplayClock(0, 0, 0, 2)", 0, 2},
        {"SetClockFrequency(0)", 0, 0},     {"DisplayClock(0, 0, 0, 0)", 0, 1},
        {"DisplayClock(0, 0, 0, 9)", 0, 3},
    };
    // Index -1 means no rate is selected, so index + 1 gives 0. DisplayClock holds its rate within
    // the list, 0 becoming entry 1 and 9 entry 3, whereas SetClockFrequency selects nothing for
    // such numbers.
    for (const auto& c : cases) {
        EXPECT_EQ(Value(c.Script), c.Value) << c.Script;
        EXPECT_EQ(Environment().Clock().RefreshRateIndex() + 1, c.EntryAfter) << c.Script;
    }
}

TEST_F(EventBuiltinsTest, TimeTableIsNoLongerSupported) {
    EXPECT_EQ(Value("TimeTable(1, 2, 3, 4)"), 0);
    EXPECT_EQ(TakeErrors(), Strings{"The function TimeTable is no longer supported"});
}

TEST_F(EventBuiltinsTest, TerminatingConditionEndsTheRunAndTellsTheExperimentAtom) {
    SetCode(C, TAtomTrigger::OnMessage, 3);
    // A fires at 0, 4, 8 and 12. The condition Time > 10 first holds at 12, so the run ends there
    // and C receives OnMessage.
    Code(A, TAtomTrigger::OnEvent, "Do(Trace(1), CreateEvent(4, c))");
    Run("CreateEvent(0, A)");
    EXPECT_EQ(Value("ExperimentSetTerminatingCondition([Time > 10])"), 0);
    EXPECT_EQ(Value("ExperimentSetExperimentAtom(C)"), 1);
    Run("FastRun(100, 60, 1)");
    EXPECT_EQ(Sim->Time, 12);
    EXPECT_EQ(Firings.back(), (TFiring{"C", 14, "-", 3}));

    // An empty condition removes the old one. The next run of 8 then goes from 12 to 20, though
    // Time > 10 holds throughout.
    Run("ExperimentSetTerminatingCondition([])");
    EXPECT_EQ(gTerminatingCondition.Code, nullptr);
    Run("FastRun(8, 60, 1)");
    EXPECT_EQ(Sim->Time, 20);
    EXPECT_TRUE(TakeErrors().empty());

    // With LastAtom cleared, the 0 resolves to no atom: the call reports an error and leaves no
    // experiment atom set.
    Sim->Handler.LastAtom = nullptr;
    EXPECT_EQ(Value("ExperimentSetExperimentAtom(0)"), 0);
    EXPECT_EQ(gExperimentAtom.Get(), nullptr);
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(EventBuiltinsTest, ExperimentResetClearsTablesAndZeroesAttributes) {
    TAtomHandler& handler = Sim->Handler;
    TAtom* inner = Make(C, "Inner");
    TAtom* second = Make(C, "Second");
    for (TAtom* atom : {C, inner, second})
        handler.SetTableSize(*atom, 2, 2);
    handler.SetAttributeCount(*C, 2, "x");
    // One attribute holds a number and the other an inherited text, so the reset has to change
    // value, kind, inheritance and expression.
    C->Attributes[0]->Value = 5;
    C->Attributes[1]->IsNumber = false;
    C->Attributes[1]->Expr.Text = "text";
    C->Attributes[1]->Inherited = true;
    EXPECT_EQ(Value("ExperimentReset"), 0) << "nothing without an experiment atom";
    EXPECT_NE(C->Table, nullptr);

    Run("Do(ExperimentSetExperimentAtom(C), ExperimentReset)");
    EXPECT_EQ(C->Table, nullptr);
    EXPECT_EQ(inner->Table, nullptr);
    EXPECT_NE(second->Table, nullptr) << "only the first content atom";
    // Both attributes end as the plain number 0, with the expression text "0" and code present for
    // it.
    for (const auto& attribute : C->Attributes) {
        EXPECT_EQ(attribute->Value, 0);
        EXPECT_TRUE(attribute->IsNumber);
        EXPECT_FALSE(attribute->Inherited);
        EXPECT_EQ(attribute->Expr.Text, "0");
        EXPECT_NE(attribute->Expr.Code, nullptr);
    }
}

} // namespace
} // namespace kq

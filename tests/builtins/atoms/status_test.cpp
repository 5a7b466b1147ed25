/*
 * Checks what scripts report about an atom's content, stays, age and status against values worked
 * out by hand. Time passes in two ways: RunScript lets events move atoms during a real run, while
 * other tests set the clock directly, which shows that readers count up to the present moment
 * without an event. Later tests overwrite the statistics, look at the history record of a status
 * change and provoke errors. Run takes the script and then the atoms for c, i and a, in that
 * order.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/simulator.h"
#include "tests/builtins/atom_status_fixture.h"

namespace kq {
namespace {

// Gives each test a fresh Queue and Sink, both empty and made at time 0.
class StatusTest : public AtomStatusScriptTest {
protected:
    void SetUp() override {
        AtomStatusScriptTest::SetUp();
        Queue = Make(Model, "Queue");
        Sink = Make(Model, "Sink");
    }

    // Runs the model to Until; at each time of Steps, the step's action runs inside an event.
    void RunScript(const std::map<double, std::function<void()>>& steps, double until) {
        TAtom* driver = Make(Model, "Driver");
        SetCode(driver, TAtomTrigger::OnEvent, 1);
        // The action is looked up by the exact clock value. This works because the events are
        // scheduled with the same keys; a time without a step would make at() throw. The map is
        // held by reference, so the events must run before this method returns.
        OnMark(1, [this, &steps] { steps.at(Sim->Time)(); });
        for (const auto& step : steps)
            Sim->EventList.AddEvent(driver, 1, step.first, 0, nullptr);
        // The run goes on to the end time even when the last step lies earlier, as with 12 and 20
        // in the test below.
        Sim->Run(FarDeadline(), until);
    }

    TAtom* Queue = nullptr;
    TAtom* Sink = nullptr;
};

TEST_F(StatusTest, StatisticsAfterARunOfEntriesAndExits) {
    TAtom* p1 = Make(Model, "p1");
    TAtom* p2 = Make(Model, "p2");
    TAtom* p3 = Make(Model, "p3");
    // Content of Queue: 0 until 2, 1 until 4, 2 until 6, 1 until 10, 0 until 12, 1 until 20.
    RunScript({{2, [&] { Sim->MoveAtom(p1, Model, Queue); }},
               {4, [&] { Sim->MoveAtom(p2, Model, Queue); }},
               {6, [&] { Sim->MoveAtom(p1, Queue, Sink); }},
               {10, [&] { Sim->MoveAtom(p2, Queue, Sink); }},
               {12, [&] { Sim->MoveAtom(p3, Model, Queue); }}},
              20);
    // The averages below divide by the clock, so they mean nothing if the run stopped at the last
    // event.
    ASSERT_EQ(Sim->Time, 20);
    struct Case {
        std::string Script;
        long double Expected;
    };
    // For AvgStay, p1 stayed from 2 to 6 and p2 from 4 to 10, which gives 10 / 2 = 5. p3 is still
    // inside and does not count. Sink had no exits, so its average stay is 0.
    const std::vector<Case> cases = {
        {"Content(c)", 1},
        {"Input(c)", 3},
        {"Output(c)", 2},
        {"AvgContent(c)", (2 * 1 + 2 * 2 + 4 * 1 + 8 * 1) / 20.0L}, // 18 / 20
        {"AvgStay(c)", (4 + 6) / 2.0L},
        {"MaxStay(c)", 6},
        {"MaximumContent(c)", 2},
        {"Content(i)", 2},
        {"Input(i)", 2},
        {"Output(i)", 0},
        {"AvgStay(i)", 0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(static_cast<double>(Run(c.Script, Queue, Sink)), static_cast<double>(c.Expected))
            << c.Script;
    }
    EXPECT_EQ(Run("EntryTime", nullptr, nullptr, p3), 12);
    // Age counts from creation at time 0, not from the entry at 12.
    EXPECT_EQ(Run("Age(a)", nullptr, nullptr, p3), 20);
    EXPECT_EQ(Run("GetRank(a)", nullptr, nullptr, p2), 2);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(StatusTest, AveragesAreZeroAtTimeZeroAndWithoutExits) {
    Make(Queue, "Part");
    // With no time passed there is nothing to divide by, and the result is 0 although one atom is
    // inside.
    EXPECT_EQ(Run("AvgContent(c)", Queue), 0);
    EXPECT_EQ(Run("AvgStay(c)", Queue), 0);
    Sim->Time = 4;
    EXPECT_EQ(Run("AvgContent(c)", Queue), 1);
    EXPECT_EQ(Run("AvgStay(c)", Queue), 0);
}

TEST_F(StatusTest, AgeInsideOnCreationIsZero) {
    Sim->Time = 5;
    TAtom* kind = Make(Model, "Kind");
    // The trace mark carries the result: 100 plus the age, so mark 100 means age 0.
    interpreter.CompileExpression("Trace(100 + Age(c))", kind, kind->EditTrigger(TAtomTrigger::OnCreation));
    TAtom* made = Sim->CreateAtom(kind, Queue, "Made", false, {}, false, nullptr, true);
    ASSERT_EQ(Firings.size(), 1u);
    EXPECT_EQ(Firings[0].Mark, 100);
    Sim->Time = 8;
    EXPECT_EQ(Run("Age(c)", made), 3);
    EXPECT_EQ(Run("EntryTime(c)", made), 5);
}

TEST_F(StatusTest, TheStatusMonitorCountsTimePerStatus) {
    EXPECT_EQ(Run("EnableStatusMonitor(c, 1)", Queue), 1);
    Sim->Time = 2;
    Run("Set(Status(c), 3)", Queue);
    EXPECT_EQ(Run("Status(c)", Queue), 3);
    Sim->Time = 7; // no event: the present status grows with the clock
    // Status 3 began at 2, so 7 - 2 = 5. Status 0 keeps the 2 it gathered before that.
    EXPECT_EQ(Run("StatusTime(c, 3)", Queue), 5);
    Sim->Time = 9;
    EXPECT_EQ(Run("StatusTime(c, 3)", Queue), 7);
    EXPECT_EQ(Run("StatusTime(c, 0)", Queue), 2);
    Run("Set(StatusTime(c, 0), 10)", Queue);
    EXPECT_EQ(Run("StatusTime(c, 0)", Queue), 10);
    EXPECT_EQ(Run("EnableStatusMonitor(c, 0)", Queue), 1);
    EXPECT_EQ(Run("StatusTime(c, 0)", Queue), 0);
    Run("Set(StatusTime(c, 0), 10)", Queue); // monitor off: nothing is kept
    EXPECT_EQ(Run("StatusTime(c, 0)", Queue), 0);
    Sim->Time = 12;
    // Even with the monitor off, the present status counts from the moment of switching off: 12 -
    // 9 = 3.
    EXPECT_EQ(Run("StatusTime(c, 3)", Queue), 3);
}

TEST_F(StatusTest, EnableStatusMonitorWithOneParameterDoesNothing) {
    std::string text;
    Sim->Handler.LastAtom = Queue;
    // Calls the function directly with a count of one and no parameter array, so it must return
    // before reading any parameter.
    EXPECT_EQ(interpreter.FunctionTable[1108](1, nullptr, text), 0);
    EXPECT_FALSE(Queue->Rare().StatusMonitor.Enabled);
}

TEST_F(StatusTest, SetWritesTheStatistics) {
    struct Case {
        std::string Set, Read;
        long double Expected;
    };
    // Counts are rounded, 7.6 to 8, but a status is cut to a whole number and kept in one byte:
    // 300 becomes 300 - 256 = 44, and -1 becomes 255.
    const std::vector<Case> cases = {
        {"Set(Input(c), 7.6)", "Input(c)", 8},
        {"Output(c) := 2.4", "Output(c)", 2},
        {"Set(MaximumContent(c), 5)", "MaximumContent(c)", 5},
        {"Set(MaxStay(c), 2.5)", "MaxStay(c)", 2.5},
        {"Set(Status(c), 3.9)", "Status(c)", 3},
        {"Set(Status(c), 300)", "Status(c)", 44},
        {"Set(Status(c), -1)", "Status(c)", 255},
    };
    for (const Case& c : cases) {
        Run(c.Set, Queue);
        EXPECT_EQ(Run(c.Read, Queue), c.Expected) << c.Set;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(StatusTest, SettingTheAveragesRestartsTheContentStatistics) {
    Make(Queue, "Part");
    Make(Queue, "Part");
    Sim->Time = 10;
    EXPECT_EQ(Run("AvgContent(c)", Queue), 2);
    Run("Set(AvgContent(c), 0)", Queue);
    EXPECT_EQ(Run("AvgContent(c)", Queue), 0); // a period without length
    Sim->Time = 14;
    // The period now starts at 10: two atoms for 4 time units, divided by 4.
    EXPECT_EQ(Run("AvgContent(c)", Queue), 2);
    Run("Set(AvgStay(c), 4)", Queue); // the integral restarts from 4 at time 14
    Sim->Time = 16;
    EXPECT_EQ(Run("AvgContent(c)", Queue), (4 + 2 * 2) / 2.0L);
    Sim->Reset(false);
    Sim->Time = 1;
    // Holds only if the reset dropped the old integral and start time but left both parts in the
    // queue.
    EXPECT_EQ(Run("AvgContent(c)", Queue), 2);
}

TEST_F(StatusTest, SettingTheStatusOfARecordedAtomWritesAHistoryRecord) {
    Sim->Reset(true);
    Environment().Run().RunCommand(7);
    ASSERT_TRUE(Sim->History.Recording());
    // Recording is chosen per atom, which is why the change on Sink leaves no record.
    Queue->RecordHistory = true;
    Sim->Time = 3;
    Run("Set(Status(c), 300)", Queue);
    Run("Set(Status(c), 2)", Sink); // not recorded
    // The record holds the stored status 44, not the 300 that was written.
    const std::vector<THistoryRec> expected = {{Queue->ID, 0, kHistoryStatusRecord, 3, 0, 44, 0}};
    EXPECT_EQ(HistoryRecords(WorkFolder), expected);
}

TEST_F(StatusTest, AnAtomThatDoesNotResolveIsReported) {
    for (const std::string script : {"Content(c)", "AvgContent(c)", "StatusTime(c, 1)", "Set(Input(c), 1)"}) {
        Run(script);
        const std::vector<std::string> errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1u) << script;
        // rfind from position 0 can match only at the start, so this tests that the message begins
        // with the language text.
        EXPECT_EQ(errors[0].rfind(GetLangText(3531), 0), 0u) << errors[0];
    }
}

TEST_F(StatusTest, EveryStatusBuiltinIsBuilt) {
    // A fixed list, so a new status built-in is checked only after its id is added here.
    const int ids[] = {69, 330, 331, 332, 333, 334, 438, 489, 567, 1106, 1107, 1108, 1109};
    ExpectBuiltWithHelp(ids);
}

} // namespace
} // namespace kq

/*
 * Exercises the windowless environment through the services it offers: charts, Gantt jobs, menus,
 * run control, dialogs, debug records, word profiling, reports and the table grid. Data put in
 * must be readable again, while requests that need a user or a window come back as cancelled,
 * absent or false. The fixture gives each test a new environment and silences the trace output
 * while the test runs.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "kernel/services/headless_environment_services.h"
#include "kernel/services/trace.h"

namespace kq {
namespace {

class HeadlessEnvironment : public ::testing::Test {
protected:
    // The trace sink is process-wide, so the former one is kept and put back in TearDown;
    // otherwise later tests would stay silent.
    void SetUp() override { Previous_ = SetTraceSink([](const std::string&, bool) {}); }
    void TearDown() override { SetTraceSink(std::move(Previous_)); }
    HeadlessEnvironmentServices Env;

private:
    TraceSink Previous_;
};

TEST_F(HeadlessEnvironment, ChartPointsAreKeptAndReadBack) {
    ChartRegistry& charts = Env.Charts();
    ASSERT_NE(charts.FormOfGraph(0), nullptr);
    EXPECT_EQ(charts.FormOfGraph(5), nullptr);
    // Graphs count from 0, series and points from 1.
    int series = charts.AddSeries(0, 0, "");
    EXPECT_TRUE(charts.AddPoint(0, series, 4.5, "a"));
    EXPECT_EQ(charts.GetPointValue(0, series, 1), 4.5);
    // Missing points and missing graphs read as 0, so a result of 0 does not prove that a point
    // exists.
    EXPECT_EQ(charts.GetPointValue(0, series, 7), 0);
    EXPECT_EQ(charts.GetPointValue(9, 1, 1), 0);
    // Series 2 is the next free number and is created. Points 1 and 2 are filled with 0 so that
    // the value can land at position 3.
    EXPECT_TRUE(charts.SetPointValue(0, 2, 3, 8, "new series, padded"));
    EXPECT_EQ(charts.FormOfGraph(0)->SeriesCount(), 2);
    EXPECT_EQ(charts.GetPointValue(0, 2, 2), 0);
    EXPECT_EQ(charts.GetPointValue(0, 2, 3), 8);
    // With two series present, 5 would leave a gap, so the call is refused.
    EXPECT_FALSE(charts.SetPointValue(0, 5, 1, 1, ""));
    charts.SetDynamic(0, true);
    EXPECT_TRUE(charts.IsDynamic(0));
    // The limit drops the oldest points, and the 8 from position 3 moves to position 1.
    charts.FormOfGraph(0)->LimitPoints(1);
    EXPECT_EQ(charts.GetPointValue(0, 2, 1), 8);
    EXPECT_TRUE(charts.ClearGraph(0));
    EXPECT_EQ(charts.FormOfGraph(0)->SeriesCount(), 0);
    EXPECT_EQ(charts.AddSeries(3, 0, ""), 0);
    EXPECT_FALSE(charts.ShowGraph(0));
}

TEST_F(HeadlessEnvironment, GanttJobsAreKeptAndFound) {
    GanttChart& gantt = Env.Gantt();
    EXPECT_EQ(gantt.AddActivity("Drill"), 1);
    EXPECT_EQ(gantt.AddSequence("M1"), 1);
    EXPECT_EQ(gantt.AddSequence("M2"), 2);
    EXPECT_EQ(gantt.AddJob(2, 1, 0, 10, "J1"), 1);
    EXPECT_EQ(gantt.AddJob(2, 1, 10, 25, "J2"), 2);
    // There is no sequence 3, and 0 reports the failure because valid numbers start at 1.
    EXPECT_EQ(gantt.AddJob(3, 1, 0, 1, "bad"), 0);
    EXPECT_EQ(gantt.FindJob("J2"), 2);
    EXPECT_EQ(gantt.FindSequenceOfJob("J2"), 2);
    // The search starts at job 2, past J1 at position 1, so it finds nothing.
    EXPECT_EQ(gantt.FindJobInSequence("J1", 2, 2), 0);
    EXPECT_EQ(gantt.FindSequence("M2", 1), 2);
    EXPECT_EQ(gantt.GetJobEnd(2, 2), 25);
    gantt.SetJobColor(2, 1, 255);
    EXPECT_EQ(gantt.GetJobColor(2, 1), 255);
    // Sequence 1 has no jobs, and a missing job reads as 0.
    EXPECT_EQ(gantt.GetJobStart(1, 1), 0);
    EXPECT_FALSE(gantt.DoOpen()); // the open dialog is cancelled
    gantt.Clear();
    EXPECT_EQ(gantt.FindJob("J1"), 0);
}

TEST_F(HeadlessEnvironment, MenusOfTheScriptBuiltBar) {
    EXPECT_FALSE(Env.Main().CreateMainMenuBar("Model", nullptr)); // no handler to run item code
    ASSERT_TRUE(Env.Main().CreateMainMenuBar("Model", [](const std::string&) {}));
    EXPECT_EQ(Env.Main().Title(), "Model");
    FloatingBar& bar = Env.Main().Bar();
    EXPECT_TRUE(bar.AddMenu("&File", "", "", "", false, false));
    // The second argument names the parent by its full caption, ampersand included; an empty one
    // makes a top-level menu.
    EXPECT_TRUE(bar.AddMenu("&Open", "&File", "open()", "Ctrl+O", false, false));
    EXPECT_FALSE(bar.AddMenu("&Save", "&Missing", "", "", false, false));
    EXPECT_TRUE(bar.GrayMenu("&Open", true));
    // Deleting a menu takes its items along, which is why "&Open" is gone below.
    EXPECT_TRUE(bar.DeleteMenu("&File"));
    EXPECT_FALSE(bar.MenuExists("&Open"));
    EXPECT_FALSE(bar.ShowSpeedBar(1));
}

TEST_F(HeadlessEnvironment, RunControlForwardsCommandsAndKeepsSpeed) {
    std::vector<int> commands;
    Env.Run().SetCommandHandler([&](int c) { commands.push_back(c); });
    Env.Run().RunCommand(2);
    Env.Run().RunCommand(3);
    EXPECT_EQ(commands, (std::vector<int>{2, 3}));
    Env.Run().SetSynchro(true, 4);
    EXPECT_TRUE(Env.Run().Synchronised());
    // The 4 passed with the synchronised mode is ignored.
    EXPECT_EQ(Env.Run().SpeedFactor(), 1); // only the real-time run type takes the speed
    Env.Run().SetSpeedSlider(16);
    // The fourth root of 16000 is about 11.25, hence 11.
    EXPECT_EQ(Env.Run().SliderPosition(), 11); // the fourth root of 16000, rounded
    Env.Run().SetSynchro(false, 99); // the slider run type keeps its speed
    // The speed comes from the rounded slider position, not from the 16 asked for: 11 to the
    // fourth power is 14641, divided by 1000.
    EXPECT_DOUBLE_EQ(Env.Run().SpeedFactor(), 14.641);
}

TEST_F(HeadlessEnvironment, DialogsAndWindowsGiveTheirDefaults) {
    // Starts at 5 so that the -1 written for a cancelled selection is visible.
    int choice = 5;
    EXPECT_EQ(Env.SelectAtom(nullptr, nullptr, choice, "", 2), nullptr);
    EXPECT_EQ(choice, -1);
    EXPECT_EQ(Env.Layers().ShowModal(), 0);
    EXPECT_EQ(Env.ShowPopupMenu(0, 0, "a/b"), -1);
    EXPECT_FALSE(Env.TableEdit().Visible());
    EXPECT_FALSE(Env.WindowPlacement(TSystemWindow::Clock).has_value());
    EXPECT_EQ(Env.GetStatusProgress(), 0);
    EXPECT_EQ(Env.ModelTree().SelectedAtom(), kTreeAtomWhenNothingSelected);
}

TEST_F(HeadlessEnvironment, DebugNodeInfoIsAttachedToTheRoot) {
    TScriptNode root, child, unlinked;
    root.Flags = kNodeLinked;
    child.Flags = kNodeLinked;
    child.Parent = &root;
    // Asking for the child climbs to its root, creates the record there and flags the root. The
    // root owns it, so info is valid only while root lives.
    TDebugNodeInfo* info = Env.GetDebugNodeInfo(&child);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info, root.DebugInfo.get());
    EXPECT_TRUE(root.Flags & kNodeDebugRecord);
    EXPECT_EQ(Env.GetDebugNodeInfo(&root), info);
    // A node without kNodeLinked gets no record.
    EXPECT_EQ(Env.GetDebugNodeInfo(&unlinked), nullptr);
}

TEST_F(HeadlessEnvironment, WordProfilerCountsByWord) {
    TScriptNode call, number;
    call.FunctionId = 17;
    number.Flags = kNodeNumber;
    TWordProfileList& words = Env.Debugger().WordProfiler();
    words.CountWord(call);
    // Adding ticks also counts a call, so together with CountWord the word reaches 2 calls and 40
    // ticks.
    AddWordTicks(40, call, words);
    words.CountWord(number);
    EXPECT_EQ(words.Counts().at(17).Calls, 2u);
    EXPECT_EQ(words.Counts().at(17).Ticks, 40u);
    // Number nodes share one reserved entry instead of being counted by function id.
    EXPECT_EQ(words.Counts().at(TWordProfileList::kNumberWord).Calls, 1u);
}

TEST_F(HeadlessEnvironment, ReportListsAndGrid) {
    TCustomStatisticsGroup& group = Env.Reports().CustomStatistics().Add("Queues");
    group.AddStatistic("Length");
    EXPECT_EQ(group.AddSubStatistic("Length", "Mean", "2.5"), TCustomStatisticsGroup::TSubResult::Added);
    // A sub-statistic needs its statistic to exist; it is not created on the way, and the result
    // code says so.
    EXPECT_EQ(group.AddSubStatistic("Missing", "Mean", "1"), TCustomStatisticsGroup::TSubResult::NoStatistic);
    EXPECT_EQ(Env.Reports().CustomStatistics().Find("Queues")->Statistics[0].Subs[0].Value, "2.5");
    EXPECT_EQ(Env.Reports().Graphs().Find("none"), nullptr);

    TStringGrid& grid = Env.TableEdit().Grid();
    grid.SetSize(2, 2);
    grid.Cell(1, 1) = "x";
    // Resizing takes rows first, then columns, and keeps the cells that still fit.
    grid.SetSize(3, 4);
    EXPECT_EQ(grid.Cell(1, 1), "x");
    EXPECT_EQ(grid.ColCount(), 4);
}

} // namespace
} // namespace kq

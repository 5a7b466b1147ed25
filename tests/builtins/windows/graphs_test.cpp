/*
 * Runs the graph builtins from scripts and compares the chart forms they fill with the expected
 * points, titles and messages. Series and point values come from script expressions that are
 * evaluated again for each point, with gs and gp holding the current numbers. GraphID selects the
 * graph that later calls work on, and Charts().Form finds a form by that graph number. The last
 * test carries charts through their files and back.
 */
#include <gtest/gtest.h>

#include "tests/builtins/result_builtins_fixture.h"

namespace kq {
namespace {

using GraphBuiltinsTest = ResultBuiltinsTest;

TEST_F(GraphBuiltinsTest, SetGraphDataFillsSeriesByGsAndGp) {
    // The value expression is evaluated per point, so gp * 10 gives 10, 20 and 30 in both series.
    Run("SetGraphData(2, 3, gp * 10, [])");
    TChartForm& form = *Charts().Form(0);
    ASSERT_EQ(form.SeriesCount(), 2);
    EXPECT_EQ(form.Series[1]->Title, "Serie 2");
    for (int s = 1; s <= 2; ++s)
        for (int p = 1; p <= 3; ++p)
            EXPECT_EQ(form.GetPointValue(s, p), p * 10);
    // The counters keep the values they had when the loops ended: gp is back at 1 for a series
    // that is not filled, and gs stands one past the last, 2 + 1 = 3.
    EXPECT_EQ(Number("gs"), 3);
    EXPECT_EQ(Number("gp"), 1);
    EXPECT_TRUE(form.FDynamic);
    EXPECT_EQ(form.FPointLimit, 3);
    // Zero series empties the chart even though five points are asked for.
    Run("SetGraphData(0, 5, 1, [])");
    EXPECT_EQ(form.SeriesCount(), 0);
}

TEST_F(GraphBuiltinsTest, SetGraphDataWithXValues) {
    // When a fifth parameter is given, the third supplies X and the fifth Y. For gp = 3 that makes
    // X = 3 * 2 = 6 and Y = 4 - 3 = 1.
    Run("SetGraphData(1, 3, gp * 2, [p], 4 - gp)");
    const TChartSeries& s = *Charts().Form(0)->Series[0];
    ASSERT_EQ(s.Count(), 3);
    EXPECT_EQ(s.Points[2].X, 6);
    EXPECT_EQ(s.Points[2].Y, 1);
    EXPECT_EQ(s.Points[2].Label, "p");
}

TEST_F(GraphBuiltinsTest, GraphIdMakesAWindowAndKeepsTheCurrentGraph) {
    EXPECT_EQ(Number("GraphID"), 0);
    EXPECT_EQ(Number("GraphID(5)"), 5);
    // Graph 0 already has the form at index 0, so the new window for graph 5 lands at index 1: a
    // graph's number and its index differ.
    EXPECT_EQ(Charts().IndexOfGraph(5), 1);
    EXPECT_EQ(Number("GraphID"), 5);
    EXPECT_EQ(CurrentGraph(), 5);
}

TEST_F(GraphBuiltinsTest, SinglePointsAndTheirNumbers) {
    Run("SetSinglePoint(1, 3, 7, [x])");
    TChartForm& form = *Charts().Form(0);
    ASSERT_EQ(form.SeriesCount(), 1);
    // Point 3 is set in an empty chart, so the series has to grow to reach it; point 2, which was
    // given no value, reads as 0.
    EXPECT_EQ(Number("GetSinglePoint(1, 3)"), 7);
    EXPECT_EQ(Number("GetSinglePoint(1, 2)"), 0);
    // gs and gp now name the point touched last, which is the read of series 1, point 2 just
    // above.
    EXPECT_EQ(Number("gs"), 1);
    EXPECT_EQ(Number("gp"), 2);
    Run("SetSingleXPoint(1, 3, 10)");
    EXPECT_EQ(form.Series[0]->Points[2].X, 10);
    Run("SetSeriesName(1, [Queue])");
    EXPECT_EQ(form.Series[0]->Title, "Queue");
    Run("SetGraphYAxis(-1, 5)");
    EXPECT_EQ(form.VerticalRange(true).Maximum, 5);
    Run("SetGraphTitles([Title], [Bottom], [Left])");
    EXPECT_EQ(form.BottomTitle.Text, "Bottom");
    Run("SetGraphType(2)");
    EXPECT_EQ(form.FKind, kChartBar);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(GraphBuiltinsTest, SetGraphDynamicKeepsTheNewestPoints) {
    // Each point's value is its own number, which shows what gets dropped: of 150 points the limit
    // of 100 removes the oldest 50, so point 1 now holds 51.
    Run("SetGraphData(1, 150, gp, [])");
    Run("SetGraphDynamic(100)");
    TChartForm& form = *Charts().Form(0);
    EXPECT_EQ(form.Series[0]->Count(), 100);
    EXPECT_EQ(form.GetPointValue(1, 1), 51);
    Run("SetGraphDynamic(0)");
    EXPECT_FALSE(form.FDynamic);
}

TEST_F(GraphBuiltinsTest, InitGraphClearsAndEvaluatesItsParameters) {
    Run("SetGraphData(1, 2, 1, [])");
    // The parameter is evaluated for its side effect: the assignment to v must happen although the
    // graph ends up empty.
    Run("InitGraph(Set(v, 4))");
    EXPECT_EQ(Charts().Form(0)->SeriesCount(), 0);
    EXPECT_EQ(Number("v"), 4);
}

TEST_F(GraphBuiltinsTest, FailedFileOperationsAreReported) {
    Run("SaveGraph([" + sandbox.PathOf("no/folder/g.chf") + "])");
    Run("OpenGraph([" + sandbox.PathOf("missing.chf") + "])");
    Run("PrintGraph");
    const std::vector<std::string> errors = TakeErrors();
    // Stops here if a message is absent, because the checks below index the vector. The messages
    // come in the order of the calls.
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_EQ(errors[0], "Error saving graph data.");
    EXPECT_EQ(errors[1], "Error opening graph.");
    EXPECT_EQ(errors[2], "Error printing graph.");
}

// A model fills a line chart, a pie and a Gantt chart, saves both files and reads them back into
// new windows.
TEST_F(GraphBuiltinsTest, ScriptFilledChartsComeBackFromTheirFiles) {
    const std::string line = sandbox.PathOf("line.chf"), pie = sandbox.PathOf("pie.chf");
    const std::string gantt = sandbox.PathOf("plan.gcf");
    Run("Do(GraphID(1), SetGraphData(1, 20, Sqr(gp), []), SaveGraph([" + line + "]))");
    Run("Do(GraphID(2), SetGraphType(5), SetSinglePoint(1, 1, 30, [A]), SetSinglePoint(1, 2, 70, [B]), "
        "SaveGraph([" +
        pie + "]))");
    Run("Do(GanttAddActivity([Cut]), GanttAddActivity([Weld]), GanttAddSequence([Order 1]), "
        "GanttAddJob(1, 0, 4, 1, [j1]), GanttAddJob(1, 4, 9, 2, [j2]), GanttSave([" +
        gantt + "]))");
    ASSERT_TRUE(TakeErrors().empty());

    // Loading into graphs 11 and 12 leaves 1 and 2 open, so the loaded points can be compared with
    // the originals.
    Run("Do(GraphID(11), OpenGraph([" + line + "]), GraphID(12), OpenGraph([" + pie + "]))");
    ASSERT_TRUE(TakeErrors().empty());
    for (int p = 1; p <= 20; ++p)
        EXPECT_EQ(Charts().Form(11)->GetPointValue(1, p), Charts().Form(1)->GetPointValue(1, p));
    EXPECT_EQ(Charts().Form(12)->FKind, kChartPie);
    EXPECT_EQ(Charts().Form(12)->GetPointValue(1, 2), 70);

    // The chart is cleared before loading, so the answers below have to come from the file. Job 2
    // ran from 4 to 9, and its label j2 is found as J2.
    Run("Do(GanttClear, GanttLoad([" + gantt + "]))");
    EXPECT_EQ(Number("GanttJobEnd(1, 2)"), 9);
    EXPECT_EQ(Number("GanttFindJob([J2])"), 2);
}

} // namespace
} // namespace kq

/*
 * Drives the Gantt script builtins through Run and checks the chart model behind Gantt() as well
 * as the values scripts read back. Scripts count sequences and jobs from 1, while the model's
 * vectors count from 0, so GanttJobStart(1, 1) and Sequences[0].Jobs[0] mean the same job.
 */
#include <gtest/gtest.h>

#include "builtins/gantt.h"
#include "kernel/settings/preferences_routines.h"
#include "tests/builtins/result_builtins_fixture.h"

namespace kq {
namespace {

class GanttBuiltinsTest : public ResultBuiltinsTest {
protected:
    // The base set-up has to come first, since Run works on the state it prepares. Tests then
    // start with two activities and two sequences but no jobs.
    void SetUp() override {
        ResultBuiltinsTest::SetUp();
        Run("Do(GanttAddActivity([Drill]), GanttAddActivity([Mill]), GanttAddSequence([M1]), "
            "GanttAddSequence([M2]))");
    }
};

TEST_F(GanttBuiltinsTest, AddJobRoundsTimesAndTakesAnOptionalLabel) {
    Run("GanttAddJob(1, 2.6, 7.4, 1)");
    // 2.6 rounds up to 3 and 7.4 down to 7. Job 2 was not added, and asking for its start gives 0.
    EXPECT_EQ(Number("GanttJobStart(1, 1)"), 3);
    EXPECT_EQ(Number("GanttJobEnd(1, 1)"), 7);
    EXPECT_EQ(Gantt().Sequences[0].Jobs[0].Label, "");
    EXPECT_EQ(Gantt().Sequences[0].Jobs[0].Y, 0);
    EXPECT_EQ(Number("GanttJobStart(1, 2)"), 0);
}

TEST_F(GanttBuiltinsTest, FindingJobsAndSequences) {
    Run("Do(GanttAddJob(1, 0, 5, 1, [x]), GanttAddJob(2, 0, 5, 2, [x]), GanttAddJob(2, 6, 9, 2, [y]))");
    // Job labels and sequence names match without regard to case. The result is the job's place
    // within its own sequence, so y, the second job of M2, gives 2.
    EXPECT_EQ(Number("GanttFindJob([X])"), 1);
    EXPECT_EQ(Number("GanttFindJob([y], 2)"), 2);
    EXPECT_EQ(Number("GanttFindJob([y], 1)"), 0);
    EXPECT_EQ(Number("GanttFindSeqByJob([Y])"), 2);
    EXPECT_EQ(Number("GanttFindSequence([m2])"), 2);
}

TEST_F(GanttBuiltinsTest, Colours) {
    Run("GanttAddJob(1, 0, 5, 1, [x])");
    EXPECT_EQ(Number("GanttJobColor(1, 1)"), ChartPaletteColor(0));
    // With a colour given, GanttJobColor returns 0 and the new colour shows on the next read,
    // whereas GanttSeqColor returns the colour it has just set.
    EXPECT_EQ(Number("GanttJobColor(1, 1, 255)"), 0);
    EXPECT_EQ(Number("GanttJobColor(1, 1)"), 255);
    EXPECT_EQ(Number("GanttSeqColor(2, 65280)"), 65280);
    EXPECT_EQ(Number("GanttSeqColor(2)"), 65280);
}

TEST_F(GanttBuiltinsTest, LabelsLegendAndScript) {
    Run("GanttLabels([Plan], [Seconds], [Machines], [Orders])");
    EXPECT_EQ(Gantt().Title, "Plan");
    EXPECT_EQ(Gantt().FSequenceTitle, "Orders");
    Run("GanttLegVisible(0)");
    EXPECT_FALSE(Gantt().LegendVisible);
    Run("GanttSeqLegVisible(2, 0)");
    EXPECT_FALSE(Gantt().Sequences[1].InLegend);
    Run("GanttJobChangeScript([Set(v, GanttChangedJob * 10 + GanttChangedSeq)])");
    // The model passes zero-based sequence and job, the script sees them one-based: job 2 becomes
    // 3 and sequence 1 becomes 2, so v is 3 * 10 + 2 = 32.
    Gantt().NotifyJobChanged(1, 2);
    EXPECT_EQ(Number("v"), 32);
    EXPECT_EQ(Number("GanttChangedSeq"), 2);
}

TEST_F(GanttBuiltinsTest, ClearShowAndWindow) {
    Run("GanttAddJob(1, 0, 5, 1)");
    Run("GanttClear");
    EXPECT_EQ(Gantt().SequenceCount(), 0);
    Run("GanttShow(0)");
    Run("GanttShow");
    EXPECT_EQ(Number("GanttWindow"), kGanttWindowReference) << "the window's reference number";
    EXPECT_EQ(gPrintTarget.Flag, 1);
    EXPECT_EQ(Number("GanttLoad"), 0); // the open dialog is cancelled
}

} // namespace
} // namespace kq

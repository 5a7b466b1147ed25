/*
 * Tests the Gantt chart through a host that has no window: jobs and their links, colours, the
 * swapped view, axes and zoom, texts, the file format and mouse drags. Jobs are added to
 * sequences, and swapping mirrors them into one series per activity. The chart's adding, finding
 * and getting methods number things from 1 and return 0 for failure, while its public arrays,
 * JobHint, NotifyJobChanged and the drag class count from 0. Several tests set public fields
 * directly and then call the method that applies them. Each test starts from a newly reset chart.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "kernel/base/lang_texts.h"
#include "kernel/documents/gantt_chart.h"
#include "kernel/documents/gantt_drag.h"
#include "kernel/documents/gantt_file.h"

namespace kq {
namespace {

// Stands in for the window and keeps what the tests ask about: the warnings in the order given and
// the ranges from which each animated zoom started.
class NoGanttWindow : public TGanttHost {
public:
    void Show() override {}
    bool Visible() const override { return false; }
    void Hide() override {}
    // No name means that the user cancelled the dialog, which is how DoSave comes to fail below.
    std::optional<std::string> AskFileName(bool) override { return std::nullopt; }
    void Warning(const std::string& text) override { Warnings.push_back(text); }
    TWindowHandle Handle() const override { return 0; }
    void Changed() override {}
    void AnimateZoom(const TGanttRanges& from) override { Animations.push_back(from); }
    std::vector<std::string> Warnings;
    std::vector<TGanttRanges> Animations; // where each animated zoom started
};

void ExpectRanges(const TGanttRanges& actual, const TGanttRanges& expected) {
    // A tolerance is needed because values such as 15 / 1.05 have no exact binary form.
    EXPECT_NEAR(actual.TimeMin, expected.TimeMin, 1e-9);
    EXPECT_NEAR(actual.TimeMax, expected.TimeMax, 1e-9);
    EXPECT_NEAR(actual.RowMin, expected.RowMin, 1e-9);
    EXPECT_NEAR(actual.RowMax, expected.RowMax, 1e-9);
}

class GanttTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
        // The chart member is constructed before SetUp runs, so before the language texts are
        // loaded. Resetting it here gives every test its starting state with the texts in place.
        chart.ResetAll();
    }
    // Two activities, two sequences: M1 with jobs 0-10 (Drill) and 20-30 (Mill), M2 with 10-15 (Drill).
    void Fill() {
        chart.AddActivity("Drill");
        chart.AddActivity("Mill");
        chart.AddSequence("M1");
        chart.AddSequence("M2");
        // The arguments are sequence, activity, start, end and name. Jobs "a" and "c" share
        // activity 1, which gives the swapped view a series with jobs from two sequences.
        chart.AddJob(1, 1, 0, 10, "a");
        chart.AddJob(1, 2, 20, 30, "b");
        chart.AddJob(2, 1, 10, 15, "c");
    }
    // Lists the successor index of each job in the series; the last job has -1.
    std::vector<double> NextTasks(const TGanttSeries& s) const {
        std::vector<double> next;
        for (const TGanttJob& j : s.Jobs)
            next.push_back(j.NextTask);
        return next;
    }
    NoGanttWindow host;
    // Declared after the host it refers to, so it is destroyed first.
    TGanttChart chart{host};
};

TEST_F(GanttTest, JobsAreAddedInStartOrderAndStayLinked) {
    Fill();
    // Activity 3 and sequence 0 do not exist. Both calls return 0 and add nothing, as the links
    // checked below show.
    EXPECT_EQ(chart.AddJob(1, 3, 0, 1, ""), 0);
    EXPECT_EQ(chart.AddJob(0, 1, 0, 1, ""), 0);
    // The start of 12 falls between 0 and 20, so the job becomes number 2 and the old second job
    // becomes number 3.
    EXPECT_EQ(chart.AddJob(1, 1, 12, 18, "middle"), 2);
    EXPECT_EQ(NextTasks(chart.Sequences[0]), (std::vector<double>{1, 2, -1}));
    EXPECT_EQ(chart.AddJob(1, 1, -5, -1, "first"), 1);
    EXPECT_EQ(NextTasks(chart.Sequences[0]), (std::vector<double>{1, 2, 3, -1}));
    // The job at -5 went in front and moved the others up by one, so 12 is now the start of job 3.
    // Numbers kept from before an insertion may therefore mean another job.
    EXPECT_EQ(chart.GetJobStart(1, 3), 12);
    EXPECT_EQ(chart.GetJobEnd(1, 4), 30);
    // A job that does not exist also gives 0, which cannot be told from a real start of 0.
    EXPECT_EQ(chart.GetJobStart(1, 5), 0);
}

TEST_F(GanttTest, FindingIgnoresLetterCase) {
    Fill();
    // The result is the job's number within its own sequence; the sequence itself comes from
    // FindSequenceOfJob.
    EXPECT_EQ(chart.FindJob("B"), 2);
    EXPECT_EQ(chart.FindSequenceOfJob("C"), 2);
    EXPECT_EQ(chart.FindJobInSequence("a", 1, 2), 0);
    EXPECT_EQ(chart.FindJobInSequence("a", 3, 1), 0);
    EXPECT_EQ(chart.FindSequence("m2", 1), 2);
    EXPECT_EQ(chart.FindSequence("m2", 0), 0);
    EXPECT_EQ(chart.FindJob("none"), 0);
}

TEST_F(GanttTest, ColoursOfJobsAndSequences) {
    Fill();
    EXPECT_EQ(chart.GetSequenceColor(1), ChartPaletteColor(0));
    EXPECT_EQ(chart.GetSequenceColor(2), ChartPaletteColor(1));
    chart.SetSequenceColor(1, 0x123456);
    // Job 2 has no colour of its own and shows that of its sequence. A colour set on the job
    // itself, as for job 1 below, takes precedence.
    EXPECT_EQ(chart.GetJobColor(1, 2), 0x123456);
    chart.SetJobColor(1, 1, 255);
    EXPECT_EQ(chart.GetJobColor(1, 1), 255);
    EXPECT_EQ(chart.GetJobColor(1, 9), 0);
    chart.SetJobColor(3, 1, 1); // out of range: nothing
}

// Sequences and activities take the palette by their index, white (the fifth) included.
TEST_F(GanttTest, SequencesAndActivitiesTakeEveryPaletteEntryInTurn) {
    constexpr std::int32_t kWhite = 0xFFFFFF, kGray = 0x808080, kFuchsia = 0xFF00FF;
    for (int i = 1; i <= 6; ++i) {
        chart.AddSequence("S" + std::to_string(i));
        chart.AddActivity("A" + std::to_string(i));
        // Job i lies on sequence i and activity i, so each sequence and each activity has exactly
        // one job.
        chart.AddJob(i, i, 0, 1, "");
    }
    EXPECT_EQ(chart.GetSequenceColor(5), kWhite);
    EXPECT_EQ(chart.GetJobColor(5, 1), kWhite);
    EXPECT_EQ(chart.GetSequenceColor(6), kGray);
    chart.SetSwapped(true);
    EXPECT_EQ(chart.FActivities[4].Color, kWhite);
    EXPECT_EQ(chart.FActivities[5].Color, kGray);
    // Sequences count through the palette on their own: the seventh takes the seventh entry
    // although six activities have taken colours as well.
    chart.AddSequence("S7");
    EXPECT_EQ(chart.GetSequenceColor(7), kFuchsia);
}

TEST_F(GanttTest, SwappingMirrorsJobsIntoActivitySeries) {
    // Without sequences and activities the request is ignored, not kept for later, so it has to be
    // made again after Fill.
    chart.SetSwapped(true);
    EXPECT_FALSE(chart.FSwapped); // nothing to swap yet
    Fill();
    chart.SetSwapped(true);
    ASSERT_TRUE(chart.FSwapped);
    ASSERT_EQ(chart.ActivitySeries.size(), 2u);
    // Drill holds job "a" of M1 and job "c" of M2 in start order. In an activity series Y is the
    // index of the sequence, so "c" has Y 1.
    const TGanttSeries& drill = chart.ActivitySeries[0];
    ASSERT_EQ(drill.Count(), 2);
    EXPECT_EQ(drill.Jobs[1].Y, 1); // sequence M2
    EXPECT_EQ(drill.Jobs[0].NextTask, 1);
    EXPECT_EQ(chart.FActivities[0].Color, ChartPaletteColor(0));
    EXPECT_TRUE(chart.FActivities[0].ColorSet);
    // An activity added while swapped gets its series, and its jobs show.
    chart.AddActivity("Paint");
    // While the chart is swapped, a new job goes into its sequence and also into the series of its
    // activity.
    chart.AddJob(2, 3, 40, 50, "p");
    ASSERT_EQ(chart.ActivitySeries.size(), 3u);
    EXPECT_EQ(chart.ActivitySeries[2].Count(), 1);
    // Forbidding the swap also ends one that is in force and drops the mirrored series.
    chart.SetAllowSwap(false);
    EXPECT_FALSE(chart.FSwapped);
    EXPECT_TRUE(chart.ActivitySeries.empty());
}

TEST_F(GanttTest, TheViewPortFollowsTheLatestEnd) {
    struct Case {
        bool allowSmaller;
        double width, minimum, maximum;
    };
    // The latest end is 30. A width of 20 shows 10 to 30. A width of 100 would start at -70, so
    // the minimum stops at 0 and the maximum is 100, or 30 where a smaller range is allowed.
    const Case cases[] = {{false, 100, 0, 100}, {true, 100, 0, 30}, {false, 20, 10, 30}};
    for (const Case& c : cases) {
        chart.ResetAll();
        Fill();
        // These are plain fields, so the axes follow them only once ApplyViewPort is called.
        chart.FViewPort.Horizontal = true;
        chart.FViewPort.Width = c.width;
        chart.FViewPort.AllowSmaller = c.allowSmaller;
        chart.ApplyViewPort();
        EXPECT_FALSE(chart.BottomAxis.Automatic);
        EXPECT_EQ(chart.BottomAxis.Minimum, c.minimum);
        EXPECT_EQ(chart.BottomAxis.Maximum, c.maximum);
    }
    chart.FViewPort.Vertical = true;
    // First counts from 1 and rows from 0, so 2 means row 1. Half a row of margin on either side
    // gives 0.5 to 1.5.
    chart.FViewPort.First = 2;
    chart.ApplyViewPort();
    EXPECT_EQ(chart.LeftAxis.Minimum, 0.5);
    EXPECT_EQ(chart.LeftAxis.Maximum, 1.5);
    // While the user's zoom holds, new jobs do not move the axes.
    chart.FUserZoomed = true;
    chart.AddJob(1, 1, 100, 200, "late");
    EXPECT_EQ(chart.BottomAxis.Maximum, 30);
    chart.UndoZoom();
    EXPECT_EQ(chart.BottomAxis.Maximum, 200);
}

TEST_F(GanttTest, AnAnimatedZoomGoesStraightToTheNewRangesInFiveSteps) {
    const TGanttRanges from{0, 100, -0.5, 1.5}, to{20, 60, 0, 1};
    // Each step covers a fifth of the way: the start goes from 0 to 20 by 4, the end from 100 to
    // 60 by 8 and the row limits by 0.1.
    const TGanttRanges steps[] = {{4, 92, -0.4, 1.4}, {8, 84, -0.3, 1.3}, {12, 76, -0.2, 1.2},
                                  {16, 68, -0.1, 1.1}, {20, 60, 0, 1}};
    for (int step = 1; step <= kGanttZoomSteps; ++step) {
        SCOPED_TRACE(step);
        ExpectRanges(GanttZoomStep(from, to, step), steps[step - 1]);
    }
    // The last step is compared exactly, without the tolerance, so an animation has to end on the
    // target itself and not a rounding error beside it.
    EXPECT_EQ(GanttZoomStep(from, to, kGanttZoomSteps), to);
}

// Zoom in and Zoom out turn animated zoom on, Reset zoom turns it off; a zoom, or the undoing of
// one, is animated from the ranges shown before it while it is on. Scrolls never are.
TEST_F(GanttTest, TheZoomCommandsTurnAnimatedZoomOnAndOff) {
    Fill();
    // The whole view runs from 0 to the latest end, 30, and half a row beyond rows 0 and 1.
    const TGanttRanges whole{0, 30, -0.5, 1.5}, zoomed{10, 20, 0, 1}, scrolled{5, 35, -0.5, 1.5};
    ExpectRanges(chart.ShownRanges(), whole);
    const std::function<void()> noZoom = [] {};
    const std::function<void()> zoom = [&] { chart.ZoomTo(zoomed); };
    // Zooming keeps the centre, here time 15 and row 0.5, and divides half the width: by 1.05 to
    // zoom in, giving about 0.71 to 29.29, and by 0.9 to zoom out, giving about -1.67 to 31.67.
    // Reset zoom turns the animation off before it restores the ranges, so it records no start
    // even when animation was on.
    const struct {
        const char* Command;
        bool AnimatedBefore;
        std::function<void()> Before, Run;
        bool Animated;
        TGanttRanges Shown;
        std::vector<TGanttRanges> Animations;
    } cases[] = {
        {"Zoom in", false, noZoom, [&] { chart.ZoomIn(); }, true,
         {15 - 15 / 1.05, 15 + 15 / 1.05, 0.5 - 1 / 1.05, 0.5 + 1 / 1.05}, {whole}},
        {"Zoom out", false, noZoom, [&] { chart.ZoomOut(); }, true,
         {15 - 15 / 0.9, 15 + 15 / 0.9, 0.5 - 1 / 0.9, 0.5 + 1 / 0.9}, {whole}},
        {"Reset zoom", true, zoom, [&] { chart.ResetZoom(); }, false, whole, {}},
        {"undo", true, zoom, [&] { chart.UndoZoom(); }, true, whole, {zoomed}},
        {"undo, animated zoom off", false, zoom, [&] { chart.UndoZoom(); }, false, whole, {}},
        {"undo of no zoom", true, noZoom, [&] { chart.UndoZoom(); }, true, whole, {}},
        {"scroll", true, noZoom, [&] { chart.ScrollTo(scrolled); }, true, scrolled, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Command);
        // Takes away the zoom left by the previous case, so that each case starts from the whole
        // view.
        chart.UndoZoom();
        chart.AnimatedZoom = c.AnimatedBefore;
        c.Before();
        // Cleared after the preparation, since a zoom made there is itself animated when the
        // setting is on. Only what the command does is counted.
        host.Animations.clear();
        c.Run();
        EXPECT_EQ(chart.AnimatedZoom, c.Animated);
        ExpectRanges(chart.ShownRanges(), c.Shown);
        ASSERT_EQ(host.Animations.size(), c.Animations.size());
        for (std::size_t i = 0; i < c.Animations.size(); ++i)
            ExpectRanges(host.Animations[i], c.Animations[i]);
    }
}

// A zoomed file comes back zoomed at once, whatever animated zoom is.
TEST_F(GanttTest, AZoomedFileLoadsWithoutAnimation) {
    Fill();
    chart.ZoomTo({10, 20, 0, 1});
    NoGanttWindow otherHost;
    TGanttChart loaded{otherHost};
    // Animation is on in a new chart, so the empty list below shows that loading goes around it
    // and not merely that it was off.
    ASSERT_TRUE(loaded.AnimatedZoom);
    ASSERT_TRUE(LoadGanttBytes(loaded, GanttFileBytes(chart)));
    ExpectRanges(loaded.ShownRanges(), {10, 20, 0, 1});
    EXPECT_TRUE(otherHost.Animations.empty());
    EXPECT_TRUE(loaded.AnimatedZoom);
}

TEST_F(GanttTest, ClearResetsSettings) {
    Fill();
    // Allowing jobs to move over others also allows blocked jobs to move, so one call sets two
    // flags and Clear must reset both.
    chart.SetAllowMoveOver(true);
    EXPECT_TRUE(chart.FAllowMoveBlocked);
    chart.SetShowNames(true);
    chart.Clear();
    EXPECT_FALSE(chart.FAllowMoveOver);
    EXPECT_FALSE(chart.FAllowMoveBlocked);
    EXPECT_FALSE(chart.FShowNames);
    EXPECT_EQ(chart.SequenceCount(), 0);
    EXPECT_EQ(chart.Title, GetLangText(6376));
    EXPECT_EQ(chart.FViewPort.First, 1);
    EXPECT_TRUE(chart.FViewPort.Margin);
}

TEST_F(GanttTest, AxisLabelsAndTimeFormats) {
    Fill();
    // The label is the text of a row index counted from 0. An index past the last activity, or
    // text that is not a number, gives an empty label.
    EXPECT_EQ(chart.LeftAxisLabel("1"), "Mill");
    EXPECT_EQ(chart.LeftAxisLabel("2"), "");
    EXPECT_EQ(chart.LeftAxisLabel("x"), "");
    struct Case {
        int format;
        std::string label, text;
    };
    // Time 0 is 30 December 1899, so 86400 seconds is the 31st. Format 1 counts hours beyond a
    // day: 90061 = 25 * 3600 + 60 + 1 gives 25:01:01. Format 4 uses the custom pattern set below.
    const Case cases[] = {
        {0, "1234567.5", "1,234,567.5"},
        {0, "-1000", "-1,000"},
        {1, "90061", "25:01:01"},
        {2, "86400", "31-12-99"},
        {3, "3661", "30-12-99 01:01:01"},
        {4, "0", "1899"},
        {0, "abc", ""},
    };
    chart.FCustomFormat = "yyyy";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        chart.SetTimeFormat(c.format);
        EXPECT_EQ(chart.BottomAxisLabel(c.label), c.text);
    }
}

TEST_F(GanttTest, HintNamesSeriesRowAndJob) {
    Fill();
    chart.AddJob(2, 2, 40, 50, "");
    // Both indexes count from 0, so this is the second job of M2. It has no name, so its ID
    // appears although IDs are switched off for the hint.
    const std::string hint = chart.JobHint(1, 1);
    EXPECT_EQ(hint, "Sequence: M2\r\n\r\nStart: 40\r\nEnd: 50\r\n\r\nActivity: Mill\r\n\r\nJob: (ID=2)");
    chart.FIDsInHint = true;
    EXPECT_NE(chart.JobHint(0, 0).find("M1 (ID=1)"), std::string::npos);
}

TEST_F(GanttTest, CopyData) {
    EXPECT_EQ(chart.DataText(), "");
    Fill();
    const std::string text = chart.DataText();
    // Every sequence takes four columns, and line n below the header holds the nth job of each
    // sequence.
    EXPECT_EQ(
        text.substr(0, text.find("\r\n")),
        "Start M1\tEnd M1\tActivity no. M1\tActivity M1\tStart M2\tEnd M2\tActivity no. M2\tActivity M2");
    EXPECT_NE(text.find("\r\n0\t10\t1\tDrill\t10\t15\t1\tDrill\r\n"), std::string::npos);
    // M2 has no second job, and the line simply ends after the cells of M1.
    EXPECT_NE(text.find("\r\n20\t30\t2\tMill\r\n"), std::string::npos);
}

TEST_F(GanttTest, JobChangesAreRecorded) {
    // The indexes count from 0 and are reported from 1. The chart has no jobs here, so the
    // recorded pair is not checked against existing ones.
    chart.NotifyJobChanged(1, 4);
    EXPECT_EQ(chart.ChangedSequence(), 2);
    EXPECT_EQ(chart.ChangedJob(), 5);
}

// --- File ---

TEST_F(GanttTest, FileRoundTripAndVersionZero) {
    Fill();
    chart.FActivities[1].ColorSet = true;
    chart.FActivities[1].Color = 0x00FF00;
    chart.FViewPort.Horizontal = true;
    chart.FViewPort.Width = 50;
    chart.SetLocked(true);
    chart.FAllowResize = true;
    chart.SetSwapped(true);
    const std::string bytes = GanttFileBytes(chart);
    NoGanttWindow otherHost;
    TGanttChart loaded{otherHost};
    ASSERT_TRUE(LoadGanttBytes(loaded, bytes));
    // Writing the loaded chart again and comparing the bytes checks every stored setting at once,
    // including those not named below.
    EXPECT_EQ(GanttFileBytes(loaded), bytes);
    EXPECT_TRUE(loaded.FSwapped);
    EXPECT_EQ(loaded.ActivitySeries.size(), 2u);
    EXPECT_TRUE(loaded.FLocked);
    EXPECT_EQ(loaded.FViewPort.Width, 50);
    EXPECT_EQ(loaded.GetJobEnd(1, 2), 30);

    // Version 0: no view-only byte, no move and resize bytes, no view port.
    std::string v0 = bytes;
    // Byte 10 holds the version. The erasures below depend on their order: offset 15 counts in the
    // string already shortened by one, so it means bytes 16 to 18 of the full file.
    v0[10] = 0;
    v0.erase(14, 1);              // view only
    v0.erase(15, 3);              // move blocked, move over, resize
    // The view port's 24 bytes stand just before the one-byte end mark, hence 25 from the end.
    v0.erase(v0.size() - 25, 24); // view port
    TGanttChart old{otherHost};
    ASSERT_TRUE(LoadGanttBytes(old, v0));
    EXPECT_EQ(old.SequenceCount(), 2);
    // The saved chart had resizing and the horizontal view port on, so the values here and below
    // are defaults and not leftovers from the file.
    EXPECT_FALSE(old.FAllowResize);
    EXPECT_EQ(old.FViewPort.First, 1);
    EXPECT_TRUE(old.FViewPort.Margin);
    EXPECT_FALSE(old.FViewPort.Horizontal);
}

TEST_F(GanttTest, OnlyColouredActivitiesCarryTheirColour) {
    chart.AddActivity("plain");
    const std::size_t plain = GanttFileBytes(chart).size();
    chart.FActivities[0].ColorSet = true;
    // The four extra bytes are the colour, written only if ColorSet is true. A reader has to check
    // that flag before it takes the colour, or everything after it shifts.
    EXPECT_EQ(GanttFileBytes(chart).size(), plain + 4);
}

TEST_F(GanttTest, BadFilesLeaveAnEmptyChart) {
    Fill();
    const std::string bytes = GanttFileBytes(chart);
    std::string version2 = bytes;
    version2[10] = 2;
    std::string header = bytes;
    header[7] = 9;
    // The four files have an unknown version, a changed header byte, one byte too many and one too
    // few. The file must end exactly where its contents do.
    for (const std::string& bad : {version2, header, bytes + "x", bytes.substr(0, bytes.size() - 1)}) {
        NoGanttWindow otherHost;
        TGanttChart target{otherHost};
        // The target starts with an activity and a lock, so the test also shows that a failed load
        // clears the old chart instead of keeping it.
        target.AddActivity("old");
        target.SetLocked(true);
        EXPECT_FALSE(LoadGanttBytes(target, bad));
        EXPECT_EQ(target.ActivityCount(), 0);
        EXPECT_FALSE(target.FLocked);
    }
    // Cuts the file at every length from empty to one byte short, so the reader meets its end
    // inside each field in turn.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        NoGanttWindow otherHost;
        TGanttChart target{otherHost};
        EXPECT_FALSE(LoadGanttBytes(target, bytes.substr(0, size))) << size;
    }
}

TEST_F(GanttTest, AViewOnlyFileLoadsLocked) {
    chart.SetViewOnly(true);
    NoGanttWindow otherHost;
    TGanttChart loaded{otherHost};
    ASSERT_TRUE(LoadGanttBytes(loaded, GanttFileBytes(chart)));
    EXPECT_TRUE(loaded.FViewOnly);
    EXPECT_TRUE(loaded.FLocked);
}

TEST_F(GanttTest, AZoomedChartWithoutSequencesReadsBack) {
    // The zoom is set through the fields, because the point is a zoomed file that holds no
    // sequence, job or activity.
    chart.Zoomed = chart.FUserZoomed = true;
    chart.BottomAxis = {false, 5, 25};
    NoGanttWindow otherHost;
    TGanttChart loaded{otherHost};
    ASSERT_TRUE(LoadGanttBytes(loaded, GanttFileBytes(chart)));
    EXPECT_TRUE(loaded.Zoomed);
    EXPECT_EQ(loaded.BottomAxis.Maximum, 25);
}

// A file's axis values are the ranges the axes show, also where an axis scales itself.
TEST_F(GanttTest, TheFileHoldsTheRangesOnScreen) {
    // They stand before the zoomed byte, the view port's 24 bytes and the end mark.
    auto savedAxes = [](const std::string& bytes) {
        std::array<double, 4> axes{};
        // From the end backwards stand 1 byte of end mark, 24 of view port, 1 zoomed byte and 32
        // bytes for four doubles, so the axes begin 58 bytes before the end. They are copied
        // because a double inside the string need not be aligned.
        std::memcpy(axes.data(), bytes.data() + bytes.size() - 1 - 24 - 1 - 32, sizeof axes);
        return axes;
    };
    // Every case starts with one job at 0 to 20 on one activity, which shows rows -0.5 to 0.5. A
    // second activity extends the rows to 1.5, and a job ending at 45 extends the time to 45.
    const struct {
        const char* Name;
        std::function<void(TGanttChart&)> Set;
        std::array<double, 4> Axes; // bottom minimum and maximum, left minimum and maximum
    } cases[] = {
        {"no view port", [](TGanttChart&) {}, {0, 20, -0.5, 0.5}},
        {"later jobs", [](TGanttChart& c) { c.AddJob(1, 1, 30, 45, ""); }, {0, 45, -0.5, 0.5}},
        {"horizontal view port",
         [](TGanttChart& c) {
             c.FViewPort.Horizontal = true;
             c.FViewPort.Width = 100;
             c.ApplyViewPort();
         },
         {0, 100, -0.5, 0.5}},
        {"left axis scaling itself",
         [](TGanttChart& c) {
             c.FViewPort.Margin = false;
             c.AddActivity("Paint");
         },
         {0, 20, -0.5, 1.5}},
        {"zoomed",
         [](TGanttChart& c) {
             // Both flags and both axes are set by hand, so the expected values are exactly these
             // four numbers.
             c.Zoomed = c.FUserZoomed = true;
             c.BottomAxis = {false, 5, 15};
             c.LeftAxis = {false, 0, 1};
         },
         {5, 15, 0, 1}},
    };
    for (const auto& c : cases) {
        chart.ResetAll();
        chart.AddActivity("Cut");
        chart.AddSequence("Order");
        chart.AddJob(1, 1, 0, 20, "");
        c.Set(chart);
        EXPECT_EQ(savedAxes(GanttFileBytes(chart)), c.Axes) << c.Name;
    }
}

TEST_F(GanttTest, FailedWritesAndReadsWarn) {
    EXPECT_FALSE(chart.DoSaveWithName("/nonexistent-folder/x.gcf"));
    EXPECT_FALSE(chart.DoOpenWithName("/nonexistent-folder/x.gcf"));
    // The folder does not exist, so each call fails and adds one warning. The order matters: text
    // 6380 is from saving and 6379 from opening.
    EXPECT_EQ(host.Warnings, (std::vector<std::string>{GetLangText(6380), GetLangText(6379)}));
    EXPECT_FALSE(chart.DoSave()); // the dialog was cancelled
}

// --- Dragging: one pixel per second ---

class GanttDragTest : public GanttTest {
protected:
    TGanttScreen Screen() const {
        // Pixels and seconds are the same number, so the x positions in the drag tests can be read
        // as times.
        return {[](int x) { return static_cast<double>(x); }, [](double t) { return static_cast<int>(t); }};
    }
    // One sequence whose jobs lie at 0-10, 20-30 and 40-50 on activity 1; sequence 2 has a job at
    // 60-70 on activity 1 as well.
    void Layout() {
        chart.AddActivity("A");
        chart.AddSequence("S1");
        chart.AddSequence("S2");
        chart.AddJob(1, 1, 0, 10, "");
        chart.AddJob(1, 1, 20, 30, "");
        chart.AddJob(1, 1, 40, 50, "");
        chart.AddJob(2, 1, 60, 70, "");
    }
    // Counts sequences and jobs from 0, unlike AddJob, which counts from 1.
    const TGanttJob& JobOf(int sequence, int job) const {
        return chart.Sequences[static_cast<std::size_t>(sequence)].Jobs[static_cast<std::size_t>(job)];
    }
};

TEST_F(GanttDragTest, BlockedMiddleJobsDoNotMove) {
    chart.AddActivity("A");
    chart.AddSequence("S");
    chart.AddJob(1, 1, 0, 12, "");
    chart.AddJob(1, 1, 10, 20, "");
    chart.AddJob(1, 1, 18, 30, "");
    // The middle job, 10 to 20, overlaps both the job ending at 12 and the one starting at 18, so
    // it has no room either way. The numbers after the chart are the part grabbed (1 the whole
    // job, 2 its start, 3 its end), the x position, the job and the series.
    EXPECT_FALSE(TClickGantt(chart, 1, 15, 1, 0, Screen()).FMovable);
    chart.SetAllowMoveBlocked(true);
    EXPECT_TRUE(TClickGantt(chart, 1, 15, 1, 0, Screen()).FMovable);
}

TEST_F(GanttDragTest, MovingRightNeverPassesTheSuccessor) {
    Layout();
    TClickGantt drag(chart, 1, 25, 1, 0, Screen());
    // The job is held 5 seconds after its start, and this distance is kept: 33 gives a start of 28
    // and an end of 38, still before the successor at 40.
    drag.DragTo(33);
    EXPECT_EQ(JobOf(0, 1).Start, 28);
    EXPECT_EQ(JobOf(0, 1).End, 38);
    EXPECT_TRUE(drag.FMoved);
    drag.DragTo(45); // a start of 40 would pass the successor: the job stays
    EXPECT_EQ(JobOf(0, 1).Start, 28);
}

TEST_F(GanttDragTest, MovingTheLastJobJumpsToAGapWideEnough) {
    Layout();
    TClickGantt drag(chart, 1, 45, 2, 0, Screen());
    // S2's job counts because it uses the same activity. A job 10 long starting at 56 would end at
    // 66, so it is put at 50 and ends at 60, exactly where the other begins.
    drag.DragTo(61); // start 56 would overlap the job of S2 at 60-70: it stops before it
    EXPECT_EQ(JobOf(0, 2).Start, 50);
    drag.DragTo(71); // start 66 lies on that job: it jumps behind it
    EXPECT_EQ(JobOf(0, 2).Start, 70);
    // Start and length fit freely here: 100 less the 5 seconds of the grab point gives 95. The
    // earlier stops did not change that distance.
    drag.DragTo(100);
    EXPECT_EQ(JobOf(0, 2).Start, 95);
}

TEST_F(GanttDragTest, MoveOverJobsAllowsAnyStartFromZero) {
    Layout();
    chart.SetAllowMoveOver(true);
    TClickGantt drag(chart, 1, 65, 0, 1, Screen());
    // A start of 3 overlaps the job at 0 to 10 of S1 on the same activity, which is allowed in
    // this mode. The drag to -50 would give -55, and the start stops at 0.
    drag.DragTo(8);
    EXPECT_EQ(JobOf(1, 0).Start, 3);
    drag.DragTo(-50);
    EXPECT_EQ(JobOf(1, 0).Start, 0);
}

TEST_F(GanttDragTest, EdgesStopAtTheOtherEdge) {
    Layout();
    chart.FAllowResize = true;
    TClickGantt start(chart, 2, 20, 1, 0, Screen());
    // The start edge would land at 35, beyond the end at 30, so it stops there and leaves a job of
    // length zero, not a reversed one.
    start.DragTo(35);
    EXPECT_EQ(JobOf(0, 1).Start, 30);
    EXPECT_EQ(JobOf(0, 1).End, 30);
    TClickGantt end(chart, 3, 10, 0, 0, Screen());
    end.DragTo(-20);
    EXPECT_EQ(JobOf(0, 0).End, JobOf(0, 0).Start);
}

// A drag under way goes on while a script adds sequences (in either view), opening a file ends it
// as a release does (the moved job is notified), and clearing the chart drops it.
TEST_F(GanttDragTest, ADragUnderWayOutlivesNewSequencesAndEndsWithTheChart) {
    for (const bool swapped : {false, true}) {
        SCOPED_TRACE(swapped ? "swapped" : "normal");
        chart.ResetAll();
        Layout();
        // Saved before the swap, so loading it brings back the normal view whichever case is
        // running.
        const std::string file = GanttFileBytes(chart);
        chart.SetSwapped(swapped);
        // The job at 20-30: job 1 of sequence 1, or of the activity series after the two sequences.
        chart.FDrag = std::make_unique<TClickGantt>(chart, 1, 25, 1, swapped ? 2 : 0, Screen());
        // Forty more sequences make a growing container move its elements, and they also shift the
        // number of the activity series, which was 2 after two sequences. The drag must therefore
        // keep hold of its job by neither an address nor that number.
        for (int i = 0; i < 40; ++i)
            chart.AddSequence("more");
        chart.FDrag->DragTo(27);
        // A move from 25 to 27 takes the start from 20 to 22. In the swapped view the job is found
        // in the activity series, where it is also second in start order.
        EXPECT_EQ((swapped ? chart.ActivitySeries : chart.Sequences)[0].Jobs[1].Start, 22);
        ASSERT_TRUE(LoadGanttBytes(chart, file));
        EXPECT_EQ(chart.FDrag, nullptr);
        // In both views the change is reported as sequence 1, job 2, even though the swapped drag
        // began in an activity series.
        EXPECT_EQ(chart.ChangedSequence(), 1);
        EXPECT_EQ(chart.ChangedJob(), 2);
        chart.FDrag = std::make_unique<TClickGantt>(chart, 1, 25, 1, 0, Screen());
        chart.Clear();
        EXPECT_EQ(chart.FDrag, nullptr);
    }
}

TEST_F(GanttDragTest, NoMouseMoveNoChangeAndLockedChartsStayPut) {
    Layout();
    TClickGantt still(chart, 1, 25, 1, 0, Screen());
    // The mouse is back at the point where it grabbed the job, so the shift is 0 and the job does
    // not count as moved.
    still.DragTo(25);
    EXPECT_FALSE(still.FMoved);
    chart.SetLocked(true);
    // A drag can still be created on a locked chart, but dragging then leaves the job at 20.
    TClickGantt locked(chart, 1, 25, 1, 0, Screen());
    locked.DragTo(28);
    EXPECT_EQ(JobOf(0, 1).Start, 20);
}

} // namespace
} // namespace kq

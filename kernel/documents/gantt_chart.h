#pragma once
// The data of the Gantt chart window (gGanttChart): activities (the rows), sequences (coloured
// series of job bars), the swapped view in which activities become the series, the view port, the
// display settings and the editing permissions. The window only shows it; what needs a screen
// (showing, file dialogs, warning boxes) goes to a TGanttHost.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/documents/chart_form.h"
#include "kernel/services/environment_services.h"

namespace kq {

constexpr double kNoUpperBound = 1e308;

struct TGanttJob {
    double Start = 0, End = 0;
    int Y = 0; // the row: activity index (sequence index in an activity series), 0-based
    std::string Label;
    std::int32_t Color = kChartDefaultColor;
    double NextTask = -1; // value index of the job the connecting line goes to
};

struct TGanttSeries {
    std::string Title;
    std::int32_t Color = kChartDefaultColor;
    bool InLegend = true;
    std::vector<TGanttJob> Jobs; // in start order
    int Count() const { return static_cast<int>(Jobs.size()); }
    // Inserts at its place by start (after jobs of equal start); its value index.
    int Insert(const TGanttJob& job);
    // Job i goes on to job i + 1.
    void ChainJobs();
};

struct TGanttActivity {
    std::string Name;
    std::int32_t Color = kChartDefaultColor;
    bool ColorSet = false;
};

struct TGanttViewPort {
    bool Horizontal = false, Vertical = false, AllowSmaller = false, Margin = true;
    double Width = 0;
    std::int32_t First = 1, Last = 0;
};

struct TGanttAxis {
    bool Automatic = true;
    double Minimum = 0, Maximum = 0;
};

// What the axes show: times along the bottom axis, rows down the left one.
struct TGanttRanges {
    double TimeMin = 0, TimeMax = 1, RowMin = -0.5, RowMax = 0.5;
    bool operator==(const TGanttRanges&) const = default;
};

// An animated zoom goes from the ranges shown to the new ones in this many steps.
inline constexpr int kGanttZoomSteps = 5;
// The ranges of step Step (1 to kGanttZoomSteps) on the straight way from From to To; the last
// step is To.
TGanttRanges GanttZoomStep(const TGanttRanges& from, const TGanttRanges& to, int step);

class TGanttHost {
public:
    virtual ~TGanttHost() = default;
    virtual void Show() = 0;
    virtual bool Visible() const = 0;
    virtual void Hide() = 0;
    // A file name from a save or open dialog; nothing when cancelled.
    virtual std::optional<std::string> AskFileName(bool save) = 0;
    virtual void Warning(const std::string& text) = 0;
    virtual TWindowHandle Handle() const = 0;
    virtual void Changed() = 0;
    // A zoom, or the undoing of one, with animated zoom on: the window shows the way from From to
    // the ranges shown now in steps. Nothing where no window shows the chart.
    virtual void AnimateZoom(const TGanttRanges& /*from*/) {}
    // The chart drawn as on the window; none where there is no window to draw it.
    virtual std::unique_ptr<TBitmap> ChartPicture() { return nullptr; }
};

class TClickGantt;

class TGanttChart : public GanttChart {
public:
    explicit TGanttChart(TGanttHost& host);
    ~TGanttChart() override;

    // GanttChart
    void ShowChart() override { Host_.Show(); }
    bool Visible() const override { return Host_.Visible(); }
    void Hide() override { Host_.Hide(); }
    void Clear() override { ResetAll(); }
    bool DoOpen() override;
    bool DoOpenWithName(const std::string& fileName) override;
    bool DoSave() override;
    bool DoSaveWithName(const std::string& fileName) override;
    int AddActivity(const std::string& name) override;
    int AddSequence(const std::string& name) override;
    int AddJob(int sequence, int activity, int start, int end, const std::string& label) override {
        return AddJobAt(sequence, activity, start, end, label);
    }
    void SetLabels(const std::string& title, const std::string& bottomTitle,
                   const std::string& activityAxisTitle, const std::string& sequenceAxisTitle) override;
    int FindJob(const std::string& label) override;
    int FindJobInSequence(const std::string& label, int sequence, int firstJob) override;
    int FindSequenceOfJob(const std::string& label) override;
    int FindSequence(const std::string& title, int firstSequence) override;
    std::int32_t GetJobColor(int sequence, int job) override;
    void SetJobColor(int sequence, int job, std::int32_t color) override;
    std::int32_t GetSequenceColor(int sequence) override;
    void SetSequenceColor(int sequence, std::int32_t color) override;
    void SetLegendVisible(bool visible) override;
    void SetSequenceInLegend(int sequence, bool show) override;
    double GetJobStart(int sequence, int job) override;
    double GetJobEnd(int sequence, int job) override;
    int ChangedJob() const override { return FChangedJob; }
    int ChangedSequence() const override { return FChangedSequence; }
    void SetJobChangeScript(const std::string& script) override { FJobChangeScript = script; }
    std::string JobChangeScript() const override { return FJobChangeScript; }
    TWindowHandle WindowHandle() const override { return Host_.Handle(); }
    std::unique_ptr<TBitmap> ChartPicture() override { return Host_.ChartPicture(); }

    int AddJobAt(int sequence, int activity, double start, double end, const std::string& label);
    int SequenceCount() const { return static_cast<int>(Sequences.size()); }
    int ActivityCount() const { return static_cast<int>(FActivities.size()); }
    // The series at a position of the chart's list: sequences first, then the activity series.
    TGanttSeries* SeriesAt(int position);
    int SeriesCountShown() const { return FSwapped ? ActivityCount() : SequenceCount(); }

    void ResetAll();
    void ResetViewPort();
    void ApplyViewPort();
    // The ranges the axes show: an axis that scales itself spans the jobs shown (a second at
    // least) or the rows.
    TGanttRanges ShownRanges() const;
    // The user's zoom or scroll holds the axes (FUserZoomed) until the zoom is undone. A zoom and
    // the undoing of one are animated while AnimatedZoom is on; a scroll never is.
    void ZoomTo(const TGanttRanges& ranges);
    // Zooms about the centre: 105 shows 100/105 of each range, 90 shows 100/90 of it.
    void ZoomPercent(double percent);
    void ScrollTo(const TGanttRanges& ranges);
    void UndoZoom();
    // The zoom commands: Zoom in and Zoom out turn animated zoom on, Reset zoom turns it off.
    void ZoomIn();
    void ZoomOut();
    void ResetZoom();
    void SetSwapped(bool swapped);
    void SetAllowSwap(bool allow);
    void SetLocked(bool locked) {
        FLocked = locked;
        Changed();
    }
    void SetAllowMoveBlocked(bool allow) { FAllowMoveBlocked = allow || FAllowMoveOver; }
    void SetAllowMoveOver(bool allow);
    void SetViewOnly(bool viewOnly);
    void SetShowNames(bool show) {
        FShowNames = show;
        Changed();
    }
    void SetShowConnections(bool show) {
        FShowConnections = show;
        Changed();
    }
    void SetTimeFormat(int format) {
        FTimeFormat = static_cast<std::uint8_t>(format);
        Changed();
    }
    bool SwapEnabled() const { return FAllowSwap && !Sequences.empty() && !FActivities.empty(); }
    // After a drag: FChangedJob and FChangedSequence, then the job-change script.
    void NotifyJobChanged(int seriesPosition, int jobIndex);
    // Ends the drag under way (FDrag) as a left release does: a job that moved is notified.
    void EndDrag();
    // The latest job end after jobs were moved.
    void RecomputeLatestEnd();

    // The axis labels: a row number and a time in seconds.
    std::string LeftAxisLabel(const std::string& text) const;
    std::string BottomAxisLabel(const std::string& text) const;
    std::string FormatTime(double seconds) const;
    // The hint of the job under the mouse (Part of the window's commands); "??" when a time fails.
    std::string JobHint(int seriesPosition, int jobIndex) const;
    // Copy data: per sequence start, end, activity number and activity name columns.
    std::string DataText() const;
    void Changed() { Host_.Changed(); }

    std::vector<TGanttActivity> FActivities;
    std::vector<TGanttSeries> Sequences;
    std::vector<TGanttSeries> ActivitySeries; // the swapped view
    std::string Title, BottomTitle;
    bool LegendVisible = true;
    bool FAllowSwap = true, FSwapped = false, FLocked = false, FBusy = false;
    std::uint8_t FTimeFormat = 0;
    bool FIDsInHint = false, FShowConnections = false, FShowNames = false;
    bool FAllowMoveBlocked = false, FAllowMoveOver = false, FAllowResize = false, FViewOnly = false;
    bool FUserZoomed = false;
    std::string FActivityTitle, FSequenceTitle;
    std::string FCustomFormat = "d-m-yy";
    std::string FJobChangeScript;
    int FChangedJob = 0, FChangedSequence = 0;
    TGanttViewPort FViewPort;
    std::unique_ptr<TClickGantt> FDrag; // the drag under way, from the left press on a job to the release
    TGanttAxis BottomAxis, LeftAxis;
    bool Zoomed = false;
    // Zooms and their undoing go in kGanttZoomSteps steps; left as it is by ResetAll.
    bool AnimatedZoom = true;

private:
    TGanttSeries* Sequence(int sequence);
    TGanttJob* Job(int sequence, int job);
    TGanttSeries NewActivitySeries(std::size_t activity);
    void MirrorJob(const TGanttJob& job, int sequenceIndex);
    void HoldAxes(const TGanttRanges& ranges);
    TGanttHost& Host_;
    double LatestEnd_ = 0;
};

} // namespace kq

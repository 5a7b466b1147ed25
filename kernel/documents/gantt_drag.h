#pragma once
// Moving a Gantt job along the time axis with the mouse, or dragging its start or end edge. A job
// keeps its place in its series (it never passes the job before or after it) and does not overlap
// the other jobs of its row in the other view, unless the chart's permissions allow it. One drag
// lives from the left press on a job to the left release.

#include <functional>

#include "kernel/documents/gantt_chart.h"

namespace kq {

// The chart's horizontal conversion between screen x and time.
struct TGanttScreen {
    std::function<double(int x)> XToTime;
    std::function<int(double time)> TimeToX;
};

class TClickGantt {
public:
    // HitMode: 1 the bar, 2 its start edge, 3 its end edge.
    TClickGantt(TGanttChart& chart, int hitMode, int pressX, int job, int seriesPosition,
                TGanttScreen screen);

    void DragTo(int x);
    void FindSlot(bool movingLeft, double x);

    // What the release reports: the series position and job index that changed. In the swapped
    // view they name the sequence and its job, so that the job-change built-ins name a sequence.
    int ChangedSeries() const;
    int ChangedJob() const;

    // The series of the pressed job and the jobs of its row in the other view (the sequence at FRow
    // in the swapped view, a series of the drag's own in the normal view), looked up anew at each use:
    // the chart's lists may grow meanwhile. Nullptr when the series is gone.
    TGanttSeries* Series();
    TGanttSeries* RowSeries();
    int FJob = 0;
    int FSeriesIndex = 0;
    int FRow = 0;
    int FRowJob = -1;
    int FMode = 0; // 0 move, -1 start edge, 1 end edge
    double FDuration = 0;
    int FGrabOffset = 0;
    int FLastX = 0;
    bool FMovable = false, FFits = false, FMoved = false;
    double FLower = 0, FUpper = kNoUpperBound;

private:
    void MoveRowCopy(const TGanttJob& job);
    TGanttChart& Chart_;
    TGanttScreen Screen_;
    TGanttSeries OwnRow_;
    // The pressed series by its place in its own list: sequences, or activity series (Swapped_).
    bool Swapped_ = false;
    int ListIndex_ = 0;
};

} // namespace kq

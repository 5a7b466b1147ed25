/*
 * Turns mouse positions into new start and end times for one pressed job. The constructor finds
 * the job both in its own series and in its row of the other view, and fixes its duration and grab
 * offset. Each DragTo converts x to a time, lets FindSlot set FLower, FUpper and FFits, and clamps
 * the job to those bounds. MoveRowCopy then carries the new times to the row, so that the next
 * FindSlot measures against the current position.
 */
#include "kernel/documents/gantt_drag.h"

#include <algorithm>
#include <cmath>

namespace kq {

// Positions count the sequences first and the activity series after them: with 3 sequences in the
// swapped view, position 5 gives ListIndex_ 2. The caller must pass a position and a job that
// exist.
TClickGantt::TClickGantt(TGanttChart& chart, int hitMode, int pressX, int job, int seriesPosition,
                         TGanttScreen screen)
    : FJob(job), FSeriesIndex(seriesPosition), Chart_(chart), Screen_(std::move(screen)), Swapped_(chart.FSwapped),
      ListIndex_(chart.FSwapped ? seriesPosition - chart.SequenceCount() : seriesPosition) {
    const TGanttSeries& series = *Series();
    FMode = hitMode == 2 ? -1 : hitMode == 3 ? 1 : 0;
    const TGanttJob& pressed = series.Jobs[static_cast<std::size_t>(job)];
    FRow = static_cast<int>(std::trunc(pressed.Y));
    const int rowY = ListIndex_;
    if (!chart.FSwapped)
        for (int s = 0; s < chart.SequenceCount(); ++s)
            for (const TGanttJob& j : chart.Sequences[static_cast<std::size_t>(s)].Jobs)
                if (j.Y == FRow) {
                    // Y of the copy becomes its sequence index, which the search below compares
                    // with rowY.
                    TGanttJob copy = j;
                    copy.Y = s;
                    OwnRow_.Insert(copy);
                }
    if (const TGanttSeries* row = RowSeries())
        for (int i = 0; i < row->Count(); ++i) {
            const TGanttJob& j = row->Jobs[static_cast<std::size_t>(i)];
            // Y tells apart jobs of different sequences that have equal times. Without a match
            // FRowJob stays -1 and MoveRowCopy does nothing.
            if (j.Start == pressed.Start && j.End == pressed.End && j.Y == rowY) {
                FRowJob = i;
                break;
            }
        }
    const int last = series.Count() - 1;
    if (job == 0 || job == last || chart.FAllowMoveBlocked) {
        FMovable = true;
    } else {
        // A job between two others is movable only if it overlaps neither, since FindSlot confines
        // it to the space between them.
        const TGanttJob& previous = series.Jobs[static_cast<std::size_t>(job - 1)];
        const TGanttJob& next = series.Jobs[static_cast<std::size_t>(job + 1)];
        FMovable = pressed.Start >= previous.End && next.Start >= pressed.End;
    }
    FDuration = pressed.End - pressed.Start;
    FGrabOffset = pressX - Screen_.TimeToX(pressed.Start);
    FLastX = pressX;
}

TGanttSeries* TClickGantt::Series() {
    std::vector<TGanttSeries>& list = Swapped_ ? Chart_.ActivitySeries : Chart_.Sequences;
    return ListIndex_ >= 0 && ListIndex_ < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(ListIndex_)]
                                                                          : nullptr;
}

TGanttSeries* TClickGantt::RowSeries() {
    return Swapped_ ? Chart_.SeriesAt(FRow) : &OwnRow_;
}

// Looks for a gap of at least FDuration in the row, starting near time x and going on in the
// direction of the drag, as if the dragged job were absent. With the dragged job at 0-5 and others
// at 8-10 and 20-25, moving right to 9 gives the slot 10-20, so DragTo puts the start at 10.
void TClickGantt::FindSlot(bool movingLeft, double x) {
    if (Chart_.FAllowMoveOver) {
        FFits = true;
        FLower = 0;
        FUpper = kNoUpperBound;
        return;
    }
    FFits = false;
    const TGanttSeries* row = RowSeries();
    const std::vector<TGanttJob>& r = row ? row->Jobs : OwnRow_.Jobs;
    const int n = static_cast<int>(r.size());
    if (n == 0) return;
    const int o = FRowJob;
    auto start = [&](int i) { return r[static_cast<std::size_t>(i)].Start; };
    auto end = [&](int i) { return r[static_cast<std::size_t>(i)].End; };
    int k = -1;
    // Leaves k at the last job starting at or before x, or at -1; this relies on the row being
    // ordered by start.
    for (int i = 0; i < n; ++i)
        if (start(i) <= x) ++k;
    if (movingLeft) {
        FLower = 0;
        const int first = o == 0 ? 1 : 0;
        FUpper = first < n ? start(first) : kNoUpperBound;
        if (k != o) ++k;
        while (k >= 0 && k < n) {
            const double gapEnd = k != o ? start(k) : (k + 1 < n ? start(k + 1) : kNoUpperBound);
            const int before = k - 1 == o ? k - 2 : k - 1;
            const double gapStart = before >= 0 ? end(before) : 0;
            if (gapEnd - gapStart >= FDuration) {
                FLower = gapStart, FUpper = gapEnd;
                break;
            }
            // Stepping over the dragged job avoids testing the same gap twice.
            k -= k - 1 == o ? 2 : 1;
        }
    } else {
        const int lastOther = o == n - 1 ? n - 2 : n - 1;
        FLower = lastOther >= 0 ? end(lastOther) : 0;
        FUpper = kNoUpperBound;
        while (k >= 0 && k <= n - 1) {
            const double gapStart = k != o ? end(k) : (k - 1 >= 0 ? end(k - 1) : 0);
            const int after = k + 1 == o ? k + 2 : k + 1;
            const double gapEnd = after < n ? start(after) : kNoUpperBound;
            if (gapEnd - gapStart >= FDuration) {
                FLower = gapStart, FUpper = gapEnd;
                break;
            }
            k += k + 1 == o ? 2 : 1;
        }
    }
    const std::vector<TGanttJob>& own = Series()->Jobs;
    // The neighbours in the job's own series narrow the slot further, which can leave it too
    // short.
    if (FJob > 0) FLower = std::max(FLower, own[static_cast<std::size_t>(FJob - 1)].End);
    if (FJob + 1 < static_cast<int>(own.size())) FUpper = std::min(FUpper, own[static_cast<std::size_t>(FJob + 1)].Start);
    FFits = FUpper - FLower >= FDuration || (Chart_.FAllowMoveBlocked && FMode != 0);
}

void TClickGantt::MoveRowCopy(const TGanttJob& job) {
    TGanttSeries* row = RowSeries();
    if (!row || FRowJob < 0 || FRowJob >= row->Count()) return;
    TGanttJob copy = row->Jobs[static_cast<std::size_t>(FRowJob)];
    row->Jobs.erase(row->Jobs.begin() + FRowJob);
    copy.Start = job.Start;
    copy.End = job.End;
    // Reinserting may change the index, so FRowJob must follow it.
    FRowJob = row->Insert(copy);
    row->ChainJobs();
}

void TClickGantt::DragTo(int x) {
    TGanttSeries* series = Series();
    if (!FMovable || Chart_.FLocked || !series || FJob >= series->Count()) return;
    const double t = Screen_.XToTime(x - FGrabOffset);
    // An unchanged x counts as moving right.
    FindSlot(x < FLastX, t);
    if (FFits) {
        TGanttJob& job = series->Jobs[static_cast<std::size_t>(FJob)];
        if (FMode == -1) {
            job.Start = std::min(std::max(t, FLower), job.End);
        } else if (FMode == 1) {
            // t is the time of the start, so the duration taken at the press is added to get the
            // dragged end.
            job.End = std::max(std::min(t + FDuration, FUpper), job.Start);
        } else {
            // In a slot 10-20 with duration 6, t = 17 becomes 14, so that the job ends at 20.
            const double start = std::max(std::min(t, FUpper - FDuration), FLower);
            job.Start = start;
            job.End = start + FDuration;
        }
        MoveRowCopy(job);
        Chart_.RecomputeLatestEnd();
    }
    if (x != FLastX) FMoved = true;
    FLastX = x;
    Chart_.Changed();
}

int TClickGantt::ChangedSeries() const {
    return Chart_.FSwapped ? FRow : FSeriesIndex;
}

int TClickGantt::ChangedJob() const {
    return Chart_.FSwapped && FRowJob >= 0 ? FRowJob : FJob;
}

} // namespace kq

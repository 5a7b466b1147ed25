/*
 * Keeps the jobs of a Gantt chart in sequences sorted by start and derives from them the axes,
 * labels, hints and the text for copying. Script calls count sequences, activities and jobs from
 * 1, and a lookup that fails gives 0, while stored indices count from 0. Adding data runs
 * ApplyViewPort, which sets the axes from the view port and LatestEnd_ and tells the host, unless
 * a user's zoom holds them. HoldAxes starts such a hold and UndoZoom ends it. The swapped view
 * works on copies of the jobs grouped by activity: SetSwapped builds them, and AddActivity and
 * AddJobAt extend them while it is on.
 */
#include "kernel/documents/gantt_chart.h"

#include <algorithm>
#include <cmath>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/documents/gantt_drag.h"
#include "kernel/documents/gantt_file.h"
#include "kernel/script/interpreter.h"
#include "kernel/simulation/calendar.h"

namespace kq {

namespace {

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // std::tolower is undefined for negative values, which a plain char may hold, hence
               // the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// "#,##0.###": thousands grouped with ",", at most three decimals.
std::string FormatSeconds(double t) {
    std::string text = FormatFixed(t, 3);
    // Zeros are dropped only behind a decimal point; without this test "100" would shrink to "1".
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0')
            text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    // The sign is no digit: counting from behind it keeps "-123" from becoming "-,123".
    const std::size_t digitsStart = text[0] == '-' ? 1 : 0;
    std::size_t point = text.find('.');
    if (point == std::string::npos) point = text.size();
    // Works from the point to the left, so an insertion never shifts a place still to be visited:
    // 1234567.5 gets its first comma at 4 and the next at 1, giving "1,234,567.5".
    for (std::size_t at = point; at > digitsStart + 3; at -= 3)
        text.insert(at - 3, ",");
    return text;
}

// The value of a whole label text; false when the text is no number.
bool ReadLabelNumber(const std::string& text, long double& value) {
    // A long double can be finite and yet too large for a double, so the check is made on the
    // converted value that the callers go on with.
    return ReadNumber(text, value) && std::isfinite(static_cast<double>(value));
}

// A nameless item shows its number even with ids off, so that a hint can still tell it apart. The
// leading space is needed only behind a name.
std::string IdSuffix(const std::string& name, int number, bool ids) {
    if (!ids && !name.empty()) return "";
    return std::string(name.empty() ? "" : " ") + GetLangText(6390) + std::to_string(number) + ")";
}

} // namespace

TGanttRanges GanttZoomStep(const TGanttRanges& from, const TGanttRanges& to, int step) {
    if (step >= kGanttZoomSteps) return to; // exactly, without rounding on the way
    // Step 2 of 5 gives 0.4, so a bound going from 0 to 100 stands at 40.
    const double part = static_cast<double>(step) / kGanttZoomSteps;
    auto between = [part](double a, double b) { return a + (b - a) * part; };
    return {between(from.TimeMin, to.TimeMin), between(from.TimeMax, to.TimeMax),
            between(from.RowMin, to.RowMin), between(from.RowMax, to.RowMax)};
}

// Relies on Jobs being in start order already. With starts 0, 5, 5, 9 a new job at 5 gets index 3,
// behind its equals.
int TGanttSeries::Insert(const TGanttJob& job) {
    const auto at = std::upper_bound(Jobs.begin(), Jobs.end(), job.Start,
                                     [](double start, const TGanttJob& j) { return start < j.Start; });
    // Taken before the insertion, which may move the vector's storage and leave the iterator
    // invalid.
    const auto index = static_cast<int>(at - Jobs.begin());
    Jobs.insert(at, job);
    return index;
}

void TGanttSeries::ChainJobs() {
    // The last job has no successor, so the loop stops one short of it; an empty series passes
    // untouched.
    for (int i = 0; i + 1 < Count(); ++i)
        Jobs[static_cast<std::size_t>(i)].NextTask = i + 1;
}

TGanttChart::TGanttChart(TGanttHost& host) : Host_(host) {
    // This already calls Changed on the host, so the host must be ready for calls when the chart
    // is constructed.
    ResetAll();
}

// Defined here and not in the header, where TClickGantt is only declared: the unique_ptr FDrag
// needs the complete type to delete it.
TGanttChart::~TGanttChart() = default;

// Takes a number from 1; nullptr when out of range. The pointer goes into the vector, so it holds
// only until sequences are added or cleared.
TGanttSeries* TGanttChart::Sequence(int sequence) {
    if (sequence < 1 || sequence > SequenceCount()) return nullptr;
    return &Sequences[static_cast<std::size_t>(sequence - 1)];
}

// Both numbers count from 1. An insertion into the sequence can move its jobs, so the pointer
// should not be kept across one.
TGanttJob* TGanttChart::Job(int sequence, int job) {
    TGanttSeries* s = Sequence(sequence);
    if (!s || job < 1 || job > s->Count()) return nullptr;
    return &s->Jobs[static_cast<std::size_t>(job - 1)];
}

// Position counts from 0. With 3 sequences, position 4 is the second activity series; there are
// activity series only in the swapped view.
TGanttSeries* TGanttChart::SeriesAt(int position) {
    if (position >= 0 && position < SequenceCount()) return &Sequences[static_cast<std::size_t>(position)];
    const int a = position - SequenceCount();
    if (a >= 0 && a < static_cast<int>(ActivitySeries.size()))
        return &ActivitySeries[static_cast<std::size_t>(a)];
    return nullptr;
}

void TGanttChart::ResetViewPort() {
    FViewPort = TGanttViewPort{};
}

// Also serves as Clear for scripts. The time format, the legend setting, the ids in hints and the
// job-change script survive it.
void TGanttChart::ResetAll() {
    FDrag.reset(); // a drag that went on would move a job whose series is gone
    FActivities.clear();
    Sequences.clear();
    ActivitySeries.clear();
    FSwapped = false;
    LatestEnd_ = 0;
    ResetViewPort();
    FShowConnections = FShowNames = false;
    FAllowSwap = true;
    Title = GetLangText(6376);
    BottomTitle = GetLangText(6377);
    FActivityTitle = GetLangText(6385);
    FSequenceTitle = GetLangText(6386);
    FLocked = false;
    FAllowMoveBlocked = FAllowMoveOver = FAllowResize = false;
    FViewOnly = false;
    // Comes last because it runs ApplyViewPort, which reads the view port, LatestEnd_ and FSwapped
    // that were reset above.
    UndoZoom();
}

// Only a zoom that held the axes is animated as it is undone.
void TGanttChart::UndoZoom() {
    const bool zoomed = Zoomed || FUserZoomed;
    // Read before ApplyViewPort overwrites the held axes; afterwards the start of the animation
    // would be lost.
    const TGanttRanges from = ShownRanges();
    Zoomed = false;
    // Must be cleared before ApplyViewPort, which returns at once while it is set.
    FUserZoomed = false;
    ApplyViewPort();
    if (zoomed && AnimatedZoom) Host_.AnimateZoom(from);
}

TGanttRanges TGanttChart::ShownRanges() const {
    TGanttRanges shown;
    if (!BottomAxis.Automatic) {
        shown.TimeMin = BottomAxis.Minimum;
        shown.TimeMax = BottomAxis.Maximum;
    } else {
        bool any = false;
        for (const TGanttSeries& s : FSwapped ? ActivitySeries : Sequences)
            for (const TGanttJob& j : s.Jobs) {
                shown.TimeMin = any ? std::min(shown.TimeMin, j.Start) : j.Start;
                shown.TimeMax = any ? std::max(shown.TimeMax, j.End) : j.End;
                any = true;
            }
        if (!any) shown.TimeMin = shown.TimeMax = 0;
    }
    // Keeps the range at least one second wide for an empty chart or jobs without length, so that
    // scaling by it never divides by zero.
    if (shown.TimeMax <= shown.TimeMin) shown.TimeMax = shown.TimeMin + 1;
    if (!LeftAxis.Automatic) {
        shown.RowMin = LeftAxis.Minimum;
        shown.RowMax = LeftAxis.Maximum;
    } else {
        shown.RowMin = -0.5;
        // Rows are centred on whole numbers, so 4 rows span -0.5 to 3.5. An empty chart counts as
        // one row.
        shown.RowMax = std::max(FSwapped ? SequenceCount() : ActivityCount(), 1) - 0.5;
    }
    // Needed for a held axis too: without activities the default view port sets both ends to -0.5,
    // which becomes -0.5 to 0.5 here.
    if (shown.RowMax <= shown.RowMin) shown.RowMax = shown.RowMin + 1;
    return shown;
}

// Setting FUserZoomed makes later ApplyViewPort calls leave these ranges alone, so jobs added
// meanwhile do not move the view.
void TGanttChart::HoldAxes(const TGanttRanges& ranges) {
    Zoomed = FUserZoomed = true;
    BottomAxis = {false, ranges.TimeMin, ranges.TimeMax};
    LeftAxis = {false, ranges.RowMin, ranges.RowMax};
    Changed();
}

void TGanttChart::ZoomTo(const TGanttRanges& ranges) {
    // The start of the animation has to be read before HoldAxes replaces the axes.
    const TGanttRanges from = ShownRanges();
    HoldAxes(ranges);
    if (AnimatedZoom) Host_.AnimateZoom(from);
}

// Percent must be above zero, as the half widths are divided by it. A time range of 0 to 100 has
// the half width 50; at 105 that becomes about 47.6, so about 2.4 to 97.6 is shown.
void TGanttChart::ZoomPercent(double percent) {
    const TGanttRanges r = ShownRanges();
    const double factor = percent / 100;
    const double timeCentre = (r.TimeMin + r.TimeMax) / 2, rowCentre = (r.RowMin + r.RowMax) / 2;
    const double timeHalf = (r.TimeMax - r.TimeMin) / 2 / factor;
    const double rowHalf = (r.RowMax - r.RowMin) / 2 / factor;
    ZoomTo({timeCentre - timeHalf, timeCentre + timeHalf, rowCentre - rowHalf, rowCentre + rowHalf});
}

void TGanttChart::ScrollTo(const TGanttRanges& ranges) {
    HoldAxes(ranges);
}

void TGanttChart::ZoomIn() {
    AnimatedZoom = true;
    ZoomPercent(105);
}

// Does not exactly reverse ZoomIn: 1.05 times 0.9 is 0.945, so one of each leaves slightly more
// shown than before.
void TGanttChart::ZoomOut() {
    AnimatedZoom = true;
    ZoomPercent(90);
}

void TGanttChart::ResetZoom() {
    // Turned off before UndoZoom, which would otherwise animate the way back.
    AnimatedZoom = false;
    UndoZoom();
}

void TGanttChart::ApplyViewPort() {
    // A range the user chose wins over the view port until UndoZoom clears the flag.
    if (FUserZoomed) return;
    const TGanttViewPort& v = FViewPort;
    BottomAxis.Automatic = !v.Horizontal;
    if (v.Horizontal) {
        // Shows the last Width seconds: with Width 100 and a latest end of 250 the axis runs from
        // 150 to 250. With a latest end of 40 it runs from 0 to 100, or from 0 to 40 with
        // AllowSmaller.
        const double e = LatestEnd_;
        if (e >= v.Width)
            BottomAxis.Minimum = e - v.Width, BottomAxis.Maximum = e;
        else
            BottomAxis.Minimum = 0, BottomAxis.Maximum = v.AllowSmaller ? e : v.Width;
    }
    LeftAxis.Automatic = !(v.Vertical || v.Margin);
    if (!LeftAxis.Automatic) {
        // First and Last count activities, so they do not apply when the rows are sequences; all
        // of those are shown.
        if (FSwapped) {
            LeftAxis.Minimum = -0.5, LeftAxis.Maximum = SequenceCount() - 0.5;
        } else if (v.Vertical) {
            // First and Last count from 1 and rows from 0, with half a row on either side: First 2
            // and Last 4 give 0.5 to 3.5, which holds rows 1 to 3. A Last of 0 means up to the
            // last activity.
            LeftAxis.Minimum = v.First - 1.5;
            LeftAxis.Maximum = v.Last > 0 ? v.Last - 0.5 : ActivityCount() - 0.5;
        } else {
            LeftAxis.Minimum = -0.5, LeftAxis.Maximum = ActivityCount() - 0.5;
        }
    }
    Changed();
}

// AddJobAt can only raise LatestEnd_, so a job moved to an earlier time needs this full pass. The
// axes follow at the next ApplyViewPort.
void TGanttChart::RecomputeLatestEnd() {
    LatestEnd_ = 0;
    for (const TGanttSeries& s : Sequences)
        for (const TGanttJob& j : s.Jobs)
            LatestEnd_ = std::max(LatestEnd_, j.End);
}

TGanttSeries TGanttChart::NewActivitySeries(std::size_t activity) {
    TGanttActivity& a = FActivities[activity];
    // The palette colour is stored in the activity on first use, so it stays the same each time
    // the view is swapped.
    if (!a.ColorSet) {
        a.Color = ChartPaletteEntry(static_cast<int>(activity));
        a.ColorSet = true;
    }
    TGanttSeries series;
    series.Title = a.Name;
    series.Color = a.Color;
    return series;
}

int TGanttChart::AddActivity(const std::string& name) {
    FActivities.push_back(TGanttActivity{name, kChartDefaultColor, false});
    // An activity added to the swapped view gets its series at once, so its jobs show.
    if (FSwapped) ActivitySeries.push_back(NewActivitySeries(FActivities.size() - 1));
    // The number of rows has changed, and the left axis may depend on it.
    ApplyViewPort();
    return ActivityCount();
}

int TGanttChart::AddSequence(const std::string& name) {
    TGanttSeries series;
    series.Title = name;
    // Taken before the push, so the first sequence gets palette entry 0.
    series.Color = ChartPaletteEntry(SequenceCount());
    Sequences.push_back(std::move(series));
    Changed();
    return SequenceCount();
}

// Adds the job at its place and links it with the jobs before and after it.
// Links that pointed at or past the new place move on with the jobs they name; left as they were,
// they would name the job that now stands at the old place (a line to itself or to a stranger).
static int InsertLinked(TGanttSeries& series, const TGanttJob& job) {
    // Example: three jobs linked 1, 2, -1 and a new one placed at 1. The shift turns the links of
    // the old jobs into 2, 3, -1; then job 0 is pointed at 1 and the new job at 2, which gives one
    // unbroken chain.
    const int n = series.Insert(job);
    for (int i = 0; i < series.Count(); ++i)
        if (i != n && series.Jobs[static_cast<std::size_t>(i)].NextTask >= n)
            series.Jobs[static_cast<std::size_t>(i)].NextTask += 1;
    if (n > 0) series.Jobs[static_cast<std::size_t>(n - 1)].NextTask = n;
    if (n + 1 < series.Count()) series.Jobs[static_cast<std::size_t>(n)].NextTask = n + 1;
    return n;
}

// Puts a copy into the series of the job's activity. There Y names the sequence instead, and the
// colour is that of the activity.
void TGanttChart::MirrorJob(const TGanttJob& job, int sequenceIndex) {
    if (job.Y < 0 || job.Y >= static_cast<int>(ActivitySeries.size())) return;
    TGanttSeries& series = ActivitySeries[static_cast<std::size_t>(job.Y)];
    TGanttJob copy = job;
    copy.Y = sequenceIndex;
    copy.Color = series.Color;
    // The link is an index within the sequence and means nothing in this series; InsertLinked sets
    // a new one.
    copy.NextTask = -1;
    InsertLinked(series, copy);
}

int TGanttChart::AddJobAt(int sequence, int activity, double start, double end, const std::string& label) {
    TGanttSeries* s = Sequence(sequence);
    if (!s || activity < 1 || activity > ActivityCount()) {
        ApplyViewPort();
        return 0;
    }
    // Activity becomes the 0-based row, and the job starts with the sequence's present colour.
    TGanttJob job{start, end, activity - 1, label, s->Color, -1};
    const int n = InsertLinked(*s, job);
    if (FSwapped) MirrorJob(job, sequence - 1);
    // Must precede ApplyViewPort, which places the time axis by it.
    LatestEnd_ = std::max(LatestEnd_, end);
    ApplyViewPort();
    // The number holds only until a job with an earlier start is added to the sequence, which
    // moves this one up by one.
    return n + 1;
}

void TGanttChart::SetLabels(const std::string& title, const std::string& bottomTitle,
                            const std::string& activityAxisTitle, const std::string& sequenceAxisTitle) {
    Title = title;
    BottomTitle = bottomTitle;
    FActivityTitle = activityAxisTitle;
    FSequenceTitle = sequenceAxisTitle;
    Changed();
}

int TGanttChart::FindJobInSequence(const std::string& label, int sequence, int firstJob) {
    TGanttSeries* s = Sequence(sequence);
    if (!s || firstJob < 1 || firstJob > s->Count()) return 0;
    for (int j = firstJob; j <= s->Count(); ++j)
        if (SameIgnoringCase(s->Jobs[static_cast<std::size_t>(j - 1)].Label, label)) return j;
    return 0;
}

// Gives the job's number within its sequence. FindSequenceOfJob walks in the same order, so the
// two together name the same job.
int TGanttChart::FindJob(const std::string& label) {
    for (int s = 1; s <= SequenceCount(); ++s)
        if (const int job = FindJobInSequence(label, s, 1)) return job;
    return 0;
}

int TGanttChart::FindSequenceOfJob(const std::string& label) {
    for (int s = 1; s <= SequenceCount(); ++s)
        if (FindJobInSequence(label, s, 1) > 0) return s;
    return 0;
}

int TGanttChart::FindSequence(const std::string& title, int firstSequence) {
    if (firstSequence < 1 || firstSequence > SequenceCount()) return 0;
    for (int s = 1; s <= SequenceCount(); ++s)
        if (SameIgnoringCase(Sequences[static_cast<std::size_t>(s - 1)].Title, title)) return s;
    return 0;
}

std::int32_t TGanttChart::GetJobColor(int sequence, int job) {
    const TGanttJob* j = Job(sequence, job);
    return j ? j->Color : 0;
}

void TGanttChart::SetJobColor(int sequence, int job, std::int32_t color) {
    if (TGanttJob* j = Job(sequence, job)) {
        // Only the job in the sequence changes; its copy in a swapped view keeps the activity's
        // colour.
        j->Color = color;
        Changed();
    }
}

std::int32_t TGanttChart::GetSequenceColor(int sequence) {
    const TGanttSeries* s = Sequence(sequence);
    return s ? s->Color : 0;
}

// Overwrites colours set for single jobs, and jobs added later take the new colour as well.
void TGanttChart::SetSequenceColor(int sequence, std::int32_t color) {
    TGanttSeries* s = Sequence(sequence);
    if (!s) return;
    s->Color = color;
    for (TGanttJob& j : s->Jobs)
        j.Color = color;
    Changed();
}

void TGanttChart::SetLegendVisible(bool visible) {
    LegendVisible = visible;
    Changed();
}

void TGanttChart::SetSequenceInLegend(int sequence, bool show) {
    if (TGanttSeries* s = Sequence(sequence)) {
        s->InLegend = show;
        Changed();
    }
}

double TGanttChart::GetJobStart(int sequence, int job) {
    const TGanttJob* j = Job(sequence, job);
    return j ? j->Start : 0;
}

double TGanttChart::GetJobEnd(int sequence, int job) {
    const TGanttJob* j = Job(sequence, job);
    return j ? j->End : 0;
}

void TGanttChart::SetSwapped(bool swapped) {
    // Going back to the normal view is allowed even when swapping is not; only turning it on needs
    // FAllowSwap.
    if (!(FAllowSwap || !swapped) || swapped == FSwapped) return;
    if (swapped) {
        if (Sequences.empty() || FActivities.empty()) return;
        ActivitySeries.clear();
        // One series per activity, even without jobs, so that job.Y can serve as the index below.
        for (std::size_t a = 0; a < FActivities.size(); ++a)
            ActivitySeries.push_back(NewActivitySeries(a));
        for (std::size_t s = 0; s < Sequences.size(); ++s)
            for (const TGanttJob& job : Sequences[s].Jobs)
                if (job.Y >= 0 && job.Y < ActivityCount()) {
                    TGanttJob copy = job;
                    copy.Y = static_cast<int>(s);
                    copy.Color = ActivitySeries[static_cast<std::size_t>(job.Y)].Color;
                    ActivitySeries[static_cast<std::size_t>(job.Y)].Insert(copy);
                }
        for (TGanttSeries& series : ActivitySeries)
            series.ChainJobs();
    } else {
        ActivitySeries.clear();
    }
    FSwapped = swapped;
    // Comes after FSwapped is set, since the rows now mean something else: a held row range no
    // longer fits and ApplyViewPort must count the new rows.
    UndoZoom();
}

void TGanttChart::SetAllowSwap(bool allow) {
    // Forbidding the swap also leaves the swapped view, so the chart cannot stay in a view the
    // user could not choose.
    if (allow != FAllowSwap && !allow && FSwapped) SetSwapped(false);
    FAllowSwap = allow;
    Changed();
}

void TGanttChart::SetAllowMoveOver(bool allow) {
    FAllowMoveOver = allow;
    // Moving over others includes moving when blocked. Turning this off leaves FAllowMoveBlocked
    // on until it is turned off itself.
    if (allow) FAllowMoveBlocked = true;
}

void TGanttChart::SetViewOnly(bool viewOnly) {
    // View only replaces the lock; turning it off again does not bring the lock back.
    if (viewOnly) FLocked = false;
    FViewOnly = viewOnly;
    Changed();
}

void TGanttChart::NotifyJobChanged(int seriesPosition, int jobIndex) {
    // Both numbers are set before the script runs, so that it can ask for them, and also when
    // there is no script.
    FChangedJob = jobIndex + 1;
    FChangedSequence = seriesPosition + 1;
    if (gInterpreter == nullptr || FJobChangeScript.empty()) return;
    std::string text;
    gInterpreter->ExecuteCommand(FJobChangeScript, text);
}

void TGanttChart::EndDrag() {
    // FDrag is emptied first: the script run by NotifyJobChanged may clear the chart, and this
    // local pointer keeps the drag object alive until the end of the method.
    const std::unique_ptr<TClickGantt> drag = std::move(FDrag);
    if (drag && drag->FMoved) NotifyJobChanged(drag->ChangedSeries(), drag->ChangedJob());
}

bool TGanttChart::DoSaveWithName(const std::string& fileName) {
    const bool saved = SaveGanttFile(*this, fileName);
    if (!saved) Host_.Warning(GetLangText(6380));
    return saved;
}

bool TGanttChart::DoOpenWithName(const std::string& fileName) {
    const bool loaded = LoadGanttFile(*this, fileName);
    if (!loaded) Host_.Warning(GetLangText(6379));
    return loaded;
}

bool TGanttChart::DoSave() {
    const std::optional<std::string> name = Host_.AskFileName(true);
    // A cancelled dialog gives false without a warning; only a failed save warns.
    return name && DoSaveWithName(*name);
}

bool TGanttChart::DoOpen() {
    const std::optional<std::string> name = Host_.AskFileName(false);
    return name && DoOpenWithName(*name);
}

std::string TGanttChart::LeftAxisLabel(const std::string& text) const {
    long double value = 0;
    // Labels exist only at whole rows, so "1.5" gives an empty text. The limit of 1e9 keeps the
    // conversion to long long in range.
    if (!ReadLabelNumber(text, value) || value != std::trunc(value) || std::fabs(value) > 1e9) return "";
    const auto r = static_cast<long long>(value);
    if (FSwapped) return r >= 0 && r < SequenceCount() ? Sequences[static_cast<std::size_t>(r)].Title : "";
    return r >= 0 && r < ActivityCount() ? FActivities[static_cast<std::size_t>(r)].Name : "";
}

std::string TGanttChart::FormatTime(double t) const {
    if (FTimeFormat == 0) return FormatSeconds(t);
    TDateTimeParts parts;
    if (!SplitDateTime(t, parts)) return "";
    const TDateFormatSettings settings;
    switch (FTimeFormat) {
    case 1:
        // The hours are counted from the plain seconds and so run on past a day: 90000 seconds
        // give 25 hours, not 1.
        return FormatShortest(std::trunc(t / 3600)) + FormatDateTime(":nn:ss", parts, settings);
    case 2:
        return FormatDateTime("d-m-yy", parts, settings);
    case 3:
        return FormatDateTime("d-m-yy hh:mm:ss", parts, settings);
    default:
        return FormatDateTime(FCustomFormat, parts, settings);
    }
}

std::string TGanttChart::BottomAxisLabel(const std::string& text) const {
    long double value = 0;
    if (!ReadLabelNumber(text, value)) return "";
    return FormatTime(static_cast<double>(value));
}

std::string TGanttChart::JobHint(int seriesPosition, int jobIndex) const {
    // SeriesAt is not const because it hands out a changeable series; here it is only read.
    const TGanttSeries* series = const_cast<TGanttChart*>(this)->SeriesAt(seriesPosition);
    if (!series || jobIndex < 0 || jobIndex >= series->Count()) return "";
    const TGanttJob& job = series->Jobs[static_cast<std::size_t>(jobIndex)];
    std::string l1 = FSequenceTitle.empty() ? GetLangText(6386) : FSequenceTitle;
    std::string l2 = FActivityTitle.empty() ? GetLangText(6385) : FActivityTitle;
    // In the swapped view the series is an activity and the row a sequence, so the two headings
    // change places.
    if (FSwapped) std::swap(l1, l2);
    const long long row = std::llround(job.Y);
    std::string rowName;
    if (FSwapped && row >= 0 && row < SequenceCount())
        rowName = Sequences[static_cast<std::size_t>(row)].Title;
    if (!FSwapped && row >= 0 && row < ActivityCount())
        rowName = FActivities[static_cast<std::size_t>(row)].Name;
    std::string start = FormatTime(job.Start), end = FormatTime(job.End);
    // One time that cannot be formatted makes both unknown, so the hint never shows half a span.
    if (start.empty() || end.empty()) start = end = "??";
    return l1 + ": " + series->Title + IdSuffix(series->Title, seriesPosition + 1, FIDsInHint) + "\r\n\r\n" +
           GetLangText(6387) + " " + start + "\r\n" + GetLangText(6388) + " " + end + "\r\n\r\n" + l2 + ": " +
           rowName + IdSuffix(rowName, static_cast<int>(row) + 1, FIDsInHint) + "\r\n\r\n" +
           GetLangText(6389) + " " + job.Label + IdSuffix(job.Label, jobIndex + 1, FIDsInHint);
}

std::string TGanttChart::DataText() const {
    if (Sequences.empty()) return "";
    // Ends a line without its trailing tabs, so empty cells at the right leave no trace.
    auto line = [](std::string text) {
        while (!text.empty() && text.back() == '\t')
            text.pop_back();
        return text + "\r\n";
    };
    std::string header;
    int largest = 0;
    for (const TGanttSeries& s : Sequences) {
        for (int id = 6381; id <= 6384; ++id)
            header += GetLangText(id) + " " + s.Title + "\t";
        largest = std::max(largest, s.Count());
    }
    std::string text = line(header);
    for (int i = 0; i < largest; ++i) {
        std::string row;
        for (const TGanttSeries& s : Sequences) {
            if (i >= s.Count()) {
                // A sequence that has run out of jobs still fills its four cells, which keeps the
                // sequences to its right under their own headings.
                row += "\t\t\t\t";
                continue;
            }
            const TGanttJob& job = s.Jobs[static_cast<std::size_t>(i)];
            // The row counts from 0 and the copied activity number from 1. A number without an
            // activity is still written, with an empty name.
            const int activity = static_cast<int>(std::floor(job.Y + 1));
            const std::string name = activity >= 1 && activity <= ActivityCount()
                                         ? FActivities[static_cast<std::size_t>(activity - 1)].Name
                                         : "";
            row += FormatShortest(job.Start) + "\t" + FormatShortest(job.End) + "\t" +
                   std::to_string(activity) + "\t" + name + "\t";
        }
        text += line(row);
    }
    return text;
}

} // namespace kq

/*
 * Converts a chart to one byte string and back. GanttFileBytes writes the fields in a fixed order
 * and ReadContent takes them in that same order, so a change to one side needs the same change on
 * the other. Reading fills the chart directly; names, connections, view and zoom are applied only
 * once the end mark has been accepted. LoadGanttBytes clears a chart whose reading failed, and
 * loading and saving both hold FBusy while they work.
 */
#include "kernel/documents/gantt_file.h"

#include <utility>

#include "kernel/documents/chart_file.h"
#include "kernel/files/binary_filer.h"
#include "kernel/files/byte_stream.h"

namespace kq {

const std::string_view kGanttFileSignature("TKQG0\x08\x08\x08\x08\x08", 10);

namespace {

constexpr std::int32_t kGanttFileVersion = 1;

// Jobs go out in list order.
void WriteSequence(TByteWriter& w, const TGanttSeries& s) {
    w.String(s.Title);
    w.Int32(s.Color);
    w.Int32(s.Count());
    for (const TGanttJob& j : s.Jobs) {
        w.Double(j.Start);
        w.Double(j.End);
        w.Int32(j.Y);
        w.Int32(j.Color);
        w.String(j.Label);
        w.Double(j.NextTask);
        // The legend flag belongs to the sequence but is repeated with each job. A sequence
        // without jobs therefore stores none, and on reading the last job's flag decides.
        w.Bool(s.InLegend);
    }
}

void ReadSequence(TByteReader& r, TGanttChart& chart) {
    const std::string title = r.String();
    chart.AddSequence(title);
    TGanttSeries& s = chart.Sequences.back();
    s.Color = MapSystemColor(r.Int32());
    // A job takes at least 37 bytes: two times, row, colour, the length of an empty label, next
    // task and legend flag.
    const std::size_t count = r.Count(8 + 8 + 4 + 4 + 4 + 8 + 1);
    for (std::size_t i = 0; i < count; ++i) {
        TGanttJob job;
        job.Start = r.Double();
        job.End = r.Double();
        job.Y = r.Int32();
        job.Color = MapSystemColor(r.Int32());
        job.Label = r.String();
        const double next = r.Double();
        s.Insert(job);
        // The next-task value belongs to the job at the reading position.
        s.Jobs[std::min(i, s.Jobs.size() - 1)].NextTask = next;
        s.InLegend = r.Bool();
    }
}

void WriteViewPort(TByteWriter& w, const TGanttViewPort& v) {
    w.Bool(v.Horizontal);
    w.Bool(v.Vertical);
    w.Bool(v.AllowSmaller);
    w.Bool(v.Margin);
    // These four bytes carry no setting, but ReadViewPort skips them, so both sides must keep them
    // for Width to be read at the right place.
    w.Int32(0);
    w.Double(v.Width);
    w.Int32(v.First);
    w.Int32(v.Last);
}

TGanttViewPort ReadViewPort(TByteReader& r) {
    TGanttViewPort v;
    v.Horizontal = r.Bool();
    v.Vertical = r.Bool();
    v.AllowSmaller = r.Bool();
    v.Margin = r.Bool();
    r.Int32();
    v.Width = r.Double();
    v.First = r.Int32();
    v.Last = r.Int32();
    return v;
}

bool ReadContent(TByteReader& r, TGanttChart& chart) {
    const std::int32_t version = r.Int32();
    // An unknown version is refused before the chart is touched here; LoadGanttBytes clears it
    // afterwards.
    if (version != 0 && version != 1) return false;
    // A drag refers to jobs that are about to be replaced, so it ends first. The sequences are
    // then read in the normal view, and the stored view is set at the end.
    chart.EndDrag();
    chart.SetSwapped(false);
    chart.ResetAll();
    if (version == 1) chart.SetViewOnly(r.Bool());
    // The byte must be read first: with the operands exchanged, a view-only chart would skip it
    // and shift every later field. A view-only chart is locked whatever the byte says.
    chart.SetLocked(r.Bool() || chart.FViewOnly);
    if (version == 1) {
        chart.SetAllowMoveBlocked(r.Bool());
        chart.SetAllowMoveOver(r.Bool());
        chart.FAllowResize = r.Bool();
    }
    chart.SetAllowSwap(r.Bool());
    chart.Title = LinesFromFileText(r.String());
    chart.BottomTitle = r.String();
    chart.FActivityTitle = r.String();
    chart.FSequenceTitle = r.String();
    chart.LegendVisible = r.Bool();
    chart.FTimeFormat = r.Byte();
    chart.FCustomFormat = r.String();
    const bool showNames = r.Bool();
    const bool showConnections = r.Bool();
    // An activity takes at least 5 bytes, the length of an empty name and the colour flag; the
    // colour follows only when that flag is set.
    const std::size_t activities = r.Count(5);
    for (std::size_t i = 0; i < activities; ++i) {
        TGanttActivity a;
        a.Name = r.String();
        a.ColorSet = r.Bool();
        if (a.ColorSet) a.Color = MapSystemColor(r.Int32());
        chart.FActivities.push_back(a);
    }
    // The 12 bytes are the length of an empty title, the colour and the job count.
    const std::size_t sequences = r.Count(12);
    for (std::size_t i = 0; i < sequences; ++i)
        ReadSequence(r, chart);
    chart.RecomputeLatestEnd();
    const bool swapped = r.Bool();
    TGanttRanges axes;
    axes.TimeMin = r.Double();
    axes.TimeMax = r.Double();
    axes.RowMin = r.Double();
    axes.RowMax = r.Double();
    const bool zoomed = r.Bool();
    if (version == 1) chart.FViewPort = ReadViewPort(r);
    const std::uint8_t endMark = r.Byte();
    // Bytes left over after the end mark also make the file invalid.
    if (endMark == 0 || r.Left() != 0) return false;
    // The ranges were saved from the view shown at the time, so the view is swapped before the
    // zoom is applied to them.
    chart.SetSwapped(swapped);
    if (zoomed) {
        // The zoom is restored in data units; it needs no series to convert it, so that a chart
        // saved zoomed without sequences opens again rather than failing. It is not animated.
        const bool animated = std::exchange(chart.AnimatedZoom, false);
        chart.ZoomTo(axes);
        chart.AnimatedZoom = animated;
    } else {
        chart.UndoZoom();
    }
    chart.SetShowNames(showNames);
    chart.SetShowConnections(showConnections);
    return true;
}

} // namespace

// The fields follow the version 1 layout that ReadContent expects.
std::string GanttFileBytes(const TGanttChart& chart) {
    TByteWriter w;
    w.Raw(kGanttFileSignature);
    w.Int32(kGanttFileVersion);
    w.Bool(chart.FViewOnly);
    w.Bool(chart.FLocked);
    w.Bool(chart.FAllowMoveBlocked);
    w.Bool(chart.FAllowMoveOver);
    w.Bool(chart.FAllowResize);
    w.Bool(chart.FAllowSwap);
    w.String(LinesToFileText(chart.Title));
    w.String(chart.BottomTitle);
    w.String(chart.FActivityTitle);
    w.String(chart.FSequenceTitle);
    w.Bool(chart.LegendVisible);
    w.Byte(chart.FTimeFormat);
    w.String(chart.FCustomFormat);
    w.Bool(chart.FShowNames);
    w.Bool(chart.FShowConnections);
    w.Int32(chart.ActivityCount());
    for (const TGanttActivity& a : chart.FActivities) {
        w.String(a.Name);
        w.Bool(a.ColorSet);
        if (a.ColorSet) w.Int32(a.Color);
    }
    w.Int32(chart.SequenceCount());
    for (const TGanttSeries& s : chart.Sequences)
        WriteSequence(w, s);
    w.Bool(chart.FSwapped);
    // The ranges are written even when the chart is not zoomed, which keeps the layout fixed; the
    // reader then ignores them.
    const TGanttRanges shown = chart.ShownRanges();
    w.Double(shown.TimeMin);
    w.Double(shown.TimeMax);
    w.Double(shown.RowMin);
    w.Double(shown.RowMax);
    w.Bool(chart.Zoomed);
    WriteViewPort(w, chart.FViewPort);
    w.Byte(1);
    return w.Bytes();
}

bool SaveGanttFile(TGanttChart& chart, const std::string& fileName) {
    chart.FBusy = true;
    // The bytes are complete before ReplaceFileWith is called with them.
    const bool written = ReplaceFileWith(fileName, GanttFileBytes(chart));
    chart.FBusy = false;
    return written;
}

bool LoadGanttBytes(TGanttChart& chart, std::string_view bytes) {
    chart.FBusy = true;
    const bool loaded = ReadAfterSignature(bytes, kGanttFileSignature,
                                           [&](TByteReader& reader) { return ReadContent(reader, chart); });
    chart.FBusy = false;
    // A failed read may have filled part of the chart, so what was read is dropped. Changed
    // follows in either case.
    if (!loaded) chart.ResetAll();
    chart.Changed();
    return loaded;
}

bool LoadGanttFile(TGanttChart& chart, const std::string& fileName) {
    std::string bytes;
    // When the file cannot be read the chart keeps its content, unlike after a failure in
    // LoadGanttBytes.
    if (!ReadWholeFile(fileName, bytes, kMaxGanttFileSize)) return false;
    return LoadGanttBytes(chart, bytes);
}

} // namespace kq

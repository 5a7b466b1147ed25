/*
 * Writes a chart window to a byte string and rebuilds it from one. ChartFileBytes and ReadContent
 * mirror each other: the fields carry no tags, so one that is added, dropped or moved on one side
 * must change in the same way on the other. Series are read back through the form's own
 * AddSeriesOfKind, which can refuse a kind and so end the load. Every colour read passes through
 * MapSystemColor. SaveChartFile and LoadChartFile add the disk access around this.
 */
#include "kernel/documents/chart_file.h"

#include <array>

#include "kernel/files/binary_filer.h"
#include "kernel/files/byte_stream.h"

namespace kq {

const std::string_view kChartFileSignature("TKQ0\x08\x08\x08\x08", 8);

namespace {

// The usual RGB values (0x00BBGGRR) of the 31 system colour indices.
constexpr std::array<std::int32_t, 31> kSystemColors = {
    0xC8D0D4, 0xA56E3A, 0x6A240A, 0x808080, 0xF0F0F0, 0xFFFFFF, 0x000000, 0x000000,
    0x000000, 0xFFFFFF, 0xD4D0C8, 0xD4D0C8, 0x808080, 0x6A240A, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x808080, 0x000000, 0x404040, 0xFFFFFF, 0x404040, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0xB5B5B5, 0xCC6600, 0xF0CAA6, 0xF2E4C0, 0xFF9933, 0xF0F0F0,
};

constexpr bool HasPointerBlock(int kind) {
    // These are the kinds that Kind() gives for the line, point, area and scatter classes. Writer
    // and reader both ask here, so changing the list changes the file layout.
    return kind == 3 || kind == 4 || kind == 6 || kind == 8 || kind == 10 || kind == 11;
}

void WriteFont(TByteWriter& w, const TChartFont& f) {
    w.String(f.Name);
    w.Byte(f.Charset);
    w.Byte(f.Pitch);
    w.Int32(f.Size);
    w.Int32(f.Color);
    w.Bool(f.Bold);
    w.Bool(f.Italic);
    w.Bool(f.Underline);
    w.Bool(f.StrikeOut);
}

TChartFont ReadFont(TByteReader& r) {
    TChartFont f;
    f.Name = r.String();
    f.Charset = r.Byte();
    f.Pitch = r.Byte();
    f.Size = r.Int32();
    f.Color = MapSystemColor(r.Int32());
    f.Bold = r.Bool();
    f.Italic = r.Bool();
    f.Underline = r.Bool();
    f.StrikeOut = r.Bool();
    return f;
}

void WriteRange(TByteWriter& w, const TChartForm::TAxisRange& range) {
    w.Double(range.Minimum);
    w.Double(range.Maximum);
}

TChartForm::TAxisRange ReadRange(TByteReader& r) {
    TChartForm::TAxisRange range;
    range.Minimum = r.Double();
    range.Maximum = r.Double();
    return range;
}

void WriteSeries(TByteWriter& w, const TChartForm& form, const TChartSeries& s) {
    const int kind = s.Kind();
    w.Int32(kind);
    w.String(s.Title);
    w.Int32(s.Color);
    w.Bool(s.LeftAxis);
    w.Int32(s.Count());
    for (int i = 0; i < s.Count(); ++i) {
        // Scatter points go out in arrival order, because the reader rebuilds Order from the
        // sequence it meets. With x values 1, 2, 3 and Order {2, 0, 1} the file holds 3, 1, 2;
        // reading gives {0}, then {1, 0}, then {2, 0, 1} again.
        const int index = s.Class == TSeriesClass::Scatter ? s.Order[static_cast<std::size_t>(i)] : i;
        const TChartPoint& p = s.Points[static_cast<std::size_t>(index)];
        w.Double(p.X);
        w.Double(p.Y);
        if (kind == kChartPie) {
            w.Int32(p.Color);
            w.Int32(p.Explode);
        }
    }
    if (HasPointerBlock(kind)) {
        w.Byte(s.PointerStyle);
        // The back colour belongs to the form but is repeated in each pointer block; on reading,
        // the last such block decides it.
        w.Int32(form.BackColor);
        w.Int32(s.PointerSize);
        w.Bool(s.PointerVisible);
    }
}

void ReadAxisTitle(TByteReader& r, TChartForm::TAxisTitle& axis, std::string& aside) {
    // The text comes before the flag that says where it belongs, so it is held until Shown is
    // known. A hidden title goes to the aside text, from where ShowAxisTitle can bring it back.
    const std::string text = r.String();
    axis.Font = ReadFont(r);
    axis.Shown = r.Bool();
    axis.Text = axis.Shown ? text : std::string();
    aside = axis.Shown ? std::string() : text;
}

// Reads one series record; false when its kind is refused.
bool ReadSeries(TByteReader& r, TChartForm& form) {
    const int kind = r.Int32();
    const std::string title = r.String();
    // On success the new series is the last one, which the next line relies on. A pie beside
    // another series is one case that is refused.
    if (form.AddSeriesOfKind(kind, title) == 0) return false;
    TChartSeries& s = *form.Series.back();
    s.Color = MapSystemColor(r.Int32());
    s.LeftAxis = r.Bool();
    // A point takes two 8-byte doubles, 16 bytes; a pie point adds two 4-byte integers, which
    // makes 24.
    const std::size_t count = r.Count(kind == kChartPie ? 24 : 16);
    for (std::size_t i = 0; i < count; ++i) {
        const double x = r.Double();
        const double y = r.Double();
        const int index = s.Add(x, y, "");
        if (s.Class == TSeriesClass::Scatter) s.RecordInsert(index);
        if (kind == kChartPie) {
            s.Points[static_cast<std::size_t>(index)].Color = MapSystemColor(r.Int32());
            s.Points[static_cast<std::size_t>(index)].Explode = r.Int32();
        }
    }
    if (HasPointerBlock(kind)) {
        s.PointerStyle = r.Byte();
        form.BackColor = MapSystemColor(r.Int32());
        s.PointerSize = r.Int32();
        s.PointerVisible = r.Bool();
    }
    return true;
}

// Steps after the signature; false on a refused kind or a bad end.
bool ReadContent(TByteReader& r, TChartForm& form) {
    // The old series must go first, since AddSeriesOfKind refuses a pie while others exist. The
    // kind is then assigned directly, because SetChartType would also switch the legend.
    form.Series.clear();
    form.FDynamic = false; // points read are never dropped
    form.FKind = r.Int32();
    const bool pieReady = r.Bool();
    const bool dynamic = r.Bool();
    form.FPointLimit = r.Int32();
    form.Title = LinesFromFileText(r.String());
    form.TitleFont = ReadFont(r);
    form.TitleVisible = r.Bool();
    ReadAxisTitle(r, form.LeftTitle, form.FLeftTitleAside);
    ReadAxisTitle(r, form.BottomTitle, form.FBottomTitleAside);
    form.LegendVisible = r.Bool();
    form.LegendFont = ReadFont(r);
    form.XGrid = r.Bool();
    form.YGrid = r.Bool();
    // Declarators are initialised from left to right, so the three reads keep the file's order.
    // The ranges are stored even without zoom and are then read only to get past them.
    const TChartForm::TAxisRange bottom = ReadRange(r), left = ReadRange(r), right = ReadRange(r);
    const bool zoomed = r.Bool();
    const std::size_t seriesCount = r.Count(17);
    for (std::size_t i = 0; i < seriesCount; ++i)
        if (!ReadSeries(r, form)) return false;
    form.Zoomed = zoomed;
    if (zoomed) {
        form.ZoomBottom = bottom;
        form.ZoomLeft = left;
        form.ZoomRight = right;
    }
    form.ThreeD = r.Bool();
    if (form.FKind == kChartPie) {
        // The value is read even when there is no series to take it, because the writer puts a 0
        // there in that case and the next field must start at the right byte.
        const std::int32_t rotation = r.Int32();
        if (!form.Series.empty()) form.Series.front()->RotationAngle = rotation;
    } else {
        form.View3D.Orthogonal = r.Bool();
        form.View3D.Rotation = r.Int32();
        form.View3D.Elevation = r.Int32();
    }
    form.ShowTypeButtons(r.Bool());
    const std::uint8_t endMark = r.Byte();
    form.FDynamic = dynamic;
    // Held back until here because adding a pie series sets this flag to true through
    // RecomputeKind.
    form.FPieReady = pieReady;
    return endMark != 0 && r.Left() == 0;
}

} // namespace

std::int32_t MapSystemColor(std::int32_t color) {
    const auto bits = static_cast<std::uint32_t>(color);
    // Only a top byte of 0x80 or 0xFF marks a system colour; other values pass unchanged. The low
    // byte is the index: 0x80000005 gives entry 5, 0xFFFFFF, and an index of 31 or more gives 0,
    // black.
    if ((bits & 0xFF000000u) != 0x80000000u && (bits & 0xFF000000u) != 0xFF000000u) return color;
    const std::uint32_t index = bits & 0xFFu;
    return index < kSystemColors.size() ? kSystemColors[index] : 0;
}

std::string ChartFileBytes(const TChartForm& form) {
    TByteWriter w;
    w.Raw(kChartFileSignature);
    w.Int32(form.FKind);
    w.Bool(form.FPieReady);
    w.Bool(form.FDynamic);
    w.Int32(form.FPointLimit);
    w.String(LinesToFileText(form.Title));
    WriteFont(w, form.TitleFont);
    w.Bool(form.TitleVisible);
    w.String(form.LeftTitle.Text.empty() ? form.FLeftTitleAside : form.LeftTitle.Text);
    WriteFont(w, form.LeftTitle.Font);
    w.Bool(form.LeftTitle.Shown);
    w.String(form.BottomTitle.Text.empty() ? form.FBottomTitleAside : form.BottomTitle.Text);
    WriteFont(w, form.BottomTitle.Font);
    w.Bool(form.BottomTitle.Shown);
    w.Bool(form.LegendVisible);
    WriteFont(w, form.LegendFont);
    w.Bool(form.XGrid);
    w.Bool(form.YGrid);
    WriteRange(w, form.BottomRange());
    WriteRange(w, form.VerticalRange(true));
    WriteRange(w, form.VerticalRange(false));
    w.Bool(form.Zoomed);
    w.Int32(form.SeriesCount());
    for (const auto& s : form.Series)
        WriteSeries(w, form, *s);
    w.Bool(form.ThreeD);
    if (form.FKind == kChartPie) {
        w.Int32(form.Series.empty() ? 0 : form.Series.front()->RotationAngle);
    } else {
        w.Bool(form.View3D.Orthogonal);
        w.Int32(form.View3D.Rotation);
        w.Int32(form.View3D.Elevation);
    }
    w.Bool(form.FTypeButtonsVisible);
    w.Byte(1);
    return w.Bytes();
}

bool SaveChartFile(TChartForm& form, const std::string& fileName) {
    form.FBusy = true;
    const bool written = ReplaceFileWith(fileName, ChartFileBytes(form));
    form.FBusy = false;
    // After a failed write the form still counts as modified.
    if (written) form.FModified = false;
    return written;
}

bool LoadChartBytes(TChartForm& form, std::string_view bytes) {
    form.FBusy = true;
    const bool loaded = ReadAfterSignature(bytes, kChartFileSignature,
                                           [&](TByteReader& reader) { return ReadContent(reader, form); });
    form.FBusy = false;
    // Reading calls methods that mark the form as modified, so the flag is cleared after it. This
    // and the next line run after a failed read too.
    form.FModified = false;
    form.EnableTypeControls(form.SeriesCount() > 0);
    return loaded;
}

bool LoadChartFile(TChartForm& form, const std::string& fileName) {
    std::string bytes;
    // The form is not touched when the file cannot be read.
    if (!ReadWholeFile(fileName, bytes, kMaxChartFileSize)) return false;
    return LoadChartBytes(form, bytes);
}

} // namespace kq

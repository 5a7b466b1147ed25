/*
 * Holds the data of a chart window: its series, the kind shown, titles, axis ranges and the point
 * limit. Points are kept sorted by x except in a pie, and a scatter series also keeps Order, the
 * arrival order of its points, which has to be adjusted with every insertion and deletion. The
 * chart's kind follows from its series: adding one runs RecomputeKind, which gives -1 for a
 * mixture that has no kind of its own. A dynamic chart drops its oldest points once a series
 * passes FPointLimit. Changes are reported through Changed, and those that count as edits also
 * call MarkModified.
 */
#include "kernel/documents/chart_form.h"

#include <algorithm>
#include <array>
#include <limits>
#include <utility>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/services/trace.h"

namespace kq {

namespace {

constexpr int kTextChartRolls = 6454;

// The sixteen values are all different, so leaving out one background colour removes at most one
// of them.
constexpr std::array<std::int32_t, 16> kPalette = {
    0x0000FF, 0x008000, 0x00FFFF, 0xFF0000, 0xFFFFFF, 0x808080, 0xFF00FF, 0x808000,
    0x800000, 0x000080, 0x00FF00, 0x008080, 0x800080, 0xC0C0C0, 0xFFFF00, 0x000000,
};

// The window kind of a sum of series flags.
int KindOfFlags(int flags) {
    // Lines with stairs (4 + 128 = 132) count as lines, and areas with stairs (64 + 256 = 320) as
    // areas. No series at all also gives 3. Any other mixture, such as a bar with a line (2 + 4 =
    // 6), gives -1.
    switch (flags) {
    case 0:
    case 4:
    case 132:
        return 3;
    case 1:
        return 1;
    case 2:
        return 2;
    case 8:
        return 8;
    case 16:
        return 4;
    case 32:
        return 5;
    case 64:
    case 320:
        return 6;
    case 128:
        return 10;
    case 256:
        return 11;
    default:
        return -1;
    }
}

// Each variant has a bit of its own, so the flags of all series can be joined with a bitwise or,
// and several series of one kind still give a single flag.
int FlagOf(const TChartSeries& s) {
    switch (s.Class) {
    case TSeriesClass::FastLine:
        return 1;
    case TSeriesClass::Bar:
        return 2;
    case TSeriesClass::Line:
        return s.Stairs ? 128 : 4;
    case TSeriesClass::Scatter:
        return 8;
    case TSeriesClass::Point:
        return 16;
    case TSeriesClass::Pie:
        return 32;
    case TSeriesClass::Area:
        return s.Stairs ? 256 : 64;
    }
    return 0;
}

} // namespace

std::int32_t ChartPaletteColor(int position, std::int32_t background) {
    std::array<std::int32_t, kPalette.size()> shown{};
    const auto end = std::copy_if(kPalette.begin(), kPalette.end(), shown.begin(),
                                  [background](std::int32_t color) { return color != background; });
    // At least 15 colours remain, so the divisor is never 0. On white, position 4 gives 0x808080
    // instead of white, and position 15 starts again at the first colour.
    return shown[static_cast<std::size_t>(position) % static_cast<std::size_t>(end - shown.begin())];
}

std::int32_t ChartPaletteEntry(int position) {
    return kPalette[static_cast<std::size_t>(position) % kPalette.size()];
}

std::int32_t TChartForm::ShownBackColor() const {
    return BackColor == kChartDefaultColor ? kChartWhite : BackColor;
}

// --- Series -------------------------------------------------------------------------------------

std::unique_ptr<TChartSeries> TChartSeries::OfKind(int kind) {
    // Kinds 2, 7 and 9 all make bars, 9 stacked ones. Number 11 has no case of its own: it takes
    // the default branch, as does any number not listed.
    auto s = std::make_unique<TChartSeries>();
    switch (kind) {
    case 1:
        s->Class = TSeriesClass::FastLine;
        break;
    case 2:
    case 7:
        s->Class = TSeriesClass::Bar;
        break;
    case 3:
        s->Class = TSeriesClass::Line;
        break;
    case 4:
        s->Class = TSeriesClass::Point;
        s->PointerVisible = true;
        break;
    case 5:
        s->Class = TSeriesClass::Pie;
        break;
    case 6:
        s->Class = TSeriesClass::Area;
        break;
    case 8:
        s->Class = TSeriesClass::Scatter;
        s->PointerVisible = true;
        break;
    case 9:
        s->Class = TSeriesClass::Bar;
        s->Stacked = true;
        break;
    case 10:
        s->Class = TSeriesClass::Line;
        s->Stairs = true;
        break;
    default:
        s->Class = TSeriesClass::Area;
        s->Stairs = true;
        break;
    }
    return s;
}

// The reverse of OfKind, except that Stacked is not looked at: a series made as kind 9 reports 2.
int TChartSeries::Kind() const {
    switch (Class) {
    case TSeriesClass::FastLine:
        return 1;
    case TSeriesClass::Bar:
        return 2;
    case TSeriesClass::Line:
        return Stairs ? 10 : 3;
    case TSeriesClass::Scatter:
        return 8;
    case TSeriesClass::Point:
        return 4;
    case TSeriesClass::Pie:
        return 5;
    case TSeriesClass::Area:
        return Stairs ? 11 : 6;
    }
    return -1;
}

bool TChartSeries::HasPointer() const {
    return Class == TSeriesClass::Line || Class == TSeriesClass::Point || Class == TSeriesClass::Area ||
           Class == TSeriesClass::Scatter;
}

double TChartSeries::MaxX() const {
    if (Points.empty()) return 0;
    if (Class != TSeriesClass::Pie) return Points.back().X; // kept sorted by x
    // Pie points stay in the order they were added, so the largest x can be anywhere.
    double m = Points.front().X;
    for (const TChartPoint& p : Points)
        m = std::max(m, p.X);
    return m;
}

int TChartSeries::Add(double x, double y, const std::string& label, std::int32_t color) {
    auto at = Points.end();
    // upper_bound puts a new point behind those with the same x: adding 2 to 1, 2, 2, 3 gives
    // index 3. For a scatter series the caller must pass the returned index to RecordInsert before
    // anything else moves the points.
    if (Class != TSeriesClass::Pie)
        at = std::upper_bound(Points.begin(), Points.end(), x,
                              [](double v, const TChartPoint& p) { return v < p.X; });
    at = Points.insert(at, TChartPoint{x, y, label, color, 0});
    return static_cast<int>(at - Points.begin());
}

void TChartSeries::Delete(int valueIndex) {
    if (valueIndex >= 0 && valueIndex < Count()) Points.erase(Points.begin() + valueIndex);
}

// Order[k] is the index in Points of the k-th point to arrive among those still held. Entries at
// or behind the new index move up by one before it is appended: {0, 1} with an insertion at 0
// becomes {1, 2, 0}.
void TChartSeries::RecordInsert(int valueIndex) {
    for (int& entry : Order)
        if (entry >= valueIndex) ++entry;
    Order.push_back(valueIndex);
}

// Position counts in Order, not in Points, and the point itself has to be deleted separately.
// Removing position 0 from {1, 2, 0} takes out index 1; the 2 behind it moves down, which leaves
// {1, 0}.
bool TChartSeries::RecordDelete(int position) {
    if (position < 0 || position >= static_cast<int>(Order.size())) return false;
    const int removed = Order[static_cast<std::size_t>(position)];
    Order.erase(Order.begin() + position);
    for (int& entry : Order)
        if (entry > removed) --entry;
    return true;
}

int TChartSeries::ValueIndexOf(int number) const {
    // Point numbers start at 1 and go on counting the dropped points. With 3 dropped and 5 held, 4
    // to 8 are valid and number 4 is Order[0].
    if (number <= DeletedCount || number > DeletedCount + static_cast<int>(Order.size())) return -1;
    return Order[static_cast<std::size_t>(number - DeletedCount - 1)];
}

// --- Window data ------------------------------------------------------------------------------

TChartForm::TChartForm(int graphId, std::string caption) : FGraphId(graphId), Caption(std::move(caption)) {
    TitleFont.Size = 10;
}

void TChartForm::Changed() {
    if (OnChanged) OnChanged();
}

TChartSeries* TChartForm::SeriesAt(int series) const {
    // Series numbers given to this method start at 1, while SeriesKind takes an index from 0.
    if (series < 1 || series > SeriesCount()) return nullptr;
    return Series[static_cast<std::size_t>(series - 1)].get();
}

int TChartForm::SeriesKind(int index) const {
    if (index < 0 || index >= SeriesCount()) return -1;
    return Series[static_cast<std::size_t>(index)]->Kind();
}

void TChartForm::FreeFirstSeries() {
    if (Series.empty()) return;
    Series.erase(Series.begin());
    MarkModified();
    Changed();
}

void TChartForm::SetChartType(int kind) {
    // A pie hides the legend and remembers whether it was shown. Leaving the pie brings it back,
    // and a legend switched on meanwhile stays. Going from pie to pie takes neither branch, so the
    // remembered value is not overwritten.
    if (FKind != kChartPie && kind == kChartPie) {
        FLegendBeforePie = LegendVisible;
        LegendVisible = false;
    } else if (FKind == kChartPie && kind != kChartPie) {
        LegendVisible = LegendVisible || FLegendBeforePie;
    }
    FKind = kind;
    if (kind == kChartPie) FPieReady = true;
    Changed();
}

void TChartForm::ShowTypeButtons(bool visible) {
    if (visible != FTypeButtonsVisible) MarkModified();
    FTypeButtonsVisible = visible;
    Changed();
}

void TChartForm::EnableTypeControls(bool enabled) {
    TypeControlsEnabled = enabled;
    // Disabling leaves the kind as it is, so the kind that ResetChart has just set stays in force.
    if (enabled) RecomputeKind();
    Changed();
}

void TChartForm::RecomputeKind() {
    int flags = 0;
    for (const auto& s : Series)
        flags |= FlagOf(*s);
    const int kind = KindOfFlags(flags);
    SetChartType(kind);
    if (kind == kChartPie) FPieReady = true;
}

int TChartForm::AddSeriesOfKind(int kind, const std::string& title) {
    if (kind == 7 || kind == 9) kind = kChartBar;
    if (kind < 0 || kind > 11) return 0;
    // Kind 0 asks for the chart's own kind. A mixed chart, with FKind -1, has none, so its last
    // series is the model; without any series the request is refused.
    if (kind == 0) {
        if (FKind > 0)
            kind = FKind;
        else if (FKind == 0)
            kind = kChartFastLine;
        else if (Series.empty())
            return 0;
        else
            kind = Series.back()->Kind();
        if (kind == -1) return 0;
    }
    // A pie never shares the chart, neither as the newcomer nor as the kind already shown. The 0
    // returned means refused, since success returns the new count, at least 1.
    if (!Series.empty() && (kind == kChartPie || FKind == kChartPie)) return 0;
    if (FKind == 0)
        SetChartType(kind);
    else if (FKind != kind)
        SetChartType(-1);
    auto series = TChartSeries::OfKind(kind);
    series->Title = title;
    // The count is taken before the series is appended, so it is the new one's position and the
    // first series gets the first palette colour.
    series->Color = ChartPaletteColor(SeriesCount(), ShownBackColor());
    Series.push_back(std::move(series));
    MarkModified();
    EnableTypeControls(SeriesCount() > 0);
    return SeriesCount();
}

int TChartForm::AddSeries(int kind, const std::string& title) {
    int count = 0;
    // The first pie series starts as a bar and is then converted, so that it gets its pie settings
    // from ChangeSeriesKind.
    if (kind == kChartPie && Series.empty()) {
        FPieReady = true;
        count = AddSeriesOfKind(kChartBar, title);
        SetAllSeriesKind(kChartPie);
    } else {
        count = AddSeriesOfKind(kind, title);
    }
    FPieReady = Series.size() == 1;
    return count;
}

void TChartForm::ChangeSeriesKind(std::size_t index, int kind) {
    TChartSeries& old = *Series[index];
    auto fresh = TChartSeries::OfKind(kind);
    fresh->MarksVisible = old.MarksVisible;
    if (fresh->Class == TSeriesClass::Scatter) {
        // A new series: its count of dropped points starts again at 0.
        if (old.Class == TSeriesClass::Scatter) {
            fresh->Order = old.Order;
        } else {
            // Only scatter series record arrivals. For other classes the present order of the
            // points stands in for it: three points give {0, 1, 2}. This has to come before the
            // points are moved out of the old series.
            for (int i = 0; i < old.Count(); ++i)
                fresh->Order.push_back(i);
        }
    }
    fresh->Points = std::move(old.Points);
    fresh->Color = old.Color;
    fresh->Title = old.Title;
    fresh->LeftAxis = old.LeftAxis;
    fresh->ColorEachPoint = fresh->MarksVisible = kind == kChartPie;
    // This destroys the object that the reference old stands for, so nothing may use it
    // afterwards. Pointers from SeriesAt to this series end here too.
    Series[index] = std::move(fresh);
}

bool TChartForm::SetAllSeriesKind(int kind) {
    // The refusal comes before any series is converted, so a false result leaves the chart as it
    // was.
    if (kind == kChartPie && Series.size() > 1) return false;
    for (std::size_t i = 0; i < Series.size(); ++i)
        ChangeSeriesKind(i, kind);
    // The comparison needs the old kind, which SetChartType overwrites.
    if (kind != FKind) MarkModified();
    SetChartType(kind);
    return true;
}

// A chart that rolls past its limit loses its oldest points, and point numbers that a script gives
// then stand for other points: the modeller is told once per chart, so that a chart gone flat is
// not a mystery.
void TChartForm::RollOldest(TChartSeries& series) {
    if (!FRollingSaid) {
        FRollingSaid = true;
        AddTraceLine(LangTextWith(kTextChartRolls, {Caption, std::to_string(FPointLimit)}), true);
    }
    DropOldest(series);
}

void TChartForm::DropOldest(TChartSeries& series) {
    // In a scatter series the oldest point is the first to arrive, in a sorted series the one with
    // the smallest x. Order.front() must be used before RecordDelete removes it. Counting the drop
    // keeps later numbers valid: after one drop, number 1 finds nothing and number 2 still finds
    // its point. The series must not be empty.
    if (series.Class == TSeriesClass::Scatter) {
        series.Delete(series.Order.front());
        series.RecordDelete(0);
        ++series.DeletedCount;
    } else {
        series.Delete(0);
    }
}

bool TChartForm::AddXYPoint(int series, const std::string& label, double x, double y) {
    TChartSeries* s = SeriesAt(series);
    if (!s) return false;
    const int index = s->Add(x, y, label);
    const bool scatter = s->Class == TSeriesClass::Scatter;
    if (scatter) s->RecordInsert(index);
    // In a sorted series the new point itself can go: with a limit of 3 and x values 5, 6, 7,
    // adding x 4 drops that 4 at once.
    while (FDynamic && s->Count() > FPointLimit)
        RollOldest(*s);
    FPieReady = scatter ? false : FKind == kChartPie;
    MarkModified();
    Changed();
    return true;
}

bool TChartForm::AddPoint(int series, const std::string& label, double value) {
    TChartSeries* s = SeriesAt(series);
    if (!s) return false;
    const bool scatter = s->Class == TSeriesClass::Scatter;
    // MaxX is 0 for an empty series, so the first point gets x 1, the next 2 and so on. Scatter
    // points all get x 1.
    const int index = s->Add(scatter ? 1.0 : s->MaxX() + 1, value, label);
    if (scatter) s->RecordInsert(index);
    bool dropped = false;
    for (; FDynamic && s->Count() > FPointLimit; dropped = true)
        RollOldest(*s);
    if (scatter && dropped) FPieReady = false;
    MarkModified();
    Changed();
    return true;
}

bool TChartForm::SetPointY(int series, int point, double value) {
    TChartSeries* s = SeriesAt(series);
    if (!s || point < 1) return false;
    if (point <= s->Count()) {
        TChartPoint& p = s->Points[static_cast<std::size_t>(point - 1)];
        if (p.Y != value) MarkModified();
        p.Y = value;
        Changed();
        return true;
    }
    MarkModified();
    // Filler and dropped points pass through the arrival order like any added point.
    const bool scatter = s->Class == TSeriesClass::Scatter;
    auto add = [&](double x, double y) {
        const int index = s->Add(x, y, "");
        if (scatter) s->RecordInsert(index);
    };
    // The largest x is taken once, before the fillers raise it. With points at x 1 and 2 and point
    // 5 wanted, fillers with y 0 go to x 3 and 4, and the value goes to x 5.
    const double m = s->MaxX();
    for (int k = 1; s->Count() < point - 1; ++k)
        add(m + k, 0);
    // Room is made before the value is added, hence >= here and not >. With a limit of 3 and four
    // points held, two go and the new one makes three. The test for 0 ends the loop when the limit
    // is 0, and the new point is then still added.
    while (FDynamic && s->Count() > 0 && s->Count() >= FPointLimit)
        RollOldest(*s);
    add(s->MaxX() + 1, value);
    Changed();
    return true;
}

bool TChartForm::SetPointValue(int series, int point, const std::string& label, double value) {
    // The number just after the last series creates a new one of the chart's own kind; a higher
    // number is refused. If a pie chart refuses the new series, SetPointY finds none and returns
    // false.
    if (series == SeriesCount() + 1)
        AddSeries(0, GetLangText(5867) + " " + std::to_string(series));
    else if (series > SeriesCount() + 1)
        return false;
    if (!SetPointY(series, point, value)) return false;
    TChartSeries& s = *SeriesAt(series);
    const int index = s.Class == TSeriesClass::Scatter ? s.ValueIndexOf(point) : point - 1;
    if (index >= 0 && index < s.Count()) s.Points[static_cast<std::size_t>(index)].Label = label;
    return true;
}

double TChartForm::GetPointValue(int series, int point) const {
    const TChartSeries* s = SeriesAt(series);
    // A missing series or point gives 0, which a caller cannot tell from a stored value of 0.
    if (!s || point < 1 || point > s->Count()) return 0;
    return s->Points[static_cast<std::size_t>(point - 1)].Y;
}

bool TChartForm::SetPointX(int series, int point, double x) {
    TChartSeries* s = SeriesAt(series);
    if (!s) return false;
    if (s->Class == TSeriesClass::Scatter) {
        if (point <= s->DeletedCount || point > s->DeletedCount + s->Count()) return false;
        const auto position = static_cast<std::size_t>(point - s->DeletedCount - 1);
        const int b = s->Order[position];
        // A copy, because Delete and Add shift the elements that a reference would stand for.
        const TChartPoint old = s->Points[static_cast<std::size_t>(b)];
        if (old.X == x) return false;
        s->Delete(b);
        const int n = s->Add(x, old.Y, old.Label);
        // The point leaves index b and lands at n, so only the entries between the two shift by
        // one. Moving x 1 among 1, 2, 3 to 2.5 gives b = 0 and n = 1, and Order {0, 1, 2} becomes
        // {1, 0, 2}. DeletedCount stays, since nothing was dropped.
        for (std::size_t k = 0; k < s->Order.size(); ++k) {
            int& e = s->Order[k];
            if (k == position) continue;
            if (b < n && e > b && e <= n) --e;
            if (n < b && e >= n && e < b) ++e;
        }
        s->Order[position] = n;
        MarkModified();
        FPieReady = false;
        Changed();
        return true;
    }
    if (point < 1 || point > s->Count()) return false;
    const TChartPoint old = s->Points[static_cast<std::size_t>(point - 1)];
    if (old.X != x) {
        MarkModified();
        if (FKind != kChartPie) FPieReady = false;
    }
    // Taking the point out and adding it again keeps the x order, so the point may have another
    // number afterwards.
    s->Delete(point - 1);
    s->Add(x, old.Y, old.Label, s->Class == TSeriesClass::Pie ? old.Color : kChartDefaultColor);
    Changed();
    return true;
}

void TChartForm::LimitPoints(int maxPoints) {
    int largest = 0;
    for (const auto& s : Series) {
        while (FDynamic && s->Count() > maxPoints && s->Count() > 0) {
            DropOldest(*s);
            FPieReady = false;
            MarkModified();
        }
        largest = std::max(largest, s->Count());
    }
    // The limit is never below the longest series. A chart that is not dynamic drops nothing, so
    // asking for 10 with 50 points held sets the limit to 50.
    const int limit = std::max(maxPoints, largest);
    if (limit != FPointLimit) MarkModified();
    FPointLimit = limit;
    Changed();
}

void TChartForm::SetDynamic(bool dynamic) {
    // This must run while FDynamic is still false: it then drops nothing and sets the limit to the
    // longest series' count. With the flag already set, a limit of 0 would empty every series.
    if (dynamic && !FDynamic) LimitPoints(0);
    if (dynamic != FDynamic) MarkModified();
    FDynamic = dynamic;
}

void TChartForm::SetYAxisRange(double minimum, double maximum) {
    // The fixed range holds for the left axis only, and VerticalRange lets a zoom take precedence
    // over it.
    LeftAxisFixed = true;
    LeftAxisRange = {minimum, maximum};
    Changed();
}

void TChartForm::SetTitles(const std::string& title, const std::string& bottomTitle,
                           const std::string& leftTitle) {
    Title = title;
    (BottomTitle.Shown ? BottomTitle.Text : FBottomTitleAside) = bottomTitle;
    (LeftTitle.Shown ? LeftTitle.Text : FLeftTitleAside) = leftTitle;
    MarkModified();
    Changed();
}

bool TChartForm::SetSeriesTitle(int series, const std::string& title) {
    TChartSeries* s = SeriesAt(series);
    if (!s) return false;
    s->Title = title;
    MarkModified();
    Changed();
    return true;
}

void TChartForm::ShowAxisTitle(TAxisTitle& axis, std::string& aside, bool shown) {
    // Without this exit, showing a title already shown would replace its text with the empty
    // aside. The text lives in just one of the two places, which ChartFileBytes relies on when it
    // picks the one to store.
    if (shown == axis.Shown) return;
    axis.Shown = shown;
    if (shown)
        axis.Text = std::exchange(aside, std::string());
    else
        aside = std::exchange(axis.Text, std::string());
    MarkModified();
    Changed();
}

void TChartForm::ResetChart() {
    Series.clear();
    SetChartType(kChartLine);
    EnableTypeControls(false);
    Zoomed = false;
    ThreeD = false;
    View3D = TView3D{};
    // Set after SetChartType, which may change the legend when the chart was a pie.
    LegendVisible = XGrid = YGrid = true;
    SetTitles("", "", "");
}

TChartForm::TAxisRange TChartForm::BottomRange() const {
    if (Zoomed) return ZoomBottom;
    // The limits start the wrong way round, so lo <= hi holds only once a point has been seen;
    // without points the range is 0 to 0.
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    for (const auto& s : Series)
        for (const TChartPoint& p : s->Points) {
            lo = std::min(lo, p.X);
            hi = std::max(hi, p.X);
        }
    return lo <= hi ? TAxisRange{lo, hi} : TAxisRange{0, 0};
}

TChartForm::TAxisRange TChartForm::VerticalRange(bool left) const {
    if (Zoomed) return left ? ZoomLeft : ZoomRight;
    if (left && LeftAxisFixed) return LeftAxisRange;
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    // Only the series drawn against the asked axis count, so an axis without series gives 0 to 0.
    for (const auto& s : Series)
        if (s->LeftAxis == left)
            for (const TChartPoint& p : s->Points) {
                lo = std::min(lo, p.Y);
                hi = std::max(hi, p.Y);
            }
    return lo <= hi ? TAxisRange{lo, hi} : TAxisRange{0, 0};
}

std::string ChartDataText(const TChartForm& form) {
    std::string text;
    int largest = 0;
    for (const auto& s : form.Series) {
        text += "X: " + s->Title + "\tY: " + s->Title + "\t";
        largest = std::max(largest, s->Count());
    }
    text += "\r\n";
    for (int i = 0; i < largest; ++i) {
        std::string line;
        for (const auto& s : form.Series) {
            if (i < s->Count()) {
                const TChartPoint& p = s->Points[static_cast<std::size_t>(i)];
                line += FormatShortest(p.X) + "\t" + FormatShortest(p.Y) + "\t";
            } else {
                // A series that has run out leaves two empty cells, so that the series to its
                // right stay in their columns.
                line += "\t\t";
            }
        }
        // Empty cells at the end of a row are cut off, while those at its start remain: if only
        // the second series still has points, the row begins with two tabs.
        while (!line.empty() && line.back() == '\t')
            line.pop_back();
        text += line + "\r\n";
    }
    return text;
}

} // namespace kq

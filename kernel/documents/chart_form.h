#pragma once
// The data of one chart window: its series of points, the window kind, dynamic (rolling) mode and
// the display settings that the chart file keeps. Windows only show it; scripts, the chart file and
// the window commands change it through the operations here. Series and points are numbered from 1.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/services/environment_services.h"

namespace kq {

// Colours are 0x00BBGGRR; the chart package's default colour stands for "the series colour".
constexpr std::int32_t kChartDefaultColor = 0x20000000;
constexpr std::int32_t kChartWhite = 0xFFFFFF;

// The 16 series colours taken by position: red, green, yellow, blue, white, gray, fuchsia, teal,
// navy, maroon, lime, olive, purple, silver, aqua, black; a colour equal to Background is left
// out, so that no series disappears into the chart.
std::int32_t ChartPaletteColor(int position, std::int32_t background = kChartWhite);
// Entry Position mod 16 of that palette, white included: the Gantt chart's sequence and activity
// colours, whose bars have an outline of their own.
std::int32_t ChartPaletteEntry(int position);

struct TChartFont {
    std::string Name = "Arial";
    std::uint8_t Charset = 1;
    std::uint8_t Pitch = 0; // 0 default, 1 variable, 2 fixed
    std::int32_t Size = 8;
    std::int32_t Color = 0;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
};

struct TChartPoint {
    double X = 0, Y = 0;
    std::string Label;
    std::int32_t Color = kChartDefaultColor;
    std::int32_t Explode = 0; // pie slices
};

enum class TSeriesClass { FastLine, Bar, Line, Point, Pie, Area, Scatter };

// One series. Points are kept sorted by x (a pie keeps them in the order added); a scatter series
// also remembers the order in which its points arrived.
struct TChartSeries {
    TSeriesClass Class = TSeriesClass::Line;
    bool Stairs = false;
    bool Stacked = false;
    std::string Title;
    std::int32_t Color = kChartDefaultColor;
    bool LeftAxis = true;
    bool MarksVisible = false;
    bool ColorEachPoint = false;
    std::uint8_t PointerStyle = 0;
    std::int32_t PointerSize = 4;
    bool PointerVisible = false;
    std::int32_t RotationAngle = 0; // a pie's rotation
    std::vector<TChartPoint> Points;
    // Scatter series: entry k is the value index of the point added k-th among those present;
    // DeletedCount points were dropped from the front in dynamic mode.
    std::vector<int> Order;
    int DeletedCount = 0;

    // A series of kind code Kind: 1 fast line, 2 and 7 bars, 3 line, 4 point, 5 pie, 6 area,
    // 8 scatter, 9 stacked bars, 10 stairs line, every other code a stairs area.
    static std::unique_ptr<TChartSeries> OfKind(int kind);
    int Kind() const; // the kind code that describes the series
    bool HasPointer() const;
    int Count() const { return static_cast<int>(Points.size()); }
    double MaxX() const; // 0 for an empty series
    // Adds a point at its place by x; its value index.
    int Add(double x, double y, const std::string& label, std::int32_t color = kChartDefaultColor);
    void Delete(int valueIndex);
    void RecordInsert(int valueIndex);
    bool RecordDelete(int position);
    int ValueIndexOf(int number) const; // -1 when the point of that insertion number is gone
};

class TChartForm : public ChartWindow {
public:
    struct TAxisTitle {
        std::string Text;
        TChartFont Font;
        bool Shown = true; // the Left text / Bottom text menu item's tick
    };
    struct TAxisRange {
        double Minimum = 0, Maximum = 0;
    };
    struct TView3D {
        bool Orthogonal = true;
        std::int32_t Rotation = 345, Elevation = 345, Percent = 15;
    };

    TChartForm(int graphId, std::string caption);

    // Window kind: 0 none yet, -1 mixed, otherwise a kind code.
    int FKind = 0;
    int FGraphId = 0;
    bool FDynamic = true;
    int FPointLimit = 100;
    bool FPieReady = true;
    bool FTypeButtonsVisible = true;
    bool FBusy = false;
    bool FLegendBeforePie = false;
    std::string FBottomTitleAside, FLeftTitleAside;
    bool FModified = false;

    std::string Caption;
    std::string Title; // lines separated by "\n"
    TChartFont TitleFont;
    bool TitleVisible = true;
    TAxisTitle LeftTitle, BottomTitle;
    bool LegendVisible = true;
    TChartFont LegendFont;
    bool XGrid = true, YGrid = true;
    // The left axis range a script fixed; automatic otherwise.
    bool LeftAxisFixed = false;
    TAxisRange LeftAxisRange;
    // The zoom, in data units of the bottom, left and right axes.
    bool Zoomed = false;
    TAxisRange ZoomBottom, ZoomLeft, ZoomRight;
    bool ThreeD = false;
    TView3D View3D;
    std::int32_t BackColor = kChartWhite;
    // BackColor as drawn: the default colour is white.
    std::int32_t ShownBackColor() const;
    bool TypeControlsEnabled = false;
    std::vector<std::unique_ptr<TChartSeries>> Series;
    // Called after every change, so that a window can repaint.
    std::function<void()> OnChanged;

    int SeriesCount() const override { return static_cast<int>(Series.size()); }
    void FreeFirstSeries() override;
    void LimitPoints(int maxPoints) override;

    int AddSeriesOfKind(int kind, const std::string& title);
    int AddSeries(int kind, const std::string& title);
    bool SetAllSeriesKind(int kind);
    bool AddXYPoint(int series, const std::string& label, double x, double y);
    bool AddPoint(int series, const std::string& label, double value);
    bool SetPointY(int series, int point, double value);
    bool SetPointValue(int series, int point, const std::string& label, double value);
    double GetPointValue(int series, int point) const;
    bool SetPointX(int series, int point, double x);
    void SetDynamic(bool dynamic);
    void SetYAxisRange(double minimum, double maximum);
    void SetTitles(const std::string& title, const std::string& bottomTitle, const std::string& leftTitle);
    bool SetSeriesTitle(int series, const std::string& title);
    void ResetChart();
    void ClearChart() { ResetChart(); }
    void SetChartType(int kind);
    void ShowTypeButtons(bool visible);
    void EnableTypeControls(bool enabled);
    void RecomputeKind();
    int SeriesKind(int index) const; // 0-based index; -1 when out of range
    bool PieButtonEnabled() const { return TypeControlsEnabled && Series.size() == 1; }
    // The Bottom text / Left text menu items: the title moves aside and back.
    void ShowAxisTitle(TAxisTitle& axis, std::string& aside, bool shown);

    // The ranges the axes show now: the zoom, a fixed range, or what the data gives.
    TAxisRange BottomRange() const;
    TAxisRange VerticalRange(bool left) const;

    void Changed();

private:
    TChartSeries* SeriesAt(int series) const; // 1-based; nullptr when out of range
    void DropOldest(TChartSeries& series);
    // DropOldest for a point added past the limit; the first time also a line in the error tracer.
    void RollOldest(TChartSeries& series);
    void ChangeSeriesKind(std::size_t index, int kind);
    void MarkModified() { FModified = true; }

    bool FRollingSaid = false;
};

// Copy data: a header of "X: title" and "Y: title" columns, then one line per point index.
std::string ChartDataText(const TChartForm& form);

} // namespace kq

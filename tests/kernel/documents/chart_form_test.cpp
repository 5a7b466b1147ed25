/*
 * Exercises the chart registry and the chart form without opening windows. Series and points are
 * addressed from 1, while the vectors behind them start at 0, so Series[0] is series 1. Points are
 * stored sorted by x; a scatter series also remembers the order of arrival, and its points are
 * then addressed by insertion number rather than by place. In dynamic mode a point limit drops the
 * oldest points, which is why several tests switch that mode off before filling a series.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/documents/chart_form.h"
#include "kernel/documents/charts.h"
#include "kernel/services/trace.h"

namespace kq {
namespace {

// Stands in for the windows TCharts needs a host for: it shows and prints nothing and answers
// false to both.
class NoChartWindows : public TChartHost {
public:
    void Created(TChartForm&) override {}
    bool Show(TChartForm&) override { return false; }
    bool Print(TChartForm&) override { return false; }
};

class ChartFormTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage)); }
    // Takes the series number from 1, as the form's methods do; the series must exist.
    std::vector<double> Xs(int series = 1) const {
        std::vector<double> xs;
        for (const TChartPoint& p : form.Series[static_cast<std::size_t>(series - 1)]->Points)
            xs.push_back(p.X);
        return xs;
    }
    TChartForm form{1, "test"};
};

TEST(ChartRegistryTest, GraphIdsKeepAscendingOrderAndTheDefaultWindow) {
    NoChartWindows host;
    TCharts charts(host);
    // Window 0 exists from the start, so adding it gives its index and no second form; a negative
    // id is refused with -1.
    EXPECT_EQ(charts.AddGraph(0, ""), 0);
    EXPECT_EQ(charts.AddGraph(-3, ""), -1);
    EXPECT_EQ(charts.Forms().size(), 1u);
    charts.AddGraph(5, "");
    charts.AddGraph(2, "");
    charts.AddGraph(9, "Nine");
    std::vector<int> ids;
    for (const auto& f : charts.Forms())
        ids.push_back(f->FGraphId);
    EXPECT_EQ(ids, (std::vector<int>{0, 2, 5, 9}));
    // Adding an id already present gives its place in ascending order: 5 is at index 2 in {0, 2,
    // 5, 9}.
    EXPECT_EQ(charts.AddGraph(5, ""), 2);
    EXPECT_EQ(charts.Form(9)->Caption, "Nine");
    // The caption is compared with the same lookup the form uses, so it holds whichever language
    // is loaded.
    EXPECT_EQ(charts.Form(2)->Caption, GetLangText(5869) + "2)");
    EXPECT_FALSE(charts.RemoveGraph(0));
    EXPECT_TRUE(charts.RemoveGraph(5));
    EXPECT_EQ(charts.IndexOfGraph(5), -1);
    // Calls for a removed graph fail quietly: setters give false and a point value reads 0.
    EXPECT_FALSE(charts.SetTitles(5, "", "", ""));
    EXPECT_EQ(charts.GetPointValue(5, 1, 1), 0);
}

TEST_F(ChartFormTest, SeriesKindsAndTheWindowKind) {
    struct Case {
        int kind;
        int seriesKind;
    };
    // Some kinds share a class: 7 and 9 become 2, and anything above 11 becomes 11. AddSeries is
    // stricter and refuses 12.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 3},   {4, 4},   {5, 5},   {6, 6},  {7, 2},
                          {8, 8}, {9, 2}, {10, 10}, {11, 11}, {12, 11}, {99, 11}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(TChartSeries::OfKind(c.kind)->Kind(), c.seriesKind);
    }
    EXPECT_EQ(form.AddSeries(1, "a"), 1);
    EXPECT_EQ(form.FKind, 1);
    EXPECT_EQ(form.AddSeries(2, "b"), 2);
    EXPECT_EQ(form.FKind, -1);
    // Kind 0 asks for the window's own kind. The window is mixed here, with kind -1, so the last
    // series decides and the new one gets kind 2.
    EXPECT_EQ(form.AddSeries(0, "c"), 3); // a mixed window takes the last series' kind
    EXPECT_EQ(form.SeriesKind(2), 2);
    EXPECT_EQ(form.AddSeries(12, "refused"), 0);
    EXPECT_EQ(form.AddSeries(-1, "refused"), 0);
    EXPECT_TRUE(form.SetAllSeriesKind(10));
    EXPECT_EQ(form.FKind, 10);
    form.SetChartType(0);
    // Recomputing takes the kind from the series, which all have kind 10.
    form.RecomputeKind();
    EXPECT_EQ(form.FKind, 10);
}

TEST(ChartPalette, LeavesOutTheBackgroundColour) {
    std::set<std::int32_t> white, grey;
    // The sets drop duplicates, so 15 entries after 15 positions prove that the colours differ
    // from each other. Without a second argument, white is the background left out.
    for (int position = 0; position < 15; ++position) {
        white.insert(ChartPaletteColor(position));
        grey.insert(ChartPaletteColor(position, 0x808080));
    }
    EXPECT_EQ(white.size(), 15u);
    EXPECT_FALSE(white.contains(kChartWhite));
    EXPECT_EQ(grey.size(), 15u);
    EXPECT_FALSE(grey.contains(0x808080));
    EXPECT_EQ(ChartPaletteColor(15), ChartPaletteColor(0)); // the fifteen come round again
}

TEST_F(ChartFormTest, APieStandsAlone) {
    EXPECT_EQ(form.AddSeries(5, "pie"), 1);
    EXPECT_EQ(form.FKind, kChartPie);
    EXPECT_TRUE(form.FPieReady);
    EXPECT_FALSE(form.LegendVisible);
    EXPECT_EQ(form.AddSeries(3, "more"), 0);
    TChartForm lines{2, ""};
    lines.AddSeries(3, "a");
    EXPECT_EQ(lines.AddSeries(5, "pie"), 0);
    lines.AddSeries(3, "b");
    // Two series cannot share a pie, so the change is refused as a whole: kind and series stay as
    // they were.
    EXPECT_FALSE(lines.SetAllSeriesKind(5));
    EXPECT_EQ(lines.FKind, kChartLine);
    EXPECT_EQ(lines.SeriesCount(), 2);
    // Leaving a pie shows the legend that was visible before it.
    EXPECT_TRUE(form.SetAllSeriesKind(2));
    EXPECT_TRUE(form.LegendVisible);
}

TEST_F(ChartFormTest, PointsStaySortedByX) {
    form.AddSeries(3, "");
    for (double x : {3.0, 1.0, 2.0})
        form.AddXYPoint(1, "", x, x * 10);
    EXPECT_EQ(Xs(), (std::vector<double>{1, 2, 3}));
    // Point numbers follow the sorted order: point 1 is the one with x 1, although x 3 was added
    // first.
    EXPECT_EQ(form.GetPointValue(1, 1), 10);
    // A point added without an x goes to the end, here at x 4 after 1, 2, 3.
    EXPECT_TRUE(form.AddPoint(1, "", 7));
    EXPECT_EQ(Xs().back(), 4);
    EXPECT_FALSE(form.AddPoint(2, "", 7));
    EXPECT_FALSE(form.AddXYPoint(0, "", 1, 1));
    // A point past the end reads 0, the same as a point whose value is 0.
    EXPECT_EQ(form.GetPointValue(1, 9), 0);
}

TEST_F(ChartFormTest, SetPointYFillsUpAndSetPointValueAddsASeries) {
    form.AddSeries(3, "");
    form.AddSeries(3, "");
    // Asking for point 5 of an empty series first adds points 1 to 4 with value 0.
    EXPECT_TRUE(form.SetPointY(1, 5, 8));
    EXPECT_EQ(Xs(), (std::vector<double>{1, 2, 3, 4, 5}));
    EXPECT_EQ(form.GetPointValue(1, 4), 0);
    EXPECT_EQ(form.GetPointValue(1, 5), 8);
    EXPECT_FALSE(form.SetPointY(1, 0, 1));
    // One past the last series adds a series with a default title; 5 is refused while there are
    // only three.
    EXPECT_TRUE(form.SetPointValue(3, 1, "first", 6));
    EXPECT_EQ(form.SeriesCount(), 3);
    EXPECT_EQ(form.Series[2]->Title, GetLangText(5867) + " 3");
    EXPECT_EQ(form.Series[2]->Points[0].Label, "first");
    EXPECT_FALSE(form.SetPointValue(5, 1, "", 1));
}

TEST_F(ChartFormTest, ScatterSeriesKeepTheArrivalOrder) {
    form.AddSeries(8, "");
    form.FPointLimit = 3;
    for (double x : {5.0, 4.0, 3.0, 2.0})
        form.AddXYPoint(1, "", x, x);
    // The first point added (x 5) was dropped, not the one with the smallest x.
    EXPECT_EQ(Xs(), (std::vector<double>{2, 3, 4}));
    TChartSeries& s = *form.Series[0];
    EXPECT_EQ(s.DeletedCount, 1);
    EXPECT_EQ(s.ValueIndexOf(1), -1);
    // Insertion numbers run on when points are dropped. The x values 5, 4, 3, 2 got the numbers 1
    // to 4, and with 1 gone, number 2 is x 4, the last of the sorted {2, 3, 4}.
    EXPECT_EQ(s.ValueIndexOf(2), 2); // x 4
    EXPECT_EQ(s.ValueIndexOf(4), 0); // x 2
    // The second argument is an insertion number here. A scatter series refuses an x the point
    // already has, while other kinds accept it.
    EXPECT_FALSE(form.SetPointX(1, 2, 4));
    EXPECT_TRUE(form.SetPointX(1, 2, 1)); // x 4 moves before all others
    EXPECT_EQ(s.ValueIndexOf(2), 0);
    EXPECT_EQ(s.ValueIndexOf(3), 2);
    EXPECT_EQ(s.ValueIndexOf(4), 1);
    EXPECT_FALSE(form.SetPointX(1, 1, 9));
    // Filler points of SetPointY go through the arrival order as well.
    form.FDynamic = false;
    EXPECT_TRUE(form.SetPointY(1, 5, 7));
    // Each point needs exactly one entry in the arrival order, fillers included, or later lookups
    // by number would go astray.
    EXPECT_EQ(s.Order.size(), s.Points.size());
}

// A series whose kind is set anew is a new series: insertion numbers count from its first point
// again, not from the points dropped before.
TEST_F(ChartFormTest, AScatterSeriesOfANewKindForgetsItsDroppedPoints) {
    form.AddSeries(8, "");
    form.FPointLimit = 3;
    for (double x : {5.0, 4.0, 3.0, 2.0})
        form.AddXYPoint(1, "", x, x);
    ASSERT_TRUE(form.SetAllSeriesKind(8));
    const TChartSeries& s = *form.Series[0];
    EXPECT_EQ(s.DeletedCount, 0);
    EXPECT_TRUE(form.SetPointX(1, 1, 9)); // the oldest point kept, x 4
    EXPECT_EQ(Xs(), (std::vector<double>{2, 3, 9}));
}

TEST_F(ChartFormTest, SetPointXOnOtherKinds) {
    form.AddSeries(3, "");
    form.AddXYPoint(1, "", 1, 1);
    form.AddXYPoint(1, "", 2, 2);
    EXPECT_TRUE(form.SetPointX(1, 1, 1)); // the same x is accepted
    // Outside scatter series a point is named by its sorted place. Moving point 1 from x 1 to 5
    // puts it behind x 2.
    EXPECT_TRUE(form.SetPointX(1, 1, 5));
    EXPECT_EQ(Xs(), (std::vector<double>{2, 5}));
    EXPECT_FALSE(form.SetPointX(1, 3, 1));
}

TEST_F(ChartFormTest, DynamicModeKeepsTheNewestPoints) {
    form.FDynamic = false;
    form.AddSeries(3, "");
    form.AddSeries(3, "");
    for (int i = 0; i < 25; ++i) {
        form.AddPoint(2, "", i);
        if (i < 10) form.AddPoint(1, "", i);
    }
    form.SetDynamic(true);
    // Switching dynamic mode on takes the longest series as the limit, 25 here, so no point is
    // lost.
    EXPECT_EQ(form.FPointLimit, 25);
    EXPECT_EQ(form.Series[0]->Count(), 10);
    form.LimitPoints(4);
    EXPECT_EQ(form.Series[1]->Count(), 4);
    // The values were 0 to 24; the newest four are 21 to 24, so point 1 now reads 21.
    EXPECT_EQ(form.GetPointValue(2, 1), 21);
    EXPECT_EQ(form.FPointLimit, 4);
    form.AddPoint(2, "", 99);
    EXPECT_EQ(form.Series[1]->Count(), 4);
    EXPECT_EQ(form.GetPointValue(2, 4), 99);
    form.FPointLimit = 0; // no endless loop on an empty limit
    EXPECT_TRUE(form.SetPointY(1, 2, 1));
}

// A chart that rolls past its limit says so once in the error tracer, whichever way its points
// come; a limit the script sets itself, and a chart that keeps every point, say nothing.
TEST_F(ChartFormTest, AChartThatRollsPastItsLimitSaysSoOnce) {
    std::vector<std::string> errors;
    // The sink holds a reference to the local errors, so the previous sink must be back in place
    // before this test ends.
    const TraceSink previous =
        SetTraceSink([&errors](const std::string& text, bool isError) { if (isError) errors.push_back(text); });
    const std::string said = LangTextWith(6454, {"test", "100"});
    const std::function<void(TChartForm&, int)> adds[] = {
        [](TChartForm& f, int n) { f.SetPointValue(1, n, "", n); },
        [](TChartForm& f, int n) { f.AddPoint(1, "", n); },
        [](TChartForm& f, int n) { f.AddXYPoint(1, "", n, n); },
    };
    for (const auto& add : adds) {
        TChartForm rolling{1, "test"};
        rolling.AddSeries(3, "");
        // A hundred points just fill the default limit, so nothing may be reported yet; point 101
        // is the first to push one out.
        for (int n = 1; n <= 100; ++n) add(rolling, n);
        EXPECT_EQ(errors, std::vector<std::string>{});
        for (int n = 101; n <= 150; ++n) add(rolling, n);
        EXPECT_EQ(rolling.Series[0]->Count(), 100);
        // Exactly one message is expected for fifty dropped points. The exchange also empties the
        // list, so each way of adding starts afresh.
        EXPECT_EQ(std::exchange(errors, {}), std::vector<std::string>{said});
    }
    TChartForm limited{1, "test"};
    limited.AddSeries(3, "");
    for (int n = 1; n <= 10; ++n) limited.AddPoint(1, "", n);
    limited.LimitPoints(4);
    TChartForm keeping{1, "test"};
    keeping.SetDynamic(false);
    keeping.AddSeries(3, "");
    for (int n = 1; n <= 150; ++n) keeping.AddPoint(1, "", n);
    EXPECT_EQ(errors, std::vector<std::string>{});
    SetTraceSink(previous);
}

TEST_F(ChartFormTest, TitlesSetAsideWhileTheirItemIsUnticked) {
    form.SetTitles("T", "bottom", "left");
    // Hiding the axis title moves its text aside. A title set meanwhile lands there too, and
    // showing the axis title again moves it back and empties the aside field.
    form.ShowAxisTitle(form.LeftTitle, form.FLeftTitleAside, false);
    EXPECT_EQ(form.LeftTitle.Text, "");
    EXPECT_EQ(form.FLeftTitleAside, "left");
    form.SetTitles("T", "bottom", "new left");
    EXPECT_EQ(form.FLeftTitleAside, "new left");
    form.ShowAxisTitle(form.LeftTitle, form.FLeftTitleAside, true);
    EXPECT_EQ(form.LeftTitle.Text, "new left");
    EXPECT_EQ(form.FLeftTitleAside, "");
}

TEST_F(ChartFormTest, CopyDataLeavesNoTrailingTabs) {
    form.AddSeries(3, "a");
    form.AddSeries(3, "b");
    for (int i = 1; i <= 5; ++i) {
        form.AddXYPoint(2, "", i, i * 2);
        // Series a ends after three points and b after five, so the last rows have values for b
        // only.
        if (i <= 3) form.AddXYPoint(1, "", i, i);
    }
    const std::string text = ChartDataText(form);
    // The heading row does end with a tab; only the data rows go without one.
    EXPECT_EQ(text.substr(0, text.find("\r\n")), "X: a\tY: a\tX: b\tY: b\t");
    EXPECT_NE(text.find("\r\n3\t3\t3\t6\r\n"), std::string::npos);
    // Empty fields in front keep the values of b under their own headings once a has run out.
    EXPECT_NE(text.find("\r\n\t\t5\t10\r\n"), std::string::npos);
}

} // namespace
} // namespace kq

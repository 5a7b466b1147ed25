// The environment with a display shows the result windows of the charts and the Gantt chart that
// scripts fill.

#include <QApplication>
#include <QColor>
#include <QWidget>

#include <string>

#include "environment/results/chart_colors.h"
#include "environment/results/chart_window.h"
#include "environment/results/gantt_window.h"
#include "kernel/documents/gantt_chart.h"
#include "kernel/files/picture_conversion.h"
#include "kernel/settings/preferences_routines.h"
#include "tests/environment/window_script_fixture.h"

namespace kq {
namespace {

template <class Window> Window* TopLevelWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = dynamic_cast<Window*>(widget)) return window;
    return nullptr;
}

using ResultWindowsServicesTest = WindowScriptTest;

TEST_F(ResultWindowsServicesTest, ScriptsFillChartAndGanttWindows) {
    Run("Do(GraphID(3), SetGraphData(1, 5, gp, []), GanttAddActivity([Cut]), GanttAddSequence([Order 1]), "
        "GanttAddJob(1, 0, 4, 1, [j1]), GanttShow)");
    EXPECT_NE(TopLevelWindow<TChartWindow>(), nullptr) << "the chart of graph 3 has its window";
    TGanttWindow* gantt = TopLevelWindow<TGanttWindow>();
    ASSERT_NE(gantt, nullptr);
    EXPECT_TRUE(gantt->isVisible());
    EXPECT_EQ(Environment().Charts().GetPointValue(3, 1, 5), 5);
}

// SaveAsBitmap of the Gantt chart window writes its chart as the window draws it, also while the
// window is hidden: each bar in its sequence's colour where the view places it.
TEST_F(ResultWindowsServicesTest, SaveAsBitmapOfTheGanttWindowWritesItsChart) {
    const std::string file = (Folder / "gantt.bmp").string();
    Run("Do(GanttAddActivity([Cut]), GanttAddActivity([Weld]), GanttAddSequence([Order 1]), "
        "GanttAddSequence([Order 2]), GanttAddJob(1, 0, 40, 1), GanttAddJob(2, 50, 100, 2), "
        "GanttSeqColor(2, 16711680), SaveAsBitmap(GanttWindow, [" + file + "]))");
    TGanttWindow* gantt = TopLevelWindow<TGanttWindow>();
    ASSERT_NE(gantt, nullptr);
    EXPECT_FALSE(gantt->isVisible());
    TRgbPicture picture;
    ASSERT_TRUE(ReadBitmapFile(file, picture));
    const TGanttView& view = *gantt->View();
    EXPECT_EQ(picture.Width, view.width());
    EXPECT_EQ(picture.Height, view.height());
    const auto& sequences = static_cast<TGanttChart&>(Environment().Gantt()).Sequences;
    const struct {
        const TGanttJob& Job;
        QColor Colour;
    } bars[] = {
        {sequences[0].Jobs[0], ToQColor(ChartPaletteColor(0))},
        {sequences[1].Jobs[0], QColor(0, 0, 255)},
    };
    for (const auto& bar : bars) {
        const QPoint centre = view.BarRect(bar.Job).center().toPoint();
        const std::size_t at = (static_cast<std::size_t>(centre.y()) * picture.Width + centre.x()) * 3;
        EXPECT_EQ(QColor(picture.Pixels[at], picture.Pixels[at + 1], picture.Pixels[at + 2]), bar.Colour)
            << bar.Job.Start;
    }
    SetPrintTarget(0, 0); // GanttWindow made the window, which goes with the environment, the target
}

} // namespace
} // namespace kq

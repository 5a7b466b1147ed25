// The environment with a display shows the result windows of the charts and the Gantt chart that
// scripts fill.

#include <QApplication>
#include <QWidget>

#include "environment/results/chart_window.h"
#include "environment/results/gantt_window.h"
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

} // namespace
} // namespace kq

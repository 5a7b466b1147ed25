#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontMetrics>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>

#include <initializer_list>
#include <memory>

#include "environment/results/chart_colors.h"
#include "environment/results/chart_dialogs.h"
#include "environment/results/chart_toolbar_icons.h"
#include "environment/results/gantt_window.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/settings/preferences.h"
#include "tests/environment/results/result_windows_fixture.h"
#include "tests/environment/tool_bar_drag.h"

namespace kq {
namespace {

class GanttWindowTest : public ResultWindowsTest {
protected:
    void SetUp() override {
        ResultWindowsTest::SetUp();
        host.SetChart(&chart);
        chart.ResetAll();
        chart.AddActivity("Cut");
        chart.AddActivity("Weld");
        chart.AddSequence("Order 1");
        chart.AddSequence("Order 2");
        chart.AddJob(1, 1, 0, 40, "a");
        chart.AddJob(1, 2, 50, 100, "b");
        chart.AddJob(2, 1, 40, 80, "c");
        view = host.Window().View();
        view->resize(640, 400);
    }
    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent event(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    }
    QPointF Centre(int sequence, int job) const {
        return view
            ->BarRect(chart.Sequences[static_cast<std::size_t>(sequence)].Jobs[static_cast<std::size_t>(job)])
            .center();
    }
    TQtGanttHost host;
    TGanttChart chart{host};
    TGanttView* view = nullptr;
};

TEST_F(GanttWindowTest, BarsArePaintedInTheirSequenceColour) {
    const QImage image = view->grab().toImage();
    EXPECT_EQ(image.pixelColor(Centre(0, 0).toPoint()), ToQColor(ChartPaletteColor(0)));
    EXPECT_EQ(image.pixelColor(Centre(1, 0).toPoint()), ToQColor(ChartPaletteColor(1)));
    // Above the first bar, between the rows, lies the background.
    const QPointF gap = Centre(0, 0) + QPointF(0, (view->RowToY(1) - view->RowToY(0)) / 2);
    EXPECT_EQ(image.pixelColor(gap.toPoint()), view->palette().color(QPalette::Base));
    chart.SetJobColor(1, 2, 0x00FF00);
    EXPECT_EQ(view->grab().toImage().pixelColor(Centre(0, 1).toPoint()), QColor(0, 255, 0));
}

// Each line of the title is a line above the chart, which moves down to make room.
TEST_F(GanttWindowTest, TheTitleShowsEachOfItsLines) {
    chart.SetLabels("Plan", "", "", "");
    const double oneLine = view->PlotArea().top();
    chart.SetLabels("Plan\r\nWeek 2\nHall 3", "", "", "");
    EXPECT_EQ(view->PlotArea().top() - oneLine, 2 * QFontMetrics(view->font()).height());
}

TEST_F(GanttWindowTest, HitTestFindsBarsAndEdges) {
    int series = -1, job = -1;
    EXPECT_EQ(view->HitTest(Centre(1, 0).toPoint(), series, job), 1);
    EXPECT_EQ(series, 1);
    EXPECT_EQ(job, 0);
    const QRectF bar = view->BarRect(chart.Sequences[0].Jobs[1]);
    EXPECT_EQ(view->HitTest(QPoint(static_cast<int>(bar.left()) + 1, static_cast<int>(bar.center().y())),
                            series, job),
              1);
    chart.FAllowResize = true;
    EXPECT_EQ(view->HitTest(bar.toAlignedRect().topLeft() + QPoint(0, 3), series, job), 2);
    EXPECT_EQ(
        view->HitTest(QPoint(bar.toAlignedRect().right(), static_cast<int>(bar.center().y())), series, job),
        3);
    EXPECT_EQ(view->HitTest(QPoint(2, 2), series, job), 0);
}

TEST_F(GanttWindowTest, DraggingAJobMovesItAndRunsTheChangeScript) {
    const QPointF from = Centre(0, 1);
    const QPointF to = from + QPointF(view->TimeToX(20) - view->TimeToX(0), 0);
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
    EXPECT_NEAR(chart.GetJobStart(1, 2), 70, 1.5);
    EXPECT_EQ(chart.ChangedSequence(), 1);
    EXPECT_EQ(chart.ChangedJob(), 2);
}

// Job b of the first sequence lies between a and d, which it overlaps: blocked.
TEST_F(GanttWindowTest, BlockedJobsAndLockedChartsShowTheNoDropCursorWhileDragging) {
    chart.AddJob(1, 1, 90, 120, "d");
    const struct {
        int Job;
        bool Locked;
        Qt::CursorShape Shape;
    } cases[] = {{0, false, Qt::PointingHandCursor}, {1, false, Qt::ForbiddenCursor}, {0, true, Qt::ForbiddenCursor}};
    for (const auto& c : cases) {
        chart.SetLocked(c.Locked);
        const QPointF at = Centre(0, c.Job);
        Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        EXPECT_EQ(view->cursor().shape(), c.Shape) << c.Job << " locked " << c.Locked;
        Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    }
}

// A released drag shows the hand over its job again, whatever the drag showed; released outside the
// chart it takes the highlight off the job's sequence, as the mouse leaving the chart does.
TEST_F(GanttWindowTest, ReleasingADragShowsTheHandAndTakesTheHighlightOffOutside) {
    chart.AddJob(1, 1, 90, 120, "d"); // b now lies between a and d: blocked
    const QPointF at = Centre(0, 1);
    Mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton);
    ASSERT_EQ(view->Highlighted, 0);
    Mouse(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
    ASSERT_EQ(view->cursor().shape(), Qt::ForbiddenCursor);
    Mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_EQ(view->Highlighted, 0) << "still over the job";

    const QPointF outside(-20, -20);
    Mouse(QEvent::MouseButtonPress, Centre(0, 0), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseMove, outside, Qt::NoButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, outside, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(view->Highlighted, -1);
}

TEST_F(GanttWindowTest, ARubberBandZoomsAndAnUpLeftDragUndoesIt) {
    const QRectF plot = view->PlotArea();
    Mouse(QEvent::MouseButtonPress, plot.topLeft() + QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, plot.center(), Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(chart.FUserZoomed);
    chart.AddJob(2, 2, 500, 600, "late"); // the zoom holds while jobs arrive
    EXPECT_FALSE(chart.BottomAxis.Automatic);
    Mouse(QEvent::MouseButtonPress, plot.bottomRight() - QPointF(5, 5), Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, plot.topLeft() + QPointF(5, 5), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(chart.FUserZoomed);
}

// Zoom in is animated: the ranges shown reach the chart's in five steps, the first at once and the
// others from the event loop. Reset zoom is not animated, nor is anything in a hidden window.
TEST_F(GanttWindowTest, ZoomInIsAnimatedAndResetZoomIsNot) {
    TGanttWindow& window = host.Window();
    window.show();
    const TGanttRanges whole = chart.ShownRanges();
    window.Actions.at("Zoom in")->trigger();
    const TGanttRanges zoomed = chart.ShownRanges();
    ASSERT_NE(zoomed, whole);
    for (int step = 1; step <= kGanttZoomSteps; ++step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(view->Shown(), GanttZoomStep(whole, zoomed, step));
        EXPECT_EQ(view->ZoomStepsLeft(), kGanttZoomSteps - step);
        view->NextZoomStep();
    }
    window.Actions.at("Reset zoom")->trigger();
    EXPECT_EQ(view->ZoomStepsLeft(), 0);
    EXPECT_EQ(view->Shown(), whole);
    window.hide();
    window.Actions.at("Zoom out")->trigger();
    EXPECT_EQ(view->ZoomStepsLeft(), 0);
    EXPECT_EQ(view->Shown(), chart.ShownRanges());
}

// A left release right of and below its press turns animated zoom on, one left of and above it
// off, each after the zoom or undo it makes: the undo that follows an up-left release is not
// animated. The rows run in order, each from the setting the one before left.
TEST_F(GanttWindowTest, LeftReleasesTurnAnimatedZoomOnAndOff) {
    TGanttWindow& window = host.Window();
    window.show();
    const QRectF plot = view->PlotArea();
    const QPointF topLeft = plot.topLeft() + QPointF(5, 5), bottomRight = plot.bottomRight() - QPointF(5, 5);
    const struct {
        const char* Gesture;
        bool ScrollFirst;
        QPointF From, To;
        bool Animated, AnimatedAfter;
    } rows[] = {
        {"rubber band", false, topLeft, plot.center(), false, true},
        {"up-left drag", false, bottomRight, topLeft, true, false},
        {"up-left drag after a scroll", true, bottomRight, topLeft, false, false},
        {"rubber band again", false, topLeft, plot.center(), false, true},
        {"a third rubber band", false, topLeft, plot.center(), true, true},
    };
    chart.AnimatedZoom = false;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Gesture);
        if (row.ScrollFirst) chart.ScrollTo({10, 50, 0, 1});
        Mouse(QEvent::MouseButtonPress, row.From, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, row.To, Qt::LeftButton, Qt::NoButton);
        EXPECT_EQ(view->ZoomStepsLeft() > 0, row.Animated);
        EXPECT_EQ(chart.AnimatedZoom, row.AnimatedAfter);
        while (view->ZoomStepsLeft() > 0) view->NextZoomStep();
    }
    window.hide();
}

TEST_F(GanttWindowTest, ARightClickOpensTheChartMenuUnlessItScrolled) {
    int menus = 0;
    view->OnChartMenu = [&menus](const QPoint&) { ++menus; };
    const QPointF at = view->PlotArea().center();
    Mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseMove, at + QPointF(30, 0), Qt::NoButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, at + QPointF(30, 0), Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(menus, 0);
    EXPECT_TRUE(chart.FUserZoomed); // scrolling holds the view like a zoom
    Mouse(QEvent::MouseButtonPress, at, Qt::RightButton, Qt::RightButton);
    Mouse(QEvent::MouseButtonRelease, at, Qt::RightButton, Qt::NoButton);
    EXPECT_EQ(menus, 1);
}

TEST_F(GanttWindowTest, LockedChartsShowTheAllowItemsUntickedAndDisabled) {
    chart.SetAllowMoveOver(true);
    chart.SetLocked(true);
    QMenu* menu = host.Window().ChartMenu();
    emit menu->aboutToShow();
    QAction* over = host.Window().Actions["Allow move &over jobs"];
    EXPECT_FALSE(over->isChecked());
    EXPECT_FALSE(over->isEnabled());
}

TEST_F(GanttWindowTest, TheMenuBarFloatsLikeTheToolBars) {
    auto* menuBar = host.Window().findChild<QMenuBar*>();
    ASSERT_NE(menuBar, nullptr);
    auto* dock = qobject_cast<QToolBar*>(menuBar->parentWidget());
    ASSERT_NE(dock, nullptr);
    EXPECT_TRUE(dock->isFloatable());
    EXPECT_TRUE(dock->isMovable());
    QStringList titles;
    for (QAction* menu : menuBar->actions()) titles << menu->text();
    EXPECT_EQ(titles, QStringList({"&File", "&Edit", "&Settings", "&Options", "&User"}));
}

// The buttons of both tool bars show the chart tool bar's images, their texts as tool tips.
TEST_F(GanttWindowTest, TheToolBarButtonsShowTheChartToolBarsImages) {
    const std::pair<const char*, int> buttons[] = {
        {"Open", kIconOpen},         {"Save", kIconSave},
        {"Print", kIconPrint},       {"Show names", kIconNames},
        {"Show connections", kIconConnections}, {"Swap Sequences/Activities", kIconSwap},
        {"Reset zoom", kIconResetZoom}, {"Zoom in", kIconZoomIn},
        {"Zoom out", kIconZoomOut}};
    for (const auto& [text, image] : buttons) {
        SCOPED_TRACE(text);
        QAction* action = host.Window().Actions.at(text);
        ASSERT_FALSE(action->icon().isNull());
        EXPECT_EQ(action->icon().pixmap(16, 16).toImage(), ChartToolBarIcon(image).pixmap(16, 16).toImage());
        EXPECT_EQ(action->toolTip().toStdString(), text);
    }
    for (auto* bar : host.Window().findChildren<QToolBar*>())
        EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly) << bar->windowTitle().toStdString();
}

// A Gantt file that cannot be written or read is named in a warning box.
TEST_F(GanttWindowTest, FileCommandsWarnWhenTheFileFails) {
    const std::string missing = Path("no folder/plan.GCF");
    EXPECT_FALSE(chart.DoSaveWithName(missing));
    EXPECT_FALSE(chart.DoOpenWithName(missing));
    EXPECT_EQ(env->MessageBoxes, (std::vector<std::pair<std::string, int>>{{GetLangText(6380), 2},
                                                                          {GetLangText(6379), 2}}));
}

// Without a printer the Gantt chart goes into the work folder as gantt.pdf, and a message says so.
TEST_F(GanttWindowTest, PrintingWithoutAPrinterWritesIntoTheWorkFolderAndSaysSo) {
    const std::string work = Path("work") + "/";
    const TRestoreOnExit<std::string> workFolder(gPreferences.WorkDirectory, work);
    QAction* print = nullptr;
    for (QAction* action : host.Window().findChildren<QAction*>())
        if (action->text() == "Print") print = action;
    ASSERT_NE(print, nullptr);
    print->trigger();
    QFile pdf(QString::fromStdString(work + "gantt.pdf"));
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
    EXPECT_EQ(messages, std::vector<std::string>{GetLangText(6452) + " " + work + "gantt.pdf"});
    EXPECT_EQ(errors, std::vector<std::string>{});
}

// The tool bars' menu holds "Toolbar" and "Zoom", each ticked while its bar shows, and toggles them.
TEST_F(GanttWindowTest, TheToolBarsMenuTogglesTheToolBarAndTheZoomBar) {
    TGanttWindow& window = host.Window();
    window.show();
    const std::unique_ptr<QMenu> menu(window.createPopupMenu());
    ASSERT_EQ(menu->actions().size(), 2);
    QAction* toolbar = menu->actions()[0];
    QAction* zoom = menu->actions()[1];
    EXPECT_EQ(toolbar->text(), "Toolbar");
    EXPECT_TRUE(toolbar->isChecked());
    EXPECT_EQ(zoom->text(), "Zoom");
    EXPECT_FALSE(zoom->isChecked());
    zoom->trigger();
    const std::unique_ptr<QMenu> after(window.createPopupMenu());
    EXPECT_TRUE(after->actions()[1]->isChecked());
    window.hide();
}

// A tool bar floated off is a window of its own: a right click on it opens the tool bars' menu too.
TEST_F(GanttWindowTest, TheToolBarsMenuOpensOnAToolBarFloatedOff) {
    TGanttWindow& window = host.Window();
    window.show();
    for (QToolBar* bar : window.findChildren<QToolBar*>()) {
        SCOPED_TRACE(bar->windowTitle().toStdString());
        bar->setWindowFlags(Qt::Tool); // floating, as a drag off the window leaves it
        bar->show();
        ASSERT_TRUE(bar->isFloating());
        QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(4, 4), bar->mapToGlobal(QPoint(4, 4)));
        QApplication::sendEvent(bar, &click);
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        QStringList items;
        for (QAction* item : menu->actions()) items << item->text();
        EXPECT_EQ(items, QStringList({"Toolbar", "Zoom"}));
        menu->close();
    }
    window.hide();
}

// Tool bars floated off the window go while it is hidden or minimised and those that showed come
// back with it; one the modeller hid (from the tool bars' menu) stays hidden.
TEST_F(GanttWindowTest, FloatingToolBarsGoAndComeBackWithTheWindow) {
    TGanttWindow& window = host.Window();
    window.show();
    QToolBar *tools = nullptr, *zoom = nullptr;
    for (QToolBar* bar : window.findChildren<QToolBar*>())
        (bar->windowTitle() == "Gantt Chart - Toolbar" ? tools : bar->windowTitle() == "Gantt Chart - Zoom" ? zoom
                                                                                                            : bar) = bar;
    ASSERT_TRUE(tools && zoom);
    zoom->show();
    FloatToolBar(*tools);
    FloatToolBar(*zoom);
    ASSERT_TRUE(tools->isFloating() && zoom->isFloating());
    zoom->hide();
    const struct {
        const char* Way;
        void (QWidget::*Away)();
        void (QWidget::*Back)();
    } ways[] = {{"hidden", &QWidget::hide, &QWidget::show}, {"minimised", &QWidget::showMinimized, &QWidget::showNormal}};
    for (const auto& way : ways) {
        SCOPED_TRACE(way.Way);
        (window.*way.Away)();
        QApplication::processEvents();
        EXPECT_FALSE(tools->isVisible());
        EXPECT_FALSE(zoom->isVisible());
        (window.*way.Back)();
        QApplication::processEvents();
        EXPECT_TRUE(tools->isVisible());
        EXPECT_FALSE(zoom->isVisible());
    }
    window.hide();
}

// The activity edits step with their up-downs within 1..32767 and 0..32767; the up-downs and the
// labels are enabled with their boxes, as the edits are.
TEST_F(GanttWindowTest, ViewPortActivitiesStepWithTheirUpDowns) {
    chart.FViewPort.First = 0;
    TViewPortForm dialog;
    dialog.Open(chart);
    EXPECT_EQ(dialog.FirstEdit->text(), "1"); // shown as the up-down keeps it
    for (QWidget* control : std::initializer_list<QWidget*>{dialog.FirstLabel, dialog.FirstUpDown, dialog.LastLabel,
                                                            dialog.LastUpDown, dialog.WidthLabel, dialog.SecondsLabel})
        EXPECT_FALSE(control->isEnabled());
    dialog.VerticalCheck->setChecked(true);
    dialog.HorizontalCheck->setChecked(true);
    for (QWidget* control : std::initializer_list<QWidget*>{dialog.FirstLabel, dialog.FirstUpDown, dialog.LastLabel,
                                                            dialog.LastUpDown, dialog.WidthLabel, dialog.SecondsLabel})
        EXPECT_TRUE(control->isEnabled());
    dialog.FirstUpDown->Step(1);
    EXPECT_EQ(dialog.FirstEdit->text(), "2");
    dialog.LastEdit->setText("32767");
    dialog.LastUpDown->Step(1);
    EXPECT_EQ(dialog.LastEdit->text(), "32767");
    dialog.LastEdit->setText("many");
    dialog.LastUpDown->Step(-1);
    EXPECT_EQ(dialog.LastEdit->text(), "0");
    dialog.hide();
}

// Confirming the dialog unchanged keeps the margin flag, whatever the one dialog showed before.
TEST_F(GanttWindowTest, ViewPortDialogConfirmedUnchangedKeepsTheMargin) {
    const struct {
        bool Vertical, Margin;
    } cases[] = {{true, false}, {true, true}, {false, false}, {true, false}, {false, true}, {false, false}};
    TViewPortForm dialog;
    for (const auto& c : cases) {
        for (int opening = 0; opening < 2; ++opening) {
            chart.FViewPort.Vertical = c.Vertical;
            chart.FViewPort.Margin = c.Margin;
            dialog.Open(chart);
            EXPECT_EQ(dialog.MarginCheck->isChecked(), c.Vertical || c.Margin);
            EXPECT_EQ(dialog.MarginCheck->isEnabled(), !c.Vertical);
            ASSERT_TRUE(dialog.ApplySettings());
            EXPECT_EQ(chart.FViewPort.Margin, c.Margin) << "vertical " << c.Vertical << ", opening " << opening;
        }
    }
    dialog.hide();
}

TEST_F(GanttWindowTest, ViewPortDialogChecksItsEntries) {
    TViewPortForm dialog;
    dialog.Open(chart);
    dialog.VerticalCheck->setChecked(true);
    dialog.FirstEdit->setText("5");
    dialog.LastEdit->setText("3");
    EXPECT_FALSE(dialog.ApplySettings());
    ASSERT_FALSE(errors.empty()); // in an error box
    EXPECT_EQ(errors.back(), "The last activity 3 lies before the first.");
    dialog.LastEdit->setText("0");
    EXPECT_TRUE(dialog.ApplySettings());
    EXPECT_EQ(chart.FViewPort.First, 5);
    EXPECT_TRUE(chart.FViewPort.Margin);
    dialog.HorizontalCheck->setChecked(true);
    dialog.WidthEdit->setText("wide");
    EXPECT_FALSE(dialog.ApplySettings());
    dialog.WidthEdit->setText("-4");
    EXPECT_FALSE(dialog.ApplySettings());
    EXPECT_EQ(errors.back(), "The horizon width -4 is not a number greater than 0.");
    dialog.hide();
}

} // namespace
} // namespace kq

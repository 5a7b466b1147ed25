#include <gtest/gtest.h>

#include <QApplication>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsTextItem>
#include <QImage>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPieSeries>
#include <QPieSlice>
#include <QRegularExpression>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTest>
#include <QToolBar>
#include <QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <fstream>
#include <utility>
#include <vector>

#include "environment/results/axis_ticks.h"
#include "environment/results/chart_colors.h"
#include "environment/results/chart_depth.h"
#include "environment/results/chart_dialogs.h"
#include "environment/results/chart_window.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/settings/preferences.h"
#include "kernel/simulation/application.h"
#include "tests/environment/results/result_windows_fixture.h"

namespace kq {
namespace {

class ChartWindowTest : public ResultWindowsTest {
protected:
    void SetUp() override {
        ResultWindowsTest::SetUp();
        host.SetRegistry(nullptr);
        charts = std::make_unique<TCharts>(host);
        host.SetRegistry(charts.get());
        host.MakePendingWindows();
        window = host.WindowOf(*charts->Form(0));
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        charts.reset();
        ResultWindowsTest::TearDown();
    }
    TChartForm& form() { return *charts->Form(0); }
    TQtChartHost host;
    std::unique_ptr<TCharts> charts;
    TChartWindow* window = nullptr;
};

TEST_F(ChartWindowTest, SeriesAreDrawnByKind) {
    struct Case {
        int kind;
        const char* className;
    };
    const Case cases[] = {{kChartLine, "QLineSeries"},
                          {kChartPoint, "QScatterSeries"},
                          {kChartArea, "QAreaSeries"},
                          {kChartPie, "QPieSeries"},
                          {kChartBar, "QBarSeries"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        form().ClearChart();
        form().AddSeries(c.kind, "s");
        for (int i = 1; i <= 4; ++i)
            form().AddPoint(1, "", i * i);
        window->Refresh();
        ASSERT_EQ(window->Chart()->series().size(), 1);
        EXPECT_STREQ(window->Chart()->series().front()->metaObject()->className(), c.className);
    }
    form().ClearChart();
    form().AddSeries(kChartPie, "shares");
    form().AddPoint(1, "A", 30);
    form().AddPoint(1, "B", 70);
    window->Refresh();
    auto* pie = qobject_cast<QPieSeries*>(window->Chart()->series().front());
    ASSERT_NE(pie, nullptr);
    ASSERT_EQ(pie->count(), 2);
    EXPECT_EQ(pie->slices()[1]->label(), "B");
    EXPECT_FALSE(window->Chart()->legend()->isVisible());
}

// Six slices on a white chart: none white; on a grey chart none grey.
TEST_F(ChartWindowTest, NoSliceTakesTheChartsBackgroundColour) {
    form().AddSeries(kChartPie, "shares");
    for (int slice = 1; slice <= 6; ++slice)
        form().AddPoint(1, "", slice);
    for (const std::int32_t background : {kChartWhite, std::int32_t{0x808080}}) {
        form().BackColor = background;
        window->Refresh();
        auto* pie = qobject_cast<QPieSeries*>(window->Chart()->series().front());
        ASSERT_NE(pie, nullptr);
        for (QPieSlice* slice : pie->slices())
            EXPECT_NE(slice->color(), ToQColor(background)) << slice->label().toStdString();
    }
}

TEST_F(ChartWindowTest, StairsHoldEachValueUpToTheNextX) {
    form().AddSeries(kChartStairsLine, "");
    form().AddXYPoint(1, "", 1, 5);
    form().AddXYPoint(1, "", 2, 7);
    window->Refresh();
    auto* line = static_cast<QLineSeries*>(window->Chart()->series().front());
    EXPECT_EQ(line->points(), (QList<QPointF>{{1, 5}, {2, 5}, {2, 7}}));
}

TEST_F(ChartWindowTest, KindButtons) {
    form().AddSeries(kChartFastLine, "");
    window->Refresh();
    QAction* line = window->Actions["Line"];
    EXPECT_TRUE(line->isChecked());
    line->trigger(); // lifting the down Line button of a fast line makes a line
    EXPECT_EQ(form().FKind, kChartLine);
    EXPECT_TRUE(line->isChecked());
    line->trigger();
    EXPECT_EQ(form().FKind, kChartFastLine);
    window->Actions["Bar"]->trigger();
    EXPECT_EQ(form().FKind, kChartBar);
    window->Actions["Bar"]->trigger(); // lifting it changes nothing
    EXPECT_EQ(form().FKind, kChartBar);
    EXPECT_TRUE(window->Actions["Bar"]->isChecked());
    window->Actions["Line"]->trigger();
    window->Actions["Line"]->trigger();
    window->Actions["Stairs"]->trigger();
    EXPECT_EQ(form().FKind, kChartStairsLine);
    // A window whose points carry their own x asks before it becomes a pie; unanswered, it stays.
    form().AddXYPoint(1, "", 5, 5);
    window->Actions["Pie"]->trigger();
    EXPECT_EQ(form().FKind, kChartStairsLine);
    EXPECT_FALSE(window->Actions["Pie"]->isChecked());
}

// The tool bar shows an image for each button, each its own, with the button's hint as tool tip, and
// the whole bar fits the window's width.
TEST_F(ChartWindowTest, TheToolBarShowsImagesAndFitsTheWindow) {
    std::vector<QImage> seen;
    for (const auto& [hint, button] : window->Actions) {
        SCOPED_TRACE(hint);
        ASSERT_FALSE(button->icon().isNull());
        const QImage image = button->icon().pixmap(16, 16).toImage();
        EXPECT_EQ(std::count(seen.begin(), seen.end(), image), 0) << "the same image as another button";
        seen.push_back(image);
        if (hint != "Line") { // Line's names its kind
            EXPECT_EQ(button->toolTip().toStdString(), hint);
        }
    }
    auto* bar = window->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    EXPECT_LE(bar->sizeHint().width(), 560);
    EXPECT_EQ(bar->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

// The Type menu's item of the given caption.
QAction* TypeItem(TChartWindow& window, const QString& caption) {
    for (QAction* menu : window.menuBar()->actions()) {
        if (menu->text() != "&Type") continue;
        for (QAction* item : menu->menu()->actions())
            if (item->text() == caption) return item;
    }
    return nullptr;
}

// Hiding the kind buttons hides the Type menu and the tool bar's first two separators with them.
TEST_F(ChartWindowTest, TheKindButtonsHideWithTheTypeMenuAndTheirSeparators) {
    auto* bar = window->findChild<QToolBar*>();
    ASSERT_NE(bar, nullptr);
    const auto shownSeparators = [bar] {
        const QList<QAction*> actions = bar->actions();
        return std::count_if(actions.begin(), actions.end(),
                             [](const QAction* a) { return a->isSeparator() && a->isVisible(); });
    };
    QAction* type = nullptr;
    for (QAction* menu : window->menuBar()->actions())
        if (menu->text() == "&Type") type = menu;
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(shownSeparators(), 5);
    form().ShowTypeButtons(false);
    window->Refresh();
    EXPECT_FALSE(window->Actions["Pie"]->isVisible());
    EXPECT_FALSE(type->isVisible());
    EXPECT_EQ(shownSeparators(), 3);
    form().ShowTypeButtons(true);
    window->Refresh();
    EXPECT_TRUE(type->isVisible());
    EXPECT_EQ(shownSeparators(), 5);
}

TEST_F(ChartWindowTest, TypeMenuItemsAreTickedAsTheirButtons) {
    form().AddSeries(kChartArea, "");
    window->Refresh();
    window->Actions["Stairs"]->trigger();
    ASSERT_EQ(form().FKind, kChartStairsArea);
    QAction* area = TypeItem(*window, "&Area");
    QAction* stairs = TypeItem(*window, "&Stairs");
    ASSERT_NE(area, nullptr);
    ASSERT_NE(stairs, nullptr);
    EXPECT_TRUE(area->isChecked());
    EXPECT_TRUE(stairs->isChecked());
    EXPECT_TRUE(stairs->isEnabled());
    area->trigger(); // the ticked kind: the stairs stay
    EXPECT_EQ(form().FKind, kChartStairsArea);
    EXPECT_TRUE(area->isChecked());
    TypeItem(*window, "&Bar")->trigger();
    EXPECT_EQ(form().FKind, kChartBar);
    EXPECT_TRUE(TypeItem(*window, "&Bar")->isChecked());
    EXPECT_FALSE(area->isChecked());
    EXPECT_FALSE(stairs->isChecked());
    EXPECT_FALSE(stairs->isEnabled());
}

TEST_F(ChartWindowTest, DisplaySwitchesAndCopyData) {
    form().AddSeries(kChartLine, "a");
    form().AddXYPoint(1, "", 1, 2);
    window->Refresh();
    window->Actions["Legend"]->trigger();
    EXPECT_FALSE(form().LegendVisible);
    window->Actions["X-grid"]->trigger();
    EXPECT_FALSE(form().XGrid);
    window->Actions["3 Dimensions"]->trigger();
    EXPECT_TRUE(form().ThreeD);
    window->CopyData();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), ChartDataText(form()));
    window->ZoomBy(1.05);
    EXPECT_TRUE(form().Zoomed);
    window->UndoZoom();
    EXPECT_FALSE(form().Zoomed);
}

TEST_F(ChartWindowTest, ClosingAScriptWindowWithoutAnAnswerOnlyHidesIt) {
    charts->AddGraph(4, "");
    TChartWindow* four = host.WindowOf(*charts->Form(4));
    ASSERT_NE(four, nullptr);
    four->show();
    four->close();
    EXPECT_FALSE(four->isVisible());
    EXPECT_EQ(charts->IndexOfGraph(4), 1);
}

TEST_F(ChartWindowTest, ClosingAScriptWindowAsksAndOnlyYesFreesIt) {
    charts->AddGraph(4, "");
    TChartWindow* four = host.WindowOf(*charts->Form(4));
    ASSERT_NE(four, nullptr);
    four->show();
    env->ConfirmationAnswer = TAnswer::No;
    four->close();
    EXPECT_EQ(env->Confirmations, std::vector<std::string>{GetLangText(5860)});
    EXPECT_FALSE(four->isVisible());
    EXPECT_EQ(charts->IndexOfGraph(4), 1);

    four->show();
    env->ConfirmationAnswer = TAnswer::Yes;
    EXPECT_TRUE(four->close());
    EXPECT_EQ(env->Confirmations.size(), 2u);
    EXPECT_EQ(charts->IndexOfGraph(4), -1);
}

// The request to end cannot be taken back, so the closing runs in a child process. Closing is
// accepted (close() gives true), so the window does not hold up the end of the program.
TEST_F(ChartWindowTest, WhileTheProgramEndsAScriptWindowClosesWithoutAQuestion) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    charts->AddGraph(4, "");
    TChartWindow* four = host.WindowOf(*charts->Form(4));
    ASSERT_NE(four, nullptr);
    four->show();
    EXPECT_EXIT(
        {
            SetTerminateHook(nullptr);
            RequestTerminate();
            const bool closed = four->close() && window->close();
            folder.remove(); // _Exit runs no destructor
            std::_Exit(closed ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// The middles of the texts QtCharts draws (titles, tick labels, legend entries) that Test takes, in
// chart coordinates.
std::vector<QPointF> MiddlesOfTexts(QChart& chart, const std::function<bool(const QString&, QPointF)>& test) {
    std::vector<QPointF> middles;
    QList<QGraphicsItem*> items = chart.childItems();
    while (!items.isEmpty()) {
        QGraphicsItem* item = items.takeFirst();
        items += item->childItems();
        const auto* shown = dynamic_cast<QGraphicsTextItem*>(item);
        if (shown == nullptr || !shown->isVisible()) continue;
        const QPointF middle = chart.mapFromScene(shown->sceneBoundingRect().center());
        if (test(shown->toPlainText(), middle)) middles.push_back(middle);
    }
    return middles;
}

// The middle of the text Text; a null point when no such text is drawn.
QPointF MiddleOfText(QChart& chart, const QString& text) {
    const auto middles = MiddlesOfTexts(chart, [&text](const QString& shown, QPointF) { return shown == text; });
    return middles.empty() ? QPointF() : middles.front();
}

// The middle of a tick label left of the plot (Left) or below it.
QPointF MiddleOfTickLabel(QChart& chart, bool left) {
    const QRectF plot = chart.plotArea();
    const auto middles = MiddlesOfTexts(chart, [&](const QString& shown, QPointF at) {
        bool number = false;
        shown.toDouble(&number);
        return number && (left ? at.x() < plot.left() : at.y() > plot.bottom());
    });
    return middles.empty() ? QPointF() : middles.front();
}

// A double-click opens the page of what lies under it: the title, the legend's entries, an axis
// title; the tick labels beside the axes and the empty space above the plot open nothing.
TEST_F(ChartWindowTest, DoubleClicksOpenThePageOfWhatIsUnderThem) {
    form().AddSeries(kChartLine, "Series one");
    form().AddXYPoint(1, "", 0, 0);
    form().AddXYPoint(1, "", 10, 5);
    form().SetTitles("Top", "Bottom title", "Left title");
    window->show();
    window->Refresh();
    QApplication::processEvents();
    QChart& chart = *window->Chart();
    const struct {
        QPointF At;
        int Page;
        const char* What;
    } cases[] = {
        {MiddleOfText(chart, "Top"), TTitlesForm::kTopPage, "title"},
        {MiddleOfText(chart, "Series one"), TTitlesForm::kLegendPage, "legend entry"},
        {MiddleOfText(chart, "Left title"), TTitlesForm::kLeftPage, "left axis title"},
        {MiddleOfText(chart, "Bottom title"), TTitlesForm::kBottomPage, "bottom axis title"},
        {MiddleOfTickLabel(chart, true), -1, "tick label of the left axis"},
        {MiddleOfTickLabel(chart, false), -1, "tick label of the bottom axis"},
        {QPointF(chart.plotArea().left() + 4, chart.legend()->geometry().center().y()), -1, "left end of the legend band"},
    };
    for (const auto& c : cases) {
        ASSERT_FALSE(c.At.isNull()) << c.What;
        EXPECT_EQ(window->TitlesPageAt(c.At), c.Page) << c.What;
    }
    // The double-click itself opens the titles dialog on that page.
    int opened = -1;
    window->RunDialog = [&opened](QDialog& dialog) {
        if (const auto* titles = dynamic_cast<TTitlesForm*>(&dialog)) opened = titles->Pages_->currentIndex();
        return static_cast<int>(QDialog::Rejected);
    };
    const QPoint entry = window->View()->mapFromScene(chart.mapToScene(MiddleOfText(chart, "Series one")));
    QMouseEvent click(QEvent::MouseButtonDblClick, entry, window->View()->viewport()->mapToGlobal(entry),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window->View()->viewport(), &click);
    EXPECT_EQ(opened, TTitlesForm::kLegendPage);
    // A hidden title and an axis title set aside are no targets (the legend, hidden too, leaves the
    // title's place empty).
    QChart& shown = *window->Chart(); // the answer to the dialog drew the chart anew
    const QPointF title = MiddleOfText(shown, "Top"), left = MiddleOfText(shown, "Left title");
    form().TitleVisible = form().LegendVisible = false;
    form().ShowAxisTitle(form().LeftTitle, form().FLeftTitleAside, false);
    window->Refresh();
    QApplication::processEvents();
    EXPECT_EQ(window->TitlesPageAt(title), -1);
    EXPECT_EQ(window->TitlesPageAt(left), -1);
}

// Each line of the title is a line of the chart's title.
TEST_F(ChartWindowTest, TheTitleShowsEachOfItsLines) {
    form().SetTitles("First <line>\r\nSecond", "", "");
    window->Refresh();
    const QRectF one = QRectF(QFontMetricsF(ToQFont(form().TitleFont)).boundingRect("First"));
    QGraphicsTextItem* shown = nullptr;
    for (QGraphicsItem* item : window->Chart()->childItems())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->toPlainText().startsWith("First"))
            shown = text;
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->toPlainText().split(QRegularExpression("[\\n\\x{2028}]")),
              (QStringList{"First <line>", "Second"}));
    EXPECT_GT(shown->boundingRect().height(), 1.8 * one.height());
}

// A chart file that cannot be written or read is named in a warning box.
TEST_F(ChartWindowTest, FileCommandsWarnWhenTheFileFails) {
    const std::string missing = Path("no folder/chart.CHF");
    EXPECT_FALSE(window->SaveWithName(missing));
    EXPECT_FALSE(window->OpenWithName(missing));
    EXPECT_EQ(env->MessageBoxes, (std::vector<std::pair<std::string, int>>{{GetLangText(5862), 2},
                                                                          {GetLangText(5864), 2}}));
}

TEST_F(ChartWindowTest, TitlesDialogAppliesAndSetsAside) {
    form().SetTitles("Top", "Bottom", "Left");
    TTitlesForm dialog;
    dialog.Prepare(form());
    EXPECT_FALSE(dialog.EditButton->isEnabled()); // no series
    EXPECT_TRUE(dialog.EditButton->isDefault());
    dialog.LeftVisible->setChecked(false);
    dialog.TopText->setPlainText("New");
    dialog.Apply();
    EXPECT_EQ(form().Title, "New");
    EXPECT_FALSE(form().LeftTitle.Shown);
    EXPECT_EQ(form().FLeftTitleAside, "Left");
    dialog.Prepare(form());
    EXPECT_EQ(dialog.LeftText->text(), "Left");
}

// The titles dialog focuses the control of the page it shows: an axis title's edit with nothing
// selected, also after the window was activated and when the modeller turns to that page.
TEST_F(ChartWindowTest, TheTitlesDialogFocusesThePageItShows) {
    form().SetTitles("Top", "Bottom", "Left");
    for (const int page : {TTitlesForm::kLeftPage, TTitlesForm::kBottomPage}) {
        TTitlesForm dialog;
        dialog.Prepare(form());
        dialog.SetPage(page);
        dialog.show();
        dialog.activateWindow();
        QApplication::processEvents();
        QLineEdit* edit = page == TTitlesForm::kLeftPage ? dialog.LeftText : dialog.BottomText;
        EXPECT_EQ(dialog.focusWidget(), edit) << page;
        EXPECT_FALSE(edit->hasSelectedText()) << page;
        edit->selectAll();
        dialog.SetPage(TTitlesForm::kTopPage);
        dialog.SetPage(page);
        EXPECT_FALSE(edit->hasSelectedText()) << page;
    }
}

TEST_F(ChartWindowTest, PointerDialogModes) {
    TPointerDialog dialog;
    for (int mode : {0, 2}) {
        dialog.SetMode(mode);
        EXPECT_EQ(dialog.Styles->currentIndex(), 1);
        EXPECT_FALSE(dialog.Styles->isEnabled());
    }
    dialog.SizeEdit->setValue(12);
    EXPECT_EQ(dialog.SizeEdit->value(), 10);
    dialog.SizeEdit->setValue(0);
    EXPECT_EQ(dialog.SizeEdit->value(), 1);
    // Shown, the dialog gives the focus to the control of its mode.
    const std::pair<int, QWidget*> focused[] = {
        {0, dialog.ColorButton}, {1, dialog.Styles}, {2, dialog.ExplodeEdit}};
    for (const auto& [mode, control] : focused) {
        dialog.SetMode(mode);
        dialog.show();
        EXPECT_EQ(dialog.focusWidget(), control) << mode;
        dialog.hide();
    }
}

// The size and percent edits take every key: what is typed is held within their limits, and a text
// without a number gives the lower limit.
TEST_F(ChartWindowTest, TheSizeAndPercentEditsHoldTypedNumbersWithinTheirLimits) {
    TPointerDialog pointer;
    form().AddSeries(kChartLine, "");
    form().ThreeD = true; // the percent edit is enabled in 3D only
    TViewPointForm viewPoint(form());
    const struct {
        QSpinBox* Edit;
        const char* Typed;
        int Value;
    } cases[] = {
        {pointer.SizeEdit, "12", 10}, {pointer.SizeEdit, "0", 1}, {pointer.SizeEdit, "7x", 7}, {pointer.SizeEdit, "x", 1},
        {viewPoint.PercEdit, "250", 100}, {viewPoint.PercEdit, "0", 1}, {viewPoint.PercEdit, "40", 40},
    };
    for (const auto& c : cases) {
        c.Edit->selectAll();
        QTest::keyClicks(c.Edit, c.Typed);
        c.Edit->interpretText();
        EXPECT_EQ(c.Edit->value(), c.Value) << c.Typed;
    }
    EXPECT_EQ(form().View3D.Percent, 40);
    viewPoint.reject();
}

// The sample shows the colour and the pointer being chosen: nothing for "<None>".
TEST_F(ChartWindowTest, PointerDialogSampleShowsTheChosenPointer) {
    TPointerDialog dialog;
    dialog.SampleColor = Qt::red;
    dialog.SizeEdit->setValue(4);
    const auto middle = [&dialog] {
        const QImage picture = dialog.Sample->grab().toImage();
        return picture.pixelColor(picture.width() / 2, picture.height() / 2);
    };
    const struct {
        int Entry;
        QColor Middle;
    } cases[] = {{0, Qt::white}, {1, Qt::red}, {2, Qt::red}, {8, Qt::red}, {9, Qt::red}};
    for (const auto& c : cases) {
        dialog.Styles->setCurrentIndex(c.Entry);
        EXPECT_EQ(middle(), c.Middle) << c.Entry;
    }
    dialog.SetMode(2); // a pie slice: its colour as a square
    EXPECT_EQ(middle(), QColor(Qt::red));
}

// A double-click on any series opens its style dialog: the pointer's for lines, areas and points,
// the slice's for a pie, the colour alone for bars.
TEST_F(ChartWindowTest, DoubleClickingASeriesOpensItsStyleDialog) {
    const struct {
        int Kind, Mode;
    } cases[] = {{kChartLine, 1}, {kChartArea, 1}, {kChartPoint, 1}, {kChartBar, 0}, {kChartPie, 2}};
    int mode = -1;
    window->RunDialog = [&mode](QDialog& dialog) {
        if (const auto* style = dynamic_cast<TPointerDialog*>(&dialog)) mode = style->FMode;
        return static_cast<int>(QDialog::Rejected);
    };
    for (const auto& c : cases) {
        form().ClearChart();
        form().AddSeries(c.Kind, "s");
        form().AddPoint(1, "", 2);
        form().AddPoint(1, "", 3);
        window->Refresh();
        mode = -1;
        QAbstractSeries* shown = window->Chart()->series().front();
        if (auto* xy = qobject_cast<QXYSeries*>(shown))
            emit xy->doubleClicked({});
        else if (auto* area = qobject_cast<QAreaSeries*>(shown))
            emit area->doubleClicked({});
        else if (auto* bars = qobject_cast<QAbstractBarSeries*>(shown))
            emit bars->barSets().front()->doubleClicked(0);
        else if (auto* pie = qobject_cast<QPieSeries*>(shown))
            emit pie->slices().front()->doubleClicked();
        QApplication::processEvents();
        EXPECT_EQ(mode, c.Mode) << "kind " << c.Kind;
    }
}

TEST_F(ChartWindowTest, CancellingTheViewPointBringsTheOldRotationBack) {
    form().AddSeries(kChartLine, "");
    form().ThreeD = true;
    form().View3D.Orthogonal = false;
    TViewPointForm dialog(form());
    dialog.RotationScroll->setValue(100);
    EXPECT_EQ(form().View3D.Rotation, 100);
    dialog.reject();
    EXPECT_EQ(form().View3D.Rotation, 345);
}

// For a pie the dialog switches the view to orthogonal off and elevation 315 as it opens; OK and
// Cancel both leave it so.
TEST_F(ChartWindowTest, TheViewPointOfAPieTakesOrthogonalOffAndElevation315) {
    form().AddSeries(kChartPie, "");
    for (bool accept : {true, false}) {
        form().View3D.Orthogonal = true;
        form().View3D.Elevation = 345;
        TViewPointForm dialog(form());
        EXPECT_FALSE(form().View3D.Orthogonal);
        EXPECT_EQ(form().View3D.Elevation, 315);
        accept ? dialog.accept() : dialog.reject();
        EXPECT_FALSE(form().View3D.Orthogonal) << accept;
        EXPECT_EQ(form().View3D.Elevation, 315) << accept;
    }
}

// A bar series beside a line keeps its bars: steps up from 0 around each x, the bar series of the
// chart side by side.
TEST_F(ChartWindowTest, BarSeriesBesideOtherKindsAreDrawnAsBars) {
    form().AddSeries(kChartLine, "line");
    form().AddSeries(kChartBar, "first");
    form().AddSeries(kChartBar, "second");
    for (int series = 1; series <= 3; ++series) {
        form().AddXYPoint(series, "", 1, 4);
        form().AddXYPoint(series, "", 3, 6);
    }
    window->Refresh();
    ASSERT_EQ(window->Chart()->series().size(), 3);
    auto* second = qobject_cast<QAreaSeries*>(window->Chart()->series()[2]);
    ASSERT_NE(second, nullptr);
    // Spacing 2: the group of bars is 1.4 wide, each bar 0.7; the second sits right of the x.
    const QList<QPointF> expected = {{1, 0}, {1, 4}, {1.7, 4}, {1.7, 0}, {3, 0}, {3, 6}, {3.7, 6}, {3.7, 0}};
    const QList<QPointF> drawn = second->upperSeries()->points();
    ASSERT_EQ(drawn.size(), expected.size());
    for (qsizetype i = 0; i < drawn.size(); ++i) {
        EXPECT_NEAR(drawn[i].x(), expected[i].x(), 1e-9);
        EXPECT_EQ(drawn[i].y(), expected[i].y());
    }
}

// A shown chart whose kind changes, by its buttons or by script, looks like a chart made in the new
// kind from the start: nothing of the old kind's axes stays on the picture.
TEST_F(ChartWindowTest, AShownChartThatChangesKindLooksLikeOneMadeInThatKind) {
    struct Case {
        bool Button; // the kind's button, else the script's SetGraphType
        int From, To;
        bool ThreeD;
    };
    const Case cases[] = {{true, kChartLine, kChartBar, false},  {false, kChartLine, kChartBar, false},
                          {false, kChartBar, kChartLine, false}, {false, kChartLine, kChartPie, false},
                          {false, kChartPie, kChartArea, false}, {true, kChartLine, kChartBar, true}};
    const auto show = [this](int graph, int kind, bool threeD) {
        TChartForm& chart = *charts->Form(graph);
        chart.AddSeries(kind, "a");
        for (double value : {3.0, 7.0, 5.0, 9.0, 2.0}) chart.AddPoint(1, "", value);
        chart.ThreeD = threeD;
        TChartWindow* shown = host.WindowOf(chart);
        shown->resize(560, 400);
        host.Show(chart);
        QApplication::processEvents();
        return shown;
    };
    const auto picture = [](TChartWindow* shown) {
        QApplication::processEvents();
        return shown->View()->grab().toImage();
    };
    int graph = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.From << " to " << c.To << (c.Button ? " by button" : " by script"));
        const int changedGraph = ++graph, freshGraph = ++graph;
        charts->AddGraph(changedGraph, "changed");
        charts->AddGraph(freshGraph, "fresh");
        TChartWindow* changed = show(changedGraph, c.From, c.ThreeD);
        picture(changed); // as the user saw it before the change
        if (c.Button)
            changed->Actions["Bar"]->trigger();
        else
            charts->SetGraphType(changedGraph, c.To);
        const QImage after = picture(changed);
        const QImage fresh = picture(show(freshGraph, c.To, c.ThreeD));
        ASSERT_EQ(after.size(), fresh.size());
        int differing = 0;
        for (int y = 0; y < after.height(); ++y)
            for (int x = 0; x < after.width(); ++x) differing += after.pixel(x, y) != fresh.pixel(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(AxisTicks, StepsAreOneTwoOrFiveTimesAPowerOfTen) {
    const struct {
        double Span;
        int Count;
        double Step;
    } cases[] = {{113.2, 6, 20}, {150, 6, 20}, {1, 8, 0.1}, {0.6, 6, 0.1}, {480, 8, 50}, {7, 6, 1},
                 {2.5e6, 6, 5e5}, {0, 6, 1},   {-3, 6, 1}};
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundTickStep(c.Span, c.Count), c.Step) << c.Span;
}

namespace chart_axes_test {

// The axis ticks at multiples of a step of 1, 2 or 5 times a power of ten.
void ExpectRoundTicks(const QAbstractAxis* axis) {
    const auto* values = qobject_cast<const QValueAxis*>(axis);
    if (values == nullptr) return;
    EXPECT_EQ(values->tickType(), QValueAxis::TicksDynamic);
    EXPECT_EQ(values->tickAnchor(), 0);
    const double step = values->tickInterval();
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step)));
    EXPECT_TRUE(std::abs(mantissa - 1) < 1e-9 || std::abs(mantissa - 2) < 1e-9 || std::abs(mantissa - 5) < 1e-9)
        << "step " << step << " over " << values->min() << ".." << values->max();
}

} // namespace chart_axes_test

TEST_F(ChartWindowTest, AxesTickAtRoundValues) {
    for (int kind : {kChartLine, kChartBar, kChartArea, kChartPoint, kChartStairsLine}) {
        SCOPED_TRACE(kind);
        form().ClearChart();
        form().AddSeries(kind, "s");
        for (double value : {13.2, 57.9, 113.2, 88.4, 41.0}) form().AddPoint(1, "", value);
        window->Refresh();
        for (const QAbstractAxis* axis : window->Chart()->axes()) chart_axes_test::ExpectRoundTicks(axis);
    }
    // A range the script fixes and a zoom keep round ticks.
    form().ClearChart();
    form().AddSeries(kChartLine, "s");
    form().AddPoint(1, "", 3);
    form().AddPoint(1, "", 7);
    form().SetYAxisRange(0, 113.2);
    window->Refresh();
    window->ZoomBy(2.7);
    for (const QAbstractAxis* axis : window->Chart()->axes()) chart_axes_test::ExpectRoundTicks(axis);
}

// A bar chart has its categories below and one value axis to the left, with the chart's axis titles.
TEST_F(ChartWindowTest, ABarChartHasOneAxisEachWayWithItsTitles) {
    form().AddSeries(kChartBar, "first");
    form().AddSeries(kChartBar, "second");
    for (int series = 1; series <= 2; ++series)
        for (double value : {4.0, 6.5, 2.25}) form().AddPoint(series, "", value * series);
    form().SetTitles("Output", "Hour", "Products");
    window->Refresh();
    const QList<QAbstractAxis*> horizontal = window->Chart()->axes(Qt::Horizontal);
    const QList<QAbstractAxis*> vertical = window->Chart()->axes(Qt::Vertical);
    ASSERT_EQ(horizontal.size(), 1);
    ASSERT_EQ(vertical.size(), 1);
    EXPECT_NE(qobject_cast<QBarCategoryAxis*>(horizontal.front()), nullptr);
    EXPECT_EQ(horizontal.front()->titleText(), "Hour");
    EXPECT_EQ(vertical.front()->titleText(), "Products");
    const auto* values = qobject_cast<QValueAxis*>(vertical.front());
    ASSERT_NE(values, nullptr);
    EXPECT_LE(values->min(), 0);
    EXPECT_GE(values->max(), 13);
}

TEST(ChartDepth, FollowsTheViewPoint) {
    const struct {
        TChartForm::TView3D View;
        QPointF Depth;
    } cases[] = {
        {{true, 345, 345, 20}, {20 * M_SQRT1_2, -20 * M_SQRT1_2}}, // orthogonal: up to the right
        {{false, 270, 360, 20}, {20, 0}},                          // turned a quarter, not raised
        {{false, 360, 270, 10}, {0, -10}},                         // straight from above
        {{false, 90, 360, 20}, {-20, 0}},
    };
    for (const auto& c : cases) {
        const QPointF depth = ChartDepth(c.View, QSizeF(300, 200));
        EXPECT_NEAR(depth.x(), c.Depth.x(), 1e-9);
        EXPECT_NEAR(depth.y(), c.Depth.y(), 1e-9);
    }
}

// The 3D button draws the bars' depth behind them: above a bar's front face, along the view point's
// direction, lies the darker colour of its top; the view point dialog moves it at once.
TEST_F(ChartWindowTest, TheThreeDButtonDrawsTheDepth) {
    form().AddSeries(kChartBar, "bars");
    form().AddPoint(1, "a", 5);
    form().AddPoint(1, "b", 8);
    window->resize(500, 400);
    window->show();
    window->Refresh();
    const auto topOfDepth = [this] {
        QApplication::processEvents();
        auto* bars = qobject_cast<QAbstractBarSeries*>(window->Chart()->series().front());
        const QPointF corner = window->Chart()->mapToPosition(QPointF(1 + 0.25, 8), bars);
        const QPointF depth = ChartDepth(form().View3D, window->Chart()->size());
        const QPointF inside = window->Chart()->mapToScene(corner) + depth * 0.5 + QPointF(-3, 0);
        return window->View()->grab().toImage().pixelColor(window->View()->mapFromScene(inside));
    };
    const QColor flat = topOfDepth();
    window->Actions["3 Dimensions"]->trigger();
    EXPECT_TRUE(form().ThreeD);
    const QColor deep = topOfDepth();
    EXPECT_FALSE(window->Chart()->isBackgroundVisible()) << "the view paints the background";
    EXPECT_NE(deep, flat);
    EXPECT_LT(deep.lightness(), flat.lightness()) << "the top face is drawn darker than the wall";
    if (const QByteArray keep = qgetenv("KQ_CHART_3D_PICTURE"); !keep.isEmpty()) window->grab().save(QString::fromLocal8Bit(keep));
    TViewPointForm dialog(form(), window);
    dialog.PercEdit->setValue(40);
    QApplication::processEvents();
    EXPECT_GT(window->Chart()->margins().top(), 20 + ChartDepth({true, 345, 345, 15}, window->Chart()->size()).y() * -1);
    dialog.reject();
    window->Actions["3 Dimensions"]->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(window->Chart()->isBackgroundVisible());
}

TEST_F(ChartWindowTest, PrintingWithoutAPrinterWritesAPdf) {
    form().AddSeries(kChartLine, "a");
    form().AddXYPoint(1, "", 1, 2);
    const QString pdf = QString::fromStdString(Path("chart.pdf"));
    window->resize(400, 300);
    ASSERT_TRUE(PrintPicture(window->Picture(), "chart", pdf));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.read(5).startsWith("%PDF"));
}

// The labels that points were given stand on the bottom axis at their points; a chart without
// labels reads its values there.
TEST_F(ChartWindowTest, PointLabelsStandOnTheBottomAxis) {
    form().AddSeries(kChartLine, "queue");
    for (int n = 1; n <= 3; ++n)
        form().SetPointValue(1, n, n == 2 ? "" : "day " + std::to_string(n), n * 10.0);
    window->Refresh();
    const QList<QAbstractAxis*> horizontal = window->Chart()->axes(Qt::Horizontal);
    ASSERT_EQ(horizontal.size(), 1);
    auto* labelled = qobject_cast<QCategoryAxis*>(horizontal.front());
    ASSERT_NE(labelled, nullptr);
    EXPECT_EQ(labelled->categoriesLabels(), (QStringList{"day 1", "day 3"}));
    EXPECT_EQ(labelled->endValue("day 3"), form().Series[0]->Points[2].X);

    form().Series[0]->Points[0].Label.clear();
    form().Series[0]->Points[2].Label.clear();
    window->Refresh();
    EXPECT_EQ(qobject_cast<QCategoryAxis*>(window->Chart()->axes(Qt::Horizontal).front()), nullptr);
}

// Without a printer the chart goes where a report goes: into the work folder (made when missing),
// named after its window, and a message names the file; a file that cannot be written is said in
// an error. The Print command and PrintGraph take the same way.
TEST_F(ChartWindowTest, PrintingWithoutAPrinterWritesIntoTheWorkFolderAndSaysSo) {
    form().AddSeries(kChartLine, "a");
    form().AddXYPoint(1, "", 1, 2);
    window->setWindowTitle("Queue/length");
    window->resize(400, 300);
    const std::string work = Path("work") + "/";
    const std::string file = work + "Queue_length.pdf";
    const TRestoreOnExit<std::string> workFolder(gPreferences.WorkDirectory, work);
    const std::function<void()> prints[] = {[&] { window->Actions["Print"]->trigger(); },
                                            [&] { EXPECT_TRUE(charts->PrintGraph(0)); }};
    for (const auto& print : prints) {
        QFile::remove(QString::fromStdString(file));
        messages.clear();
        print();
        QFile pdf(QString::fromStdString(file));
        ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
        EXPECT_TRUE(pdf.read(5).startsWith("%PDF"));
        EXPECT_EQ(messages, std::vector<std::string>{GetLangText(6452) + " " + file});
        EXPECT_EQ(errors, std::vector<std::string>{});
    }
    EXPECT_FALSE(QFileInfo::exists(QDir::current().absoluteFilePath("Queue_length.pdf")));

    // A work folder under a plain file cannot be made.
    std::ofstream(Path("plain")) << "x";
    const TRestoreOnExit<std::string> blocked(gPreferences.WorkDirectory, Path("plain") + "/");
    messages.clear();
    EXPECT_FALSE(charts->PrintGraph(0));
    EXPECT_EQ(messages, std::vector<std::string>{});
    EXPECT_EQ(errors, std::vector<std::string>{GetLangText(6453) + " " + Path("plain") + "/Queue_length.pdf"});
}

} // namespace
} // namespace kq

/*
 * Shows a chart form in a window with QtCharts and keeps these windows for the chart registry. The
 * form holds the chart's data and settings: buttons, menus and dialogs change it, and Refresh then
 * builds a new QChart from it and sets the controls to match. Changes reported through OnChanged
 * are gathered into one queued Refresh, guarded by Refreshing_ and RefreshPending_. A zoom goes
 * the other way, from the axes to the form, through NoteZoom. The print functions at the end put a
 * picture on a printer or, where none is installed, into a PDF file.
 */
#include "environment/results/chart_window.h"
#include "platform/qt_text.h"

#include <QApplication>
#include <QAreaSeries>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsLayout>
#include <QGraphicsTextItem>
#include <QLegend>
#include <QLineSeries>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPieSeries>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QTimer>
#include <QValueAxis>

#include <algorithm>
#include <map>
#include <memory>

#include "environment/results/axis_ticks.h"
#include "environment/results/chart_colors.h"
#include "environment/results/chart_depth.h"
#include "environment/results/chart_dialogs.h"
#include "environment/results/chart_toolbar_icons.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/documents/chart_file.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences.h"
#include "kernel/simulation/application.h"
#include "platform/file_filter.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

// The points of a series as drawn: stairs hold each value up to the next x.
QList<QPointF> DrawnPoints(const TChartSeries& s) {
    QList<QPointF> points;
    for (std::size_t i = 0; i < s.Points.size(); ++i) {
        // The extra point carries the previous value to the new x: (0, 2), (1, 5) is drawn as (0,
        // 2), (1, 2), (1, 5).
        if (s.Stairs && i > 0) points.append(QPointF(s.Points[i].X, s.Points[i - 1].Y));
        points.append(QPointF(s.Points[i].X, s.Points[i].Y));
    }
    return points;
}

// About as many parts as the axes' labels have room for in a window of the usual size.
constexpr int kHorizontalTicks = 8, kVerticalTicks = 6;

// The share of the closest spacing of x values that the bars at one x take together.
constexpr double kBarGroupShare = 0.7;

// A bar series among other kinds: the outline of its bars as steps up from 0 and down again, the
// bars of series Slot of BarSeries bar series side by side at each x.
QList<QPointF> BarOutline(const TChartSeries& s, int slot, int barSeries) {
    double spacing = 0;
    // Only steps to a larger x count, so points sharing an x do not make the spacing 0. With fewer
    // than two different x values it stays 0 and 1 is used below.
    for (std::size_t i = 1; i < s.Points.size(); ++i) {
        const double step = s.Points[i].X - s.Points[i - 1].X;
        if (step > 0 && (spacing == 0 || step < spacing)) spacing = step;
    }
    // With x values 0, 2, 3 the spacing is 1 and the group 0.7 wide; two bar series get 0.35 each,
    // so at x = 3 slot 0 spans 2.65 to 3 and slot 1 spans 3 to 3.35.
    const double group = kBarGroupShare * (spacing > 0 ? spacing : 1.0);
    const double width = group / std::max(1, barSeries);
    QList<QPointF> outline;
    for (const TChartPoint& p : s.Points) {
        const double left = p.X - group / 2 + slot * width;
        // Both ends of a bar lie at 0, so the line joining it to the next bar runs along the base
        // line.
        outline << QPointF(left, 0) << QPointF(left, p.Y) << QPointF(left + width, p.Y) << QPointF(left + width, 0);
    }
    return outline;
}

// Only style 0 is drawn square; the other styles all become circles here.
QScatterSeries::MarkerShape ShapeOf(std::uint8_t style) {
    return style == 0 ? QScatterSeries::MarkerShapeRectangle : QScatterSeries::MarkerShapeCircle;
}

// The chart title as QtCharts takes it, rich text: each line break of the title starts a line.
QString TitleHtml(const std::string& title) {
    // Escaping comes before the breaks are put in, otherwise the br tags would be escaped too and
    // appear as text.
    QString text = QString::fromStdString(title).toHtmlEscaped();
    // The pair is replaced before the single carriage return; the other way round, one Windows
    // line end would become two breaks.
    text.replace("\r\n", "\n").replace('\r', '\n');
    return text.replace('\n', "<br>");
}

// The rectangles (chart coordinates) of the texts QtCharts draws for the chart's title and its
// axis titles. They are the text items straight under the chart (tick labels and legend entries lie
// deeper), told apart by their side of the plot area. Empty where a text is not drawn.
struct TTitleRects {
    QRectF Title, Left, Bottom;
};

TTitleRects TitleRects(const QChart& chart) {
    TTitleRects rects;
    const QRectF plot = chart.plotArea();
    for (const QGraphicsItem* item : chart.childItems()) {
        const auto* text = dynamic_cast<const QGraphicsTextItem*>(item);
        // Empty and hidden text items are passed over, so their rectangles stay null and contain
        // no point.
        if (text == nullptr || !text->isVisible() || text->toPlainText().isEmpty()) continue;
        // The way through the scene gives the upright rectangle of a rotated text such as the left
        // axis title.
        const QRectF r = chart.mapRectFromScene(text->sceneBoundingRect());
        // The order of the tests decides the corners: a text above the plot area is the title even
        // if it also lies left of it. The axis titles are cut to the length of the plot area along
        // their axis.
        if (r.bottom() <= plot.top())
            rects.Title = r;
        else if (r.right() <= plot.left())
            rects.Left = r & QRectF(r.left(), plot.top(), r.width(), plot.height());
        else if (r.top() >= plot.bottom())
            rects.Bottom = r & QRectF(plot.left(), r.top(), plot.width(), r.height());
    }
    return rects;
}

// The legend's entries as drawn, not the whole band QtCharts lays out for them.
QRectF LegendRect(const QLegend& legend) {
    // The legend is a child of the chart, so the result is in chart coordinates, as the rectangles
    // of TitleRects are.
    return legend.mapRectToParent(legend.childrenBoundingRect());
}

// The bottom axis of a chart of values: the labels that points were given stand at their x values
// (a point at an x already labelled, and a label already shown, add none); without labels it reads
// the values.
QValueAxis* MakeBottomAxis(const TChartForm& form) {
    // The map does two jobs: it sorts by x, since QCategoryAxis::append accepts only values above
    // the last one, and try_emplace keeps the first label given to an x.
    std::map<double, QString> labels;
    for (const auto& series : form.Series)
        for (const TChartPoint& p : series->Points)
            if (!p.Label.empty()) labels.try_emplace(p.X, QString::fromStdString(p.Label));
    if (labels.empty()) return new QValueAxis;
    auto* axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    for (const auto& [x, label] : labels)
        if (!axis->categoriesLabels().contains(label)) axis->append(label, x);
    return axis;
}

} // namespace

TChartWindow::TChartWindow(TCharts& charts, TChartForm& form) : Charts_(charts), Form_(form) {
    View_ = new TChartDepthView(new QChart, form);
    View_->setRubberBand(QChartView::RectangleRubberBand);
    // Mouse events of a graphics view arrive at its viewport, so a filter on the view itself would
    // miss the double-clicks.
    View_->viewport()->installEventFilter(this);
    setCentralWidget(View_);
    // Both have to run before the first Refresh, because UpdateControls looks up the tool bar
    // actions and the menu items by name.
    BuildControls();
    BuildMenus();
    SetHelpContext(*this, 5802);
    NumberActionTexts(*menuBar(), 5804);
    // The line item's caption follows the line kind (UpdateControls), not a text of its own.
    SetHelpContext(*LineItem_, 0);
    // The inner call runs first, and what it returns for the tool bar is where the numbering of
    // the zoom bar's texts starts.
    NumberActionTexts(*ZoomBar_, NumberActionTexts(*ToolBar_, 10304));
    TranslateForm(this);
    // The chart's own caption, not the design caption the translation gave.
    setWindowTitle(QString::fromStdString(form.Caption));
    resize(560, 400);
    // Three reports in a row lead to one rebuild: the first queues it and the others find
    // RefreshPending_ set. Reports made while Refresh itself runs are dropped, or each rebuild
    // could ask for the next.
    Form_.OnChanged = [this] {
        if (Refreshing_ || RefreshPending_) return;
        RefreshPending_ = true;
        // The zero timer lets the current handler finish before the chart is replaced. With this
        // window as its context, the call is dropped if the window is deleted first.
        QTimer::singleShot(0, this, [this] { Refresh(); });
    };
    Refresh();
}

TChartWindow::~TChartWindow() = default;

// The action is stored under its untranslated hint, and the other methods find it by that key
// whatever caption the translation gives it. A hint must therefore be unique across both tool
// bars.
QAction* TChartWindow::AddAction(QToolBar* bar, const char* hint, int image, bool checkable,
                                 std::function<void(bool)> handler) {
    // Its hint is its caption, so that the two are translated together; the bar shows the image.
    QAction* action = bar->addAction(ChartToolBarIcon(image), hint);
    // Qt flips a checkable action before it emits triggered, so a handler receives the state after
    // the click, not the one before.
    action->setCheckable(checkable);
    connect(action, &QAction::triggered, this, [handler](bool checked) { handler(checked); });
    Actions[hint] = action;
    return action;
}

void TChartWindow::BuildControls() {
    ToolBar_ = addToolBar("Toolbar");
    AddAction(ToolBar_, "Open", kIconOpen, false, [this](bool) { DoOpen(); });
    AddAction(ToolBar_, "Save", kIconSave, false, [this](bool) { DoSave(); });
    AddAction(ToolBar_, "Print", kIconPrint, false, [this](bool) { DoPrint(); });
    TypeSeparators_[0] = ToolBar_->addSeparator();
    AddAction(ToolBar_, "Line", kIconLine, true, [this](bool down) { LineButtonClick(down); });
    AddAction(ToolBar_, "Bar", kIconBar, true, [this](bool) { KindButtonClick(Actions["Bar"], kChartBar); });
    AddAction(ToolBar_, "Points", kIconPoints, true, [this](bool) { KindButtonClick(Actions["Points"], kChartPoint); });
    AddAction(ToolBar_, "Pie", kIconPie, true, [this](bool down) { PieButtonClick(down); });
    AddAction(ToolBar_, "Area", kIconArea, true, [this](bool) {
        // The Stairs button chooses between the two area kinds, so changing from a stairs line to
        // an area keeps the stairs.
        KindButtonClick(Actions["Area"], Actions["Stairs"]->isChecked() ? kChartStairsArea : kChartArea);
    });
    TypeSeparators_[1] = ToolBar_->addSeparator();
    AddAction(ToolBar_, "Stairs", kIconStairs, true, [this](bool down) { StairButtonClick(down); });
    ToolBar_->addSeparator();
    AddAction(ToolBar_, "3 Dimensions", kIconThreeD, true, [this](bool down) {
        Form_.ThreeD = down;
        Form_.Changed();
    });
    AddAction(ToolBar_, "Viewpoint", kIconViewpoint, false, [this](bool) {
        // The dialog works on the form by reference, so nothing is copied back here.
        // UpdateControls runs for a cancelled dialog as well and matches the controls to what it
        // left behind.
        TViewPointForm dialog(Form_, this);
        RunDialog(dialog);
        UpdateControls();
    });
    ToolBar_->addSeparator();
    AddAction(ToolBar_, "Legend", kIconLegend, true, [this](bool down) {
        Form_.LegendVisible = down;
        Form_.Changed();
    });
    AddAction(ToolBar_, "X-grid", kIconXGrid, true, [this](bool down) {
        Form_.XGrid = down;
        Form_.Changed();
    });
    AddAction(ToolBar_, "Y-grid", kIconYGrid, true, [this](bool down) {
        Form_.YGrid = down;
        Form_.Changed();
    });
    ToolBar_->addSeparator();
    AddAction(ToolBar_, "Titles", kIconTitles, false, [this](bool) { ShowTitles(TTitlesForm::kTopPage); });
    ZoomBar_ = addToolBar("Zoom");
    AddAction(ZoomBar_, "Reset zoom", kIconResetZoom, false, [this](bool) { UndoZoom(); });
    ZoomBar_->addSeparator();
    // A factor above 1 enlarges and one below 1 shrinks. The two steps do not cancel out: one in
    // and one out give 1.05 * 0.9 = 0.945, and only the reset returns to the full ranges.
    AddAction(ZoomBar_, "Zoom in", kIconZoomIn, false, [this](bool) { ZoomBy(1.05); });
    AddAction(ZoomBar_, "Zoom out", kIconZoomOut, false, [this](bool) { ZoomBy(0.9); });
    // The commands stay within reach while the bar is hidden, as the Zoom submenu offers the same
    // three.
    ZoomBar_->hide();
}

void TChartWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    file->addAction(ChartToolBarIcon(kIconSave), "&Save...", this, [this] { DoSave(); });
    file->addAction(ChartToolBarIcon(kIconOpen), "&Open...", this, [this] { DoOpen(); });
    file->addAction(ChartToolBarIcon(kIconPrint), "&Print...", this, [this] { DoPrint(); });
    QMenu* edit = menuBar()->addMenu("&Edit");
    edit->addAction("Copy &Data", this, [this] { CopyData(); });
    edit->addAction("Copy &Bitmap", this, [this] { QApplication::clipboard()->setPixmap(Picture()); });
    QMenu* type = menuBar()->addMenu("&Type");
    TypeMenu_ = type->menuAction();
    LineItem_ = type->addAction("&Line", this, [this] {
        const bool ticked = Actions["Line"]->isChecked();
        // With Line ticked, kind 1 becomes 3, and 3 or 10 becomes 1. Unticked, 11 becomes 10,
        // which keeps the stairs, and the remaining kinds become 1.
        Form_.SetAllSeriesKind(ticked ? (Form_.FKind == 1 ? 3 : 1) : (Form_.FKind == 11 ? 10 : 1));
        Refresh();
    });
    TypeItems_["Line"] = LineItem_;
    // A ticked item is the kind shown (an area with stairs ticks Area): choosing it changes nothing.
    const std::pair<const char*, int> items[] = {{"&Bar", 2}, {"&Points", 4}, {"&Pie", 5}, {"&Area", 6}};
    for (const auto& [caption, kind] : items) {
        // Without the ampersand the caption equals the hint used in BuildControls ("&Bar" gives
        // "Bar"), so one key serves Actions and TypeItems_.
        const std::string button = QString(caption).remove('&').toStdString();
        // The kind needs the form with its own initializer because C++17 lambdas cannot capture a
        // structured binding by name alone.
        TypeItems_[button] = type->addAction(caption, this, [this, button, kind = kind] {
            if (!Actions[button]->isChecked()) Form_.SetAllSeriesKind(kind);
            // Needed even when the kind is unchanged: choosing a checkable item flips its tick,
            // and the UpdateControls call in Refresh puts it right again.
            Refresh();
        });
    }
    type->addSeparator();
    TypeItems_["Stairs"] = type->addAction("&Stairs", this, [this] {
        QAction* stairs = Actions["Stairs"];
        // setChecked does not emit triggered, so the button's own handler stays silent and has to
        // be called here with the new state.
        stairs->setChecked(!stairs->isChecked());
        StairButtonClick(stairs->isChecked());
    });
    for (const auto& [button, item] : TypeItems_)
        item->setCheckable(true);
    QMenu* settings = menuBar()->addMenu("&Settings");
    ThreeDItem_ = settings->addAction("&3 Dimensions", this, [this] {
        Form_.ThreeD = !Form_.ThreeD;
        Form_.Changed();
    });
    ThreeDItem_->setCheckable(true);
    settings->addSeparator();
    TopTextItem_ = settings->addAction("&Top text", this, [this] {
        Form_.TitleVisible = !Form_.TitleVisible;
        Form_.Changed();
    });
    BottomTextItem_ = settings->addAction("&Bottom text", this, [this] {
        Form_.ShowAxisTitle(Form_.BottomTitle, Form_.FBottomTitleAside, !Form_.BottomTitle.Shown);
    });
    LeftTextItem_ = settings->addAction("&Left text", this, [this] {
        Form_.ShowAxisTitle(Form_.LeftTitle, Form_.FLeftTitleAside, !Form_.LeftTitle.Shown);
    });
    for (QAction* item : {TopTextItem_, BottomTextItem_, LeftTextItem_})
        item->setCheckable(true);
    settings->addSeparator();
    QMenu* zoom = settings->addMenu("&Zoom");
    zoom->addAction(ChartToolBarIcon(kIconResetZoom), "&Undo zoom", this, [this] { UndoZoom(); });
    zoom->addAction(ChartToolBarIcon(kIconZoomIn), "Zoom &in", this, [this] { ZoomBy(1.05); });
    zoom->addAction(ChartToolBarIcon(kIconZoomOut), "Zoom &out", this, [this] { ZoomBy(0.9); });
}

// Copies the form's state to the buttons and menu items, never the reverse. setChecked does not
// emit triggered, so this cannot start a handler and lead back into Refresh.
void TChartWindow::UpdateControls() {
    const int kind = Form_.FKind;
    const bool enabled = Form_.TypeControlsEnabled;
    // Handles a type button and its menu item together, so each hint passed in needs an entry in
    // both Actions and TypeItems_.
    auto set = [this](const char* hint, bool down, bool on) {
        QAction* action = Actions[hint];
        action->setChecked(down);
        action->setEnabled(on);
        action->setVisible(Form_.FTypeButtonsVisible);
        TypeItems_[hint]->setChecked(down);
    };
    set("Line", kind == 1 || kind == 3 || kind == 10, enabled);
    set("Bar", kind == 2, enabled);
    set("Points", kind == 4, enabled);
    set("Pie", kind == 5, Form_.PieButtonEnabled());
    set("Area", kind == 6 || kind == 11, enabled);
    set("Stairs", kind == 10 || kind == 11, enabled && (kind == 3 || kind == 6 || kind == 10 || kind == 11));
    // Text 5858 goes with the two kinds from which Line leads to something other than kind 1 (1 to
    // 3, 11 to 10); with the others a click leads to kind 1.
    Actions["Line"]->setToolTip(Lang(kind == 1 || kind == 11 ? 5858 : 5859));
    LineItem_->setText("&" + Actions["Line"]->toolTip());
    TypeItems_["Pie"]->setEnabled(Form_.PieButtonEnabled());
    TypeItems_["Stairs"]->setEnabled(Actions["Stairs"]->isEnabled());
    TypeMenu_->setEnabled(enabled);
    TypeMenu_->setVisible(Form_.FTypeButtonsVisible);
    for (QAction* separator : TypeSeparators_)
        separator->setVisible(Form_.FTypeButtonsVisible);
    Actions["3 Dimensions"]->setChecked(Form_.ThreeD);
    ThreeDItem_->setChecked(Form_.ThreeD);
    Actions["Legend"]->setChecked(Form_.LegendVisible);
    Actions["X-grid"]->setChecked(Form_.XGrid);
    Actions["Y-grid"]->setChecked(Form_.YGrid);
    TopTextItem_->setChecked(Form_.TitleVisible);
    LeftTextItem_->setChecked(Form_.LeftTitle.Shown);
    BottomTextItem_->setChecked(Form_.BottomTitle.Shown);
    // A pie has no axes to carry these texts. TitlesPageAt also reads this enabled state to leave
    // out the axis titles.
    LeftTextItem_->setEnabled(kind != kChartPie);
    BottomTextItem_->setEnabled(kind != kChartPie);
}

// Builds the QtCharts series that suits the class of one chart series and ties it to the given
// axes. Position counts from 0 and chooses the default colour as well as the number the style
// dialog is opened with.
void TChartWindow::AddSeriesToChart(const TChartSeries& s, int position, QAbstractAxis* x, QAbstractAxis* y) {
    const QColor color = SeriesColor(s.Color, position, Form_.ShownBackColor());
    QXYSeries* series = nullptr;
    QAbstractSeries* shown = nullptr;
    if (s.Class == TSeriesClass::Bar) {
        int slot = 0, barSeries = 0;
        // Counts only bar series: with bar, line, bar the series at position 2 gets slot 1 of 2,
        // so the line leaves no gap between the bars.
        for (std::size_t i = 0; i < Form_.Series.size(); ++i) {
            if (Form_.Series[i]->Class != TSeriesClass::Bar) continue;
            if (static_cast<int>(i) < position) ++slot;
            ++barSeries;
        }
        const QList<QPointF> outline = BarOutline(s, slot, barSeries);
        auto* upper = new QLineSeries;
        upper->append(outline);
        auto* lower = new QLineSeries;
        // The lower edge repeats the outline's x values at height 0, so the filling lies between
        // the bars and the base line, also for negative values.
        for (const QPointF& point : outline) lower->append(point.x(), 0);
        auto* bars = new QAreaSeries(upper, lower);
        upper->setParent(bars);
        lower->setParent(bars);
        bars->setColor(color);
        bars->setBorderColor(color.darker());
        shown = bars;
    } else if (s.Class == TSeriesClass::Point || s.Class == TSeriesClass::Scatter) {
        auto* scatter = new QScatterSeries;
        scatter->setMarkerShape(ShapeOf(s.PointerStyle));
        // The pointer size counts from the centre while QtCharts wants the full width: size 4
        // gives a marker of 8. Sizes below 1 are drawn as 1.
        scatter->setMarkerSize(2.0 * std::max(1, s.PointerSize));
        series = scatter;
    } else if (s.Class == TSeriesClass::Area) {
        auto* upper = new QLineSeries;
        upper->append(DrawnPoints(s));
        auto* area = new QAreaSeries(upper);
        upper->setParent(area); // the area series does not own its line
        area->setColor(color);
        area->setBorderColor(color.darker());
        shown = area;
    } else {
        series = new QLineSeries;
        series->setPointsVisible(s.PointerVisible);
    }
    // Bars and areas were filled in their branches and leave this pointer null; only lines and
    // scatter series pass through here.
    if (series) {
        series->append(DrawnPoints(s));
        series->setColor(color);
        series->setPointLabelsVisible(s.MarksVisible);
        shown = series;
    }
    // Queued: the dialog's answer rebuilds the chart, with the clicked series in it.
    const auto openStyle = [this, index = position + 1] { ShowPointerDialog(index, 0); };
    // QXYSeries and QAreaSeries each declare their own doubleClicked signal, so two connections
    // are needed; the second covers areas and the bar outlines.
    if (series) connect(series, &QXYSeries::doubleClicked, this, openStyle, Qt::QueuedConnection);
    if (auto* area = qobject_cast<QAreaSeries*>(shown))
        connect(area, &QAreaSeries::doubleClicked, this, openStyle, Qt::QueuedConnection);
    shown->setName(QString::fromStdString(s.Title));
    Chart()->addSeries(shown);
    // QtCharts attaches an axis only to a series in the same chart, so the series is added first
    // and the caller must have added both axes already.
    shown->attachAxis(x);
    shown->attachAxis(y);
}

// Rebuilds the whole chart from the form in one of three ways: a pie from the first series, bar
// sets on a category axis when every series is a bar series, or separate series on value axes for
// the rest, including mixtures with bars.
void TChartWindow::Refresh() {
    RefreshPending_ = false;
    // Setting the axis ranges below would otherwise look like a zoom by the user to NoteZoom, and
    // OnChanged could queue another rebuild.
    Refreshing_ = true;
    // A new chart each time: axes taken out of a chart that has laid them out leave their tick
    // labels standing on it.
    QChart* chart = new QChart;
    // QChartView::setChart gives up ownership of the former chart. It is taken here before the
    // change and deleted when this method returns, once the new chart is in the view.
    std::unique_ptr<QChart> old(Chart());
    View_->setChart(chart);
    chart->setBackgroundBrush(ToQColor(Form_.BackColor, Qt::white));
    chart->setTitle(Form_.TitleVisible ? TitleHtml(Form_.Title) : QString());
    chart->setTitleFont(ToQFont(Form_.TitleFont));
    chart->legend()->setVisible(Form_.LegendVisible);
    chart->legend()->setFont(ToQFont(Form_.LegendFont));
    // all_of is true for an empty list, so the emptiness test is what keeps the bar branch from
    // calling front() on no series.
    const bool allBars =
        !Form_.Series.empty() && std::all_of(Form_.Series.begin(), Form_.Series.end(),
                                             [](const auto& s) { return s->Class == TSeriesClass::Bar; });
    if (Form_.FKind == kChartPie && !Form_.Series.empty()) {
        auto* pie = new QPieSeries;
        const TChartSeries& s = *Form_.Series.front();
        pie->setPieStartAngle(s.RotationAngle);
        for (std::size_t i = 0; i < s.Points.size(); ++i) {
            const TChartPoint& p = s.Points[i];
            // A slice without a label shows its value instead, as a nameless slice could not be
            // told from the others.
            QPieSlice* slice =
                pie->append(QString::fromStdString(p.Label.empty() ? FormatShortest(p.Y) : p.Label), p.Y);
            slice->setColor(SeriesColor(p.Color, static_cast<int>(i), Form_.ShownBackColor()));
            slice->setExploded(p.Explode > 0);
            // The form keeps the distance in percent: 25 becomes a factor of 0.25 of the pie's
            // radius, and 0 leaves the slice in place.
            slice->setExplodeDistanceFactor(p.Explode / 100.0);
            slice->setLabelVisible(s.MarksVisible);
            // ShowPointerDialog counts series and points from 1. The index is captured by value
            // because the slot runs after the loop has ended.
            connect(
                slice, &QPieSlice::doubleClicked, this, [this, i] { ShowPointerDialog(1, static_cast<int>(i) + 1); },
                Qt::QueuedConnection);
        }
        chart->addSeries(pie);
    } else if (allBars) {
        // The first series decides about stacking for the whole chart, since all sets share one
        // QtCharts bar series.
        QAbstractBarSeries* bars = Form_.Series.front()->Stacked
                                       ? static_cast<QAbstractBarSeries*>(new QStackedBarSeries)
                                       : new QBarSeries;
        auto* categories = new QBarCategoryAxis;
        // The categories come from the first series alone. The values of the other series are
        // matched to them by their place in the list, not by their x.
        for (const TChartPoint& p : Form_.Series.front()->Points)
            categories->append(QString::fromStdString(p.Label.empty() ? FormatShortest(p.X) : p.Label));
        for (std::size_t i = 0; i < Form_.Series.size(); ++i) {
            auto* set = new QBarSet(QString::fromStdString(Form_.Series[i]->Title));
            set->setColor(SeriesColor(Form_.Series[i]->Color, static_cast<int>(i), Form_.ShownBackColor()));
            for (const TChartPoint& p : Form_.Series[i]->Points)
                set->append(p.Y);
            connect(
                set, &QBarSet::doubleClicked, this, [this, i] { ShowPointerDialog(static_cast<int>(i) + 1, 0); },
                Qt::QueuedConnection);
            bars->append(set);
        }
        chart->addSeries(bars);
        auto* values = new QValueAxis;
        chart->addAxis(categories, Qt::AlignBottom);
        chart->addAxis(values, Qt::AlignLeft);
        bars->attachAxis(categories);
        bars->attachAxis(values);
        // A range fixed in the form is used exactly as given; only a free axis is widened to end
        // at round ticks.
        if (Form_.LeftAxisFixed)
            values->setRange(Form_.LeftAxisRange.Minimum, Form_.LeftAxisRange.Maximum);
        else
            WidenToRoundTicks(*values, kVerticalTicks);
        UseRoundTicks(*values, kVerticalTicks);
        ShowAxes(*categories, *values);
    } else {
        QValueAxis* bottom = MakeBottomAxis(Form_);
        auto* left = new QValueAxis;
        auto* right = new QValueAxis;
        // The doubled percent sign prints one, so 50 reads as "50%".
        right->setLabelFormat("%.0f%%");
        chart->addAxis(bottom, Qt::AlignBottom);
        chart->addAxis(left, Qt::AlignLeft);
        bool anyRight = false;
        for (std::size_t i = 0; i < Form_.Series.size(); ++i) {
            // The right axis joins the chart just before the first series that needs it, and
            // anyRight, set on the next line, keeps it from being added twice.
            if (!Form_.Series[i]->LeftAxis && !anyRight) chart->addAxis(right, Qt::AlignRight);
            anyRight = anyRight || !Form_.Series[i]->LeftAxis;
            AddSeriesToChart(*Form_.Series[i], static_cast<int>(i), bottom,
                             Form_.Series[i]->LeftAxis ? left : right);
        }
        // Only an axis added to a chart is owned by it, so an unused one has to be freed here.
        if (!anyRight) delete right;
        const TChartForm::TAxisRange b = Form_.BottomRange(), l = Form_.VerticalRange(true);
        // An empty or reversed range would leave nothing to draw over, so it is made 1 wide:
        // minimum and maximum 5 give 5 to 6.
        bottom->setRange(b.Minimum, b.Maximum > b.Minimum ? b.Maximum : b.Minimum + 1);
        left->setRange(l.Minimum, l.Maximum > l.Minimum ? l.Maximum : l.Minimum + 1);
        // A zoomed chart keeps exactly the range the user chose; widening it would enlarge the
        // view at each rebuild.
        if (!Form_.Zoomed) WidenToRoundTicks(*bottom, kHorizontalTicks);
        if (!Form_.Zoomed && !Form_.LeftAxisFixed) WidenToRoundTicks(*left, kVerticalTicks);
        UseRoundTicks(*bottom, kHorizontalTicks);
        UseRoundTicks(*left, kVerticalTicks);
        if (anyRight) UseRoundTicks(*right, kVerticalTicks);
        ShowAxes(*bottom, *left);
        // Connected after the ranges are set, so the signal reports later changes such as a rubber
        // band zoom.
        connect(bottom, &QValueAxis::rangeChanged, this, [this] { NoteZoom(); });
    }
    View_->ApplyDepth();
    // Laid out at once, so that a picture taken before the event loop runs (printing) shows it whole.
    chart->layout()->activate();
    UpdateControls();
    Refreshing_ = false;
}

// The grids and titles of the bottom and left axes.
void TChartWindow::ShowAxes(QAbstractAxis& bottom, QAbstractAxis& left) {
    // The X grid belongs to the bottom axis, so its lines stand upright; the Y grid's lines lie
    // flat.
    bottom.setGridLineVisible(Form_.XGrid);
    left.setGridLineVisible(Form_.YGrid);
    bottom.setTitleText(QString::fromStdString(Form_.BottomTitle.Text));
    bottom.setTitleFont(ToQFont(Form_.BottomTitle.Font));
    left.setTitleText(QString::fromStdString(Form_.LeftTitle.Text));
    left.setTitleFont(ToQFont(Form_.LeftTitle.Font));
}

// A zoom the user made with the mouse is kept in the chart's data, so it is saved with the chart.
void TChartWindow::NoteZoom() {
    if (Refreshing_) return;
    const auto horizontal = Chart()->axes(Qt::Horizontal), vertical = Chart()->axes(Qt::Vertical);
    // A pie has no axes, so there is no zoom to note and Zoomed stays as it was.
    if (horizontal.isEmpty() || vertical.isEmpty()) return;
    auto range = [](QAbstractAxis* axis) {
        auto* value = qobject_cast<QValueAxis*>(axis);
        // The category axis of a chart of bars alone has no numeric range and yields a default
        // one.
        return value ? TChartForm::TAxisRange{value->min(), value->max()} : TChartForm::TAxisRange{};
    };
    Form_.Zoomed = true;
    Form_.ZoomBottom = range(horizontal.front());
    Form_.ZoomLeft = range(vertical.front());
    // The left axis is added before the right one, so the second vertical axis is the right.
    // Without it the left range stands in.
    Form_.ZoomRight = vertical.size() > 1 ? range(vertical[1]) : Form_.ZoomLeft;
}

void TChartWindow::ZoomBy(double factor) {
    Chart()->zoom(factor);
    // A chart of bars alone has no rangeChanged connection, so the zoom is noted here directly. On
    // value axes this may repeat what the signal has noted, with the same result.
    NoteZoom();
}

void TChartWindow::UndoZoom() {
    // The noted ranges are left in the form; with the flag off Refresh no longer treats the axes
    // as zoomed and widens them to round ticks again.
    Form_.Zoomed = false;
    Refresh();
}

// A click on a raised Line button changes the chart to a line, with stairs if the area had them. A
// click on the pressed button switches between the two plain line kinds instead of releasing it,
// so it is pressed again by hand.
void TChartWindow::LineButtonClick(bool down) {
    if (down) {
        Form_.SetAllSeriesKind(Form_.FKind == kChartStairsArea ? kChartStairsLine : kChartFastLine);
    } else {
        Form_.SetAllSeriesKind(Form_.FKind == kChartFastLine ? kChartLine : kChartFastLine);
        Actions["Line"]->setChecked(true);
    }
    Refresh();
}

// The button's state is the one after the click. Checked means the kind was not shown before;
// unchecked means the current kind was clicked again, so the button is pressed back and the kind
// stays.
void TChartWindow::KindButtonClick(QAction* button, int kind) {
    if (button->isChecked())
        Form_.SetAllSeriesKind(kind);
    else
        button->setChecked(true);
    Refresh();
}

void TChartWindow::PieButtonClick(bool down) {
    // A pie cannot be switched off by its own button, only by choosing another kind.
    if (!down) {
        Actions["Pie"]->setChecked(true);
        return;
    }
    if (!Form_.FPieReady) {
        // Qt has already pressed the button. It is released before the question, so a refusal
        // leaves the controls as they were; after a Yes, Refresh presses it again.
        Actions["Pie"]->setChecked(false);
        const std::string question = GetLangText(5865) + "\n" + GetLangText(5866);
        if (Environment().AskWarning(question, TQuestionButtons::YesNo) != TAnswer::Yes) return;
    }
    Form_.SetAllSeriesKind(kChartPie);
    Refresh();
}

// Changes only between a kind and its partner with stairs, line with line and area with area. For
// other kinds the form is untouched and Refresh puts the button back.
void TChartWindow::StairButtonClick(bool down) {
    const int kind = Form_.FKind;
    if (kind == kChartLine || kind == kChartStairsLine)
        Form_.SetAllSeriesKind(down ? kChartStairsLine : kChartLine);
    else if (kind == kChartArea || kind == kChartStairsArea)
        Form_.SetAllSeriesKind(down ? kChartStairsArea : kChartArea);
    Refresh();
}

void TChartWindow::DoSave() {
    // A chart file's name ends in ".CHF" unless the modeller types another extension.
    const QString name = SaveFileName(this, QDir::currentPath(), FileDialogFilter(5861), QStringLiteral("CHF"));
    if (!name.isEmpty()) SaveWithName(name.toStdString());
}

void TChartWindow::DoOpen() {
    const QString name =
        QFileDialog::getOpenFileName(this, QString(), QDir::currentPath(), FileDialogFilter(5861));
    if (name.isEmpty()) return;
    // The question about unsaved changes comes after the file is chosen, so cancelling the file
    // dialog asks nothing. An answer other than Yes keeps the present chart.
    if (Form_.FModified &&
        Environment().AskWarning(GetLangText(5863), TQuestionButtons::YesNo) != TAnswer::Yes)
        return;
    OpenWithName(name.toStdString());
}

bool TChartWindow::SaveWithName(const std::string& fileName) {
    const bool saved = SaveChartFile(Form_, fileName);
    if (!saved) ShowWarningBox(GetLangText(5862));
    return saved;
}

bool TChartWindow::OpenWithName(const std::string& fileName) {
    const bool loaded = LoadChartFile(Form_, fileName);
    if (!loaded) ShowWarningBox(GetLangText(5864));
    // Runs after a failed load too, so the window shows the form in whatever state the loading
    // left it.
    Refresh();
    return loaded;
}

QPixmap TChartWindow::Picture() {
    // The picture has the size of the view on the screen, so copies and prints take their
    // proportions from the window.
    return View_->grab();
}

void TChartWindow::DoPrint() {
    PrintWithDialog(this, Picture(), windowTitle(), windowTitle() + ".pdf");
}

void TChartWindow::CopyData() {
    QApplication::clipboard()->setText(QString::fromStdString(ChartDataText(Form_)));
}

void TChartWindow::ShowTitles(int page) {
    TTitlesForm dialog(this);
    // The dialog receives its form here, so this has to come before the page is shown.
    dialog.Prepare(Form_);
    dialog.SetPage(page);
    RunDialog(dialog);
    Refresh();
}

// Series and point count from 1, and point 0 means no single point. What can be edited depends on
// the series: pointer style and size, a slice's colour and explode, or the colour of the whole
// series.
void TChartWindow::ShowPointerDialog(int series, int point) {
    // The call comes from a queued double-click, so the series may have gone by the time it
    // arrives.
    if (series < 1 || series > Form_.SeriesCount()) return;
    TChartSeries& s = *Form_.Series[static_cast<std::size_t>(series - 1)];
    TPointerDialog dialog(this);
    const bool pie = s.Class == TSeriesClass::Pie;
    TChartPoint* slice =
        pie && point >= 1 && point <= s.Count() ? &s.Points[static_cast<std::size_t>(point - 1)] : nullptr;
    if (s.HasPointer()) {
        dialog.SetMode(1);
        // Entry 0 of the list stands for an invisible pointer, styles 0 to 7 are entries 1 to 8,
        // and higher styles share entry 9.
        dialog.Styles->setCurrentIndex(s.PointerVisible ? (s.PointerStyle <= 7 ? s.PointerStyle + 1 : 9) : 0);
        dialog.SizeEdit->setValue(s.PointerSize);
    } else {
        dialog.SizeEdit->setValue(4);
        dialog.SetMode(slice ? 2 : 0);
        if (slice) dialog.ExplodeEdit->setValue(slice->Explode);
    }
    dialog.SampleColor = SeriesColor(slice ? slice->Color : s.Color, series - 1, Form_.ShownBackColor());
    if (RunDialog(dialog) != QDialog::Accepted) return;
    if (s.HasPointer()) {
        const int style = dialog.Styles->currentIndex();
        s.PointerVisible = style != 0;
        // The reverse of the mapping above: entry 1 gives style 0 and entry 9 gives style 8.
        // Choosing entry 0 keeps the stored style, so it is still there when the pointer is shown
        // again.
        if (style != 0) s.PointerStyle = static_cast<std::uint8_t>(style <= 8 ? style - 1 : 8);
        s.PointerSize = dialog.SizeEdit->value();
    } else if (slice) {
        slice->Color = FromQColor(dialog.SampleColor);
        slice->Explode = dialog.ExplodeEdit->value();
    } else {
        s.Color = FromQColor(dialog.SampleColor);
        // The points carry colours of their own, which are overwritten so that the whole series
        // takes the new one.
        for (TChartPoint& p : s.Points)
            p.Color = s.Color;
    }
    // Set here because the series was changed directly; DoOpen reads it to ask before the chart is
    // replaced.
    Form_.FModified = true;
    Refresh();
}

// Takes a point in chart coordinates and returns a page of the titles dialog, or -1 when no text
// lies there. The rectangles are read from the drawn chart at each call, so they follow a resized
// window.
int TChartWindow::TitlesPageAt(QPointF at) {
    const TTitleRects rects = TitleRects(*Chart());
    if (Form_.TitleVisible && rects.Title.contains(at)) return TTitlesForm::kTopPage;
    if (Form_.LegendVisible && LegendRect(*Chart()->legend()).contains(at)) return TTitlesForm::kLegendPage;
    if (!Form_.LeftTitle.Text.empty() && LeftTextItem_->isEnabled() && rects.Left.contains(at))
        return TTitlesForm::kLeftPage;
    if (!Form_.BottomTitle.Text.empty() && BottomTextItem_->isEnabled() && rects.Bottom.contains(at))
        return TTitlesForm::kBottomPage;
    return -1;
}

// A double-click on the title, the legend or an axis title opens the titles dialog on its page.
bool TChartWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == View_->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        // The position goes from the viewport to the scene and from there to the chart, the
        // coordinates TitlesPageAt compares in.
        const QPointF at = Chart()->mapFromScene(View_->mapToScene(static_cast<QMouseEvent*>(event)->pos()));
        if (const int page = TitlesPageAt(at); page >= 0) {
            ShowTitles(page);
            // True ends the event here. A double-click elsewhere passes on to the view, where the
            // series and slices report it for the style dialog.
            return true;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

// While the program ends every window closes without a question; the registry frees the charts.
void TChartWindow::closeEvent(QCloseEvent* event) {
    if (TerminateRequested()) {
        event->accept();
        return;
    }
    // A chart with graph number 0 is never removed here and is hidden without a question. An
    // answer other than Yes also only hides the window, so Show can bring it back with its chart.
    if (Form_.FGraphId == 0 ||
        Environment().AskConfirmation(GetLangText(5860), TQuestionButtons::YesNo) != TAnswer::Yes) {
        hide();
        event->ignore();
        return;
    }
    // The callback refers to this window, so it is taken out before the window goes away.
    Form_.OnChanged = nullptr;
    event->accept();
    // The window is still handling its own event, so the deletion waits for the event loop. The
    // removal from the registry comes last, because the form must not be used after it.
    deleteLater();
    Charts_.RemoveGraph(Form_.FGraphId);
}

// --- Registry windows -------------------------------------------------------------------------

void TQtChartHost::Created(TChartForm& form) {
    if (!Charts_) {
        // A chart can be created before the registry is known to this host. Its form waits in the
        // list until MakePendingWindows is called.
        Pending_.push_back(&form);
        return;
    }
    Windows_.emplace_back(new TChartWindow(*Charts_, form));
}

TQtChartHost::~TQtChartHost() {
    // A window that has deleted itself leaves a null QPointer, and deleting null does nothing, so
    // no window is freed twice.
    for (const QPointer<TChartWindow>& window : Windows_)
        delete window.data();
}

void TQtChartHost::MakePendingWindows() {
    // The list is emptied before the loop, since Created would append to that same list if the
    // registry were still not set.
    for (TChartForm* form : std::exchange(Pending_, {}))
        Created(*form);
}

TChartWindow* TQtChartHost::WindowOf(const TChartForm& form) {
    // Windows are matched by the form's address, not its contents, and entries of closed windows
    // are skipped as null.
    for (const QPointer<TChartWindow>& window : Windows_)
        if (window && &window->Form() == &form) return window.data();
    return nullptr;
}

bool TQtChartHost::Show(TChartForm& form) {
    TChartWindow* window = WindowOf(form);
    if (!window) return false;
    // Rebuilt at once, not through the queue, so the window appears with the form's current data.
    window->Refresh();
    window->show();
    window->raise();
    return true;
}

bool TQtChartHost::Print(TChartForm& form) {
    TChartWindow* window = WindowOf(form);
    if (!window) return false;
    // Refresh also lays the chart out, so a window that is hidden can be grabbed without waiting
    // for the event loop.
    window->Refresh();
    return PrintPicture(window->grab(), window->windowTitle(), window->windowTitle() + ".pdf");
}

// Lets the user choose a printer and prints the picture there. Without an installed printer there
// is nothing to choose, so PrintPicture writes the PDF instead. False stands for a cancelled
// dialog as well as for a failed print.
bool PrintWithDialog(QWidget* parent, const QPixmap& picture, const QString& title,
                     const QString& fallbackPdf) {
    if (QPrinterInfo::availablePrinters().isEmpty()) return PrintPicture(picture, title, fallbackPdf);
    QPrinter printer;
    printer.setDocName(title);
    QPrintDialog dialog(&printer, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // A copy count below 1 still prints once. The new page comes before each further copy, so no
    // blank page follows the last one.
    for (int copy = 0; copy < std::max(1, printer.copyCount()); ++copy) {
        if (copy > 0) printer.newPage();
        // The picture grows or shrinks until one side fits the page and keeps its proportions: 600
        // x 400 on a page of 3000 x 4000 becomes 3000 x 2000.
        painter.drawPixmap(
            painter.viewport().topLeft(),
            picture.scaled(painter.viewport().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return painter.end();
}

void ShowWarningBox(const std::string& text) {
    constexpr int kWarningBox = 2;
    Environment().ShowMessageBox(text, kWarningBox);
}

QString FileDialogFilter(int textId) {
    return FileDialogFilterOf(Lang(textId));
}

QString FileDialogFilterOf(const QString& filter) {
    return QtFileFilter(filter.toStdString());
}

namespace {

// Without a printer a chart or Gantt chart becomes a PDF file, and the modeller is told where.
constexpr int kTextPictureWrittenTo = 6452;
constexpr int kTextPictureNotWritten = 6453;

// Picture on the default printer, or into the PDF file Pdf when one is given.
bool PaintPicture(const QPixmap& picture, const QString& title, const QString& pdf) {
    QPrinter printer;
    printer.setDocName(title);
    if (!pdf.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
    }
    QPainter painter;
    // begin fails when the printer or the file cannot be opened, for instance a PDF path that
    // cannot be written; PrintPicture turns this into its message.
    if (!painter.begin(&printer)) return false;
    const QRect page = painter.viewport();
    for (int copy = 0; copy < std::max(1, printer.copyCount()); ++copy) {
        if (copy > 0) printer.newPage();
        const QPixmap scaled = picture.scaled(page.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        painter.drawPixmap(QPoint(page.left() + 1, page.top() + 1), scaled);
    }
    return painter.end();
}

} // namespace

// Beside the model's other outputs, as a report goes: the program's own folder may be closed to its
// users. A window's title names the file; its slashes would lead into other folders.
QString PicturePdfPath(const QString& fallbackPdf) {
    if (QDir::isAbsolutePath(fallbackPdf)) return fallbackPdf;
    QString name = fallbackPdf;
    // Both kinds of slash are replaced: a window titled "A/B" gives the file "A_B.pdf". An
    // absolute path was returned above with its folders intact.
    name.replace(QLatin1Char('/'), QLatin1Char('_')).replace(QLatin1Char('\\'), QLatin1Char('_'));
    return QString::fromStdString(WorkFilePath(name.toStdString()));
}

bool PrintPicture(const QPixmap& picture, const QString& title, const QString& fallbackPdf) {
    // An empty picture is refused before a printer or file is opened, and without a message.
    if (picture.isNull()) return false;
    // The empty last argument selects the default printer. On this way a failure is reported only
    // by the result, while the PDF way below also shows a message, naming the path.
    if (!QPrinterInfo::availablePrinters().isEmpty()) return PaintPicture(picture, title, {});
    const QString path = PicturePdfPath(fallbackPdf);
    const bool written = PaintPicture(picture, title, path);
    if (written)
        Environment().ShowInformation(GetLangText(kTextPictureWrittenTo) + " " + path.toStdString());
    else
        Environment().ShowError(GetLangText(kTextPictureNotWritten) + " " + path.toStdString());
    return written;
}

} // namespace kq

/*
 * Paints a Gantt chart and turns mouse, menu and tool bar input into calls on the chart object,
 * which holds the jobs, the ranges and the options. The view keeps only passing state, such as the
 * highlight, a pressed zoom rectangle and the step of an animated zoom; its painting and its hit
 * tests share the same coordinate conversions, so what is drawn is what is hit. The window builds
 * the commands around the view and copies the chart's options back into their check marks. The
 * host makes the window on first use, so it needs its chart before that, and passes the chart's
 * change notices on as one delayed refresh.
 */
#include "environment/results/gantt_window.h"

#include <QApplication>
#include <QClipboard>
#include <QColorDialog>
#include <QDir>
#include <QFileDialog>
#include <QHideEvent>
#include <QLayout>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QShowEvent>
#include <QStringList>
#include <QToolBar>
#include <QToolTip>

#include <cmath>
#include <utility>

#include "environment/results/axis_ticks.h"
#include "environment/results/chart_colors.h"
#include "environment/results/chart_dialogs.h"
#include "environment/results/chart_toolbar_icons.h"
#include "environment/results/chart_window.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "platform/file_filter.h"
#include "platform/qt_bitmap.h"
#include "platform/window_translation.h"

namespace kq {

namespace {

constexpr int kMargin = 8;
// In rows: a job in row 2 covers 1.7 to 2.3, which leaves a gap of 0.4 between bars in
// neighbouring rows.
constexpr double kBarHalfHeight = 0.3;
// The time between the steps of an animated zoom.
constexpr int kZoomStepMs = 25;
// A left drag at least this far right and down zooms to its rectangle.
constexpr int kZoomDragMinimum = 3;

// Swapping exchanges the roles: the activities become the drawn series and the sequences become
// the rows. The reference points into the chart, so it holds only while that list stays unchanged.
const std::vector<TGanttSeries>& ShownSeries(const TGanttChart& chart) {
    return chart.FSwapped ? chart.ActivitySeries : chart.Sequences;
}

// The chart numbers its series with the sequences first and the activities after them. With 5
// sequences and the chart swapped, drawn series 2 has position 7. HitTest, Highlighted and
// SeriesAt use these positions, while the drawing loops use the index in the shown list.
int FirstShownPosition(const TGanttChart& chart) {
    return chart.FSwapped ? chart.SequenceCount() : 0;
}

// The lines of the chart's title: each line break of the title starts one.
QStringList TitleLines(const TGanttChart& chart) {
    // "\r\n" stands first in the pattern so that the pair counts as one break. An empty title
    // still gives one empty line, so the title takes up at least one line of height.
    return QString::fromStdString(chart.Title).split(QRegularExpression("\r\n|\r|\n"));
}

// A series' colour as drawn: its own, or its palette entry.
QColor ShownColor(const TGanttSeries& series, int position) {
    // The position here is the index in the shown list, so the palette starts again at entry 0
    // when the chart is swapped.
    return ToQColor(series.Color, ToQColor(ChartPaletteEntry(position)));
}

int RowCount(const TGanttChart& chart) {
    return chart.FSwapped ? chart.SequenceCount() : chart.ActivityCount();
}

} // namespace

// --- Drawing ----------------------------------------------------------------------------------

TGanttView::TGanttView(TGanttChart& chart, QWidget* parent) : QWidget(parent), Chart_(chart) {
    // Without tracking, Qt sends move events only while a button is held, and the highlight, the
    // cursors and the hints would not follow a free mouse.
    setMouseTracking(true);
    setMinimumSize(300, 200);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    ZoomTimer_.setInterval(kZoomStepMs);
    connect(&ZoomTimer_, &QTimer::timeout, this, [this] { NextZoomStep(); });
}

// The steps lead to the ranges the chart holds when each is drawn, so that jobs added or a view port
// applied meanwhile are where the last step ends.
TGanttRanges TGanttView::Shown() const {
    const TGanttRanges held = Chart_.ShownRanges();
    return ZoomStep_ == 0 ? held : GanttZoomStep(ZoomFrom_, held, ZoomStep_);
}

void TGanttView::AnimateZoom(const TGanttRanges& from) {
    // A zoom that starts during another goes on from the picture now on screen: the old start, the
    // ranges given and the old step yield that picture. This must come before the step is set back
    // to 1.
    ZoomFrom_ = ZoomStep_ == 0 ? from : GanttZoomStep(ZoomFrom_, from, ZoomStep_);
    ZoomStep_ = 1;
    ZoomTimer_.start();
    update();
}

void TGanttView::NextZoomStep() {
    if (ZoomStep_ == 0) return;
    // The last step is not drawn as a step: the counter returns to 0, and from then on Shown gives
    // the chart's own ranges exactly.
    if (++ZoomStep_ >= kGanttZoomSteps) {
        ZoomStep_ = 0;
        ZoomTimer_.stop();
    }
    update();
}

// The left side holds the turned axis title (one line height), the widest row label and a gap of
// 6; the right side gives way to the legend. With a line height of 16, a one-line title and a
// widget 400 high, the plot starts at 8 + 2 * 16 = 40 and is 400 - 16 - 5 * 16 = 304 high. That
// leaves three lines and the margin below it for the tick labels and the time axis title.
QRectF TGanttView::PlotArea() const {
    const QFontMetrics metrics(font());
    // All rows are measured, not just those in range, so that the left edge of the plot stays put
    // while the chart scrolls or zooms.
    int labels = 0;
    for (int r = 0; r < RowCount(Chart_); ++r)
        labels = std::max(labels, metrics.horizontalAdvance(
                                      QString::fromStdString(Chart_.LeftAxisLabel(std::to_string(r)))));
    // The extra 30 pixels make room for the colour swatch and the gaps around it; a hidden or
    // empty legend takes no width.
    int legend = 0;
    if (Chart_.LegendVisible)
        for (const TGanttSeries& s : ShownSeries(Chart_))
            if (s.InLegend)
                legend = std::max(legend, metrics.horizontalAdvance(QString::fromStdString(s.Title)) + 30);
    const int line = metrics.height();
    const auto titleLines = static_cast<int>(TitleLines(Chart_).size());
    return QRectF(kMargin + line + labels + 6, kMargin + (titleLines + 1) * line, 0, 0)
        .adjusted(0, 0, width() - 2 * kMargin - line - labels - 6 - legend,
                  height() - 2 * kMargin - (titleLines + 4) * line);
}

// Linear, without clamping: for times 0 to 100 on a plot that starts at 50 and is 400 wide, time
// 25 lies at 150, and a time outside the range lands outside the plot. The range must not be
// empty, since its length is the divisor.
double TGanttView::TimeToX(double t) const {
    const TGanttRanges r = Shown();
    const QRectF plot = PlotArea();
    return plot.left() + (t - r.TimeMin) / (r.TimeMax - r.TimeMin) * plot.width();
}

// The inverse of TimeToX: with the same numbers, x = 150 gives time 25. A point beside the plot
// gives a time beyond the range.
double TGanttView::XToTime(double x) const {
    const TGanttRanges r = Shown();
    const QRectF plot = PlotArea();
    return r.TimeMin + (x - plot.left()) / plot.width() * (r.TimeMax - r.TimeMin);
}

// The first row is at the top: the row axis runs downwards.
double TGanttView::RowToY(double row) const {
    const TGanttRanges r = Shown();
    const QRectF plot = PlotArea();
    return plot.top() + (row - r.RowMin) / (r.RowMax - r.RowMin) * plot.height();
}

// Built from the ranges shown now, so during an animated zoom the bars, and with them the hit
// tests, follow each step.
QRectF TGanttView::BarRect(const TGanttJob& job) const {
    const double top = RowToY(job.Y - kBarHalfHeight), bottom = RowToY(job.Y + kBarHalfHeight);
    return QRectF(QPointF(TimeToX(job.Start), top), QPointF(TimeToX(job.End), bottom));
}

int TGanttView::HitTest(const QPoint& point, int& series, int& job) const {
    const std::vector<TGanttSeries>& shown = ShownSeries(Chart_);
    // Painting runs from the first series to the last, so the search runs backwards and finds the
    // series on top. The two results are written only on a hit; a caller must not read them after
    // a return of 0.
    for (int s = static_cast<int>(shown.size()) - 1; s >= 0; --s)
        for (int j = 0; j < shown[static_cast<std::size_t>(s)].Count(); ++j) {
            const QRectF bar = BarRect(shown[static_cast<std::size_t>(s)].Jobs[static_cast<std::size_t>(j)]);
            const QRect pixels = bar.toAlignedRect();
            // One more pixel on the right counts as the bar, where its outline is drawn. It also
            // lets a job without length be hit.
            if (!pixels.adjusted(0, 0, 1, 0).contains(point)) continue;
            series = FirstShownPosition(Chart_) + s;
            job = j;
            // A bar at most 2 pixels wide has no edges to grab, so that it can still be moved as a
            // whole. For a bar with left pixel 100 and width 20, x of 100 and 101 is the start
            // edge, 119 and 120 the end edge, and the rest the bar.
            if (Chart_.FAllowResize && !Chart_.FLocked && pixels.width() > 2) {
                if (point.x() <= pixels.left() + 1) return 2;
                if (point.x() >= pixels.right()) return 3;
            }
            return 1;
        }
    return 0;
}

void TGanttView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing, false);
    const QFontMetrics metrics(font());
    const QRectF plot = PlotArea();
    // Read once for the axes; the bars read the ranges again through BarRect, which gives the same
    // values because nothing changes them during a paint.
    const TGanttRanges ranges = Shown();
    const double t0 = ranges.TimeMin, t1 = ranges.TimeMax, r0 = ranges.RowMin, r1 = ranges.RowMax;
    p.setPen(Qt::black);
    const QStringList title = TitleLines(Chart_);
    p.drawText(QRectF(0, kMargin, width(), metrics.height() * title.size()), Qt::AlignHCenter, title.join('\n'));
    p.drawRect(plot);
    // Time axis: ticks, grid lines and labels in the chart's time format.
    const double step = RoundTickStep(t1 - t0, 8);
    // Ticks lie on multiples of the step: from 13 with a step of 10 the first is at 20. The small
    // allowance at the end keeps a last tick that the repeated addition has pushed just past the
    // range.
    for (double t = std::ceil(t0 / step) * step; t <= t1 + step * 1e-9; t += step) {
        const double x = TimeToX(t);
        p.setPen(QColor(220, 220, 220));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(Qt::black);
        const QString label = QString::fromStdString(Chart_.BottomAxisLabel(FormatShortest(t)));
        // The label box is 120 wide and centred on its tick, so a label may stick out beyond the
        // ends of the plot.
        p.drawText(QRectF(x - 60, plot.bottom() + 2, 120, metrics.height()), Qt::AlignHCenter, label);
    }
    p.drawText(QRectF(plot.left(), plot.bottom() + metrics.height() + 4, plot.width(), metrics.height()),
               Qt::AlignHCenter, QString::fromStdString(Chart_.BottomTitle));
    // Row axis: the names of the rows.
    for (int r = static_cast<int>(std::ceil(r0)); r <= std::floor(r1); ++r) {
        // Only whole rows within the range get a name: a range of -0.5 to 3.5 names rows 0 to 3.
        const QString name = QString::fromStdString(Chart_.LeftAxisLabel(std::to_string(r)));
        p.drawText(QRectF(0, RowToY(r) - metrics.height() / 2.0, plot.left() - 4, metrics.height()),
                   Qt::AlignRight, name);
    }
    // After the turn by -90 degrees the x axis runs up the screen, so a box as wide as the plot is
    // high centres the title along it. Without the restore, the bars would be drawn turned and
    // shifted too.
    p.save();
    p.translate(kMargin, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), metrics.height()), Qt::AlignHCenter,
               QString::fromStdString(Chart_.FSwapped ? Chart_.FSequenceTitle : Chart_.FActivityTitle));
    p.restore();
    // Bars, their names and the lines from each job to its next task.
    p.setClipRect(plot);
    const std::vector<TGanttSeries>& shown = ShownSeries(Chart_);
    for (std::size_t s = 0; s < shown.size(); ++s) {
        const TGanttSeries& series = shown[s];
        // Highlighted holds a position in the chart's numbering, so the offset is needed for the
        // comparison; the colour takes the plain index.
        const int position = FirstShownPosition(Chart_) + static_cast<int>(s);
        const QColor color = ShownColor(series, static_cast<int>(s));
        const bool highlighted = position == Highlighted;
        for (const TGanttJob& job : series.Jobs) {
            const QRectF bar = BarRect(job);
            p.fillRect(bar, ToQColor(job.Color, color));
            p.setPen(QPen(Qt::black, highlighted ? 2 : 1));
            p.drawRect(bar);
            if (Chart_.FShowNames) p.drawText(bar, Qt::AlignCenter, QString::fromStdString(series.Title));
            // NextTask is an index into the jobs of the same series. A negative one or one past
            // the end draws no line. The highlighted series shows its lines even when connections
            // are turned off.
            const int next = static_cast<int>(job.NextTask);
            if ((Chart_.FShowConnections || highlighted) && next >= 0 && next < series.Count()) {
                const QRectF to = BarRect(series.Jobs[static_cast<std::size_t>(next)]);
                p.setPen(QPen(color, highlighted ? 2 : 1));
                p.drawLine(QPointF(bar.right(), bar.center().y()), QPointF(to.left(), to.center().y()));
            }
        }
    }
    // The clipping ends here because the legend lies to the right of the plot and the zoom
    // rectangle may reach beyond it.
    p.setClipping(false);
    // RubberEnd_ is null from the press until the first move, so a plain click draws no rectangle.
    if (PressPending_ && !RubberEnd_.isNull()) {
        p.setPen(QPen(Qt::black, 1, Qt::DashLine));
        p.drawRect(QRect(Press_, RubberEnd_));
    }
    if (!Chart_.LegendVisible) return;
    double y = plot.top();
    for (std::size_t s = 0; s < shown.size(); ++s) {
        // A series left out of the legend takes no line there, as y moves on only after a drawn
        // entry. The others keep the colours of their bars, since the index still counts it.
        if (!shown[s].InLegend) continue;
        const QRectF swatch(plot.right() + 8, y + 2, 12, metrics.height() - 4);
        p.fillRect(swatch, ShownColor(shown[s], static_cast<int>(s)));
        p.setPen(Qt::black);
        p.drawRect(swatch); // outlined like the bars, so that a white sequence shows
        p.drawText(QPointF(plot.right() + 24, y + metrics.ascent()), QString::fromStdString(shown[s].Title));
        y += metrics.height();
    }
}

// Both functions point to this view and work out the ranges and the plot area at each call, so a
// resize or zoom in the middle of a drag counts at once. The view must live as long as they are
// used.
TGanttScreen TGanttView::Screen() const {
    return {[this](int x) { return XToTime(x); },
            [this](double t) { return static_cast<int>(std::lround(TimeToX(t))); }};
}

void TGanttView::mousePressEvent(QMouseEvent* event) {
    // Any further button press gives up a zoom rectangle that has been started.
    PressPending_ = false;
    if (event->button() == Qt::RightButton) {
        RightScrolled_ = false;
        RightLast_ = event->pos();
    }
    // With the right button held, a left press does nothing, so a scroll is not mixed with a drag
    // or a zoom.
    if (event->button() != Qt::LeftButton || (event->buttons() & Qt::RightButton)) return;
    PressPending_ = true;
    Press_ = event->pos();
    RubberEnd_ = QPoint();
    int series = 0, job = 0;
    // The press is already noted as the start of a zoom rectangle. With a modifier key held it
    // stays one even over a bar, which is how a rectangle can begin on top of a job.
    if (event->modifiers() != Qt::NoModifier) return;
    if (const int mode = HitTest(event->pos(), series, job)) {
        // The drag belongs to the chart. While it exists, move and left release events go to it
        // before anything else, so the pending zoom is dropped.
        Chart_.FDrag = std::make_unique<TClickGantt>(Chart_, mode, event->pos().x(), job, series, Screen());
        PressPending_ = false;
        ShowDragCursor();
    }
}

// While dragging: the hand over a job that may move, the no-drop cursor over a blocked job or a
// locked chart; the edge modes keep their sizing cursor unless the job may not move.
void TGanttView::ShowDragCursor() {
    // Reads FDrag without a check, so it may be called only during a drag.
    const bool movable = Chart_.FDrag->FMovable && !Chart_.FLocked;
    if (!movable)
        setCursor(Qt::ForbiddenCursor);
    else if (Chart_.FDrag->FMode == 0)
        setCursor(Qt::PointingHandCursor);
}

void TGanttView::mouseMoveEvent(QMouseEvent* event) {
    // The cases go by rank: a job drag, then a zoom rectangle, then scrolling with the right
    // button, and only then the hover. Each of the first three returns, so highlight and hint stay
    // as they are meanwhile.
    if (Chart_.FDrag) {
        Chart_.FDrag->DragTo(event->pos().x());
        ShowDragCursor(); // the chart may have been locked meanwhile
        update();
        return;
    }
    if (PressPending_) {
        RubberEnd_ = event->pos();
        update();
        return;
    }
    if (event->buttons() & Qt::RightButton) {
        const QPoint moved = event->pos() - RightLast_;
        // Kept up to date at each move, so every event scrolls only by the distance since the one
        // before.
        RightLast_ = event->pos();
        const TGanttRanges r = Shown();
        const double dt = moved.x() / PlotArea().width() * (r.TimeMax - r.TimeMin),
                     dr = moved.y() / PlotArea().height() * (r.RowMax - r.RowMin);
        // The ranges move against the mouse so that the content follows it: 40 pixels to the right
        // on a plot 400 wide showing 0 to 100 give dt = 10 and the new range -10 to 90.
        Chart_.ScrollTo({r.TimeMin - dt, r.TimeMax - dt, r.RowMin - dr, r.RowMax - dr});
        RightScrolled_ = true;
        return;
    }
    int series = -1, job = 0;
    const int hit = HitTest(event->pos(), series, job);
    setCursor(hit == 2 || hit == 3 ? Qt::SizeHorCursor : hit == 1 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    const int highlighted = hit ? series : -1;
    // Moves within the same series need no new drawing; only a change of the highlighted one
    // repaints.
    if (highlighted != Highlighted) {
        Highlighted = highlighted;
        update();
    }
    if (hit)
        QToolTip::showText(event->globalPosition().toPoint(),
                           QString::fromStdString(Chart_.JobHint(series, job)), this);
    else
        QToolTip::hideText();
}

void TGanttView::mouseReleaseEvent(QMouseEvent* event) {
    if (Chart_.FDrag && event->button() == Qt::LeftButton) {
        Chart_.EndDrag();
        setCursor(Qt::PointingHandCursor);
        // During a drag leaveEvent keeps the highlight, so a release outside the view has to clear
        // it here.
        if (!rect().contains(event->position().toPoint())) RemoveHighlight(); // the hint timer's check
        update();
        return;
    }
    if (PressPending_ && event->button() == Qt::LeftButton) {
        PressPending_ = false;
        EndZoomPress(event->pos());
        update();
        return;
    }
    if (event->button() != Qt::RightButton) return;
    // The mark is cleared here so that the next plain right click opens the menu again.
    if (RightScrolled_)
        RightScrolled_ = false;
    else if (OnChartMenu)
        OnChartMenu(event->globalPosition().toPoint());
}

// A drag right and down zooms to its rectangle, one left and up undoes the zoom, each animated as
// animated zoom is. Only then is animated zoom turned on by the first and off by the second, for
// the zoom or undo that follows.
void TGanttView::EndZoomPress(const QPoint& end) {
    // These two test the direction alone, without a minimum length. From a press at (100, 100), a
    // release at (102, 102) does not zoom but still turns animation on; a release at (104, 104)
    // does both. A drag right and up, or left and down, changes nothing.
    const bool rightDown = end.x() > Press_.x() && end.y() > Press_.y();
    const bool leftUp = end.x() < Press_.x() && end.y() < Press_.y();
    if (end.x() > Press_.x() + kZoomDragMinimum && end.y() > Press_.y() + kZoomDragMinimum) {
        const TGanttRanges r = Shown();
        const QRectF plot = PlotArea();
        // The inverse of RowToY. It reads the same shown ranges as XToTime, and all four bounds
        // are worked out before ZoomTo changes them.
        auto rowAt = [&](int y) {
            return r.RowMin + (y - plot.top()) / plot.height() * (r.RowMax - r.RowMin);
        };
        Chart_.ZoomTo({XToTime(Press_.x()), XToTime(end.x()), rowAt(Press_.y()), rowAt(end.y())});
    } else if (leftUp) {
        Chart_.UndoZoom();
    }
    if (rightDown) Chart_.AnimatedZoom = true;
    if (leftUp) Chart_.AnimatedZoom = false;
}

void TGanttView::RemoveHighlight() {
    // Leaving the view with nothing highlighted causes no repaint.
    if (Highlighted < 0) return;
    Highlighted = -1;
    QToolTip::hideText();
    update();
}

void TGanttView::leaveEvent(QEvent*) {
    if (!Chart_.FDrag) RemoveHighlight();
}

void TGanttView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (Chart_.FLocked) return;
    int series = 0, job = 0;
    if (!HitTest(event->pos(), series, job)) return;
    TGanttSeries* s = Chart_.SeriesAt(series);
    TGanttJob& hit = s->Jobs[static_cast<std::size_t>(job)];
    const QColor chosen = QColorDialog::getColor(ToQColor(hit.Color, ToQColor(s->Color)), this);
    // A cancelled colour dialog returns an invalid colour, and the chart stays as it was.
    if (!chosen.isValid()) return;
    const std::int32_t color = FromQColor(chosen);
    // In the swapped chart a series stands for an activity, so the colour goes to the series, to
    // all its jobs and to the activity itself. Otherwise only the job that was hit changes.
    if (Chart_.FSwapped) {
        s->Color = color;
        for (TGanttJob& j : s->Jobs)
            j.Color = color;
        // Turns the series position back into an activity index: with 5 sequences, position 7 is
        // activity 2.
        TGanttActivity& activity =
            Chart_.FActivities[static_cast<std::size_t>(series - Chart_.SequenceCount())];
        activity.Color = color;
        activity.ColorSet = true;
    } else {
        hit.Color = color;
    }
    update();
}

// --- Window -----------------------------------------------------------------------------------

TGanttWindow::TGanttWindow(TGanttChart& chart) : Chart_(chart) {
    setWindowTitle("Gantt Chart");
    View_ = new TGanttView(chart);
    setCentralWidget(View_);
    BuildControls();
    resize(700, 420);
    // The menu is looked up when the click comes. BuildControls has made it by then, and it
    // refreshes its marks through aboutToShow.
    View_->OnChartMenu = [this](const QPoint& at) { ChartMenu_->popup(at); };
    TranslateForm(this);
}

// Defined here because the header only declares TViewPortForm, and destroying the unique_ptr needs
// the whole type.
TGanttWindow::~TGanttWindow() = default;

QAction* TGanttWindow::AddAction(QWidget* bar, const char* text, bool checkable,
                                 std::function<void(bool)> handler, int image) {
    // The window is the parent, not the bar or menu, so one action can appear in several menus.
    auto* action = new QAction(ChartToolBarIcon(image), text, this);
    action->setCheckable(checkable);
    bar->addAction(action);
    // Qt emits triggered when the user picks the action, not on setChecked. UpdateControls can
    // therefore set the marks without running the handlers.
    connect(action, &QAction::triggered, this, [handler](bool checked) { handler(checked); });
    // The key is the text as written in the code, "&" included, and is not touched if the caption
    // changes later. Two actions with the same text would share one entry, so each text must be
    // unique.
    Actions[text] = action;
    return action;
}

void TGanttWindow::BuildControls() {
    // The menu bar sits in a tool bar of its own, so that it can float like the other two.
    QToolBar* menuDock = addToolBar("Gantt Chart - Menu");
    OfferToolBarsMenu(*menuDock);
    auto* mainMenus = new QMenuBar;
    // On macOS the menus would otherwise move to the system's menu bar and leave this tool bar
    // empty.
    mainMenus->setNativeMenuBar(false);
    menuDock->addWidget(mainMenus);
    addToolBarBreak();
    QToolBar* tools = ToolBar_ = addToolBar("Gantt Chart - Toolbar");
    OfferToolBarsMenu(*tools);
    AddAction(tools, "Open", false, [this](bool) { Chart_.DoOpen(); }, kIconOpen);
    AddAction(tools, "Save", false, [this](bool) { Chart_.DoSave(); }, kIconSave);
    AddAction(tools, "Print", false, [this](bool) { Print(); }, kIconPrint);
    AddAction(tools, "Show names", true, [this](bool on) { Chart_.SetShowNames(on); }, kIconNames);
    AddAction(tools, "Show connections", true, [this](bool on) { Chart_.SetShowConnections(on); }, kIconConnections);
    AddAction(tools, "Swap Sequences/Activities", true, [this](bool on) { Chart_.SetSwapped(on); }, kIconSwap);
    QToolBar* zoom = ZoomBar_ = addToolBar("Gantt Chart - Zoom");
    OfferToolBarsMenu(*zoom);
    AddAction(zoom, "Reset zoom", false, [this](bool) { Chart_.ResetZoom(); }, kIconResetZoom);
    AddAction(zoom, "Zoom in", false, [this](bool) { Chart_.ZoomIn(); }, kIconZoomIn);
    AddAction(zoom, "Zoom out", false, [this](bool) { Chart_.ZoomOut(); }, kIconZoomOut);
    // The zoom bar starts hidden; the tool bars' menu brings it up.
    zoom->hide();

    ChartMenu_ = new QMenu(this);
    // The chart menu's handlers ignore the state passed in and flip the chart's own value, so a
    // stale check mark cannot set the wrong one.
    AddAction(ChartMenu_, "&Names", true, [this](bool) { Chart_.SetShowNames(!Chart_.FShowNames); });
    AddAction(ChartMenu_, "&Connections", true,
              [this](bool) { Chart_.SetShowConnections(!Chart_.FShowConnections); });
    AddAction(ChartMenu_, "&Swap Sequences/Activities", true,
              [this](bool) { Chart_.SetSwapped(!Chart_.FSwapped); });
    ChartMenu_->addSeparator();
    AddAction(ChartMenu_, "&Legend", true, [this](bool) { Chart_.SetLegendVisible(!Chart_.LegendVisible); });
    AddAction(ChartMenu_, "&IDs in hint", true, [this](bool) { Chart_.FIDsInHint = !Chart_.FIDsInHint; });
    ChartMenu_->addSeparator();
    AddAction(ChartMenu_, "&View port...", false, [this](bool) {
        // Made on first use and then kept. It has both this window as parent and the unique_ptr as
        // owner; the member goes before the base class deletes its children, so it is deleted
        // once.
        if (!ViewPort_) ViewPort_ = std::make_unique<TViewPortForm>(this);
        ViewPort_->Open(Chart_);
    });
    QMenu* edit = ChartMenu_->addMenu("&Edit");
    // The submenu's own action is recorded so that UpdateControls can hide the submenu as a whole.
    Actions["&Edit"] = edit->menuAction();
    AddAction(edit, "&Locked", true, [this](bool) { Chart_.SetLocked(!Chart_.FLocked); });
    AddAction(edit, "Allow move &blocked jobs", true,
              [this](bool) { Chart_.SetAllowMoveBlocked(!Chart_.FAllowMoveBlocked); });
    AddAction(edit, "Allow move &over jobs", true,
              [this](bool) { Chart_.SetAllowMoveOver(!Chart_.FAllowMoveOver); });
    AddAction(edit, "Allow &resize jobs", true, [this](bool) { Chart_.FAllowResize = !Chart_.FAllowResize; });
    AddAction(edit, "Allow swap Sequences/Activities", true,
              [this](bool) { Chart_.SetAllowSwap(!Chart_.FAllowSwap); });
    // Options written straight to a field, such as the IDs in the hint, get their marks brought up
    // to date when a menu opens.
    connect(ChartMenu_, &QMenu::aboutToShow, this, [this] { UpdateControls(); });

    QMenu* file = mainMenus->addMenu("&File");
    file->addAction(ChartToolBarIcon(kIconSave), "&Save...", this, [this] { Chart_.DoSave(); });
    file->addAction(ChartToolBarIcon(kIconOpen), "&Open...", this, [this] { Chart_.DoOpen(); });
    file->addAction(ChartToolBarIcon(kIconPrint), "&Print...", this, [this] { Print(); });
    QMenu* copy = mainMenus->addMenu("&Edit");
    copy->addAction("Copy &Data", this, [this] {
        QApplication::clipboard()->setText(QString::fromStdString(Chart_.DataText()));
    });
    copy->addAction("Copy &Bitmap", this, [this] { QApplication::clipboard()->setPixmap(View_->grab()); });
    QMenu* settings = mainMenus->addMenu("&Settings");
    // The place in this list is the format number given to the chart, 0 to 3, with 4 for the
    // custom format. UpdateControls has the same list and must keep the same order.
    const char* formats[] = {"&Seconds", "&Hours:Minutes:Seconds", "&Date", "Date &and time"};
    for (int format = 0; format < 4; ++format)
        AddAction(settings, formats[format], true, [this, format](bool) { Chart_.SetTimeFormat(format); });
    AddAction(settings, "&Custom format...", true, [this](bool) {
        if (const auto format = AskCustomFormat(this, Chart_.FCustomFormat)) {
            // The text is stored first so that it is in place when format 4 takes effect. If the
            // dialog is cancelled, both stay as they were.
            Chart_.FCustomFormat = *format;
            Chart_.SetTimeFormat(4);
        }
    });
    settings->addSeparator();
    QMenu* zoomMenu = settings->addMenu("&Zoom");
    zoomMenu->addAction(ChartToolBarIcon(kIconResetZoom), "&Undo zoom", this, [this] { Chart_.ResetZoom(); });
    zoomMenu->addSeparator();
    zoomMenu->addAction(ChartToolBarIcon(kIconZoomIn), "Zoom &in", this, [this] { Chart_.ZoomIn(); });
    zoomMenu->addAction(ChartToolBarIcon(kIconZoomOut), "Zoom &out", this, [this] { Chart_.ZoomOut(); });
    QMenu* options = mainMenus->addMenu("&Options");
    // The same action objects go into both menus, so one check mark serves both. This must come
    // after the chart menu is filled; its Edit submenu is left out, as its items go to the User
    // menu.
    for (QAction* action : ChartMenu_->actions())
        if (action != edit->menuAction()) options->addAction(action);
    QMenu* user = mainMenus->addMenu("&User");
    Actions["&User"] = user->menuAction();
    user->addActions(edit->actions());
    for (QMenu* menu : {file, copy, settings, options, user})
        connect(menu, &QMenu::aboutToShow, this, [this] { UpdateControls(); });
    SetHelpContext(*this, 6302);
    // Numbering needs the finished menus, so it comes after them. The nested calls further down
    // run from the inside out: the chart menu starts at 6412, and the tool bar and then the zoom
    // bar each go on from the number returned before.
    NumberActionTexts(*mainMenus, 6304);
    // The chart menu shares its items with the main menus but for its Edit submenu.
    NumberActionTexts(*zoom, NumberActionTexts(*tools, NumberActionTexts(*ChartMenu_, 6412)));
    UpdateControls();
}

QMenu* TGanttWindow::createPopupMenu() {
    auto* menu = new QMenu(this);
    for (const auto& [caption, bar] : {std::pair{"Toolbar", ToolBar_}, std::pair{"Zoom", ZoomBar_}}) {
        QAction* item = menu->addAction(caption);
        item->setCheckable(true);
        // Set before the signal is connected, so that filling in the mark does not itself show or
        // hide the bar.
        item->setChecked(bar->isVisible());
        connect(item, &QAction::toggled, bar, &QToolBar::setVisible);
    }
    return menu;
}

void TGanttWindow::HideFloatingBars() {
    for (QToolBar* bar : findChildren<QToolBar*>(Qt::FindDirectChildrenOnly))
        if (bar->isFloating() && bar->isVisible()) {
            // Only bars that were showing are remembered, so one the user had closed stays closed.
            // A second call, as when a minimised window is then hidden, finds none visible and
            // adds nothing twice.
            bar->hide();
            FloatingBarsAway_.emplace_back(bar);
        }
}

void TGanttWindow::ShowFloatingBars() {
    // The QPointer turns null if its bar has been deleted meanwhile.
    for (const QPointer<QToolBar>& bar : FloatingBarsAway_)
        if (bar) bar->show();
    FloatingBarsAway_.clear();
}

void TGanttWindow::hideEvent(QHideEvent* event) {
    QMainWindow::hideEvent(event);
    HideFloatingBars();
}

void TGanttWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    // A window shown minimised keeps its bars away; changeEvent brings them back when it is
    // restored.
    if (!isMinimized()) ShowFloatingBars();
}

void TGanttWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) return;
    if (isMinimized())
        HideFloatingBars();
    else if (isVisible())
        ShowFloatingBars();
}

// A bar floated off is a window of its own, which passes no right click on to this one.
void TGanttWindow::OfferToolBarsMenu(QToolBar& bar) {
    bar.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&bar, &QWidget::customContextMenuRequested, this, [this, &bar](const QPoint& at) {
        // Each right click makes a new menu and popup returns at once, so the menu has to delete
        // itself on closing or they would pile up until the window goes.
        QMenu* menu = createPopupMenu();
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(bar.mapToGlobal(at));
    });
}

void TGanttWindow::UpdateControls() {
    const TGanttChart& c = Chart_;
    // The texts must match those in BuildControls to the letter: operator[] adds a null pointer
    // for an unknown one, and the call on it would crash.
    Actions["Show names"]->setChecked(c.FShowNames);
    Actions["Show connections"]->setChecked(c.FShowConnections);
    Actions["Swap Sequences/Activities"]->setChecked(c.FSwapped);
    // While the chart is swapped the item stays enabled even if swapping is not, so that there is
    // a way back.
    Actions["Swap Sequences/Activities"]->setEnabled(c.SwapEnabled() || c.FSwapped);
    Actions["&Names"]->setChecked(c.FShowNames);
    Actions["&Connections"]->setChecked(c.FShowConnections);
    Actions["&Swap Sequences/Activities"]->setChecked(c.FSwapped);
    Actions["&Swap Sequences/Activities"]->setEnabled(c.SwapEnabled() || c.FSwapped);
    Actions["&Legend"]->setChecked(c.LegendVisible);
    Actions["&IDs in hint"]->setChecked(c.FIDsInHint);
    Actions["&Locked"]->setChecked(c.FLocked);
    const std::pair<const char*, bool> allows[] = {{"Allow move &blocked jobs", c.FAllowMoveBlocked},
                                                   {"Allow move &over jobs", c.FAllowMoveOver},
                                                   {"Allow &resize jobs", c.FAllowResize},
                                                   {"Allow swap Sequences/Activities", c.FAllowSwap}};
    for (const auto& [text, on] : allows) {
        // Under the lock these items show as off and greyed, but the chart keeps their values, and
        // unlocking brings the marks back.
        Actions[text]->setChecked(on && !c.FLocked);
        Actions[text]->setEnabled(!c.FLocked);
    }
    // Has to follow the loop, which would enable the item again.
    if (c.FAllowMoveOver) Actions["Allow move &blocked jobs"]->setEnabled(false);
    Actions["&Edit"]->setVisible(!c.FViewOnly);
    Actions["&User"]->setVisible(!c.FViewOnly);
    const char* formats[] = {"&Seconds", "&Hours:Minutes:Seconds", "&Date", "Date &and time",
                             "&Custom format..."};
    // Exactly one of the five is ticked for formats from 0 up: 2 ticks "&Date", and 4 or more
    // ticks the custom format.
    for (int format = 0; format < 5; ++format)
        Actions[formats[format]]->setChecked(std::min<int>(c.FTimeFormat, 4) == format);
}

void TGanttWindow::Refresh() {
    // Many changes within one event lead to a single update, run from the event loop. If the
    // window is destroyed first, Qt drops the call, as the window is its context.
    if (RefreshPending_) return;
    RefreshPending_ = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the work, so that a change made during it schedules another refresh.
        RefreshPending_ = false;
        UpdateControls();
        View_->update();
    });
}

void TGanttWindow::Print() {
    PrintWithDialog(this, View_->grab(), windowTitle(), "gantt.pdf");
}

// --- Host -------------------------------------------------------------------------------------

TGanttWindow& TQtGanttHost::Window() {
    // SetChart must have been called with a chart, since the pointer is dereferenced here. The
    // window keeps that reference, so a later SetChart does not reach a window already made.
    if (!Window_) Window_ = std::make_unique<TGanttWindow>(*Chart_);
    return *Window_;
}

void TQtGanttHost::Show() {
    TGanttWindow& window = Window();
    // For a window that is already open, raise and activateWindow bring it to the front and give
    // it the focus.
    window.show();
    window.raise();
    window.activateWindow();
}

std::optional<std::string> TQtGanttHost::AskFileName(bool save) {
    const QString filter = FileDialogFilter(6378);
    // A Gantt file's name ends in ".GCF" unless the modeller types another extension.
    const QString name =
        save ? SaveFileName(Window_.get(), QDir::currentPath(), filter, QStringLiteral("GCF"))
             : QFileDialog::getOpenFileName(Window_.get(), QString(), QDir::currentPath(), filter);
    // An empty name means the dialog was cancelled. Before the window exists, the dialog simply
    // has no parent.
    if (name.isEmpty()) return std::nullopt;
    return name.toStdString();
}

// The window is made when absent. A hidden one has not laid out its chart yet, so its layout runs
// first and the picture has the chart's size in the window.
std::unique_ptr<TBitmap> TQtGanttHost::ChartPicture() {
    TGanttWindow& window = Window();
    if (!window.isVisible()) window.layout()->activate();
    return std::make_unique<TBitmap>(BitmapOfImage(window.View()->grab().toImage()));
}

// A hidden window shows the new ranges when it shows again: nothing to animate.
void TQtGanttHost::AnimateZoom(const TGanttRanges& from) {
    if (Window_ && Window_->isVisible()) Window_->View()->AnimateZoom(from);
}

void TQtGanttHost::Warning(const std::string& text) {
    ShowWarningBox(text);
}

} // namespace kq

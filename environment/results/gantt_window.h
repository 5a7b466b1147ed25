#pragma once
// The Gantt chart window: a QPainter drawing of the sequences' job bars over the activity rows,
// with hints, job dragging, zoom, the chart menu, toolbars and the file and copy commands.

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QWidget>

#include <map>
#include <memory>
#include <vector>

#include "kernel/documents/gantt_chart.h"
#include "kernel/documents/gantt_drag.h"

namespace kq {

class TViewPortForm;

// The drawing: plot area, axes, bars, names, connections and legend.
class TGanttView : public QWidget {
public:
    explicit TGanttView(TGanttChart& chart, QWidget* parent = nullptr);

    // Screen x and y of time and row values within the plot area.
    QRectF PlotArea() const;
    double TimeToX(double t) const;
    double XToTime(double x) const;
    double RowToY(double row) const;
    QRectF BarRect(const TGanttJob& job) const;
    // The job under Point: 0 none, 1 the bar, 2 its start edge, 3 its end edge (edges only when
    // resizing is allowed and the chart is unlocked); Series and Job name it.
    int HitTest(const QPoint& point, int& series, int& job) const;
    // The ranges drawn now: during an animated zoom its step, else the chart's.
    TGanttRanges Shown() const;
    // Shows the zoom from From to the chart's ranges in kGanttZoomSteps steps, the first at once
    // and the others from the event loop; one under way goes on from the step it shows.
    void AnimateZoom(const TGanttRanges& from);
    // The next step of the zoom under way.
    void NextZoomStep();
    int ZoomStepsLeft() const { return ZoomStep_ == 0 ? 0 : kGanttZoomSteps - ZoomStep_; }

    int Highlighted = -1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

public:
    std::function<void(const QPoint&)> OnChartMenu;

private:
    void ShowDragCursor();
    // The highlight of the sequence under the mouse goes, with its hint.
    void RemoveHighlight();
    void EndZoomPress(const QPoint& end);
    TGanttScreen Screen() const;
    TGanttChart& Chart_;
    TGanttRanges ZoomFrom_;
    int ZoomStep_ = 0; // the step of the zoom under way shown; 0 while none is
    QTimer ZoomTimer_;
    bool PressPending_ = false;
    QPoint Press_;
    QPoint RubberEnd_;
    // A drag with the right button scrolls the chart; its release then opens no menu.
    bool RightScrolled_ = false;
    QPoint RightLast_;
};

class TGanttWindow : public QMainWindow {
public:
    explicit TGanttWindow(TGanttChart& chart);
    ~TGanttWindow() override;
    TGanttView* View() { return View_; }
    void Refresh();
    std::map<std::string, QAction*> Actions;
    QMenu* ChartMenu() { return ChartMenu_; }
    // The tool bars' menu: "Toolbar" and "Zoom", each ticked while its bar shows.
    QMenu* createPopupMenu() override;

protected:
    // Tool bars floated off the window go while it is hidden or minimised; those that showed come
    // back with it.
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void HideFloatingBars();
    void ShowFloatingBars();
    // Image: the action's image in the chart tool bar's list, none when -1.
    QAction* AddAction(QWidget* bar, const char* text, bool checkable, std::function<void(bool)> handler,
                       int image = -1);
    void BuildControls();
    // The tool bars' menu at a right click on a tool bar, floated off or not.
    void OfferToolBarsMenu(QToolBar& bar);
    void UpdateControls();
    void Print();
    TGanttChart& Chart_;
    TGanttView* View_;
    QMenu* ChartMenu_;
    QToolBar *ToolBar_, *ZoomBar_;
    std::unique_ptr<TViewPortForm> ViewPort_;
    std::vector<QPointer<QToolBar>> FloatingBarsAway_; // hidden with the window, shown with it again
    bool RefreshPending_ = false;
};

// The window of the one Gantt chart, made on first use.
class TQtGanttHost : public TGanttHost {
public:
    void SetChart(TGanttChart* chart) { Chart_ = chart; }
    TGanttWindow& Window();
    void Show() override;
    bool Visible() const override { return Window_ && Window_->isVisible(); }
    void Hide() override {
        if (Window_) Window_->hide();
    }
    std::optional<std::string> AskFileName(bool save) override;
    void Warning(const std::string& text) override;
    TWindowHandle Handle() const override { return reinterpret_cast<TWindowHandle>(Window_.get()); }
    void Changed() override {
        if (Window_) Window_->Refresh();
    }
    void AnimateZoom(const TGanttRanges& from) override;
    std::unique_ptr<TBitmap> ChartPicture() override;

private:
    TGanttChart* Chart_ = nullptr;
    std::unique_ptr<TGanttWindow> Window_;
};

} // namespace kq

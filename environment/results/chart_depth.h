#pragma once
// The chart view with depth: when the chart's 3D switch is on, the view paints the chart's
// background itself and, behind the series QtCharts draws in the front plane, a back wall and the
// depth of every series (ribbons behind lines and areas, tops and sides of bars, the rim of a pie),
// in the direction the chart's view point gives.

#include <QChartView>
#include <QPointF>

#include "kernel/documents/chart_form.h"

namespace kq {

// The step from the front plane to the back plane of a chart of Size pixels: straight up to the
// right when orthogonal, else turned by the view's rotation and elevation; its length is the 3D
// percent of half the chart's smaller side.
QPointF ChartDepth(const TChartForm::TView3D& view, QSizeF size);

class TChartDepthView : public QChartView {
public:
    TChartDepthView(QChart* chart, const TChartForm& form);
    // Makes room for the depth (or takes it away) after the chart was rebuilt or the view changed.
    void ApplyDepth();

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void DrawWall(QPainter& painter, QPointF depth);
    void DrawSeriesDepth(QPainter& painter, QAbstractSeries* series, QPointF depth);
    void DrawBarDepth(QPainter& painter, QAbstractSeries* series, QPointF depth);
    void DrawPieDepth(QPainter& painter, QAbstractSeries* series, QPointF depth);
    const TChartForm& Form_;
};

} // namespace kq

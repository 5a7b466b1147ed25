/*
 * Paints the depth of a chart into the scene's background, so that the series QtCharts draws
 * afterwards cover it as front faces. One vector from ChartDepth drives everything: ApplyDepth
 * widens the margins by it, and drawBackground shifts the wall and the series shapes along it.
 * Both compute it anew from the form and the chart's current size, so ApplyDepth has to run after
 * either changes. Shapes are drawn in scene coordinates, mapped through the chart.
 */
#include "environment/results/chart_depth.h"

#include <QAreaSeries>
#include <QBarSet>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QPieSeries>
#include <QScatterSeries>
#include <QStackedBarSeries>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace kq {

namespace {

// The share of a category the bars of QtCharts take by default.
constexpr double kBarShare = 0.5;
// A pie's rim is drawn as this many stacked discs.
constexpr int kPieRimSteps = 12;

QColor DepthColor(const QColor& front) {
    return front.darker(130);
}

// The quadrangles between a polyline in the front plane and its copy in the back plane.
void DrawRibbon(QPainter& painter, const QPolygonF& line, QPointF depth, const QColor& color) {
    painter.setPen(QPen(DepthColor(color).darker(120), 1));
    painter.setBrush(DepthColor(color));
    // One quadrangle for each pair of neighbouring points; a line of fewer than two points draws
    // nothing.
    for (qsizetype i = 0; i + 1 < line.size(); ++i)
        painter.drawPolygon(QPolygonF{line[i], line[i + 1], line[i + 1] + depth, line[i] + depth});
}

// The top and the side of a box whose front face is Front.
void DrawBoxDepth(QPainter& painter, const QRectF& front, QPointF depth, const QColor& color) {
    painter.setPen(QPen(color.darker(160), 1));
    painter.setBrush(DepthColor(color));
    // The visible faces follow the direction of the depth. Screen y grows downwards, so a depth of
    // (10, -10) shows the top edge and the right side, while (-10, 10) shows the bottom edge and
    // the left side.
    const QPointF top = depth.y() <= 0 ? front.topLeft() : front.bottomLeft();
    const QPointF topRight = depth.y() <= 0 ? front.topRight() : front.bottomRight();
    painter.drawPolygon(QPolygonF{top, topRight, topRight + depth, top + depth});
    const QPointF side = depth.x() >= 0 ? front.topRight() : front.topLeft();
    const QPointF sideLow = depth.x() >= 0 ? front.bottomRight() : front.bottomLeft();
    painter.setBrush(DepthColor(color).darker(115));
    painter.drawPolygon(QPolygonF{side, sideLow, sideLow + depth, side + depth});
}

// An area series is not a QXYSeries and needs a cast of its own; a series that is neither gets
// grey.
QColor SeriesColor(QAbstractSeries* series) {
    if (auto* area = qobject_cast<QAreaSeries*>(series)) return area->color();
    if (auto* xy = qobject_cast<QXYSeries*>(series)) return xy->color();
    return Qt::gray;
}

} // namespace

QPointF ChartDepth(const TChartForm::TView3D& view, QSizeF size) {
    // Percent is held to 1..100 first. With 15 percent and a chart of 400 x 300 the length is 0.15
    // * 0.5 * 300 = 22.5 pixels; the orthogonal view then steps about 15.9 right and 15.9 up.
    const double length = std::clamp(view.Percent, 1, 100) / 100.0 * 0.5 * std::min(size.width(), size.height());
    if (view.Orthogonal) return {length * M_SQRT1_2, -length * M_SQRT1_2};
    // The angles count back from 360: a rotation of 345 is a turn of 15 degrees, and a length of
    // 22.5 then gives about 5.8 pixels to the right. An angle of 360 gives no shift on its axis.
    const double turn = qDegreesToRadians(360.0 - view.Rotation);
    const double lift = qDegreesToRadians(360.0 - view.Elevation);
    return {length * std::sin(turn), -length * std::sin(lift)};
}

// The form is held by reference and read at each paint, so it must outlive the view.
TChartDepthView::TChartDepthView(QChart* chart, const TChartForm& form) : QChartView(chart), Form_(form) {}

void TChartDepthView::ApplyDepth() {
    QChart* chart = this->chart();
    // The chart's own background lies above the scene's background and would cover the depth
    // painted there.
    chart->setBackgroundVisible(!Form_.ThreeD);
    QMargins margins(20, 20, 20, 20);
    if (Form_.ThreeD) {
        const QPointF depth = ChartDepth(Form_.View3D, chart->size());
        // Only the side the depth points to gets wider, by whole pixels; the other sides keep
        // their 20.
        margins.setRight(margins.right() + static_cast<int>(std::max(0.0, depth.x())));
        margins.setLeft(margins.left() + static_cast<int>(std::max(0.0, -depth.x())));
        margins.setTop(margins.top() + static_cast<int>(std::max(0.0, -depth.y())));
        margins.setBottom(margins.bottom() + static_cast<int>(std::max(0.0, depth.y())));
    }
    chart->setMargins(margins);
    viewport()->update();
}

void TChartDepthView::resizeEvent(QResizeEvent* event) {
    // The base class first fits the chart to the new size, which ApplyDepth then reads.
    QChartView::resizeEvent(event);
    ApplyDepth();
}

void TChartDepthView::drawBackground(QPainter* painter, const QRectF& rect) {
    QChartView::drawBackground(painter, rect);
    if (!Form_.ThreeD) return;
    painter->save();
    // Stands in for the chart's own background, which ApplyDepth switched off.
    painter->fillRect(rect, chart()->backgroundBrush());
    painter->setRenderHint(QPainter::Antialiasing);
    const QPointF depth = ChartDepth(Form_.View3D, chart()->size());
    const bool pie = !chart()->series().isEmpty() && qobject_cast<QPieSeries*>(chart()->series().front());
    if (!pie) DrawWall(*painter, depth);
    const QList<QAbstractSeries*> series = chart()->series();
    // Goes from the last series to the first, so where depths overlap the earlier series covers
    // the later one.
    for (auto it = series.rbegin(); it != series.rend(); ++it) DrawSeriesDepth(*painter, *it, depth);
    painter->restore();
}

// The back wall behind the plot area and the edges that join it to the front plane.
void TChartDepthView::DrawWall(QPainter& painter, QPointF depth) {
    const QRectF front = chart()->mapRectToScene(chart()->plotArea());
    painter.setPen(QPen(Qt::gray, 1));
    painter.setBrush(QColor(245, 245, 245));
    painter.drawRect(front.translated(depth));
    painter.setBrush(QColor(230, 230, 230));
    painter.drawPolygon(QPolygonF{front.bottomLeft(), front.bottomRight(), front.bottomRight() + depth,
                                  front.bottomLeft() + depth});
    painter.drawPolygon(QPolygonF{front.topLeft(), front.bottomLeft(), front.bottomLeft() + depth,
                                  front.topLeft() + depth});
}

void TChartDepthView::DrawSeriesDepth(QPainter& painter, QAbstractSeries* series, QPointF depth) {
    if (qobject_cast<QAbstractBarSeries*>(series)) return DrawBarDepth(painter, series, depth);
    if (qobject_cast<QPieSeries*>(series)) return DrawPieDepth(painter, series, depth);
    QXYSeries* line = qobject_cast<QXYSeries*>(series);
    // An area's ribbon follows its upper line only.
    if (auto* area = qobject_cast<QAreaSeries*>(series)) line = area->upperSeries();
    if (line == nullptr || !series->isVisible()) return;
    QPolygonF mapped;
    // The points are mapped by the area's own axes when the line belongs to one, hence series and
    // not line.
    for (const QPointF& point : line->points()) mapped << chart()->mapToScene(chart()->mapToPosition(point, series));
    if (qobject_cast<QScatterSeries*>(series)) {
        const double size = static_cast<QScatterSeries*>(series)->markerSize();
        painter.setPen(QPen(DepthColor(line->color()), 1));
        // Each marker gets a line to the back plane and a darker copy of itself there.
        for (const QPointF& point : mapped) painter.drawLine(point, point + depth);
        painter.setBrush(DepthColor(line->color()));
        for (const QPointF& point : mapped) painter.drawEllipse(point + depth, size / 2, size / 2);
        return;
    }
    DrawRibbon(painter, mapped, depth, SeriesColor(series));
}

// The bars of QtCharts stand in categories 0, 1, ... each taking half its category, the sets of a
// plain bar series side by side and those of a stacked one on top of each other.
void TChartDepthView::DrawBarDepth(QPainter& painter, QAbstractSeries* series, QPointF depth) {
    auto* bars = static_cast<QAbstractBarSeries*>(series);
    const bool stacked = qobject_cast<QStackedBarSeries*>(series) != nullptr;
    const QList<QBarSet*> sets = bars->barSets();
    // The number of sets is a divisor below.
    if (sets.isEmpty()) return;
    const double share = bars->barWidth() > 0 ? bars->barWidth() : kBarShare;
    // With two sets and a share of 0.5, each bar is 0.25 wide: in category 3 they cover 2.75 to 3
    // and 3 to 3.25. A stacked bar takes the whole 0.5.
    const double width = stacked ? share : share / sets.size();
    int categories = 0;
    for (QBarSet* set : sets) categories = std::max(categories, static_cast<int>(set->count()));
    const auto scene = [this, series](double x, double y) {
        return chart()->mapToScene(chart()->mapToPosition(QPointF(x, y), series));
    };
    for (int category = 0; category < categories; ++category) {
        double base = 0;
        for (qsizetype s = 0; s < sets.size(); ++s) {
            // Sets may differ in length; a shorter one has no bar in the later categories.
            if (category >= sets[s]->count()) continue;
            const double value = sets[s]->at(category);
            const double left = stacked ? category - share / 2 : category - share / 2 + s * width;
            const double low = stacked ? base : 0, high = low + value;
            // A negative value puts the high edge below the low one; normalized() turns the
            // rectangle upright again.
            DrawBoxDepth(painter, QRectF(scene(left, high), scene(left + width, low)).normalized(), depth,
                         sets[s]->color());
            // Values 2 and 3 stack as boxes from 0 to 2 and from 2 to 5.
            if (stacked) base = high;
        }
    }
}

// The rim of a pie: the slices stacked below the pie's face, darker.
void TChartDepthView::DrawPieDepth(QPainter& painter, QAbstractSeries* series, QPointF depth) {
    auto* pie = static_cast<QPieSeries*>(series);
    const QRectF area = chart()->mapRectToScene(chart()->plotArea());
    const double radius = pie->pieSize() * std::min(area.width(), area.height()) / 2;
    const QPointF centre(area.left() + pie->horizontalPosition() * area.width(),
                         area.top() + pie->verticalPosition() * area.height());
    // The rim uses only the length of the depth and runs straight down, whatever its direction.
    const double rim = std::hypot(depth.x(), depth.y());
    painter.setPen(Qt::NoPen);
    // From the lowest disc upwards, so each covers the one beneath it. A rim of 24 pixels puts the
    // discs 2 pixels apart.
    for (int step = kPieRimSteps; step >= 1; --step) {
        const QRectF disc(centre.x() - radius, centre.y() - radius + rim * step / kPieRimSteps, 2 * radius, 2 * radius);
        for (QPieSlice* slice : pie->slices()) {
            painter.setBrush(DepthColor(slice->color()));
            // Qt's angles run anticlockwise from three o'clock; a pie's run clockwise from twelve.
            const int start = qRound((90.0 - slice->startAngle() - slice->angleSpan()) * 16);
            // Angles are in sixteenths of a degree: a first slice of 90 degrees starts at (90 - 0
            // - 90) * 16 = 0 and spans 1440, the quarter from three back to twelve o'clock.
            painter.drawPie(disc, start, qRound(slice->angleSpan() * 16));
        }
    }
}

} // namespace kq

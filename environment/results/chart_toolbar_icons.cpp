/*
 * Draws the tool bar and menu images with QPainter calls instead of loading image files.
 * ChartToolBarIcon prepares a transparent pixmap, picks a painter function from a table by the
 * icon's index and wraps the result in a QIcon. Some painters start from a shared drawing: the
 * grids from the axes, the zoom signs from the lens, the connections from the two job bars. Each
 * call begins with a fresh QPainter, so pen and brush settings pass only from a shared drawing to
 * the painter that called it.
 */
#include "environment/results/chart_toolbar_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>

#include <array>

namespace kq {

namespace {

// The painters' coordinates are written out for this size and do not scale with it, so a larger
// value alone would leave the drawings in the upper left corner.
constexpr int kSize = 16;
const QColor kInk(40, 40, 40), kBlue(30, 90, 200), kRed(200, 40, 40), kGreen(40, 150, 60), kYellow(240, 200, 60);

using TIconPainter = void (*)(QPainter&);

// Flat caps end a line exactly at its end points and miter joins keep corners pointed, which
// matters at this size.
void Pen(QPainter& p, const QColor& color, qreal width = 1) {
    p.setPen(QPen(color, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

void PaintOpen(QPainter& p) {
    Pen(p, kInk);
    p.setBrush(kYellow);
    p.drawPolygon(QPolygon({{1, 3}, {6, 3}, {7, 5}, {14, 5}, {14, 13}, {1, 13}}));
    p.setBrush(kYellow.lighter(130));
    p.drawPolygon(QPolygon({{3, 7}, {15, 7}, {13, 13}, {1, 13}}));
}

void PaintSave(QPainter& p) {
    Pen(p, kInk);
    p.setBrush(kBlue);
    p.drawRect(1, 1, 13, 13);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(Qt::lightGray);
    p.drawRect(4, 9, 7, 5);
}

void PaintPrint(QPainter& p) {
    Pen(p, kInk);
    p.setBrush(Qt::white);
    p.drawRect(4, 1, 7, 5);
    p.setBrush(Qt::lightGray);
    p.drawRect(1, 6, 13, 6);
    p.setBrush(Qt::white);
    p.drawRect(4, 10, 7, 5);
}

void PaintLine(QPainter& p) {
    Pen(p, kBlue, 2);
    p.drawPolyline(QPolygon({{1, 13}, {5, 6}, {9, 10}, {14, 2}}));
}

void PaintBar(QPainter& p) {
    Pen(p, kInk);
    const std::array<int, 3> tops{8, 3, 6};
    const std::array<QColor, 3> colours{kRed, kBlue, kGreen};
    for (int bar = 0; bar < 3; ++bar) {
        p.setBrush(colours[static_cast<std::size_t>(bar)]);
        // The height is counted from the top so that the bars share the base line y = 14: a top of
        // 8 gives height 6, a top of 3 gives 11.
        p.drawRect(1 + bar * 5, tops[static_cast<std::size_t>(bar)], 3, 14 - tops[static_cast<std::size_t>(bar)]);
    }
}

void PaintPoints(QPainter& p) {
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    for (const QPoint& at : {QPoint(3, 11), QPoint(6, 5), QPoint(10, 9), QPoint(13, 3)})
        p.drawEllipse(at, 2, 2);
}

void PaintPie(QPainter& p) {
    Pen(p, kInk);
    p.setBrush(kBlue);
    // Qt counts pie angles in sixteenths of a degree, counterclockwise from three o'clock. The
    // blue part leaves the upper right quarter free, and the yellow slice fills it, moved one
    // pixel right and up.
    p.drawPie(1, 1, 14, 14, 90 * 16, 270 * 16);
    p.setBrush(kYellow);
    p.drawPie(2, 0, 14, 14, 0, 90 * 16);
}

void PaintArea(QPainter& p) {
    Pen(p, kGreen.darker(130));
    p.setBrush(kGreen);
    p.drawPolygon(QPolygon({{1, 14}, {1, 9}, {5, 4}, {9, 8}, {14, 2}, {14, 14}}));
}

void PaintStairs(QPainter& p) {
    Pen(p, kBlue, 2);
    p.drawPolyline(QPolygon({{1, 14}, {1, 10}, {6, 10}, {6, 6}, {10, 6}, {10, 2}, {15, 2}}));
}

void PaintThreeD(QPainter& p) {
    Pen(p, kInk);
    p.setBrush(kBlue.lighter(150));
    p.drawRect(1, 5, 9, 9);
    p.setBrush(kBlue);
    p.drawPolygon(QPolygon({{1, 5}, {5, 1}, {14, 1}, {10, 5}}));
    p.setBrush(kBlue.darker(130));
    p.drawPolygon(QPolygon({{10, 5}, {14, 1}, {14, 10}, {10, 14}}));
}

void PaintViewpoint(QPainter& p) {
    Pen(p, kInk);
    p.setBrush(Qt::white);
    QPainterPath eye;
    eye.moveTo(1, 8);
    eye.quadTo(8, 0, 15, 8);
    eye.quadTo(8, 16, 1, 8);
    p.drawPath(eye);
    p.setBrush(kBlue);
    p.drawEllipse(QPoint(8, 8), 3, 3);
}

void PaintLegend(QPainter& p) {
    Pen(p, kInk);
    p.setBrush(Qt::white);
    p.drawRect(0, 1, 15, 13);
    const std::array<QColor, 3> colours{kRed, kBlue, kGreen};
    for (int row = 0; row < 3; ++row) {
        p.fillRect(2, 3 + row * 4, 3, 3, colours[static_cast<std::size_t>(row)]);
        // The line runs one pixel below the top of its three-pixel colour square, which is the
        // square's middle row.
        p.drawLine(7, 4 + row * 4, 13, 4 + row * 4);
    }
}

void PaintAxes(QPainter& p) {
    Pen(p, kInk);
    p.drawLine(1, 1, 1, 14);
    p.drawLine(1, 14, 15, 14);
}

void PaintXGrid(QPainter& p) {
    // The axes come first because PaintAxes sets the ink pen; the grid then takes the blue one and
    // stops one pixel short of the axis.
    PaintAxes(p);
    Pen(p, kBlue);
    for (int x = 5; x <= 13; x += 4)
        p.drawLine(x, 1, x, 13);
}

void PaintYGrid(QPainter& p) {
    PaintAxes(p);
    Pen(p, kBlue);
    for (int y = 2; y <= 10; y += 4)
        p.drawLine(2, y, 15, y);
}

void PaintTitles(QPainter& p) {
    Pen(p, kInk, 2);
    p.drawLine(2, 2, 14, 2);
    p.drawLine(8, 2, 8, 14);
}

// A magnifying glass; the caller draws its sign inside the lens.
void PaintLens(QPainter& p) {
    Pen(p, kInk, 2);
    p.drawLine(10, 10, 15, 15);
    Pen(p, kInk);
    p.setBrush(Qt::white);
    p.drawEllipse(QPoint(6, 6), 5, 5);
    // The callers draw their sign with this pen, so it has to be the last one set here.
    Pen(p, kInk, 1.5);
}

void PaintResetZoom(QPainter& p) {
    PaintLens(p);
    p.drawLine(4, 5, 8, 5);
    p.drawLine(4, 8, 8, 8);
}

void PaintZoomIn(QPainter& p) {
    PaintLens(p);
    p.drawLine(3, 6, 9, 6);
    p.drawLine(6, 3, 6, 9);
}

void PaintZoomOut(QPainter& p) {
    PaintLens(p);
    p.drawLine(3, 6, 9, 6);
}

// Two job bars of a Gantt chart, the lower one starting where the upper one ends.
void PaintJobs(QPainter& p) {
    Pen(p, kInk);
    p.setBrush(kBlue);
    p.drawRect(1, 2, 7, 4);
    p.setBrush(kGreen);
    p.drawRect(8, 10, 7, 4);
}

void PaintNames(QPainter& p) {
    Pen(p, kInk);
    p.setBrush(kYellow);
    p.drawRect(1, 4, 14, 8);
    Pen(p, kInk, 1.5);
    p.drawLine(4, 10, 6, 6);
    p.drawLine(6, 6, 8, 10);
    p.drawLine(10, 8, 13, 8);
}

void PaintConnections(QPainter& p) {
    PaintJobs(p);
    Pen(p, kRed, 1.5);
    // Runs from the middle of the upper bar's right end (1 + 7 = 8, y = 4) to the top edge of the
    // lower bar at y = 10, so it depends on the rectangles in PaintJobs.
    p.drawPolyline(QPolygon({{8, 4}, {11, 4}, {11, 10}}));
}

void PaintSwap(QPainter& p) {
    Pen(p, kInk, 1.5);
    p.drawLine(2, 5, 13, 5);
    p.drawLine(13, 5, 10, 2);
    p.drawLine(3, 11, 14, 11);
    p.drawLine(3, 11, 6, 14);
}

// ORDER: as TChartToolBarIcon.
constexpr std::array<TIconPainter, kChartToolBarIconCount> kPainters{
    PaintOpen,   PaintSave,      PaintPrint,  PaintLine,  PaintBar,   PaintPoints,    PaintPie,    PaintArea,  PaintStairs,
    PaintThreeD, PaintViewpoint, PaintLegend, PaintXGrid, PaintYGrid, PaintTitles, PaintResetZoom, PaintZoomIn, PaintZoomOut,
    PaintNames,  PaintConnections, PaintSwap};

} // namespace

QIcon ChartToolBarIcon(int index) {
    if (index < 0 || index >= kChartToolBarIconCount) return {};
    QPixmap image(kSize, kSize);
    // A new pixmap has undefined contents; without the fill the background would not be clear.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The check above keeps the index inside the table. A table with too few painters would still
    // compile, with null pointers at its end, so a new icon needs its painter there too.
    kPainters[static_cast<std::size_t>(index)](painter);
    painter.end();
    return QIcon(image);
}

} // namespace kq

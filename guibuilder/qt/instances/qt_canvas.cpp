/*
 * Draws shapes and images with a QPainter, either its own on a device or one shared through a
 * picture's painting. Each shape first calls UseTools, so pen and brush values set since the last
 * shape take effect. The destructor lets go of the painter before it runs the done callback.
 */
#include "guibuilder/qt/instances/qt_canvas.h"
#include "guibuilder/qt/editors/qt_text.h"

#include <cmath>
#include <numbers>

#include <QPolygon>

namespace kq::gui {

namespace {

// The angle of the ray from the centre through Point, in degrees counter-clockwise from east.
double RayAngle(const QPointF& centre, TCanvasPoint point) {
    return std::atan2(centre.y() - point.Y, point.X - centre.x()) * 180.0 / std::numbers::pi;
}

} // namespace

TQtCanvas::TQtCanvas(QPaintDevice& device)
    : Painter_(std::make_shared<QPainter>(&device)), Area_(0, 0, device.width(), device.height()) {}

TQtCanvas::TQtCanvas(std::shared_ptr<TImagePainting> painting, std::function<void()> done)
    : Painter_(painting, &painting->Painter), Area_(painting->Image->rect()), Done_(std::move(done)) {}

TQtCanvas::~TQtCanvas() {
    Painter_.reset();
    if (Done_) Done_();
}

void TQtCanvas::UseTools() {
    Painter_->setPen(QPen(ColourOf(PenColor_), std::max(0, PenWidth_)));
    Painter_->setBrush(ColourOf(BrushColor_));
}

void TQtCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    UseTools();
    // QRect counts both corners in, so 0 to 10 covers pixels 0 to 9.
    Painter_->drawRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)));
}

void TQtCanvas::RoundRect(int x1, int y1, int x2, int y2, int cornerWidth, int cornerHeight) {
    UseTools();
    Painter_->drawRoundedRect(QRect(QPoint(x1, y1), QPoint(x2 - 1, y2 - 1)), cornerWidth / 2.0, cornerHeight / 2.0);
}

void TQtCanvas::Polygon(const std::vector<TCanvasPoint>& points) {
    UseTools();
    QPolygon polygon;
    for (const TCanvasPoint& point : points)
        polygon << QPoint(point.X, point.Y);
    Painter_->drawPolygon(polygon);
}

void TQtCanvas::Arc(int x1, int y1, int x2, int y2, TCanvasPoint from, TCanvasPoint to) {
    UseTools();
    const QRectF box(QPointF(x1, y1), QPointF(x2, y2));
    const double start = RayAngle(box.center(), from);
    double sweep = start - RayAngle(box.center(), to); // clockwise on screen
    // From east (0) to north (90) gives -90, hence 270 degrees clockwise; equal rays give a full
    // circle.
    while (sweep <= 0)
        sweep += 360;
    Painter_->drawArc(box, static_cast<int>(std::lround(start * 16)), -static_cast<int>(std::lround(sweep * 16)));
}

void TQtCanvas::DrawImage(const QImage& image) {
    Painter_->drawImage(Area_, image);
}

} // namespace kq::gui

/*
 * Turns the calls of a metafile player into painting on a QPainter in target pixels. Logical
 * coordinates pass through the world transform, the page mapping and the frame's scale in Map, and
 * the figure methods take points that have already been through it. Before painting, Prepare loads
 * pen, brush, background and clip from State_ again, so a changed setting counts from the next
 * figure on. While InPath_ is set, lines and figures gather in Path_ until DrawPath or ClipToPath
 * uses them up; text, bitmaps and plain fills paint at once. Caps on coordinates, regions, paths
 * and tables bound the work that a file's numbers can ask for.
 */
#include "views/pictures/metafile_device.h"

#include <QFontMetricsF>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kq::metafile {

namespace {

// Store drops an object at this number or above, so one record with a huge handle cannot make the
// table grow without end.
constexpr std::size_t kMaxObjects = 65536;
// Once this many states are kept, SaveDC does nothing, and a negative RestoreDC then counts back
// from the last state that was kept.
constexpr std::size_t kMaxSavedStates = 1024;
// The height of the font a metafile gets before it selects one.
constexpr double kDefaultFontPixels = 12;

// Millimetres a logical unit of the metric mapping modes 2 to 6 (0.1 mm, 0.01 mm, 0.01 inch,
// 0.001 inch, a twentieth of a point).
double MillimetresPerUnit(int mapMode) {
    switch (mapMode) {
    case 2: return 0.1;
    case 3: return 0.01;
    case 4: return 0.254;
    case 5: return 0.0254;
    case 6: return 25.4 / 1440;
    // Zero tells ViewScale that the mode is not metric.
    default: return 0;
    }
}

// The low four bits hold the dash style. An extended pen carries its kind, caps and joins in
// higher bits, which the mask removes: 0x10001 gives 1, a dashed line.
Qt::PenStyle PenStyleOf(std::uint32_t style) {
    switch (style & 0xF) {
    case 1: return Qt::DashLine;
    case 2:
    case 8: return Qt::DotLine; // 8: every other pixel
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine; // solid, inside frame, user style
    }
}

Qt::BrushStyle HatchOf(std::uint32_t hatch) {
    switch (hatch) {
    case 0: return Qt::HorPattern;
    case 1: return Qt::VerPattern;
    case 2: return Qt::FDiagPattern;
    case 3: return Qt::BDiagPattern;
    case 4: return Qt::CrossPattern;
    default: return Qt::DiagCrossPattern;
    }
}

// The angle, in Qt's degrees, at which Qt's arc of Box meets the ray from its centre through Point.
double ArcAngle(const QRectF& box, const QPointF& point) {
    // Qt measures the angle on a circle that is then squeezed into the box, so both offsets are
    // scaled by the other axis's radius first. In a box of 200 by 100, a point 100 right of and
    // 100 above the centre gives atan2(100 * 100, 100 * 50), about 63.4 degrees, not 45. The y
    // offset is negated because pixels count downwards and Qt's angles run counter-clockwise.
    const double rx = box.width() / 2, ry = box.height() / 2;
    // A flat box has no ellipse to measure on; 0 stands in for the angle.
    if (rx <= 0 || ry <= 0) return 0;
    const QPointF d = point - box.center();
    return std::atan2(-d.y() * rx, d.x() * ry) * 180 / std::numbers::pi;
}

TObject SolidBrush(const QColor& color) {
    TObject brush;
    brush.Kind = TObject::Brush;
    brush.BrushValue = QBrush(color);
    return brush;
}

TObject SimplePen(Qt::PenStyle style, const QColor& color) {
    TObject pen;
    pen.Kind = TObject::Pen;
    pen.PenStyle = style;
    pen.Color = color;
    return pen;
}

TObject DefaultFont() {
    TObject font;
    font.Kind = TObject::Font;
    return font;
}

// Sutherland-Hodgman: the part of Polygon on the inner side of one edge of Box. Points strictly inside
// Box keep their winding number, so the fill inside Box stays as it was.
QPolygonF ClipToEdge(const QPolygonF& polygon, const QRectF& box, int edge) {
    // Edges 0 to 3 are left, right, top and bottom. A point on the edge itself counts as inside.
    auto inside = [&](const QPointF& p) {
        switch (edge) {
        case 0: return p.x() >= box.left();
        case 1: return p.x() <= box.right();
        case 2: return p.y() >= box.top();
        default: return p.y() <= box.bottom();
        }
    };
    auto crossing = [&](const QPointF& a, const QPointF& b) {
        // The divisor cannot be zero: this runs just for a side with one end inside and one
        // outside, so its ends differ along the tested axis. From x = -10 to x = 30 with the left
        // edge at 0, t is 10 / 40 = 0.25.
        const double t = edge < 2 ? ((edge == 0 ? box.left() : box.right()) - a.x()) / (b.x() - a.x())
                                  : ((edge == 2 ? box.top() : box.bottom()) - a.y()) / (b.y() - a.y());
        return a + (b - a) * t;
    };
    QPolygonF result;
    for (qsizetype i = 0; i < polygon.size(); ++i) {
        const QPointF& a = polygon[i];
        // The modulo joins the last point to the first, so the polygon is treated as closed
        // whether or not it repeats its first point.
        const QPointF& b = polygon[(i + 1) % polygon.size()];
        // The inner start point goes in before the crossing, which keeps the result in the order
        // of the outline.
        if (inside(a)) result << a;
        if (inside(a) != inside(b)) result << crossing(a, b);
    }
    return result;
}

// The edges cut one after the other, each working on what the last one left. What lay outside ends
// up running along the box's border, and a polygon wholly beyond one edge comes back empty.
QPolygonF ClipToBox(QPolygonF polygon, const QRectF& box) {
    for (int edge = 0; edge < 4 && !polygon.isEmpty(); ++edge)
        polygon = ClipToEdge(polygon, box, edge);
    return polygon;
}

} // namespace

bool Fits(const QPointF& point) {
    return std::abs(point.x()) <= kMaxCoordinate && std::abs(point.y()) <= kMaxCoordinate;
}

// Two opposite corners are enough, since the other two are made of the same coordinates.
bool Fits(const QRectF& rect) {
    return Fits(rect.topLeft()) && Fits(rect.bottomRight());
}

std::optional<QRect> PixelRect(const QRectF& rect) {
    if (!Fits(rect)) return std::nullopt;
    // The rectangle grows outwards to whole pixels: 0.2 to 1.5 covers pixels 0 and 1. The cap is
    // tested first so that the conversion to int stays in range.
    return rect.toAlignedRect();
}

// The frame's width and height divide here and must not be zero. They may be negative, and then
// the scale mirrors the picture: with Left 1000, Width -1000 and a target 200 wide, ScaleX_ is
// -0.2, so x = 1000 lands on 0 and x = 0 on 200.
TMetaDevice::TMetaDevice(QPainter& painter, const TFrame& frame)
    : Painter_(painter), Frame_(frame), ScaleX_(frame.TargetWidth / frame.Width),
      ScaleY_(frame.TargetHeight / frame.Height) {
    State_.Pen = SimplePen(Qt::SolidLine, Qt::black);
    State_.Brush = SolidBrush(Qt::white);
    State_.Font = DefaultFont();
}

// --- Mapping ---

QPointF TMetaDevice::ViewScale() const {
    const int mode = State_.MapMode;
    // At 96 pixels an inch, mode 2 gives 96 / 25.4 * 0.1, about 0.378 pixels a unit.
    if (const double mm = MillimetresPerUnit(mode); mm > 0)
        return {Frame_.PixelsPerMmX * mm, -Frame_.PixelsPerMmY * mm}; // metric modes count y upwards
    // Mode 1 and unknown modes take one unit as one device unit.
    if (mode != 7 && mode != 8) return {1, 1};
    // The setters refuse a zero extent, which keeps these divisions defined.
    const double sx = State_.ViewportExt.x() / State_.WindowExt.x();
    const double sy = State_.ViewportExt.y() / State_.WindowExt.y();
    if (mode == 8) return {sx, sy};
    // The smaller scale serves both axes, while each axis keeps its own direction: 2 and -3 become
    // 2 and -2.
    const double common = std::min(std::abs(sx), std::abs(sy)); // isotropic: equal units both ways
    return {std::copysign(common, sx), std::copysign(common, sy)};
}

QPointF TMetaDevice::PageToDevice(const QPointF& page) const {
    // The window is stretched over the frame, and the map mode and viewport are passed over. With
    // a window 1000 wide, a frame 2000 wide and a target of 400 pixels, x = 500 past the window's
    // origin becomes 1000 past Frame_.Left, which MapDevice turns into pixel 200. Until a window
    // extent is set, the usual mapping below applies.
    if (WindowFramesPicture_ && State_.WindowExtSet)
        return {Frame_.Left + (page.x() - State_.WindowOrg.x()) / State_.WindowExt.x() * Frame_.Width,
                Frame_.Top + (page.y() - State_.WindowOrg.y()) / State_.WindowExt.y() * Frame_.Height};
    const QPointF scale = ViewScale();
    return {(page.x() - State_.WindowOrg.x()) * scale.x() + State_.ViewportOrg.x(),
            (page.y() - State_.WindowOrg.y()) * scale.y() + State_.ViewportOrg.y()};
}

QPointF TMetaDevice::MapDevice(double x, double y) const {
    return {(x - Frame_.Left) * ScaleX_, (y - Frame_.Top) * ScaleY_};
}

// The order matters: world units become page units, then device units, then target pixels.
QPointF TMetaDevice::Map(double x, double y) const {
    const QPointF device = PageToDevice(State_.World.map(QPointF(x, y)));
    return MapDevice(device.x(), device.y());
}

QRectF TMetaDevice::MapRect(double left, double top, double right, double bottom) const {
    // A metric mode or a negative extent can swap the corners, so the result is put back to a
    // positive width and height.
    return QRectF(Map(left, top), Map(right, bottom)).normalized();
}

QRectF TMetaDevice::FigureBox(double left, double top, double right, double bottom) const {
    const QRectF box = MapRect(left, top, right, bottom);
    // A figure mapped from 0 to 10 gets a box from 0.5 to 9.5, so a thin pen touches pixels 0 to
    // 9. One narrower than a pixel shrinks to a box without width instead of turning inside out.
    return {box.topLeft() + QPointF(0.5, 0.5), QSizeF(std::max(box.width() - 1, 0.0), std::max(box.height() - 1, 0.0))};
}

double TMetaDevice::MapLength(double length) const {
    // Subtracting the mapped origin removes every offset and leaves scale and rotation. The length
    // is then positive even where the axis is mirrored.
    const QPointF d = Map(length, 0) - Map(0, 0);
    return std::hypot(d.x(), d.y());
}

double TMetaDevice::MapHeight(double length) const {
    const QPointF d = Map(0, length) - Map(0, 0);
    return std::hypot(d.x(), d.y());
}

void TMetaDevice::SetWindowExt(double x, double y) {
    // A zero extent is ignored and the former one stays, since PageToDevice and ViewScale divide
    // by it.
    if (x == 0 || y == 0) return;
    State_.WindowExt = {x, y};
    State_.WindowExtSet = true;
}

void TMetaDevice::SetViewportExt(double x, double y) {
    if (x != 0 && y != 0) State_.ViewportExt = {x, y};
}

// The new extent goes through SetWindowExt, so a zero numerator changes nothing, and scaling
// counts as setting the window: 300 by 1/2 becomes 150.
void TMetaDevice::ScaleWindowExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom == 0 || yDenom == 0) return;
    SetWindowExt(State_.WindowExt.x() * xNum / xDenom, State_.WindowExt.y() * yNum / yDenom);
}

void TMetaDevice::ScaleViewportExt(double xNum, double xDenom, double yNum, double yDenom) {
    if (xDenom == 0 || yDenom == 0) return;
    SetViewportExt(State_.ViewportExt.x() * xNum / xDenom, State_.ViewportExt.y() * yNum / yDenom);
}

// In Qt's product the left transform acts first on a point. Mode 2 therefore puts the new one
// before the present one and mode 3 after it; mode 1 ignores the argument.
void TMetaDevice::ModifyWorldTransform(const QTransform& transform, int mode) {
    switch (mode) {
    case 1: State_.World.reset(); break;
    case 2: State_.World = transform * State_.World; break;
    case 3: State_.World = State_.World * transform; break;
    case 4: State_.World = transform; break;
    default: break;
    }
}

// --- Objects ---

void TMetaDevice::Store(std::size_t index, TObject object) {
    if (index >= kMaxObjects) return;
    // Slots skipped while growing hold objects of kind None, which Select ignores and
    // StoreFirstFree can fill later.
    if (Objects_.size() <= index) Objects_.resize(index + 1);
    Objects_[index] = std::move(object);
}

// Windows metafiles name objects by slot number, so the lowest free slot must be taken again. With
// slots 0 to 2 full, deleting 1 sets FirstFree_ to 1; the next object goes into 1 and the one
// after it into 3.
void TMetaDevice::StoreFirstFree(TObject object) {
    std::size_t i = FirstFree_;
    while (i < Objects_.size() && Objects_[i].Kind != TObject::None)
        ++i;
    FirstFree_ = i + 1;
    Store(i, std::move(object));
}

// The state gets a copy, so deleting or replacing the slot later does not change what is selected.
// Empty slots and placeholders leave the selection alone, and a region becomes the clip.
void TMetaDevice::Select(std::size_t index) {
    if (index >= Objects_.size()) return;
    const TObject& object = Objects_[index];
    switch (object.Kind) {
    case TObject::Pen: State_.Pen = object; break;
    case TObject::Brush: State_.Brush = object; break;
    case TObject::Font: State_.Font = object; break;
    case TObject::Palette: State_.Palette = object.Colors; break;
    case TObject::Region: State_.Clip = object.RegionValue; break;
    default: break;
    }
}

void TMetaDevice::SelectStock(std::uint32_t stock) {
    // The top bit marks a stock handle and is removed to get the number: 0x80000005 becomes 5, the
    // empty brush.
    switch (stock & 0x7FFFFFFF) {
    case 0:
    case 18: State_.Brush = SolidBrush(Qt::white); break;
    case 1: State_.Brush = SolidBrush(QColor(0xC0, 0xC0, 0xC0)); break;
    case 2: State_.Brush = SolidBrush(QColor(0x80, 0x80, 0x80)); break;
    case 3: State_.Brush = SolidBrush(QColor(0x40, 0x40, 0x40)); break;
    case 4: State_.Brush = SolidBrush(Qt::black); break;
    case 5: State_.Brush.BrushValue = Qt::NoBrush; break;
    case 6: State_.Pen = SimplePen(Qt::SolidLine, Qt::white); break;
    case 7:
    case 19: State_.Pen = SimplePen(Qt::SolidLine, Qt::black); break;
    case 8: State_.Pen = SimplePen(Qt::NoPen, Qt::black); break;
    // With no palette entries, Color gives black for any palette index.
    case 15: State_.Palette.clear(); break;
    case 10: case 11: case 12: case 13: case 14: case 16: case 17: State_.Font = DefaultFont(); break;
    default: break;
    }
}

void TMetaDevice::Delete(std::size_t index) {
    if (index >= Objects_.size()) return;
    Objects_[index] = TObject{};
    // Lowering the mark keeps the rule that no free slot lies before FirstFree_.
    FirstFree_ = std::min(FirstFree_, index);
}

// A top byte of 1 marks an index in the low 16 bits, and an index past the palette gives black.
// Otherwise red is the lowest byte: 0x00FF8000 has red 0, green 0x80 and blue 0xFF.
QColor TMetaDevice::Color(std::uint32_t colorRef) const {
    if ((colorRef >> 24) == 1) {
        const std::size_t index = colorRef & 0xFFFF;
        return index < State_.Palette.size() ? State_.Palette[index] : QColor(Qt::black);
    }
    return QColor(colorRef & 0xFF, (colorRef >> 8) & 0xFF, (colorRef >> 16) & 0xFF);
}

// The colour is settled now, with the palette selected at this moment, while the width stays
// logical until PixelPen maps it for a figure.
TObject TMetaDevice::MakePen(std::uint32_t style, double width, std::uint32_t color) const {
    TObject pen = SimplePen(PenStyleOf(style), Color(color));
    pen.PenWidth = std::abs(width);
    return pen;
}

TObject TMetaDevice::MakeBrush(std::uint32_t style, std::uint32_t color, std::uint32_t hatch) const {
    TObject brush = SolidBrush(Color(color));
    if (style == 1) brush.BrushValue = Qt::NoBrush;
    if (style == 2) brush.BrushValue.setStyle(HatchOf(hatch));
    return brush;
}

// When the pattern could not be decoded, the brush is plain black, so its slot is still taken by a
// brush.
TObject TMetaDevice::MakePatternBrush(const QImage& pattern) {
    TObject brush = SolidBrush(Qt::black);
    if (!pattern.isNull()) brush.BrushValue = QBrush(pattern);
    return brush;
}

TObject TMetaDevice::MakePalette(std::vector<QColor> colors) {
    TObject palette;
    palette.Kind = TObject::Palette;
    palette.Colors = std::move(colors);
    return palette;
}

TObject TMetaDevice::MakeRegion(const QRegion& region) {
    TObject object;
    object.Kind = TObject::Region;
    object.RegionValue = region;
    return object;
}

// Objects we do not draw with still take their slot, so that later numbers stay right.
TObject TMetaDevice::Placeholder() {
    TObject object;
    object.Kind = TObject::Other;
    return object;
}

// --- State ---

void TMetaDevice::SaveDC() {
    // The copy holds mapping, selected objects and clip. The object table and the open path are
    // shared by all states and are not restored.
    if (Saved_.size() < kMaxSavedStates) Saved_.push_back(State_);
}

void TMetaDevice::RestoreDC(int which) {
    const auto count = static_cast<long long>(Saved_.size());
    // With three states saved, -1 gives index 2 and 1 gives index 0. The 64-bit sum cannot
    // overflow, even for the lowest int.
    const long long index = which < 0 ? count + which : static_cast<long long>(which) - 1;
    if (which == 0 || index < 0 || index >= count) return;
    State_ = Saved_[static_cast<std::size_t>(index)];
    // The restored state goes too, along with those saved after it.
    Saved_.resize(static_cast<std::size_t>(index));
}

// --- Clipping ---

// A combination that would hold more rectangles than the cap leaves the clipping region as it was.
void TMetaDevice::CombineClip(const QRegion& region, int mode) {
    // An oversized region is refused before any combining, which would cost time for each of its
    // rectangles.
    if (region.rectCount() > kMaxRegionRects) return;
    // Without a clip the whole picture stands in, so that excluding a part leaves the rest.
    const QRegion current = State_.Clip.value_or(QRegion(0, 0, Frame_.TargetWidth, Frame_.TargetHeight));
    QRegion combined;
    switch (mode) {
    case 1: combined = current.intersected(region); break;
    case 2: combined = current.united(region); break;
    case 3: combined = current.xored(region); break;
    case 4: combined = current.subtracted(region); break;
    default: combined = region; break;
    }
    if (combined.rectCount() <= kMaxRegionRects) State_.Clip = combined;
}

void TMetaDevice::CombineClipRect(const QRectF& rect, int mode) {
    if (const std::optional<QRect> pixels = PixelRect(rect)) CombineClip(QRegion(*pixels), mode);
}

// The region is first cut to the coordinate caps, so that moving it cannot leave the int range.
void TMetaDevice::OffsetClip(const QPointF& by) {
    if (!State_.Clip || !Fits(by)) return;
    const auto cap = static_cast<int>(kMaxCoordinate);
    // After this cut no coordinate exceeds 4194304 in size, and the offset is no larger, so a
    // moved edge stays within 8388608. The second cut brings the region back under the cap for the
    // next move.
    const QRect within(-cap, -cap, 2 * cap, 2 * cap);
    State_.Clip = State_.Clip->intersected(within).translated(by.toPoint()).intersected(within);
}

// --- Drawing ---

QPen TMetaDevice::PixelPen() const {
    const TObject& pen = State_.Pen;
    if (pen.PenStyle == Qt::NoPen) return Qt::NoPen;
    // A geometric pen is as wide as the mapping makes it, but never wider than the picture.
    const double most = 2.0 * std::max(Frame_.TargetWidth, Frame_.TargetHeight);
    // A logical width up to 1 becomes 0, which Qt draws one pixel wide at any scale. A width of 20
    // at 0.2 pixels a unit becomes 4.
    const double width = pen.PenWidth > 1 ? std::min(MapLength(pen.PenWidth), most) : 0;
    QPen result(pen.Color, width, pen.PenStyle);
    if (width > 1) {
        result.setCapStyle(Qt::RoundCap);
        result.setJoinStyle(Qt::RoundJoin);
    }
    return result;
}

// All settings are loaded anew, and the clip replaces the painter's former one instead of
// narrowing it. The picture's bounds are part of the clip in both branches, even if the state's
// region reaches past them.
void TMetaDevice::Prepare(bool fill, bool stroke) {
    Painter_.setPen(stroke ? PixelPen() : QPen(Qt::NoPen));
    Painter_.setBrush(fill ? State_.Brush.BrushValue : QBrush(Qt::NoBrush));
    Painter_.setBackgroundMode(State_.Opaque ? Qt::OpaqueMode : Qt::TransparentMode);
    Painter_.setBackground(State_.Background);
    const QRect whole(0, 0, Frame_.TargetWidth, Frame_.TargetHeight);
    if (State_.Clip)
        Painter_.setClipRegion(State_.Clip->intersected(whole));
    else
        Painter_.setClipRect(whole);
}

void TMetaDevice::AddToPath(const QPainterPath& figure) {
    // A figure that would pass the cap is left out whole, not cut short.
    if (Path_.elementCount() + figure.elementCount() <= kMaxPathElements) Path_.addPath(figure);
}

// Figures beyond the coordinate caps are left out whole.
void TMetaDevice::DrawFigure(const QPainterPath& path, bool fill) {
    if (!Fits(path.controlPointRect())) return;
    // An open path keeps just the outline. Pen, brush and filling are chosen later, by DrawPath.
    if (InPath_) {
        AddToPath(path);
        return;
    }
    Prepare(fill, true);
    Painter_.drawPath(path);
}

void TMetaDevice::MoveTo(const QPointF& to) {
    if (!Fits(to)) return;
    State_.Current = to;
    if (InPath_ && Path_.elementCount() < kMaxPathElements) Path_.moveTo(to);
}

void TMetaDevice::LineTo(const QPointF& to) {
    if (!Fits(to)) return;
    if (InPath_) {
        if (Path_.elementCount() >= kMaxPathElements) return;
        // The position may have been set before BeginPath; without this step the path would start
        // at Qt's default of (0, 0).
        if (Path_.elementCount() == 0) Path_.moveTo(State_.Current);
        Path_.lineTo(to);
    } else {
        Prepare(false, true);
        Painter_.drawLine(State_.Current, to);
    }
    State_.Current = to;
}

void TMetaDevice::Polyline(const std::vector<QPointF>& points, bool fromCurrent) {
    if (points.empty()) return;
    // Going through LineTo moves the current position along. The other form leaves it where it
    // was.
    if (fromCurrent) {
        for (const QPointF& point : points)
            LineTo(point);
        return;
    }
    QPainterPath path(points.front());
    for (std::size_t i = 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    DrawFigure(path, false);
}

void TMetaDevice::Polygons(const std::vector<std::vector<QPointF>>& polygons) {
    QPainterPath path;
    // All polygons share one path, so this rule also decides where they overlap: under the
    // odd-even rule an inner polygon cuts a hole.
    path.setFillRule(State_.FillRule);
    for (const std::vector<QPointF>& points : polygons) {
        path.addPolygon(QPolygonF(QList<QPointF>(points.begin(), points.end())));
        path.closeSubpath();
    }
    DrawFigure(path, true);
}

void TMetaDevice::Beziers(const std::vector<QPointF>& points, bool fromCurrent) {
    if (points.empty()) return;
    const QPointF start = fromCurrent ? State_.Current : points.front();
    QPainterPath curve(start);
    // Three points make a segment, after a start point unless the curve starts at the current
    // position. With a start point, 7 points give two segments and an eighth is ignored.
    for (std::size_t i = fromCurrent ? 0 : 1; i + 2 < points.size(); i += 3)
        curve.cubicTo(points[i], points[i + 1], points[i + 2]);
    if (!Fits(curve.controlPointRect())) return;
    if (fromCurrent) State_.Current = curve.currentPosition();
    if (InPath_ && fromCurrent) {
        if (Path_.elementCount() + curve.elementCount() >= kMaxPathElements) return;
        if (Path_.elementCount() == 0) Path_.moveTo(start);
        // Connecting continues the open figure; adding the curve as a path of its own would begin
        // a new one.
        Path_.connectPath(curve);
        return;
    }
    DrawFigure(curve, false);
}

void TMetaDevice::Shape(const QPainterPath& path) {
    DrawFigure(path, true);
}

void TMetaDevice::Arc(const QRectF& box, const QPointF& start, const QPointF& end, ArcKind kind) {
    if (!Fits(box) || !Fits(start) || !Fits(end)) return;
    const double from = ArcAngle(box, start);
    double sweep = ArcAngle(box, end) - from;
    // Qt's positive angles run counter-clockwise, so the sweep is brought to the sign of the arc
    // direction. From 90 to 0 degrees the difference is -90: kept when clockwise, turned into 270
    // otherwise. Equal angles give a full turn.
    if (State_.ArcClockwise) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    QPainterPath path;
    switch (kind) {
    case ArcKind::Pie:
        // Starting at the centre makes arcTo draw the first radius, and closing draws the second.
        path.moveTo(box.center());
        path.arcTo(box, from, sweep);
        path.closeSubpath();
        DrawFigure(path, true);
        return;
    case ArcKind::Chord:
        // The path starts on the arc itself, so closing it draws the chord.
        path.arcMoveTo(box, from);
        path.arcTo(box, from, sweep);
        path.closeSubpath();
        DrawFigure(path, true);
        return;
    case ArcKind::ArcTo:
        path.moveTo(State_.Current);
        path.arcTo(box, from, sweep); // the line from the current position to the arc comes first
        State_.Current = path.currentPosition();
        if (InPath_) {
            if (Path_.elementCount() + path.elementCount() >= kMaxPathElements) return;
            if (Path_.elementCount() == 0) Path_.moveTo(State_.Current);
            Path_.connectPath(path);
            return;
        }
        DrawFigure(path, false);
        return;
    case ArcKind::Arc:
        path.arcMoveTo(box, from);
        path.arcTo(box, from, sweep);
        DrawFigure(path, false);
        return;
    }
}

void TMetaDevice::Text(const QPointF& at, const QString& text, const std::optional<QRectF>& box, bool opaqueBox,
                       bool clipToBox) {
    if (!Fits(at) || (box && !Fits(*box))) return;
    const double most = 2.0 * std::max(Frame_.TargetWidth, Frame_.TargetHeight);
    const double height = State_.Font.FontHeight != 0 ? MapHeight(State_.Font.FontHeight) : kDefaultFontPixels;
    QFont font = State_.Font.FontValue;
    // At least one pixel, and at most twice the picture's longer side, so a huge logical height
    // cannot ask for a giant font.
    font.setPixelSize(static_cast<int>(std::clamp(std::round(height), 1.0, std::max(most, 1.0))));
    // The clip, shift and rotation below are for this text alone and are undone by restore.
    Painter_.save();
    Prepare(false, false);
    if (box && clipToBox) Painter_.setClipRect(*box, Qt::IntersectClip);
    // The box is in picture pixels and must be filled before the painter is moved and turned.
    if (box && opaqueBox) Painter_.fillRect(*box, State_.Background);
    Painter_.setFont(font);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(text);
    const bool updateCurrent = (State_.TextAlign & 1) != 0;
    // Bit 0 takes the current position as reference. Horizontally 0 is left, 2 right and 6 centre;
    // vertically 0 is top, 8 bottom and 24 the baseline.
    const std::uint32_t horizontal = State_.TextAlign & 6, vertical = State_.TextAlign & 24;
    // Both values are offsets from the reference point: text 50 wide starts at -50 when
    // right-aligned and at -25 when centred.
    const double left = horizontal == 2 ? -width : horizontal == 6 ? -width / 2 : 0;
    const double baseline = vertical == 24 ? 0 : vertical == 8 ? -metrics.descent() : metrics.ascent();
    const QPointF reference = updateCurrent ? State_.Current : at;
    Painter_.translate(reference);
    // In double: the escapement comes from the file, and an int of the lowest value has no negation.
    if (State_.Font.Escapement != 0) Painter_.rotate(-(static_cast<double>(State_.Font.Escapement) / 10));
    // Filled after the rotation, so that the background turns with the text.
    if (State_.Opaque)
        Painter_.fillRect(QRectF(left, baseline - metrics.ascent(), width, metrics.height()), State_.Background);
    Painter_.setPen(State_.TextColor);
    Painter_.drawText(QPointF(left, baseline), text);
    Painter_.restore();
    if (updateCurrent && horizontal != 6) State_.Current = reference + QPointF(horizontal == 2 ? -width : width, 0);
}

void TMetaDevice::Bitmap(const QImage& image, QRectF source, const QRectF& target) {
    if (image.isNull() || target.isEmpty() || !Fits(target)) return;
    // An empty source rectangle stands for the whole image.
    if (source.isEmpty()) source = image.rect();
    Prepare(false, false);
    Painter_.drawImage(target, image, source);
}

void TMetaDevice::FillRect(const QRectF& rect, const QBrush& brush) {
    if (!Fits(rect)) return;
    Prepare(false, false);
    Painter_.fillRect(rect, brush);
}

void TMetaDevice::FillRegion(const QRegion& region, std::optional<std::uint32_t> brush) {
    // The wanted brush is borrowed through State_ and the selected one put back after the fill.
    const TObject selected = State_.Brush;
    if (brush && (*brush & 0x80000000u)) SelectStock(*brush);
    if (brush && !(*brush & 0x80000000u)) {
        if (*brush >= Objects_.size() || Objects_[*brush].Kind != TObject::Brush) return;
        State_.Brush = Objects_[*brush];
    }
    Prepare(false, false);
    // The bounding rectangle is filled, and the clip leaves just the region's pixels within the
    // selected clip.
    Painter_.setClipRegion(region, Qt::IntersectClip);
    Painter_.fillRect(region.boundingRect(), State_.Brush.BrushValue);
    State_.Brush = selected;
}

void TMetaDevice::PatternFill(const QRectF& rect, std::uint32_t rasterOperation) {
    switch (rasterOperation) {
    case 0x00000042: FillRect(rect, Qt::black); break;       // blackness
    case 0x00FF0062: FillRect(rect, Qt::white); break;       // whiteness
    case 0x00550009: case 0x00AA0029: break;                 // inverting or keeping the target
    default: FillRect(rect, State_.Brush.BrushValue); break; // the pattern copies
    }
}

// --- Paths ---

void TMetaDevice::BeginPath() {
    Path_ = QPainterPath();
    InPath_ = true;
}

void TMetaDevice::AbortPath() {
    Path_ = QPainterPath();
    InPath_ = false;
}

void TMetaDevice::CloseFigure() {
    if (InPath_) Path_.closeSubpath();
}

void TMetaDevice::DrawPath(bool fill, bool stroke) {
    InPath_ = false;
    // The fill rule in force now applies to the whole path, whatever rule held while its figures
    // were added.
    Path_.setFillRule(State_.FillRule);
    Prepare(fill, stroke);
    Painter_.drawPath(Path_);
    Path_ = QPainterPath();
}

// The path's polygons are cut to the picture first: a region is made scan by scan, and a figure far
// larger than the picture would take that many scans.
void TMetaDevice::ClipToPath(int mode) {
    InPath_ = false;
    QRegion region;
    // One pixel of margin puts the cut edges outside the picture, so rounding them to whole pixels
    // does not eat into its border.
    const QRectF picture = QRectF(0, 0, Frame_.TargetWidth, Frame_.TargetHeight).adjusted(-1, -1, 1, 1);
    for (const QPolygonF& polygon : Path_.toFillPolygons()) {
        const QRegion part(ClipToBox(polygon, picture).toPolygon(), State_.FillRule);
        // Under the odd-even rule overlapping parts cancel out; under the winding rule they add
        // up.
        region = State_.FillRule == Qt::OddEvenFill ? region.xored(part) : region.united(part);
        // Stopping early is enough, because CombineClip refuses a region over the cap and keeps
        // the clip.
        if (region.rectCount() > kMaxRegionRects) break;
    }
    CombineClip(region, mode);
    Path_ = QPainterPath();
}

} // namespace kq::metafile

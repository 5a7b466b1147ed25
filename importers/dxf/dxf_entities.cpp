/*
 * Turns finished DXF records into entities that can measure and draw themselves.
 * BuildGeometricEntity picks a builder by the record's kind; the builder reads the groups, takes
 * layer, colour and line type from ReadEntityCommon and hands them to the entity. Polylines and
 * inserts have builders of their own because they hold children added afterwards, and an insert
 * draws its block only after Resolve has found it. Drawing sends straight lines, points or filled
 * quads to the paint device, with curves cut into short lines. Entities lean on state of the
 * owning drawing: arc step, view rectangle, fill mode and the by-block colour that an insert swaps
 * while its block draws.
 */
#include "importers/dxf/dxf_entities.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "importers/dxf/dxf_styles.h"
#include "importers/dxf/dxf_text.h"

namespace kq::dxf {

namespace {

// Two pi rounded to float lies slightly above the double value; DrawArcLines cuts the excess off,
// so a circle still ends after exactly one turn.
constexpr float kTwoPiSingle = 6.2831855f;

TVec3 Sub(const TVec3& a, const TVec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// Drawing methods call this once before their first line and not between segments, so one pattern
// can run on through the whole outline. An entity without a line type passes null.
void ResetPattern(TDxfLineType* lineType) {
    if (lineType) lineType->ResetPattern();
}

// Lines along the circle of Centre and Radius from angle A to B (radians), the last step ending at B.
void DrawArcLines(IDxfPaintDevice& device, const TDxf& drawing, const TVec3& centre, double radius, double a,
                  double b, std::int32_t colour, float fromWidth, float toWidth, TDxfLineType* lineType) {
    // The loop below moves on by this step alone, so it depends on a positive value from ArcStep.
    const double step = drawing.ArcStep(radius);
    b = std::min(b, a + 2 * std::numbers::pi); // more than a full turn draws the same circle
    TVec3 previous{static_cast<float>(centre.x + radius * std::cos(a)),
                   static_cast<float>(centre.y + radius * std::sin(a)), centre.z};
    // From 0 to 1 with a step of 0.3 the lines end at 0.3, 0.6, 0.9 and 1. When b is not above a,
    // nothing is drawn.
    for (double angle = a; angle < b;) {
        angle = std::min(angle + step, b);
        const TVec3 next{static_cast<float>(centre.x + radius * std::cos(angle)),
                         static_cast<float>(centre.y + radius * std::sin(angle)), centre.z};
        device.DrawLine(previous, next, colour, fromWidth, toWidth, lineType);
        previous = next;
    }
}

// The arc end nearer to Angle: the one whose distance to the opposite angle is larger; the end
// angle on a tie.
std::int32_t ArcExtremeAngle(std::int32_t angle, std::int32_t start, std::int32_t end) {
    auto distance = [](std::int32_t a, std::int32_t b) {
        // The shorter way round between two angles: 350 and 10 differ by 340, which becomes 20.
        std::int32_t d = std::abs(a - b) % 360;
        return d > 180 ? 360 - d : d;
    };
    // For an arc from 10 to 80 and the angle 180, the opposite is 0. The start is 10 away from it
    // and the end 80, so the end is returned: the arc's leftmost point lies at 80 degrees.
    const std::int32_t opposite = DxfNormalizeDegrees(angle - 180);
    return distance(start, opposite) > distance(end, opposite) ? start : end;
}

// Both ends count as on the arc. A start above the end means the arc passes through 0: with 350 to
// 20, angle 0 is on it and 90 is not. CalcBounds passes angles already brought into 0 to 359.
bool OnArc(std::int32_t angle, std::int32_t start, std::int32_t end) {
    if (start <= end) return angle >= start && angle <= end;
    return angle >= start || angle <= end;
}

std::int32_t WholeDegreeDirection(double x, double y) { return DxfRound(DxfVectorAngle(x, y) * 180 / std::numbers::pi); }

} // namespace

TEntityCommon ReadEntityCommon(TDxf& drawing, const TDxfValues& values, const TDxfRecord& record,
                               bool layerLineType) {
    TEntityCommon common;
    // The order matters: the colour number may depend on the layer, and the colour value is
    // derived from that number.
    common.Layer = drawing.EntityLayer(values.Text(8));
    common.Aci = DxfEntityAci(drawing, values.Int(62), common.Layer);
    common.Colour = DxfAciToColorRef(common.Aci);
    // A line type named by the entity wins even if the lookup finds nothing; there is no second
    // try with the layer's. The layer's name is used only when the caller asks for it, which
    // BuildLine does and the other builders here do not.
    const std::string& lineTypeName = values.Text(6);
    if (!lineTypeName.empty())
        common.LineType = drawing.FindLineType(lineTypeName);
    else if (layerLineType && common.Layer)
        common.LineType = drawing.FindLineType(common.Layer->LineTypeName);
    common.Visible = RecordVisible(record);
    return common;
}

// ---- LINE

TDxfLine::TDxfLine(TDxf* owner, const TEntityCommon& common, TVec3 from, TVec3 to)
    : TDxfLayerChild(owner, common.Visible, common.Layer), From(from), To(to), LineType(common.LineType),
      Colour(common.Colour), Aci(common.Aci) {}

void TDxfLine::Draw(IDxfPaintDevice& device) {
    ResetPattern(LineType);
    device.DrawLine(From, To, DrawColour(Colour, Aci), 0, 0, LineType);
}

// The first point starts the box afresh and the second widens it, so the ends may come in either
// order.
void TDxfLine::CalcBounds() {
    ExtendByPoint(From, true);
    ExtendByPoint(To, false);
}

// ---- XLINE

TDxfXLine::TDxfXLine(TDxf* owner, const TEntityCommon& common, TVec3 base, TVec3 direction)
    : TDxfLayerChild(owner, common.Visible, common.Layer), Base(base), Direction(direction), Colour(common.Colour),
      Aci(common.Aci), LineType(common.LineType) {}

// An endless line has no ends to draw, so it is cut to the current view: the crossings with the
// left and right sides are collected first, then those with the bottom and top until there are
// two.
void TDxfXLine::Draw(IDxfPaintDevice& device) {
    const double x0 = Owner->ViewOrigin.x, y0 = Owner->ViewOrigin.y, w = Owner->ViewSize.x, h = Owner->ViewSize.y;
    const double bx = Base.x, by = Base.y, dx = Direction.x, dy = Direction.y;
    std::vector<std::pair<double, double>> found;
    // A vertical line never crosses the left or right side, and the test also keeps the division
    // below from dividing by zero. The dy test does the same for horizontal lines.
    if (dx != 0) {
        for (double x : {x0, x0 + w}) {
            const double y = by + dy * (x - bx) / dx;
            if (y >= y0 && y <= y0 + h) found.emplace_back(x, y);
        }
    }
    if (dy != 0) {
        for (double y : {y0, y0 + h}) {
            if (found.size() >= 2) break;
            // A crossing at a corner was already found on the left or right side. In a view from
            // (0,0) to (10,10), a line through (0,0) with direction (1,2) gives (0,0) first;
            // skipping y = 0 leaves room for (5,10), where otherwise (0,0) would be taken twice
            // and the line would have no length.
            if (found.size() == 1 && found[0].second == y) continue;
            const double x = bx + dx * (y - by) / dy;
            if (x >= x0 && x <= x0 + w) found.emplace_back(x, y);
        }
    }
    // Fewer than two crossings means that the line misses the view, touches it at one corner only,
    // or has no direction at all.
    if (found.size() < 2) return;
    ResetPattern(LineType);
    device.DrawLine({static_cast<float>(found[0].first), static_cast<float>(found[0].second), Base.z},
                    {static_cast<float>(found[1].first), static_cast<float>(found[1].second), Base.z}, DrawColour(Colour, Aci), 0, 0,
                    LineType);
}

// ---- CIRCLE

TDxfCircle::TDxfCircle(TDxf* owner, const TEntityCommon& common, TVec3 centre, float radius)
    : TDxfLayerChild(owner, common.Visible, common.Layer), Centre(centre), Radius(radius), Colour(common.Colour),
      Aci(common.Aci), LineType(common.LineType) {}

void TDxfCircle::Draw(IDxfPaintDevice& device) {
    ResetPattern(LineType);
    DrawArcLines(device, *Owner, Centre, Radius, 0, kTwoPiSingle, DrawColour(Colour, Aci), 0, 0, LineType);
}

// The upper corner goes first, then the lower one.
void TDxfCircle::CalcBounds() {
    SetBounds({Centre.x + Radius, Centre.y + Radius, Centre.z}, {Centre.x - Radius, Centre.y - Radius, Centre.z});
}

// ---- ARC

TDxfArc::TDxfArc(TDxf* owner, const TEntityCommon& common, TVec3 centre, float radius, float start, float end)
    : TDxfLayerChild(owner, common.Visible, common.Layer), Centre(centre), Radius(radius), Colour(common.Colour),
      Aci(common.Aci), StartAngle(start), EndAngle(end), LineType(common.LineType) {}

void TDxfArc::Draw(IDxfPaintDevice& device) {
    const double a = StartAngle * std::numbers::pi / 180;
    double b = EndAngle * std::numbers::pi / 180;
    // An arc whose start lies above its end runs through 0 degrees: 350 to 20 is drawn as 350 to
    // 380. Equal angles give no lines.
    if (StartAngle > EndAngle) b += 2 * std::numbers::pi;
    ResetPattern(LineType);
    DrawArcLines(device, *Owner, Centre, Radius, a, b, DrawColour(Colour, Aci), 0, 0, LineType);
}

void TDxfArc::CalcBounds() {
    // The remainder keeps the sign in C++, so a negative one gets a turn added: -90 becomes 270,
    // and 360 becomes 0. OnArc relies on this range.
    const std::int32_t start = DxfRound(StartAngle) % 360 + (DxfRound(StartAngle) % 360 < 0 ? 360 : 0);
    const std::int32_t end = DxfRound(EndAngle) % 360 + (DxfRound(EndAngle) % 360 < 0 ? 360 : 0);
    // If the arc passes through an axis direction, it reaches the full radius there; otherwise its
    // furthest point that way is one of its ends.
    auto extreme = [&](std::int32_t angle) { return OnArc(angle, start, end) ? angle : ArcExtremeAngle(angle, start, end); };
    // An arc from 0 to 90 with radius 2 around the origin reaches 2 at angles 0 and 90. Towards
    // 180 the end is nearer and towards 270 the start, both giving 0, so the box runs from (0,0)
    // to (2,2).
    Max = {Centre.x + Radius * DxfCosDeg(extreme(0)), Centre.y + Radius * DxfSinDeg(extreme(90)), 0};
    Min = {Centre.x + Radius * DxfCosDeg(extreme(180)), Centre.y + Radius * DxfSinDeg(extreme(270)), 0};
}

// ---- ELLIPSE

TDxfEllipse::TDxfEllipse(TDxf* owner, const TEntityCommon& common, TVec3 centre, TVec3 major, float ratio,
                         double start, double end)
    : TDxfLayerChild(owner, common.Visible, common.Layer), Centre(centre), Ratio(ratio), Colour(common.Colour),
      Aci(common.Aci), LineType(common.LineType) {
    const float length = std::sqrt(major.x * major.x + major.y * major.y + major.z * major.z);
    const std::int32_t theta = WholeDegreeDirection(major.x, major.y);
    // A mainly upright major axis puts the full length on the Y radius, so the turn is counted
    // from 90 degrees. With major (0,5) and ratio 0.4 the radii are 2 and 5 and the rotation is 0.
    if (std::fabs(major.y) > std::fabs(major.x)) {
        RadiusX = length * ratio, RadiusY = length, Rotation = DxfNormalizeDegrees(theta - 90);
    } else if (std::fabs(major.y) == std::fabs(major.x)) {
        RadiusX = RadiusY = length, Rotation = DxfNormalizeDegrees(theta - 90);
    } else {
        RadiusX = length, RadiusY = length * ratio, Rotation = DxfNormalizeDegrees(theta - 180);
    }
    // Parameters far beyond a turn describe the same outline: the loop over degrees stays short.
    constexpr std::int64_t kLimit = 1000000000;
    // The work is done in 64 bits and held within a thousand million either way, so that even with
    // 720 added below the result fits 32 bits.
    const std::int64_t first = std::clamp<std::int64_t>(DxfRound(start * 180 / std::numbers::pi), -kLimit, kLimit);
    std::int64_t last = std::clamp<std::int64_t>(DxfRound(end * 180 / std::numbers::pi), -kLimit, kLimit);
    if (last < first) last += 359;
    Start = static_cast<std::int32_t>(first);
    // Two turns at most are kept, which limits Points to 721 points.
    End = static_cast<std::int32_t>(std::min(last, first + 720));
}

// Draw and CalcBounds both use these points, so the box fits the drawn outline. The end degree is
// included: 0 to 360 gives 361 points, the last closing the outline.
std::vector<TVec3> TDxfEllipse::Points() const {
    std::vector<TVec3> points;
    if (End >= Start) points.reserve(static_cast<std::size_t>(End - Start + 1)); // the end may stay below the start
    for (std::int32_t i = Start; i <= End; ++i) {
        float x = RadiusX * DxfCosDeg(i), y = RadiusY * DxfSinDeg(i);
        // The turn is about the origin, so it has to come before the centre is added. Both new
        // coordinates are worked out before either is stored, because each needs the old x and y.
        if (Rotation != 0) {
            const float c = DxfCosDeg(Rotation), s = DxfSinDeg(Rotation);
            const float rx = x * c - y * s, ry = x * s + y * c;
            x = rx, y = ry;
        }
        points.push_back({x + Centre.x, y + Centre.y, 0});
    }
    return points;
}

void TDxfEllipse::Draw(IDxfPaintDevice& device) {
    ResetPattern(LineType);
    const std::vector<TVec3> points = Points();
    // Neighbouring points are joined with no extra closing line, so a partial ellipse stays open.
    // No points or a single one draws nothing.
    for (std::size_t i = 1; i < points.size(); ++i)
        device.DrawLine(points[i - 1], points[i], DrawColour(Colour, Aci), 0, 0, LineType);
}

void TDxfEllipse::CalcBounds() {
    const std::vector<TVec3> points = Points();
    for (std::size_t i = 0; i < points.size(); ++i) ExtendByPoint(points[i], i == 0);
}

// ---- POLYLINE

Vertex3fEntity::Vertex3fEntity(TDxf* owner, const TEntityCommon& common, TVec3 position, std::int32_t flags,
                               float startWidth, float endWidth)
    : TDxfLayerChild(owner, common.Visible, common.Layer), Position(position), Flags(flags), StartWidth(startWidth),
      EndWidth(endWidth) {
    // A vertex has valid bounds from the start, before anyone calls CalcBounds.
    SetBounds(position, position);
}

// The polypart holds the flags, widths and colour for the whole polyline and must be the first
// child, where BuildPolyline puts it. The kind is checked before the cast; null comes back when it
// is not there.
const TDxfPolypart* TDxfPolyline::Part() const {
    if (Children.Items.empty() || Children.Items.front()->Kind() != TDxfKind::Polypart) return nullptr;
    return static_cast<const TDxfPolypart*>(Children.Items.front().get());
}

// The pointers are borrowed from Children and come in the order the vertices were added, which is
// the drawing order.
std::vector<const Vertex3fEntity*> TDxfPolyline::Vertices() const {
    std::vector<const Vertex3fEntity*> vertices;
    for (const auto& child : Children.Items)
        if (child->Kind() == TDxfKind::Vertex) vertices.push_back(static_cast<const Vertex3fEntity*>(child.get()));
    return vertices;
}

void TDxfPolyline::Draw(IDxfPaintDevice& device) {
    const TDxfPolypart* part = Part();
    const std::vector<const Vertex3fEntity*> vertices = Vertices();
    // The flags are compared as whole values, not bit by bit: 0 and 8 draw an open chain and 1 a
    // closed one, while 9, say, draws nothing.
    if (!part || (part->Flags != 0 && part->Flags != 1 && part->Flags != 8) || vertices.size() < 2) return;
    ResetPattern(part->LineType);
    auto segment = [&](const Vertex3fEntity& from, const Vertex3fEntity& to) {
        // A zero width on the vertex means the polyline's default, for start and end separately: a
        // vertex with 0 and 2 under defaults of 1 and 1 gives a line from 1 to 2. The widths come
        // from the vertex where the segment starts.
        const float start = from.StartWidth != 0 ? from.StartWidth : part->StartWidth;
        const float end = from.EndWidth != 0 ? from.EndWidth : part->EndWidth;
        device.DrawLine(from.Position, to.Position, DrawColour(part->Colour, part->Aci), start, end, part->LineType);
    };
    for (std::size_t i = 1; i < vertices.size(); ++i) segment(*vertices[i - 1], *vertices[i]);
    // The closing segment is the only one that uses the last vertex's widths.
    if (part->Flags & 1) segment(*vertices.back(), *vertices.front());
}

// The box holds vertex positions only and takes no account of widths. Without vertices it stays as
// it was.
void TDxfPolyline::CalcBounds() {
    const std::vector<const Vertex3fEntity*> vertices = Vertices();
    for (std::size_t i = 0; i < vertices.size(); ++i) ExtendByPoint(vertices[i]->Position, i == 0);
}

// ---- LWPOLYLINE

TDxfLwPolyLine::TDxfLwPolyLine(TDxf* owner, const TEntityCommon& common, std::int32_t flags, float width,
                               std::vector<TLwVertex> vertices)
    : TDxfLayerChild(owner, common.Visible, common.Layer), Flags(flags), ConstantWidth(width), Colour(common.Colour),
      Aci(common.Aci), Vertices(std::move(vertices)), LineType(common.LineType) {}

// The bulge is the tangent of a quarter of the arc's angle, positive for anticlockwise. For a
// positive bulge the points run from the first vertex to the second, for a negative one the other
// way round.
std::vector<TVec3> DxfBulgePoints(const TDxf& drawing, const TLwVertex& from, const TLwVertex& to) {
    const double px = from.X, py = from.Y, qx = to.X, qy = to.Y, b = from.Bulge;
    const double dx = qx - px, dy = qy - py;
    // Half the chord, the arc's height over the chord, and the radius. From (0,0) to (2,0) with
    // bulge 0.5 these are 1, 0.5 and 1 / 0.8 = 1.25, which puts the centre 0.75 from the chord's
    // middle, at (1, 0.75). A negative bulge makes height and radius negative too.
    const double c = std::sqrt(dx * dx + dy * dy) / 2;
    const double h = c * b;
    const double r = c / std::sin(2 * std::atan(b));
    // A bulge of 0 makes the sine 0 and the radius infinite, and equal vertices make the chord 0.
    // Neither has an arc.
    if (!std::isfinite(r) || c == 0) return {};
    // The swapped arguments are intended for the next two lines: sin(s) becomes dy and cos(s)
    // becomes -dx, each over the chord's length, so the centre moves from the middle at right
    // angles to the chord.
    const double s = DxfVectorAngle(dy, dx) + std::numbers::pi / 2;
    const double cx = px + dx / 2 - std::sin(s) * (r - h);
    const double cy = py + dy / 2 - std::cos(s) * (r - h);
    double a1 = DxfVectorAngle(px - cx, py - cy), a2 = DxfVectorAngle(qx - cx, qy - cy);
    // The loop below can only count upwards, so a clockwise arc is walked from its other end, and
    // a full turn is added when the range passes 0.
    if (b < 0) std::swap(a1, a2);
    if (a1 > a2) a2 += 2 * std::numbers::pi;
    // The radius is negative here, which mirrors each point through the centre; half a turn on
    // both angles brings the points back to the right side.
    if (b < 0) a1 += std::numbers::pi, a2 += std::numbers::pi;
    std::vector<TVec3> points;
    if (a1 == a2) return points;
    const double step = drawing.ArcStep(r);
    points.push_back({static_cast<float>(cx + r * std::cos(a1)), static_cast<float>(cy + r * std::sin(a1)), 0});
    for (double angle = a1; angle < a2;) {
        angle = std::min(angle + step, a2);
        points.push_back({static_cast<float>(cx + r * std::cos(angle)), static_cast<float>(cy + r * std::sin(angle)), 0});
    }
    return points;
}

void TDxfLwPolyLine::Draw(IDxfPaintDevice& device) {
    // The closing segment calls back() and front(), which are undefined on an empty vector.
    if (Vertices.empty()) return;
    const float width = ConstantWidth != 0 ? ConstantWidth : 0;
    auto segment = [&](const TLwVertex& from, const TLwVertex& to) {
        // One nonzero width makes both count, so a vertex with 2 and 0 tapers to a point instead
        // of ending at the constant width. TDxfPolyline decides for each width separately.
        const bool own = from.StartWidth != 0 || from.EndWidth != 0;
        const float start = own ? from.StartWidth : width, end = own ? from.EndWidth : width;
        // Straight segments keep the vertices' heights; arc points are all at height 0.
        if (from.Bulge == 0) {
            device.DrawLine({from.X, from.Y, from.Z}, {to.X, to.Y, to.Z}, DrawColour(Colour, Aci), start, end, LineType);
            return;
        }
        const std::vector<TVec3> points = DxfBulgePoints(*Owner, from, to);
        for (std::size_t i = 1; i < points.size(); ++i)
            device.DrawLine(points[i - 1], points[i], DrawColour(Colour, Aci), start, end, LineType);
    };
    // Bulge and widths belong to the segment that leaves a vertex, so the last vertex's are used
    // only when bit 1 closes the outline.
    for (std::size_t i = 1; i < Vertices.size(); ++i) segment(Vertices[i - 1], Vertices[i]);
    if (Flags & 1) segment(Vertices.back(), Vertices.front());
}

void TDxfLwPolyLine::CalcBounds() {
    for (std::size_t i = 0; i < Vertices.size(); ++i)
        ExtendByPoint({Vertices[i].X, Vertices[i].Y, Vertices[i].Z}, i == 0);
}

// ---- POINT, SOLID, 3DFACE

TDxfPoint::TDxfPoint(TDxf* owner, const TEntityCommon& common, TVec3 position)
    : TDxfLayerChild(owner, common.Visible, common.Layer), Position(position), Colour(common.Colour), Aci(common.Aci) {}

void TDxfPoint::Draw(IDxfPaintDevice& device) { device.DrawPoint(Position, DrawColour(Colour, Aci)); }

// All four corners must be filled in even for a count of 3, since drawing and bounds go through
// all of them.
TDxfSolid::TDxfSolid(TDxf* owner, const TEntityCommon& common, const TVec3 (&corners)[4], int cornerCount)
    : TDxfLayerChild(owner, common.Visible, common.Layer), CornerCount(cornerCount), Colour(common.Colour),
      Aci(common.Aci) {
    std::copy(std::begin(corners), std::end(corners), Corners);
}

void TDxfSolid::Draw(IDxfPaintDevice& device) {
    // A solid stores its corners in zigzag order, and swapping the first two gives a path round
    // the edge. Corners (0,0), (1,0), (0,1), (1,1) become (1,0), (0,0), (0,1), (1,1); in stored
    // order two edges would cross.
    const TVec3 order[4] = {Corners[1], Corners[0], Corners[2], Corners[3]};
    // A fill mode other than 1 gives just the outline.
    if (Owner->Header.Int(kHeaderFillMode) == 1) {
        device.FillQuad(order[0], order[1], order[2], order[3], DrawColour(Colour, Aci));
        return;
    }
    for (int i = 0; i < 4; ++i) device.DrawLine(order[i], order[(i + 1) % 4], DrawColour(Colour, Aci), 0, 0, nullptr);
}

void TDxfSolid::CalcBounds() {
    for (int i = 0; i < 4; ++i) ExtendByPoint(Corners[i], i == 0);
}

TDxf3DFace::TDxf3DFace(TDxf* owner, const TEntityCommon& common, const TVec3 (&corners)[4], std::int32_t edgeFlags)
    : TDxfLayerChild(owner, common.Visible, common.Layer), Colour(common.Colour), Aci(common.Aci),
      LineType(common.LineType), EdgeFlags(edgeFlags) {
    std::copy(std::begin(corners), std::end(corners), Corners);
}

// Bit i of the flags leaves out corner i, so flags of 5 keep the second and fourth corner. Drawing
// joins the remaining corners directly in a ring, and the bounds cover them alone.
std::vector<TVec3> TDxf3DFace::ShownCorners() const {
    std::vector<TVec3> shown;
    for (int i = 0; i < 4; ++i)
        if (!(EdgeFlags & (1 << i))) shown.push_back(Corners[i]);
    return shown;
}

void TDxf3DFace::Draw(IDxfPaintDevice& device) {
    const std::vector<TVec3> shown = ShownCorners();
    if (shown.empty()) return;
    for (std::size_t i = 0; i < shown.size(); ++i)
        device.DrawLine(shown[i], shown[(i + 1) % shown.size()], DrawColour(Colour, Aci), 0, 0, nullptr);
}

void TDxf3DFace::CalcBounds() {
    const std::vector<TVec3> shown = ShownCorners();
    for (std::size_t i = 0; i < shown.size(); ++i) ExtendByPoint(shown[i], i == 0);
}

// ---- INSERT

TDxfInsertBlock::TDxfInsertBlock(TDxf* owner, const TEntityCommon& common)
    : TDxfCollectionEntity(owner, common.Visible, common.Layer) {}

// Until this has run, Block is null and the insert draws only its children. The block keeps a
// plain pointer back to this insert, and each successful call adds another one.
std::int32_t TDxfInsertBlock::Resolve() {
    Block = Owner->FindBlock(BlockName);
    if (!Block) return kDxfNoBlock;
    Block->Inserts.push_back(this);
    return kDxfOk;
}

// An attribute's text is built from the insert's rotation and X scale the moment it is added, so
// both must be set before any child arrives.
void TDxfInsertBlock::ChildAdded(TDxfChild* child) {
    if (child->Kind() == TDxfKind::Attrib) static_cast<TDxfAttrib*>(child)->BuildText(Rotation, ScaleXYZ.x);
}

std::int32_t TDxfInsertBlock::CopyColumns() const {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(Columns, 1, kMaxInsertCopies));
}

// The columns are limited first and the rows get what is left: 300 columns allow 100000 / 300 =
// 333 rows. CopyColumns is between 1 and the limit, so the division is defined and the upper bound
// never drops below 1.
std::int32_t TDxfInsertBlock::CopyRows() const {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(Rows, 1, kMaxInsertCopies / CopyColumns()));
}

// The bounds cover every copy of an array insert: the far corner of the last column and row.
void TDxfInsertBlock::CalcBounds() {
    // Busy marks a block already being worked on. A block that contains itself, directly or
    // through other inserts, would otherwise recurse without end.
    if (!Block || Block->Busy) return;
    Block->Busy = true;
    Block->CalcBounds();
    Block->Busy = false;
    const TVec3 offset = Sub(Position, Block->Base);
    // The distance from the first copy to the last: 3 columns at spacing 10 give 20. A negative
    // spacing gives -20, which moves the lower corner instead of the upper, hence the max and min
    // with 0 below.
    const TVec3 span = CopyOffset(CopyColumns() - 1, CopyRows() - 1);
    Max = {offset.x + (Block->Max.x - Block->Min.x) * ScaleXYZ.x + std::max(span.x, 0.0f),
           offset.y + (Block->Max.y - Block->Min.y) * ScaleXYZ.y + std::max(span.y, 0.0f),
           offset.z + (Block->Max.z - Block->Min.z) * ScaleXYZ.z};
    Min = {Position.x + std::min(span.x, 0.0f), Position.y + std::min(span.y, 0.0f), Position.z};
}

// Each copy of an array insert: the block's base point on the insertion point moved by the copy's
// offset along the insert's turned axes.
void TDxfInsertBlock::Draw(IDxfPaintDevice& device) {
    if (Block && !Block->Busy) {
        Block->Busy = true;
        // The insert's own colour is worked out before the exchange, while the outer by-block
        // colour is still in place, so nested inserts can pass a colour down. The outer value is
        // put back after the block is drawn.
        const std::int32_t outerByBlock = std::exchange(Owner->ByBlockColour, DrawColour(Colour, Aci));
        device.PushMatrix();
        device.Translate(Position.x, Position.y, Position.z);
        if (Rotation != 0) device.Rotate(static_cast<float>(Rotation), 0, 0, 1);
        for (std::int32_t row = 0; row < CopyRows(); ++row)
            for (std::int32_t column = 0; column < CopyColumns(); ++column) {
                // Each copy gets its own matrix level; without it the offsets and scales of
                // earlier copies would add up.
                device.PushMatrix();
                const TVec3 copy = CopyOffset(column, row);
                // Points pass through these steps from last to first. With base (1,1), scale 2,
                // copy offset 10 in x, position (5,5) and no rotation, block point (2,1) becomes
                // (1,0), (2,0), (12,0) and then (17,5). The offset stands outside the scale, so
                // the spacing is not scaled.
                device.Translate(copy.x, copy.y, copy.z);
                device.Scale(ScaleXYZ.x, ScaleXYZ.y, ScaleXYZ.z);
                device.Translate(-Block->Base.x, -Block->Base.y, -Block->Base.z);
                Block->Draw(device);
                device.PopMatrix();
            }
        device.PopMatrix();
        Owner->ByBlockColour = outerByBlock;
        Block->Busy = false;
    }
    // Children such as attributes are drawn after the matrix is restored, so the insert's move,
    // turn and scale do not apply to them. They are drawn even when the block was not found.
    Children.DrawDrawable(device);
}

// ---- Builders

namespace {

// Both kinds use the same groups: 11, 21 and 31 are the second end of a line but the direction of
// an endless one.
std::unique_ptr<TDxfChild> BuildLine(TDxf& d, const TDxfRecord& r, bool infinite) {
    const TDxfValues v(d, r, {{10}, {20}, {30, "0"}, {11}, {21}, {31, "0"}, {62, "-1"}, {8, "0"}, {6}}, 4);
    const TEntityCommon common = ReadEntityCommon(d, v, r, true);
    if (infinite) return std::make_unique<TDxfXLine>(&d, common, v.Point(10), v.Point(11));
    return std::make_unique<TDxfLine>(&d, common, v.Point(10), v.Point(11));
}

std::unique_ptr<TDxfChild> BuildCircle(TDxf& d, const TDxfRecord& r) {
    const TDxfValues v(d, r, {{10}, {20}, {30, "0"}, {40}, {62, "-1"}, {8, "0"}, {6}}, 3);
    return std::make_unique<TDxfCircle>(&d, ReadEntityCommon(d, v, r, false), v.Point(10), v.Single(40));
}

std::unique_ptr<TDxfChild> BuildArc(TDxf& d, const TDxfRecord& r) {
    const TDxfValues v(d, r, {{10}, {20}, {30, "0"}, {40}, {50}, {51}, {62, "-1"}, {8, "0"}, {6}}, 5);
    return std::make_unique<TDxfArc>(&d, ReadEntityCommon(d, v, r, false), v.Point(10), v.Single(40), v.Single(50),
                                     v.Single(51));
}

std::unique_ptr<TDxfChild> BuildEllipse(TDxf& d, const TDxfRecord& r) {
    const TDxfValues v(d, r,
                       {{10}, {20}, {30, "0"}, {11}, {21}, {31, "0"}, {40}, {41}, {42}, {62, "-1"}, {8, "0"}, {6}}, 5);
    // The start and end parameters are read in double precision and are in radians; the
    // constructor turns them into whole degrees.
    return std::make_unique<TDxfEllipse>(&d, ReadEntityCommon(d, v, r, false), v.Point(10), v.Point(11), v.Single(40),
                                         v.Real(41), v.Real(42));
}

std::unique_ptr<TDxfChild> BuildLwPolyline(TDxf& d, const TDxfRecord& r) {
    const TDxfValues v(d, r, {{90}, {70, "0"}, {43, "0"}, {62, "-1"}, {8, "0"}, {6}}, 1);
    const std::int32_t count = std::max(v.Int(90), 0);
    std::vector<TLwVertex> vertices;
    bool hasX = false;
    // The vertex groups repeat, so they are read from the record in file order instead of by code.
    // X, Y, bulge, X, Y gives two vertices, with the bulge on the first.
    for (const TDxfPair& pair : r) {
        float* slot = nullptr;
        if (pair.Code == 10) {
            if (vertices.empty() || hasX) {
                // The announced count is an upper limit: reading stops at the first X beyond it,
                // and a count of 0 or less leaves no vertices. Fewer vertices than announced are
                // accepted.
                if (static_cast<std::int32_t>(vertices.size()) >= count) break;
                vertices.emplace_back();
            }
            hasX = true;
            slot = &vertices.back().X;
        } else if (!vertices.empty()) {
            // These groups belong to the vertex whose X came last; any that come before the first
            // X are passed over.
            TLwVertex& last = vertices.back();
            slot = pair.Code == 20 ? &last.Y : pair.Code == 30 ? &last.Z : pair.Code == 40 ? &last.StartWidth
                 : pair.Code == 41 ? &last.EndWidth : pair.Code == 42 ? &last.Bulge : nullptr;
        }
        if (slot) *slot = static_cast<float>(ReadRealOrFail(d, pair));
    }
    return std::make_unique<TDxfLwPolyLine>(&d, ReadEntityCommon(d, v, r, false), v.Int(70), v.Single(43),
                                            std::move(vertices));
}

std::unique_ptr<TDxfChild> BuildPoint(TDxf& d, const TDxfRecord& r) {
    const TDxfValues v(d, r, {{10}, {20}, {30, "0"}, {62, "-1"}, {8, "0"}}, 2);
    return std::make_unique<TDxfPoint>(&d, ReadEntityCommon(d, v, r, false), v.Point(10));
}

std::unique_ptr<TDxfChild> BuildSolid(TDxf& d, const TDxfRecord& r) {
    const TDxfValues v(d, r,
                       {{10}, {20}, {30, "0"}, {11}, {21}, {31, "0"}, {12}, {22}, {32, "0"}, {13, "65535"},
                        {23, "65534"}, {33, "65533"}, {62, "-1"}, {8, "0"}},
                       6);
    // The three defaults above serve as marks: if all of them are still there, the record is taken
    // to have no fourth corner, and the third is repeated to make a triangle.
    const bool four = v.Text(13) != "65535" || v.Text(23) != "65534" || v.Text(33) != "65533";
    TVec3 corners[4] = {v.Point(10), v.Point(11), v.Point(12), {}};
    corners[3] = four ? v.Point(13) : corners[2];
    return std::make_unique<TDxfSolid>(&d, ReadEntityCommon(d, v, r, false), corners, four ? 4 : 3);
}

std::unique_ptr<TDxfChild> Build3DFace(TDxf& d, const TDxfRecord& r) {
    const TDxfValues v(d, r,
                       {{10}, {20}, {30, "0"}, {11}, {21}, {31, "0"}, {12}, {22}, {32, "0"}, {13, "0"}, {23, "0"},
                        {33, "0"}, {70, "0"}, {62, "-1"}, {8, "0"}, {6}},
                       10);
    // A group that is present but blank is an error here.
    auto strict = [&](std::int32_t code) {
        if (v.Text(code).empty()) DxfRaiseError(kDxfParseError, &d);
        return v.Single(code);
    };
    TVec3 corners[4];
    // Corner i has its coordinates in groups 10 + i, 20 + i and 30 + i, so the third corner uses
    // 12, 22 and 32.
    for (int i = 0; i < 4; ++i) corners[i] = {strict(10 + i), strict(20 + i), strict(30 + i)};
    // The default of 0 looks the same as a corner really given at the origin, so the test asks
    // whether the groups were there at all.
    if (!v.Given(13) && !v.Given(23) && !v.Given(33)) corners[3] = corners[2];
    return std::make_unique<TDxf3DFace>(&d, ReadEntityCommon(d, v, r, false), corners, v.Int(70));
}

} // namespace

// Names must match exactly. Callers have to expect null, both for a kind not listed here and for a
// 3DFACE when the drawing has those switched off.
std::unique_ptr<TDxfChild> BuildGeometricEntity(TDxf& drawing, const std::string& kind, const TDxfRecord& record) {
    if (kind == "LINE") return BuildLine(drawing, record, false);
    if (kind == "XLINE") return BuildLine(drawing, record, true);
    if (kind == "CIRCLE") return BuildCircle(drawing, record);
    if (kind == "ARC") return BuildArc(drawing, record);
    if (kind == "ELLIPSE") return BuildEllipse(drawing, record);
    if (kind == "LWPOLYLINE") return BuildLwPolyline(drawing, record);
    if (kind == "POINT") return BuildPoint(drawing, record);
    if (kind == "SOLID") return BuildSolid(drawing, record);
    if (kind == "3DFACE") return drawing.Build3DFaces ? Build3DFace(drawing, record) : nullptr;
    return nullptr;
}

std::unique_ptr<TDxfPolyline> BuildPolyline(TDxf& d, const TDxfRecord& r) {
    const TDxfValues v(d, r,
                       {{70, "0"}, {40, "0"}, {41, "0"}, {71, "0"}, {72, "0"}, {73, "0"}, {74, "0"}, {75, "0"},
                        {62, "-1"}, {8, "0"}, {6}},
                       1);
    const TEntityCommon common = ReadEntityCommon(d, v, r, false);
    auto polyline = std::make_unique<TDxfPolyline>(&d, common.Visible, common.Layer);
    auto part = std::make_unique<TDxfPolypart>(&d, common);
    part->Flags = v.Int(70);
    part->StartWidth = v.Single(40);
    part->EndWidth = v.Single(41);
    for (int i = 0; i < 5; ++i) part->Values71To75[i] = v.Int(71 + i);
    // The polypart's constructor takes only visibility and layer from the common values, so colour
    // and line type must be copied here.
    part->Colour = common.Colour;
    part->Aci = common.Aci;
    part->LineType = common.LineType;
    // This must be the first child added, before any vertex, because Part looks only at the front.
    polyline->Add(std::move(part));
    return polyline;
}

std::unique_ptr<Vertex3fEntity> BuildVertex(TDxf& d, const TDxfRecord& r) {
    // Widths default to 0, which the polyline's drawing reads as "use the polyline's own width".
    const TDxfValues v(d, r, {{10}, {20}, {30, "0"}, {70, "0"}, {62, "-1"}, {8, "0"}, {40, "0"}, {41, "0"}}, 3);
    return std::make_unique<Vertex3fEntity>(&d, ReadEntityCommon(d, v, r, false), v.Point(10), v.Int(70),
                                            v.Single(40), v.Single(41));
}

std::unique_ptr<TDxfInsertBlock> BuildInsert(TDxf& d, const TDxfRecord& r) {
    const TDxfValues v(d, r,
                       {{5}, {2}, {10}, {20}, {30}, {41, "1"}, {42, "1"}, {43, "1"}, {50, "0"}, {70, "1"}, {71, "1"},
                        {44, "0"}, {45, "0"}, {8, "0"}, {66, "0"}, {62, "-1"}},
                       4);
    TEntityCommon common = ReadEntityCommon(d, v, r, false);
    auto insert = std::make_unique<TDxfInsertBlock>(&d, common);
    insert->Aci = common.Aci;
    insert->Colour = common.Colour;
    insert->Handle = v.Text(5).substr(0, 16);
    // Only the name is stored at this point; Resolve turns it into a block later.
    insert->BlockName = v.Text(2);
    insert->Position = v.Point(10);
    insert->ScaleXYZ = {v.Single(41), v.Single(42), v.Single(43)};
    // Whole degrees: 450 becomes 90 and -90 becomes 270, while 360 stays as it is.
    std::int32_t rotation = DxfRound(v.Real(50));
    if (rotation > 360) rotation %= 360;
    if (rotation < 0) rotation += 360;
    insert->Rotation = rotation;
    // Columns and rows are kept as read, even 0 or huge values; CopyColumns and CopyRows limit
    // them on use.
    insert->Columns = v.Int(70);
    insert->Rows = v.Int(71);
    insert->ColumnSpacing = v.Single(44);
    insert->RowSpacing = v.Single(45);
    insert->AttributesFollow = v.Int(66) != 0;
    return insert;
}

} // namespace kq::dxf

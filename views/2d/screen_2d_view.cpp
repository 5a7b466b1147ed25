/*
 * Works out where things lie on a 2D screen: one half keeps the view rectangle and its conversion
 * factors consistent, the other turns shapes into lists of points. Size, scale and the left and
 * top edges are the basic values, and Recompute derives the rest from them after a change of size
 * or scale. The point routines take the view to choose a step that suits the shape's size in
 * pixels, then refill the caller's vector. Round shapes mix exact sines for their ends with
 * whole-degree tables for the points between, wherever the step is in degrees and the ends are
 * not.
 */
#include "views/2d/screen_2d_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "views/gl/anim_globals.h"
#include "kernel/services/anim_util.h"

namespace kq {

namespace {


// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int RoundInt(double value) {
    return static_cast<int>(std::lround(value));
}

// The table entry of a whole degree, wrapped into the tables' range.
float SinDeg(int degree) {
    // The % operator keeps the sign of a negative operand, hence the second wrap: -30 becomes 330,
    // and 390 becomes 30.
    return gSinTable[((degree % 360) + 360) % 360];
}
float CosDeg(int degree) {
    return gCosTable[((degree % 360) + 360) % 360];
}

// Rescales one axis about Anchor: Start keeps Anchor at the same place in the window.
void ZoomAxis(float& start, float oldExtent, float newExtent, float anchor) {
    // Moves Start by the anchor's share of the change in extent. With start 0, extents 100 and 50
    // and anchor 25, the share is 0.25 and Start becomes 12.5, so the anchor is still a quarter of
    // the way across.
    start += (oldExtent - newExtent) * ((anchor - start) / oldExtent);
    // Then moves the view's centre 4% of the way to the anchor, so repeated zooming draws that
    // point towards the middle. In the same example Start goes from 12.5 to 12.
    start += (anchor - start - newExtent * 0.5f) * 0.04f;
}

} // namespace

// Needs a positive Scale and sides of at least 1, since it divides by all of them. A Width of 800
// at Scale 2 gives ViewWidth 400, 0.5 units per pixel and 2 pixels per unit.
void TView2D::Recompute() {
    ViewWidth = Width / Scale;
    ViewRight = ViewLeft + ViewWidth;
    ViewHeight = Height / Scale;
    ViewBottom = ViewTop + ViewHeight;
    UnitsPerPixelX = ViewWidth / Width;
    UnitsPerPixelY = ViewHeight / Height;
    PixelsPerUnitX = Width / ViewWidth;
    PixelsPerUnitY = Height / ViewHeight;
}

void TView2D::SetSize(std::uint16_t width, std::uint16_t height) {
    // A minimized window can report a side of 0, which would make the factors in Recompute divide
    // zero by zero.
    Width = std::max<std::uint16_t>(width, 1);
    Height = std::max<std::uint16_t>(height, 1);
    Recompute();
}

void TView2D::SetArcQuality(float quality) {
    // Written as a negated range test so that NaN, for which each comparison is false, is refused
    // too.
    if (!(quality >= 0 && quality <= 1)) {
        char text[120];
        std::snprintf(text, sizeof text,
                      "Invalid Arc quality (%f), must be a floating point value between 0 and 1.", quality);
        throw EOGLScreen2D(text);
    }
    // A larger base means larger steps and fewer segments: quality 1 gives 360, 0.5 gives 1460 and
    // 0 gives 2560.
    ArcBase = static_cast<float>(RoundInt((1 - quality) * 2200.0) + 360);
    ArcBaseRadians = static_cast<float>(ArcBase / 180.0 * std::numbers::pi);
}

void TView2D::Pan(std::int16_t dx, std::int16_t dy) {
    // Pixels become units by dividing by Scale: 10 pixels at Scale 2 move the view 5 units. Both
    // edges shift alike, so the extents and factors stay valid without Recompute.
    ViewLeft += dx / Scale;
    ViewRight += dx / Scale;
    ViewTop += dy / Scale;
    ViewBottom += dy / Scale;
}

void TView2D::ZoomAt(float step, float x, float y) {
    // Below scale 1 the step shrinks with the scale, so that zooming out slows down as it nears
    // zero: at 0.5 a step of 0.1 leads to 0.55.
    if (Scale < 1) step *= Scale;
    const float scale = Scale + step;
    // Refuses NaN and out-of-range results, and also a step too small to change the float.
    if (!(scale > 0 && scale < kMaxScale2D) || scale == Scale) return;
    // Has to come before Recompute, because it needs the old ViewWidth next to the new one.
    ZoomAxis(ViewLeft, ViewWidth, Width / scale, x);
    ZoomAxis(ViewTop, ViewHeight, Height / scale, y);
    Scale = scale;
    Recompute();
}

void TView2D::SetScale(float scale) {
    if (!(scale > 0 && scale < kMaxScale2D) || scale == Scale) return;
    // Gives half of the change to each side, which holds the centre: 800 pixels going from scale 1
    // to 2 shrink from 800 to 400 units, and the left edge moves by 200.
    ViewLeft += (ViewWidth - Width / scale) / 2;
    ViewTop += (ViewHeight - Height / scale) / 2;
    Scale = scale;
    Recompute();
}

void TView2D::SetViewX(float x) {
    ViewLeft = x;
    ViewRight = x + ViewWidth;
}

void TView2D::SetViewY(float y) {
    ViewTop = y;
    ViewBottom = y + ViewHeight;
}

std::int32_t TView2D::UnitToWindowX(float x) const {
    return RoundInt((x - ViewLeft) * PixelsPerUnitX);
}

std::int32_t TView2D::UnitToWindowY(float y) const {
    return RoundInt((y - ViewTop) * PixelsPerUnitY);
}

int TView2D::DegreeStep(float radius) const {
    const double pixels = std::fabs(radius) * PixelsPerUnitX;
    // The cap of 1e6 keeps a tiny radius from overflowing the conversion to int. At base 360 a
    // radius of 20 pixels gives 18 degrees.
    const int n = pixels > 0 ? RoundInt(std::min(ArcBase / pixels, 1e6)) : 45;
    // A quotient that rounds to 0, such as 360 / 800, selects one-degree steps for very large
    // shapes; results from 1 to 4 are raised to 5 below.
    if (n <= 0) return 1;
    if (n > 45) return 45;
    return n < 5 ? 5 : n;
}

float TView2D::RadianStep(float radius) const {
    const double pixels = std::fabs(radius) * PixelsPerUnitX;
    if (pixels <= 0) return 0.017453292f;
    // At the base of 2 pi, 100 pixels would give 0.063 and is raised to pi/32, and 4 pixels would
    // give 1.57 and is lowered to pi/4. The lower bound holds a full turn to about 65 points.
    return static_cast<float>(std::clamp(ArcBaseRadians / pixels, std::numbers::pi / 32, std::numbers::pi / 4));
}

void ArcPoints(const TView2D& view, double x, double y, double radius, double start, double sweep,
               std::vector<Vertex2f>& points) {
    points.clear();
    // An infinite sweep would turn into NaN in fmod, so it is dropped here together with NaN
    // itself.
    if (radius == 0 || sweep == 0 || !std::isfinite(sweep)) return;
    // -90 becomes 270, and so does -450; -360 becomes a full turn.
    if (sweep < 0) sweep = std::fmod(sweep, 360.0) + 360.0;
    sweep = std::min(sweep, 360.0); // many turns draw one turn
    const double step = view.RadianStep(static_cast<float>(radius));
    const double from = start * std::numbers::pi / 180, to = (start + sweep) * std::numbers::pi / 180;
    // Y grows downwards, so the cosine is subtracted: angle 0 is straight above the centre and 90
    // degrees is to its right.
    auto at = [&](double a) {
        return Vertex2f{static_cast<float>(x + radius * std::sin(a)),
                        static_cast<float>(y - radius * std::cos(a))};
    };
    // Stops short of the end angle, which is then added exactly, so the arc ends where it should
    // even when the step does not divide the sweep.
    for (double a = from; a < to; a += step)
        points.push_back(at(a));
    points.push_back(at(to));
}

void EllipsePoints(const TView2D& view, float x, float y, float rx, float ry, std::vector<Vertex2f>& points) {
    points.clear();
    if (rx == 0 || ry == 0) return;
    const int step = view.DegreeStep(std::max(std::fabs(rx), std::fabs(ry)));
    // The first point, (x, y + ry), is not repeated at the end. A step that does not divide 360
    // leaves a shorter last segment: step 7 ends at 357.
    for (int k = 0; k < 360; k += step)
        points.push_back({x + rx * SinDeg(k), y + ry * CosDeg(k)});
}

void QuarterArcPoints(const TView2D& view, float x1, float y1, float x2, float y2, std::vector<Vertex2f>& points) {
    points.clear();
    const double dx = x2 - x1, dy = y2 - y1, distance = std::hypot(dx, dy);
    // The chord of a quarter circle is the radius times the square root of 2. From (0, 0) to (10,
    // 0) the radius is 7.07.
    const double r = distance / std::sqrt(2.0);
    if (r == 0) return;
    const double phi = std::atan2(dx / distance, dy / distance) * 180 / std::numbers::pi;
    auto onCircle = [&](double cx, double cy, double degrees) {
        const double a = degrees * std::numbers::pi / 180;
        return Vertex2f{static_cast<float>(cx + r * std::sin(a)), static_cast<float>(cy + r * std::cos(a))};
    };
    // Steps from P1 at 45 degrees to the chord to find the centre: phi is 90 in that example, and
    // the centre is (5, 5). P2 then lies at phi + 45 and P1 at phi + 135.
    const Vertex2f centre = onCircle(x1, y1, phi - 45);
    points.push_back(onCircle(centre.X, centre.Y, phi + 45));
    const int base = static_cast<int>(std::trunc(phi)), step = view.DegreeStep(static_cast<float>(r));
    // Whole degrees from the tables. Starting at 46 and stopping before 134 keeps them between the
    // two exact ends, whichever way phi was truncated.
    for (int k = base + 46; k < base + 134; k += step)
        points.push_back(
            {centre.X + static_cast<float>(r) * SinDeg(k), centre.Y + static_cast<float>(r) * CosDeg(k)});
    points.push_back(onCircle(centre.X, centre.Y, phi + 135));
}

double LimitCornerRadius(double w, double h, double radius) {
    // A box of 10 by 6 with radius 5 gets 3, so opposite corners meet without crossing. A negative
    // radius counts by its size.
    return std::min(std::fabs(radius), std::min(std::fabs(w), std::fabs(h)) / 2);
}

void RoundedRectanglePoints(const TView2D& view, double x, double y, double w, double h, double radius,
                            std::vector<Vertex2f>& points) {
    points.clear();
    const double r = LimitCornerRadius(w, h, radius);
    // Without a radius each quarter would pile several equal points on its corner, so the plain
    // corners are returned.
    if (r == 0) {
        points.insert(points.end(), {{float(x), float(y)},
                                     {float(x + w), float(y)},
                                     {float(x + w), float(y + h)},
                                     {float(x), float(y + h)}});
        return;
    }
    // The order follows the angles: in quarter 0 sine and cosine are both positive, which points
    // to the corner at (x + w, y + h).
    const Vertex2f centres[4] = {{float(x + w - r), float(y + h - r)},
                                 {float(x + w - r), float(y + r)},
                                 {float(x + r), float(y + r)},
                                 {float(x + r), float(y + h - r)}};
    const int step = view.DegreeStep(static_cast<float>(r));
    for (int quarter = 0; quarter < 4; ++quarter) {
        const Vertex2f c = centres[quarter];
        for (int k = quarter * 90; k < quarter * 90 + 90; k += step)
            points.push_back({c.X + float(r) * SinDeg(k), c.Y + float(r) * CosDeg(k)});
        // Closes the quarter at exactly 90 degrees, as the step may not divide it. At one-degree
        // steps a quarter has 91 points, the figure kRimCapacity is built on.
        points.push_back(
            {c.X + float(r) * SinDeg(quarter * 90 + 90), c.Y + float(r) * CosDeg(quarter * 90 + 90)});
    }
}

bool ArrowHead(const TLine2D& line, double headLength, double headWidth, double headPosition,
               TArrowHead& head) {
    const double dx = line.X2 - line.X1, dy = line.Y2 - line.Y1, length = std::hypot(dx, dy);
    if (length == 0 || !std::isfinite(length)) return false;
    // The slope in whole degrees from the horizontal; a vertical line is set to 90 to avoid
    // dividing by zero.
    const int o = dx == 0 ? 90 : RoundInt(std::atan(std::fabs(dy) / std::fabs(dx)) * 180 / std::numbers::pi);
    // Turns the slope into a heading whose sine runs along X and whose cosine runs along Y: a line
    // to the right gives 90, one straight down gives 0.
    const int u = dx >= 0 ? (dy >= 0 ? 90 - o : 90 + o) : (dy >= 0 ? 270 + o : 270 - o);
    // Half the opening angle of the head. Length 4 and width 6 give 37 degrees and a side of 5, so
    // a line from (0, 0) to (10, 0) gets wings near (6, 3) and (6, -3).
    const int h = RoundInt(std::atan2(headWidth / 2, headLength) * 180 / std::numbers::pi);
    const double side = std::hypot(headWidth / 2, headLength);
    if (headPosition >= 100) {
        head.Tip = {float(line.X2), float(line.Y2)};
    } else {
        // At position 0 the back of the head sits on the line's start. With length 10, head 4 and
        // position 50 the tip is 7 units along.
        const double along = headLength + (length - headLength) * std::max(headPosition, 0.0) / 100;
        head.Tip = {float(line.X1 + dx / length * along), float(line.Y1 + dy / length * along)};
    }
    head.Left = {float(head.Tip.X - side * SinDeg(u + h)), float(head.Tip.Y - side * CosDeg(u + h))};
    head.Right = {float(head.Tip.X - side * SinDeg(u - h)), float(head.Tip.Y - side * CosDeg(u - h))};
    return true;
}

bool GridIsSolid(const TView2D& view, float spacing) {
    return !(spacing * view.PixelsPerUnitX >= 2 || spacing * view.PixelsPerUnitY >= 2);
}

std::vector<Vertex2f> GridLines(const TView2D& view, float spacing) {
    std::vector<Vertex2f> lines;
    // A spacing of zero or less would keep the loops from ending, and the solid test limits the
    // number of lines to about one for every two pixels.
    if (!(spacing > 0) || GridIsSolid(view, spacing)) return lines;
    auto first = [spacing](float edge) {
        const float n = edge / spacing;
        // Both branches go to the grid line at or before the edge: with spacing 10, 25 gives 20
        // and -25 gives -30.
        return (edge >= 0 ? std::trunc(n) : std::floor(n)) * spacing;
    };
    for (float x = first(view.ViewLeft); x < view.ViewRight; x += spacing) {
        lines.push_back({x, view.ViewTop});
        lines.push_back({x, view.ViewBottom});
    }
    for (float y = first(view.ViewTop); y < view.ViewBottom; y += spacing) {
        lines.push_back({view.ViewLeft, y});
        lines.push_back({view.ViewRight, y});
    }
    return lines;
}

bool RectangleInView(const TView2D& view, const Matrix4d& m, float w, float h) {
    const Rect4f viewRect{view.ViewLeft, view.ViewTop, view.ViewWidth, view.ViewHeight};
    // Exact comparison is enough, because translations leave these entries at precisely 1 and 0;
    // anything else takes the longer route below.
    const bool translationOnly = m.M[0][0] == 1 && m.M[1][1] == 1 && m.M[0][1] == 0 && m.M[1][0] == 0;
    if (translationOnly) return RectanglesOverlap(Rect4f{float(m.M[3][0]), float(m.M[3][1]), w, h}, viewRect);
    Vertex2f quad[5];
    const float xs[4] = {0, w, w, 0}, ys[4] = {0, 0, h, h};
    for (int i = 0; i < 4; ++i)
        quad[i] = {float(m.M[0][0] * xs[i] + m.M[1][0] * ys[i] + m.M[3][0]),
                   float(m.M[0][1] * xs[i] + m.M[1][1] * ys[i] + m.M[3][1])};
    // Repeats the first corner so that the edge loop can read i + 1 without wrapping.
    quad[4] = quad[0];
    auto all = [&](auto beyond) { return std::all_of(quad, quad + 4, beyond); };
    // Cheap rejection: when all four corners lie beyond the same edge of the view, nothing can
    // overlap.
    if (all([&](const Vertex2f& p) { return p.X < view.ViewLeft; }) ||
        all([&](const Vertex2f& p) { return p.X > view.ViewRight; }) ||
        all([&](const Vertex2f& p) { return p.Y < view.ViewTop; }) ||
        all([&](const Vertex2f& p) { return p.Y > view.ViewBottom; }))
        return false;
    if (std::any_of(quad, quad + 4, [&](const Vertex2f& p) { return PointInRect(viewRect, p.X, p.Y); }))
        return true;
    const Vertex2f corners[4] = {{view.ViewLeft, view.ViewTop},
                                 {view.ViewRight, view.ViewTop},
                                 {view.ViewRight, view.ViewBottom},
                                 {view.ViewLeft, view.ViewBottom}};
    // Catches a rectangle that surrounds the whole view, with none of its own corners inside.
    for (const Vertex2f& c : corners)
        if (PointInPolygon(quad, 4, c.X, c.Y)) return true;
    // Catches a long bar that crosses the view while neither shape has a corner in the other.
    for (int i = 0; i < 4; ++i)
        if (SegmentIntersectsRect({quad[i].X, quad[i].Y, quad[i + 1].X, quad[i + 1].Y}, viewRect))
            return true;
    return false;
}

Vector3f OverlayColor(const Vector3f& background) {
    // Middle grey is its own inverse, so text in that colour would vanish into the background.
    if (background.X == 0.5f && background.Y == 0.5f && background.Z == 0.5f) return {1, 1, 1};
    return {1 - background.X, 1 - background.Y, 1 - background.Z};
}

} // namespace kq

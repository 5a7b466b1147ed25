/*
 * Draws lines, filled polygons and arcs into a picture of palette indexes held in memory, and
 * turns the indexes into 32-bit pixels when the result is copied out. Drawing coordinates pass
 * through TransformPoint to become pixels; the draw methods then clip to the picture and end in
 * Set, which writes the index and, if a mask is held, marks the pixel as drawn. Open has to
 * succeed before anything is drawn, because it sizes the buffers that Set writes without checking.
 * A line type's Phase is shared between calls, so a dash pattern runs on from one segment to the
 * next.
 */
#include "dxflib/paint_device.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "importers/dxf/dxf_styles.h"
#include "importers/dxf/dxf_vocabulary.h"

namespace kq::kelvacad {

namespace {

// The largest picture side: a larger request is refused rather than allocated.
constexpr std::int32_t kMaxSide = 16384;

std::int32_t Nearest(double value) { return dxf::DxfRound(value); }

// Runs Plot(x, y) for every pixel whose centre lies inside the polygon (even-odd), clipped to the
// picture.
template <class Plot>
void ScanPolygon(const std::vector<std::pair<double, double>>& points, std::int32_t width, std::int32_t height, Plot plot) {
    if (points.size() < 3) return;
    // The row range is rounded outwards, so it may include a row whose centre the polygon misses;
    // such a row finds no crossings. Clamping rows here and columns below lets callers plot with
    // Set directly.
    double top = points[0].second, bottom = top;
    for (const auto& p : points) top = std::min(top, p.second), bottom = std::max(bottom, p.second);
    const auto firstRow = static_cast<std::int32_t>(std::max(0.0, std::floor(top)));
    const auto lastRow = static_cast<std::int32_t>(std::min<double>(height - 1, std::ceil(bottom)));
    std::vector<double> crossings;
    for (std::int32_t row = firstRow; row <= lastRow; ++row) {
        const double y = row + 0.5;
        crossings.clear();
        for (std::size_t i = 0; i < points.size(); ++i) {
            const auto& a = points[i];
            const auto& b = points[(i + 1) % points.size()];
            // An edge counts when exactly one of its ends is at or above the scan line. A vertex
            // lying on the line is therefore not counted twice, the crossings stay even in number,
            // and horizontal edges drop out before the division by their zero height.
            if ((a.second <= y) == (b.second <= y)) continue;
            crossings.push_back(a.first + (y - a.second) * (b.first - a.first) / (b.second - a.second));
        }
        std::sort(crossings.begin(), crossings.end());
        // Sorted crossings pair up as entry and exit. Pixel x is covered when x + 0.5 lies between
        // them: crossings at 2.0 and 5.0 give ceil(1.5) = 2 to floor(4.5) = 4, so pixels 2, 3 and
        // 4.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
            const auto x0 = static_cast<std::int32_t>(std::max(0.0, std::ceil(crossings[i] - 0.5)));
            const auto x1 = static_cast<std::int32_t>(std::min<double>(width - 1, std::floor(crossings[i + 1] - 0.5)));
            for (std::int32_t x = x0; x <= x1; ++x) plot(x, row);
        }
    }
}

// Clips the segment P + t (Q - P), t in [0, 1], to the rectangle [lo, hi]²; false when nothing is left.
bool ClipSegment(double px, double py, double dx, double dy, double xlo, double xhi, double ylo, double yhi, double& t0,
                 double& t1) {
    t0 = 0, t1 = 1;
    // Each side of the rectangle gives one limit on t: a negative p means the segment enters
    // across that side and may raise t0, a positive p means it leaves and may lower t1.
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {px - xlo, xhi - px, py - ylo, yhi - py};
    for (int i = 0; i < 4; ++i) {
        // The segment runs parallel to this side, so there is no crossing to compute; it is either
        // wholly outside or not limited by this side.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    return t0 <= t1;
}

} // namespace

TDxfPaintDevice::TDxfPaintDevice(std::int32_t width, std::int32_t height, std::int32_t xOffset, std::int32_t yOffset,
                                 float zoom, std::uint8_t background, std::uint8_t mode)
    : Width_(width), Height_(height), XOffset_(xOffset), YOffset_(yOffset), Zoom_(zoom), Background_(background),
      Mode_(mode), LayoutSize_(std::min(width, height) - 1) {}

std::int32_t TDxfPaintDevice::Open() {
    // The sides are checked before anything is allocated, which bounds the buffer at 16384 x 16384
    // entries; the mask doubles that.
    if (Width_ <= 0 || Height_ <= 0 || Width_ > kMaxSide || Height_ > kMaxSide) return dxf::kDxfNoDibSection;
    Bits_.assign(static_cast<std::size_t>(Width_) * Height_, 0);
    if (HasMask()) {
        Mask_.assign(Bits_.size(), 0);
        // With a mask the caller's background is replaced. Index 7 under the swap and index 0
        // without it both come out of PaletteColour as colour number 0.
        Background_ = (Mode_ & kPaintSwapBlackWhite) ? 7 : 0;
    }
    Clear(Background_);
    return dxf::kDxfOk;
}

void TDxfPaintDevice::Clear(std::uint8_t index) {
    std::fill(Bits_.begin(), Bits_.end(), index);
    // Without a mask this fills an empty range and does nothing; with one, earlier drawing no
    // longer counts as drawn.
    std::fill(Mask_.begin(), Mask_.end(), 0);
}

TPixel TDxfPaintDevice::TransformPoint(const TPaintScales& scales, float x, float y) const {
    if (Transform.Active) {
        // The order is scale, rotate, then shift; another order would move the result. With Sx 2,
        // cosine 0, sine 1 and Tx 10, the point (3, 0) becomes (6, 0), then (0, 6), then (10, 6 +
        // Ty).
        x *= Transform.Sx, y *= Transform.Sy;
        const float c = dxf::DxfCosDeg(Transform.Rotation), s = dxf::DxfSinDeg(Transform.Rotation);
        const float rx = x * c - y * s, ry = x * s + y * c;
        x = rx + Transform.Tx, y = ry + Transform.Ty;
    }
    // Rounding comes before the whole-pixel offsets are added, so panning shifts the picture
    // without changing how its points round.
    return {Nearest(static_cast<double>(x) * scales.Sx) + XOffset_ - scales.Ox,
            Nearest(static_cast<double>(y) * scales.Sy) + YOffset_ - scales.Oy};
}

std::int32_t TDxfPaintDevice::ScaleX(const TPaintScales& scales, double length) const {
    // A length takes the scales but neither the rotation nor the offsets, and a negative scale
    // makes it negative.
    return Nearest(length * (Transform.Active ? Transform.Sx : 1) * scales.Sx);
}

std::int32_t TDxfPaintDevice::ScaleY(const TPaintScales& scales, double length) const {
    return Nearest(length * (Transform.Active ? Transform.Sy : 1) * scales.Sy);
}

// There is no bounds check: the caller must have clipped x and y to the picture. PlotPixel is the
// checked way in.
void TDxfPaintDevice::Set(std::int32_t x, std::int32_t y, std::uint8_t index) {
    const std::size_t at = static_cast<std::size_t>(y) * Width_ + x;
    Bits_[at] = index;
    if (!Mask_.empty()) Mask_[at] = 1;
}

void TDxfPaintDevice::PlotPixel(std::int32_t x, std::int32_t y, std::uint8_t index) {
    if (x >= 0 && x < Width_ && y >= 0 && y < Height_) Set(x, y, index);
}

void TDxfPaintDevice::DrawLine(TPixel from, TPixel to, std::uint8_t index, std::int32_t startWidth,
                               std::int32_t endWidth, dxf::TDxfLineType* lineType) {
    // A pattern takes precedence, and the widths are then ignored. Widths of 0 and 1 both mean a
    // thin line.
    if (lineType && !lineType->Pattern.empty())
        DrawPatternedLine(from, to, *lineType, index);
    else if (startWidth > 1 || endWidth > 1)
        DrawWideLine(from, to, startWidth, endWidth, index);
    else
        DrawThinLine(from, to, index);
}

void TDxfPaintDevice::DrawThinLine(TPixel from, TPixel to, std::uint8_t index) {
    // The ends are widened to 64 bits because the difference of two far-apart 32-bit coordinates
    // can overflow 32 bits.
    const std::int64_t x1 = from.X, y1 = from.Y, x2 = to.X, y2 = to.Y;
    auto clip = [](std::int64_t a, std::int64_t b, std::int64_t size, std::int64_t& lo, std::int64_t& hi) {
        lo = std::min(a, b), hi = std::max(a, b);
        if (hi < 0 || lo >= size) return false;
        lo = std::max<std::int64_t>(lo, 0);
        hi = std::min<std::int64_t>(hi, size - 1);
        return true;
    };
    std::int64_t lo = 0, hi = 0;
    if (x1 == x2) {
        if (x1 < 0 || x1 >= Width_ || !clip(y1, y2, Height_, lo, hi)) return;
        // The larger end is left out whichever way the line runs: from 2 to 5 and from 5 to 2 both
        // set 2, 3 and 4. A line of no length sets nothing.
        for (std::int64_t y = lo; y < hi; ++y) Set(static_cast<std::int32_t>(x1), static_cast<std::int32_t>(y), index);
        return;
    }
    if (y1 == y2) {
        if (y1 < 0 || y1 >= Height_ || !clip(x1, x2, Width_, lo, hi)) return;
        for (std::int64_t x = lo; x < hi; ++x) Set(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y1), index);
        return;
    }
    const double dx = static_cast<double>(x2 - x1), dy = static_cast<double>(y2 - y1);
    double t0 = 0, t1 = 1;
    // Clipping bounds the loop, so a line reaching far outside costs no more than its visible
    // part. The rectangle is a pixel larger than the picture on purpose; the test inside the loop
    // decides the edges.
    if (!ClipSegment(static_cast<double>(x1), static_cast<double>(y1), dx, dy, -1, Width_, -1, Height_, t0, t1)) return;
    // There is one step per pixel along the longer axis: (0, 0) to (6, 3) gives n = 6 and steps of
    // 1 and 0.5. Positions are computed from i rather than summed, so a clipped line falls on the
    // same pixels as an unclipped one.
    const double n = std::max(std::fabs(dx), std::fabs(dy));
    const double stepX = dx / n, stepY = dy / n;
    const auto first = static_cast<std::int64_t>(std::floor(t0 * n)), last = static_cast<std::int64_t>(std::ceil(t1 * n));
    for (std::int64_t i = first; i <= last; ++i) {
        const std::int64_t x = std::llround(static_cast<double>(x1) + stepX * static_cast<double>(i));
        const std::int64_t y = std::llround(static_cast<double>(y1) + stepY * static_cast<double>(i));
        if (x >= 0 && x < Width_ - 1 && y >= 0 && y < Height_ - 1)
            Set(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), index);
    }
}

void TDxfPaintDevice::DrawWideLine(TPixel from, TPixel to, std::int32_t startWidth, std::int32_t endWidth,
                                   std::uint8_t index) {
    double dx = static_cast<double>(to.X) - from.X, dy = static_cast<double>(to.Y) - from.Y;
    const double longer = std::max(std::fabs(dx), std::fabs(dy));
    // A line of no length gets a direction of its own, which avoids dividing by zero.
    if (longer == 0) dx = 1, dy = 0;
    else dx /= longer, dy /= longer;
    // Integer division: widths 4 and 5 both give a half width of 2. From (0, 0) to (10, 0) the
    // quad then spans y from -2 to 2. As the direction is divided by its longer component and not
    // by its length, a diagonal line comes out thicker, about 5.7 pixels across for the same
    // width.
    const double hs = startWidth / 2, he = endWidth / 2;
    const double sx = std::nearbyint(dy * hs), sy = std::nearbyint(dx * hs);
    const double ex = std::nearbyint(dy * he), ey = std::nearbyint(dx * he);
    const double x1 = from.X, y1 = from.Y, x2 = to.X, y2 = to.Y;
    const std::vector<std::pair<double, double>> quad = {{x1 + sx, y1 - sy}, {x1 - sx, y1 + sy}, {x2 - ex, y2 + ey}, {x2 + ex, y2 - ey}};
    ScanPolygon(quad, Width_, Height_, [&](std::int32_t x, std::int32_t y) { Set(x, y, index); });
}

void TDxfPaintDevice::DrawPatternedLine(TPixel from, TPixel to, dxf::TDxfLineType& lineType, std::uint8_t index) {
    const double dx = static_cast<double>(to.X) - from.X, dy = static_cast<double>(to.Y) - from.Y;
    const double length = std::hypot(dx, dy);
    // Leaves Phase as it was, and keeps the divisions by the length and the remainders by
    // PatternLength below from meeting zero.
    if (length == 0 || lineType.PatternLength <= 0) return;
    // (ux, uy) points along the line and (nx, ny) is the same vector turned a quarter, pointing
    // across it.
    const double ux = dx / length, uy = dy / length, nx = -uy, ny = ux;
    const std::int32_t stripHeight = dxf::TDxfLineType::kPatternHeight;
    // The strip's middle row (19) runs along the line itself.
    const double centreRow = stripHeight / 2.0 - 0.5;
    // Only the rows of the strip that hold anything need to be covered.
    std::int32_t firstRow = stripHeight, lastRow = -1;
    for (std::int32_t row = 0; row < stripHeight; ++row)
        for (std::int32_t column = 0; column < lineType.PatternLength; ++column)
            if (lineType.Pattern[static_cast<std::size_t>(row) * lineType.PatternLength + column]) {
                firstRow = std::min(firstRow, row), lastRow = std::max(lastRow, row);
                break;
            }
    if (lastRow < 0) {
        // Nothing in the strip is set, but the phase still advances by the line's length so that
        // later segments stay in step.
        lineType.Phase = std::fmod(lineType.Phase + length, static_cast<double>(lineType.PatternLength));
        return;
    }
    // Row r covers the offsets [r - centreRow, r + 1 - centreRow) across the line; the quad runs
    // through the pixel centres.
    const double near = firstRow - centreRow, far = lastRow + 1 - centreRow;
    const double x1 = from.X + 0.5, y1 = from.Y + 0.5, x2 = to.X + 0.5, y2 = to.Y + 0.5;
    const std::vector<std::pair<double, double>> quad = {{x1 + nx * near, y1 + ny * near}, {x2 + nx * near, y2 + ny * near},
                                                         {x2 + nx * far, y2 + ny * far}, {x1 + nx * far, y1 + ny * far}};
    // The starting phase is fixed for the whole line; Phase itself moves on after the scan. It
    // must not be negative, or the column below would index before the strip.
    const double phase = lineType.Phase;
    const std::int32_t stripLength = lineType.PatternLength;
    ScanPolygon(quad, Width_, Height_, [&](std::int32_t x, std::int32_t y) {
        // The pixel centre is projected onto the line to find its place in the strip. With phase 7
        // and a strip of 12 columns, a pixel 6.5 along the line reads column 13 % 12 = 1; after a
        // line of length 10 the phase is 17 mod 12 = 5.
        const double px = x + 0.5 - x1, py = y + 0.5 - y1;
        const double along = px * ux + py * uy;
        const auto across = static_cast<std::int32_t>(std::floor(px * nx + py * ny + centreRow));
        if (along < 0 || along > length || across < 0 || across >= dxf::TDxfLineType::kPatternHeight) return;
        const auto column = static_cast<std::int64_t>(std::floor(phase + along)) % stripLength;
        if (lineType.Pattern[static_cast<std::size_t>(across) * stripLength + static_cast<std::size_t>(column)]) Set(x, y, index);
    });
    lineType.Phase = std::fmod(phase + length, static_cast<double>(stripLength));
}

void TDxfPaintDevice::FillPolygon(const std::vector<TPixel>& points, std::uint8_t index) {
    std::vector<std::pair<double, double>> polygon;
    for (const TPixel& p : points) polygon.emplace_back(p.X, p.Y);
    // The scan covers pixel centres inside the outline, so the square (0, 0) to (4, 4) fills 0 to
    // 3 both ways. The outline adds column 4 and row 4, and plotting the vertices adds the corner
    // (4, 4), which thin lines leave out. With fewer than three points just the outline and
    // vertices are drawn.
    ScanPolygon(polygon, Width_, Height_, [&](std::int32_t x, std::int32_t y) { Set(x, y, index); });
    for (std::size_t i = 0; i < points.size(); ++i) {
        DrawThinLine(points[i], points[(i + 1) % points.size()], index);
        PlotPixel(points[i].X, points[i].Y, index);
    }
}

void TDxfPaintDevice::DrawBulgeArc(TPixel from, TPixel to, double bulge, std::uint8_t index,
                                   dxf::TDxfLineType* lineType) {
    // Worked out with y upwards, so that a positive bulge turns counter-clockwise in the drawing.
    const double px = from.X, py = -static_cast<double>(from.Y), qx = to.X, qy = -static_cast<double>(to.Y);
    const double cx = qx - px, cy = qy - py;
    const double chord = std::hypot(cx, cy);
    // A zero chord or bulge would divide by zero below, so nothing is drawn; a straight segment
    // has to go through DrawLine.
    if (chord == 0 || bulge == 0 || !std::isfinite(bulge)) return;
    const double half = chord / 2;
    // The bulge is the tangent of a quarter of the arc's angle. Chord 10 with bulge 1 gives radius
    // 5 and distance 0, a half circle centred on the chord. With bulge 2 the radius is 6.25 and
    // the distance -3.75, which puts the centre on the other side. A negative bulge makes the
    // radius negative, hence the fabs below.
    const double radius = half / std::sin(2 * std::atan(bulge));
    const double distance = radius - bulge * half;
    const double mx = px + std::trunc(cx / 2), my = py + std::trunc(cy / 2);
    const double centreX = mx - cy / chord * distance, centreY = my + cx / chord * distance;
    const double r = std::fabs(radius);
    std::int32_t start = Nearest(std::atan2(py - centreY, px - centreX) * 180 / std::numbers::pi);
    std::int32_t end = Nearest(std::atan2(qy - centreY, qx - centreX) * 180 / std::numbers::pi);
    if (start == end) return;
    const std::int32_t step = bulge > 0 ? 1 : -1;
    // Unwraps the end angle so that it lies ahead in the direction of travel; the loop stops on
    // equality and relies on this. Counter-clockwise from 170 to -170 becomes 170 to 190.
    if (bulge > 0 && end < start) end += 360;
    if (bulge < 0 && end > start) end -= 360;
    TPixel previous = from;
    for (std::int32_t degree = start + step; degree != end; degree += step) {
        const double a = degree * std::numbers::pi / 180;
        const TPixel next{Nearest(centreX + r * std::cos(a)), Nearest(-(centreY + r * std::sin(a)))};
        // One chord per degree. Passing the line type on lets its phase continue from chord to
        // chord, so dashes flow along the arc.
        DrawLine(previous, next, index, 0, 0, lineType);
        previous = next;
    }
    // The last chord goes to the given end point itself, so rounding of the angles and centre
    // leaves no gap to the next segment.
    DrawLine(previous, to, index, 0, 0, lineType);
}

std::uint32_t TDxfPaintDevice::PaletteColour(std::uint8_t index) const {
    std::int32_t number = index;
    if (Mode_ & kPaintSwapBlackWhite) number = number == 0 ? 7 : number == 7 ? 0 : number;
    // A negative result from the colour lookup is replaced by 0, black.
    return static_cast<std::uint32_t>(std::max(dxf::DxfAciToRgb(number), 0));
}

void TDxfPaintDevice::CopyTo(TCanvas* target, TCanvas* mask, std::int32_t destX, std::int32_t destY,
                             std::int32_t copyWidth, std::int32_t copyHeight) const {
    if (!target || !target->Pixels) return;
    // Copying starts at the picture's top-left corner and takes no more than the picture holds; a
    // negative size copies nothing.
    const std::int32_t w = std::min(copyWidth, Width_), h = std::min(copyHeight, Height_);
    const bool transparent = HasMask();
    for (std::int32_t y = 0; y < h; ++y) {
        const std::int32_t ty = destY + y;
        if (ty < 0 || ty >= target->Height) continue;
        for (std::int32_t x = 0; x < w; ++x) {
            const std::int32_t tx = destX + x;
            if (tx < 0 || tx >= target->Width) continue;
            // Stride counts pixels, not bytes, and may exceed Width.
            std::uint32_t& pixel = target->Pixels[static_cast<std::size_t>(ty) * target->Stride + tx];
            const std::uint32_t colour = PaletteColour(At(x, y)) | 0xFF000000u;
            if (!transparent) {
                pixel = colour;
                continue;
            }
            const bool drawn = MaskAt(x, y) != 0;
            // With a mask picture the colour is written whether or not the pixel was drawn, and
            // the mask tells the two apart. Where a mask is given but has no pixels or does not
            // reach this point, the target is left alone.
            if (mask && mask->Pixels && tx < mask->Width && ty < mask->Height) {
                mask->Pixels[static_cast<std::size_t>(ty) * mask->Stride + tx] = drawn ? 0xFF000000u : 0xFFFFFFFFu;
                pixel = colour;
            } else if (!mask) {
                if (drawn) pixel = colour; // the mask keeps the target where nothing was drawn
            }
        }
    }
}

} // namespace kq::kelvacad

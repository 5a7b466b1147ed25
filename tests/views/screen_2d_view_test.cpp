// The arithmetic of the 2D screen: view rectangle, zoom, steps of round shapes, arrows and grids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "views/2d/screen_2d_view.h"

using namespace kq;

namespace {

// The points that a rim routine fills in, in a vector of their own.
template <class Fill> std::vector<Vertex2f> Filled(Fill fill) {
    // A routine that appended instead of clearing would leave (99, 99) at the front, so the size
    // and front() checks below would fail.
    std::vector<Vertex2f> points{{99, 99}}; // what a shared buffer held before: emptied first
    fill(points);
    return points;
}
// Angles are in degrees, start 0 points straight up and a positive sweep runs clockwise; the
// centre is fixed at (0, 0).
std::vector<Vertex2f> Arc(const TView2D& view, double radius, double start, double sweep) {
    return Filled([&](std::vector<Vertex2f>& p) { ArcPoints(view, 0, 0, radius, start, sweep, p); });
}

// Scale is written straight into the field and SetSize comes last, so the visible extent follows
// from both: 200 x 100 pixels at scale 2 show 100 x 50 units, starting at (0, 0).
TView2D MakeView(std::uint16_t width, std::uint16_t height, float scale, float quality = 1) {
    TView2D view;
    view.Scale = scale;
    view.SetArcQuality(quality);
    view.SetSize(width, height);
    return view;
}

} // namespace

TEST(View2D, ZeroSizeIsOnePixel) {
    // A size of 0 is raised to one pixel, which keeps the ratios defined: at scale 4 that pixel
    // covers 1 / 4 = 0.25 units.
    TView2D view = MakeView(0, 0, 4);
    EXPECT_EQ(view.Width, 1);
    EXPECT_EQ(view.Height, 1);
    EXPECT_FLOAT_EQ(view.ViewWidth, 0.25f);
    EXPECT_FLOAT_EQ(view.PixelsPerUnitY, 4);
}

TEST(View2D, ScaleOutsideItsRangeChangesNothing) {
    // Besides zero, negative and too large values, the list holds 2, the scale already set, and
    // NAN, which fails every ordered comparison and so slips through a check that only asks
    // whether a value is too small or too large.
    for (float scale : {0.0f, -1.0f, 60000000.0f, 2.0f, NAN}) {
        TView2D view = MakeView(200, 100, 2);
        view.SetScale(scale);
        EXPECT_FLOAT_EQ(view.Scale, 2) << scale;
        EXPECT_FLOAT_EQ(view.ViewLeft, 0) << scale;
    }
}

TEST(View2D, ScaleKeepsTheCentre) {
    TView2D view = MakeView(200, 100, 2);
    // The 100 x 50 units shown at scale 2 shrink to 50 x 25, so left and top must move to 25 and
    // 12.5 for the centre to stay at (50, 25).
    view.SetScale(4);
    EXPECT_FLOAT_EQ(view.ViewLeft + view.ViewWidth / 2, 50);
    EXPECT_FLOAT_EQ(view.ViewTop + view.ViewHeight / 2, 25);
    EXPECT_FLOAT_EQ(view.ViewWidth, 50);
}

TEST(View2D, ZoomSlowsBelowScaleOneAndRefusesNonPositiveScales) {
    TView2D view = MakeView(100, 100, 0.5f);
    // Below scale 1 the step is multiplied by the scale: 0.5 + 0.2 * 0.5 = 0.6. The step of -2
    // would then give 0.6 - 1.2 = -0.6, which is refused.
    view.ZoomAt(0.2f, 0, 0);
    EXPECT_FLOAT_EQ(view.Scale, 0.6f);
    view.ZoomAt(-2, 0, 0);
    EXPECT_FLOAT_EQ(view.Scale, 0.6f);
}

TEST(View2D, ZoomKeepsThePointNearlyInPlace) {
    TView2D view = MakeView(100, 100, 1);
    view.ZoomAt(1, 50, 50); // the centre stays the centre
    EXPECT_FLOAT_EQ(view.Scale, 2);
    EXPECT_FLOAT_EQ(view.ViewLeft, 25);
    EXPECT_FLOAT_EQ(view.ViewBottom, 75);
}

TEST(View2D, PanMovesByPixelsOverScale) {
    TView2D view = MakeView(100, 100, 2);
    // Pixels are divided by the scale: 10 / 2 = 5 and -20 / 2 = -10. The view stays 50 units high,
    // so its bottom lands at 40.
    view.Pan(10, -20);
    EXPECT_FLOAT_EQ(view.ViewLeft, 5);
    EXPECT_FLOAT_EQ(view.ViewTop, -10);
    EXPECT_FLOAT_EQ(view.ViewBottom, 40);
    // The way back to pixels subtracts the view's origin before scaling: (15 - 5) * 2 = 20 and (0
    // + 10) * 2 = 20.
    EXPECT_EQ(view.UnitToWindowX(15), 20);
    EXPECT_EQ(view.UnitToWindowY(0), 20);
}

TEST(View2D, ArcQuality) {
    TView2D view;
    view.SetArcQuality(1);
    EXPECT_EQ(view.ArcBase, 360);
    view.SetArcQuality(0);
    EXPECT_EQ(view.ArcBase, 2560);
    try {
        view.SetArcQuality(1.5f);
        FAIL();
    } catch (const EOGLScreen2D& e) {
        EXPECT_STREQ(e.what(),
                     "Invalid Arc quality (1.500000), must be a floating point value between 0 and 1.");
    }
    // The refused quality must leave the base of the last accepted one in place.
    EXPECT_EQ(view.ArcBase, 2560);
}

TEST(View2D, DegreeStepFollowsTheRadiusOnScreen) {
    // The step is ArcBase over the radius in pixels, brought up to a divisor of 360 and held to 45
    // degrees at most: 360 / 100 = 3.6 gives 5, 360 / 1000 gives 1, 360 / 5 = 72 gives 45. Radius
    // 0 takes the coarsest step instead of dividing by zero.
    const struct {
        float Quality, RadiusPixels;
        int Step;
    } cases[] = {{1, 100, 5}, {1, 1000, 1}, {1, 5, 45}, {1, 36, 10}, {0, 1000, 5}, {0, 10, 45}, {1, 0, 45}};
    for (const auto& c : cases) {
        TView2D view = MakeView(100, 100, 2, c.Quality);
        // DegreeStep takes model units, so the pixel radius is halved to undo the view's scale of
        // 2.
        EXPECT_EQ(view.DegreeStep(c.RadiusPixels / 2), c.Step) << c.Quality << " " << c.RadiusPixels;
    }
    TView2D view = MakeView(100, 100, 1, 1);
    // Radius 100 gives steps of 5 degrees, and 360 / 5 = 72 means that the first point is not
    // repeated at the end.
    EXPECT_EQ(Filled([&](std::vector<Vertex2f>& p) { EllipsePoints(view, 0, 0, 100, 100, p); }).size(), 72u);
}

// The screen draws every round shape through one buffer: the finest steps at any radius and quality
// keep every rim (a pie's with its centre at both ends) within it.
TEST(View2D, EveryRimFitsTheSharedBuffer) {
    std::size_t most = 0;
    for (const float quality : {0.0f, 1.0f})
        for (const double radius : {0.001, 1.0, 50.0, 1e4, 1e9}) {
            const TView2D view = MakeView(100, 100, 1, quality);
            // The 2 added to the arc are the pie's centre at both ends. Sides of 4 * radius keep
            // the corner radius below half a side, so it is not cut down and the corners get their
            // full number of points.
            most = std::max({most, Arc(view, radius, 0, 360).size() + 2,
                             Filled([&](std::vector<Vertex2f>& p) { EllipsePoints(view, 0, 0, radius, radius, p); }).size(),
                             Filled([&](std::vector<Vertex2f>& p) { RoundedRectanglePoints(view, 0, 0, 4 * radius, 4 * radius, radius, p); }).size()});
        }
    // Equality pins the capacity from both sides: a finer step would overrun it, and a larger
    // constant would no longer match the longest rim.
    EXPECT_EQ(most, kRimCapacity) << "the rounded rectangle at one degree a step";
}

TEST(View2D, RadianStepIsLimited) {
    TView2D view = MakeView(100, 100, 1, 1);
    // The step is held between pi / 32 and pi / 4, except that radius 0 gives one degree, pi /
    // 180, which lies below that lower limit.
    EXPECT_FLOAT_EQ(view.RadianStep(1), static_cast<float>(M_PI / 4));
    EXPECT_FLOAT_EQ(view.RadianStep(100000), static_cast<float>(M_PI / 32));
    EXPECT_FLOAT_EQ(view.RadianStep(0), 0.017453292f);
}

TEST(View2D, ArcSweeps) {
    TView2D view = MakeView(100, 100, 1, 1);
    // A negative sweep is brought into one positive turn, -90 + 360 = 270, so both calls must give
    // the same points in the same order.
    const auto negative = Arc(view, 10, 0, -90);
    const auto positive = Arc(view, 10, 0, 270);
    ASSERT_EQ(negative.size(), positive.size());
    for (std::size_t i = 0; i < negative.size(); ++i) {
        EXPECT_FLOAT_EQ(negative[i].X, positive[i].X);
        EXPECT_FLOAT_EQ(negative[i].Y, positive[i].Y);
    }
    // A thousand turns count as one full turn; a plain remainder would make them 0, which draws
    // nothing.
    EXPECT_EQ(Arc(view, 10, 0, 360 * 1000).size(), Arc(view, 10, 0, 360).size());
    EXPECT_TRUE(Arc(view, 0, 0, 90).empty());
    EXPECT_TRUE(Arc(view, 10, 0, 0).empty());
    const auto quarter = Arc(view, 10, 0, 90); // from straight up, clockwise
    // Y runs downwards, so straight up from the centre is -10.
    EXPECT_NEAR(quarter.front().Y, -10, 1e-4);
    EXPECT_NEAR(quarter.back().X, 10, 1e-4);
}

TEST(View2D, QuarterArcRunsFromTheSecondPointToTheFirst) {
    TView2D view = MakeView(100, 100, 1, 1);
    const auto points = Filled([&](std::vector<Vertex2f>& p) { QuarterArcPoints(view, 0, 0, 10, 10, p); });
    // Two points would be only the straight chord; a third shows that the curve is stepped.
    ASSERT_GE(points.size(), 3u);
    EXPECT_NEAR(points.front().X, 10, 1e-4);
    EXPECT_NEAR(points.front().Y, 10, 1e-4);
    EXPECT_NEAR(points.back().X, 0, 1e-4);
    EXPECT_NEAR(points.back().Y, 0, 1e-4);
    EXPECT_TRUE(Filled([&](std::vector<Vertex2f>& p) { QuarterArcPoints(view, 3, 3, 3, 3, p); }).empty());
}

TEST(View2D, RoundedCornersAreLimitedToHalfTheShorterSide) {
    // Half the shorter side is 4 / 2 = 2, so the requested 5 is cut. Uncut, the corners would
    // reach outside the 10 x 4 rectangle, which the loop below checks with a small tolerance for
    // rounding.
    EXPECT_EQ(LimitCornerRadius(10, 4, 5), 2);
    TView2D view = MakeView(100, 100, 1, 1);
    const auto points = Filled([&](std::vector<Vertex2f>& p) { RoundedRectanglePoints(view, 0, 0, 10, 4, 5, p); });
    for (const Vertex2f& p : points) {
        EXPECT_GE(p.X, -1e-4);
        EXPECT_LE(p.X, 10 + 1e-4);
        EXPECT_GE(p.Y, -1e-4);
        EXPECT_LE(p.Y, 4 + 1e-4);
    }
    // Without a radius each corner is a single point.
    EXPECT_EQ(Filled([&](std::vector<Vertex2f>& p) { RoundedRectanglePoints(view, 0, 0, 10, 4, 0, p); }).size(), 4u);
}

TEST(View2D, ArrowTipFollowsThePosition) {
    TArrowHead head;
    // Position is a percentage of the way left after one head length: at 50 the tip is at 5 + 0.5
    // * (100 - 5) = 52.5. At 0 the head's base sits on the start of the line, and values outside 0
    // to 100 are clamped.
    const struct {
        double Position;
        float TipX;
    } cases[] = {{0, 5}, {50, 52.5f}, {100, 100}, {150, 100}, {-20, 5}};
    for (const auto& c : cases) {
        ASSERT_TRUE(ArrowHead({0, 0, 100, 0}, 5, 4, c.Position, head));
        EXPECT_NEAR(head.Tip.X, c.TipX, 1e-4) << c.Position;
        EXPECT_NEAR(head.Tip.Y, 0, 1e-4);
    }
    ASSERT_TRUE(ArrowHead({0, 0, 100, 0}, 5, 4, 100, head));
    EXPECT_NEAR(head.Left.X, 95, 0.1); // the base lies one head length behind the tip
    EXPECT_NEAR(std::fabs(head.Left.Y - head.Right.Y), 4, 0.1);
    EXPECT_FALSE(ArrowHead({3, 3, 3, 3}, 5, 4, 100, head)); // zero length: nothing, no NaN
}

TEST(View2D, GridFinerThanTwoPixelsIsSolid) {
    TView2D view = MakeView(10, 10, 1);
    EXPECT_TRUE(GridIsSolid(view, 1.5f));
    EXPECT_TRUE(GridLines(view, 1.5f).empty());
    // The view now spans X -3 to 7. Cutting towards zero instead of taking the floor would start
    // the grid at 0, not at -5.
    view.SetViewX(-3);
    const auto lines = GridLines(view, 5);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front().X, -5); // floor below zero
    // Each line has two end points: three lines at X -5, 0 and 5, and two at Y 0 and 5, with none
    // on the far edge at 10.
    EXPECT_EQ(lines.size(), 2u * (3 + 2));
}

TEST(View2D, RectangleInView) {
    TView2D view = MakeView(100, 100, 1);
    Matrix4d m;
    m.M[3][0] = 50;
    m.M[3][1] = 50;
    EXPECT_TRUE(RectangleInView(view, m, 10, 10));
    m.M[3][0] = 200;
    EXPECT_FALSE(RectangleInView(view, m, 10, 10));
    // A long thin bar rotated 45 degrees whose corners are all outside but which crosses the view.
    Matrix4d r;
    const double c = std::sqrt(0.5);
    r.M[0][0] = c, r.M[0][1] = c, r.M[1][0] = -c, r.M[1][1] = c;
    // The bar starts at (-100, -100) and runs 400 * 0.707 = 283 along each axis, to about (183,
    // 183), so a test of its corners alone would miss that it crosses the view.
    r.M[3][0] = -100, r.M[3][1] = -100;
    EXPECT_TRUE(RectangleInView(view, r, 400, 1));
    // Shifted to X -1000 the bar ends near X -717, far left of the view.
    r.M[3][0] = -1000;
    EXPECT_FALSE(RectangleInView(view, r, 400, 1));
}

TEST(View2D, OverlayColourIsTheInverseOrWhiteForGrey) {
    const Vector3f white{1, 1, 1};
    // The inverse of middle grey is the same grey and could not be seen on it, hence white.
    EXPECT_TRUE(SameVector3f(OverlayColor({0.5f, 0.5f, 0.5f}), white));
    EXPECT_TRUE(SameVector3f(OverlayColor({0, 0, 0}), white));
    EXPECT_TRUE(SameVector3f(OverlayColor(white), Vector3f{0, 0, 0}));
}

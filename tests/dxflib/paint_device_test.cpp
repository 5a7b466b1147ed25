/*
 * Draws on a small paint device and reads the colour indices back, either at single points or as a
 * count over the whole picture. The fixture opens a fresh 40 by 30 device for each of its tests;
 * index 0 means nothing was drawn there, so a test that draws again first clears to 0. The last
 * two tests build their own devices, one for sizes that Open refuses and one for the copy into a
 * 32-bit canvas.
 */
#include "dxflib/paint_device.h"

#include <gtest/gtest.h>

#include "importers/dxf/dxf_styles.h"

namespace kq::kelvacad {
namespace {

int Count(const TDxfPaintDevice& device, std::uint8_t index) {
    int n = 0;
    for (int y = 0; y < device.Height(); ++y)
        for (int x = 0; x < device.Width(); ++x) n += device.At(x, y) == index;
    return n;
}

class PaintDeviceTest : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no test draws on a
    // device that did not open.
    void SetUp() override { ASSERT_EQ(device.Open(), 0); }
    TDxfPaintDevice device{40, 30, 0, 0, 1.0f, 0, 0};
};

TEST_F(PaintDeviceTest, ThinLinesAreClippedToThePicture) {
    struct TCase {
        TPixel From, To;
        int Pixels;
    };
    // The end point is not plotted: x 10 to 20 gives 10 pixels. The vertical case is cut to rows 0
    // to 29 and loses row 29, which leaves 29.
    const TCase cases[] = {
        {{10, 5}, {20, 5}, 10},            // x 10 to 19
        {{-30, 5}, {-1, 5}, 0},            // wholly left
        {{-30, 5}, {100, 5}, 39},          // across: clipped, the last column excluded
        {{5, -10}, {5, 100}, 29},          // vertical across
        {{-1000000, -1000000}, {-5, 200}, 0},
    };
    for (const TCase& c : cases) {
        device.Clear(0);
        device.DrawThinLine(c.From, c.To, 3);
        EXPECT_EQ(Count(device, 3), c.Pixels) << c.From.X << "," << c.From.Y;
    }
}

// A diagonal plots no pixel in the last column or the last row; straight lines do.
TEST_F(PaintDeviceTest, DiagonalsStopBeforeTheLastColumnAndRow) {
    device.DrawThinLine({0, 0}, {39, 29}, 3);
    EXPECT_EQ(device.At(0, 0), 3);
    EXPECT_EQ(device.At(38, 28), 3);
    EXPECT_EQ(device.At(39, 29), 0);
    device.Clear(0);
    device.DrawThinLine({10, 29}, {39, 0}, 3);
    // Indices are unsigned, so the sum is 0 only if both the last column and the last row are
    // empty at this step.
    for (int i = 0; i < 30; ++i) EXPECT_EQ(device.At(39, i) + device.At(i + 10, 29), 0) << i;
    EXPECT_EQ(device.At(11, 28), 3);
    device.Clear(0);
    // Each axis spans 4,000,000,000, more than a signed 32-bit integer holds, so clipping must not
    // overflow for (10, 10) to be hit.
    device.DrawThinLine({-2000000000, -2000000000}, {2000000000, 2000000000}, 4);
    EXPECT_EQ(device.At(10, 10), 4);
}

TEST_F(PaintDeviceTest, PixelsOutsideAreNotPlotted) {
    device.PlotPixel(40, 0, 5);
    device.PlotPixel(-1, 0, 5);
    device.PlotPixel(0, 30, 5);
    device.PlotPixel(39, 29, 5);
    EXPECT_EQ(Count(device, 5), 1);
}

TEST_F(PaintDeviceTest, PolygonsAndWideLinesFill) {
    // Both edges are filled: columns 5 to 14 and rows 5 to 14 give 10 * 10 = 100 pixels.
    device.FillPolygon({{5, 5}, {14, 5}, {14, 14}, {5, 14}}, 2);
    EXPECT_EQ(Count(device, 2), 100);
    device.Clear(0);
    device.DrawWideLine({5, 10}, {25, 10}, 6, 6, 2);
    EXPECT_EQ(device.At(15, 8), 2);
    EXPECT_EQ(device.At(15, 12), 2);
    EXPECT_EQ(device.At(15, 16), 0);
}

TEST_F(PaintDeviceTest, PatternContinuesAcrossSegments) {
    dxf::TDxf drawing;
    dxf::TDxfLineType dashed(&drawing, true, "DASH", 1);
    dashed.PatternLength = 8;
    dashed.Pattern.assign(8 * dxf::TDxfLineType::kPatternHeight, 0);
    // The pattern is stored row by row, 8 cells wide, so these are cells 152 to 155: row 19,
    // columns 0 to 3.
    for (int x = 0; x < 4; ++x) dashed.Pattern[19 * 8 + x] = 1; // 4 on, 4 off
    device.DrawPatternedLine({0, 10}, {6, 10}, dashed, 7);
    // The first piece used 6 of the 8 pattern cells, so this one must begin with the two remaining
    // gaps at x 6 and 7. A restarted pattern would set x 6 to 9 instead.
    device.DrawPatternedLine({6, 10}, {20, 10}, dashed, 7);
    std::string row;
    for (int x = 0; x < 20; ++x) row += device.At(x, 10) == 7 ? '#' : '.';
    EXPECT_EQ(row, "####....####....####");
}

TEST_F(PaintDeviceTest, BulgeArcStaysOnItsCircle) {
    // A bulge is the tangent of a quarter of the arc's angle, so 1 means 180 degrees.
    device.DrawBulgeArc({10, 15}, {30, 15}, 1, 9, nullptr);
    // A half circle of radius 10 around (20, 15): counter-clockwise from left to right in the
    // drawing passes below the chord, which is below on the picture too.
    EXPECT_TRUE(device.At(20, 25) == 9 || device.At(20, 24) == 9 || device.At(20, 26) == 9);
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 40; ++x) EXPECT_NE(device.At(x, y), 9) << x << "," << y;
}

TEST(PaintDevice, RefusesPicturesItCannotMake) {
    EXPECT_EQ(TDxfPaintDevice(0, 10, 0, 0, 1, 0, 0).Open(), 11);
    // The product is 10,000,000,000 pixels, beyond 32 bits; Open has to report this as a code.
    EXPECT_EQ(TDxfPaintDevice(100000, 100000, 0, 0, 1, 0, 0).Open(), 11);
}

TEST(PaintDevice, TransparentCopyKeepsTheTargetWhereNothingWasDrawn) {
    TDxfPaintDevice device(4, 1, 0, 0, 1, 0, kPaintTransparent | kPaintSwapBlackWhite);
    ASSERT_EQ(device.Open(), 0);
    device.PlotPixel(1, 0, 7); // colour 7 drawn black on a white background
    std::uint32_t pixels[4] = {0xFF123456u, 0xFF123456u, 0xFF123456u, 0xFF123456u};
    TCanvas target{4, 1, 4, pixels};
    device.CopyTo(&target, nullptr, 0, 0, 4, 1);
    EXPECT_EQ(pixels[0], 0xFF123456u);
    EXPECT_EQ(pixels[1], 0xFF000000u);
}

} // namespace
} // namespace kq::kelvacad

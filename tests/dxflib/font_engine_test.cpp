#include "dxflib/font_engine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

namespace kq::kelvacad {
namespace {

struct TPlotted {
    int Inside = 0, Outside = 0;
};

// Renders "HHHH" at the 2000-pixel cap with its top-left corner at (X, Y) into a 100 × 100 picture.
TPlotted RenderLarge(double x, double y, double rotation = 0, bool underline = false) {
    TFontRequest font;
    font.Face = "DejaVu Sans";
    font.EmPixels = 1e30; // capped by the engine
    font.Rotation = rotation;
    font.Underline = underline;
    TPlotted plotted;
    TFontEngine::Instance().Render(font, "HHHH", x, y, 100, 100, [&](std::int32_t px, std::int32_t py) {
        (px >= 0 && px < 100 && py >= 0 && py < 100 ? plotted.Inside : plotted.Outside)++;
    });
    return plotted;
}

// Glyphs far larger than the picture are clipped to it before they are rasterised: nothing is
// plotted outside, and glyphs beside the picture plot nothing.
TEST(FontEngine, GlyphsAreClippedToThePicture) {
    struct TCase {
        const char* Form;
        double X, Y, Rotation;
        bool Underline, SomethingInside;
    };
    const TCase cases[] = {{"over the picture", -150, -1000, 0, false, true},
                           {"turned over the picture", -150, -1000, 3, true, true},
                           {"far to the left", -1e7, 0, 0, true, false},
                           {"far below", 0, 1e7, 0, false, false},
                           {"at an astronomic offset", -1e30, 1e30, 45, true, false}};
    for (const TCase& c : cases) {
        const TPlotted plotted = RenderLarge(c.X, c.Y, c.Rotation, c.Underline);
        EXPECT_EQ(plotted.Outside, 0) << c.Form;
        EXPECT_EQ(plotted.Inside > 0, c.SomethingInside) << c.Form;
    }
}

// Sizes and angles that are not numbers (a damaged drawing's) render as the smallest upright text.
TEST(FontEngine, SizesAndAnglesThatAreNoNumbersAreRendered) {
    TFontRequest font;
    font.Face = "DejaVu Sans";
    font.EmPixels = std::numeric_limits<double>::quiet_NaN();
    font.Rotation = std::numeric_limits<double>::infinity();
    int outside = 0;
    TFontEngine::Instance().Render(font, "HHHH", 10, 10, 100, 100, [&](std::int32_t x, std::int32_t y) {
        outside += x < 0 || x >= 100 || y < 0 || y >= 100;
    });
    EXPECT_EQ(outside, 0);
    TTextMetrics metrics;
    ASSERT_TRUE(TFontEngine::Instance().Measure(font, "HHHH", metrics));
    EXPECT_LT(metrics.Width, 10);
}

TEST(FontEngine, SmallTextDrawsWhereItWasAsked) {
    TFontRequest font;
    font.Face = "DejaVu Sans";
    font.EmPixels = 20;
    int left = 100, top = 100, count = 0;
    TFontEngine::Instance().Render(font, "H", 10, 30, 100, 100, [&](std::int32_t x, std::int32_t y) {
        left = std::min(left, x), top = std::min(top, y), ++count;
    });
    EXPECT_GT(count, 20);
    EXPECT_NEAR(left, 10, 4);
    EXPECT_NEAR(top, 33, 5);
}

} // namespace
} // namespace kq::kelvacad

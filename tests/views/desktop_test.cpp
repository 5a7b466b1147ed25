#include "views/gl/desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kernel/services/view_types.h"

namespace kq {
namespace {

TEST(Desktop, DepthModesAndPointSizesComeFromThePrimaryScreen) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(GetScreenBitsPerPixel(), screen->depth());
    const std::vector<TDisplayMode> modes = DesktopDisplayModes();
    ASSERT_EQ(modes.size(), 1u);
    const TDisplayMode found = FindDisplayMode(modes, screen->size().width(), screen->size().height(),
                                               screen->depth(), 0);
    EXPECT_NE(found.Size, 0);
    EXPECT_EQ(found.Width, screen->size().width());
    const int dpi = static_cast<int>(std::lround(screen->logicalDotsPerInchY()));
    EXPECT_EQ(PointsToPixels(72), dpi);
    EXPECT_EQ(PointsToPixels(12), PointsToPixels(12, dpi));
}

// Full screen takes only a mode the display has: its size and depth (32 bits also take the X
// server's depth of 24) at the frequency asked, or at the highest one when none is asked.
TEST(Desktop, FullScreenTakesOnlyAModeTheDisplayHas) {
    constexpr std::int32_t kSize = sizeof(TDisplayMode);
    const std::vector<TDisplayMode> modes = {
        {kSize, 1280, 1024, 24, 60}, {kSize, 1280, 1024, 24, 75}, {kSize, 1024, 768, 24, 60}};
    const struct {
        int Width, Height, Bits, Frequency;
        int ExpectedWidth, ExpectedFrequency; // 0: refused
    } cases[] = {
        {1280, 1024, 24, 60, 1280, 60}, // exact
        {1280, 1024, 24, 0, 1280, 75},  // no frequency asked: the highest
        {1280, 1024, 32, 75, 1280, 75}, // 32 bits on a server of depth 24
        {1024, 768, 24, 85, 0, 0},      // a frequency not offered
        {800, 600, 24, 0, 0, 0},        // a size not offered, though a larger mode would hold it
        {1600, 1200, 24, 0, 0, 0},      // larger than every mode
        {1024, 768, 16, 0, 0, 0},       // a depth not offered
        {1024, 768, 48, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + "x" + std::to_string(c.Bits) + "@" +
                     std::to_string(c.Frequency));
        const TDisplayMode mode = MatchDisplayMode(modes, c.Width, c.Height, c.Bits, c.Frequency);
        EXPECT_EQ(mode.Size != 0, c.ExpectedWidth != 0);
        if (c.ExpectedWidth == 0) continue;
        EXPECT_EQ(mode.Width, c.ExpectedWidth);
        EXPECT_EQ(mode.Frequency, c.ExpectedFrequency);
    }
}

} // namespace
} // namespace kq

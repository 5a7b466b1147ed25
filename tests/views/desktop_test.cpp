#include "views/desktop.h"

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

// Full screen takes the exact mode, else at the depth asked (24 and 32 bits alike) the smallest mode
// that holds the picture or the largest, preferring the frequency asked; nothing when no mode is
// deep enough.
TEST(Desktop, FullScreenFitsARequestIntoTheModesOffered) {
    constexpr std::int32_t kSize = sizeof(TDisplayMode);
    const std::vector<TDisplayMode> modes = {
        {kSize, 1280, 1024, 24, 60}, {kSize, 1280, 1024, 24, 75}, {kSize, 1024, 768, 24, 60}};
    const struct {
        int Width, Height, Bits, Frequency;
        int ExpectedWidth, ExpectedFrequency; // 0: none fits
    } cases[] = {
        {1280, 1024, 24, 60, 1280, 60},  // exact
        {800, 600, 24, 0, 1024, 60},     // smaller: the smallest mode that holds it
        {800, 600, 32, 75, 1280, 75},    // 32 bits on a 24-bit desktop; the frequency asked first
        {800, 600, 16, 85, 1024, 60},    // a frequency not offered is only a wish
        {1600, 1200, 24, 0, 1280, 60},   // larger than every mode: the largest
        {800, 600, 48, 0, 0, 0},         // deeper than every mode
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height) + "x" + std::to_string(c.Bits));
        const TDisplayMode fit = FitDisplayMode(modes, c.Width, c.Height, c.Bits, c.Frequency);
        EXPECT_EQ(fit.Size != 0, c.ExpectedWidth != 0);
        if (c.ExpectedWidth == 0) continue;
        EXPECT_EQ(fit.Width, c.ExpectedWidth);
        EXPECT_EQ(fit.Frequency, c.ExpectedFrequency);
    }
}

} // namespace
} // namespace kq

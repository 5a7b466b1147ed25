#include "views/desktop.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <cmath>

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

} // namespace
} // namespace kq

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/builtins/resource_fixture.h"

namespace kq {
namespace {

class Background2DTest : public ResourceTest {
protected:
    void SetUp() override {
        ResourceTest::SetUp();
        Views().Icons2D().AddIcon("/floor.bmp", "Floor", {});
    }
};

auto Fields(const TBackground2D& b) {
    return std::make_tuple(b.IconId, b.InPixels, b.X, b.Y, b.Width, b.Height, b.ScaleX, b.ScaleY, b.Mode);
}

TEST_F(Background2DTest, TheBackgroundIsSetShownAndHidden) {
    struct TCase {
        std::string script;
        bool visible;
        TBackground2D background;
    };
    const TCase cases[] = {
        // Fields: icon, in pixels, X, Y, width, height, scale X, scale Y, mode.
        {"Set2DBackground(1, 2, 0.5, 2, 1, 10, 20, 300, 200)", true, {1, 1, 10, 20, 300, 200, 0.5, 2, 2}},
        {"Set2DBackground(0)", false, {1, 1, 10, 20, 300, 200, 0.5, 2, 2}},
        {"Set2DBackground(1)", true, {1, 0, 0, 0, 0, 0, 0, 0, 0}},
        // Mode and pixel flag are limited to their ranges.
        {"Set2DBackground(1, 7, 1, 1, 5)", true, {1, 1, 0, 0, 0, 0, 1, 1, 3}},
        {"Set2DBackground(1, -2, 1, 1, -1)", true, {1, 0, 0, 0, 0, 0, 1, 1, 0}},
        // An icon that is not in the icon list changes nothing.
        {"Set2DBackground(5, 1, 1, 1)", true, {1, 0, 0, 0, 0, 0, 1, 1, 0}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Value(c.script), 0) << c.script;
        EXPECT_EQ(Views().Globals().Background2DVisible, c.visible) << c.script;
        EXPECT_EQ(Fields(Views().Globals().Background2D), Fields(c.background)) << c.script;
    }
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

} // namespace
} // namespace kq

// Confirmed preferences reach the open 2D views: grid colour, frame-rate display, anti-aliasing and
// the channel information font of the views' shared text.

#include <gtest/gtest.h>

#include "kernel/settings/appearance_schemes.h"
#include "kernel/settings/preferences.h"
#include "kernel/simulation/preferences_changes.h"
#include "tests/views/view_2d_fixture.h"
#include "views/2d/screen_2d.h"

namespace kq::test {
namespace {

constexpr std::uint32_t kGridItem = 12;
constexpr std::uint32_t kChannelInfoItem = 22;

class GL2DPreferencesTest : public View2DTest {
protected:
    void SetUp() override {
        View2DTest::SetUp();
        SavedScheme_ = gAppScheme;
        SavedPrefs_ = gPreferences;
        Scheme = DefaultAppScheme();
    }
    void TearDown() override {
        gAppScheme = SavedScheme_;
        gPreferences = SavedPrefs_;
        View2DTest::TearDown();
    }
    TAppearanceSetting& Item(std::uint32_t id) {
        for (TAppearanceSetting& setting : Scheme)
            if (setting.Id == id) return setting;
        throw std::logic_error("no appearance item " + std::to_string(id));
    }
    // Whether a pixel of the vertical grid line at x = 10 pixels, in the middle of the view, has Colour.
    bool GridLineIs(const std::array<int, 3>& colour) {
        Engine->Paint();
        for (int x = 8; x <= 12; ++x)
            if (At(x, 55) == colour) return true;
        return false;
    }

    TAppScheme Scheme;

private:
    TAppScheme SavedScheme_;
    TPreferences SavedPrefs_;
};

TEST_F(GL2DPreferencesTest, AnOpenViewTakesTheChangedPreferences) {
    Info.ShowGrid = true;
    Info.GridColor = 0xFF0000; // blue
    OpenView();
    ASSERT_TRUE(GridLineIs(kBlue));
    auto* screen = static_cast<glScreen2D*>(Engine->Screen2D());
    TPreferences prefs = gPreferences;
    prefs.ShowFPS = !screen->ShowFPS();
    prefs.AntiAlias = !screen->AntiAlias();
    Item(kGridItem).Color1 = 0x0000FF; // red
    Item(kChannelInfoItem).Font = {"DejaVu Sans", 11, kFontBold};
    ApplyChangedPreferences(prefs, Scheme);
    EXPECT_TRUE(GridLineIs(kRed));
    EXPECT_EQ(screen->ShowFPS(), prefs.ShowFPS);
    EXPECT_EQ(screen->AntiAlias(), prefs.AntiAlias);
    IDrawText* shared = Shared2DText();
    ASSERT_NE(shared, nullptr);
    ASSERT_TRUE(shared->FontExists(1));
    EXPECT_EQ(shared->GetFontName(1), "DejaVu Sans");
    EXPECT_EQ(shared->GetFontStyle(1) & kFontBold, kFontBold);
}

TEST_F(GL2DPreferencesTest, AClosedViewNoLongerListens) {
    const std::size_t before = gPreferencesObservers.Count();
    OpenView();
    EXPECT_GT(gPreferencesObservers.Count(), before);
    Services->Registry().DestroyDrawEngine(Engine->WindowKey());
    Engine = nullptr;
    EXPECT_EQ(gPreferencesObservers.Count(), before);
    TPreferences prefs = gPreferences;
    ApplyChangedPreferences(prefs, Scheme); // nothing left to reach a freed view
}

} // namespace
} // namespace kq::test

#include <gtest/gtest.h>

#include <set>

#include "kernel/settings/control_key_list.h"
#include "kernel/settings/screen_modes.h"

namespace kq {
namespace {

TEST(ScreenModesTest, ModesGroupUnderResolutionAndDepthAndSmallOnesAreLeftOut) {
    TScreenModes modes;
    modes.Add(800, 600, 32, 60);
    modes.Add(1024, 768, 16, 60);
    modes.Add(800, 600, 32, 75);
    modes.Add(800, 600, 16, 60);
    modes.Add(800, 600, 32, 60); // again
    modes.Add(640, 479, 32, 60);
    modes.Add(639, 480, 32, 60);
    modes.Add(800, 600, 8, 60);
    ASSERT_EQ(modes.Resolutions.size(), 2u);
    const TScreenResolution& first = modes.Resolutions[0];
    EXPECT_EQ(first.Width, 800);
    ASSERT_EQ(first.Depths.size(), 2u);
    EXPECT_EQ(first.Depths[0].Bits, 32);
    EXPECT_EQ(first.Depths[0].Frequencies, (std::vector<std::int32_t>{60, 75}));
    EXPECT_EQ(first.Depths[1].Bits, 16);
    EXPECT_EQ(modes.IndexOf(1024, 768), 1);
    EXPECT_EQ(modes.IndexOf(1600, 1200), -1);
    EXPECT_EQ(FixedScreenModes().IndexOf(1024, 768), 2);
}

TEST(ControlKeyListTest, EveryCodeHasOneEntryAndStoredCodesFindIt) {
    const std::vector<TControlKeyEntry>& keys = ControlKeyList();
    std::set<std::int32_t> codes;
    std::set<std::string> texts;
    for (const TControlKeyEntry& key : keys) {
        EXPECT_TRUE(codes.insert(key.Code).second) << key.Text << " shares code " << key.Code;
        EXPECT_TRUE(texts.insert(key.Text).second) << key.Text << " appears twice";
    }
    EXPECT_EQ(keys.front().Text, "<none>");
    EXPECT_EQ(keys[ControlKeyIndex(123)].Text, "F12");
    EXPECT_EQ(keys[ControlKeyIndex(32)].Text, "Space");
    EXPECT_EQ(keys[ControlKeyIndex('W')].Text, "W");
    EXPECT_EQ(ControlKeyIndex(255), 0);
}

} // namespace
} // namespace kq

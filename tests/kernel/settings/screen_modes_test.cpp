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
    // This mode and the next fall one pixel short of 640 by 480 in one dimension, and the third
    // has only 8 bits, so none of them leaves an entry.
    modes.Add(640, 479, 32, 60);
    modes.Add(639, 480, 32, 60);
    modes.Add(800, 600, 8, 60);
    ASSERT_EQ(modes.Resolutions.size(), 2u);
    const TScreenResolution& first = modes.Resolutions[0];
    EXPECT_EQ(first.Width, 800);
    ASSERT_EQ(first.Depths.size(), 2u);
    EXPECT_EQ(first.Depths[0].Bits, 32);
    // Adding 60 a second time leaves one entry.
    EXPECT_EQ(first.Depths[0].Frequencies, (std::vector<std::int32_t>{60, 75}));
    EXPECT_EQ(first.Depths[1].Bits, 16);
    EXPECT_EQ(modes.IndexOf(1024, 768), 1);
    EXPECT_EQ(modes.IndexOf(1600, 1200), -1);
    EXPECT_EQ(FixedScreenModes().IndexOf(1024, 768), 2);
}

// Every code has one entry but Space, which ends the list a second time; a stored code shows as
// the first entry with that code.
TEST(ControlKeyListTest, EveryCodeHasOneEntryAndStoredCodesFindIt) {
    const std::vector<TControlKeyEntry>& keys = ControlKeyList();
    std::set<std::int32_t> codes;
    std::set<std::string> texts;
    // The bound stops before the last row, whose repeated Space would fail both insertions.
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        EXPECT_TRUE(codes.insert(keys[i].Code).second) << keys[i].Text << " shares code " << keys[i].Code;
        EXPECT_TRUE(texts.insert(keys[i].Text).second) << keys[i].Text << " appears twice";
    }
    EXPECT_EQ(keys.back().Text, "Space");
    EXPECT_EQ(keys.back().Code, 32);
    EXPECT_EQ(keys[keys.size() - 2].Text, "Backspace");
    EXPECT_EQ(keys.front().Text, "<none>");
    EXPECT_EQ(keys[ControlKeyIndex(123)].Text, "F12");
    EXPECT_LT(ControlKeyIndex(32), static_cast<int>(keys.size()) - 1); // the first Space
    EXPECT_EQ(keys[ControlKeyIndex('W')].Text, "W");
    EXPECT_EQ(ControlKeyIndex(255), 0);
}

} // namespace
} // namespace kq

/*
 * Checks the table of appearance items, the default scheme and the copying of a scheme into the
 * preferences. Items are known by their id, which differs from their place in the table for
 * several of them, so lookups search by id and raise an exception when it is missing. Applying a
 * scheme takes each setting to its preference, turning some colours into vectors and some sizes
 * into whole numbers.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/settings/appearance_schemes.h"
#include "kernel/settings/preferences.h"
#include "kernel/settings/preferences_routines.h"

namespace kq {
namespace {

TEST(AppearanceSchemes, TheTwentyFourItemsInStoredOrder) {
    // The order of the rows is part of what is checked: ids 4 and 3 and ids 6 and 5 are swapped,
    // and 17 comes after 19. Sorting by id would break the match with stored schemes.
    const TAppearanceItem expected[] = {
        {0, kAppearanceEditor, "Background", 1, false, false, 0, 0, ""},
        {1, kAppearanceEditor, "Selection", 1, false, false, 0, 0, ""},
        {2, kAppearanceEditor, "Whitespace", 1, false, false, 0, 0, ""},
        {4, kAppearanceEditor, "String", 1, false, false, 0, 0, ""},
        {3, kAppearanceEditor, "Comment", 1, false, false, 0, 0, ""},
        {6, kAppearanceEditor, "Text", 0, true, false, 0, 0, ""},
        {5, kAppearanceEditor, "Q7 Script", 2, false, false, 0, 0, ""},
        {7, kAppearanceEditor, "Number", 2, false, false, 0, 0, ""},
        {8, kAppearanceEditor, "Constant", 2, false, false, 0, 0, ""},
        {9, kAppearanceEditor, "Matching Brackets", 2, false, false, 0, 0, ""},
        {10, kAppearanceEditor, "Symbol", 2, false, false, 0, 0, ""},
        {11, kAppearance2D, "Background", 1, false, false, 0, 0, ""},
        {12, kAppearance2D, "Grid", 1, false, true, 0, 1, "Size"},
        {13, kAppearance2D, "Channel Box", 2, false, true, 1, 1, ""},
        {14, kAppearance2D, "Channelconnectors", 0, false, true, 1, 1, "Radius"},
        {15, kAppearance2D, "Open channel", 1, false, false, 0, 0, ""},
        {16, kAppearance2D, "Closed channel", 1, false, false, 0, 0, ""},
        {18, kAppearance2D, "Central channel", 1, false, false, 0, 0, ""},
        {19, kAppearance2D, "Listening connector", 1, false, false, 0, 0, ""},
        {17, kAppearance2D, "Channel box plus/min", 1, false, true, 1, 2, ""},
        {20, kAppearance2D, "Bounding box", 1, false, true, 1, 2, ""},
        {21, kAppearance2D, "Channel path bgcolor", 1, false, false, 0, 0, ""},
        {22, kAppearance2D, "Channel information", 1, true, false, 0, 0, ""},
        {23, kAppearance3D, "Background", 1, false, false, 0, 0, ""},
    };
    for (int i = 0; i < kAppearanceItemCount; ++i) {
        const TAppearanceItem& item = gAppearanceItems[i];
        const TAppearanceItem& want = expected[i];
        // Names the item in each failure message, since the checks below would otherwise not say
        // which row was wrong.
        SCOPED_TRACE(want.Name);
        EXPECT_EQ(item.Id, want.Id);
        EXPECT_EQ(item.Category, want.Category);
        EXPECT_STREQ(item.Name, want.Name);
        EXPECT_EQ(item.ColorCount, want.ColorCount);
        EXPECT_EQ(item.HasFont, want.HasFont);
        EXPECT_EQ(item.HasSize, want.HasSize);
        EXPECT_EQ(item.IntegerSize, want.IntegerSize);
        EXPECT_EQ(item.SizeCount, want.SizeCount);
        EXPECT_STREQ(item.SizeLabel, want.SizeLabel);
        // The default scheme must list its settings in the same order as the table, row for row.
        EXPECT_EQ(DefaultAppScheme()[i].Id, static_cast<std::uint32_t>(want.Id));
    }
}

TEST(AppearanceSchemes, DefaultSchemeValuesBeyondThePreferences) {
    TAppearanceSetting setting;
    // Id 5 sits at index 6, so this also shows that the search goes by id and not by position.
    FindAppearanceSetting(DefaultAppScheme(), 5, setting);
    EXPECT_EQ(setting.Font.Style, kFontBold);
    EXPECT_EQ(setting.Color1, RgbToColor(0, 0, 128));
    FindAppearanceSetting(DefaultAppScheme(), 17, setting);
    EXPECT_EQ(setting.Width, 12.0f);
    EXPECT_EQ(setting.Height, 12.0f);
    // This item has two sizes, width and height, so the third stays 0, and without a font its font
    // name stays empty.
    EXPECT_EQ(setting.Depth, 0.0f);
    EXPECT_EQ(setting.Font.Name, "");
}

TEST(AppearanceSchemes, FindTakesTheFirstMatchAndRaisesForAMissingId) {
    TAppScheme scheme = DefaultAppScheme();
    // Two settings now carry id 22, the first row and the real one further down, and no setting
    // carries id 0 any more. The second half of the test relies on that.
    scheme[0].Id = 22;
    TAppearanceSetting setting;
    FindAppearanceSetting(scheme, 22, setting);
    // This is the first row's own colour, which proves that the search stopped there.
    EXPECT_EQ(setting.Color1, RgbToColor(221, 221, 221));
    try {
        FindAppearanceSetting(scheme, 0, setting);
        FAIL() << "no exception";
    } catch (const EAppearanceScheme& e) {
        EXPECT_STREQ(e.what(), "Cannot find scheme value");
    }
}

TEST(AppearanceSchemes, ApplyCopiesColoursFontsAndRoundedSizes) {
    TAppScheme scheme = DefaultAppScheme();
    // Returns a reference into scheme, so the assignments below change the scheme itself. It
    // searches by id because the index may differ.
    auto item = [&](std::uint32_t id) -> TAppearanceSetting& {
        for (TAppearanceSetting& setting : scheme) {
            if (setting.Id == id) return setting;
        }
        throw std::logic_error("no item");
    };
    // Halves round to the even neighbour: 2.5 becomes 2, 3.5 becomes 4 and 0.5 becomes 0. Rounding
    // halves upwards would give 3, 4 and 1.
    item(14).Width = 2.5f;
    item(13).Width = 3.5f;
    item(13).Color2 = RgbToColor(0, 51, 0);
    // The grid's size is not a whole-number size, so 2.25 must arrive unrounded.
    item(12).Width = 2.25f;
    item(20).Width = 7.6f;
    item(20).Height = 8.4f;
    item(17).Height = 0.5f;
    item(22).Font = {"Courier", 9, kFontItalic};
    item(6).Font = {"Mono", 12, kFontBold | kFontUnderline};
    // The top byte 0x01 must survive, which shows that editor colours are copied as integers and
    // not converted through a vector.
    item(3).Color1 = 0x01FF0000;
    item(10).Color2 = RgbToColor(1, 2, 3);
    item(23).Color1 = RgbToColor(255, 0, 0);
    TPreferences prefs;
    ApplyAppearanceScheme(scheme, prefs);
    EXPECT_EQ(prefs.ChannelConnectorRadius, 2);
    EXPECT_EQ(prefs.ChannelBoxSize, 4);
    // The green byte 51 becomes 51 / 255 = 0.2 in the vector.
    EXPECT_FLOAT_EQ(prefs.ChannelBoxColor2.Y, 0.2f);
    EXPECT_EQ(prefs.GridSize, 2.25f);
    EXPECT_EQ(prefs.BoundingBoxWidth, 8);
    EXPECT_EQ(prefs.BoundingBoxHeight, 8);
    EXPECT_EQ(prefs.ChannelBoxPlusMinHeight, 0);
    EXPECT_EQ(prefs.ChannelInfoFontName, "Courier");
    EXPECT_EQ(prefs.ChannelInfoFontSize, 9);
    EXPECT_EQ(prefs.ChannelInfoFontStyle, kFontItalic);
    EXPECT_EQ(prefs.Editor.FontName, "Mono");
    EXPECT_EQ(prefs.Editor.FontSize, 12);
    EXPECT_EQ(prefs.Editor.FontStyle, kFontBold | kFontUnderline);
    EXPECT_EQ(prefs.Editor.CommentColor1, 0x01FF0000);
    EXPECT_EQ(prefs.Editor.SymbolColor2, RgbToColor(1, 2, 3));
    EXPECT_EQ(prefs.BackgroundColor3D.X, 1.0f);
    EXPECT_EQ(prefs.BackgroundColor3D.Z, 0.0f);
    // A preference that belongs to no appearance item is left as it was.
    EXPECT_EQ(prefs.Updates, 0);
}

TEST(AppearanceSchemes, ApplyRaisesForADamagedScheme) {
    TAppScheme scheme = DefaultAppScheme();
    // With its id changed to 99 the last setting can no longer be found as 23, and the missing id
    // stops the whole call with an exception.
    scheme[23].Id = 99;
    TPreferences prefs;
    EXPECT_THROW(ApplyAppearanceScheme(scheme, prefs), EAppearanceScheme);
}

TEST(AppearanceSchemes, CategoryNames) {
    EXPECT_EQ(AppearanceCategoryName(0), "2D");
    EXPECT_EQ(AppearanceCategoryName(1), "3D");
    EXPECT_EQ(AppearanceCategoryName(2), "Editor");
    // Numbers just outside 0 to 2, on either side, give an empty name rather than an error.
    EXPECT_EQ(AppearanceCategoryName(3), "");
    EXPECT_EQ(AppearanceCategoryName(-1), "");
}

} // namespace
} // namespace kq

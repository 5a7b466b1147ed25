// The icon and texture editor's rules apart from its window.
#include "kernel/documents/icon_texture_editing.h"

#include <gtest/gtest.h>

#include "tests/repeated_text.h"

namespace kq {
namespace {

TEST(IconTextureEditing, FiltersListEveryTypeOrTheRasterTypesOnly) {
    // The flag asks for raster types only. The text is a chain of fields with '|' after each one,
    // the last included; rfind from position 0 matches only at the very start, so it tests the
    // prefix.
    const std::string all = PictureFilter(false);
    EXPECT_EQ(all.rfind("All images|*.bmp;*.rle;*.dib;*.emf;*.wmf;", 0), 0u);
    EXPECT_NE(all.find("|MetaFile (*.emf,*.wmf)|*.emf;*.wmf|"), std::string::npos);
    EXPECT_EQ(all.back(), '|');
    const std::string raster = PictureFilter(true);
    EXPECT_EQ(raster.rfind("All raster images|*.bmp;*.rle;*.dib;*.jpg;", 0), 0u);
    EXPECT_NE(raster.find("|Bitmap (*.bmp,*.rle,*.dib)|*.bmp;*.rle;*.dib|"), std::string::npos);
    for (const char* vector : {".emf", ".wmf", ".dxf"})
        EXPECT_EQ(raster.find(vector), std::string::npos) << vector;
}

TEST(IconTextureEditing, CaptionsAndGroupsFollowTheModeAndPicture) {
    EXPECT_EQ(IconEditorCaption(false, false), "Load Icon");
    EXPECT_EQ(IconEditorCaption(false, true), "Edit Icon");
    EXPECT_EQ(IconEditorCaption(true, false), "Load Texture");
    EXPECT_EQ(IconEditorCaption(true, true), "Edit Texture");

    struct TCase {
        bool TextureMode, IsVector, Editing, AddAsTexture;
        bool Zoom, Transparency, Vector, AsTexture, Texture;
    };
    // A vector picture gets the vector groups alone, even with AddAsTexture set. Editing an icon
    // takes away the as-texture choice but leaves the texture group, since AddAsTexture is set in
    // that row.
    const TCase cases[] = {
        {false, false, false, false, true, true, false, true, false}, // new raster icon
        {false, false, false, true, true, true, false, true, true},   // ... added as texture too
        {false, false, true, true, true, true, false, false, true},   // raster icon being edited
        {false, true, false, true, false, false, true, false, false}, // vector icon
        {true, false, false, false, true, false, false, false, true}, // texture
    };
    for (const TCase& c : cases) {
        const TIconEditorGroups g = IconEditorGroups(c.TextureMode, c.IsVector, c.Editing, c.AddAsTexture);
        EXPECT_EQ(g.ZoomTypes, c.Zoom);
        EXPECT_EQ(g.Transparency, c.Transparency);
        EXPECT_EQ(g.Vector, c.Vector);
        EXPECT_EQ(g.VectorMiscellaneous, c.Vector);
        EXPECT_EQ(g.IconAsTexture, c.AsTexture);
        EXPECT_EQ(g.Texture, c.Texture);
    }
}

// Position 0 in the filter list means default and is stored as 255; position n is stored as n - 1,
// and FilterPosition reverses this. AppliedFilterCode takes a position too: 0 gives way to the
// preference, 1 here, while position 1 keeps its own code 0.
TEST(IconTextureEditing, FilterCodesStoreDefaultAs255AndApplyThePreference) {
    EXPECT_EQ(StoredFilterCode(0), 255);
    EXPECT_EQ(StoredFilterCode(1), 0);
    EXPECT_EQ(StoredFilterCode(2), 1);
    EXPECT_EQ(FilterPosition(255), 0);
    EXPECT_EQ(FilterPosition(0), 1);
    EXPECT_EQ(FilterPosition(1), 2);
    EXPECT_EQ(AppliedFilterCode(0, 1), 1);
    EXPECT_EQ(AppliedFilterCode(1, 1), 0);
}

TEST(IconTextureEditing, TextureSizesArePowersOfTwoUpToTheLimit) {
    EXPECT_EQ(TextureSizes(16), (std::vector<int>{1, 2, 4, 8, 16}));
    // A position is the exponent of the size: 64 is 2 to the 6th. The second argument counts the
    // list entries, so with 5 of them the last position is 4, size 16.
    EXPECT_EQ(TextureSizePosition(64, 12), 6);
    // 96 is 64 + 32, so its lowest set bit is 32, position 5.
    EXPECT_EQ(TextureSizePosition(96, 12), 5) << "the lowest set bit";
    EXPECT_EQ(TextureSizePosition(4096, 5), 4) << "limited to the list";
    // Here distance decides: 3 is one away from both 2 and 4 and takes 2; 30 is nearer to 32 than
    // to 16, and 20 nearer to 16.
    EXPECT_EQ(NearestTextureSizePosition(3, 12), 1) << "a tie goes to the lower";
    EXPECT_EQ(NearestTextureSizePosition(30, 12), 5);
    EXPECT_EQ(NearestTextureSizePosition(20, 12), 4);
    EXPECT_EQ(NearestTextureSizePosition(5000, 5), 4);
}

TEST(IconTextureEditing, OkChecksInOrder) {
    // The name is too short here as well, so this shows that the picture is checked first.
    EXPECT_EQ(IconOkError(false, ""), "No image selected.");
    EXPECT_EQ(IconOkError(true, "a"), "You must specify a name for this icon.");
    EXPECT_EQ(IconOkError(true, "ab"), "");
    EXPECT_EQ(IconOkError(true, std::string(30, 'a')), "");
    EXPECT_EQ(IconOkError(true, std::string(31, 'a')), "Icon name may not be longer than 30 characters.");
    // The limits count characters: "é" is two bytes but one character.
    EXPECT_EQ(IconOkError(true, "\xC3\xA9"), "You must specify a name for this icon.");
    // Sixteen characters make 32 bytes, which a limit of 30 bytes would refuse.
    EXPECT_EQ(IconOkError(true, test::RepeatedText("\xC3\xA9", 16)), "");
    EXPECT_EQ(IconOkError(true, test::RepeatedText("\xC3\xA9", 30)), "");
    EXPECT_EQ(IconOkError(true, test::RepeatedText("\xC3\xA9", 31)), "Icon name may not be longer than 30 characters.");
}

TEST(IconTextureEditing, VectorEditsAreBlankOrNumbers) {
    // A blank edit gives zero, not an error, and the set flag is stored as the number 1.
    const std::optional<TVectorInfo> blank = VectorInfoFromEdits({"", "", "", "", true});
    ASSERT_TRUE(blank.has_value());
    EXPECT_EQ(blank->I1, 0);
    EXPECT_EQ(blank->F2, 0.0f);
    EXPECT_EQ(blank->Flag, 1);
    const std::optional<TVectorInfo> sized = VectorInfoFromEdits({"120", "0", "2.5", "1", false});
    ASSERT_TRUE(sized.has_value());
    EXPECT_EQ(sized->I1, 120);
    EXPECT_EQ(sized->F1, 2.5f);
    EXPECT_EQ(sized->F2, 1.0f);
    // One bad edit empties the whole result. Pixel sizes are whole numbers, so 1.5 fails there
    // although 2.5 passed as a unit width; text after a number, as in 2m, fails too.
    for (const TVectorEdits& bad :
         {TVectorEdits{"1.5", "", "", "", false}, TVectorEdits{"", "x", "", "", false},
          TVectorEdits{"", "", "2m", "", false}})
        EXPECT_FALSE(VectorInfoFromEdits(bad).has_value())
            << bad.PixelWidth << bad.PixelHeight << bad.UnitWidth;
    EXPECT_STREQ(kVectorSizeError,
                 "The original width and height of a vector must be a numeric value. Use 0 or a "
                 "blank string for default.");
    EXPECT_EQ(PixelEditValue("abc"), 0) << "the natural size";
    EXPECT_EQ(UnitEditValue("1e1"), 10.0f);
}

TEST(IconTextureEditing, SpriteInformationFromTheDialog) {
    // The first two arguments are list positions and are stored as filter codes, 0 as 255 and 2 as
    // 1. Mode, value and file name pass through unchanged.
    const TSpriteInfo info = SpriteInfoFromDialog(0, 2, 1, 0x0000FF, "alpha.bmp");
    EXPECT_EQ(info.Setting1, 255);
    EXPECT_EQ(info.Setting2, 1);
    EXPECT_EQ(info.Mode, 1);
    EXPECT_EQ(info.Value, 0x0000FF);
    EXPECT_EQ(info.FileName, "alpha.bmp");
}

} // namespace
} // namespace kq

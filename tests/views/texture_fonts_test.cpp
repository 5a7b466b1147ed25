// Texture fonts: lines, extents, glyph caching, the memory budget and text placed by alignment.
#include <gtest/gtest.h>

#include "tests/views/screen_fixture.h"
#include "views/gl/anim_globals.h"
#include "views/2d/screen_2d.h"
#include "views/2d/texture_fonts.h"

using namespace kq;

// Text is split into lines, measured and drawn with fonts kept in a numbered table, and the
// results are compared with the font's own metrics or with pixels of a 96 x 96 screen. AddFont
// hands out the id that measuring, glyph caching and drawing then take. The memory budget is set
// before a font is added, and placement and alignment before text is drawn. Line splitting needs
// neither a font nor a screen, so it is tested without the fixture.
TEST(TextLines, CarriageReturnsEndLines) {
    const struct {
        int N;
        const char* Text;
        const char* Line;
    } cases[] = {
        {1, "ab\r\ncd", "ab"}, {2, "ab\r\ncd", "cd"},
        {3, "ab\r\ncd", "cd"}, {2, "ab\rcd", "cd"}, // a lone CR keeps the next character
        {2, "a\r\r\nb", ""},   {1, "", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTextLine(c.N, c.Text), c.Line) << c.N << " " << c.Text;
}

namespace {

class GLTextureFonts : public test::GLScreenTest {
protected:
    GLTextureFonts() : GLScreenTest(kSize) {}
    void FreeObjects() override { Fonts.reset(); }
    static constexpr int kSize = 96;
    std::unique_ptr<glTextureFonts> Fonts = std::make_unique<glTextureFonts>();
};

} // namespace

TEST_F(GLTextureFonts, FontTableAndErrors) {
    const int id = Fonts->AddFont("Arial", 13, false);
    // Ids start at 1, which leaves 0 free as FindFont's answer for a font that is not in the
    // table.
    EXPECT_EQ(id, 1);
    EXPECT_EQ(Fonts->FindFont("Arial", 13, false), 1);
    EXPECT_EQ(Fonts->FindFont("arial", 13, false), 0); // names compare exactly
    EXPECT_EQ(Fonts->FindFont("Arial", 13, true), 0);
    EXPECT_EQ(Fonts->GetFontName(1), "Arial");
    // The style byte is kept whole (italic 2, underline 4, ...), and fonts differ by it.
    constexpr std::uint8_t kItalicUnderlined = 6;
    const int styled = Fonts->AddFont("Arial", 13, kItalicUnderlined);
    EXPECT_EQ(Fonts->GetFontStyle(styled), kItalicUnderlined);
    EXPECT_EQ(Fonts->FindFont("Arial", 13, kItalicUnderlined), styled);
    EXPECT_EQ(Fonts->FindFont("Arial", 13, 1), 0);
    Fonts->DeleteFont(styled);
    const struct {
        std::function<void()> Call;
        std::string Message;
    } cases[] = {
        {[&] { Fonts->AddFont("", 13, false); }, "No fontname specified."},
        {[&] { Fonts->AddFont("Arial", 0, false); }, "Cannot create font with height 0."},
        // The list holds 8 entries from the start.
        {[&] { Fonts->GetFontHeight(5); }, "FontID 5 is not a valid textured font (font not loaded)"},
        {[&] { Fonts->GetFontHeight(9); }, "FontID 9 is not a valid textured font (out of bounds)"},
        {[&] { Fonts->PrepareFont(0, 10); }, "FontID 0 is not a valid textured font"},
    };
    for (const auto& c : cases) {
        // The exception is caught inside the loop, and ADD_FAILURE does not return, so one failing
        // case does not hide the later ones.
        try {
            c.Call();
            ADD_FAILURE() << c.Message;
        } catch (const EOGLTextureFonts& e) {
            EXPECT_EQ(e.what(), c.Message);
        }
    }
    Fonts->DeleteFont(1);
    EXPECT_FALSE(Fonts->FontExists(1));
    try {
        Fonts->GetFontHeight(1);
        FAIL();
    } catch (const EOGLTextureFonts& e) {
        EXPECT_STREQ(e.what(), "FontID 1 is not a valid textured font (font not loaded)");
    }
    EXPECT_EQ(Fonts->AddFont("Sans", 20, true), 1); // the free entry is reused
}

TEST_F(GLTextureFonts, GlyphsAreCachedOncePerHeight) {
    const int id = Fonts->AddFont("Arial", 20, false);
    Fonts->AddGlyphs(id, "abca \x01\xff");
    EXPECT_EQ(Fonts->Font(id).Glyphs.size(), 3u); // a, b, c; not the space, 1 or 255
    Fonts->PrepareFont(id, 20);
    EXPECT_EQ(Fonts->Font(id).Glyphs.size(), 3u);
    // Glyphs belong to one pixel height: preparing 20 again keeps the three, while 24 empties the
    // list.
    Fonts->PrepareFont(id, 24);
    EXPECT_TRUE(Fonts->Font(id).Glyphs.empty());
    EXPECT_EQ(Fonts->Font(id).Pages.size(), 1u); // the page stays for the new glyphs
}

TEST_F(GLTextureFonts, ExtentIsTheWidestLine) {
    const int id = Fonts->AddFont("Arial", 20, false);
    const RTextureFont& font = Fonts->Font(id);
    auto advance = [&](unsigned char c) { return font.Abc(c).A + font.Abc(c).B + font.Abc(c).C; };
    std::int32_t w = 0, h = 0;
    Fonts->TextExtentPixels(id, "AB\r\nC", 0, 1, w, h);
    // The carriage return ends the first line, but the line feed after it is still measured as
    // part of the second. The left bearing A of the text's first character is taken off the width,
    // and the external leading is added once, between the two lines.
    const int first = advance('A') + advance('B'), second = advance('\n') + advance('C');
    EXPECT_EQ(w, std::max(first, second) - font.Abc('A').A);
    EXPECT_EQ(h, font.Metrics().CellHeight * 2 + font.Metrics().ExternalLeading);
    Fonts->TextExtentPixels(id, "", 0, 1, w, h);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
}

TEST_F(GLTextureFonts, ASmallBudgetDrawsLargeTextScaled) {
    Fonts->SetMemoryBudget(20000);
    const int id = Fonts->AddFont("Arial", 60, false);
    const RTextureFont& font = Fonts->Font(id);
    // The font is made smaller than asked and stretched when drawn: a cell under 40 pixels has to
    // grow by more than 1.5 to stand for a height of 60.
    EXPECT_GT(font.ScaleY, 1.5f);
    EXPECT_LT(font.Metrics().CellHeight, 40);
    // The page of an exhausted budget is the smallest one.
    EXPECT_EQ(Fonts->ComputePageSize(font).first, 256);
}

TEST_F(GLTextureFonts, NineAlignmentsPlaceTheTextInTheBox) {
    const int id = Fonts->AddFont("Arial", 16, false);
    std::int32_t w = 0, h = 0;
    Fonts->TextExtentPixels(id, "     ", 0, 1, w, h);
    // The checks below rest on this width. Centred in 96 pixels, a text narrower than 30 stays
    // between 33 and 63, clear of the far sample at 94.
    ASSERT_LT(w, 30); // spaces: no ink over the background
    EXPECT_FALSE(Fonts->SetPlacement(5, 5, 0, 0)); // a box of no size is not used
    // One side above 0 is enough for the box to be accepted.
    EXPECT_TRUE(Fonts->SetPlacement(0, 0, kSize, 0));
    EXPECT_TRUE(Fonts->SetPlacement(0, 0, kSize, kSize));
    for (int alignment = 0; alignment < 9; ++alignment) {
        Screen->BeginScene();
        Fonts->SetAlignment(alignment);
        Fonts->DrawText(id, "     ", {0, 0, 0}, 1, 1, 0, 0, std::nullopt, Vector3f{1, 0, 0}, 1, false);
        // The background of the text sits in the column and row the alignment names.
        const int column = alignment % 3, row = alignment / 3;
        const int x = column == 0 ? 1 : column == 1 ? kSize / 2 : kSize - 2;
        const int y = row == 0 ? 1 : row == 1 ? kSize / 2 : kSize - 2;
        EXPECT_EQ(At(x, y)[0], 255) << alignment;
        EXPECT_EQ(At(x, y)[1], 0) << alignment;
        const int farX = column == 2 ? 1 : kSize - 2, farY = row == 2 ? 1 : kSize - 2;
        EXPECT_EQ(At(farX, farY), (std::array<int, 3>{255, 255, 255})) << alignment;
    }
}

TEST_F(GLTextureFonts, TextInksItsGlyphsAndMovesThePosition) {
    const int id = Fonts->AddFont("Arial", 40, true);
    Fonts->SetPosition(10, 10);
    Fonts->DrawText(id, "\x97", {0, 0, 1}, 1, 1, 0, 0, std::nullopt, std::nullopt, 1, false); // an em dash
    const RTextureFont& font = Fonts->Font(id);
    const int midY = 10 + font.Metrics().Ascent - font.Metrics().CellHeight / 4;
    int blue = 0;
    // Counts pure blue down one column over the height of the cell, so the dash may sit at
    // whatever height the font gives it.
    for (int y = 10; y < 10 + font.Metrics().CellHeight; ++y)
        blue += At(20, y) == std::array<int, 3>{0, 0, 255};
    EXPECT_GT(blue, 0) << midY;
    EXPECT_GT(Fonts->Position.X, 10 + font.Abc(0x97).B / 2);
}

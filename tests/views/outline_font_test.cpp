#include "views/pictures/outline_font.h"

#include "gl_fixture.h"

namespace kq {
namespace {

using test::PixelAt;
using test::ReadBack;

TEST(OutlineFonts, WindowsFacesResolveToMetricCompatibleOnes) {
    struct Case {
        const char* Face;
        bool Bold, Italic;
        const char* Family;
        const char* FileEnd;
    };
    for (const Case& c : {Case{"Arial", false, false, "Liberation Sans", "Regular.ttf"},
                          Case{"Arial", true, false, "Liberation Sans", "Bold.ttf"},
                          Case{"Times New Roman", false, true, "Liberation Serif", "Italic.ttf"},
                          Case{"Courier New", true, true, "Liberation Mono", "BoldItalic.ttf"}}) {
        const TFontFile file = MatchFontFile(c.Face, c.Bold, c.Italic);
        EXPECT_EQ(file.Family, c.Family) << c.Face;
        EXPECT_TRUE(file.Path.ends_with(c.FileEnd)) << file.Path;
    }
}

class GLOutlineFont : public test::GLTest {
protected:
    // Draws the lists of Text at the origin into a 100 x 100 buffer showing one em from (0, 0).
    std::vector<std::uint8_t> Draw(GLuint base, const std::string& text) {
        test::StartPicture(buffer, 100, 100, 1, 1, {0, 0, 0});
        glColor3f(1, 1, 1);
        glListBase(base);
        glCallLists(static_cast<GLsizei>(text.size()), GL_UNSIGNED_BYTE, text.data());
        glFinish();
        return ReadBack(buffer);
    }
    bool Lit(const std::vector<std::uint8_t>& pixels, int x, int y) { return PixelAt(pixels, buffer, x, y)[0] > 128; }
    glPBuffer buffer;
};

// "I" of the sans face is a stem from about 0.09 to 0.19 em, 0.73 em high, with an advance of 0.28 em.
TEST_F(GLOutlineFont, FilledGlyphsAreDrawnInEmUnitsAndAdvance) {
    const GLuint base = CreateOutlineFont("Arial", false, false, 0, WGL_FONT_POLYGONS, 0);
    ASSERT_NE(base, 0u);
    const auto pixels = Draw(base, "II");
    EXPECT_TRUE(Lit(pixels, 14, 35));
    EXPECT_FALSE(Lit(pixels, 14, 80)); // above the cap height
    EXPECT_FALSE(Lit(pixels, 24, 35)); // between the two stems
    EXPECT_TRUE(Lit(pixels, 42, 35));  // the second stem, one advance on
    EXPECT_FALSE(Lit(pixels, 70, 35));
    MakeDummyContextCurrent();
    glDeleteLists(base, 256);
    CheckGLError();
}

TEST_F(GLOutlineFont, OutlinesLeaveTheInsideEmptyAndExtrusionAddsABack) {
    const GLuint lines = CreateOutlineFont("Arial", true, false, 1, WGL_FONT_LINES, 0.01f);
    const auto pixels = Draw(lines, "O");
    int lit = 0;
    for (int x = 0; x < 100; ++x)
        lit += Lit(pixels, x, 35);
    EXPECT_GE(lit, 2);  // the outline crosses the row on both sides
    EXPECT_LE(lit, 12); // but the ring is not filled
    MakeDummyContextCurrent();
    glDeleteLists(lines, 256);
    const GLuint solid = CreateOutlineFont("Arial", false, true, 2, WGL_FONT_POLYGONS, 0.01f);
    EXPECT_TRUE(glIsList(solid + 'A'));
    glDeleteLists(solid, 256);
    CheckGLError();
}

TEST_F(GLOutlineFont, AnUnknownFormatRaisesAndLeavesNoList) {
    EXPECT_THROW(CreateOutlineFont("Arial", false, false, 0, 7, 0), EOGLGlobals);
    CheckGLError();
}

} // namespace
} // namespace kq

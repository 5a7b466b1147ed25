/*
 * Checks the global OpenGL helpers: the version parser and the filter and wrap codes run without a
 * context, while the GLGlobals tests run with OpenGL set up before their bodies start. Those tests
 * share the process-wide state, such as the hidden context, the texture byte count and the OpenGL
 * error flag. They therefore compare the byte count as a difference, delete the textures they
 * make, and return to the hidden context after working in another one.
 */
#include "views/gl/ogl_globals.h"

#include <QWindow>

#include "gl_fixture.h"

namespace kq {
namespace {

// Parsing stops after the minor number: "1.5.0 Vendor" gives 1 and 5, and the digits of "Mesa
// 22.3.6" play no part. Leading blanks are skipped, and a comma ends a number as a blank does.
TEST(OpenGLVersion, ParsesTheFirstTwoFields) {
    struct Case {
        const char* Text;
        std::int32_t Major, Minor;
    };
    for (const Case& c : {Case{"1.5.0 Vendor", 1, 5}, Case{"2.1", 2, 1}, Case{"1.1", 1, 1},
                          Case{"4.5 (Compatibility Profile) Mesa 22.3.6", 4, 5}, Case{"  3.3,Mesa", 3, 3},
                          Case{"2.1 Mesa 22.3.6", 2, 1}}) {
        std::int32_t major = 0, minor = 0;
        ParseOpenGLVersion(c.Text, major, minor);
        EXPECT_EQ(major, c.Major) << c.Text;
        EXPECT_EQ(minor, c.Minor) << c.Text;
    }
}

// "2..1" holds no letter but is refused too, since its second field is empty.
TEST(OpenGLVersion, RejectsLettersWithTheTrimmedText) {
    for (const char* text : {" OpenGL 2.1 ", "2.x", "2..1"}) {
        std::int32_t major = 0, minor = 0;
        try {
            ParseOpenGLVersion(text, major, minor);
            ADD_FAILURE() << text;
        } catch (const EOGLGlobals& e) {
            // The message quotes the text without its outer blanks and keeps the inner one: "
            // OpenGL 2.1 " is reported as 'OpenGL 2.1'.
            std::string trimmed(text);
            trimmed.erase(0, trimmed.find_first_not_of(' '));
            trimmed.erase(trimmed.find_last_not_of(' ') + 1);
            EXPECT_EQ(e.what(), "Invalid OpenGL version string: '" + trimmed + "'.");
        }
    }
}

TEST(TextureCodes, FilterAndWrapCodes) {
    EXPECT_EQ(FilterToGL(0), GL_NEAREST);
    EXPECT_EQ(FilterToGL(1), GL_LINEAR);
    EXPECT_EQ(WrapToGL(0), GL_CLAMP);
    EXPECT_EQ(WrapToGL(1), GL_REPEAT);
    try {
        FilterToGL(2);
        ADD_FAILURE();
    } catch (const EOGLGlobals& e) {
        EXPECT_STREQ(e.what(), "Unsupported minification filter type selected.");
    }
    EXPECT_THROW(WrapToGL(2), EOGLGlobals);
    // A code below the range is refused like one above it.
    EXPECT_THROW(FilterToGL(-1), EOGLGlobals);
}

class GLGlobals : public test::GLTest {};

TEST_F(GLGlobals, ReadsVersionAndLimitsOnce) {
    EXPECT_TRUE(gOpenGLInitialized);
    EXPECT_GE(gOpenGLVersion, 1);
    EXPECT_GE(gMaxLights, 8);
    EXPECT_GE(gMaxTextureSize, 64);
    TGLContext* dummy = GetDummyContext();
    InitOpenGL();
    // The second InitOpenGL must keep the existing context, since a new one would orphan what was
    // made in the first.
    EXPECT_EQ(GetDummyContext(), dummy);
    EXPECT_NE(gPixelFormat.Index, 0);
    EXPECT_GE(gPixelFormat.Descriptor.cColorBits, 16);
    EXPECT_GE(gPixelFormat.Descriptor.cDepthBits, 16);
    EXPECT_EQ(gGLPlatform->CurrentPixelFormat().Index, gPixelFormat.Index);
}

TEST_F(GLGlobals, UploadCountsTheTextureBytes) {
    const std::vector<GLuint> names = GenTextures(2);
    ASSERT_EQ(names.size(), 2u);
    glBindTexture(GL_TEXTURE_2D, names[0]);
    // The count may already include textures made earlier, so only the growth is compared: 256 *
    // 256 * 4 = 262144 bytes.
    const std::int64_t before = gTextureMemory;
    std::uint8_t* pixels = GetUploadBuffer(256 * 256 * 4);
    EXPECT_EQ(UploadTexture2D(0, GL_RGBA8, 256, 256, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels), 262144);
    EXPECT_EQ(gTextureMemory - before, 262144);
    glDeleteTextures(2, names.data());
    CheckGLError();
}

TEST_F(GLGlobals, UploadBufferGrowsOnNeedUpToTheLargestTexture) {
    EXPECT_NE(GetUploadBuffer(16), nullptr);
    EXPECT_NE(GetUploadBuffer(1024), nullptr);
    // One byte more than the largest texture is the first size refused.
    EXPECT_THROW(GetUploadBuffer(static_cast<std::size_t>(MaxTextureBytes()) + 1), EOGLGlobals);
}

TEST_F(GLGlobals, CheckGLErrorRaisesWithTheErrorText) {
    glEnable(0xFFFF); // not a capability: GL_INVALID_ENUM
    try {
        CheckGLError();
        FAIL();
    } catch (const EOGLGlobals& e) {
        // 1280 is GL_INVALID_ENUM (0x0500) in decimal.
        EXPECT_STREQ(e.what(), "OpenGL caused an error. Errorcode 1280 (invalid enumerant).");
    }
    CheckGLError(); // the error was read and cleared
}

TEST_F(GLGlobals, TransformationListAppliesTheKindsInOrderAndSkipsOthers) {
    std::vector<TTransformation> list(4);
    list[0] = {0, {1, 2, 3}};
    list[1] = {1, {2, 2, 2}};
    // Kind 9 is none of translate (0), scale (1) and rotate (2), so its values must leave the
    // matrix untouched.
    list[2] = {9, {5, 5, 5}};
    // A rotation holds the angle in degrees first, then the axis.
    list[3] = {2, {90, 0, 0, 1}};
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    ApplyTransformationList(list.data(), 4);
    float m[16];
    // OpenGL returns the matrix by columns: elements 12 to 14 are the translation, and 0 and 1 are
    // the start of the image of the X axis.
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    // translate (1, 2, 3), scale 2, rotate 90 about Z: X maps to 2 Y.
    EXPECT_NEAR(m[12], 1, 1e-6);
    EXPECT_NEAR(m[13], 2, 1e-6);
    EXPECT_NEAR(m[14], 3, 1e-6);
    EXPECT_NEAR(m[0], 0, 1e-6);
    EXPECT_NEAR(m[1], 2, 1e-6);
    glLoadIdentity();
}

TEST_F(GLGlobals, SharedContextsSeeTheHiddenContextsTextures) {
    const GLuint texture = GenTextures(1)[0];
    // A generated name becomes a texture only when it is first bound; without this glIsTexture
    // would be false in every context.
    glBindTexture(GL_TEXTURE_2D, texture);
    glFinish();
    TGLContext* context = CreateSharedContext(nullptr, true);
    ASSERT_TRUE(MakeContextCurrent(context));
    EXPECT_TRUE(glIsTexture(texture));
    TGLContext* alone = CreateSharedContext(nullptr, false);
    ASSERT_TRUE(MakeContextCurrent(alone));
    EXPECT_FALSE(glIsTexture(texture));
    DeleteContext(alone);
    DeleteContext(context);
    // The context that was current is gone, and deleting the texture needs a current context that
    // knows its name.
    MakeDummyContextCurrent();
    glDeleteTextures(1, &texture);
}

// Only the Qt back end draws on windows; the surfaceless one has none to draw on.
TEST_F(GLGlobals, WindowContextsShareWithTheHiddenContextOnQt) {
    QWindow window;
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.resize(32, 32);
    window.create();
    if (gGLPlatform->Name() != "Qt") {
        EXPECT_THROW(CreateSharedContext(&window, true), EOGLGlobals);
        return;
    }
    const GLuint texture = GenTextures(1)[0];
    glBindTexture(GL_TEXTURE_2D, texture);
    glFinish();
    TGLContext* context = CreateSharedContext(&window, true);
    ASSERT_TRUE(MakeContextCurrent(context));
    EXPECT_TRUE(glIsTexture(texture));
    glViewport(0, 0, 32, 32);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    std::uint8_t rgba[4] = {};
    // Reads one pixel at the middle of the 32 x 32 window, which the clear has just made green.
    glReadPixels(16, 16, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    EXPECT_EQ(rgba[1], 255);
    EXPECT_EQ(rgba[0], 0);
    DeleteContext(context);
    MakeDummyContextCurrent();
    glDeleteTextures(1, &texture);
}

} // namespace
} // namespace kq

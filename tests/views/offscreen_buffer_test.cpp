/*
 * Draws into an off-screen OpenGL buffer and reads the pixels back, then checks the buffer's life
 * around that. Init creates the context and sets the size, so it has to come before MakeCurrent
 * and GetPixels, and GetPixels also needs the buffer's own context to be current. Init may be
 * repeated, even after it has failed.
 */
#include "views/gl/offscreen_buffer.h"

#include "gl_fixture.h"

namespace kq {
namespace {

using test::GLTest;
using test::PixelAt;
using test::ReadBack;
using Pixel = std::array<int, 3>;

class GLOffscreenBuffer : public GLTest {};

// A red quad on a blue background in the left half, drawn with fixed-function OpenGL.
TEST_F(GLOffscreenBuffer, RendersAColouredQuadAndReadsItBack) {
    glPBuffer buffer;
    test::StartPicture(buffer, 64, 32, 64, 32, {0, 0, 1});
    glColor3f(1, 0, 0);
    glBegin(GL_QUADS);
    glVertex2f(0, 0);
    glVertex2f(32, 0);
    glVertex2f(32, 32);
    glVertex2f(0, 32);
    glEnd();
    // Waits until the quad is drawn before its pixels are read.
    glFinish();
    const auto pixels = ReadBack(buffer);
    EXPECT_EQ(PixelAt(pixels, buffer, 1, 1), (Pixel{255, 0, 0}));
    EXPECT_EQ(PixelAt(pixels, buffer, 30, 30), (Pixel{255, 0, 0}));
    EXPECT_EQ(PixelAt(pixels, buffer, 33, 1), (Pixel{0, 0, 255}));
    EXPECT_EQ(PixelAt(pixels, buffer, 63, 31), (Pixel{0, 0, 255}));
}

TEST_F(GLOffscreenBuffer, KeepsTheBufferForTheSameSizeAndReplacesItForAnother) {
    glPBuffer buffer;
    buffer.Init(16, 8);
    const TGLContext* first = buffer.Context;
    buffer.Init(16, 8);
    // The same size keeps the context, and with it the pointer. After a change of size the address
    // proves nothing, as a new context could reuse it.
    EXPECT_EQ(buffer.Context, first);
    buffer.Init(10, 8);
    EXPECT_EQ(buffer.Width, 10);
    EXPECT_EQ(buffer.Height, 8);
    EXPECT_EQ(buffer.RowBytes(), 32); // 30 bytes padded to 4
}

TEST_F(GLOffscreenBuffer, ReportsUseBeforeInitAndReadsFromAnotherContext) {
    glPBuffer buffer;
    // The inner catch checks the text and rethrows, so that EXPECT_THROW can check the type.
    EXPECT_THROW(
        try { buffer.MakeCurrent(); } catch (const EOGLPBuffer& e) {
            EXPECT_STREQ(e.what(), "PBuffer not properly initialized.");
            throw;
        },
        EOGLPBuffer);
    buffer.Init(4, 4);
    // Takes the buffer's context off the thread, so the initialised buffer still refuses to read.
    MakeDummyContextCurrent();
    std::vector<std::uint8_t> pixels(16 * 4);
    EXPECT_THROW(
        try { buffer.GetPixels(pixels.data()); } catch (const EOGLPBuffer& e) {
            EXPECT_STREQ(e.what(), "glPBuffer.GetPixels failed. PBuffer is not current.");
            throw;
        },
        EOGLPBuffer);
}

TEST_F(GLOffscreenBuffer, FailsForAnEmptySizeAndCanBeInitialisedAgain) {
    glPBuffer buffer;
    EXPECT_THROW(buffer.Init(0, 16), EOGLPBuffer);
    // The failed Init leaves no half-made context behind, so the next one starts afresh.
    EXPECT_FALSE(buffer.Initialized);
    EXPECT_EQ(buffer.Context, nullptr);
    buffer.Init(8, 8);
    EXPECT_TRUE(buffer.Initialized);
}

} // namespace
} // namespace kq

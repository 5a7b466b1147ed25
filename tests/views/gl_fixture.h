#pragma once
// Shared set-up of the OpenGL tests: OpenGL started once through the back end of the environment,
// the hidden context current before each test, and pixel probes of an off-screen buffer.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "views/gl/offscreen_buffer.h"
#include "views/gl/ogl_globals.h"

namespace kq::test {

class GLTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitOpenGL();
        MakeDummyContextCurrent();
    }
};

// R, G, B of the pixel at (X, Y), Y counted from the bottom row.
inline std::array<int, 3> PixelAt(const std::vector<std::uint8_t>& pixels, const glPBuffer& buffer, int x, int y) {
    const std::uint8_t* p = pixels.data() + static_cast<std::size_t>(y) * buffer.RowBytes() + x * 3;
    return {p[2], p[1], p[0]};
}

// A buffer of Width x Height cleared to Background, showing (0, 0) to (Right, Top).
inline void StartPicture(glPBuffer& buffer, int width, int height, double right, double top,
                         std::array<float, 3> background) {
    buffer.Init(width, height);
    buffer.MakeCurrent();
    glClearColor(background[0], background[1], background[2], 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, right, 0, top, -2, 2);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

inline std::vector<std::uint8_t> ReadBack(glPBuffer& buffer) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(buffer.RowBytes()) * buffer.Height);
    buffer.GetPixels(pixels.data());
    return pixels;
}

} // namespace kq::test

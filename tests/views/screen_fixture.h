#pragma once
// A 2D screen drawing on a square off-screen buffer, scale 1, white, with pixel probes counted
// from the top as the screen's Y runs.

#include <memory>

#include "tests/views/gl_fixture.h"
#include "views/2d/screen_2d.h"

namespace kq::test {

class GLScreenTest : public GLTest {
protected:
    explicit GLScreenTest(int size) : Size(size) {}
    void SetUp() override {
        GLTest::SetUp();
        Buffer.Init(Size, Size);
        Buffer.MakeCurrent();
        Screen = std::make_unique<glScreen2D>();
        TScreen2DSettings settings;
        settings.Width = settings.Height = static_cast<std::uint16_t>(Size);
        settings.OffscreenContext = Buffer.Context;
        Screen->Initialize(settings);
        Screen->BeginScene();
    }
    // What draws on the screen goes first (FreeObjects), then the screen, then the buffer.
    void TearDown() override {
        FreeObjects();
        Screen.reset();
        Buffer.ReleaseBuffer();
    }
    virtual void FreeObjects() {}
    std::array<int, 3> At(int x, int y) {
        glFinish();
        Pixels = ReadBack(Buffer);
        return PixelAt(Pixels, Buffer, x, Size - 1 - y);
    }

    const int Size;
    glPBuffer Buffer;
    std::unique_ptr<glScreen2D> Screen;
    std::vector<std::uint8_t> Pixels;
};

} // namespace kq::test

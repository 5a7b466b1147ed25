// The 2D screen drawing into an off-screen buffer, probed at known pixels.
#include <gtest/gtest.h>

#include "tests/views/gl_fixture.h"
#include "views/gl/anim_globals.h"
#include "views/2d/screen_2d.h"

using namespace kq;

namespace {

constexpr int kSize = 64;
const Vector3f kRed{1, 0, 0}, kBlue{0, 0, 1}, kGreen{0, 1, 0};
const std::array<int, 3> kRedPixel{255, 0, 0}, kBluePixel{0, 0, 255}, kGreenPixel{0, 255, 0},
    kWhitePixel{255, 255, 255};

class GLScreen2D : public test::GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        Buffer.Init(kSize, kSize);
        Buffer.MakeCurrent();
    }
    void TearDown() override {
        Screen.reset();
        Buffer.ReleaseBuffer();
    }
    // A screen on the buffer, white, showing model (0, 0)-(Width, 64) at scale 1, scene begun.
    glScreen2D& Begin(float arcQuality = 1, float scale = 1, int width = kSize) {
        Screen = std::make_unique<glScreen2D>();
        TScreen2DSettings settings;
        settings.Width = width;
        settings.Height = kSize;
        settings.Scale = scale;
        settings.ArcQuality = arcQuality;
        settings.OffscreenContext = Buffer.Context;
        Screen->Initialize(settings);
        Screen->BeginScene();
        return *Screen;
    }
    // The pixel at model point (X, Y) of a scale-1 view, Y counted downwards.
    std::array<int, 3> At(int x, int y) {
        glFinish();
        Pixels = test::ReadBack(Buffer);
        return test::PixelAt(Pixels, Buffer, x, kSize - 1 - y);
    }

    glPBuffer Buffer;
    std::unique_ptr<glScreen2D> Screen;
    std::vector<std::uint8_t> Pixels;
};

} // namespace

TEST_F(GLScreen2D, LinesAndRectangles) {
    glScreen2D& screen = Begin();
    screen.DrawLineXY(kRed, 0, 10.5f, 64, 10.5f);
    screen.FillRectangle(kBlue, 40, 40, 10, 10);
    screen.DrawRectangleOutline(kGreen, 4.5f, 30.5f, 20, 20);
    EXPECT_EQ(At(30, 10), kRedPixel);
    EXPECT_EQ(At(30, 14), kWhitePixel);
    EXPECT_EQ(At(45, 45), kBluePixel);
    EXPECT_EQ(At(4, 40), kGreenPixel);
    EXPECT_EQ(At(14, 40), kWhitePixel); // an outline leaves the inside alone
}

TEST_F(GLScreen2D, FilledPieAndCircleAtEachArcQuality) {
    for (float quality : {0.0f, 0.5f, 1.0f}) {
        glScreen2D& screen = Begin(quality);
        // A quarter from straight up clockwise: the upper right quarter about (32, 32).
        screen.DrawPie(kRed, kRed, 32, 32, 20, 0, 90);
        EXPECT_EQ(At(40, 24), kRedPixel) << quality;
        EXPECT_EQ(At(24, 40), kWhitePixel) << quality;
        EXPECT_EQ(At(24, 24), kWhitePixel) << quality;
        screen.DrawCircle(kBlue, kBlue, 16, 48, 10);
        EXPECT_EQ(At(16, 48), kBluePixel) << quality;
        EXPECT_EQ(At(22, 54), kBluePixel) << quality; // 8.5 from the centre
        EXPECT_EQ(At(25, 57), kWhitePixel) << quality;
    }
}

TEST_F(GLScreen2D, GridLinesOrSolidFill) {
    glScreen2D& screen = Begin();
    screen.SetViewX(-0.5f); // grid lines through pixel centres
    screen.SetViewY(-0.5f);
    screen.BeginScene();
    screen.DrawGrid(kBlue, 8);
    EXPECT_EQ(At(8, 3), kBluePixel);
    EXPECT_EQ(At(3, 16), kBluePixel);
    EXPECT_EQ(At(0, 5), kBluePixel);
    EXPECT_EQ(At(4, 4), kWhitePixel);
    screen.DrawGrid(kGreen, 1.5f);
    EXPECT_EQ(At(4, 4), kGreenPixel);
}

TEST_F(GLScreen2D, ViewFollowsPanAndScale) {
    glScreen2D& screen = Begin(1, 2); // model (0, 0)-(32, 32)
    screen.FillRectangle(kRed, 10, 10, 2, 2);
    EXPECT_EQ(At(21, 21), kRedPixel);
    screen.Pan(-20, 0); // the view moves 10 units left, the picture right
    screen.BeginScene();
    screen.FillRectangle(kRed, 10, 10, 2, 2);
    EXPECT_EQ(At(41, 21), kRedPixel);
    EXPECT_EQ(At(21, 21), kWhitePixel);
}

// A start scale that SetScale would refuse starts the view at scale 1.
TEST_F(GLScreen2D, AStartScaleOutOfRangeStartsAtOne) {
    for (float scale : {0.0f, -2.0f, kMaxScale2D}) {
        glScreen2D& screen = Begin(1, scale);
        EXPECT_FLOAT_EQ(screen.View().Scale, 1) << scale;
        EXPECT_FLOAT_EQ(screen.View().ViewWidth, kSize) << scale;
    }
}

TEST_F(GLScreen2D, FilledArrowAndRoundedRectangle) {
    glScreen2D& screen = Begin();
    screen.DrawArrow({4, 8, 60, 8}, kRed, 12, 10, 100, true, 1);
    EXPECT_EQ(At(54, 9), kRedPixel); // inside the head, off the shaft
    EXPECT_EQ(At(20, 11), kWhitePixel);
    screen.DrawArrow({30, 30, 30, 30}, kRed, 12, 10, 100, true, 1); // zero length draws nothing
    EXPECT_EQ(At(30, 30), kWhitePixel);
    screen.DrawRoundedRectangle({10, 30, 40, 20}, kBlue, 8, kGreen, 0);
    EXPECT_EQ(At(30, 40), kGreenPixel);
    EXPECT_EQ(At(11, 31), kWhitePixel); // the rounded corner leaves its tip
}

// CopyToBitmap and GetBitmap hand over the picture in the one layout of bitmaps: rows from the top,
// red first, rows packed, also where a row does not fill whole words (63 pixels wide).
TEST_F(GLScreen2D, CopyToBitmapAndGetBitmapGiveThePictureInTheOneLayout) {
    constexpr int kWidth = kSize - 1;
    glScreen2D& screen = Begin(1, 1, kWidth);
    screen.FillRectangle(kBlue, 0, 0, 8, 8);             // top left
    screen.FillRectangle(kRed, kWidth - 8, kSize - 8, 8, 8); // bottom right
    glFinish();
    TBitmap copied;
    screen.CopyToBitmap(copied);
    const std::unique_ptr<TBitmap> got = screen.GetBitmap();
    for (const TBitmap* bitmap : {&copied, got.get()}) {
        ASSERT_EQ(bitmap->Width, kWidth);
        ASSERT_EQ(bitmap->Height, kSize);
        ASSERT_EQ(bitmap->Pixels.size(), std::size_t(kWidth) * kSize * 3);
        const auto pixel = [bitmap](int x, int y) {
            const std::uint8_t* p = bitmap->Pixels.data() + (std::size_t(y) * kWidth + x) * 3;
            return std::array<int, 3>{p[0], p[1], p[2]};
        };
        EXPECT_EQ(pixel(0, 0), kBluePixel);
        EXPECT_EQ(pixel(kWidth - 1, kSize - 1), kRedPixel);
        EXPECT_EQ(pixel(0, kSize - 1), kWhitePixel);
        EXPECT_EQ(pixel(kWidth - 1, 0), kWhitePixel);
    }
}

TEST_F(GLScreen2D, BadArcQualityLeavesNoScreenActive) {
    Screen = std::make_unique<glScreen2D>();
    TScreen2DSettings settings;
    settings.ArcQuality = 1.5f;
    EXPECT_THROW(Screen->Initialize(settings), EOGLScreen2D);
    EXPECT_NE(GetActiveScreen(), Screen.get());
}

TEST_F(GLScreen2D, AnOpenGLErrorAtStartUpIsReportedWithItsCode) {
    glEnable(0xFFFF); // not a capability: GL_INVALID_ENUM, pending in the buffer's context
    Screen = std::make_unique<glScreen2D>();
    TScreen2DSettings settings;
    settings.Width = settings.Height = kSize;
    settings.OffscreenContext = Buffer.Context;
    try {
        Screen->Initialize(settings);
        FAIL();
    } catch (const EOGLScreen2D& e) {
        EXPECT_STREQ(e.what(), "OpenGL glGetError returned $500 (invalid enumerant).");
    }
    EXPECT_NE(GetActiveScreen(), Screen.get());
}

TEST_F(GLScreen2D, FramesPerSecondShowInTheContrastColour) {
    Screen = std::make_unique<glScreen2D>();
    TScreen2DSettings settings;
    settings.Width = settings.Height = kSize;
    settings.ShowFPS = true;
    settings.BackgroundColor = 0x808080; // not exactly middle grey: the inverse, a darker grey
    settings.OffscreenContext = Buffer.Context;
    Screen->Initialize(settings);
    ASSERT_NE(glScreen2D::SharedFonts(), nullptr);
    Screen->BeginScene();
    Screen->EndScene();
    EXPECT_EQ(Screen->FPSText(), " FPS: 0"); // the first second is not complete yet
    int ink = 0;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 14; ++y)
            ink += At(x, y)[0] < 128;
    EXPECT_GT(ink, 10);
    Screen.reset();
    EXPECT_EQ(glScreen2D::SharedFonts(), nullptr);
}

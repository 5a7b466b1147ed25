#include "builtins/draw_2d.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/documents/preferences_drawing.h"
#include "kernel/services/guibuilder_services.h"
#include "kernel/services/headless_view_services.h"
#include "kernel/services/service_registry.h"
#include "tests/builtins/recording_views.h"
#include "tests/builtins/script_test_fixture.h"
#include "tests/kernel/documents/blank_canvas.h"

namespace kq {
namespace {

// Logs the bounding box of each arc drawn on it.
class TArcCanvas : public TBlankCanvas {
public:
    void Arc(int x1, int y1, int x2, int y2, TCanvasPoint, TCanvasPoint) override {
        Boxes.push_back(std::to_string(x1) + " " + std::to_string(y1) + " " + std::to_string(x2) + " " +
                        std::to_string(y2));
    }
    std::vector<std::string> Boxes;
};

// Texture fonts that keep the pixel height of every font made.
class THeightsText : public THeadlessDrawText {
public:
    explicit THeightsText(std::vector<int>& heights) : Heights_(heights) {}
    int AddFont(const std::string& face, int height, std::uint8_t style) override {
        Heights_.push_back(height);
        return THeadlessDrawText::AddFont(face, height, style);
    }

private:
    std::vector<int>& Heights_;
};

// A 2D view at half a pixel per model unit.
class THalfScaleView : public testing::TRecording2DView {
public:
    using TRecording2DView::TRecording2DView;
    float GetScale() const override { return 0.5F; }
};

class Draw2DTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        auto views = std::make_unique<testing::TRecordingViewServices>();
        views->SetTextureFonts(new THeightsText(Heights));
        views->Engines().Current2D = &View;
        previous_ = InstallViewServices(std::move(views));
    }
    void TearDown() override {
        GuiBuilder().DrawContext() = TGuiDrawContext{};
        InstallViewServices(std::move(previous_));
        ScriptTest::TearDown();
    }

    std::vector<int> Heights;
    testing::TViewLog Log;
    THalfScaleView View{"2D", Log, 1};

private:
    std::unique_ptr<ViewServices> previous_;
};

// A text's height in pixels is the view's scale times its height in model units, rounded to the
// nearest point with a tie going to the even one (2.5 -> 2, 3.5 -> 4), then turned into pixels.
TEST_F(Draw2DTest, TextHeightsRoundHalfToEven) {
    Run("DrawText(0, 0, 0, 0, [W], 255, 5)");
    Run("diText(0, 0, [W], 255, 0, 7)");
    EXPECT_EQ(Heights, (std::vector<int>{-Views().PointsToPixels(2), -Views().PointsToPixels(4)}));
    EXPECT_TRUE(TakeErrors().empty());
}

// diArcLine turns centre and radius into panel pixels, each rounded to the nearest pixel with a
// tie going to the even one: 2.5 -> 2, 3.5 -> 4, 4.5 -> 4.
TEST_F(Draw2DTest, ArcLineRoundsItsPixelsHalfToEven) {
    TArcCanvas canvas;
    GuiBuilder().DrawContext() = TGuiDrawContext{&canvas, 10, 20, 0.5};
    Run("diArcLine(5, 7, 9, 0, 90, 255, 1)");
    EXPECT_EQ(canvas.Boxes, std::vector<std::string>{"8 20 16 28"});
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
} // namespace kq

#include <QApplication>

#include <gtest/gtest.h>

#include <string>

#include "guibuilder/core/instances/instance.h"
#include "kernel/atoms/atom.h"
#include "guibuilder/core/instances/view_panel.h"
#include "kernel/script/interpreter.h"
#include "kernel/script/script_node.h"
#include "kernel/services/headless_view_services.h"
#include "tests/guibuilder/every_kind_form.h"
#include "tests/guibuilder/qt/qt_gui_fixture.h"
#include "tests/kernel/services/recording_draw_engine.h"

namespace kq::gui {
namespace {

// Qt forms whose view panels have engines that only record: the engine of a panel runs its event
// and draw codes inside its own handlers.
class QtViewCodeTest : public EveryKindTest<QtGuiTest> {
protected:
    void SetUp() override {
        EveryKindTest::SetUp();
        views.Registry().RegisterEngineClass(TEngineKind::TwoD, [](std::int32_t key, TAtom* atom) {
            return new TRecordingEngine(TEngineKind::TwoD, key, atom);
        });
        TViewPanelEngines& engines = ViewPanelEngines();
        engines.Registry = &views.Registry();
        engines.Open2D = [](TDrawEngineBase& engine, const TView2DOpenRecord&) {
            static_cast<TRecordingEngine&>(engine).Open();
        };
        engines.ModelAtom = [this] { return &model; }; // the panels show the open model
    }
    void TearDown() override {
        Run("GuiDestroyAll");
        ViewPanelEngines() = {};
        GuiScriptTest::TearDown();
    }
    bool EngineAlive(std::int32_t key) { return views.Registry().FindDrawEngine(key, TEngineKind::Any) != nullptr; }

    HeadlessViewServices views;
    TAtom model;
};

// Code of a view's engine that destroys the view's own form leaves the form and the engine in place
// until the engine's handler has returned; then both go.
TEST_F(QtViewCodeTest, ViewCodeDestroyingItsOwnFormFreesItWhenTheEventLoopIsBack) {
    TViewPanel& panel = *Control("Visualization2D1")->Items().View;
    panel.Open(1);
    ASSERT_NE(panel.Engine(), nullptr);
    const std::int32_t key = panel.Engine()->WindowKey();
    // The engine runs its event code as the 2D view does: compiled, evaluated as draw code.
    TExpression code;
    interpreter.CompileExpression("GuiDestroy", nullptr, code);
    const std::uint8_t saved = interpreter.CodeKind;
    interpreter.CodeKind = kCodeAnimation;
    std::string text;
    interpreter.EvaluateGuarded(code.Code, text);
    interpreter.CodeKind = saved;
    FreeExprNode(code.Code);
    EXPECT_TRUE(EngineAlive(key)) << "the engine is still at work in its handler";
    for (int turn = 0; turn < 100 && EngineAlive(key); ++turn) QApplication::processEvents();
    EXPECT_FALSE(EngineAlive(key));
    EXPECT_EQ(Run("GuiInstances").Number, 0);
}

// Other code destroys the form at once, as before.
TEST_F(QtViewCodeTest, OtherCodeDestroysTheFormAtOnce) {
    TViewPanel& panel = *Control("Visualization2D1")->Items().View;
    panel.Open(1);
    const std::int32_t key = panel.Engine()->WindowKey();
    Run("GuiDestroy");
    EXPECT_FALSE(EngineAlive(key));
    EXPECT_EQ(Run("GuiInstances").Number, 0);
}

} // namespace
} // namespace kq::gui

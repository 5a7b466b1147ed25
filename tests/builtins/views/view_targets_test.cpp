/*
 * Runs short scripts that set or read view values and compares their effect with the lines that
 * recording views, cameras, screens and lights write to one shared log. The fixture opens three
 * such views, and the engine globals decide which of them a target without a key reaches. Logged
 * resets those globals, lets the case name its views, runs the script and returns the log in call
 * order. Switches that leave no log line are checked on the view itself.
 */
#include "builtins/view_targets.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kernel/services/service_registry.h"
#include "kernel/simulation/assignment.h"
#include "tests/builtins/recording_views.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

using testing::TViewLog;

// A 2D view (window key 1), a 3D view with a target camera (key 2) and one with a free camera (key 3),
// all logging to Log; which of them the engine globals name is up to each case.
class ViewTargetsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        auto views = std::make_unique<testing::TRecordingViewServices>();
        // Installing moves the ownership away, so the plain pointer is taken first; it is good
        // until TearDown puts the former services back.
        services_ = views.get();
        previous_ = InstallViewServices(std::move(views));
        TargetScreen.Camera = &TargetCamera;
        FreeScreen.Camera = &FreeCamera;
        // A key in a script, such as the 2 in Viewx(2), is looked up among these open views, so it
        // can reach one that no engine global names.
        services_->Open = {&View2D, &TargetView, &FreeView};
    }
    void TearDown() override {
        InstallViewServices(std::move(previous_));
        ScriptTest::TearDown();
    }

    TEngineGlobals& Engines() { return services_->Engines(); }
    // Runs Script with the engine globals as Arrange leaves them; the lines logged.
    TViewLog Logged(const std::string& script, const std::function<void(TEngineGlobals&)>& arrange) {
        // Starting from empty globals keeps a view named by an earlier case from answering for
        // this one.
        Engines() = TEngineGlobals{};
        arrange(Engines());
        Log.clear();
        Run(script);
        EXPECT_TRUE(TakeErrors().empty()) << script;
        return Log;
    }

    // Members are built in the order they are declared: the log must come before the doubles that
    // are given it, and the screens before the 3D views that are given them.
    TViewLog Log;
    testing::TRecording2DView View2D{"2D", Log, 1};
    testing::TRecordingTargetCamera TargetCamera{"target camera", Log};
    testing::TRecordingCamera FreeCamera{"camera", Log};
    testing::TRecordingScreen3D TargetScreen{"screen", Log};
    testing::TRecordingScreen3D FreeScreen{"screen", Log};
    testing::TRecording3DView TargetView{"3D", Log, 2, TargetScreen};
    testing::TRecording3DView FreeView{"3D", Log, 3, FreeScreen};

private:
    testing::TRecordingViewServices* services_ = nullptr;
    std::unique_ptr<ViewServices> previous_;
};

TEST_F(ViewTargetsTest, ScaleAndViewpointOfTheViewsTheyAddress) {
    const auto last2D = [this](TEngineGlobals& g) { g.LastActive = &View2D; };
    const auto last3D = [this](TEngineGlobals& g) { g.LastActive = &TargetView; };
    const auto lastFree = [this](TEngineGlobals& g) { g.LastActive = &FreeView; };
    // Names two views at once to show the order of choice: the one in Current wins over the one in
    // LastActive.
    const auto drawing3D = [this](TEngineGlobals& g) {
        g.LastActive = &View2D;
        g.Current = &FreeView;
    };
    // On a 2D view a scale of 0 is raised to 0.01, and Viewy and Viewz both set Y. On a 3D view
    // one coordinate changes and the other two are written back: with the free camera at 1 2 3,
    // Viewz 5 gives 1 2 5. A target camera has its target moved instead. Scale is the distance to
    // that target, so a free camera, which has none, ignores it.
    const struct {
        std::string Script;
        std::function<void(TEngineGlobals&)> Arrange;
        TViewLog Expected;
    } cases[] = {
        {"Set(Scale, 2.5)", last2D, {"2D SetScale 2.5"}},
        {"Set(Scale, 0)", last2D, {"2D SetScale 0.01"}},
        {"Set(Scale, 4)", last3D, {"target camera MoveBy 6 0 0"}}, // distance 10 becomes 4
        {"Set(Scale, 4)", lastFree, {}},
        {"Set(Viewx, 5)", last2D, {"2D SetViewX 5"}},
        {"Set(Viewy, 5)", last2D, {"2D SetViewY 5"}},
        {"Set(Viewz, 5)", last2D, {"2D SetViewY 5"}},
        {"Set(Viewx, 5)", drawing3D, {"camera SetPosition 5 2 3"}}, // the view drawing now first
        {"Set(Viewz, 5)", drawing3D, {"camera SetPosition 1 2 5"}},
        {"Set(Viewy(2), 5)", last2D, {"target camera SetTarget 4 5 6"}},
        {"Set(Viewz(2), 0)", last2D, {"target camera SetTarget 4 5 0"}},
        {"Set(Viewx(1), 7)", drawing3D, {"2D SetViewX 7"}},
        {"Set(Viewx(9), 7)", drawing3D, {}}, // no view with that key
    };
    // The recording camera logs a new position without taking it over: after 5 2 3 for Viewx the
    // next case still starts from 1 2 3, so these results don't depend on the order of the cases.
    for (const auto& c : cases)
        EXPECT_EQ(Logged(c.Script, c.Arrange), c.Expected) << c.Script;
}

TEST_F(ViewTargetsTest, CameraLightsAndBackgroundOfTheActive3DView) {
    testing::TRecordingOmniLight omni{"omni", Log};
    testing::TRecordingSpotLight spot{"spot", Log};
    testing::TRecordingDirectionalLight directional{"directional", Log};
    const auto active = [this](TEngineGlobals& g) { g.Active3D = &TargetView; };
    // The colour number holds red in its lowest byte and loses its fraction: 255.9 counts as 255,
    // full red, where rounding up to 256 would give a trace of green. 16711680 is 255 * 65536,
    // full blue. A light's position is written whole, so LightX 1 turns 7 8 9 into 1 8 9.
    const struct {
        std::string Script;
        ILight* Light;
        TViewLog Expected;
    } cases[] = {
        {"Set(AngleXY, 30)", nullptr, {"target camera SetYaw 30"}},
        {"Set(AngleZ, -10)", nullptr, {"target camera SetPitch -10"}},
        {"Set(Fov, 45)", nullptr, {"target camera SetFieldOfView 45"}},
        {"Set(vrFar, 900)", nullptr, {"target camera SetFarPlane 900"}},
        {"Set(vrNear, 0.5)", nullptr, {"target camera SetNearPlane 0.5"}},
        {"Set(3DBackgroundColor, 255.9)", nullptr, {"3D SetBackgroundColor 1 0 0"}},
        {"Set(3DBackgroundColor, 16711680)", nullptr, {"3D SetBackgroundColor 0 0 1"}},
        {"Set(LightX, 1)", &omni, {"omni SetPosition 1 8 9"}},
        {"Set(LightY, 1)", &spot, {"spot SetPosition 7 1 9"}},
        {"Set(LightZ, 1)", &omni, {"omni SetPosition 7 8 1"}},
        {"Set(LightX, 1)", &directional, {}}, // a directional light has no position
        {"Set(LightX, 1)", nullptr, {}},
    };
    for (const auto& c : cases) {
        // Set for each case because the screen outlives the lights, which are locals; the last
        // case leaves it null.
        TargetScreen.Light = c.Light;
        EXPECT_EQ(Logged(c.Script, active), c.Expected) << c.Script;
    }
}

TEST_F(ViewTargetsTest, MaterialOfThe3DViewDrawingNowIsMadePrivateFirst) {
    testing::TRecordingMaterial shared{"shared", Log};
    testing::TRecordingMaterial own{"material", Log};
    shared.Locked = true;
    // Stands for the copy the screen uses once DetachMaterial has been called, so writes after the
    // detach are logged as "material" and not as "shared".
    TargetScreen.PrivateCopy = &own;
    const auto drawing = [this](TEngineGlobals& g) { g.Current3D = &TargetView; };
    const struct {
        std::string Script;
        TViewLog Expected;
    } cases[] = {
        {"Set(Shading, 1)", {"material SetShadeModel 1"}},
        {"Set(vrShading, 0)", {"material SetShadeModel 0"}},
        {"Set(vrTexture, 2)", {"material SetCullingEnabled 1", "material SetCullFaces 1"}},
        {"Set(vrBackFaceCulling, -1)", {"material SetSolid 0"}},
        {"Set(vrSolid, 1)", {"material SetSolid 1"}},
    };
    for (const auto& c : cases) {
        TargetScreen.Material = &own;
        EXPECT_EQ(Logged(c.Script, drawing), c.Expected) << c.Script;
    }
    // The locked material has to be detached before the write; the log shows the detach first and
    // then the write on the private copy.
    TargetScreen.Material = &shared;
    EXPECT_EQ(Logged("Set(vrSolid, 1)", drawing), (TViewLog{"screen DetachMaterial", "material SetSolid 1"}));
    TargetScreen.Material = nullptr;
    EXPECT_TRUE(Logged("Set(vrSolid, 1)", drawing).empty());
}

TEST_F(ViewTargetsTest, OptionsOfTheActive2DView) {
    const auto active = [this](TEngineGlobals& g) { g.Active2D = &View2D; };
    EXPECT_EQ(Logged("Set(SelectionMode, 0.6)", active), TViewLog{"2D SetSelectionMode 1"});
    EXPECT_EQ(Logged("Set(GridSize, 2.5)", active), TViewLog{"2D SetGridSize 2.5"});
    const struct {
        std::string Target;
        bool testing::TRecording2DView::*Flag;
    } flags[] = {
        {"ChannelsVisible", &testing::TRecording2DView::Channels},
        {"GridVisible", &testing::TRecording2DView::Grid},
        {"SnapToGrid", &testing::TRecording2DView::Snap},
        {"Background2DVisible", &testing::TRecording2DView::Background},
    };
    // Each switch is turned on and then off, so a flag that merely started in one of the two
    // states can't pass; 0.5 already counts as on.
    for (const auto& f : flags) {
        Logged("Set(" + f.Target + ", 0.5)", active);
        EXPECT_TRUE(View2D.*f.Flag) << f.Target;
        Logged("Set(" + f.Target + ", 0)", active);
        EXPECT_FALSE(View2D.*f.Flag) << f.Target;
    }
}

TEST_F(ViewTargetsTest, SoundIsSwitchedOnlyByAOne) {
    testing::TRecordingSoundSystem sound{"sound", Log};
    const auto none = [](TEngineGlobals&) {};
    EXPECT_TRUE(Logged("Set(vrUseSound, 1)", none).empty()); // no sound system
    static_cast<testing::TRecordingViewServices&>(Views()).Sound = &sound;
    EXPECT_EQ(Logged("Set(vrUseSound, 1)", none), TViewLog{"sound SetEnabled 1"});
    EXPECT_EQ(Run("vrUseSound").Number, 1) << "read back";
    // 2 switches the sound off, unlike the view switches, where a number such as 7 means on.
    EXPECT_EQ(Logged("Set(vrUseSound, 2)", none), TViewLog{"sound SetEnabled 0"});
    EXPECT_EQ(Run("vrUseSound").Number, 0) << "read back";
}

TEST_F(ViewTargetsTest, Background2DVisibleReadsTheSharedBackgroundFlag) {
    Views().Globals().Background2DVisible = true;
    // No view is named in the globals here, so the value can only come from the shared flag.
    EXPECT_EQ(Run("Background2DVisible").Number, 1);
    Run("Set2DBackground(0)");
    EXPECT_EQ(Run("Background2DVisible").Number, 0);
    EXPECT_TRUE(TakeErrors().empty());
}

// Without the view, camera, light or material a target needs, Set writes nothing and reports nothing.
TEST_F(ViewTargetsTest, WithoutViewsNothingIsWritten) {
    const auto none = [](TEngineGlobals&) {};
    for (const char* target : {"Scale", "Viewx", "Viewy", "Viewz", "LightX", "LightY", "LightZ", "AngleXY",
                               "AngleZ", "Fov", "vrFar", "vrNear", "3DBackgroundColor", "Shading", "vrShading",
                               "vrTexture", "vrBackFaceCulling", "vrSolid", "ChannelsVisible", "SelectionMode",
                               "GridVisible", "GridSize", "SnapToGrid", "Background2DVisible"}) {
        const std::string script = "Set(" + std::string(target) + ", 3)";
        EXPECT_TRUE(Logged(script, none).empty()) << script;
        // A target without a writer might leave the log empty too, so this confirms that each one
        // has a writer and stayed silent for want of a view.
        EXPECT_TRUE(HasTargetWriter(interpreter.FunctionId(target))) << target;
    }
}

} // namespace
} // namespace kq

namespace kq {
namespace {

// The option built-ins of a 2D view: with a value they set it (p2 names the view, else the active
// one) and give the value, whether a view took it or not (SnapToGrid gives the setting, 0 without a
// view); without a value they give the active view's setting, 0 without one.
TEST_F(ViewTargetsTest, OptionBuiltinsOfA2DView) {
    const auto active = [this](TEngineGlobals& g) { g.Active2D = &View2D; };
    const auto none = [](TEngineGlobals&) {};
    // SelectionMode brings its value into 0 to 1 and returns that: 5 gives 1, -3 gives 0. GridSize
    // returns 0 and -1 but does not hand them to the view. GridVisible(0.5) returns 0.5 as given,
    // whereas SnapToGrid(0.5) returns the view's setting, 1. GridSize alone still reads 1 after
    // GridSize(2.5), since the recording view logs a size without storing it.
    const struct {
        std::string Script;
        std::function<void(TEngineGlobals&)> Arrange;
        long double Result;
        TViewLog Expected;
    } cases[] = {
        {"SelectionMode(5)", active, 1, {"2D SetSelectionMode 1"}},
        {"SelectionMode(-3)", active, 0, {"2D SetSelectionMode 0"}},
        {"SelectionMode(1, 1)", none, 1, {"2D SetSelectionMode 1"}},
        {"SelectionMode(1, 2)", active, 1, {}}, // key 2 is a 3D view
        {"SelectionMode", none, 0, {}},
        {"GridSize(2.5)", active, 2.5L, {"2D SetGridSize 2.5"}},
        {"GridSize(0)", active, 0, {}},
        {"GridSize(-1, 1)", none, -1, {}},
        {"GridSize", active, 1, {}},
        {"GridSize(3)", none, 3, {}},
        {"GridVisible(0.5)", active, 0.5L, {}},
        {"SnapToGrid(0.5)", active, 1, {}},
        {"ChannelsVisible(7, 1)", none, 7, {}},
        {"ChannelsVisible(7, 9)", active, 7, {}},
        {"SnapToGrid(1, 9)", active, 0, {}},
    };
    for (const auto& c : cases) {
        Engines() = TEngineGlobals{};
        c.Arrange(Engines());
        Log.clear();
        EXPECT_EQ(Run(c.Script).Number, c.Result) << c.Script;
        EXPECT_EQ(Log, c.Expected) << c.Script;
    }
    EXPECT_TRUE(View2D.Grid && View2D.Snap && View2D.Channels);
    Engines().Active2D = &View2D;
    View2D.Snap = false;
    EXPECT_EQ(Run("SnapToGrid").Number, 0);
    EXPECT_EQ(Run("GridVisible").Number, 1);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ViewTargetsTest, ShowAndHideTheBackgroundOfEvery2DView) {
    Run("Show2DBackground");
    EXPECT_TRUE(Views().Globals().Background2DVisible);
    EXPECT_TRUE(View2D.Background);
    Run("Hide2DBackground");
    EXPECT_FALSE(Views().Globals().Background2DVisible);
    EXPECT_FALSE(View2D.Background);
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
} // namespace kq

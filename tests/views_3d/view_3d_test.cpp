#include "views/3d/view_3d.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QScreen>
#include <QWidget>

#include <GL/glu.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <tuple>

#include "kernel/services/headless_view_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/simulation/simulator.h"
#include "tests/kernel/script/interpreter_fixture.h"
#include "views/gl/class_factory.h"
#include "views/2d/classes_2d.h"
#include "views/gl/desktop.h"
#include "views/gl/ogl_globals.h"
#include "views/3d/scene_classes.h"
#include "views/3d/window_3d.h"

namespace kq {
namespace {

// The view services of a run with OpenGL: the headless lists and registry with the OpenGL classes.
class TTestGLViews : public HeadlessViewServices {
public:
    TTestGLViews() {
        Register2DClasses(Factory);
        RegisterSceneClasses(Factory);
    }
    IAnimClassFactory& AnimClassFactory() override { return Factory; }
    glAnimClassFactory Factory;
};

constexpr int kKeyA = 0x41, kKeyD = 0x44, kKeyW = 0x57, kKeyS = 0x53, kKeyLeft = 0x25, kKeySpace = 0x20;

// A model "Model" with one box atom, viewed in a 200 x 150 host by a target camera on the -Y axis
// looking at the origin. The keys: A and Left move left, D right, W forward, S backward, space
// freezes.
class GL3DView : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        InitOpenGL();
        SavedPreferences = gPreferences;
        auto services = std::make_unique<TTestGLViews>();
        Services = services.get();
        PreviousViews = InstallViewServices(std::move(services));
        Register3DViewClass(Services->Registry());
        Services->Layers().RegisterLayer("Main", kLayerVisible, 1);
        Sim = std::make_unique<TSimulator>(interpreter);
        gSimulator = Sim.get();
        Model = Make(Sim->Handler.MainRoot, "Model");
        Box = Make(Model, "Box");
        Box->Location = {-0.5, -0.5, -0.5};
        Box->DrawFlags = kDraw3DOutline;
        Box->Materials = {RedMaterial()};
        gPreferences.MoveSpeed = 1;
        gPreferences.RotateSpeed = 1;
        gPreferences.KeyboardSpeed = 1;
        gPreferences.FlyStartSpeed = 0.5f;
        gPreferences.FlyAcceleration = 0.25f;
        gPreferences.InvertMouse = false;
        gPreferences.StartFullscreen3D = false;
        gPreferences.Controls3D = {};
        gPreferences.Controls3D[kMoveLeft] = {kKeyA, kKeyLeft};
        gPreferences.Controls3D[kMoveRight] = {kKeyD, 0};
        gPreferences.Controls3D[kMoveForward] = {kKeyW, 0};
        gPreferences.Controls3D[kMoveBackward] = {kKeyS, 0};
        gPreferences.Controls3D[kFreezeScreen] = {kKeySpace, 0};
        Host = std::make_unique<QWidget>();
        Host->resize(200, 150);
    }
    void TearDown() override {
        Services->Registry().DestroyDrawEngine(View ? View->WindowKey() : 0);
        Host.reset();
        gSimulator = nullptr;
        Sim.reset();
        InstallViewServices(std::move(PreviousViews));
        gPreferences = SavedPreferences;
        InterpreterTest::TearDown();
    }

    // A material that glows red whatever the light.
    std::int32_t RedMaterial() {
        IMaterial* red = Services->Factory.CreateMaterial();
        red->SetEmission({1, 0, 0});
        const std::int32_t id = Services->Materials().AddMaterial("Red", {}, red);
        red->Release();
        return id;
    }

    TAtom* Make(TAtom* container, const std::string& name) {
        return Sim->CreateAtom(nullptr, container, name, false, {}, false, nullptr, false);
    }

    R3DInfo Info(bool target) const {
        R3DInfo info;
        info.Host = Host.get();
        info.BackgroundColor = 0xFFFFFF;
        info.CameraPosition = {0, -10, 0};
        info.CameraRotationY = target ? 90 : 0;
        info.TargetCamera = target;
        info.NearPlane = 0.5f;
        info.FarPlane = 1000;
        info.FieldOfView = 45;
        info.ShowStatusBar = true;
        info.StatusBarLayout = "Position (%cx, %cy, %cz)|Speed %cs";
        return info;
    }

    void Open(bool target = true, TAtom* display = nullptr) {
        View = dynamic_cast<T3DView*>(
            Services->Registry().CreateDrawEngine(TEngineKind::ThreeD, display ? display : Model));
        ASSERT_NE(View, nullptr);
        View->Open(Info(target));
    }

    ICamera& Camera() { return *View->Screen3D()->CurrentCamera(); }

    // The pixel where the point lands, from the view's camera as the screen projects it.
    QColor At(const QImage& picture, const Vector3f& p) {
        View->Screen3D()->MakeCurrent();
        View->Screen3D()->SetSceneProjection();
        double model[16], projection[16], x = 0, y = 0, z = 0;
        glGetDoublev(GL_MODELVIEW_MATRIX, model);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        const GLint viewport[4] = {0, 0, picture.width(), picture.height()};
        gluProject(p.X, p.Y, p.Z, model, projection, viewport, &x, &y, &z);
        return picture.pixelColor(static_cast<int>(x), picture.height() - 1 - static_cast<int>(y));
    }

    // The colour shown at the centre of the inner window after one frame.
    QColor Centre() {
        View->Paint();
        const QImage& picture = View->InnerWindow()->Picture();
        return picture.pixelColor(picture.width() / 2, picture.height() / 2);
    }

    void Key(int qtKey, bool press) {
        QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, Qt::NoModifier);
        QApplication::sendEvent(View->InnerWindow(), &event);
    }

    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint global) {
        QMouseEvent event(type, QPointF(10, 10), QPointF(global), button, held, Qt::NoModifier);
        QApplication::sendEvent(View->InnerWindow(), &event);
    }

    TPreferences SavedPreferences;
    TTestGLViews* Services = nullptr;
    std::unique_ptr<ViewServices> PreviousViews;
    std::unique_ptr<TSimulator> Sim;
    TAtom* Model = nullptr;
    TAtom* Box = nullptr;
    std::unique_ptr<QWidget> Host;
    T3DView* View = nullptr;
};

bool IsWhite(const QColor& c) {
    return c.red() == 255 && c.green() == 255 && c.blue() == 255;
}

TEST_F(GL3DView, OpeningWithoutDisplayAtomRaisesAndCountsNothing) {
    const int before = T3DView::OpenCount();
    T3DView view(1000, nullptr, nullptr);
    try {
        view.Open(Info(true));
        FAIL() << "no exception";
    } catch (const E3DException& e) {
        EXPECT_STREQ(e.what(), "No display atom is specified or it did not exists.");
    }
    EXPECT_EQ(T3DView::OpenCount(), before);
    EXPECT_FALSE(view.IsOpen());
}

// An atom turned by 90 degrees (as Set(RotationAs(a), 90) turns it) stands turned: a bar along X
// then runs along Y, away from the camera.
TEST_F(GL3DView, AnAtomTurnedBy90DegreesIsDrawnTurned) {
    Box->Location = {0, 0, 0};
    Box->Size = {3, 0.5, 0.5};
    TAtomHandler::SetRotation(*Box, false, 90, 0);
    Open(true);
    View->Paint();
    const QImage picture = View->InnerWindow()->Picture();
    EXPECT_TRUE(IsWhite(At(picture, {2.5f, 0.25f, 0.25f}))) << "nothing where the bar lay unturned";
    EXPECT_EQ(At(picture, {-0.25f, 0, 0.25f}), QColor(Qt::red)) << "its end faces the camera";
}

// A failed Open undoes itself; the creator then frees the view through the registry.
TEST_F(GL3DView, FailedOpenLeavesTheViewToItsCreator) {
    const int before = T3DView::OpenCount();
    auto* view = dynamic_cast<T3DView*>(Services->Registry().CreateDrawEngine(TEngineKind::ThreeD, Model));
    R3DInfo info = Info(true);
    info.Host = nullptr;
    EXPECT_THROW(view->Open(info), E3DException);
    EXPECT_FALSE(view->IsOpen());
    EXPECT_EQ(T3DView::OpenCount(), before);
    const std::int32_t key = view->WindowKey();
    ASSERT_EQ(Services->FindDrawEngine(key, TEngineKind::ThreeD), static_cast<IDrawEngine*>(view));
    Services->Registry().DestroyDrawEngine(key);
    EXPECT_EQ(Services->FindDrawEngine(key, TEngineKind::ThreeD), nullptr);
}

TEST_F(GL3DView, OpensInsideTheHostAndClosesOnce) {
    const int before = T3DView::OpenCount();
    Open();
    EXPECT_EQ(T3DView::OpenCount(), before + 1);
    EXPECT_EQ(View->InnerWindow()->parentWidget(), Host.get());
    EXPECT_EQ(Services->Engines().Active3D, static_cast<IDrawEngine*>(View));
    // The status bar takes the bottom of the host; the inner window the rest.
    EXPECT_EQ(View->InnerWindow()->width(), 200);
    EXPECT_LT(View->InnerWindow()->height(), 150);
    EXPECT_EQ(View->Screen3D()->Width, 200);
    Services->Registry().DestroyDrawEngine(View->WindowKey());
    View = nullptr;
    EXPECT_EQ(T3DView::OpenCount(), before);
    EXPECT_EQ(Services->Engines().Active3D, nullptr);
}

TEST_F(GL3DView, StatusBarShowsCameraValuesWithTwoDecimals) {
    Open();
    View->UpdateStatusBar();
    EXPECT_EQ(View->StatusTexts(), (std::vector<std::string>{"Position (0.00, -10.00, 0.00)", "Speed 0.00"}));
}

// A camera set from outside the view (a view panel's camera properties) shows in the status bar
// with the frame that draws it.
TEST_F(GL3DView, StatusBarFollowsTheCameraOfEachFrame) {
    Open();
    View->Screen3D()->CurrentCamera()->SetPosition({1.5f, 2, 3.25f});
    View->Paint();
    EXPECT_EQ(View->StatusTexts(), (std::vector<std::string>{"Position (1.50, 2.00, 3.25)", "Speed 0.00"}));
}

// Each panel stands beside the one before it, at least as wide as its layout gives (27 pixels per
// code, 8 per literal character: 201 for the position panel) and wide enough for its whole text, also
// where far coordinates make that text longer than the layout allows for. In a panel of the GUI
// builder's default size (150 x 120) the panels share the width, each text cut at its own edge.
TEST_F(GL3DView, StatusBarPanelsShowTheirWholeTextsSideBySide) {
    for (const int width : {640, 150}) {
        Host->resize(width, 150);
        Host->show();
        Open();
        for (const Vector3f position : {Vector3f{1.5f, 2, 3.25f}, Vector3f{-1234.56f, -2345.67f, 6.43f}}) {
            Camera().SetPosition(position);
            View->UpdateStatusBar();
            QApplication::processEvents();
            const QList<QLabel*> panels = Host->findChild<TViewStatusBar*>()->findChildren<QLabel*>();
            ASSERT_EQ(panels.size(), 2);
            SCOPED_TRACE(std::to_string(width) + " " + panels[0]->text().toStdString());
            EXPECT_LT(panels[0]->geometry().right(), panels[1]->geometry().left());
            EXPECT_LE(panels[1]->geometry().right(), width);
            if (width < 640) continue;
            EXPECT_GE(panels[0]->width(), 201);
            for (const QLabel* panel : panels)
                EXPECT_GE(panel->contentsRect().width(), panel->fontMetrics().horizontalAdvance(panel->text()))
                    << panel->text().toStdString();
        }
        Services->Registry().DestroyDrawEngine(View->WindowKey());
        View = nullptr;
    }
}

TEST_F(GL3DView, SceneDrawsVisibleAtomsAndContentsByTheirFlags) {
    Open();
    EXPECT_FALSE(IsWhite(Centre())) << "the box at the origin";

    Services->Layers().RegisterLayer("Hidden", 0, 2);
    Box->Layer = 2;
    EXPECT_TRUE(IsWhite(Centre())) << "a box on a hidden layer";

    // Its child is still drawn, relative to the box's location.
    TAtom* child = Make(Box, "Child");
    child->DrawFlags = kDraw3DOutline;
    EXPECT_FALSE(IsWhite(Centre())) << "the child of a hidden atom";

    Box->DrawFlags |= kDrawHide3DContents;
    EXPECT_TRUE(IsWhite(Centre())) << "contents hidden";
}

// A chain of atoms, each inside the one before, with their contents drawn: deeper than drawing by
// recursion could go. The box after the chain is drawn too.
TEST_F(GL3DView, ATreeDeeperThanTheCallStackIsDrawn) {
    TAtom* level = Make(Model, "Chain");
    for (int i = 0; i < 200000; ++i) {
        level->DrawFlags = 0;
        level = Make(level, "Level");
    }
    level->DrawFlags = 0;
    SetAtomRank(Model->Content, Box);
    Open();
    EXPECT_FALSE(IsWhite(Centre())) << "the box at the origin";
}

// The view's override flags are the 2D outline and fill: in 3D no atom draws its own parts.
TEST_F(GL3DView, OverrideDisplayUsesTheViewsFlags) {
    Open();
    EXPECT_FALSE(IsWhite(Centre()));
    View->OverrideFlag() = true;
    EXPECT_TRUE(IsWhite(Centre()));
    View->OverrideDrawFlags() = kDraw3DOutline;
    Box->DrawFlags = 0;
    EXPECT_FALSE(IsWhite(Centre()));
}

TEST_F(GL3DView, HeldKeysMoveTheCameraTogether) {
    struct Case {
        const char* Name;
        std::vector<int> Keys;
        float DeltaX;
    };
    const Case cases[] = {
        {"one key of move left", {Qt::Key_A}, -2},
        {"both keys of move left", {Qt::Key_A, Qt::Key_Left}, -4},
        {"left and right cancel", {Qt::Key_A, Qt::Key_D}, 0},
        {"right", {Qt::Key_D}, 2},
    };
    // Each key press acts on every bound key held at that moment: only the last press is measured,
    // in steps of the camera's own side direction.
    for (const Case& c : cases) {
        Open(false);
        const float start = Camera().Position().X;
        Camera().MoveBy(1, 0, 0);
        const float side = Camera().Position().X - start;
        Camera().MoveBy(-1, 0, 0);
        for (std::size_t k = 0; k + 1 < c.Keys.size(); ++k)
            Key(c.Keys[k], true);
        const float before = Camera().Position().X;
        Key(c.Keys.back(), true);
        EXPECT_NEAR((Camera().Position().X - before) / side, c.DeltaX, 1e-4) << c.Name;
        for (int key : c.Keys)
            Key(key, false);
        Services->Registry().DestroyDrawEngine(View->WindowKey());
        View = nullptr;
    }
}

TEST_F(GL3DView, FlySpeedGrowsResetsOnReversalAndKeepsItsLimit) {
    Open(false);
    struct Step {
        float Amount;
        double Limit;
        float Speed;
    };
    // Start 0.5, acceleration 0.25.
    const Step steps[] = {{1, 0, 0.5f},   {1, 0, 0.75f},   {1, 0, 1.0f}, {-1, 0, 0.5f},
                          {-1, 0, 0.75f}, {-1, 0.6, 0.6f}, {0, 0, 0.6f}};
    for (const Step& s : steps) {
        Services->Globals().MaxFlySpeed = s.Limit;
        View->FlyCamera(s.Amount);
        EXPECT_FLOAT_EQ(View->FlySpeed(), s.Speed) << s.Amount << " limit " << s.Limit;
    }
    View->KeyUp();
    EXPECT_EQ(View->FlySpeed(), 0);
}

TEST_F(GL3DView, FlightReachesItsDestinationAfterItsSteps) {
    Open(false);
    TFlyRecord flight;
    flight.Steps = 4;
    flight.X = 4;
    flight.Y = -2;
    flight.Z = 8;
    flight.Yaw = 40;
    View->FlyTo(flight);
    for (int frame = 0; frame < 4; ++frame) {
        EXPECT_EQ(View->FlyStepsLeft(), 4 - frame);
        View->Paint();
    }
    View->Paint();
    EXPECT_NEAR(Camera().Position().X, 4, 1e-4);
    EXPECT_NEAR(Camera().Position().Y, -2, 1e-4);
    EXPECT_NEAR(Camera().Position().Z, 8, 1e-4);
    EXPECT_NEAR(Camera().Yaw(), 40, 1e-3);
}

TEST_F(GL3DView, TargetFlightChangesTargetAndDistance) {
    Open(true);
    auto& camera = dynamic_cast<ITargetCamera&>(Camera());
    TFlyRecord flight;
    flight.Mode = 1;
    flight.Steps = 2;
    flight.X = 1;
    flight.Yaw = camera.Yaw();
    flight.Pitch = camera.Pitch();
    flight.Roll = camera.Roll();
    flight.Distance = 6;
    View->FlyTo(flight);
    View->Paint();
    View->Paint();
    EXPECT_NEAR(camera.Target().X, 1, 1e-4);
    EXPECT_NEAR(camera.Distance(), 6, 1e-3);
}

TEST_F(GL3DView, BadFlightsAreRefusedAndLeaveTheCamera) {
    Open(false);
    const Vector3f before = Camera().Position();
    TFlyRecord target;
    target.Mode = 1;
    target.Steps = 3;
    target.X = 9;
    EXPECT_THROW(
        try { View->FlyTo(target); } catch (const E3DException& e) {
            EXPECT_STREQ(e.what(), "Cannot use target fly destination for freehand camera.");
            throw;
        },
        E3DException);
    TFlyRecord none;
    none.X = 9;
    EXPECT_THROW(View->FlyTo(none), E3DException);
    View->Paint();
    EXPECT_EQ(View->FlyStepsLeft(), 0);
    EXPECT_FLOAT_EQ(Camera().Position().X, before.X);
}

TEST_F(GL3DView, MouseDragsByButtonAndInvertSetting) {
    struct Case {
        const char* Name;
        Qt::MouseButtons Buttons;
        bool Invert;
        float YawChange;  // rotate mode
        float FlyForward; // sign of the move along the view in fly mode
    };
    const Case cases[] = {
        {"right button rotates", Qt::RightButton, false, 5, 0},
        {"inverted right button turns the other way", Qt::RightButton, true, -5, 0},
        {"both buttons fly", Qt::LeftButton | Qt::RightButton, false, 0, 1},
        {"inverted both buttons fly the same way", Qt::LeftButton | Qt::RightButton, true, 0, 1},
    };
    for (const Case& c : cases) {
        gPreferences.InvertMouse = c.Invert;
        Open(false);
        const float yaw = Camera().Yaw();
        const Vector3f position = Camera().Position();
        Mouse(QEvent::MouseButtonPress, Qt::RightButton, c.Buttons, {500, 400});
        EXPECT_TRUE(View->Captured()) << c.Name;
        // Five pixels right and five up.
        Mouse(QEvent::MouseMove, Qt::NoButton, c.Buttons, {505, 395});
        EXPECT_NEAR(std::remainder(Camera().Yaw() - yaw, 360.0f), c.YawChange, 1e-3) << c.Name;
        const Vector3f moved = Camera().Position();
        const float distance = std::hypot(moved.X - position.X, moved.Y - position.Y, moved.Z - position.Z);
        EXPECT_EQ(distance > 0, c.FlyForward != 0) << c.Name;
        Mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton, {505, 395});
        EXPECT_EQ(View->MouseMode(), kMouseNone) << c.Name;
        EXPECT_FALSE(View->Captured()) << c.Name;
        Services->Registry().DestroyDrawEngine(View->WindowKey());
        View = nullptr;
    }
}

// Only the left and right buttons steer the view: a middle click keeps neither the mouse nor a mouse
// mode, and the wheel leaves the camera as it is.
TEST_F(GL3DView, MiddleButtonAndWheelLeaveTheMouseAndTheCameraAlone) {
    Open(false);
    const Vector3f position = Camera().Position();
    const float yaw = Camera().Yaw();
    Mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, {500, 400});
    EXPECT_FALSE(View->Captured()) << "the mouse stays free for the other windows";
    EXPECT_EQ(View->MouseMode(), kMouseNone);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, {505, 395});
    Mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, {505, 395});
    QWheelEvent wheel({10, 10}, {505, 395}, {}, {0, 120}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
    QApplication::sendEvent(View->InnerWindow(), &wheel);
    EXPECT_FLOAT_EQ(Camera().Position().X, position.X);
    EXPECT_FLOAT_EQ(Camera().Position().Y, position.Y);
    EXPECT_FLOAT_EQ(Camera().Position().Z, position.Z);
    EXPECT_FLOAT_EQ(Camera().Yaw(), yaw);
    EXPECT_FALSE(View->Captured());
}

TEST_F(GL3DView, FreezeKeyHoldsThePictureUntilPressedAgain) {
    Open(false);
    const QColor live = Centre();
    Key(Qt::Key_Space, true);
    Key(Qt::Key_Space, false);
    EXPECT_TRUE(View->Frozen());
    const Vector3f before = Camera().Position();
    Key(Qt::Key_A, true);
    Key(Qt::Key_A, false);
    EXPECT_FLOAT_EQ(Camera().Position().X, before.X) << "steering while frozen";
    EXPECT_EQ(Centre(), live) << "the frozen picture";
    Key(Qt::Key_Space, true);
    Key(Qt::Key_Space, false);
    EXPECT_FALSE(View->Frozen());
}

// The frozen picture is the live one as it stood, the right way up and in its colours, with the
// caption at its top left; also at widths whose rows do not fill whole words.
TEST_F(GL3DView, TheFrozenPictureIsTheLiveOneWithItsCaptionTopLeft) {
    Box->Location = {-3, -0.5, 1}; // up and to the left of the middle
    for (const int width : {641, 200}) {
        Host->resize(width, 150);
        Open();
        View->Paint();
        const QImage live = View->InnerWindow()->Picture().copy();
        ASSERT_EQ(live.width(), width);
        Key(Qt::Key_Space, true);
        Key(Qt::Key_Space, false);
        View->Paint();
        const QImage frozen = View->InnerWindow()->Picture();
        int boxPixels = 0, differences = 0;
        for (int y = 0; y < live.height(); y += 3)
            for (int x = 0; x < width; x += 3) {
                if (x < 200 && y < 20) continue; // the caption
                boxPixels += !IsWhite(live.pixelColor(x, y));
                differences += frozen.pixelColor(x, y) != live.pixelColor(x, y);
            }
        EXPECT_GT(boxPixels, 10) << width;
        EXPECT_EQ(differences, 0) << width;
        const auto dark = [&frozen](int top) {
            int n = 0;
            for (int y = top; y < top + 12; ++y)
                for (int x = 3; x < 60; ++x)
                    n += frozen.pixelColor(x, y).lightness() < 100;
            return n;
        };
        EXPECT_GT(dark(3), 10) << width << ": the caption at the top left";
        EXPECT_EQ(dark(frozen.height() - 15), 0) << width << ": nothing at the bottom left";
        Services->Registry().DestroyDrawEngine(View->WindowKey());
        View = nullptr;
    }
}

TEST_F(GL3DView, FullScreenHoldsTheInnerWindowUntilEscape) {
    Open();
    const std::vector<TDisplayMode> modes = DesktopDisplayModes();
    ASSERT_FALSE(modes.empty());
    const TDisplayMode& mode = modes.front();
    View->EnterFullScreen(mode.Width, mode.Height, mode.BitsPerPixel, 0);
    ASSERT_TRUE(View->FullScreen());
    EXPECT_EQ(View->ParentWindow()->windowTitle(), "KQ Fullscreen 3D engine");
    EXPECT_EQ(View->InnerWindow()->parentWidget(), View->ParentWindow());
    EXPECT_EQ(View->Screen3D()->Width, std::min(mode.Width, 65535));
    Key(Qt::Key_Escape, true);
    EXPECT_FALSE(View->FullScreen());
    EXPECT_EQ(View->InnerWindow()->parentWidget(), Host.get());
    EXPECT_EQ(View->Screen3D()->Width, 200);
    // A colour depth or a size no mode of the desktop has is refused, and the view stays in its host.
    for (const auto& [width, height, bits] : {std::tuple(mode.Width, mode.Height, 64), std::tuple(1234, 567, 24)}) {
        try {
            View->EnterFullScreen(width, height, bits, 0);
            ADD_FAILURE() << "no exception for " << width << " x " << height << " x " << bits;
        } catch (const E3DException& e) {
            EXPECT_STREQ(e.what(), "The graphics mode is not supported.");
        }
        EXPECT_FALSE(View->FullScreen());
        EXPECT_EQ(View->InnerWindow()->parentWidget(), Host.get());
    }
}

// Counts the showings of the window it watches.
class TShowCount : public QObject {
public:
    int Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) ++Count;
        return QObject::eventFilter(watched, event);
    }
};

// With "StartFullscreen" on, the view opens in full screen and minimises its host's window. A host
// not shown yet (a form that shows itself once its views are open) is not shown by the view: it
// comes up minimised when its owner shows it. Escape gives the view back to its host.
TEST_F(GL3DView, StartingInFullScreenMinimisesTheHostWithoutShowingIt) {
    const TDisplayMode mode = DesktopDisplayModes().front();
    gPreferences.StartFullscreen3D = true;
    gPreferences.FullscreenX3D = mode.Width;
    gPreferences.FullscreenY3D = mode.Height;
    gPreferences.FullscreenColorDepth3D = mode.BitsPerPixel;
    gPreferences.FullscreenFreq3D = 0;
    TShowCount shows;
    Host->installEventFilter(&shows);
    Open();
    ASSERT_TRUE(View->FullScreen());
    EXPECT_EQ(View->ParentWindow()->windowTitle(), "KQ Fullscreen 3D engine");
    EXPECT_EQ(shows.Count, 0) << "the host was shown while the view opened";
    EXPECT_FALSE(Host->isVisible());
    Host->show();
    EXPECT_TRUE(Host->isMinimized());
    Key(Qt::Key_Escape, true);
    EXPECT_FALSE(View->FullScreen());
    EXPECT_EQ(View->InnerWindow()->parentWidget(), Host.get());
    EXPECT_FALSE(Host->isMinimized());
    Host->removeEventFilter(&shows);
}

// Where the display offers other modes, full screen switches it to the mode asked; leaving full
// screen puts the display back into its own mode.
TEST_F(GL3DView, FullScreenSwitchesTheDisplayModeAndLeavingRestoresIt) {
    QScreen* screen = QGuiApplication::primaryScreen();
    const QSize desktop = screen->size();
    const TDisplayMode asked = FindDisplayMode(DesktopDisplayModes(), 800, 600, screen->depth(), 0);
    if (asked.Size == 0 || desktop == QSize(800, 600)) GTEST_SKIP() << "the display offers no 800 x 600 mode of its own";
    Open();
    View->EnterFullScreen(800, 600, screen->depth(), 0);
    ASSERT_TRUE(View->FullScreen());
    EXPECT_EQ(screen->size(), QSize(800, 600));
    EXPECT_EQ(View->ParentWindow()->size(), QSize(800, 600));
    View->LeaveFullScreen();
    EXPECT_EQ(screen->size(), desktop);
    EXPECT_EQ(View->InnerWindow()->parentWidget(), Host.get());
}

TEST_F(GL3DView, NewDisplayAtomMustBeInTheModelAndResetsTheCamera) {
    Open(false);
    gPreferences.CameraPosition = {1, 2, 3};
    gPreferences.CameraRotation = {10, 20, 30};
    TAtom* outside = Make(nullptr, "Outside");
    View->SetDisplayAtom(outside);
    EXPECT_EQ(View->DisplayAtom(), Model);
    EXPECT_FLOAT_EQ(Camera().Position().X, 0) << "the camera stays";
    View->SetDisplayAtom(Box);
    EXPECT_EQ(View->DisplayAtom(), Box);
    EXPECT_FLOAT_EQ(Camera().Position().Z, 3);
    EXPECT_NEAR(Camera().Roll(), 30, 1e-3);
    Sim->Handler.DisposeTree(outside);
    // The view now goes with the new display atom.
    const std::int32_t key = View->WindowKey();
    Sim->DestroyAtom(Box, false);
    View = nullptr;
    EXPECT_EQ(Services->FindDrawEngine(key, TEngineKind::ThreeD), nullptr);
}

// The host may take the inner window with it before the view closes; the view then draws nowhere
// and closes cleanly, and its window leaves the table of inner windows.
TEST_F(GL3DView, HostClosingFirstLeavesAViewThatClosesCleanly) {
    Open();
    const TWindowHandle inner = View->WindowHandle();
    Host.reset();
    EXPECT_EQ(View->InnerWindow(), nullptr);
    View->Paint();
    View->Resize();
    Services->Registry().DestroyDrawEngine(View->WindowKey());
    View = nullptr;
    EXPECT_EQ(InnerWindows3D().FindEngine(inner), nullptr);
}

TEST_F(GL3DView, DestroyingTheDisplayAtomClosesTheView) {
    TAtom* shown = Make(Model, "Shown");
    Open(true, shown);
    const std::int32_t key = View->WindowKey();
    Sim->DestroyAtom(shown, false);
    View = nullptr;
    EXPECT_EQ(Services->FindDrawEngine(key, TEngineKind::ThreeD), nullptr);
}

// Draw code may destroy its own atom or the one drawn after it: the frame goes on without them.
TEST_F(GL3DView, DrawCodeMayDestroyItsAtomOrTheNextOne) {
    TAtom* shown = Make(Model, "Shown");
    TAtom* doomed = Make(shown, "Doomed");
    TAtom* hunter = Make(shown, "Hunter");
    TAtom* victim = Make(shown, "Victim");
    for (TAtom* atom : {doomed, hunter, victim}) atom->DrawFlags = kDraw3DCode;
    interpreter.CompileExpression("DestroyAtom(c)", doomed, doomed->EditTrigger(TAtomTrigger::On3DDraw));
    interpreter.CompileExpression("DestroyAtom(Next(c))", hunter, hunter->EditTrigger(TAtomTrigger::On3DDraw));
    Open(true, shown);
    View->Paint();
    ASSERT_NE(shown->FirstChild, nullptr);
    EXPECT_EQ(shown->FirstChild, hunter);
    EXPECT_EQ(hunter->NextSibling, nullptr);
    EXPECT_EQ(View->DisplayAtom(), shown);
}

// Draw code may destroy the container the view shows: the view goes once its frame is done, or
// from the event loop when the frame was the first one, drawn as the view opened.
TEST_F(GL3DView, DrawCodeMayDestroyTheShownContainer) {
    TAtom* shown = Make(Model, "Shown");
    TAtom* killer = Make(shown, "Killer");
    Make(shown, "After");
    killer->DrawFlags = kDraw3DCode;
    BindAtomVariable(interpreter, "shownAtom", shown);
    interpreter.CompileExpression("If(gData(7), DestroyAtom(shownAtom))", killer,
                                  killer->EditTrigger(TAtomTrigger::On3DDraw));
    Open(true, shown);
    std::int32_t key = View->WindowKey();
    std::string text;
    interpreter.ExecuteCommand("gData(7) := 1", text);
    View->Paint();
    View = nullptr;
    EXPECT_EQ(Services->FindDrawEngine(key, TEngineKind::ThreeD), nullptr) << "the view went after its frame";
    EXPECT_EQ(Model->FirstChild, Box);
    EXPECT_EQ(Box->NextSibling, nullptr);

    TAtom* opening = Make(Model, "Opening");
    TAtom* early = Make(opening, "Early");
    early->DrawFlags = kDraw3DCode;
    BindAtomVariable(interpreter, "openingAtom", opening);
    interpreter.CompileExpression("DestroyAtom(openingAtom)", early, early->EditTrigger(TAtomTrigger::On3DDraw));
    Open(true, opening);
    key = View->WindowKey();
    View->Paint();
    View = nullptr;
    QCoreApplication::processEvents();
    EXPECT_EQ(Services->FindDrawEngine(key, TEngineKind::ThreeD), nullptr) << "the view went from the event loop";
    EXPECT_EQ(Box->NextSibling, nullptr);
}

// A scene made by script: a spot light from the script's light built-ins, two grey boxes of which
// only the left one stands in the spot's cone (with all its corners: the light is reckoned per vertex), a
// ball drawn by its atom's draw code, and a glass box in front of a red one. The glass comes first in the
// tree but is blended over the red box.
class GL3DViewScene : public GL3DView {
protected:
    void SetUp() override {
        GL3DView::SetUp();
        Sim->DestroyAtom(Box, false);
        Host->resize(300, 200);
        Glass = Cube("Glass", {-1, -4, -1}, Material({0, 0, 1}, 0.5f));
        Cube("Red", {-1, -1, -1}, Material({1, 0, 0}, 0));
        const std::int32_t grey = Material({0, 0, 0}, 0, {0.8f, 0.8f, 0.8f});
        Cube("Lit", {-4.5, -1, -1}, grey);
        Cube("Unlit", {2.5, -1, -1}, grey);
        TAtom* ball = Make(Model, "Ball");
        ball->Location = {0, 0, 2.2};
        ball->DrawFlags = kDraw3DCode;
        interpreter.CompileExpression("DrawSphere(0, 0, 0, 0.6, 0.6, 0.6)", ball,
                                      ball->EditTrigger(TAtomTrigger::On3DDraw));
        Run("Do(gData(1) := CreateLight(1), SetLightPosition(-3.5, -6, 0, gData(1)), "
            "SetLightDirection(0, 1, 0, gData(1)), SetLightCutoff(30, gData(1)), SetLightColor(16777215, 1, "
            "gData(1)), "
            "SetLightEnabled(1, gData(1)))");
        ASSERT_TRUE(TakeErrors().empty());
    }
    void TearDown() override {
        Run("DestroyLight(gData(1))");
        GL3DView::TearDown();
    }

    long double Run(const std::string& script) {
        std::string text;
        return interpreter.ExecuteCommand(script, text);
    }
    std::int32_t Material(const Vector3f& emission, float transparency, const Vector3f& diffuse = {0, 0, 0}) {
        IMaterial* material = Services->Factory.CreateMaterial();
        material->SetEmission(emission);
        material->SetTransparency(transparency);
        material->SetAmbientAndDiffuse(diffuse);
        const std::int32_t id =
            Services->Materials().AddMaterial("m" + std::to_string(++Materials), {}, material);
        material->Release();
        return id;
    }
    // A 2 x 2 x 2 box atom from Corner, coloured like its material's diffuse colour.
    TAtom* Cube(const std::string& name, const Vector3d& corner, std::int32_t material) {
        TAtom* atom = Make(Model, name);
        atom->Location = corner;
        atom->Size = {2, 2, 2};
        atom->DrawFlags = kDraw3DOutline;
        atom->Materials = {material};
        const Vector3f diffuse = Services->Materials().Get(material)->Material->Diffuse();
        atom->Color = {diffuse.X, diffuse.Y, diffuse.Z};
        return atom;
    }

    TAtom* Glass = nullptr;
    int Materials = 0;
};

TEST_F(GL3DViewScene, SpotLitBoxIsBrighterAndGlassIsBlendedLast) {
    Open(true);
    View->Paint();
    const QImage picture = View->InnerWindow()->Picture();
    // The host as a user sees it, inner window and status bar, for looking at.
    Host->grab().save(QString::fromStdString(::testing::TempDir() + "kq_view_3d_scene.png"));
    const QColor lit = At(picture, {-3.5f, -1, 0}), unlit = At(picture, {3.5f, -1, 0});
    EXPECT_GT(lit.lightness(), unlit.lightness() + 40)
        << lit.name().toStdString() << " " << unlit.name().toStdString();
    const QColor blended = At(picture, {0, -4, 0});
    EXPECT_GT(blended.red(), 60) << blended.name().toStdString();
    EXPECT_GT(blended.blue(), 60) << blended.name().toStdString();
    EXPECT_LT(blended.green(), 60) << blended.name().toStdString();
    const QColor ball = At(picture, {0, -0.6f, 2.2f});
    EXPECT_FALSE(IsWhite(ball)) << "the ball of the draw code";
    // The draw code ran with the engine as the drawing 3D view, which is cleared after the frame.
    EXPECT_EQ(Services->Engines().Current3D, nullptr);
}

// Script lights made while no view was open may be more than a screen has slots for: a view then
// opens with as many as it can take.
TEST_F(GL3DViewScene, AViewOpensWithTheScriptLightsItCanTake) {
    for (int i = 0; i < 8; ++i) Run("CreateLight(2)");
    ASSERT_TRUE(TakeErrors().empty());
    Open(true);
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_TRUE(View->IsOpen());
    EXPECT_EQ(View->Screen3D()->LightsInUse(), View->Screen3D()->LightSlotCount());
    Run("DestroyLight");
}

// A script light switched off lights nothing, and lights again once switched on.
TEST_F(GL3DViewScene, SpotSwitchedOffByScriptLeavesTheBoxDark) {
    Open(true);
    const auto lightness = [this] {
        View->Paint();
        return At(View->InnerWindow()->Picture(), {-3.5f, -1, 0}).lightness();
    };
    Run("SetLightEnabled(0, gData(1))");
    const int off = lightness();
    Run("SetLightEnabled(1, gData(1))");
    EXPECT_GT(lightness(), off + 40);
}

} // namespace
} // namespace kq

namespace kq {
namespace {

// The view gathers the boxes of a frame and draws them with one call: its picture must be the one
// that drawing each box in turn through the screen gives.
TEST_F(GL3DView, BatchedBoxesShowWhatBoxByBoxDrawingShows) {
    Sim->DestroyAtom(Box, false);
    Host->resize(300, 200);
    for (int i = 0; i < 36; ++i) {
        TAtom* atom = Make(Model, "Box" + std::to_string(i));
        atom->Location = {(i % 6) * 1.1 - 3.2, (i / 6) * 1.3 - 2.9, (i % 4) * 0.3 - 0.5};
        atom->Size = {0.7 + (i % 3) * 0.2, 0.9, 0.6 + (i % 5) * 0.1};
        TAtomHandler::SetRotation(*atom, false, (i % 4) * 25, 0);
        atom->DrawFlags = kDraw3DOutline;
        atom->Materials = {};
    }
    Open(true);
    View->Paint();
    const QImage batched = View->InnerWindow()->Picture().copy();
    IScreen3D& screen = *View->Screen3D();
    screen.BeginScene();
    for (TAtom* atom = Model->FirstChild; atom != nullptr; atom = atom->NextSibling) {
        const Vector3d& l = atom->Location;
        const Vector3d& s = atom->Size;
        screen.PushMatrix();
        screen.Translate(float(l.X), float(l.Y), float(l.Z));
        const double degrees = atom->RotationAs * 180 / std::numbers::pi; // the atom keeps radians
        if (degrees != 0) screen.Rotate(float(degrees), 0, 0, 1);
        screen.Translate(float(s.X / 2), float(s.Y / 2), float(s.Z / 2));
        screen.DrawBox(float(s.X), float(s.Y), float(s.Z));
        screen.PopMatrix();
    }
    screen.EndScene();
    const QImage immediate = View->InnerWindow()->Picture();
    ASSERT_EQ(batched.size(), immediate.size());
    int differing = 0, inked = 0;
    for (int y = 0; y < batched.height(); ++y)
        for (int x = 0; x < batched.width(); ++x) {
            const QColor a = batched.pixelColor(x, y), b = immediate.pixelColor(x, y);
            const int most = std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                                       std::abs(a.blue() - b.blue())});
            differing += most > 2;
            inked += !IsWhite(b);
        }
    EXPECT_GT(inked, batched.width() * batched.height() / 20) << "the boxes fill part of the picture";
    // Corners taken to eye coordinates on the processor may round an edge pixel the other way.
    EXPECT_LE(differing, batched.width() * batched.height() / 1000) << differing << " pixels differ";
}

} // namespace
} // namespace kq

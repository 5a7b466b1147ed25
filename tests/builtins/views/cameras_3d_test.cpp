/*
 * Drives the camera built-ins through scripts and checks the cameras they create, change and show.
 * The first fixture installs view services whose factory makes cameras that store their state, and
 * whose one open 3D view records which camera is active. Scripts address cameras by a number from
 * 1 up, with 0 meaning the active view's current camera. The second fixture repeats the basic
 * steps on the headless services, where no view exists.
 */
#include "builtins/cameras_3d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/services/headless_view_services.h"
#include "kernel/services/service_registry.h"
#include "tests/builtins/recording_views.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

// A camera that keeps what it is given in its state, angles raised or lowered by whole turns.
template <class Base> class TKeptCameraOf : public Base {
public:
    // Copies State alone; the target of a target camera is kept outside State and does not come
    // across.
    void Assign(const ICamera& other) override { this->State = other.State; }
    void MoveBy(float, float, float) override {}
    void RotateBy(float, float, float) override {}
    void SetPitch(float a) override { Turned(this->State.Pitch, a); }
    void SetYaw(float a) override { Turned(this->State.Yaw, a); }
    void SetRoll(float a) override { Turned(this->State.Roll, a); }
    void SetAxes(const Vector3f&, const Vector3f&, const Vector3f&) override {}
    // The hook runs after the position is stored, so it can already read the new one.
    void SetPosition(const Vector3f& p) override {
        this->State.Position = p;
        if (this->PositionHook) this->PositionHook();
    }
    void SetRotation(float, float, float) override {}
    void SetFieldOfView(float d) override { this->State.FieldOfView = d; }
    void SetFarPlane(float d) override { this->State.FarPlane = d; }
    void SetNearPlane(float d) override { this->State.NearPlane = d; }

private:
    // std::fmod keeps the sign of its first operand, so a negative remainder needs one more turn:
    // -90 stays -90 and becomes 270, while 720 becomes 0.
    void Turned(float& angle, float a) {
        angle = std::fmod(a, 360.0f);
        if (angle < 0) angle += 360;
        if (this->AngleHook) this->AngleHook();
    }
};

class TKeptTargetCamera : public TKeptCameraOf<ITargetCamera> {
public:
    Vector3f Target() const override { return Target_; }
    // A fixed distance that does not follow the position or the target.
    float Distance() const override { return 10; }
    void SetTarget(const Vector3f& p) override { Target_ = p; }

private:
    Vector3f Target_;
};

// Replaces the headless cameras with the storing ones above. The caller gets a new object and
// gives it up through Release, as the fixture's TearDown does for the script cameras.
class TCameraFactory : public THeadlessAnimClassFactory {
public:
    TCameraFactory() : THeadlessAnimClassFactory(Reporter) {}
    TUnavailableReporter Reporter;
    ICamera* CreateCamera() override { return new TKeptCameraOf<ICamera>; }
    ITargetCamera* CreateTargetCamera() override { return new TKeptTargetCamera; }
};

class TCameraViewServices : public testing::TRecordingViewServices {
public:
    IAnimClassFactory& AnimClassFactory() override { return Factory; }
    const std::vector<IDrawEngine*>& DrawEngines() const override { return Open; }
    TCameraFactory Factory;
};

// A 3D view (window key 2) showing a free default camera, active unless a case says otherwise.
class CamerasTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        auto views = std::make_unique<TCameraViewServices>();
        // The raw pointer is taken before the unique_ptr is moved away; it stays usable until
        // TearDown installs the previous services.
        services_ = views.get();
        previous_ = InstallViewServices(std::move(views));
        Screen.Camera = &Default;
        services_->Open = {&View};
        services_->Engines().Active3D = &View;
    }
    void TearDown() override {
        // Destroyed cameras leave empty entries in the list, hence the null check. The cameras are
        // released while the services that hold the list are still installed.
        for (ICamera*& camera : services_->Globals().Cameras)
            if (camera) camera->Release();
        services_->Globals().Cameras.clear();
        InstallViewServices(std::move(previous_));
        ScriptTest::TearDown();
    }
    // Fails the test if the script reports an error, so scripts that are meant to fail go through
    // Run instead.
    long double Value(const std::string& script) {
        const long double value = Run(script).Number;
        EXPECT_TRUE(TakeErrors().empty()) << script;
        return value;
    }

    // Activation is recorded on the screen, as the real screen does it.
    class TScreen : public testing::TRecordingScreen3D {
    public:
        using TRecordingScreen3D::TRecordingScreen3D;
        // Stays null until SetCamera is called; it is separate from the fixture's camera of the
        // same name, which SetUp puts straight into Camera.
        ICamera* Default = nullptr;
        void ActivateCamera(ICamera* camera) override { Camera = camera != nullptr ? camera : Default; }
        void SetCamera(ICamera* camera) override { Default = camera; }
    };

    // Members are built in this order, and the order matters: Screen takes Log, and View takes
    // both Log and Screen.
    testing::TViewLog Log;
    TKeptCameraOf<ICamera> Default;
    TScreen Screen{"screen", Log};
    testing::TRecording3DView View{"3D", Log, 2, Screen};
    TCameraViewServices* services_ = nullptr;

private:
    std::unique_ptr<ViewServices> previous_;
};

// Destroying camera 1 leaves a gap that reads as type -1 and is filled by the next CreateCamera,
// while camera 2 keeps its number throughout.
TEST_F(CamerasTest, ScriptCamerasReuseEmptyEntries) {
    EXPECT_EQ(Value("CreateCamera(0)"), 1);
    EXPECT_EQ(Value("CreateCamera(1)"), 2);
    Value("DestroyCamera(1)");
    EXPECT_EQ(Value("CameraType(1)"), -1);
    EXPECT_EQ(Value("CreateCamera(0)"), 1);
    EXPECT_EQ(Value("CameraType(2)"), 1);
    Run("CreateCamera(-1)");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3023) +
                                                     " \"CreateCamera\":CreateCamera, programmer error"});
    EXPECT_EQ(Value("CameraType(3)"), -1); // no camera was made
}

// Leaving out the camera number works like 0. Coordinates are numbered 0 to 2 for X, Y and Z, so
// CameraPosition(2) gives 9 and the unknown coordinate 3 gives 0.
TEST_F(CamerasTest, IndexZeroMeansTheActiveViewsCurrentCamera) {
    Value("SetCameraPosition(7, 8, 9)");
    EXPECT_EQ(Default.Position().Y, 8);
    EXPECT_EQ(Value("CameraPosition(2)"), 9);
    EXPECT_EQ(Value("CameraPosition(3)"), 0);
    Value("CreateCamera(0)");
    Value("SetCameraPitch(-90, 1)");
    Value("SetCameraYaw(720, 1)");
    EXPECT_EQ(Value("CameraPitch(1)"), 270);
    EXPECT_EQ(Value("CameraYaw(1)"), 0);
    EXPECT_EQ(Value("CameraPitch"), 0); // the view's own camera is untouched
    // Without an active view, number 0 leads to no camera; the position reads as 0 and no error is
    // reported.
    services_->Engines().Active3D = nullptr;
    EXPECT_EQ(Value("CameraPosition(0)"), 0);
}

TEST_F(CamerasTest, CurrentCameraFollowsTheViewAndTypeChangesReachIt) {
    Value("CreateCamera(0)");
    Value("CreateCamera(0)");
    Value("SetCameraPosition(1, 2, 3, 2)");
    Value("SetCurrentCamera(2)");
    EXPECT_EQ(Value("CurrentCamera"), 2);
    // The new type comes first and the camera number second: camera 2 turns from a free camera (0)
    // into a target camera (1). A return value of 0 means success.
    EXPECT_EQ(Value("SetCameraType(1, 2)"), 0);
    EXPECT_EQ(Value("CameraType(2)"), 1);
    EXPECT_EQ(Value("CameraPosition(0, 2)"), 1); // kept through the change
    // The argument here is the window key of the view, not a camera number.
    EXPECT_EQ(Value("CurrentCamera(2)"), 2);     // the view shows the new camera
    Value("SetCameraTarget(4, 5, 6, 2)");
    EXPECT_EQ(Value("CameraTarget(1, 2)"), 5);
    EXPECT_EQ(Value("CameraTarget(1, 1)"), 0); // a free camera has none
    // Camera 0 puts the view back on its own camera, which then reads as current camera 0.
    Value("SetCurrentCamera(0)");
    EXPECT_EQ(Value("CurrentCamera"), 0);
    // Failure is told by the return value and not by an error line: 1 for a camera number that
    // does not exist, 2 for an unknown type.
    EXPECT_EQ(Value("SetCameraType(1, 9)"), 1);
    EXPECT_EQ(Value("SetCameraType(-1, 2)"), 2);
}

// A speed of 5 is cut to 1 and a speed of 0 is raised to 0.1. Calling MaxFlySpeed without an
// argument reads the limited value back.
TEST_F(CamerasTest, FlySpeedIsLimitedAndFlightsNeedSteps) {
    EXPECT_EQ(Value("MaxFlySpeed(5)"), 1);
    EXPECT_NEAR(static_cast<double>(Value("MaxFlySpeed(0)")), 0.1, 1e-12);
    EXPECT_NEAR(static_cast<double>(Value("MaxFlySpeed")), 0.1, 1e-12);
    // The last parameter is the number of steps. Zero and a negative number are both refused, but
    // with different messages.
    const std::pair<const char*, std::string> refused[] = {
        {"FlyTo(1, 2, 3, 0, 90, 0)", GetLangText(23142)},
        {"FlyTo(1, 2, 3, 0, 90, -2)", "A flight needs at least 1 step."},
    };
    for (const auto& [script, message] : refused) {
        Run(script);
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3023) + " \"FlyTo\":" + message}) << script;
    }
}

// Without a display the windowless services make the script cameras as data: they are set and read
// as with a view, nothing is drawn, and shutdown frees them.
class WindowlessCamerasTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        previous_ = InstallViewServices(std::make_unique<HeadlessViewServices>());
    }
    void TearDown() override {
        // ReleaseViews has to empty the camera list itself, so the check comes before the previous
        // services return.
        Views().ReleaseViews();
        EXPECT_TRUE(Views().Globals().Cameras.empty());
        InstallViewServices(std::move(previous_));
        ScriptTest::TearDown();
    }

private:
    std::unique_ptr<ViewServices> previous_;
};

TEST_F(WindowlessCamerasTest, ScriptCamerasAreSetAndReadBack) {
    // The rows form one sequence and depend on their order: camera 1 is made, moved, given another
    // type, destroyed and made again, and later rows read what earlier ones set.
    const std::pair<const char*, long double> cases[] = {
        {"CreateCamera(0)", 1},
        {"CreateCamera(1)", 2},
        {"SetCameraPosition(1, 2, 3, 1)", 0},
        {"CameraPosition(2, 1)", 3},
        {"SetCameraPitch(-90, 1)", 0},
        {"CameraPitch(1)", 270},
        {"SetCameraYaw(720, 1)", 0},
        {"CameraYaw(1)", 0},
        {"SetCameraFOV(45, 1)", 0},
        {"CameraFOV(1)", 45},
        {"SetCameraTarget(4, 5, 6, 2)", 0},
        {"CameraTarget(1, 2)", 5},
        {"CameraType(2)", 1},
        {"SetCameraType(1, 1)", 0},
        {"CameraType(1)", 1},
        {"CameraPosition(0, 1)", 1},
        {"DestroyCamera(1)", 0},
        {"CameraType(1)", -1},
        {"CreateCamera(0)", 1},
        {"CameraPosition(0)", 0}, // no view: no current camera
        {"CurrentCamera", 0},
    };
    for (const auto& [script, value] : cases) {
        // The tolerance allows for values that pass through float on their way back to the script.
        EXPECT_NEAR(Run(script).Number, value, 1e-4) << script;
        EXPECT_TRUE(TakeErrors().empty()) << script;
    }
}

} // namespace
} // namespace kq

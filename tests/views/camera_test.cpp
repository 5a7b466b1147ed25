#include "views/3d/camera.h"

#include <gtest/gtest.h>

#include <cmath>

#include "kernel/services/anim_util.h"

namespace kq {
namespace {

// Z up: yaw about Z, pitch about X, roll axis Y, as every creator sets them.
template <class Camera>
void SetWorldAxes(Camera& camera) {
    camera.SetAxes({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance = 1e-3f) {
    EXPECT_NEAR(actual.X, expected.X, tolerance);
    EXPECT_NEAR(actual.Y, expected.Y, tolerance);
    EXPECT_NEAR(actual.Z, expected.Z, tolerance);
}

bool AllFinite(const Matrix4f& m) {
    for (const auto& column : m.M)
        for (float value : column)
            if (!std::isfinite(value))
                return false;
    return true;
}

TEST(FreeCamera, AtTheOriginHasTheIdentityViewAndStepsAlongItsAxes) {
    glCamera camera;
    SetWorldAxes(camera);
    camera.SetRotation(0, 0, 0);
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_EQ(camera.View().M[c][r], c == r ? 1 : 0) << c << "," << r;
    int moves = 0;
    camera.PositionHook = [&moves] { ++moves; };
    camera.MoveBy(0, 0, 1);
    ExpectNear(camera.Position(), {0, 0, -1});
    camera.MoveBy(1, 0, 0); // minus the first row of the rotation
    ExpectNear(camera.Position(), {-1, 0, -1});
    camera.MoveBy(0, 2, 0); // along the yaw axis
    ExpectNear(camera.Position(), {-1, 0, 1});
    EXPECT_EQ(moves, 3);
    // The view takes the eye to the origin.
    ExpectNear(TransformPoint3f(camera.Position(), camera.View()), {0, 0, 0});
}

TEST(FreeCamera, AnglesAreNormalisedAndEveryAngleSetterReportsTheRotation) {
    struct Case {
        float Given, Stored;
    };
    for (const Case& c : {Case{370, 10}, Case{-10, 350}, Case{360, 360}, Case{0, 0}, Case{725, 5}}) {
        glCamera camera;
        SetWorldAxes(camera);
        camera.SetYaw(c.Given);
        EXPECT_FLOAT_EQ(camera.Yaw(), c.Stored) << c.Given;
    }
    glCamera camera;
    SetWorldAxes(camera);
    int rotations = 0;
    camera.AngleHook = [&rotations] { ++rotations; };
    camera.SetRoll(5);
    camera.SetPitch(10);
    camera.RotateBy(1, 2, 3);
    EXPECT_EQ(rotations, 3);
    const Vector3f rotation = camera.GetRotation();
    EXPECT_EQ(rotation.X, 1);  // yaw
    EXPECT_EQ(rotation.Y, 12); // pitch
    EXPECT_EQ(rotation.Z, 8);  // roll
}

TEST(FreeCamera, PitchRaisesTheViewAndYawTurnsItAboutTheUpAxis) {
    glCamera camera;
    SetWorldAxes(camera);
    camera.SetPitch(0);
    ExpectNear(camera.GetViewAxis(), {0, 0, 1}); // unturned, the camera looks down
    camera.SetPitch(90);
    const Vector3f level = camera.GetViewAxis();
    EXPECT_NEAR(level.Z, 0, 1e-5);
    camera.SetYaw(90);
    const Vector3f turned = camera.GetViewAxis();
    EXPECT_NEAR(turned.Z, 0, 1e-5);
    EXPECT_NEAR(level.X * turned.X + level.Y * turned.Y, 0, 1e-5);
    glCamera copy;
    copy.Assign(camera);
    EXPECT_EQ(copy.State.YawAxis, 2);
    EXPECT_EQ(copy.State.PitchAxis, 0);
    EXPECT_EQ(copy.State.RollAxis, 1);
    ExpectNear(copy.GetViewAxis(), turned);
}

class TargetCameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetWorldAxes(Camera);
        Camera.SetPosition({0, -10, 0});
    }
    glTargetCamera Camera;
};

TEST_F(TargetCameraTest, LooksAtItsTarget) {
    EXPECT_FLOAT_EQ(Camera.Distance(), 10);
    EXPECT_NEAR(Camera.Yaw(), 0, 1e-4);
    EXPECT_NEAR(Camera.Pitch(), 90, 1e-3); // level
    ExpectNear(TransformPoint3f({0, 0, 0}, Camera.View()), {0, 0, -10});
    ExpectNear(TransformPoint3f({1, 0, 0}, Camera.View()), {1, 0, -10}); // X is to the right
    ExpectNear(TransformPoint3f({0, 0, 1}, Camera.View()), {0, 1, -10}); // Z is up
}

TEST_F(TargetCameraTest, YawFollowsTheEyeAroundTheTarget) {
    struct Case {
        Vector3f Eye;
        float Yaw;
    };
    for (const Case& c : {Case{{0, -10, 0}, 0}, Case{{10, 10, 0}, 135}, Case{{-10, 10, 0}, 225},
                          Case{{-10, -10, 0}, 315}, Case{{10, -10, 0}, 45}, Case{{10, 0, 0}, 90},
                          Case{{-10, 0, 0}, 270}}) {
        Camera.SetPosition(c.Eye);
        EXPECT_NEAR(Camera.Yaw(), c.Yaw, 1e-3) << c.Eye.X << "," << c.Eye.Y;
        // Whatever the yaw, the target stays straight ahead.
        const Vector3f seen = TransformPoint3f({0, 0, 0}, Camera.View());
        EXPECT_NEAR(seen.X, 0, 1e-3);
        EXPECT_NEAR(seen.Y, 0, 1e-3);
    }
}

TEST_F(TargetCameraTest, PitchStaysWithinOneAnd179) {
    struct Case {
        float Start, Turn, Result;
    };
    for (const Case& c : {Case{178, 5, 179}, Case{2, -5, 1}, Case{90, 10, 100}}) {
        Camera.SetRotation(Camera.Yaw(), c.Start, 0);
        EXPECT_NEAR(Camera.Pitch(), c.Start, 1e-3);
        Camera.RotateBy(0, c.Turn, 0);
        EXPECT_NEAR(Camera.Pitch(), c.Result, 1e-3) << c.Start << " + " << c.Turn;
        EXPECT_NEAR(Camera.Distance(), 10, 1e-3); // orbiting keeps the distance
        const Vector3f offset = VectorSubtract3f(Camera.Position(), Camera.Target());
        EXPECT_NEAR(VectorLength3f(offset), 10, 1e-2);
    }
}

TEST_F(TargetCameraTest, ForwardStepsStopShortOfTheTarget) {
    struct Case {
        float Distance, Step, Remaining;
    };
    for (const Case& c : {Case{5, 10, 0.1f}, Case{1.5f, 0.5f, 0.75f}, Case{5, 1, 4}, Case{0.05f, 1, 0.05f},
                          Case{5, -1, 6}}) {
        Camera.SetPosition({0, -c.Distance, 0});
        Camera.MoveBy(0, 0, c.Step);
        EXPECT_NEAR(Camera.Distance(), c.Remaining, 1e-4) << c.Distance << " by " << c.Step;
        EXPECT_NEAR(Camera.Position().X, 0, 1e-5);
    }
}

TEST_F(TargetCameraTest, EyeOnTheTargetKeepsAFiniteView) {
    Camera.SetPosition({0, -1.5f, 0});
    Camera.MoveBy(0, 0, 1); // 1 x 1.5 lands exactly on the target
    EXPECT_NEAR(Camera.Distance(), 0, 1e-5);
    EXPECT_TRUE(AllFinite(Camera.View()));
    EXPECT_TRUE(std::isfinite(Camera.Yaw()) && std::isfinite(Camera.Pitch()));
    Camera.MoveBy(0, 0, -2); // backs out along the last view axis
    EXPECT_NEAR(Camera.Distance(), 2, 1e-3);
    EXPECT_TRUE(AllFinite(Camera.View()));
    // Straight above the target the up axis is the view axis: the roll axis steps in.
    Camera.SetPosition({0, 0, 10});
    EXPECT_TRUE(AllFinite(Camera.View()));
    EXPECT_NEAR(Camera.Pitch(), 0, 1e-3);
}

TEST_F(TargetCameraTest, TargetMovesAndHooks) {
    int moves = 0, rotations = 0;
    Camera.PositionHook = [&moves] { ++moves; };
    Camera.AngleHook = [&rotations] { ++rotations; };
    Camera.SetTarget({0, 0, 2});
    EXPECT_EQ(rotations, 1);
    EXPECT_NEAR(Camera.Pitch(), 90 + std::asin(2 / Camera.Distance()) * 57.2957795, 1e-3);
    Camera.MoveWithTarget(1, 0, 0);
    EXPECT_EQ(moves, 1);
    ExpectNear(VectorSubtract3f(Camera.Position(), Camera.Target()), {0, -10, -2});
    Camera.MoveTarget(0, 0, 2); // towards the eye on the ground
    EXPECT_EQ(rotations, 2);
    EXPECT_NEAR(Camera.Target().Y, -2, 1e-4);
    EXPECT_NEAR(Camera.Target().Z, 2, 1e-4);
}

// A target camera that takes over a free camera looks the way the free camera looked, at a point of
// its view ray: where the ray meets the ground within 20 units, else 20 units along it. It keeps the
// position; its angles are those of the same view (a target camera's pitch lies within 1..179, so a
// free camera turned down past the vertical looks the other way at the lesser pitch).
TEST(TargetCameraAssign, FromAFreeCameraLooksAlongItsViewRay) {
    struct Case {
        const char* What;
        float Pitch, Height;
        Vector3f Target;
        float TargetYaw, TargetPitch;
    };
    const Case cases[] = {
        {"down at 45 degrees, the ground 10 ahead", 45, 10, {0, 10, 0}, 0, 45},
        {"down at 45 degrees, the ground farther than 20", 45, 40, {0, 14.1421f, 25.8579f}, 0, 45},
        {"level", 90, 7, {0, 20, 7}, 0, 90},
        {"rising at 30 degrees", 120, 7, {0, 17.3205f, 17}, 0, 120},
        {"down past the vertical, behind", 330, 7, {0, -4.0415f, 0}, 180, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        glCamera free;
        SetWorldAxes(free);
        free.SetPitch(c.Pitch);
        free.SetPosition({0, 0, c.Height});
        glTargetCamera target;
        target.Assign(free);
        ExpectNear(target.Target(), c.Target);
        ExpectNear(target.Position(), free.Position());
        ExpectNear(target.GetViewAxis(), free.GetViewAxis());
        EXPECT_NEAR(target.Yaw(), c.TargetYaw, 1e-3);
        EXPECT_NEAR(target.Pitch(), c.TargetPitch, 1e-3);
        EXPECT_NEAR(target.Distance(), VectorDistance3f(target.Position(), target.Target()), 1e-4);
    }
}

TEST(TargetCameraAxes, AnUnknownUpAxisRaises) {
    glTargetCamera camera;
    camera.SetAxesPacked(2 | 0 << 8 | 1 << 16);
    camera.State.YawAxis = 3;
    try {
        camera.SetPosition({0, -1, 0});
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Invalid axis specified, programmer error.");
    }
}

} // namespace
} // namespace kq

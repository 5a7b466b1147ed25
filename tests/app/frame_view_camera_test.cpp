// The camera that models.app gives a 3D view of an atom (FrameViewCamera, as a CAD import's view
// and Display3D open it), run without a display: every corner of every atom inside lies in what the
// camera sees.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "kernel/services/anim_util.h"
#include "kernel/services/camera.h"
#include "tests/app/run_kq.h"

namespace {

struct TBox {
    float X, Y, Z, Sx, Sy, Sz;
};

struct TCase {
    const char* Name;
    std::vector<TBox> Boxes;
};

// The view panel of the 3D view as the form ModelView3D.gui makes it: 67.5 degrees high, 640 by
// 480 pixels at most in height (a status bar only makes it wider).
constexpr float kFieldOfView = 67.5f;
constexpr float kAspect = 640.0f / 480.0f;

// Per case: a container atom at the origin with the boxes inside, its 3D view opened, and the
// camera's position and angles traced as "CAMERA x y z yaw pitch roll".
std::string Script(const std::vector<TCase>& cases) {
    std::ostringstream script;
    script << "ExecFile(PDir([models.app]));\nCreateModel;\nDim([c], vbAtom);\nDim([b], vbAtom);\n";
    for (const TCase& c : cases) {
        script << "c := CreateAtom(BaseClass, Model, [" << c.Name << "]);\nSetLoc(0, 0, 0, c);\n";
        for (const TBox& box : c.Boxes)
            script << "b := CreateAtom(BaseClass, c, [Box]);\nSetLoc(" << box.X << ", " << box.Y << ", "
                   << box.Z << ", b);\nSetSize(" << box.Sx << ", " << box.Sy << ", " << box.Sz << ", b);\n";
        script << "Create3DModelView(c);\n"
                  "Trace(Concat([CAMERA ], GuiGet([CameraPosition]), Char(1), GuiGet([CameraRotation])));\n";
    }
    script << "Exit;\n";
    return script.str();
}

// The camera of one traced line ("CAMERA x y z yaw pitch roll"), set up as the 3D view sets up its own.
kq::TCamera CameraOf(const std::string& line) {
    std::istringstream in(line.substr(line.find(' ') + 1));
    float x = 0, y = 0, z = 0, yaw = 0, pitch = 0, roll = 0;
    in >> x >> y >> z >> yaw >> pitch >> roll;
    EXPECT_FALSE(in.fail()) << line;
    kq::TCamera camera;
    camera.SetAxes({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    camera.SetPosition({x, y, z});
    camera.SetYaw(yaw);
    camera.SetPitch(pitch);
    camera.SetRoll(roll);
    return camera;
}

// Whether P stands in front of the camera inside its field of view.
bool Seen(const kq::TCamera& camera, const kq::Vector3f& p) {
    const kq::Vector3f eye = kq::TransformPoint3f(p, camera.View());
    const float depth = -eye.Z;
    const float tangent = std::tan(kFieldOfView / 2 * std::numbers::pi_v<float> / 180);
    return depth > 0 && std::fabs(eye.Y) <= depth * tangent && std::fabs(eye.X) <= depth * tangent * kAspect;
}

TEST(FrameViewCamera, EveryAtomOfTheViewedAtomIsInSight) {
    const std::vector<TCase> cases = {
        {"Plan", {{0, 0, 0, 2, 2, 1}, {30, 20, 0, 4, 3, 2}, {-10, 35, 0, 1, 1, 3}, {15, -5, 0, 2, 2, 2}}},
        {"Row", {{0, 0, 0, 2, 2, 1}, {50, 0, 0, 2, 2, 1}, {98, 0, 0, 2, 2, 1}}},
        {"Column", {{0, 0, 0, 2, 2, 1}, {0, 40, 0, 2, 2, 1}, {0, 78, 0, 2, 2, 1}}},
        {"Single", {{5, 5, 0, 1, 1, 1}}},
    };
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string scriptFile = folder.path().toStdString() + "/frame.app";
    kq::test::WriteText(scriptFile, Script(cases));
    const kq::test::TRun run =
        kq::test::RunKq(KQ_PROGRAM, {QString::fromStdString(scriptFile)}, folder.path());
    ASSERT_TRUE(run.Ended) << run.Errors;
    std::istringstream output(run.Output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(output, line);) {
        if (!line.starts_with("CAMERA ")) continue;
        for (char& ch : line)
            if (ch == '\x01') ch = ' '; // the separator of vertex texts
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), cases.size()) << run.Output << run.Errors;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const kq::TCamera camera = CameraOf(lines[i]);
        EXPECT_FALSE(Seen(camera, {1000, 0, 0})) << cases[i].Name; // the check sees only what is in sight
        for (const TBox& b : cases[i].Boxes)
            for (const float x : {b.X, b.X + b.Sx})
                for (const float y : {b.Y, b.Y + b.Sy})
                    for (const float z : {b.Z, b.Z + b.Sz})
                        EXPECT_TRUE(Seen(camera, {x, y, z})) << cases[i].Name << ": corner " << x << " " << y
                                                             << " " << z << " (" << lines[i] << ")";
    }
}

} // namespace

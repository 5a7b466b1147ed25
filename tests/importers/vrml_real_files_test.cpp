// VRML files written by other programs, from the Debian package assimp-testmodels.

#include <gtest/gtest.h>

#include <filesystem>

#include "importers/vrml/vrml_parser.h"

namespace kq::vrml {
namespace {

const std::filesystem::path kFolder = "/usr/share/assimp/models/WRL";

TEST(VrmlRealFiles, NodesAndRoutes) {
    // The models are optional on a machine, so a missing folder skips the test and does not fail
    // it.
    if (!std::filesystem::is_directory(kFolder)) GTEST_SKIP() << "assimp-testmodels is not installed";
    struct TCase {
        const char* File;
        std::size_t Roots;
        // Compared with NodeCounter, which also counts nested nodes: Wuson.wrl has 5 roots but 12
        // nodes.
        std::int32_t Nodes;
        std::size_t Routes;
        const char* Named; // a DEF name the file uses
        const char* Type;
    };
    const TCase cases[] = {
        {"Wuson.wrl", 5, 12, 0, "coord_Mesh", "Coordinate"},
        {"MotionCaptureROM.WRL", 1, 245, 140, "Bip01-TIMER", "TimeSensor"},
    };
    for (const TCase& c : cases) {
        // A new scene for each file keeps nodes, routes and the counter of one file out of the
        // next one's totals.
        TVRML scene;
        scene.LoadFromFile((kFolder / c.File).string());
        EXPECT_EQ(scene.Version, 2) << c.File;
        EXPECT_EQ(scene.Roots.size(), c.Roots) << c.File;
        EXPECT_EQ(scene.NodeCounter, c.Nodes) << c.File;
        EXPECT_EQ(scene.Routes.size(), c.Routes) << c.File;
        const TVRMLNode* named = scene.FindNode(c.Named);
        // A missing name ends the whole test here, before the null pointer is used.
        ASSERT_NE(named, nullptr) << c.File;
        EXPECT_EQ(named->TypeName(), c.Type) << c.File;
    }
}

} // namespace
} // namespace kq::vrml

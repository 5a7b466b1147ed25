// 3DS models written by other programs, from the Debian package assimp-testmodels.

#include "importers/3ds/file3ds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace kq::f3ds {
namespace {

const std::filesystem::path kFolder = "/usr/share/assimp/models";

TEST(File3DSRealFiles, CountsAndBounds) {
    // The skip looks at the subfolder these files are in, since the package folder has others
    // beside it.
    if (!std::filesystem::is_directory(kFolder / "3DS")) GTEST_SKIP() << "assimp-testmodels is not installed";
    struct TCase {
        const char* File;
        std::size_t Meshes, Vertices, Faces, Materials;
        TPoint3DS Min, Max;
        // Null means that the file has no material to ask; an empty text is still compared and
        // means a first map without a name.
        const char* Texture; // texture map 1 of the first material
    };
    const TCase cases[] = {
        {"3DS/fels.3ds", 1, 386, 768, 1, {-2.22191f, -3.08429f, -2.56474f}, {1.28288f, 0.121266f, 2.11686f}, ""},
        {"3DS/test1.3ds", 9, 288, 108, 3, {-10.3432f, -0.194162f, -10.1551f}, {9.85085f, 10.2303f, 10.2476f}, "IMAGE1.JPG"},
        {"3DS/cubes_with_alpha.3DS", 5, 130, 60, 5, {-856.311f, -55.1009f, -268.159f}, {98.8105f, 1227.14f, 248.438f}, ""},
        {"3DS/CameraRollAnimWithChildObject.3ds", 2, 52, 24, 0, {-54.8899f, -97.4171f, 0}, {45.8689f, 23.0769f, 38.7464f}, nullptr},
        {"3DS/cube_with_diffuse_texture.3DS", 1, 32, 12, 1, {-50, 32.6177f, -30.5402f}, {0, 82.6177f, 19.4598f}, "TEST.PNG"},
    };
    for (const TCase& c : cases) {
        TFile3DS file((kFolder / c.File).string());
        // Release 2 is what a mesh version of 3 gives.
        EXPECT_EQ(file.DatabaseRelease(), 2) << c.File;
        // Stops the test on a wrong count, because the loop below takes its indices from the table
        // and not from the file.
        ASSERT_EQ(file.Objects().MeshCount(), c.Meshes) << c.File;
        std::size_t vertices = 0, faces = 0;
        // The bounds start inside out, so the first vertex replaces both corners.
        TPoint3DS min{1e30f, 1e30f, 1e30f}, max{-1e30f, -1e30f, -1e30f};
        for (std::size_t i = 0; i < c.Meshes; ++i) {
            const TMesh3DS* mesh = file.Objects().Mesh(i);
            vertices += mesh->Vertices.size();
            faces += mesh->Faces.size();
            // The box spans the vertices of all meshes as stored; no object or keyframe transform
            // is applied here.
            for (const TPoint3DS& v : mesh->Vertices) {
                min = {std::min(min.X, v.X), std::min(min.Y, v.Y), std::min(min.Z, v.Z)};
                max = {std::max(max.X, v.X), std::max(max.Y, v.Y), std::max(max.Z, v.Z)};
            }
        }
        EXPECT_EQ(vertices, c.Vertices) << c.File;
        EXPECT_EQ(faces, c.Faces) << c.File;
        EXPECT_NEAR(min.X, c.Min.X, 1e-3) << c.File;
        EXPECT_NEAR(min.Y, c.Min.Y, 1e-3) << c.File;
        EXPECT_NEAR(min.Z, c.Min.Z, 1e-3) << c.File;
        EXPECT_NEAR(max.X, c.Max.X, 1e-3) << c.File;
        EXPECT_NEAR(max.Y, c.Max.Y, 1e-3) << c.File;
        EXPECT_NEAR(max.Z, c.Max.Z, 1e-3) << c.File;
        // Also an assertion, as material 0 is read through its pointer below. The animated model
        // has no materials and a null texture, so it is not asked.
        ASSERT_EQ(file.Materials().Count(), c.Materials) << c.File;
        if (c.Texture != nullptr) {
            // Maps[0] is the first texture map, and its name is compared with case, as in
            // "IMAGE1.JPG".
            EXPECT_EQ(file.Materials().Material(0)->Maps[0].Map.Name, c.Texture) << c.File;
        }
    }
}

// A file of no bytes lacks even the six bytes of a chunk header. The constructor itself loads the
// file, so the error comes from there and no object is left. Only the type of the error is
// checked, not its text.
TEST(File3DSRealFiles, AnEmptyFileIsAReadError) {
    if (!std::filesystem::is_directory(kFolder / "invalid")) GTEST_SKIP() << "assimp-testmodels is not installed";
    EXPECT_THROW(TFile3DS((kFolder / "invalid/empty.3ds").string()), E3DSError);
}

} // namespace
} // namespace kq::f3ds

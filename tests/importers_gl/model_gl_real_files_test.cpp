// Models written by other programs, from the Debian package assimp-testmodels: what loading builds.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "importers/model_gl/gl_3ds_model.h"
#include "importers/model_gl/gl_vrml_model.h"
#include "tests/views/gl_fixture.h"

namespace kq {
namespace {

const std::filesystem::path kFolder = "/usr/share/assimp/models";

class GLModelRealFiles : public test::GLTest {};

TEST_F(GLModelRealFiles, CountsAndBounds) {
    if (!std::filesystem::is_directory(kFolder / "WRL")) GTEST_SKIP() << "assimp-testmodels is not installed";
    struct TCase {
        const char* File;
        std::size_t Meshes;
        std::int32_t Faces, Vertices;
        std::size_t Materials;
        Vector3f Position, Size;
    };
    const TCase cases[] = {
        // Triangles in one face set, its appearance without material: the default material only.
        {"WRL/Wuson.wrl", 1, 3732, 11196, 1, {-0.459976f, -1.62224f, -1.51525f}, {0.919952f, 3.24448f, 1.51582f}},
        // Boxes under animated transforms, routes among the fields: the bounds hold the boxes where
        // their transforms put them.
        {"WRL/MotionCaptureROM.WRL", 24, 2000, 6000, 9, {-31.58244f, 0.901267f, -26.82678f},
         {64.06174f, 67.59639f, 14.30872f}},
        // Meshes without smoothing groups get the flat copies of their materials.
        {"3DS/fels.3ds", 1, 768, 2304, 2, {-2.22191f, -3.08429f, -2.56474f}, {3.5048f, 3.20555f, 4.6816f}},
        {"3DS/test1.3ds", 9, 108, 324, 3, {-10.3432f, -0.194162f, -10.1551f}, {20.1941f, 10.4244f, 20.4027f}},
    };
    for (const TCase& c : cases) {
        const std::string file = (kFolder / c.File).string();
        gl3DS threeDS;
        glVRML vrml;
        const bool is3DS = file.ends_with(".3ds");
        glMeshModel* model = is3DS ? static_cast<glMeshModel*>(&threeDS) : &vrml;
        model->LoadFromFile(file, Matrix4f());
        const std::size_t materials = is3DS ? threeDS.Materials.size() : vrml.Materials.size();
        EXPECT_EQ(model->Meshes.size(), c.Meshes) << c.File;
        EXPECT_EQ(model->FaceCount, c.Faces) << c.File;
        EXPECT_EQ(model->VertexCount, c.Vertices) << c.File;
        EXPECT_EQ(materials, c.Materials) << c.File;
        EXPECT_NE(model->DisplayList(), 0u) << c.File;
        for (int axis = 0; axis < 3; ++axis) {
            EXPECT_NEAR((&model->BoundsPosition.X)[axis], (&c.Position.X)[axis], 1e-4) << c.File << " axis " << axis;
            EXPECT_NEAR((&model->BoundsSize.X)[axis], (&c.Size.X)[axis], 1e-4) << c.File << " axis " << axis;
        }
    }
}

} // namespace
} // namespace kq

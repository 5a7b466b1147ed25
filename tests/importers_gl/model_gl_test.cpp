// The 3D models of ".3ds" and ".wrl" files: what loading builds (meshes, face groups, materials,
// matrices, bounds), how a failed load leaves the model, and the models drawn by a 3D screen.

#include <GL/glu.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "importers/dxf_gl/gl_dxf_drawing.h"
#include "importers/model_gl/gl_3ds_model.h"
#include "importers/model_gl/gl_vrml_model.h"
#include "importers/model_gl/model_classes.h"
#include "importers/model_gl/model_file_checks.h"
#include "kernel/documents/resource_lists.h"
#include "kernel/services/headless_view_services.h"
#include "tests/importers/dxf_test_support.h"
#include "tests/importers/file3ds_test_support.h"
#include "tests/views/gl_fixture.h"
#include "views/3d/camera.h"
#include "views/gl/anim_globals.h"
#include "views/gl/class_factory.h"
#include "views/3d/material.h"
#include "views/3d/mesh.h"
#include "views/3d/screen3d.h"
#include "views/pictures/texture.h"

namespace kq {
namespace {

using f3ds::TPoint3DS;
using Pairs = std::vector<std::pair<std::string, std::string>>;
namespace t3 = f3ds::test;

const std::string kV2 = "#VRML V2.0 utf8\n";
const std::string kV1 = "#VRML V1.0 ascii\n";

TEST(ModelClasses, ModelFilesGetTheirModelClasses) {
    glAnimClassFactory factory;
    RegisterModelClasses(factory);
    std::unique_ptr<IModel3D> vrml(factory.CreateModel3D(".wrl"));
    EXPECT_NE(dynamic_cast<glVRML*>(vrml.get()), nullptr);
    std::unique_ptr<IModel3D> model(factory.CreateModel3D(".3DS"));
    EXPECT_NE(dynamic_cast<gl3DS*>(model.get()), nullptr);
}

class GLModelTest : public test::GLTest {
protected:
    template <class M>
    void Load(M& model, const std::string& name, const std::string& bytes) {
        model.LoadFromFile(Folder.Write(name, bytes), Matrix4f());
    }
    std::string LoadError(glVRML& model, const std::string& text) {
        try {
            Load(model, "broken.wrl", text);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "no error";
    }
    dxf::test::TempFolder Folder;
};

std::vector<std::int32_t> GroupSizes(const TMesh& mesh) {
    std::vector<std::int32_t> sizes;
    for (std::int32_t g = 0; g < mesh.FaceGroupCount; ++g) sizes.push_back(mesh.FaceGroups[std::size_t(g)].VerticesPerFace);
    return sizes;
}

TEST_F(GLModelTest, FaceSetsGroupTheirFacesBySize) {
    struct TCase {
        const char* CoordIndex;
        std::vector<std::int32_t> Groups;
    };
    const TCase cases[] = {
        {"0 1 2 -1 0 2 3 -1", {3}},
        {"0 1 2 -1 0 1 2 3 -1 0 2 3 -1", {3, 4, 3}},
        {"0 1 2 3 4 5 -1 0 1 2 3 4 5 -1 0 1 2", {6, 6, 3}},
        {"0 1 2 3", {4}}, // a last face without -1 is a face too
    };
    for (const TCase& c : cases) {
        glVRML model;
        Load(model, "f.wrl", kV2 + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, "
                                   "0 1 0, -1 1 0, -1 0 0 ] } coordIndex [ " + c.CoordIndex + " ] } }\n");
        ASSERT_EQ(model.Meshes.size(), 1u);
        EXPECT_EQ(GroupSizes(*model.Meshes[0]), c.Groups) << c.CoordIndex;
    }
}

TEST_F(GLModelTest, FacesPerVertexColourAndNormal) {
    glVRML model;
    Load(model, "c.wrl", kV2 + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                               " color Color { color [ 1 0 0, 0 0 1 ] } colorPerVertex FALSE\n"
                               " coordIndex [ 0 1 2 -1 0 2 3 -1 ] } }\n");
    const TMesh& mesh = *model.Meshes.at(0);
    ASSERT_EQ(mesh.VertexCount, 6);
    EXPECT_FLOAT_EQ(mesh.Colors[0].R, 1);
    EXPECT_FLOAT_EQ(mesh.Colors[3].B, 1);
    EXPECT_TRUE(mesh.FaceGroups[0].HasColors);
    // Counter-clockwise faces in the z = 0 plane face +z.
    EXPECT_NEAR(mesh.Normals[0].Z, 1, 1e-5);
    EXPECT_EQ(model.FaceCount, 2);
    EXPECT_EQ(model.VertexCount, 6);
    EXPECT_FLOAT_EQ(model.BoundsSize.X, 1);
    EXPECT_FLOAT_EQ(model.BoundsSize.Z, 0);
}

TEST_F(GLModelTest, VersionOneTransformsLastUntilTheSeparatorEnds) {
    glVRML model;
    Load(model, "t.wrl", kV1 + "Separator { Cube { } Translation { translation 5 0 0 } Cube { } }\nCube { }\n");
    ASSERT_EQ(model.Meshes.size(), 3u);
    EXPECT_FLOAT_EQ(model.Meshes[0]->Matrix.M[3][0], 0);
    EXPECT_FLOAT_EQ(model.Meshes[1]->Matrix.M[3][0], 5);
    EXPECT_FLOAT_EQ(model.Meshes[2]->Matrix.M[3][0], 0);
    // A new placement replaces the last one.
    Matrix4f lift;
    lift.M[3][1] = 2;
    model.SetTransformation(lift);
    model.SetTransformation(lift);
    EXPECT_FLOAT_EQ(model.Meshes[1]->Matrix.M[3][0], 5);
    EXPECT_FLOAT_EQ(model.Meshes[1]->Matrix.M[3][1], 2);
}

TEST_F(GLModelTest, SwitchesDrawTheirChoiceAndPrototypesTheirBody) {
    glVRML model;
    Load(model, "s.wrl", kV2 + "Switch { whichChoice 1 choice [ Shape { geometry Box { } } Shape { geometry Sphere { } } ] }\n"
                               "Switch { whichChoice -1 choice [ Shape { geometry Box { } } ] }\n"
                               "PROTO Pillar [ field SFFloat h 2 ] { Shape { geometry Cylinder { height IS h } } }\n"
                               "Pillar { h 6 } Pillar { }\n");
    ASSERT_EQ(model.Meshes.size(), 3u);
    EXPECT_GT(model.Meshes[0]->VertexCount, 24); // the sphere, not the box
    EXPECT_NE(model.MeshKeys[1], model.MeshKeys[2]); // each instance has a mesh of its own
    EXPECT_FLOAT_EQ(model.BoundsSize.Y, 6);
}

// A Script that declares fields of its own is copied with the rest of the body into every
// instance; the shapes beside it are drawn.
TEST_F(GLModelTest, PrototypesWithScriptsOfTheirOwnFieldsAreDrawn) {
    glVRML model;
    Load(model, "p.wrl", kV2 + "PROTO Lamp [ field SFFloat h 2 ] { Group { children [\n"
                               " Shape { geometry Cylinder { height IS h } }\n"
                               " DEF S Script { field SFFloat height IS h eventOut SFBool on\n"
                               "  url \"lamp.js\" } ] } }\n"
                               "Lamp { h 4 } Lamp { }\n");
    ASSERT_EQ(model.Meshes.size(), 2u);
    EXPECT_FLOAT_EQ(model.BoundsSize.Y, 4);
}

TEST_F(GLModelTest, EqualMaterialsAreSharedAndTransparentMeshesLeaveTheList) {
    glVRML model;
    Load(model, "m.wrl", kV1 + "Material { diffuseColor 1 0 0 } Cube { }\nMaterial { diffuseColor 1 0 0 } Cube { }\n"
                               "Material { diffuseColor 0 1 0 transparency 0.5 } Cube { }\n");
    ASSERT_EQ(model.Materials.size(), 3u);
    EXPECT_EQ(model.Materials[1].Users.size(), 2u);
    EXPECT_FALSE(model.Meshes[1]->Transparent);
    EXPECT_TRUE(model.Meshes[2]->Transparent);
    EXPECT_NE(model.DisplayList(), 0u);
}

// A shape that binds no material per part takes a Material node's first material, also through a
// texture that copies it.
TEST_F(GLModelTest, ShapesAfterAMaterialOfSeveralValuesTakeItsFirst) {
    glVRML model;
    Load(model, "f.wrl",
         kV1 + "Material { diffuseColor [ 1 0 0, 0 1 0, 0 0 1 ] }\nCube { }\n"
               "Texture2 { image 1 1 3 0xFFFFFF }\nSphere { }\n");
    ASSERT_EQ(model.Meshes.size(), 2u);
    for (const TMesh* mesh : model.Meshes) {
        const Vector3f diffuse = mesh->Materials[0]->Diffuse();
        EXPECT_EQ((std::array<float, 3>{diffuse.X, diffuse.Y, diffuse.Z}), (std::array<float, 3>{1, 0, 0}))
            << mesh->Name;
    }
}

// Each material of a Material node is found by its index, also where its colours equal another
// index's: the third face is green, and a later node whose only colour is that green is found too.
TEST_F(GLModelTest, EveryMaterialOfANodeIsFoundAlsoWhereItsColoursRepeat) {
    glVRML model;
    const std::string faces = "MaterialBinding { value PER_FACE }\nCoordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] }\n";
    Load(model, "r.wrl", kV1 + "Separator { Material { diffuseColor [ 1 0 0, 0 1 0, 0 1 0 ] }\n" + faces +
                               "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 1, 2, -1, 0, 1, 2, -1 ] } }\n"
                               "Separator { Material { diffuseColor 0 1 0 }\n" + faces +
                               "IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } }\n");
    const auto greens = [](const TMesh& mesh) {
        std::vector<float> values;
        for (std::int32_t index : mesh.FaceGroups[0].MaterialIndices)
            values.push_back(mesh.Materials[std::size_t(index)]->Diffuse().Y);
        return values;
    };
    ASSERT_EQ(model.Meshes.size(), 2u);
    EXPECT_EQ(greens(*model.Meshes[0]), (std::vector<float>{0, 1, 1}));
    EXPECT_EQ(greens(*model.Meshes[1]), (std::vector<float>{1}));
}

TEST_F(GLModelTest, TextsRegisterTheirFonts) {
    struct TCase {
        std::string Text;
        std::vector<std::string> Faces;
        bool Bold;
    };
    const TCase cases[] = {
        {kV1 + "FontStyle { family TYPEWRITER style BOLD } AsciiText { string \"a\" }\n", {"Courier"}, true},
        {kV1 + "AsciiText { string \"a\" } AsciiText { string \"b\" }\n", {"Times new roman"}, false},
        {kV2 + "Shape { geometry Text { string \"a\" fontStyle FontStyle { family \"SANS\" style \"BOLD\" } } }\n",
         {"SANS"}, true},
        {kV2 + "Shape { geometry Text { string \"no style, nothing drawn\" } }\n", {}, false},
    };
    for (const TCase& c : cases) {
        glVRML model;
        Load(model, "t.wrl", c.Text);
        std::vector<std::string> faces;
        for (const TVRMLFontEntry& font : model.Fonts) faces.push_back(font.FaceName);
        EXPECT_EQ(faces, c.Faces) << c.Text;
        if (!model.Fonts.empty()) {
            EXPECT_EQ(model.Fonts[0].Bold, c.Bold) << c.Text;
        }
    }
}

// A 2 x 2 picture of 24-bit pixels.
std::string Bitmap() {
    std::string pixels;
    for (int i = 0; i < 2; ++i) pixels += std::string("\x00\x00\xff\x00\xff\x00", 6) + std::string(2, '\0');
    const std::string info = t3::U32(40) + t3::U32(2) + t3::U32(2) + t3::U16(1) + t3::U16(24) + t3::U32(0) +
                             t3::U32(std::uint32_t(pixels.size())) + t3::U32(2835) + t3::U32(2835) + t3::U32(0) + t3::U32(0);
    return "BM" + t3::U32(std::uint32_t(14 + info.size() + pixels.size())) + t3::U32(0) + t3::U32(54) + info + pixels;
}

TEST_F(GLModelTest, ATextureFileIsLoadedOnceAndEachNodeGetsItsMaterial) {
    Folder.Write("Wood.bmp", Bitmap());
    glVRML model;
    Load(model, "x.wrl", kV1 + "Texture2 { filename \"wood.bmp\" } Cube { }\nTexture2 { filename \"Wood.bmp\" wrapS CLAMP } Cube { }\n"
                               "Texture2 { filename \"missing.bmp\" } Cube { }\nTexture2 { image 1 1 3 0xFF0000 } Cube { }\n");
    ASSERT_EQ(model.Textures.size(), 2u);
    EXPECT_EQ(model.Textures[0].Users.size(), 2u);
    EXPECT_EQ(model.Textures[0].Texture->WrapS, 0); // the shared texture keeps the last node's wrap
    EXPECT_EQ(model.Materials.size(), 4u); // the default and three textured copies
    EXPECT_EQ(model.Meshes[1]->Materials[0]->Texture(), model.Textures[0].Texture);
    EXPECT_EQ(model.Meshes[2]->Materials[0], model.Meshes[1]->Materials[0]); // the missing file changes nothing
    EXPECT_EQ(model.Meshes[3]->Materials[0]->Texture(), model.Textures[1].Texture);
}

TEST_F(GLModelTest, VersionOneMaterialBindingsPickMaterialsPerFaceOrVertex) {
    struct TCase {
        const char* Binding;
        const char* MaterialIndex;
        std::uint8_t Mode;
        std::vector<std::int32_t> GroupMaterials;
        std::size_t MeshMaterials;
    };
    const TCase cases[] = {
        {"OVERALL", "-1", 0, {0}, 1},
        {"PER_FACE", "-1", 1, {0, 1}, 2},
        {"PER_FACE_INDEXED", "1, 1", 1, {0, 0}, 1},
        {"PER_VERTEX_INDEXED", "0, 1, 1, -1, 1, 0, 0, -1", 2, {0, 1, 1, 1, 0, 0}, 2},
    };
    for (const TCase& c : cases) {
        glVRML model;
        Load(model, "b.wrl", kV1 + "MaterialBinding { value " + c.Binding + " }\n"
                                   "Material { diffuseColor [ 1 0 0, 0 1 0 ] }\n"
                                   "Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                                   "IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1 ] materialIndex [ " +
                                       c.MaterialIndex + " ] }\n");
        const TMesh& mesh = *model.Meshes.at(0);
        EXPECT_EQ(mesh.FaceGroups[0].MaterialMode, c.Mode) << c.Binding;
        EXPECT_EQ(mesh.FaceGroups[0].MaterialIndices, c.GroupMaterials) << c.Binding;
        EXPECT_EQ(std::size_t(mesh.MaterialCount), c.MeshMaterials) << c.Binding;
    }
}

TEST_F(GLModelTest, FaceGroupsCullAsTheShapeHintsAndSolidFieldsSay) {
    struct TCase {
        std::string Text;
        bool OneSided, CullBack;
    };
    const TCase cases[] = {
        {kV1 + "Cube { }\n", false, false},
        {kV1 + "ShapeHints { vertexOrdering COUNTERCLOCKWISE shapeType SOLID } Cube { }\n", true, true},
        {kV1 + "ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID } Cube { }\n", true, false},
        {kV1 + "ShapeHints { vertexOrdering COUNTERCLOCKWISE } Cube { }\n", false, true},
        // VRML 1.0 Switch and LOD nodes are walked like groups.
        {kV1 + "Switch { whichChild -1 LOD { ShapeHints { vertexOrdering CLOCKWISE shapeType SOLID } Cube { } } }\n",
         true, false},
        {kV2 + "Shape { geometry Box { } }\n", false, false},
        {kV2 + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 ]"
               " solid TRUE } }\n", true, true},
        {kV2 + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0, 0 1 0 ] } coordIndex [ 0 1 2 ]"
               " solid TRUE ccw FALSE } }\n", true, false},
    };
    for (const TCase& c : cases) {
        glVRML model;
        Load(model, "h.wrl", c.Text);
        ASSERT_EQ(model.Meshes.size(), 1u) << c.Text;
        const TFaceGroup& group = model.Meshes[0]->FaceGroups[0];
        EXPECT_TRUE(group.CullingControlled) << c.Text;
        EXPECT_EQ(group.OneSided, c.OneSided) << c.Text;
        EXPECT_EQ(group.CullBack, c.CullBack) << c.Text;
    }
}

TEST_F(GLModelTest, ProgressArrivesScaledAndEnds) {
    glVRML model;
    std::vector<float> fractions;
    model.OnProgress = [&](float f) { fractions.push_back(f); };
    Load(model, "p.wrl", kV2 + "Group { }\nGroup { }\n");
    ASSERT_GE(fractions.size(), 3u);
    EXPECT_LT(fractions[fractions.size() - 3], 0.9f);
    EXPECT_FLOAT_EQ(fractions[fractions.size() - 2], 0.95f);
    EXPECT_FLOAT_EQ(fractions.back(), 1);
}

TEST_F(GLModelTest, AFailedLoadLeavesTheModelEmpty) {
    glVRML model;
    Load(model, "ok.wrl", kV2 + "Shape { geometry Box { } }\n");
    Folder.Write("notes.bmp", "no picture");
    const struct {
        std::string Text, Message;
    } cases[] = {
        {kV2 + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0, 1 0 0 ] } coordIndex [ 0 1 -1 ] } }\n",
         "Cannot created faces with 1 or 2 vertices per face"},
        {kV2 + "Shape { geometry IndexedFaceSet { coord Coordinate { point [ 0 0 0 ] } coordIndex [ 0 0 3 -1 ] } }\n",
         "Coordinate index 3 is not a valid index."},
        {kV2 + "Shape { geometry Box { size 1 1 } }\n",
         "\"" + (Folder.Path / "broken.wrl").string() + "\": Parse error on line 2. Unexpected end of line"},
        // An image reads with any number of components; a texture takes 1 to 4.
        {kV1 + "Texture2 { image 1 1 5 0 }\nCube { }\n", "Invalid internal format for VRML texture."},
        // A texture file that is there but holds no picture fails the load with the picture's message.
        {kV1 + "Texture2 { filename \"notes.bmp\" }\nCube { }\n", "Could not load filename"},
        {kV2 + "Shape { appearance Appearance { texture ImageTexture { url \"notes.bmp\" } } geometry Box { } }\n",
         "Could not load filename"},
        // Lines are drawn into the display list: their errors arrive while it is compiled.
        {kV2 + "Shape { geometry IndexedLineSet { coord Coordinate { point [ 0 0 0 ] } coordIndex [ 0 5 ] } }\n",
         "Coordinate index 5 is not a valid index."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadError(model, c.Text).substr(0, c.Message.size()), c.Message);
        EXPECT_TRUE(model.Meshes.empty());
        EXPECT_EQ(model.DisplayList(), 0u);
        EXPECT_EQ(model.Materials.size(), 1u);
        EXPECT_TRUE(model.Fonts.empty());
    }
    try {
        model.Draw();
        ADD_FAILURE();
    } catch (const EOGLVRML& e) {
        EXPECT_STREQ(e.what(), "Trying to draw uninitialized model or no 3D screen is active.");
    }
}

TEST_F(GLModelTest, ScenesThatUseTheirNodesOverAndOverAreRefused) {
    // Each group uses the one before twice: 2^30 boxes.
    std::string text = kV2 + "DEF G0 Shape { geometry Box { } }\n";
    for (int i = 1; i <= 30; ++i)
        text += "DEF G" + std::to_string(i) + " Group { children [ USE G" + std::to_string(i - 1) + " USE G" +
                std::to_string(i - 1) + " ] }\n";
    glVRML model;
    model.MaxMeshVertices = 10'000;
    EXPECT_EQ(LoadError(model, text), "The scene has too many vertices to draw.");
    EXPECT_TRUE(model.Meshes.empty());
    // Prototypes whose bodies make instances of themselves end as well.
    EXPECT_EQ(LoadError(model, kV2 + "PROTO Loop [ ] { Loop { } }\nLoop { }\n"),
              "Prototypes are instantiated inside one another too deeply.");
}

TEST_F(GLModelTest, ThreeDSModelsWithoutMaterialsAreGreyOnBothSides) {
    gl3DS model;
    const std::vector<TPoint3DS> square{{0, 0, 0}, {2, 0, 0}, {2, 3, 0}, {0, 3, 0}};
    Load(model, "plain.3ds", t3::Model(t3::Object("sq", square, {{0, 1, 2, 0}, {0, 2, 3, 0}}, "", false)));
    ASSERT_EQ(model.Materials.size(), 1u);
    EXPECT_FLOAT_EQ(model.Materials[0]->Diffuse().X, 0.5f);
    EXPECT_FALSE(model.Materials[0]->CullFaces());
    ASSERT_EQ(model.Meshes.size(), 1u);
    EXPECT_EQ(model.Meshes[0]->VertexCount, 6);
    EXPECT_EQ(model.FaceCount, 2);
    EXPECT_FLOAT_EQ(model.BoundsSize.Y, 3);
    // A second file replaces the first one's meshes and materials.
    Load(model, "wood.3ds", t3::Model(t3::NamedMaterial("wood") +
                                      t3::Object("a", square, {{0, 1, 2, 0}}, t3::Group("wood", {0}), false) +
                                      t3::Object("b", square, {{0, 2, 3, 0}}, t3::Group("wood", {0}), false)));
    ASSERT_EQ(model.Meshes.size(), 2u);
    ASSERT_EQ(model.Materials.size(), 2u); // wood and its flat copy, shared by both meshes
    EXPECT_EQ(model.Meshes[0]->Materials[0], model.Materials[1]);
    EXPECT_EQ(model.Meshes[1]->Materials[0], model.Materials[1]);
    // A texture that cannot be read leaves its material untextured; the model loads.
    Load(model, "tex.3ds", t3::Model(t3::NamedMaterial("wood", t3::Chunk(0xA200, t3::Chunk(0xA300, t3::Str("missing.png")))) +
                                     t3::Object("a", square, {{0, 1, 2, 0}}, t3::Group("wood", {0}), true)));
    ASSERT_EQ(model.Materials.size(), 1u);
    EXPECT_EQ(model.Materials[0]->Texture(), nullptr);
    EXPECT_EQ(model.Meshes.size(), 1u);
    EXPECT_THROW(Load(model, "bad.3ds", t3::Model(t3::Object("x", {{0, 0, 0}}, {}, "", false))), EOGL3DS);
    EXPECT_TRUE(model.Meshes.empty());
    EXPECT_EQ(model.DisplayList(), 0u);
}

// The 3DS object with its hidden flag (a chunk before its mesh).
std::string Hidden(const std::string& object) {
    const std::size_t nameEnd = object.find('\0', 6) + 1;
    return t3::Chunk(0x4000, object.substr(6, nameEnd - 6) + t3::Chunk(0x4010, "") + object.substr(nameEnd));
}

// The reader's first progress call brings the file's size, the later ones its position in the file:
// the model tells 0.9 x position / size for each of those, then the steps of building.
TEST_F(GLModelTest, ThreeDSProgressFollowsTheReaderThroughTheFile) {
    gl3DS model;
    std::vector<float> fractions;
    model.OnProgress = [&](float f) { fractions.push_back(f); };
    const std::string bytes = t3::Model(t3::Object("sq", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 0}}, "", false));
    Load(model, "p.3ds", bytes);
    ASSERT_GT(fractions.size(), 4u);
    EXPECT_FLOAT_EQ(fractions[0], 0.9f * 6 / float(bytes.size())); // the first header below the root
    for (std::size_t i = 1; i + 3 < fractions.size(); ++i) EXPECT_GT(fractions[i], fractions[i - 1]);
    EXPECT_LT(fractions[fractions.size() - 4], 0.9f);
    EXPECT_EQ(std::vector<float>(fractions.end() - 3, fractions.end()), (std::vector<float>{0.92f, 0.97f, 1}));
}

// A file named ".3ds" that holds no 3DS model, or nothing, is refused with a message that names it.
TEST_F(GLModelTest, FilesThatHoldNoThreeDSModelAreRefusedByName) {
    const struct {
        const char* Name;
        std::string Bytes;
        std::string Message; // after the quoted path
    } cases[] = {{"note.3ds", "Not 3DS!", " is no 3DS model file."}, {"empty.3ds", "", ": Stream read error"}};
    for (const auto& c : cases) {
        gl3DS model;
        const std::string path = Folder.Write(c.Name, c.Bytes);
        try {
            model.LoadFromFile(path, Matrix4f());
            ADD_FAILURE() << c.Name;
        } catch (const std::exception& e) {
            EXPECT_EQ(e.what(), "\"" + path + "\"" + c.Message);
        }
        EXPECT_TRUE(model.Meshes.empty());
        EXPECT_EQ(model.DisplayList(), 0u);
    }
}

// A VRML file that ends inside a node it opened, texts named ".wrl" and ".3ds" and a 3DS file cut
// short are refused with one message with a display (the model reads the file) and without one (the
// importers' check reads it), and nothing of them stays in the list.
TEST_F(GLModelTest, ABrokenModelFileIsRefusedAlikeWithAndWithoutADisplay) {
    const std::pair<const char*, std::string> files[] = {
        {"open.wrl", kV2 + "Transform { children [ Shape { geometry Sphere { radius 1 } }\n"},
        {"notes.wrl", "a text that is no model\n"},
        {"notes.3ds", "a text that is no model\n"},
        // A main chunk that says 100 bytes in a file of 10: the rest was cut off.
        {"cut.3ds", std::string("MM\x64\0\0\0\x02\0\x0A\0", 10)},
    };
    glAnimClassFactory display;
    RegisterModelClasses(display);
    TUnavailableReporter reporter;
    THeadlessAnimClassFactory headless(reporter);
    InstallModelFileCheck(CheckModelFile);
    for (const auto& [name, bytes] : files) {
        const std::string path = Folder.Write(name, bytes);
        std::vector<std::string> messages;
        for (IAnimClassFactory* factory : {static_cast<IAnimClassFactory*>(&display), static_cast<IAnimClassFactory*>(&headless)}) {
            TModelList models(*factory);
            try {
                models.AddModel(path, "M", std::nullopt);
                ADD_FAILURE() << name;
            } catch (const std::exception& e) {
                messages.push_back(e.what());
            }
            EXPECT_EQ(models.Count(), 0) << name;
        }
        ASSERT_EQ(messages.size(), 2u) << name;
        EXPECT_EQ(messages[0], messages[1]) << name;
        EXPECT_NE(messages[1].find(path), std::string::npos) << messages[1];
    }
    InstallModelFileCheck(nullptr);
}

// A 3D screen of 64 x 64 pixels looking at the origin from -Y.
class GLModelPicture : public GLModelTest {
protected:
    void SetUp() override {
        GLModelTest::SetUp();
        Screen = new glScreen3D;
        TScreen3DSettings settings;
        settings.Width = settings.Height = 64;
        Screen->Initialize(settings);
        auto* camera = new glTargetCamera;
        camera->SetAxes({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
        camera->SetPosition({0, -10, 0});
        Screen->SetCamera(camera);
        Screen->ActivateCamera(nullptr);
        camera->Release();
    }
    void TearDown() override { Screen->Release(); }

    // Draws the model and reads the pixels where the points land.
    std::vector<std::array<int, 3>> Probe(const std::function<void()>& draw, const std::vector<Vector3f>& points) {
        Screen->BeginScene();
        draw();
        Screen->EndScene();
        const auto picture = Screen->GetBitmap();
        glMatrixMode(GL_MODELVIEW);
        Screen->CurrentCamera()->ApplyView();
        double modelView[16], projection[16];
        glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
        glGetDoublev(GL_PROJECTION_MATRIX, projection);
        const GLint viewport[4] = {0, 0, Screen->Width, Screen->Height};
        std::vector<std::array<int, 3>> pixels;
        for (const Vector3f& p : points) {
            double x = 0, y = 0, z = 0;
            gluProject(p.X, p.Y, p.Z, modelView, projection, viewport, &x, &y, &z);
            const int row = picture->Height - 1 - static_cast<int>(y);
            const std::uint8_t* px = picture->Pixels.data() +
                                     (static_cast<std::size_t>(row) * picture->Width + static_cast<int>(x)) * 3;
            pixels.push_back({px[0], px[1], px[2]});
        }
        return pixels;
    }

    glScreen3D* Screen = nullptr;
};

constexpr std::array<int, 3> kBlack{0, 0, 0};

TEST_F(GLModelPicture, AVrmlModelIsDrawnWhereItStands) {
    glVRML model;
    Load(model, "red.wrl", kV2 + "Transform { translation 1.5 0 0 children [\n"
                                 " Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor 1 0 0 } }\n"
                                 "  geometry Box { size 1 1 1 } } ] }\n");
    const auto pixels = Probe([&] { model.Draw(); }, {{1.5f, 0, 0}, {-1.5f, 0, 0}});
    EXPECT_EQ(pixels[0], (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(pixels[1], kBlack);
}

// Each instance of a prototype shows its own fields, its size and its colour, also when the list
// is built again.
TEST_F(GLModelPicture, EachPrototypeInstanceShowsItsOwnFields) {
    glVRML model;
    Load(model, "p.wrl", kV2 + "PROTO Crate [ field SFColor col 1 0 0 field SFVec3f size 1 1 1 ] {\n"
                               " Shape { appearance Appearance { material Material { diffuseColor 0 0 0 emissiveColor IS col } }\n"
                               "  geometry Box { size IS size } } }\n"
                               "Transform { translation -1.5 0 0 children [ Crate { } ] }\n"
                               "Transform { translation 1.5 0 0 children [ Crate { col 0 0 1 size 2.5 1 1 } ] }\n");
    for (int build = 0; build < 2; ++build) {
        // Left: the default red crate 1 wide; right: the blue one 2.5 wide, reaching x 0.4.
        const auto pixels = Probe([&] { model.Draw(); }, {{-1.5f, 0, 0}, {-0.8f, 0, 0}, {1.5f, 0, 0}, {0.45f, 0, 0}});
        EXPECT_EQ(pixels[0], (std::array<int, 3>{255, 0, 0})) << build;
        EXPECT_EQ(pixels[1], kBlack) << build;
        EXPECT_EQ(pixels[2], (std::array<int, 3>{0, 0, 255})) << build;
        EXPECT_EQ(pixels[3], (std::array<int, 3>{0, 0, 255})) << build;
        model.SetTransformation(Matrix4f());
    }
}

// A Separator gives back its parent's material: the text of the next Separator is not drawn in the
// green that the one before applied.
TEST_F(GLModelPicture, ATextAfterASeparatorTakesItsParentsMaterial) {
    glVRML model;
    Load(model, "t.wrl", kV1 + "Material { ambientColor 0 0 0 diffuseColor 0 0 0 emissiveColor 1 0 0 }\n"
                               "Separator { Material { ambientColor 0 0 0 diffuseColor 0 0 0 emissiveColor 0 1 0 }\n"
                               " Translation { translation 3 0 3 } Cube { width 0.3 height 0.3 depth 0.3 } }\n"
                               "Separator { Translation { translation -3.5 0 -1 } Rotation { rotation 1 0 0 1.5708 }\n"
                               " FontStyle { size 2 } AsciiText { string \"WWW\" } }\n");
    Screen->BeginScene();
    model.Draw();
    Screen->EndScene();
    const auto picture = Screen->GetBitmap();
    int red = 0, green = 0;
    for (int row = picture->Height / 2; row < picture->Height; ++row)
        for (int x = 0; x < picture->Width; ++x) {
            const std::uint8_t* px = picture->Pixels.data() + (static_cast<std::size_t>(row) * picture->Width + x) * 3;
            red += px[0] > 200 && px[1] < 50;
            green += px[1] > 200 && px[0] < 50;
        }
    EXPECT_GT(red, 20); // the text, in the red of the scene's own material
    EXPECT_EQ(green, 0);
}

// A drawing as a 3D model on the white 3D background: its lines of the foreground colour 7 are
// drawn black, and it stands a little above the plane of the atom's outline.
TEST_F(GLModelPicture, ADrawingOnALightGroundDrawsItsForegroundBlack) {
    Pairs header = dxf::test::Extents("6", "6");
    header.insert(header.end(), {{"9", "$INSUNITS"}, {"70", "6"}});
    const std::string file = Folder.Write(
        "plan.dxf", dxf::test::Drawing({{"0", "LINE"}, {"8", "0"}, {"10", "0"}, {"20", "3"}, {"11", "6"}, {"21", "3"},
                                        {"0", "LINE"}, {"8", "0"}, {"10", "3"}, {"20", "0"}, {"11", "3"}, {"21", "6"}},
                                       header));
    dxfgl::glDxfModel3D model;
    model.LoadFromFile(file, Matrix4f());
    Matrix4f upright; // the drawing's plane turned to face the camera, which looks along +y
    upright.M[1][1] = 0, upright.M[1][2] = 1, upright.M[2][1] = -1, upright.M[2][2] = 0;
    model.SetTransformation(upright);
    Screen->SetBackgroundColor({1, 1, 1});
    Screen->BeginScene();
    glTranslatef(-3, 0, 3);
    model.Draw();
    Screen->EndScene();
    const auto picture = Screen->GetBitmap();
    int dark = 0;
    for (std::size_t i = 0; i + 2 < picture->Pixels.size(); i += 3)
        dark += picture->Pixels[i] < 60 && picture->Pixels[i + 1] < 60 && picture->Pixels[i + 2] < 60;
    EXPECT_GT(dark, 40);
}

TEST_F(GLModelPicture, AScaledVrmlModelIsDrawnLarger) {
    glVRML model;
    Load(model, "green.wrl", kV1 + "Material { ambientColor 0 0 0 diffuseColor 0 0 0 emissiveColor 0 1 0 } Cube { width 1 height 1 depth 1 }\n");
    const auto pixels = Probe([&] { model.DrawScaled(3, 3, 3); }, {{1.2f, 0, 0}, {2, 0, 0}});
    EXPECT_EQ(pixels[0], (std::array<int, 3>{0, 255, 0}));
    EXPECT_EQ(pixels[1], kBlack);
}

TEST_F(GLModelPicture, LineSetsDrawOpenStripsInTheirColours) {
    glVRML model;
    // One strip of three points along x; the colour per polyline also becomes the emission.
    Load(model, "l.wrl", kV2 + "Shape { geometry IndexedLineSet { coord Coordinate { point [ -3 0 0, 0 0 0.02, 3 0 0 ] }"
                               " color Color { color [ 0 1 0 ] } colorPerVertex FALSE coordIndex [ 0 1 2 -1 ] } }\n");
    const auto pixels = Probe([&] { model.Draw(); }, {{-1.5f, 0, 0.01f}, {1.5f, 0, 0.01f}, {0, 0, 1.5f}});
    EXPECT_GT(pixels[0][1], 150);
    EXPECT_GT(pixels[1][1], 150);
    EXPECT_EQ(pixels[2], kBlack);
}

TEST_F(GLModelPicture, AThreeDSModelIsDrawnLit) {
    gl3DS model;
    // A square in the y = 0 plane facing the camera, red.
    const std::vector<TPoint3DS> square{{-1, 0, -1}, {1, 0, -1}, {1, 0, 1}, {-1, 0, 1}};
    Load(model, "red.3ds", t3::Model(t3::Chunk(0xAFFF, t3::Chunk(0xA000, t3::Str("red")) +
                                                           t3::Chunk(0xA020, t3::Chunk(0x0010, t3::Floats3(1, 0, 0)))) +
                                     t3::Object("sq", square, {{0, 1, 2, 0}, {0, 2, 3, 0}}, t3::Group("red", {0, 1}), false)));
    const auto pixels = Probe([&] { model.Draw(); }, {{0.5f, 0, 0.5f}, {1.8f, 0, 1.8f}});
    EXPECT_GT(pixels[0][0], 100);
    EXPECT_LT(pixels[0][1], 40);
    EXPECT_EQ(pixels[1], kBlack);
}

// An object saved hidden is loaded but not drawn: the left square shows, the hidden right one not.
TEST_F(GLModelPicture, HiddenThreeDSObjectsAreNotDrawn) {
    gl3DS model;
    const auto square = [](float x) {
        return std::vector<TPoint3DS>{{x - 1, 0, -1}, {x + 1, 0, -1}, {x + 1, 0, 1}, {x - 1, 0, 1}};
    };
    const std::vector<t3::TTri> faces{{0, 1, 2, 0}, {0, 2, 3, 0}};
    Load(model, "h.3ds", t3::Model(t3::Chunk(0xAFFF, t3::Chunk(0xA000, t3::Str("red")) +
                                                         t3::Chunk(0xA020, t3::Chunk(0x0010, t3::Floats3(1, 0, 0)))) +
                                   t3::Object("shown", square(-1.5f), faces, t3::Group("red", {0, 1}), false) +
                                   Hidden(t3::Object("hidden", square(1.5f), faces, t3::Group("red", {0, 1}), false))));
    ASSERT_EQ(model.Meshes.size(), 2u);
    const auto pixels = Probe([&] { model.Draw(); }, {{-1.5f, 0, 0}, {1.5f, 0, 0}});
    EXPECT_GT(pixels[0][0], 100);
    EXPECT_EQ(pixels[1], kBlack);
}

// Materials bound per vertex colour each corner of a face, as the diffuse colour travels as the
// current colour: the left corners red, the right ones green, and the face shades from one to the
// other instead of taking one corner's material whole.
TEST_F(GLModelPicture, MaterialsBoundPerVertexColourTheCornersOfOneFace) {
    struct TCase {
        const char* Binding;
        const char* DiffuseColours;
        const char* MaterialIndex; // without an index, vertex k takes material k
    };
    const TCase cases[] = {{"PER_VERTEX", "1 0 0, 0 1 0, 0 1 0, 1 0 0", "-1"},
                           {"PER_VERTEX_INDEXED", "1 0 0, 0 1 0", "0, 1, 1, 0"}};
    for (const TCase& c : cases) {
        glVRML model;
        Load(model, "v.wrl", kV1 + "ShapeHints { vertexOrdering COUNTERCLOCKWISE }\n"
                                   "MaterialBinding { value " + c.Binding + " }\n"
                                   "Material { diffuseColor [ " + c.DiffuseColours + " ] }\n"
                                   "Coordinate3 { point [ -2 0 -1, 2 0 -1, 2 0 1, -2 0 1 ] }\n"
                                   "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] materialIndex [ " +
                                       c.MaterialIndex + " ] }\n");
        const auto pixels = Probe([&] { model.Draw(); }, {{-1.8f, 0, 0}, {1.8f, 0, 0}});
        EXPECT_GT(pixels[0][0], 2 * pixels[0][1] + 20) << c.Binding << ": left corners red";
        EXPECT_GT(pixels[1][1], 2 * pixels[1][0] + 20) << c.Binding << ": right corners green";
    }
}

// Three faces side by side under one Material of glowing colours, drawn under each VRML 1.0 material
// binding: every face shows the material its binding and index name, also where a face takes up
// again a material an earlier face left. A model is loaded as when a model file opens, with no 3D
// view drawing, and as from a view's draw code; loading leaves the drawing view's material alone.
TEST_F(GLModelPicture, EveryFaceShowsTheMaterialItsBindingNames) {
    constexpr std::array<int, 3> kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255};
    // Red, green and blue; or each four times, for the twelve coordinates of the faces.
    const std::string three = "1 0 0, 0 1 0, 0 0 1";
    const std::string twelve = "1 0 0, 1 0 0, 1 0 0, 1 0 0, 0 1 0, 0 1 0, 0 1 0, 0 1 0, 0 0 1, 0 0 1, 0 0 1, 0 0 1";
    struct TCase {
        const char* Binding;
        const char* MaterialIndex;
        const std::string& Colours;
        std::array<std::array<int, 3>, 3> Faces;
    };
    const TCase cases[] = {
        // Bound overall (also by default), every face takes the Material node's first material.
        {"DEFAULT", "-1", three, {kRed, kRed, kRed}},
        {"OVERALL", "-1", three, {kRed, kRed, kRed}},
        {"PER_PART", "-1", three, {kRed, kGreen, kBlue}},
        {"PER_PART_INDEXED", "2, 0, 1", three, {kBlue, kRed, kGreen}},
        {"PER_FACE", "-1", three, {kRed, kGreen, kBlue}},
        {"PER_FACE_INDEXED", "1, 0, 0", three, {kGreen, kRed, kRed}},
        {"PER_FACE_INDEXED", "2, 0, 1", three, {kBlue, kRed, kGreen}},
        {"PER_FACE_INDEXED", "0, 2, 0", three, {kRed, kBlue, kRed}},
        // Without an index a vertex takes the material of its coordinate's number.
        {"PER_VERTEX", "-1", twelve, {kRed, kGreen, kBlue}},
        {"PER_VERTEX_INDEXED", "1, 1, 1, 1, -1, 0, 0, 0, 0, -1, 2, 2, 2, 2, -1", three, {kGreen, kRed, kBlue}},
        {"PER_VERTEX_INDEXED", "2, 2, 2, 2, -1, 0, 0, 0, 0, -1, 1, 1, 1, 1, -1", three, {kBlue, kRed, kGreen}},
    };
    auto zeros = [](const std::string& colours) {
        std::string text;
        for (std::size_t n = std::count(colours.begin(), colours.end(), ',') + 1; n > 0; --n)
            text += n > 1 ? "0 0 0, " : "0 0 0";
        return text;
    };
    for (const bool drawing : {false, true})
        for (const TCase& c : cases) {
            glVRML model;
            IMaterial* viewMaterial = Screen->CurrentMaterial();
            PushActiveScreen();
            if (!drawing) SetActiveScreen(nullptr);
            Load(model, "m.wrl", kV1 + "MaterialBinding { value " + c.Binding + " }\n"
                                       "Material { ambientColor [ " + zeros(c.Colours) + " ] diffuseColor [ " +
                                       zeros(c.Colours) + " ]\n emissiveColor [ " + c.Colours + " ] }\n"
                                       "Coordinate3 { point [ -2.8 0 -0.8, -1.2 0 -0.8, -1.2 0 0.8, -2.8 0 0.8,\n"
                                       " -0.8 0 -0.8, 0.8 0 -0.8, 0.8 0 0.8, -0.8 0 0.8,\n"
                                       " 1.2 0 -0.8, 2.8 0 -0.8, 2.8 0 0.8, 1.2 0 0.8 ] }\n"
                                       "IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1, 4, 5, 6, 7, -1, 8, 9, 10, 11, -1 ]"
                                       " materialIndex [ " + c.MaterialIndex + " ] }\n");
            PopActiveScreen(true);
            EXPECT_EQ(Screen->CurrentMaterial(), viewMaterial) << c.Binding << " loaded while drawing";
            const auto pixels = Probe([&] { model.Draw(); }, {{-2, 0, 0}, {0, 0, 0}, {2, 0, 0}});
            for (std::size_t f = 0; f < 3; ++f)
                EXPECT_EQ(pixels[f], c.Faces[f]) << c.Binding << " [" << c.MaterialIndex << "] face " << f
                                                 << (drawing ? " loaded while drawing" : "");
        }
}

// VRML 1.0 face normals follow the vertex ordering of the ShapeHints; a face whose ordering is not
// given has its normal negated as a clockwise one does. Three squares of the same corners, left
// without ShapeHints, in the middle clockwise, right counter-clockwise.
TEST_F(GLModelPicture, VersionOneFacesWithoutAnOrderingShadeAsClockwiseOnes) {
    const auto square = [](const std::string& hints, const std::string& x) {
        return "Separator { " + hints + " Translation { translation " + x + " 0 0 }\n"
               " Coordinate3 { point [ -0.7 0 -0.7, 0.7 0 -0.7, 0.7 0 0.7, -0.7 0 0.7 ] }\n"
               " IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] } }\n";
    };
    glVRML model;
    Load(model, "o.wrl", kV1 + "Material { diffuseColor 0.8 0.8 0.8 }\n" + square("", "-2") +
                             square("ShapeHints { vertexOrdering CLOCKWISE }", "0") +
                             square("ShapeHints { vertexOrdering COUNTERCLOCKWISE }", "2"));
    const auto pixels = Probe([&] { model.Draw(); }, {{-2, 0, 0}, {0, 0, 0}, {2, 0, 0}});
    EXPECT_EQ(pixels[0], pixels[1]);
    EXPECT_GT(std::abs(pixels[2][0] - pixels[1][0]), 40) << pixels[1][0] << " " << pixels[2][0];
}

// The path of a modeller's 3D model: the resource list asks the class factory for the model of the
// file's extension and loads it with the standard transformation of its file type.
TEST_F(GLModelPicture, ModelsOfTheResourceListAreDrawnSideBySide) {
    glAnimClassFactory factory;
    RegisterModelClasses(factory);
    TModelList models(factory);
    const std::string wrl = Folder.Write("red.wrl", kV2 + "Shape { appearance Appearance { material Material {"
                                                          " diffuseColor 0 0 0 emissiveColor 1 0 0 } } geometry Box { } }\n");
    std::vector<TPoint3DS> corners;
    for (int i = 0; i < 8; ++i) corners.push_back({i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f});
    const std::vector<t3::TTri> faces{{0, 3, 1, 0}, {0, 2, 3, 0}, {4, 7, 6, 0}, {4, 5, 7, 0}, {0, 5, 4, 0}, {0, 1, 5, 0},
                                      {2, 7, 3, 0}, {2, 6, 7, 0}, {0, 6, 2, 0}, {0, 4, 6, 0}, {1, 7, 5, 0}, {1, 3, 7, 0}};
    const std::string cube = Folder.Write("grey.3ds", t3::Model(t3::Object("cube", corners, faces, "", false)));
    IModel3D* vrml = models.Get(models.AddModel(wrl, "red", std::nullopt))->Model;
    IModel3D* threeDS = models.Get(models.AddModel(cube, "grey", std::nullopt))->Model;
    ASSERT_NE(dynamic_cast<glVRML*>(vrml), nullptr);
    ASSERT_NE(dynamic_cast<gl3DS*>(threeDS), nullptr);
    const auto pixels = Probe(
        [&] {
            Screen->PushMatrix();
            Screen->Translate(-2, 0, 0);
            vrml->Draw();
            Screen->Translate(4, 0, 0);
            threeDS->Draw();
            Screen->PopMatrix();
        },
        {{-2, 0, 0}, {2, 0, 0}, {0, 0, 0}});
    EXPECT_EQ(pixels[0], (std::array<int, 3>{255, 0, 0}));
    EXPECT_GT(pixels[1][1], 40); // lit grey
    EXPECT_EQ(pixels[1][0], pixels[1][1]);
    EXPECT_EQ(pixels[2], kBlack);
}

} // namespace
} // namespace kq

// What the OpenGL model of a 3DS file draws: materials, corner normals, face groups and bounds.

#include "importers/3ds/scene3ds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "tests/importers/file3ds_test_support.h"

namespace kq::f3ds {
namespace {

using namespace test;

// The file is destroyed on return, so the scene has to own all that it keeps from it.
TScene3DS Scene(const std::string& bytes) {
    TFile3DS file;
    file.LoadFromBytes(bytes);
    return BuildScene3DS(file);
}

// Two triangles folded along the edge 0-1: one in the z = 0 plane, one in the x = 0 plane.
const std::vector<TPoint3DS> kFold = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};

// Compares each component within 1e-5, since normalised vectors rarely match to the last bit; the
// label tells which case of a table failed.
void ExpectNear(const TPoint3DS& a, const TPoint3DS& b, const char* what) {
    EXPECT_NEAR(a.X, b.X, 1e-5) << what;
    EXPECT_NEAR(a.Y, b.Y, 1e-5) << what;
    EXPECT_NEAR(a.Z, b.Z, 1e-5) << what;
}

TEST(Scene3DS, WithoutMaterialsOneGreyMaterialDrawsBothSides) {
    const TScene3DS scene = Scene(Model(Object("o", kFold, {{0, 1, 2, 0}, {0, 3, 1, 0}}, "", false)));
    ASSERT_EQ(scene.Materials.size(), 1u);
    const TSceneMaterial3DS& m = scene.Materials[0];
    EXPECT_FLOAT_EQ(m.Diffuse.R, 0.5f);
    EXPECT_FLOAT_EQ(m.Ambient.G, 0.1f);
    EXPECT_FALSE(m.CullFaces);
    EXPECT_TRUE(m.Smooth);
    ASSERT_EQ(scene.Meshes.size(), 1u);
    ASSERT_EQ(scene.Meshes[0].Groups.size(), 1u);
    // Each face gets three corners of its own, so two faces give indices 0 to 5 and six vertices
    // although kFold has only four points.
    EXPECT_EQ(scene.Meshes[0].Groups[0].Indices, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(scene.FaceCount, 2);
    EXPECT_EQ(scene.VertexCount, 6);
    ExpectNear(scene.BoundsPosition, {0, 0, 0}, "corner");
    ExpectNear(scene.BoundsSize, {1, 1, 1}, "size");
}

// A material used by a mesh without smoothing must be drawn flat. Objects a and b both use wood
// that way and have to share a single copy, while c uses stone with smoothing and needs none.
TEST(Scene3DS, UnsmoothedGroupsShareOneFlatCopy) {
    const std::string editor = NamedMaterial("wood") + NamedMaterial("stone") +
                               Object("a", kFold, {{0, 1, 2, 0}, {0, 3, 1, 0}}, Group("wood", {1}), false) +
                               Object("b", kFold, {{0, 1, 2, 0}}, Group("wood", {0}) + Group("glass", {0}), false) +
                               Object("c", kFold, {{0, 1, 2, 1}}, Group("stone", {0}), true);
    const TScene3DS scene = Scene(Model(editor));
    ASSERT_EQ(scene.Materials.size(), 3u);
    // The copy is appended after the two materials of the file, so wood and stone keep the indices
    // 0 and 1.
    EXPECT_EQ(scene.Materials[2].Name, "flat_wood");
    EXPECT_FALSE(scene.Materials[2].Smooth);
    // The green of 1 comes from NamedMaterial, which shows that the copy keeps the colour of its
    // source.
    EXPECT_FLOAT_EQ(scene.Materials[2].Diffuse.G, 1);
    // wood is used by no smoothed mesh, so it is flat itself; stone is.
    EXPECT_FALSE(scene.Materials[0].Smooth);
    EXPECT_TRUE(scene.Materials[1].Smooth);
    // Only the faces a group names are drawn; a group of an unknown material is left out.
    ASSERT_EQ(scene.Meshes[0].Groups.size(), 1u);
    EXPECT_EQ(scene.Meshes[0].Groups[0].Material, 2u);
    // Corners are numbered over all faces of the mesh, drawn or not: the group names face 1, whose
    // corners are 3, 4 and 5.
    EXPECT_EQ(scene.Meshes[0].Groups[0].Indices, (std::vector<std::uint32_t>{3, 4, 5}));
    ASSERT_EQ(scene.Meshes[1].Groups.size(), 1u);
    EXPECT_EQ(scene.Meshes[1].Groups[0].Material, 2u);
    EXPECT_EQ(scene.Meshes[2].Groups[0].Material, 1u);
    // One face from each object. Face 0 of a is in no group and the glass group of b is dropped,
    // so neither is counted.
    EXPECT_EQ(scene.FaceCount, 3);
}

TEST(Scene3DS, MaterialSettings) {
    struct TCase {
        const char* What;
        std::string Extra;
        bool Smooth, Solid, CullFaces;
        float Transparency, EmissionG;
    };
    // Each row adds chunks to the same material and lists all the settings expected, so a chunk
    // that disturbs an unrelated setting shows up too. Percentages become fractions: 40 gives a
    // transparency of 0.4, which stays positive with chunk 0xA08A present, and 50 gives a green
    // emission of 0.5 for a diffuse green of 1.
    const TCase cases[] = {
        {"plain", "", true, true, true, 0, 0},
        {"flat shading", Chunk(0xA100, U16(1)), false, true, true, 0, 0},
        {"wire frame", Chunk(0xA100, U16(0)), true, false, true, 0, 0},
        {"two-sided", Chunk(0xA081, ""), true, true, false, 0, 0},
        {"negated transparency", Chunk(0xA050, Chunk(0x0030, U16(40))) + Chunk(0xA08A, ""), true, true, true, 0.4f, 0},
        {"self-illuminated", Chunk(0xA084, Chunk(0x0030, U16(50))), true, true, true, 0, 0.5f},
    };
    for (const TCase& c : cases) {
        // The mesh has smoothing on purpose: a material used only by unsmoothed meshes turns flat
        // itself, which would hide the Smooth value that the row checks.
        const std::string editor =
            NamedMaterial("m", c.Extra) + Object("o", kFold, {{0, 1, 2, 1}}, Group("m", {0}), true);
        const TScene3DS scene = Scene(Model(editor));
        const TSceneMaterial3DS& m = scene.Materials[0];
        EXPECT_EQ(m.Smooth, c.Smooth) << c.What;
        EXPECT_EQ(m.Solid, c.Solid) << c.What;
        EXPECT_EQ(m.CullFaces, c.CullFaces) << c.What;
        EXPECT_FLOAT_EQ(m.Transparency, c.Transparency) << c.What;
        EXPECT_FLOAT_EQ(m.Emission.G, c.EmissionG) << c.What;
    }
}

// Face 0 alone has the normal (0, 0, -1) and face 1 alone (-1, 0, 0). When their masks share a
// bit, the sum (-1, 0, -1) has length sqrt(2), so the normal at the fold is (-h, 0, -h) with h
// about 0.7071.
TEST(Scene3DS, SmoothingGroupsDecideTheCornerNormals) {
    const TPoint3DS down{0, 0, -1}, side{-1, 0, 0};
    const float h = std::sqrt(0.5f);
    struct TCase {
        const char* What;
        std::uint32_t First, Second;
        // Both are normals at vertex 0: the first at the corner of face 0, the second at the
        // corner of face 1.
        TPoint3DS AtSharedVertex0, AtSharedVertex1;
    };
    // Sharing bit 31 alone leaves 0x80000000, which is negative as a signed number, so the masks
    // must be tested for non-zero and not for greater than zero. A mask of 0 shares nothing, not
    // even with another 0, and keeps the face flat.
    const TCase cases[] = {
        {"same group", 1, 1, {-h, 0, -h}, {-h, 0, -h}},
        {"different groups", 1, 2, down, side},
        {"only bit 31 shared", 0x80000001u, 0x80000002u, {-h, 0, -h}, {-h, 0, -h}},
        {"no group", 0, 0, down, side},
    };
    for (const TCase& c : cases) {
        const TScene3DS scene = Scene(Model(Object("o", kFold, {{0, 1, 2, c.First}, {0, 3, 1, c.Second}}, "", true)));
        const std::vector<TPoint3DS>& n = scene.Meshes[0].Normals;
        ASSERT_EQ(n.size(), 6u);
        ExpectNear(n[0], c.AtSharedVertex0, c.What); // face 0 at vertex 0
        ExpectNear(n[3], c.AtSharedVertex1, c.What); // face 1 at vertex 0
        ExpectNear(n[2], down, c.What);              // vertex 2 belongs to face 0 alone
    }
}

// The same face is built twice and only the version number differs: version 3 gives the normal
// along -z, version 2 the opposite one.
TEST(Scene3DS, ReleaseDecidesTheWinding) {
    const TScene3DS version3 = Scene(Model(Object("o", kFold, {{0, 1, 2, 0}}, "", false), 3));
    const TScene3DS version2 = Scene(Model(Object("o", kFold, {{0, 1, 2, 0}}, "", false), 2));
    ExpectNear(version3.Meshes[0].Normals[0], {0, 0, -1}, "version 3");
    ExpectNear(version2.Meshes[0].Normals[0], {0, 0, 1}, "version 2");
}

// The sums over every face of the mesh, as the plain method takes them.
std::vector<TPoint3DS> NaiveNormals(const TMesh3DS& mesh, int release) {
    std::vector<TPoint3DS> normals;
    for (std::size_t f = 0; f < mesh.Faces.size(); ++f) {
        for (std::uint16_t v : {mesh.Faces[f].A, mesh.Faces[f].B, mesh.Faces[f].C}) {
            const std::uint32_t mask = mesh.Smoothing[f];
            // Without a group the corner takes the normal of its own face and nothing is summed.
            if (mask == 0) {
                normals.push_back(FaceNormal3DS(mesh, mesh.Faces[f], release));
                continue;
            }
            TPoint3DS sum;
            for (const TFace3DS& other : mesh.Faces) {
                // The distance from the start of Faces is the face's index, which finds its mask
                // in the parallel Smoothing list.
                if ((mesh.Smoothing[&other - mesh.Faces.data()] & mask) == 0) continue;
                const TPoint3DS n = FaceNormal3DS(mesh, other, release);
                for (std::uint16_t corner : {other.A, other.B, other.C}) {
                    // The loop goes on after a match, so a face that names the vertex twice adds
                    // its normal twice.
                    if (corner != v) continue;
                    sum = {sum.X + n.X, sum.Y + n.Y, sum.Z + n.Z};
                }
            }
            const float length = std::sqrt(sum.X * sum.X + sum.Y * sum.Y + sum.Z * sum.Z);
            // A zero sum, as from normals that cancel out, stays zero instead of being divided by
            // zero.
            normals.push_back(length == 0 ? sum : TPoint3DS{sum.X / length, sum.Y / length, sum.Z / length});
        }
    }
    return normals;
}

TEST(Scene3DS, VertexMapGivesThePlainSums) {
    TMesh3DS mesh;
    // A 4 by 4 grid with uneven heights gives neighbouring faces different normals, so a face left
    // out or added wrongly changes the sum. At x = 1, y = 0 the height is 7 % 5 * 0.3 = 0.6.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) mesh.Vertices.push_back({float(x), float(y), float((x * 7 + y * 3) % 5) * 0.3f});
    for (std::uint16_t y = 0; y < 3; ++y) {
        for (std::uint16_t x = 0; x < 3; ++x) {
            // Corner of a grid cell, which is split into two triangles along the diagonal from a
            // to a + 5. The last cell has a = 10 and reaches vertex 15.
            const std::uint16_t a = static_cast<std::uint16_t>(y * 4 + x);
            mesh.Faces.push_back({a, static_cast<std::uint16_t>(a + 1), static_cast<std::uint16_t>(a + 5), 0});
            mesh.Faces.push_back({a, static_cast<std::uint16_t>(a + 5), static_cast<std::uint16_t>(a + 4), 0});
        }
    }
    // A degenerate face that names one vertex twice counts it twice.
    mesh.Faces.push_back({5, 5, 6, 0});
    // Every fifth face has no group and the others take mask 1, 2 or 4 in turn: faces 0 to 5 get
    // 0, 2, 4, 1, 2, 0. The degenerate face, number 18, gets 1 and so takes part in the sums.
    for (std::size_t f = 0; f < mesh.Faces.size(); ++f) mesh.Smoothing.push_back(f % 5 == 0 ? 0 : 1u << (f % 3));
    for (int release : {1, 3}) {
        const std::vector<TPoint3DS> fast = CornerNormals3DS(mesh, release);
        const std::vector<TPoint3DS> plain = NaiveNormals(mesh, release);
        ASSERT_EQ(fast.size(), plain.size());
        // Compared exactly, without a tolerance. Float sums depend on the order of adding, so
        // CornerNormals3DS has to add the faces in ascending order as NaiveNormals does.
        for (std::size_t i = 0; i < fast.size(); ++i) {
            EXPECT_EQ(fast[i].X, plain[i].X) << i;
            EXPECT_EQ(fast[i].Y, plain[i].Y) << i;
            EXPECT_EQ(fast[i].Z, plain[i].Z) << i;
        }
    }
}

TEST(Scene3DS, TextureCoordinatesFallBackToThePreviousCorner) {
    // Texture vertices for vertices 0 and 1 only.
    const std::string uv = Chunk(0x4140, U16(2) + F32(0.1f) + F32(0.2f) + F32(0.3f) + F32(0.4f));
    // The corners use vertices 0, 1, 2, 3, 1, 0. Corner 2 takes 0.3 from corner 1, and corner 3
    // takes it on from corner 2, so the fallback crosses from one face to the next.
    const TScene3DS scene = Scene(Model(Object("o", kFold, {{0, 1, 2, 0}, {3, 1, 0, 0}}, "", false, uv)));
    const std::vector<TTexVert3DS>& t = scene.Meshes[0].TexCoords;
    ASSERT_EQ(t.size(), 6u);
    EXPECT_FLOAT_EQ(t[1].U, 0.3f); // vertex 1
    EXPECT_FLOAT_EQ(t[2].U, 0.3f); // vertex 2 has none: the corner before
    EXPECT_FLOAT_EQ(t[3].U, 0.3f); // vertex 3 has none
    EXPECT_FLOAT_EQ(t[5].V, 0.2f); // vertex 0
    EXPECT_TRUE(scene.Meshes[0].Groups[0].HasTexCoords);
}

TEST(Scene3DS, AMeshOfTwoVerticesIsRefused) {
    TFile3DS file;
    // Loading stays outside the try block, so an exception thrown by the reader cannot pass for
    // the refusal by BuildScene3DS. The face names only vertices that exist, so no index is out of
    // range.
    file.LoadFromBytes(Model(Object("o", {{0, 0, 0}, {1, 0, 0}}, {{0, 1, 1, 0}}, "", false)));
    try {
        BuildScene3DS(file);
        FAIL();
    } catch (const EModel3DS& e) {
        EXPECT_STREQ(e.what(), kBrokenMesh);
    }
}

TEST(Scene3DS, TextureNamesAreFoundIgnoringCase) {
    const auto folder = std::filesystem::path(::testing::TempDir()) /
                        ("scene3ds_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    std::filesystem::create_directories(folder);
    // The temporary stream is closed at the end of the statement, so the file is on disk before
    // the search.
    std::ofstream(folder / "Bark.png") << "x";
    struct TCase {
        const char* Name;
        std::filesystem::path Expected;
    };
    // A match takes the spelling found on disk, a name without a match is still joined to the
    // model's folder, and an absolute path stays as it is even though the folder holds a file of
    // that name.
    const TCase cases[] = {
        {"BARK.PNG", folder / "Bark.png"},
        {"missing.png", folder / "missing.png"},
        {"/elsewhere/BARK.PNG", "/elsewhere/BARK.PNG"},
    };
    for (const TCase& c : cases) {
        const std::string texture = Chunk(0xA200, Chunk(0xA300, Str(c.Name)) + Chunk(0xA358, F32(0.5f)));
        // Each case overwrites the same model file, which is closed before TFile3DS opens it.
        std::ofstream(folder / "m.3ds", std::ios::binary)
            << Model(NamedMaterial("m", texture) + Object("o", kFold, {{0, 1, 2, 0}}, "", false));
        // Opened by path and not from bytes, because texture names are looked up in the folder of
        // the model.
        TFile3DS file((folder / "m.3ds").string());
        const TScene3DS scene = BuildScene3DS(file);
        const TSceneMaterial3DS& m = scene.Materials[0];
        EXPECT_EQ(m.TextureFile, c.Expected.string()) << c.Name;
        EXPECT_FLOAT_EQ(m.UOffset, 0.5f) << c.Name;
    }
    std::filesystem::remove_all(folder);
}

TEST(Scene3DS, RealModelWithTextures) {
    const std::filesystem::path model = "/usr/share/assimp/models/3DS/test1.3ds";
    if (!std::filesystem::exists(model)) GTEST_SKIP() << "assimp-testmodels is not installed";
    TFile3DS file(model.string());
    const TScene3DS scene = BuildScene3DS(file);
    EXPECT_EQ(scene.Meshes.size(), 9u);
    EXPECT_EQ(scene.FaceCount, 108);
    // Three corners for each of the 108 faces, none shared.
    EXPECT_EQ(scene.VertexCount, 324);
    EXPECT_EQ(scene.Materials[0].TextureFile, (model.parent_path() / "IMAGE1.jpg").string());
    EXPECT_NEAR(scene.BoundsSize.X, 20.1941, 1e-3);
}

} // namespace
} // namespace kq::f3ds

/*
 * Checks the triangle and polygon meshes, from filling their arrays to the pixels they draw.
 * Vertices go into parallel arrays, and face groups refer to them by index and to the mesh's
 * material list by MaterialIndices. A mesh references and locks each material added to it until it
 * is cleared or destroyed. SortFaces fills SortedFaces, which RenderMesh uses when asked for
 * sorted drawing, so it has to run first.
 */
#include "views/3d/mesh.h"

#include "gl_fixture.h"
#include "tests/kernel/services/recording_factory.h"
#include "views/3d/material.h"

namespace kq {
namespace {

// A mesh of Faces triangles in one group, face F at depth Depths[F].
TMesh* TriangleMesh(const std::vector<float>& depths) {
    // The mesh is returned with one reference, which the caller must give up with Release.
    auto* mesh = new TMesh("Triangles", 1.5f, 0);
    for (float z : depths) {
        mesh->AddVertexXYZ(0, 0, z, 0, 0, 1, 0, 0);
        mesh->AddVertexXYZ(1, 0, z, 0, 0, 1, 0, 0);
        mesh->AddVertexXYZ(0, 1, z, 0, 0, 1, 0, 0);
    }
    const std::int32_t g = mesh->AddFaceGroup(3, static_cast<std::int32_t>(depths.size()), 1, false, false, false,
                                              false, true);
    // Vertices are not shared between faces, so the indices simply count up and face F owns the
    // indices from 3 * F to 3 * F + 2.
    for (std::size_t i = 0; i < mesh->FaceGroups[g].Indices.size(); ++i)
        mesh->FaceGroups[g].Indices[i] = static_cast<std::uint32_t>(i);
    return mesh;
}

TEST(MeshCreate, RefusesGrowthFactorsBelowOneAndAHalf) {
    TMesh accepted("Cube", 1.5f, 0);
    EXPECT_TRUE(accepted.MatrixIsIdentity);
    try {
        TMesh refused("Cube", 1.49f, 0);
        FAIL();
    } catch (const EMesh& e) {
        EXPECT_STREQ(e.what(), "Array growth factor must be a value above 1,5. Got 1.49.");
    }
}

TEST(MeshVertices, ArraysGrowByTheFactorWhenFewerThanTwoPlacesRemain) {
    TMesh mesh("Growing", 1.6f, 0);
    // The lengths match the old length times 1.6, rounded up, plus one: 0, 1, 3 and 6 become 1, 3,
    // 6 and 11. The fifth vertex finds two free places of 6 and the array stays; the sixth finds
    // one and it grows.
    const std::size_t expected[] = {1, 3, 6, 6, 6, 11};
    for (std::size_t length : expected) {
        mesh.AddVertexXYZ(0, 0, 0, 0, 0, 1, 0, 0);
        EXPECT_EQ(mesh.Positions.size(), length) << "after vertex " << mesh.VertexCount;
        EXPECT_EQ(mesh.Colors.size(), length);
    }
}

TEST(MeshFaces, CountsAndAppendsOffsetTheCopies) {
    TMesh mesh("Groups", 1.5f, 0);
    mesh.AddFaceGroup(3, 4, 1, false, false, false, false, true);
    mesh.AddFaceGroup(4, 6, 1, true, false, false, false, true);
    EXPECT_EQ(mesh.GetFaceCount(), 10);
    // Only the second group was added with texture coordinates, and one such group is enough to
    // set the flag for the mesh.
    EXPECT_TRUE(mesh.HasTexCoords);

    TMesh* source = TriangleMesh({1, 2});
    auto* material = new glMaterial;
    material->SetTransparency(0.5f);
    source->FaceGroups[0].MaterialIndices[0] = source->AddMaterial(material);
    TMesh target("Collected", 1.5f, 0);
    Matrix4d shift;
    // The translation stands in the fourth row, so this moves the copies by 10 along X.
    shift.M[3][0] = 10;
    target.Append(*source, shift, true);
    EXPECT_EQ(target.FaceGroups[0].Indices, source->FaceGroups[0].Indices); // unchanged into an empty mesh
    target.Append(*source, shift, true);
    // The first copy brought 6 vertices and one material, so the second copy's vertex indices
    // start at 6 and its material index is 1. Position 7 is the second copy of source vertex 1,
    // whose X of 1 becomes 11.
    EXPECT_EQ(target.FaceGroups[1].Indices[0], 6u);
    EXPECT_EQ(target.FaceGroups[1].MaterialIndices[0], 1);
    EXPECT_EQ(target.Positions[7].X, 11);
    EXPECT_TRUE(target.Transparent);
    // Held by two meshes (three times): locked until all let go.
    EXPECT_EQ(material->RefCount, 4);
    // The four references are the test's own, one from the source and two from the target, which
    // lists the material once per append. The meshes' locks make this change have no effect.
    material->SetDiffuse({1, 0, 0});
    EXPECT_EQ(material->Diffuse().X, 0);
    target.Clear();
    source->Release();
    material->SetDiffuse({1, 0, 0});
    EXPECT_EQ(material->Diffuse().X, 1);
    EXPECT_EQ(material->RefCount, 1);
    material->Release();
}

TEST(MeshFaces, LocksMaterialsOfAnyClassUntilCleared) {
    testing::TFactoryLog log;
    // This is not a glMaterial, so the mesh has to lock it through what all materials share.
    auto* material = new testing::TLoggingMaterial("material", log);
    TMesh mesh("Held", 1.5f, 0);
    mesh.AddMaterial(material);
    EXPECT_TRUE(material->Locked);
    mesh.Clear();
    EXPECT_FALSE(material->Locked);
    EXPECT_EQ(material->LockCount, 0);
    material->Release();
}

TEST(MeshSort, FarthestFacesComeFirstAndEqualDepthsAreKept) {
    TMesh* mesh = TriangleMesh({-1, -5, -3, -5, 0});
    mesh->SortFaces();
    ASSERT_EQ(mesh->SortedCount, 5);
    std::vector<std::int32_t> order;
    for (std::int32_t i = 0; i < mesh->SortedCount; ++i)
        order.push_back(mesh->SortedFaces[i].First / 3);
    // The viewer looks along negative Z, so -5 is farthest. Faces 1 and 3 share that depth; both
    // must appear, as a sort that treats depth as a unique key would lose one.
    EXPECT_EQ(order, (std::vector<std::int32_t>{1, 3, 2, 0, 4}));
    EXPECT_EQ(mesh->SortedFaces[0].Depth, -5);
    mesh->Release();
}

TEST(MeshTransform, NormalsStayUnitUnderScaling) {
    TMesh* mesh = TriangleMesh({0});
    Matrix4f scale;
    scale.M[0][0] = scale.M[1][1] = scale.M[2][2] = 2;
    mesh->Transform(scale);
    EXPECT_EQ(mesh->Positions[1].X, 2);
    // Scaling by 2 alone would leave the normal with length 2 and falsify the lighting, so
    // Transform has to bring it back to 1.
    EXPECT_NEAR(mesh->Normals[0].Z, 1, 1e-4);
    mesh->Release();
}

using GLMesh = test::GLTest;

TEST_F(GLMesh, DrawsGroupsWithTheirMaterialsInBothOrders) {
    glPBuffer buffer;
    // Eight units over eight pixels make one unit a pixel, so the point at (1.5, 1.5) falls in the
    // middle of pixel (1, 1).
    test::StartPicture(buffer, 8, 8, 8, 8, {0, 0, 0});
    glDisable(GL_LIGHTING);
    TMesh mesh("Two", 1.5f, 0);
    auto* red = new glMaterial;
    red->SetDiffuse({1, 0, 0});
    auto* green = new glMaterial;
    green->SetDiffuse({0, 1, 0});
    // Two one-vertex groups drawn as points, and a quad over the right half.
    mesh.AddVertexXYZ(1.5f, 1.5f, 0, 0, 0, 1, 0, 0);
    mesh.AddVertexXYZ(4, 0, 0, 0, 0, 1, 0, 0);
    mesh.AddVertexXYZ(8, 0, 0, 0, 0, 1, 0, 0);
    mesh.AddVertexXYZ(8, 8, 0, 0, 0, 1, 0, 0);
    mesh.AddVertexXYZ(4, 8, 0, 0, 0, 1, 0, 0);
    const std::int32_t points = mesh.AddFaceGroup(1, 1, 1, false, false, false, false, true);
    // The indices of the point group are left as AddFaceGroup made them; its one index has to be 0
    // to reach the first vertex.
    mesh.FaceGroups[points].MaterialIndices[0] = mesh.AddMaterial(red);
    const std::int32_t quad = mesh.AddFaceGroup(4, 1, 1, false, false, false, false, true);
    mesh.FaceGroups[quad].Indices = {1, 2, 3, 4};
    mesh.FaceGroups[quad].MaterialIndices[0] = mesh.AddMaterial(green);
    // The mesh keeps its own references, so both materials stay alive for the checks on Applied
    // below.
    red->Release();
    green->Release();
    for (bool sorted : {false, true}) {
        glClear(GL_COLOR_BUFFER_BIT);
        if (sorted)
            mesh.SortFaces();
        RenderMesh(mesh, false, sorted);
        const auto pixels = test::ReadBack(buffer);
        EXPECT_EQ(test::PixelAt(pixels, buffer, 1, 1), (std::array<int, 3>{255, 0, 0})) << sorted;
        EXPECT_EQ(test::PixelAt(pixels, buffer, 6, 4), (std::array<int, 3>{0, 255, 0})) << sorted;
        EXPECT_EQ(test::PixelAt(pixels, buffer, 1, 6), (std::array<int, 3>{0, 0, 0})) << sorted;
        // Whichever order was used, the last material must be restored too, or its state would
        // leak into whatever is drawn next.
        EXPECT_FALSE(red->Applied || green->Applied);
    }
}

TEST_F(GLMesh, PolygonFacesAreNotMergedAcrossFaces) {
    glPBuffer buffer;
    test::StartPicture(buffer, 16, 8, 16, 8, {0, 0, 0});
    glDisable(GL_LIGHTING);
    glColor3f(1, 1, 1);
    TMesh mesh("Pentagons", 1.5f, 0);
    // The pentagons span X from 0 to 5 and from 11 to 16. If the ten indices were sent as a single
    // polygon, the space between them would be filled.
    for (float left : {0.0f, 11.0f}) { // two pentagons with a gap between them
        mesh.AddVertexXYZ(left, 0, 0, 0, 0, 1, 0, 0);
        mesh.AddVertexXYZ(left + 5, 0, 0, 0, 0, 1, 0, 0);
        mesh.AddVertexXYZ(left + 5, 6, 0, 0, 0, 1, 0, 0);
        mesh.AddVertexXYZ(left + 2.5f, 8, 0, 0, 0, 1, 0, 0);
        mesh.AddVertexXYZ(left, 6, 0, 0, 0, 1, 0, 0);
    }
    const std::int32_t g = mesh.AddFaceGroup(5, 2, 1, false, false, false, false, true);
    for (std::uint32_t i = 0; i < 10; ++i)
        mesh.FaceGroups[g].Indices[i] = i;
    // An index of -1 means no material, so the faces take the white set by glColor3f above.
    mesh.FaceGroups[g].MaterialIndices[0] = -1;
    RenderMesh(mesh, false, false);
    const auto pixels = test::ReadBack(buffer);
    EXPECT_EQ(test::PixelAt(pixels, buffer, 2, 2)[0], 255);
    EXPECT_EQ(test::PixelAt(pixels, buffer, 13, 2)[0], 255);
    EXPECT_EQ(test::PixelAt(pixels, buffer, 8, 2)[0], 0); // the gap stays empty
}

} // namespace
} // namespace kq

/*
 * Checks the vertex lists that the shape builders return for boxes, spheres, cylinders, cones and
 * quads, and then that such a list draws correctly. Most cases need no graphics context: they read
 * TShape directly, taking its vertices in groups of VerticesPerFace, and compare winding, counts,
 * positions and texture coordinates. The last case runs in an OpenGL fixture and sends one box
 * down both drawing paths, through a mesh and in immediate mode. Builders take full sizes, angles
 * in radians and a step per segment, and throw EMesh on a step that is not positive.
 */
#include "views/3d/shapes.h"

#include <cmath>

#include "gl_fixture.h"
#include "kernel/services/anim_util.h"
#include "views/3d/material.h"

namespace kq {
namespace {

constexpr float kPi = 3.14159265358979f;

// Every face must be wound counter-clockwise seen from outside: its winding normal points the
// way of its vertex normals.
void ExpectOutwardWinding(const TShape& shape, const char* what) {
    const std::size_t per = static_cast<std::size_t>(shape.VerticesPerFace);
    for (std::size_t f = 0; f + per <= shape.Vertices.size(); f += per) {
        const TShapeVertex* v = &shape.Vertices[f];
        // The first three corners are enough for a quad too, as they fix the direction in which it
        // turns.
        const Vector3f winding = VectorCross3f(VectorSubtract3f(v[1].Position, v[0].Position),
                                               VectorSubtract3f(v[2].Position, v[0].Position));
        // Normals on a curved side differ from corner to corner, so their sum stands for the
        // direction of the whole face.
        Vector3f normal;
        for (std::size_t i = 0; i < per; ++i)
            normal = VectorAdd3f(normal, v[i].Normal);
        const float dot = winding.X * normal.X + winding.Y * normal.Y + winding.Z * normal.Z;
        // Strictly above zero also rejects a triangle without area, whose cross product is zero,
        // such as a pole cell drawn with two corners in one place.
        EXPECT_GT(dot, 0) << what << " face " << f / per;
    }
}

TEST(Shapes, EveryFaceIsWoundOutwards) {
    ExpectOutwardWinding(BoxShape(2, 4, 6), "box");
    // Three different radii and steps that do not divide the turn evenly also test the shortened
    // last cells.
    ExpectOutwardWinding(SphereShape(1, 2, 3, 2 * kPi, kPi, 0.5f, 0.8f), "sphere");
    for (std::uint8_t axis : {0, 1, 2}) {
        // Bit 1 is the side, 2 and 4 are the two ends; these are all the combinations that include
        // the side.
        for (std::uint8_t flags : {1, 3, 5, 7}) {
            ExpectOutwardWinding(CylinderShape(flags, axis, 2, 1, 1.5f, 2 * kPi, 0.7f), "cylinder");
            ExpectOutwardWinding(ConeShape(flags, axis, 2, 0.5f, 0.5f, 1, 1, 2 * kPi, 0.7f), "frustum");
            ExpectOutwardWinding(ConeShape(flags, axis, 2, 0, 0, 1, 1, 2 * kPi, 0.7f), "cone");
            // The first pair of radii belongs to the end at the positive side of the axis, so here
            // the point is at the other end.
            ExpectOutwardWinding(ConeShape(flags, axis, 2, 1, 1, 0, 0, 2 * kPi, 0.7f), "upturned cone");
        }
    }
}

TEST(Shapes, CubeMeshSpansItsSizesWithSixQuads) {
    TMesh* mesh = CreateCubeMesh(nullptr, 2, 4, 6);
    EXPECT_EQ(mesh->Name, "Cube");
    // Six faces of four corners: a cube's 8 corners are not shared, because each face needs its
    // own normal there.
    ASSERT_EQ(mesh->VertexCount, 24);
    ASSERT_EQ(mesh->FaceGroupCount, 1);
    EXPECT_EQ(mesh->FaceGroups[0].VerticesPerFace, 4);
    EXPECT_EQ(mesh->FaceGroups[0].FaceCount, 6);
    // The arguments are full sizes and the box is centred on the origin, so every corner lies at
    // half of 2, 4 and 6.
    for (std::int32_t i = 0; i < 24; ++i) {
        EXPECT_EQ(std::fabs(mesh->Positions[i].X), 1);
        EXPECT_EQ(std::fabs(mesh->Positions[i].Y), 2);
        EXPECT_EQ(std::fabs(mesh->Positions[i].Z), 3);
    }
    EXPECT_EQ(mesh->Normals[0].Z, -1); // the first face looks down Z
    // The mesh is counted by reference, so the test gives its own back instead of deleting it.
    mesh->Release();
}

TEST(Shapes, SpherePolesGetOneTriangleACell) {
    // Steps of a quarter turn give 4 columns and 2 rows. All 8 cells touch a pole, where two
    // corners of a quad would coincide, so each becomes one triangle.
    const TShape sphere = SphereShape(1, 1, 1, 2 * kPi, kPi, kPi / 2, kPi / 2);
    EXPECT_EQ(sphere.Vertices.size(), 8u * 3);
    EXPECT_EQ(sphere.Vertices.front().Position.Y, 1);
    EXPECT_NEAR(sphere.Vertices.back().Position.Y, 0, 1e-6);
    // The south pole closes exactly.
    float lowest = 0;
    for (const TShapeVertex& v : sphere.Vertices)
        lowest = std::min(lowest, v.Position.Y);
    // Exact equality is intended: a sine or cosine that is slightly off at the last ring would
    // leave a tiny hole.
    EXPECT_EQ(lowest, -1);
}

TEST(Shapes, CylinderAndConeEndsSitWhereTheirFlagsSay) {
    struct Case {
        const char* What;
        TShape Shape;
        float CapY;        // Y of the end's vertices
        bool OneSided;
        std::size_t Faces;
    };
    // Quarter-turn steps make 4 segments. A side takes two triangles a segment, or one when it
    // runs to a point, and an end takes one: the closed frustum has 4 * (2 + 2). Flag 2 puts the
    // end at -1 on a cylinder but at +1 on a cone.
    const Case cases[] = {
        {"cylinder side and first end", CylinderShape(3, 1, 2, 1, 1, 2 * kPi, kPi / 2), -1, false, 4 * 3},
        {"cone side and first end", ConeShape(3, 1, 2, 1, 1, 1, 1, 2 * kPi, kPi / 2), 1, false, 4 * 3},
        {"closed pointed cone", ConeShape(5, 1, 2, 0, 0, 1, 1, 2 * kPi, kPi / 2), -1, true, 4 * 2},
        {"closed frustum", ConeShape(7, 1, 2, 0.5f, 0.5f, 1, 1, 2 * kPi, kPi / 2), 0, true, 4 * 4},
    };
    for (const Case& c : cases) {
        // Only a closed surface is one-sided, since its inside cannot be seen; a pointed cone is
        // closed by one end alone.
        EXPECT_EQ(c.Shape.OneSided, c.OneSided) << c.What;
        EXPECT_EQ(c.Shape.Vertices.size() / 3, c.Faces) << c.What;
        for (const TShapeVertex& v : c.Shape.Vertices) {
            // A normal straight along the axis marks the vertices of an end, as those of the side
            // lean less.
            if (v.Normal.Y == 1 || v.Normal.Y == -1) {
                // CapY 0 stands for both ends present, so there is no single height to compare.
                if (c.CapY != 0) {
                    EXPECT_EQ(v.Position.Y, c.CapY) << c.What;
                }
                EXPECT_EQ(v.Normal.Y, v.Position.Y > 0 ? 1 : -1) << c.What; // ends face away
            }
        }
    }
}

TEST(Shapes, HalfTubeOfQuadsOnlyWithTheSideAlone) {
    // Half a turn in steps of pi / 4 makes 4 quads of 4 vertices.
    const TShape half = CylinderShape(1, 2, 2, 1, 1, kPi, kPi / 4);
    EXPECT_EQ(half.VerticesPerFace, 4);
    EXPECT_EQ(half.Vertices.size(), 4u * 4);
    // Ends force the full turn: 8 segments, each with two side triangles and one for either end.
    const TShape closed = CylinderShape(7, 2, 2, 1, 1, kPi, kPi / 4); // the sweep is ignored
    EXPECT_EQ(closed.Vertices.size(), 8u * 4 * 3);
    EXPECT_TRUE(closed.OneSided);
}

// A partial sweep is covered by whole steps: the last ring or rim point may pass the limit by
// less than one step, but never a half turn of latitude or a full turn otherwise.
TEST(Shapes, PartialSweepsEndOnTheStepThatCoversThem) {
    // Texture coordinates run from 0 to 1 over the full turn, or over the half turn of latitude,
    // so the highest one tells how far the shape really reaches.
    const auto highest = [](const TShape& shape, auto coordinate) {
        float value = 0;
        for (const TShapeVertex& v : shape.Vertices)
            value = std::max(value, coordinate(v));
        return value;
    };
    const auto u = [](const TShapeVertex& v) { return v.TexCoord.X; };
    const auto t = [](const TShapeVertex& v) { return v.TexCoord.Y; };
    struct Case {
        const char* What;
        TShape Shape;
        // The lambdas above capture nothing and therefore convert to this plain function pointer.
        float (*Coordinate)(const TShapeVertex&);
        float Swept; // the share of a turn (or of the half turn of latitude) covered
    };
    // On the cylinder, 0.3 pi needs two steps of pi / 4, which reach pi / 2, a quarter of the
    // turn: 0.25. Where the last step would pass the limit, as three steps of 0.8 pi do with 2.4
    // pi, it stops at 1.
    const Case cases[] = {
        {"sphere latitude", SphereShape(1, 1, 1, 2 * kPi, 0.3f * kPi, kPi / 2, kPi / 4), t, 0.5f},
        {"sphere latitude past the pole", SphereShape(1, 1, 1, 2 * kPi, 0.9f * kPi, kPi / 2, 0.4f * kPi), t, 1},
        {"sphere longitude", SphereShape(1, 1, 1, 0.3f * kPi, kPi, kPi / 4, kPi / 2), u, 0.5f / 2},
        {"sphere longitude past the turn", SphereShape(1, 1, 1, 1.9f * kPi, kPi, 0.8f * kPi, kPi / 2), u, 1},
        {"side of a cylinder", CylinderShape(1, 1, 2, 1, 1, 0.3f * kPi, kPi / 4), u, 0.5f / 2},
        {"cone", ConeShape(1, 1, 2, 1, 1, 1, 1, 0.3f * kPi, kPi / 4), u, 0.5f / 2},
        {"sweep of whole steps", CylinderShape(1, 1, 2, 1, 1, kPi / 2, kPi / 4), u, 0.25f},
        // Eleven steps of 0.7 pi / 11 add up in floats to a hair below 0.7 pi.
        {"whole steps that round short", CylinderShape(1, 1, 2, 1, 1, 0.7f * kPi, 0.7f * kPi / 11), u, 0.35f},
    };
    // The tolerance is far below one step, so a needless twelfth step in the last case, ending
    // near 0.38 instead of 0.35, would fail.
    for (const Case& c : cases)
        EXPECT_NEAR(highest(c.Shape, c.Coordinate), c.Swept, 1e-5) << c.What;
}

TEST(Shapes, NonPositiveStepsAreRefused) {
    // A step of zero or less would never reach the end of the sweep. NaN is neither above nor
    // below zero, so the check has to demand a positive step rather than reject a negative one.
    for (float step : {0.0f, -0.1f, std::nanf("")}) {
        EXPECT_THROW(SphereShape(1, 1, 1, 2 * kPi, kPi, step, 0.5f), EMesh) << step;
        EXPECT_THROW(CylinderShape(7, 1, 1, 1, 1, 2 * kPi, step), EMesh) << step;
        EXPECT_THROW(ConeShape(7, 1, 1, 1, 1, 1, 1, 2 * kPi, step), EMesh) << step;
    }
}

TEST(Shapes, QuadSharesOneNormalAndIsTwoSided) {
    // The corners run counter-clockwise seen from +Z, which is why the shared normal points that
    // way.
    const TShape quad = QuadShape({0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
    EXPECT_FALSE(quad.CullingControlled);
    for (const TShapeVertex& v : quad.Vertices)
        EXPECT_NEAR(v.Normal.Z, 1, 1e-4);
    EXPECT_EQ(quad.Vertices[2].TexCoord.X, 1);
    EXPECT_EQ(quad.Vertices[2].TexCoord.Y, 1);
}

using GLShapes = test::GLTest;

// A box seen from the front under a light from the viewer: the mesh and the immediate twin draw
// the same lit front face, the mesh with its own one-sided culling.
TEST_F(GLShapes, MeshAndImmediateBoxShowTheLitFront) {
    glPBuffer buffer;
    for (bool immediate : {false, true}) {
        test::StartPicture(buffer, 16, 16, 16, 16, {0, 0, 0});
        glTranslatef(8, 8, 0);
        glEnable(GL_LIGHTING);
        glEnable(GL_LIGHT0);
        glEnable(GL_COLOR_MATERIAL);
        glEnable(GL_CULL_FACE);
        glEnable(GL_DEPTH_TEST);
        // The fourth component 0 makes this a direction, not a place, so the translation above
        // does not shift the light.
        const float towardsViewer[4] = {0, 0, 1, 0};
        glLightfv(GL_LIGHT0, GL_POSITION, towardsViewer);
        auto* material = new glMaterial;
        material->SetDiffuse({1, 1, 1});
        const TShape box = BoxShape(8, 8, 2);
        if (immediate) {
            // In immediate mode the caller has to put Apply and Restore around the drawing; on the
            // other path the mesh is given the material by BuildShape.
            material->Apply();
            DrawShapeImmediate(box);
            material->Restore();
        } else {
            TMesh mesh("Box", 1.5f, 0);
            BuildShape(mesh, material, box);
            RenderMesh(mesh, false, false);
        }
        // This reference is kept until both paths are done; the local mesh has already been
        // destroyed by then.
        material->Release();
        const auto pixels = test::ReadBack(buffer);
        // The box is 8 wide about (8, 8) and covers 4 to 12, so the second probe at (1, 1) must
        // still show the black background.
        EXPECT_GT(test::PixelAt(pixels, buffer, 8, 8)[0], 200) << immediate;
        EXPECT_EQ(test::PixelAt(pixels, buffer, 1, 1)[0], 0) << immediate;
        // These switches are context state and would otherwise carry over into whatever is drawn
        // next in it.
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_COLOR_MATERIAL);
    }
}

} // namespace
} // namespace kq

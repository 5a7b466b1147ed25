/*
 * Checks the small maths used for drawing: angles, powers of two, colours, vectors, 4x4 and 2D
 * matrices, and hit tests. Most tests run a table of inputs through one function; the matrix tests
 * chain calls on one matrix and then send a point through it. Each matrix call works on the result
 * of the one before, so the order of calls decides the outcome. Inexact results are compared with
 * a tolerance, while flags and whole numbers must match exactly.
 */
#include "kernel/services/anim_util.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kq {
namespace {

// Reads a matrix by flat index, row first: 12 is M[3][0] and 13 is M[3][1], where the X and Y of a
// translation are stored.
float Entry(const Matrix4f& m, int i) { return m.M[i / 4][i % 4]; }

// Results lie from 0 to 360 with both ends possible: 360 stays 360, 720 and 3600 become 0, but
// -360 and -720 become 360. Otherwise whole turns are added or taken away: 4000 - 11 * 360 = 40
// and -4000 + 12 * 360 = 320.
TEST(AnimUtil, NormalizeAngle) {
    const std::pair<float, float> cases[] = {{-360, 360}, {720, 0}, {4000, 40}, {-4000, 320}, {0, 0},   {360, 360},
                                             {-90, 270},  {450, 90}, {359.5f, 359.5f}, {-720, 360}, {3600, 0}};
    for (auto [angle, expected] : cases)
        EXPECT_FLOAT_EQ(NormalizeAngle(angle), expected) << angle;
}

// NearestLog2 goes up only beyond one and a half times the lower power: 96 is 1.5 * 64 and stays
// at 6, 97 gives 7. For 3 and 6 the lower exponent wins likewise. Zero counts as a power of two
// and has a CeilLog2 of 1, so a caller for whom size 0 matters must check it first.
TEST(AnimUtil, IntegerHelpersForTextureSizes) {
    struct Case {
        std::uint16_t N;
        bool PowerOfTwo;
        int Ceil, Nearest;
    };
    for (const Case& c : {Case{0, true, 1, 0}, Case{1, true, 0, 0}, Case{3, false, 2, 1}, Case{6, false, 3, 2},
                          Case{7, false, 3, 3}, Case{64, true, 6, 6}, Case{65, false, 7, 6}, Case{96, false, 7, 6},
                          Case{97, false, 7, 7}, Case{65535, false, 16, 16}}) {
        EXPECT_EQ(IsPowerOfTwo(c.N), c.PowerOfTwo) << c.N;
        EXPECT_EQ(CeilLog2(c.N), c.Ceil) << c.N;
        EXPECT_EQ(NearestLog2(c.N), c.Nearest) << c.N;
    }
    // No bit set also gives 0, the same answer as for bit 0, so the result alone does not tell the
    // two apart.
    EXPECT_EQ(LowestSetBit(0), 0);
    EXPECT_EQ(LowestSetBit(12), 2);
    EXPECT_EQ(LowestSetBit(0x80000000u), 31);
}

TEST(AnimUtil, SwapRedBlueKeepsGreenAndDropsTheTopByte) {
    EXPECT_EQ(SwapRedBlue(0x00112233), 0x00332211);
    // Whatever a caller keeps in the top byte has to be put back after the swap.
    EXPECT_EQ(SwapRedBlue(0x7F112233), 0x00332211);
}

TEST(AnimUtil, AxisTableIsNeverReadOutOfBounds) {
    EXPECT_TRUE(SameVector3f(AxisVector(0), {1, 0, 0}));
    EXPECT_TRUE(SameVector3f(AxisVector(2), {0, 0, 1}));
    for (int index : {3, 127, -1, 1000})
        EXPECT_TRUE(SameVector3f(AxisVector(index), gZeroVector3f)) << index;
    // The larger component does not win: Y at 0.5 is chosen before Z at 1. A vector with no
    // positive component gives 2.
    EXPECT_EQ(AxisIndex({0, 0.5f, 1}), 1);
    EXPECT_EQ(AxisIndex({-1, 0, 0}), 2);
}

TEST(AnimUtil, VectorsAndFastNormals) {
    EXPECT_NEAR(FastInvSqrt(4), 0.5f, 1e-5);
    EXPECT_NEAR(FastInvSqrt(0.01f), 10, 1e-3);
    // The length is 5, so the result is (0.6, 0, 0.8). The zero vector further down has no
    // direction and comes back as zero instead of being divided by its length.
    const Vector3f n = VectorNormalize3f({3, 0, 4});
    EXPECT_NEAR(n.X, 0.6f, 1e-5);
    EXPECT_NEAR(n.Z, 0.8f, 1e-5);
    EXPECT_TRUE(SameVector3f(VectorNormalize3f(gZeroVector3f), gZeroVector3f));
    Vector3f face;
    // The edges run along X and Y, so the normal points along +Z; the flag set to false turns it
    // round to -Z.
    FaceNormal3f({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, true, face);
    EXPECT_NEAR(face.Z, 1, 1e-5);
    FaceNormal3f({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, false, face);
    EXPECT_NEAR(face.Z, -1, 1e-5);
    EXPECT_FLOAT_EQ(VectorDistance3f({1, 1, 1}, {4, 5, 1}), 5);
    EXPECT_TRUE(SameVector3f(VectorCross3f({1, 0, 0}, {0, 1, 0}), {0, 0, 1}));
    EXPECT_TRUE(SameVector3f(InvertColor3f({1, 0.25f, 0}), {0, 0.75f, 1}));
}

TEST(AnimUtil, MatricesMultiplyOnTheRightAsOpenGLDoes) {
    // A new matrix has to start as the identity, since the calls below multiply onto it without
    // setting it first.
    Matrix4f m;
    MatrixTranslate(m, 1, 2, 3);
    MatrixRotateDeg(m, 90, 0, 0, 1);
    MatrixScale(m, 2, 2, 2);
    // (1, 0, 0) is scaled to (2, 0, 0), turned to (0, 2, 0), moved to (1, 4, 3).
    const Vector3f p = TransformPoint3f({1, 0, 0}, m);
    EXPECT_NEAR(p.X, 1, 1e-6);
    EXPECT_NEAR(p.Y, 4, 1e-6);
    EXPECT_NEAR(p.Z, 3, 1e-6);
    // A direction is turned and scaled but not moved: (1, 0, 0) becomes (0, 2, 0), without the
    // offset (1, 2, 3).
    const Vector3f d = TransformDirection3f({1, 0, 0}, m);
    EXPECT_NEAR(d.X, 0, 1e-6);
    EXPECT_NEAR(d.Y, 2, 1e-6);
    EXPECT_FLOAT_EQ(Entry(m, 12), 1);

    Matrix4d md;
    MatrixTranslate(md, 1, 2, 3);
    MatrixRotateDeg(md, 90, 0, 0, 1);
    MatrixScale(md, Vector3f{2, 2, 2});
    Matrix4f fromDouble;
    MatrixDToF(md, fromDouble);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(Entry(fromDouble, i), Entry(m, i), 1e-6) << i;

    Matrix4f product;
    MatrixMultiply(md, gIdentityMatrix, product);
    EXPECT_NEAR(Entry(product, 13), 2, 1e-6);
}

TEST(AnimUtil, TransformationListBuildsTheSameMatrix) {
    std::vector<TTransformation> list(3);
    list[0] = {0, {1, 2, 3}};
    list[1] = {2, {90, 0, 0, 1}};
    // Kind 3 carries a whole matrix of sixteen values; this one has 2, 2, 2, 1 on its diagonal and
    // so equals the MatrixScale call below. Kind 0 takes an offset, kind 2 an angle in degrees
    // followed by the axis.
    list[2] = {3, {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}};
    Matrix4f fromList, direct;
    TransformationsToMatrix(list.data(), 3, fromList);
    MatrixTranslate(direct, 1, 2, 3);
    MatrixRotateDeg(direct, 90, 0, 0, 1);
    MatrixScale(direct, 2, 2, 2);
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(Entry(fromList, i), Entry(direct, i), 1e-6) << i;
    // The matrix still holds the product from above. An empty list must give exactly the identity,
    // so the result is replaced and not multiplied onto what was there.
    TransformationsToMatrix(list.data(), 0, fromList);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(Entry(fromList, i), Entry(gIdentityMatrix, i));
}

// Rows of length 1 are not enough: a turn by 45 degrees has rows such as (0.707, 0.707, 0) and is
// refused, while one by 90 degrees, whose rows lie along the axes, passes.
TEST(AnimUtil, HasUnitRows) {
    Matrix4f scaled, rot45, rot90;
    MatrixScale(scaled, 2, 2, 2);
    MatrixRotateDeg(rot45, 45, 0, 0, 1);
    MatrixRotateDeg(rot90, 90, 0, 0, 1);
    EXPECT_TRUE(HasUnitRows(gIdentityMatrix));
    EXPECT_FALSE(HasUnitRows(scaled));
    EXPECT_FALSE(HasUnitRows(rot45));
    EXPECT_TRUE(HasUnitRows(rot90));
}

TEST(AnimUtil, AffineMatrices2D) {
    Matrix2x3f m;
    Translate2D(m, 10, 20);
    // Angles are radians here, unlike in MatrixRotateDeg. The point (1, 0) is turned to (0, 1) and
    // then moved to (10, 21).
    Rotate2D(m, static_cast<float>(M_PI / 2));
    const Vertex2f p = TransformPoint2D(m, 1, 0);
    EXPECT_NEAR(p.X, 10, 1e-5);
    EXPECT_NEAR(p.Y, 21, 1e-5);
    Translate2D(m, 1, 0); // along the turned X axis
    EXPECT_NEAR(m.DX, 10, 1e-5);
    EXPECT_NEAR(m.DY, 21, 1e-5);
    Vertex2f points[] = {{0, 0}, {0, 1}};
    // The points are changed in place. With the origin now at (10, 21), (0, 1) is turned to (-1,
    // 0) and ends at (9, 21).
    TransformVertices2D(points, 2, m);
    EXPECT_NEAR(points[1].X, 9, 1e-5);
    const Vertex2f r = RotateVertex2f({1, 0}, static_cast<float>(M_PI));
    EXPECT_NEAR(r.X, -1, 1e-6);
    EXPECT_NEAR(r.Y, 0, 1e-6);
}

TEST(AnimUtil, RectangleHitTests) {
    // Rectangles are X, Y, width and height. One compared with itself counts as not overlapping,
    // so a caller who needs that case must check it separately. The thin bars {5, -5, 1, 20} and
    // {-5, 5, 20, 1} cross the big one with no corner of either inside the other, so testing
    // corners alone would miss them.
    const Rect4f big{0, 0, 10, 10};
    struct Case {
        Rect4f A, B;
        bool Overlap;
    };
    for (const Case& c : {Case{big, big, false}, Case{{2, 2, 2, 2}, big, true}, Case{big, {2, 2, 2, 2}, true},
                          Case{big, {10, 0, 5, 5}, false}, Case{{5, -5, 1, 20}, big, true},
                          Case{{-5, 5, 20, 1}, big, true}, Case{big, {20, 20, 1, 1}, false}})
        EXPECT_EQ(RectanglesOverlap(c.A, c.B), c.Overlap) << c.A.X << "," << c.A.Y << " " << c.B.X << "," << c.B.Y;
    EXPECT_TRUE(PointInRect(big, 5, 5));
    // Points on the border are outside: X = 0 here, and X = 10 in the next line.
    EXPECT_FALSE(PointInRect(big, 0, 5));
    EXPECT_FALSE(PointInRectXYWH({10, 5}, 0, 0, 10, 10));
}

TEST(AnimUtil, SegmentHitTests) {
    const Rect4f r{0, 0, 10, 10};
    struct Case {
        Segment4f S;
        bool Hit;
    };
    // Comparing bounding boxes is not enough: {-5, 8, 3, 20} shares the area from X 0 to 3 and Y 8
    // to 10 with the rectangle, but the line is already at Y = 15.5 when it reaches X = 0. The
    // vertical segment has no finite slope, so a change to the crossing formula must keep it
    // working.
    for (const Case& c : {Case{{5, -5, 5, 15}, true},   // vertical through the middle
                          Case{{-5, -1, 15, 11}, true},  // diagonal, ends left-below and right-above
                          Case{{-5, -5, -1, 20}, false}, // left of the rectangle
                          Case{{2, 2, 3, 3}, true},      // inside
                          Case{{-5, 8, 3, 20}, false},   // passes the upper left corner outside
                          Case{{-5, 2, 15, 6}, true}})    // crosses both side edges
        EXPECT_EQ(SegmentIntersectsRect(c.S, r), c.Hit) << c.S.X1 << "," << c.S.Y1 << "-" << c.S.X2 << "," << c.S.Y2;
}

TEST(AnimUtil, PointInPolygonUsesHalfOpenEdges) {
    // The first corner is repeated at the end, but the count passed is 4 and leaves the repeat
    // out. Of the two horizontal edges, Y = 0 belongs to the square and Y = 10 does not, so a
    // point on the edge between two stacked squares is found in just one of them.
    const Vertex2f square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    struct Case {
        float X, Y;
        bool Inside;
    };
    for (const Case& c : {Case{5, 5, true}, Case{15, 5, false}, Case{5, 0, true}, Case{5, 10, false},
                          Case{-1, 5, false}})
        EXPECT_EQ(PointInPolygon(square, 4, c.X, c.Y), c.Inside) << c.X << "," << c.Y;
}

} // namespace
} // namespace kq

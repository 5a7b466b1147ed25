/*
 * Does the vector, matrix and plane geometry that the cameras and drawing build on. The matrix
 * functions for single and double precision forward to shared templates, which reach entries
 * through At and multiply new transformations on the right, so the one added last acts first on a
 * point. Normalising goes through FastInvSqrt, and the rectangle tests rest on the strict Between.
 * The functions keep no state between calls; those that change a matrix or array do so in place.
 */
#include "kernel/services/anim_util.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace kq {

namespace {

constexpr long double kDegToRad = 0.017453292519943295769L;

// Takes the flat index 4 * column + row, so M is stored as M[column][row]: entry 13 is M[3][1],
// the Y part of the translation.
template <class M>
auto& At(M& m, int i) {
    return m.M[i / 4][i % 4];
}

template <class M>
auto At(const M& m, int i) {
    return m.M[i / 4][i % 4];
}

// C := A x B with the products summed in extended precision.
template <class A, class B, class C>
void Multiply(const A& a, const B& b, C& c) {
    // The product is built in a local, so C may be the same object as A or B. RotateRad and
    // TransformationsToMatrix depend on this when they pass M as both input and output.
    C result;
    for (int col = 0; col < 4; ++col)
        for (int row = 0; row < 4; ++row) {
            long double sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<long double>(At(a, 4 * k + row)) * At(b, 4 * col + k);
            At(result, 4 * col + row) = static_cast<std::remove_reference_t<decltype(At(result, 0))>>(sum);
        }
    c = result;
}

// Multiplying by a translation on the right changes only the fourth column, which becomes M
// applied to the point (x, y, z). On a matrix that scales by 2, a step of 3 in x therefore moves
// the result by 6.
template <class M>
void Translate(M& m, long double x, long double y, long double z) {
    for (int row = 0; row < 4; ++row)
        At(m, 12 + row) = static_cast<std::remove_reference_t<decltype(At(m, 0))>>(
            At(m, row) * x + At(m, 4 + row) * y + At(m, 8 + row) * z + At(m, 12 + row));
}

template <class M>
void Scale(M& m, long double x, long double y, long double z) {
    using T = std::remove_reference_t<decltype(At(m, 0))>;
    // Only the first three columns are scaled. The translation column stays, so the scaling
    // happens about the local origin and not about the world's.
    for (int row = 0; row < 4; ++row) {
        At(m, row) = static_cast<T>(At(m, row) * x);
        At(m, 4 + row) = static_cast<T>(At(m, 4 + row) * y);
        At(m, 8 + row) = static_cast<T>(At(m, 8 + row) * z);
    }
}

template <class M>
void RotateRad(M& m, long double angle, long double x, long double y, long double z) {
    const long double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    // Just the upper 3x3 part is written below, so the fourth row and column must already be those
    // of the identity in a default M. A quarter turn about (0, 0, 1) has c = 0, s = 1, t = 1 and
    // takes the X axis to the Y axis.
    M r;
    At(r, 0) = c + t * x * x;
    At(r, 4) = t * x * y - s * z;
    At(r, 8) = t * x * z + s * y;
    At(r, 1) = t * x * y + s * z;
    At(r, 5) = c + t * y * y;
    At(r, 9) = t * y * z - s * x;
    At(r, 2) = t * x * z - s * y;
    At(r, 6) = t * y * z + s * x;
    At(r, 10) = c + t * z * z;
    Multiply(m, r, m);
}

// With w = 1 the translation column is added, as for points; with w = 0 it drops out, as for
// directions. The fourth row is not evaluated, so there is no perspective division.
template <class M>
Vector3f Transform(const Vector3f& p, const M& m, long double w) {
    auto row = [&](int r) {
        return static_cast<float>(At(m, r) * static_cast<long double>(p.X) + At(m, 4 + r) * static_cast<long double>(p.Y) +
                                  At(m, 8 + r) * static_cast<long double>(p.Z) + At(m, 12 + r) * w);
    };
    return {row(0), row(1), row(2)};
}

float Right(const Rect4f& r) { return r.X + r.Width; }
float Top(const Rect4f& r) { return r.Y + r.Height; }

bool Between(float low, float value, float high) { return low < value && value < high; }

} // namespace

Vertex2f MakeVertex2f(float x, float y) { return {x, y}; }
Vector3f MakeVertex3f(float x, float y, float z) { return {x, y, z}; }
Vector4f MakeVector4f(float x, float y, float z, float w) { return {x, y, z, w}; }
Vector3f NegateVector3f(const Vector3f& v) { return {-v.X, -v.Y, -v.Z}; }
Vector4f NegateVector4f(const Vector4f& v) { return {-v.X, -v.Y, -v.Z, -v.W}; }
Vector3f InvertColor3f(const Vector3f& c) { return {1 - c.X, 1 - c.Y, 1 - c.Z}; }
void CopyVector3f(const Vector3f& source, Vector3f& dest) { dest = source; }

// Working unsigned keeps the right shift from dragging in sign bits. For example 0x112233 becomes
// 0x332211.
std::int32_t SwapRedBlue(std::int32_t color) {
    const auto c = static_cast<std::uint32_t>(color);
    return static_cast<std::int32_t>((c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF));
}

// Subtracting 1 and masking clears the lowest set bit, which leaves nothing if it was the only
// one: 12 & 11 is 8, 16 & 15 is 0. Zero passes as well.
bool IsPowerOfTwo(std::uint16_t n) { return (n & (n - 1)) == 0; }

// The result is a bit position, not a mask: 8 gives 3. Zero, which has no set bit, gives 0 just as
// 1 does.
int LowestSetBit(std::uint32_t n) { return n == 0 ? 0 : std::countr_zero(n); }

// The smallest e with 2^e at least n: 5 gives 3, 8 gives 3 and 1 gives 0. Zero is answered with 1
// before the loop.
int CeilLog2(std::uint16_t n) {
    if (n == 0)
        return 1;
    int e = 0;
    while ((1u << e) < n)
        ++e;
    return e;
}

int NearestLog2(std::uint16_t n) {
    // Setting bit 0 leaves the width of a nonzero n alone and lets 0 be handled like 1, so e
    // cannot become -1. For 6 the distances to 4 and 8 are both 2 and e stays 2; for 7 it becomes
    // 3.
    const int e = std::bit_width(static_cast<unsigned>(n | 1)) - 1;
    const long lower = 1L << e, upper = 1L << (e + 1);
    return upper - n < n - lower ? e + 1 : e;
}

Vector3f VectorAdd3f(const Vector3f& a, const Vector3f& b) { return {a.X + b.X, a.Y + b.Y, a.Z + b.Z}; }
Vector3f VectorSubtract3f(const Vector3f& a, const Vector3f& b) { return {a.X - b.X, a.Y - b.Y, a.Z - b.Z}; }

Vector3f VectorCross3f(const Vector3f& a, const Vector3f& b) {
    auto term = [](float p, float q, float r, float s) {
        // The products are subtracted before rounding to float, because two nearly equal products
        // would otherwise lose most of their digits for almost parallel vectors.
        return static_cast<float>(static_cast<long double>(p) * q - static_cast<long double>(r) * s);
    };
    return {term(a.Y, b.Z, a.Z, b.Y), term(a.Z, b.X, a.X, b.Z), term(a.X, b.Y, a.Y, b.X)};
}

float VectorLength3f(const Vector3f& v) {
    const long double x = v.X, y = v.Y, z = v.Z;
    return static_cast<float>(std::sqrt(x * x + y * y + z * z));
}

float VectorDistance3f(const Vector3f& a, const Vector3f& b) { return VectorLength3f(VectorSubtract3f(b, a)); }

// X must be positive. Zero yields a large finite number instead of infinity, so callers test for
// it beforehand.
float FastInvSqrt(float x) {
    float y = std::bit_cast<float>(0x5F3759DFu - (std::bit_cast<std::uint32_t>(x) >> 1));
    for (int step = 0; step < 2; ++step)
        y = static_cast<float>(y * (1.5L - (x * 0.5L) * y * y));
    return y;
}

Vector3f VectorNormalize3f(const Vector3f& v) {
    const float squared = static_cast<float>(static_cast<long double>(v.X) * v.X +
                                             static_cast<long double>(v.Y) * v.Y + static_cast<long double>(v.Z) * v.Z);
    // Also reached by vectors so short that the square rounds to 0 as a float, such as a length of
    // 1e-30. They come back unscaled, so the result is not always of length 1.
    if (squared == 0)
        return v;
    const float factor = FastInvSqrt(squared);
    return {v.X * factor, v.Y * factor, v.Z * factor};
}

void NormalizeVectors3f(Vector3f* vectors, int count) {
    for (int i = 0; i < count; ++i)
        vectors[i] = VectorNormalize3f(vectors[i]);
}

// The order of the points decides the side: (0,0,0), (1,0,0), (0,1,0) taken as counterclockwise
// give (0, 0, 1). Points on one line give a zero cross product and so a zero normal.
void FaceNormal3f(const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, bool counterClockwise, Vector3f& n) {
    n = VectorNormalize3f(VectorCross3f(VectorSubtract3f(p2, p1), VectorSubtract3f(p3, p1)));
    if (!counterClockwise)
        n = NegateVector3f(n);
}

Vector3f AxisVector(int index) {
    static constexpr Vector3f kAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    return index >= 0 && index < 3 ? kAxes[index] : gZeroVector3f;
}

// The first positive component wins, in the order X, Y. What remains, including the zero vector
// and negative axes, counts as axis 2.
int AxisIndex(const Vector3f& v) { return v.X > 0 ? 0 : v.Y > 0 ? 1 : 2; }

void MatrixTranslate(Matrix4f& m, float x, float y, float z) { Translate(m, x, y, z); }
void MatrixTranslate(Matrix4f& m, const Vector3f& v) { Translate(m, v.X, v.Y, v.Z); }
void MatrixTranslate(Matrix4d& m, double x, double y, double z) { Translate(m, x, y, z); }
void MatrixTranslate(Matrix4d& m, const Vector3f& v) { Translate(m, v.X, v.Y, v.Z); }
void MatrixScale(Matrix4f& m, float x, float y, float z) { Scale(m, x, y, z); }
void MatrixScale(Matrix4f& m, const Vector3f& v) { Scale(m, v.X, v.Y, v.Z); }
void MatrixScale(Matrix4d& m, const Vector3f& v) { Scale(m, v.X, v.Y, v.Z); }
void MatrixRotateDeg(Matrix4f& m, float angle, float x, float y, float z) { RotateRad(m, angle * kDegToRad, x, y, z); }
void MatrixRotateDeg(Matrix4d& m, double angle, double x, double y, double z) {
    RotateRad(m, angle * kDegToRad, x, y, z);
}
void MatrixRotateRad(Matrix4f& m, float angle, float x, float y, float z) { RotateRad(m, angle, x, y, z); }
void MatrixRotateRad(Matrix4d& m, double angle, double x, double y, double z) { RotateRad(m, angle, x, y, z); }
void MatrixMultiply(const Matrix4f& a, const Matrix4f& b, Matrix4f& c) { Multiply(a, b, c); }
void MatrixMultiply(const Matrix4d& a, const Matrix4d& b, Matrix4d& c) { Multiply(a, b, c); }
void MatrixMultiply(const Matrix4d& a, const Matrix4f& b, Matrix4f& c) { Multiply(a, b, c); }

void MatrixDToF(const Matrix4d& md, Matrix4f& mf) {
    for (int i = 0; i < 16; ++i)
        At(mf, i) = static_cast<float>(At(md, i));
}

Vector3f TransformPoint3f(const Vector3f& p, const Matrix4f& m) { return Transform(p, m, 1); }
Vector3f TransformPoint3f(const Vector3f& p, const Matrix4d& m) { return Transform(p, m, 1); }
Vector3f TransformDirection3f(const Vector3f& v, const Matrix4f& m) { return Transform(v, m, 0); }
Vector3f TransformDirection3f(const Vector3f& v, const Matrix4d& m) { return Transform(v, m, 0); }

void TransformPoints3f(Vector3f* points, int count, const Matrix4f& m) {
    for (int i = 0; i < count; ++i)
        points[i] = TransformPoint3f(points[i], m);
}

void TransformDirections3f(Vector3f* vectors, int count, const Matrix4f& m) {
    for (int i = 0; i < count; ++i)
        vectors[i] = TransformDirection3f(vectors[i], m);
}

bool HasUnitRows(const Matrix4f& m) {
    for (int row = 0; row < 3; ++row) {
        const long double sum = std::fabs(static_cast<long double>(At(m, row)) + At(m, 4 + row) + At(m, 8 + row));
        if (!(sum > 0.99L && sum < 1.001L))
            return false;
    }
    return true;
}

// Starts from the identity and multiplies each entry on the right, so the last entry acts first. A
// translation by 10 followed by a scaling by 2 takes x = 1 to 12, not 22. Unknown kinds are passed
// over.
void TransformationsToMatrix(const TTransformation* list, int count, Matrix4f& m) {
    m = gIdentityMatrix;
    for (int i = 0; i < count; ++i) {
        const float* d = list[i].Data;
        switch (list[i].Kind) {
        case 0: MatrixTranslate(m, d[0], d[1], d[2]); break;
        case 1: MatrixScale(m, d[0], d[1], d[2]); break;
        case 2: MatrixRotateDeg(m, d[0], d[1], d[2], d[3]); break;
        case 3: {
            Matrix4f n;
            // Kind 3 reads a whole matrix from Data, column by column, while the other kinds use
            // its first three or four numbers.
            std::memcpy(n.M, d, sizeof n.M);
            MatrixMultiply(m, n, m);
            break;
        }
        default: break;
        }
    }
}

void Translate2D(Matrix2x3f& m, float x, float y) {
    m.DX = static_cast<float>(m.DX + static_cast<long double>(x) * m.M11 + static_cast<long double>(y) * m.M12);
    m.DY = static_cast<float>(m.DY + static_cast<long double>(x) * m.M21 + static_cast<long double>(y) * m.M22);
}

void Rotate2D(Matrix2x3f& m, float angle) {
    const long double c = std::cos(static_cast<long double>(angle)), s = std::sin(static_cast<long double>(angle));
    // Both entries of a row need the values from before the turn, hence the copy. DX and DY stay,
    // so the turn is about the local origin; a quarter turn of the default matrix maps (1, 0) to
    // (0, 1).
    const Matrix2x3f old = m;
    m.M11 = static_cast<float>(old.M11 * c + old.M12 * s);
    m.M12 = static_cast<float>(-old.M11 * s + old.M12 * c);
    m.M21 = static_cast<float>(old.M21 * c + old.M22 * s);
    m.M22 = static_cast<float>(-old.M21 * s + old.M22 * c);
}

Vertex2f TransformPoint2D(const Matrix2x3f& m, float x, float y) {
    const long double lx = x, ly = y;
    return {static_cast<float>(lx * m.M11 + ly * m.M12 + m.DX), static_cast<float>(lx * m.M21 + ly * m.M22 + m.DY)};
}

void TransformVertices2D(Vertex2f* vertices, int count, const Matrix2x3f& m) {
    for (int i = 0; i < count; ++i)
        vertices[i] = TransformPoint2D(m, vertices[i].X, vertices[i].Y);
}

Vertex2f RotateVertex2f(const Vertex2f& p, float angle) {
    const long double c = std::cos(static_cast<long double>(angle)), s = std::sin(static_cast<long double>(angle));
    return {static_cast<float>(p.X * c - p.Y * s), static_cast<float>(p.X * s + p.Y * c)};
}

bool PointInRect(const Rect4f& r, float x, float y) { return Between(r.X, x, Right(r)) && Between(r.Y, y, Top(r)); }

bool PointInRectXYWH(const Vertex2f& p, float x, float y, float w, float h) {
    return PointInRect({x, y, w, h}, p.X, p.Y);
}

namespace {

bool CornerInside(const Rect4f& outer, const Rect4f& inner) {
    return PointInRect(outer, inner.X, inner.Y) || PointInRect(outer, Right(inner), inner.Y) ||
           PointInRect(outer, Right(inner), Top(inner)) || PointInRect(outer, inner.X, Top(inner));
}

} // namespace

// The first two tests catch rectangles that cross without a corner of either lying in the other.
// With A from (0, 1) to (10, 2) and B from (4, 0) to (6, 3), A lies within B's height and B's left
// edge at 4 falls inside A's width. The corner tests cover the rest.
bool RectanglesOverlap(const Rect4f& a, const Rect4f& b) {
    if (a.Y > b.Y && Top(a) < Top(b) && (Between(a.X, b.X, Right(a)) || Between(a.X, Right(b), Right(a))))
        return true;
    if (a.X > b.X && Right(a) < Right(b) && (Between(a.Y, b.Y, Top(a)) || Between(a.Y, Top(b), Top(a))))
        return true;
    return CornerInside(a, b) || CornerInside(b, a);
}

bool SegmentIntersectsRect(const Segment4f& s, const Rect4f& r) {
    const float right = Right(r), top = Top(r);
    if ((s.X1 < r.X && s.X2 < r.X) || (s.Y1 < r.Y && s.Y2 < r.Y) || (s.X1 > right && s.X2 > right) ||
        (s.Y1 > top && s.Y2 > top))
        return false;
    const long double dx = static_cast<long double>(s.X2) - s.X1, dy = static_cast<long double>(s.Y2) - s.Y1;
    // A level or upright segment that got past the rejection above must reach the rectangle, and
    // leaving here keeps the divisions below away from zero.
    if (dx == 0 || dy == 0)
        return true;
    if (PointInRect(r, s.X1, s.Y1) || PointInRect(r, s.X2, s.Y2))
        return true;
    // Testing the whole line is enough: if both ends lay past the same crossing, they would be
    // beyond the same side and already rejected. For corners (0, 0) and (10, 10), the segment (-2,
    // 4) to (12, 11) has slope 0.5 and meets the left side at 5.
    const long double m = dy / dx, n = dx / dy;
    const long double yLeft = s.Y2 - (s.X2 - r.X) * m, yRight = s.Y2 - (s.X2 - right) * m;
    if ((r.Y < yLeft && yLeft < top) || (r.Y < yRight && yRight < top))
        return true;
    const long double xBottom = s.X2 - (s.Y2 - r.Y) * n, xTop = s.X2 - (s.Y2 - top) * n;
    return (r.X < xBottom && xBottom < right) || (r.X < xTop && xTop < right);
}

// Counts the edges crossed by a ray from the point towards larger x; an odd count means inside.
// The height condition rules out level edges, so the division by q.Y - p.Y is never by zero.
bool PointInPolygon(const Vertex2f* points, int edgeCount, float x, float y) {
    bool inside = false;
    for (int i = 0; i < edgeCount; ++i) {
        const Vertex2f& p = points[i];
        const Vertex2f& q = points[i + 1];
        if (((p.Y <= y && y < q.Y) || (q.Y <= y && y < p.Y)) &&
            x < p.X + (q.X - p.X) * (static_cast<long double>(y) - p.Y) / (q.Y - p.Y))
            inside = !inside;
    }
    return inside;
}

float NormalizeAngle(float angle) {
    // Large angles are reduced in one step instead of many subtractions: for 4000, k is 12 and the
    // result is 4000 - 3960 = 40; for -4000, k is -11 and the result is 320.
    if (std::fabs(angle) >= 4000) {
        const long double k = std::ceil(static_cast<long double>(angle) * 0.0027777778f);
        return static_cast<float>(angle - (360 * k - 360));
    }
    if (angle < 0) {
        // Zero is stepped over here, so -360 ends at 360, while the loop for large angles takes
        // 720 down to 0. A NaN fails every comparison and is returned as it came.
        while (angle <= 0)
            angle += 360;
    } else if (angle > 360) {
        while (angle >= 360)
            angle -= 360;
    }
    return angle;
}

} // namespace kq

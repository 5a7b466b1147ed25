#pragma once
// The small arithmetic of the draw engine: record helpers, 3D vectors, 4x4 matrices in single and
// double precision (column-major, OpenGL order: entry 4 c + r is row r of column c), 2D affine
// matrices, hit tests, angle normalisation and integer helpers for texture sizes. The colour
// conversions are those of kernel/services/view_types.h. Single results are computed in extended
// precision and rounded when stored.

#include <cstdint>

#include "kernel/services/view_types.h"

namespace kq {

struct Vector4f {
    float X = 0, Y = 0, Z = 0, W = 0;
};

// Maps (x, y) to (x M11 + y M12 + DX, x M21 + y M22 + DY).
struct Matrix2x3f {
    float M11 = 1, M12 = 0, M21 = 0, M22 = 1, DX = 0, DY = 0;
};

// Right edge X + Width, top edge Y + Height.
struct Rect4f {
    float X = 0, Y = 0, Width = 0, Height = 0;
};

inline constexpr Matrix4f gIdentityMatrix{};
inline constexpr Vector3f gZeroVector3f{};

Vertex2f MakeVertex2f(float x, float y);
Vector3f MakeVertex3f(float x, float y, float z);
Vector4f MakeVector4f(float x, float y, float z, float w);
Vector3f NegateVector3f(const Vector3f& v);
Vector4f NegateVector4f(const Vector4f& v);
Vector3f InvertColor3f(const Vector3f& color);
void CopyVector3f(const Vector3f& source, Vector3f& dest);
// Bytes 0 and 2 exchanged, byte 1 kept; the top byte is dropped.
std::int32_t SwapRedBlue(std::int32_t color);

bool IsPowerOfTwo(std::uint16_t n);
int LowestSetBit(std::uint32_t n);
int CeilLog2(std::uint16_t n);
// The exponent of the power of two nearest to N; a tie goes to the lower one.
int NearestLog2(std::uint16_t n);

Vector3f VectorAdd3f(const Vector3f& a, const Vector3f& b);
Vector3f VectorSubtract3f(const Vector3f& a, const Vector3f& b);
Vector3f VectorCross3f(const Vector3f& a, const Vector3f& b);
float VectorLength3f(const Vector3f& v);
float VectorDistance3f(const Vector3f& a, const Vector3f& b);
// An approximation of 1 / sqrt(X) by the bit pattern and two Newton steps.
float FastInvSqrt(float x);
Vector3f VectorNormalize3f(const Vector3f& v);
void NormalizeVectors3f(Vector3f* vectors, int count);
void FaceNormal3f(const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, bool counterClockwise, Vector3f& n);
// The unit vector of axis 0, 1 or 2; the zero vector for any other index.
Vector3f AxisVector(int index);
int AxisIndex(const Vector3f& v);

// M := M x N, as OpenGL multiplies.
void MatrixTranslate(Matrix4f& m, float x, float y, float z);
void MatrixTranslate(Matrix4f& m, const Vector3f& v);
void MatrixTranslate(Matrix4d& m, double x, double y, double z);
void MatrixTranslate(Matrix4d& m, const Vector3f& v);
void MatrixScale(Matrix4f& m, float x, float y, float z);
void MatrixScale(Matrix4f& m, const Vector3f& v);
void MatrixScale(Matrix4d& m, const Vector3f& v);
void MatrixRotateDeg(Matrix4f& m, float angle, float x, float y, float z);
void MatrixRotateDeg(Matrix4d& m, double angle, double x, double y, double z);
// The rotation of OpenGL about the axis as given (not normalised).
void MatrixRotateRad(Matrix4f& m, float angle, float x, float y, float z);
void MatrixRotateRad(Matrix4d& m, double angle, double x, double y, double z);
void MatrixMultiply(const Matrix4f& a, const Matrix4f& b, Matrix4f& c);
void MatrixMultiply(const Matrix4d& a, const Matrix4d& b, Matrix4d& c);
void MatrixMultiply(const Matrix4d& a, const Matrix4f& b, Matrix4f& c);
void MatrixDToF(const Matrix4d& md, Matrix4f& mf);
Vector3f TransformPoint3f(const Vector3f& p, const Matrix4f& m);
Vector3f TransformPoint3f(const Vector3f& p, const Matrix4d& m);
Vector3f TransformDirection3f(const Vector3f& v, const Matrix4f& m);
Vector3f TransformDirection3f(const Vector3f& v, const Matrix4d& m);
void TransformPoints3f(Vector3f* points, int count, const Matrix4f& m);
void TransformDirections3f(Vector3f* vectors, int count, const Matrix4f& m);
bool HasUnitRows(const Matrix4f& m);
void TransformationsToMatrix(const TTransformation* list, int count, Matrix4f& m);

void Translate2D(Matrix2x3f& m, float x, float y);
void Rotate2D(Matrix2x3f& m, float angle); // radians
Vertex2f TransformPoint2D(const Matrix2x3f& m, float x, float y);
void TransformVertices2D(Vertex2f* vertices, int count, const Matrix2x3f& m);
Vertex2f RotateVertex2f(const Vertex2f& p, float angle); // radians

// All comparisons strict: edges are outside.
bool PointInRect(const Rect4f& r, float x, float y);
bool PointInRectXYWH(const Vertex2f& p, float x, float y, float w, float h);
bool RectanglesOverlap(const Rect4f& a, const Rect4f& b);
bool SegmentIntersectsRect(const Segment4f& s, const Rect4f& r);
// Points holds EdgeCount + 1 vertices, the first repeated at the end; edges are half open in Y.
bool PointInPolygon(const Vertex2f* points, int edgeCount, float x, float y);

// Degrees into (0, 360] for negative input and [0, 360) above 360; 0 and 360 stay.
float NormalizeAngle(float angle);

} // namespace kq

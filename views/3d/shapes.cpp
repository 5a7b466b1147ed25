#include "views/3d/shapes.h"

#include <GL/gl.h>
#include <numbers>

#include <algorithm>
#include <cmath>

#include "kernel/services/anim_util.h"

namespace kq {

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

void RequirePositiveStep(float step) {
    if (!(step > 0))
        throw EMesh("The step of a shape must be above 0.");
}

Vector3f Scaled(const Vector3f& v, float k) { return {v.X * k, v.Y * k, v.Z * k}; }

// Sine and cosine with the exact values at the ends of the ranges, so that rings close.
struct TAngle {
    float Value, Sin, Cos;
};
TAngle AngleAt(float a) {
    if (a == 0)
        return {0, 0, 1};
    if (a == std::numbers::pi_v<float>)
        return {a, 0, -1};
    if (a == kTwoPi)
        return {a, 0, 1};
    return {a, std::sin(a), std::cos(a)};
}

// The steps from 0 while the angle is below Limit, so the last may pass Limit by less than one
// step. A step that reaches Turn (a half turn for latitudes, a full one otherwise), or falls short
// of it by rounding alone, lands on it exactly, so that the shape closes without sliver faces.
// The loop also stops a ten-thousandth of a step short of Limit: steps that cover Limit exactly
// add up in floats to a hair below it at times (eleven steps of a sweep of 0.7 pi), and one whole
// step more would then be drawn past the sweep.
std::vector<TAngle> Steps(float limit, float step, float turn) {
    std::vector<TAngle> angles{AngleAt(0)};
    const float slack = step * 1e-4f;
    for (float a = 0; a < limit - slack;) {
        a += step;
        if (a > turn - slack)
            a = turn;
        angles.push_back(AngleAt(a));
    }
    return angles;
}

// The frame of a round shape: the axis and the two coordinates of its rim (Y, Z for X; X, Z for
// Y; X, Y for Z). For X and Z that frame is left-handed, so faces built for Y are turned round.
struct TRoundFrame {
    Vector3f Axis, A, B;
    bool Mirrored;
};
TRoundFrame FrameOf(std::uint8_t axis) {
    switch (axis) {
    case 0: return {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, true};
    case 1: return {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, false};
    default: return {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, true};
    }
}

class TRoundBuilder {
public:
    TRoundBuilder(std::uint8_t axis, float height) : Frame_(FrameOf(axis)), Half_(height / 2) {}

    Vector3f Radial(const TAngle& a) const { return VectorAdd3f(Scaled(Frame_.A, a.Sin), Scaled(Frame_.B, a.Cos)); }
    Vector3f Rim(const TAngle& a, float ra, float rb, float h) const {
        return VectorAdd3f(VectorAdd3f(Scaled(Frame_.A, ra * a.Sin), Scaled(Frame_.B, rb * a.Cos)),
                           Scaled(Frame_.Axis, h));
    }
    TShapeVertex Side(const TAngle& a, float ra, float rb, bool top) const {
        return {Rim(a, ra, rb, top ? Half_ : -Half_), Radial(a), {a.Value / kTwoPi, top ? 1.0f : 0.0f}};
    }
    // The end at +H (top) or -H: one fan triangle from the rim step (a0, a1) to the centre.
    void Cap(const TAngle& a0, const TAngle& a1, float ra, float rb, bool top) {
        const float h = top ? Half_ : -Half_;
        const Vector3f normal = Scaled(Frame_.Axis, top ? 1.0f : -1.0f);
        auto rim = [&](const TAngle& a) {
            return TShapeVertex{Rim(a, ra, rb, h), normal, {(a.Sin + 1) / 2, (a.Cos + 1) / 2}};
        };
        const TShapeVertex centre{Scaled(Frame_.Axis, h), normal, {0.5f, 0.5f}};
        if (top)
            Face({rim(a0), rim(a1), centre});
        else
            Face({rim(a1), rim(a0), centre});
    }
    void Face(std::initializer_list<TShapeVertex> vertices) {
        const std::size_t first = Shape.Vertices.size();
        Shape.Vertices.insert(Shape.Vertices.end(), vertices);
        if (Frame_.Mirrored)
            std::reverse(Shape.Vertices.begin() + static_cast<std::ptrdiff_t>(first), Shape.Vertices.end());
    }

    TShape Shape;

private:
    TRoundFrame Frame_;
    float Half_;
};

} // namespace

TShape BoxShape(float sx, float sy, float sz) {
    struct TSide {
        Vector3f Normal, U, V; // U x V = Normal: corners go round counter-clockwise seen from outside
    };
    static const TSide kSides[] = {
        {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
    };
    const Vector3f half{sx / 2, sy / 2, sz / 2};
    auto scaled = [&half](const Vector3f& v) { return Vector3f{v.X * half.X, v.Y * half.Y, v.Z * half.Z}; };
    TShape shape;
    shape.VerticesPerFace = 4;
    for (const TSide& side : kSides) {
        const Vector3f centre = scaled(side.Normal);
        const Vector3f u = scaled(side.U), v = scaled(side.V);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto& c : corners) {
            const Vector3f p = VectorAdd3f(centre, VectorAdd3f(Scaled(u, c[0]), Scaled(v, c[1])));
            shape.Vertices.push_back({p, side.Normal, {(c[0] + 1) / 2, (c[1] + 1) / 2}});
        }
    }
    return shape;
}

TShape SphereShape(float rx, float ry, float rz, float phiMax, float thetaMax, float stepPhi, float stepTheta) {
    RequirePositiveStep(stepPhi);
    RequirePositiveStep(stepTheta);
    constexpr float kHalfTurn = std::numbers::pi_v<float>;
    const std::vector<TAngle> latitudes = Steps(std::min(std::fabs(thetaMax), kHalfTurn), stepTheta, kHalfTurn);
    const std::vector<TAngle> longitudes = Steps(std::min(std::fabs(phiMax), kTwoPi), stepPhi, kTwoPi);
    auto point = [&](const TAngle& t, const TAngle& p) {
        const Vector3f n{t.Sin * p.Sin, t.Cos, t.Sin * p.Cos};
        return TShapeVertex{{rx * n.X, ry * n.Y, rz * n.Z}, n, {p.Value / kTwoPi, t.Value / std::numbers::pi_v<float>}};
    };
    TShape shape;
    for (std::size_t i = 1; i < latitudes.size(); ++i) {
        const TAngle &t0 = latitudes[i - 1], &t1 = latitudes[i];
        for (std::size_t j = 1; j < longitudes.size(); ++j) {
            const TAngle &p0 = longitudes[j - 1], &p1 = longitudes[j];
            // A cell at a pole has one triangle only.
            if (t1.Sin != 0)
                shape.Vertices.insert(shape.Vertices.end(), {point(t0, p0), point(t1, p0), point(t1, p1)});
            if (t0.Sin != 0)
                shape.Vertices.insert(shape.Vertices.end(), {point(t1, p1), point(t0, p1), point(t0, p0)});
        }
    }
    return shape;
}

TShape CylinderShape(std::uint8_t flags, std::uint8_t axis, float height, float radiusA, float radiusB, float sweep,
                     float step) {
    RequirePositiveStep(step);
    TRoundBuilder b(axis, height);
    if (flags == 1) {
        b.Shape.VerticesPerFace = 4;
        const std::vector<TAngle> angles = Steps(std::min(std::fabs(sweep), kTwoPi), step, kTwoPi);
        for (std::size_t i = 1; i < angles.size(); ++i) {
            const TAngle &a0 = angles[i - 1], &a1 = angles[i];
            b.Face({b.Side(a0, radiusA, radiusB, false), b.Side(a1, radiusA, radiusB, false),
                    b.Side(a1, radiusA, radiusB, true), b.Side(a0, radiusA, radiusB, true)});
        }
    } else {
        const std::vector<TAngle> angles = Steps(kTwoPi, step, kTwoPi); // the full circle whatever the sweep
        for (std::size_t i = 1; i < angles.size(); ++i) {
            const TAngle &a0 = angles[i - 1], &a1 = angles[i];
            if (flags & 2)
                b.Cap(a0, a1, radiusA, radiusB, false);
            if (flags & 1) {
                b.Face({b.Side(a0, radiusA, radiusB, false), b.Side(a1, radiusA, radiusB, false),
                        b.Side(a1, radiusA, radiusB, true)});
                b.Face({b.Side(a1, radiusA, radiusB, true), b.Side(a0, radiusA, radiusB, true),
                        b.Side(a0, radiusA, radiusB, false)});
            }
            if (flags & 4)
                b.Cap(a0, a1, radiusA, radiusB, true);
        }
    }
    b.Shape.OneSided = flags == 7;
    return b.Shape;
}

TShape ConeShape(std::uint8_t flags, std::uint8_t axis, float height, float topA, float topB, float bottomA,
                 float bottomB, float sweep, float step) {
    RequirePositiveStep(step);
    TRoundBuilder b(axis, height);
    const bool pointedTop = topA == 0 && topB == 0;
    const bool pointedBottom = !pointedTop && bottomA == 0 && bottomB == 0;
    const bool topEnd = (flags & 2) && !pointedTop;
    const bool bottomEnd = (flags & 4) && !pointedBottom;
    const std::vector<TAngle> angles = Steps(std::min(std::fabs(sweep), kTwoPi), step, kTwoPi);
    for (std::size_t i = 1; i < angles.size(); ++i) {
        const TAngle &a0 = angles[i - 1], &a1 = angles[i];
        if (flags & 1) {
            const TShapeVertex b0 = b.Side(a0, bottomA, bottomB, false), b1 = b.Side(a1, bottomA, bottomB, false);
            const TShapeVertex t0 = b.Side(a0, topA, topB, true), t1 = b.Side(a1, topA, topB, true);
            if (pointedTop) {
                b.Face({b0, b1, t1});
            } else if (pointedBottom) {
                b.Face({t1, t0, b0});
            } else {
                b.Face({b0, b1, t1});
                b.Face({t1, t0, b0});
            }
        }
        if (topEnd)
            b.Cap(a0, a1, topA, topB, true);
        if (bottomEnd)
            b.Cap(a0, a1, bottomA, bottomB, false);
    }
    const bool side = flags & 1;
    b.Shape.OneSided = side && (pointedTop ? bottomEnd : pointedBottom ? topEnd : topEnd && bottomEnd);
    return b.Shape;
}

TShape QuadShape(const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, const Vector3f& p4) {
    Vector3f normal;
    FaceNormal3f(p1, p3, p2, false, normal);
    TShape shape;
    shape.VerticesPerFace = 4;
    shape.CullingControlled = false;
    shape.OneSided = false;
    shape.Vertices = {{p1, normal, {0, 0}}, {p2, normal, {1, 0}}, {p3, normal, {1, 1}}, {p4, normal, {0, 1}}};
    return shape;
}

// Every shape is wound counter-clockwise seen from outside, drawn at once as collected, so a group
// culls back faces: with front faces culled for collected shapes and back faces for the same
// vertices drawn at once, one of the two ways would show the shape's inside.
std::int32_t BuildShape(TMesh& mesh, IMaterial* material, const TShape& shape) {
    const auto count = static_cast<std::int32_t>(shape.Vertices.size());
    mesh.ReserveVertices(count);
    const std::int32_t first = mesh.VertexCount;
    for (const TShapeVertex& v : shape.Vertices)
        mesh.AddVertex(v.Position, v.Normal, v.TexCoord);
    const std::int32_t materialIndex = material ? mesh.AddMaterial(material) : -1;
    const std::int32_t g =
        mesh.AddFaceGroup(shape.VerticesPerFace, count / shape.VerticesPerFace, 1, material && material->HasTexture,
                          false, shape.CullingControlled, shape.OneSided, true);
    TFaceGroup& group = mesh.FaceGroups[g];
    for (std::int32_t i = 0; i < count; ++i)
        group.Indices[i] = static_cast<std::uint32_t>(first + i);
    group.MaterialIndices[0] = materialIndex;
    return g;
}

void DrawShapeImmediate(const TShape& shape) {
    glBegin(shape.VerticesPerFace == 4 ? GL_QUADS : GL_TRIANGLES);
    for (const TShapeVertex& v : shape.Vertices) {
        glNormal3f(v.Normal.X, v.Normal.Y, v.Normal.Z);
        glTexCoord2f(v.TexCoord.X, v.TexCoord.Y);
        glVertex3f(v.Position.X, v.Position.Y, v.Position.Z);
    }
    glEnd();
}

namespace {

TMesh* MeshOf(const char* name, std::int32_t capacity, float factor, IMaterial* material, const TShape& shape) {
    auto* mesh = new TMesh(name, factor, capacity);
    BuildShape(*mesh, material, shape);
    return mesh;
}

} // namespace

TMesh* CreateCubeMesh(IMaterial* material, float sx, float sy, float sz) {
    return MeshOf("Cube", 24, 1.5f, material, BoxShape(sx, sy, sz));
}

TMesh* CreateSphereMesh(IMaterial* material, float rx, float ry, float rz, float stepPhi, float stepTheta) {
    return MeshOf("Sphere", 0, 1.6f, material, SphereShape(rx, ry, rz, kTwoPi, std::numbers::pi_v<float>, stepPhi, stepTheta));
}

TMesh* CreateConeMesh(std::uint8_t flags, std::uint8_t axis, IMaterial* material, float height, float topRadius,
                      float bottomRadius, float step) {
    return MeshOf("Cone", 0, 1.6f, material,
                  ConeShape(flags, axis, height, topRadius, topRadius, bottomRadius, bottomRadius, kTwoPi, step));
}

TMesh* CreateCylinderMesh(std::uint8_t flags, std::uint8_t axis, IMaterial* material, float height, float radius,
                          float step) {
    return MeshOf("Cylinder", 0, 1.6f, material, CylinderShape(flags, axis, height, radius, radius, kTwoPi, step));
}

} // namespace kq

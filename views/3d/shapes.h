#pragma once
// Boxes, spheres, cones, cylinders and flat quads centred on the origin, each built once as a
// vertex sequence that either goes into a mesh (transparent materials, collected and sorted) or is
// sent at once with glBegin/glEnd (opaque materials). Angles are radians. Every face is wound
// counter-clockwise seen from outside, so back-face culling keeps the outer surface.

#include <cstdint>
#include <vector>

#include "views/3d/mesh.h"

namespace kq {

struct TShapeVertex {
    Vector3f Position, Normal;
    Vertex2f TexCoord;
};

struct TShape {
    std::int32_t VerticesPerFace = 3;
    bool CullingControlled = true;
    bool OneSided = true;
    std::vector<TShapeVertex> Vertices;
};

// Flags: bit 0 the side. Cylinder: bit 1 the end at -Height/2, bit 2 the end at +Height/2.
// Cone: bit 1 the end at +Height/2 (top radii), bit 2 the end at -Height/2. Axis 0 X, 1 Y, 2 Z.
// Shapes with a step of zero or below raise EMesh.
TShape BoxShape(float sx, float sy, float sz);
TShape SphereShape(float rx, float ry, float rz, float phiMax, float thetaMax, float stepPhi, float stepTheta);
TShape ConeShape(std::uint8_t flags, std::uint8_t axis, float height, float topA, float topB, float bottomA,
                 float bottomB, float sweep, float step);
TShape CylinderShape(std::uint8_t flags, std::uint8_t axis, float height, float radiusA, float radiusB, float sweep,
                     float step);
TShape QuadShape(const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, const Vector3f& p4);

// Appends the shape as one face group with the material (which may be null) and returns the group.
std::int32_t BuildShape(TMesh& mesh, IMaterial* material, const TShape& shape);
// Sends the shape's faces with the material that is current.
void DrawShapeImmediate(const TShape& shape);

// Standalone meshes of one shape each, with full sweeps and circular ends.
TMesh* CreateCubeMesh(IMaterial* material, float sx, float sy, float sz);
TMesh* CreateSphereMesh(IMaterial* material, float rx, float ry, float rz, float stepPhi, float stepTheta);
TMesh* CreateConeMesh(std::uint8_t flags, std::uint8_t axis, IMaterial* material, float height, float topRadius,
                      float bottomRadius, float step);
TMesh* CreateCylinderMesh(std::uint8_t flags, std::uint8_t axis, IMaterial* material, float height, float radius,
                          float step);

} // namespace kq

#pragma once
// The geometry container of the 3D engine: vertex positions, normals, texture coordinates and
// colours, the materials it holds (locked while held) and face groups that index the vertices.
// Importers and primitive shapes build meshes; the 3D screen collects transparent geometry in one
// and draws it sorted by depth.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/services/view_services.h"

namespace kq {

class EMesh : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TFaceGroup {
    std::int32_t VerticesPerFace = 0; // 1 points, 2 lines, 3 triangles, 4 quads, more: polygons
    std::int32_t FaceCount = 0;
    std::vector<std::uint32_t> Indices;
    std::vector<std::int32_t> MaterialIndices;
    bool HasTexCoords = false;
    bool HasColors = false;
    std::uint8_t MaterialMode = 0; // 0 one for the group, 1 one per face, 2 one per index
    bool CullingControlled = false;
    bool OneSided = false;
    bool CullBack = true;
};

struct TFaceIndex {
    std::int32_t Group = 0;
    std::int32_t First = 0; // position of the face's first vertex number in the group's Indices
    float Depth = 0;
};

class TMesh : public TAnimObject {
public:
    // Raises EMesh when the growth factor is below 1.5.
    TMesh(std::string name, float growthFactor, std::int32_t initialVertexCapacity);
    ~TMesh() override;

    void Clear();
    void SetMatrix(const Matrix4f& m);
    std::int32_t IndexOfMaterial(const IMaterial* material) const;
    std::int32_t AddMaterial(IMaterial* material);
    std::int32_t AddVertex(const Vector3f& position, const Vector3f& normal, const Vertex2f& texCoord);
    std::int32_t AddColoredVertex(const Vector3f& position, const Vector3f& normal, const Vertex2f& texCoord,
                                  const Vector3f& color);
    std::int32_t AddVertexXYZ(float px, float py, float pz, float nx, float ny, float nz, float u, float v);
    std::int32_t AddFaceGroup(std::int32_t verticesPerFace, std::int32_t faceCount, std::int32_t materialIndexCount,
                              bool hasTexCoords, bool hasColors, bool cullingControlled, bool oneSided, bool cullBack);
    std::int32_t GetFaceCount() const;
    void Transform(const Matrix4f& m);
    // Appends Other's geometry transformed by M (and by Other's matrix when UseOtherMatrix).
    void Append(const TMesh& other, const Matrix4d& m, bool useOtherMatrix);
    // Orders all faces by ascending mean Z: in eye space the farthest come first.
    void SortFaces();
    // Makes room for Count more vertices at once.
    void ReserveVertices(std::int32_t count);

    std::string Name;
    std::vector<TFaceGroup> FaceGroups;
    Matrix4f Matrix;
    bool MatrixIsIdentity = true;
    bool UnitRows = true;
    std::vector<IMaterial*> Materials;
    std::vector<Vector3f> Positions, Normals;
    std::vector<Vertex2f> TexCoords;
    std::vector<Color4f> Colors;
    std::int32_t VertexCount = 0, FaceGroupCount = 0, MaterialCount = 0;
    float GrowthFactor = 1.5f;
    bool HasTexCoords = false, HasColors = false;
    bool Transparent = false;
    bool Visible = true; // false: RenderMesh draws nothing (a 3DS object saved hidden)
    bool SortedValid = false;
    std::int32_t SortedCount = 0;
    std::vector<TFaceIndex> SortedFaces;

private:
    void ResizeVertexArrays(std::size_t length);
    std::int32_t NextVertex();
    void HoldMaterial(IMaterial* material);
};

// Draws the mesh with vertex arrays; Sorted draws the faces in the order of SortedFaces.
void RenderMesh(TMesh& mesh, bool useMatrix, bool sorted);

} // namespace kq

/*
 * Builds 3D geometry in growing arrays and draws it with OpenGL vertex arrays. Counters separate
 * the places in use from spare room, so the length of a list says nothing about its content.
 * Materials gain a reference and a lock when taken up and give both back in Clear. Append merges
 * another mesh by transforming its vertices and shifting its indices. SortFaces fills the depth
 * order that RenderMesh follows for sorted drawing; a helper then switches arrays, culling and
 * materials as it moves from group to group.
 */
#include "views/3d/mesh.h"

#include <GL/gl.h>

#include <algorithm>

#include "kernel/base/number_text.h"
#include "kernel/services/anim_util.h"
#include "views/3d/material.h"

namespace kq {

namespace {

constexpr std::size_t kInitialListCapacity = 16;

std::size_t Grown(long double needed, float factor) { return static_cast<std::size_t>(needed * factor); }

// Materials and face groups grow when fewer than two free places remain.
template <class T>
void GrowList(std::vector<T>& list, std::int32_t count, float factor) {
    // The lower bound matters for short lists: with 1 entry the factor 1.5 gives 1, so 3 places
    // are made instead. With 15 of 16 in use the list goes to 22.
    if (list.size() < static_cast<std::size_t>(count) + 2)
        list.resize(std::max(Grown(count, factor), static_cast<std::size_t>(count) + 2));
}

// One to four vertices map to separate primitives, many of which fit in one draw call. A polygon
// takes in every vertex of its call, so the renderer issues those one by one.
GLenum PrimitiveOf(std::int32_t verticesPerFace) {
    switch (verticesPerFace) {
    case 1: return GL_POINTS;
    case 2: return GL_LINES;
    case 3: return GL_TRIANGLES;
    case 4: return GL_QUADS;
    default: return GL_POLYGON;
    }
}

} // namespace

TMesh::TMesh(std::string name, float growthFactor, std::int32_t initialVertexCapacity)
    : Name(std::move(name)), GrowthFactor(growthFactor) {
    if (growthFactor < 1.5f)
        throw EMesh("Array growth factor must be a value above 1,5. Got " + FormatFixed(growthFactor, 2) + ".");
    ResizeVertexArrays(static_cast<std::size_t>(std::max(initialVertexCapacity, 0)));
    FaceGroups.resize(kInitialListCapacity);
    Materials.resize(kInitialListCapacity);
}

TMesh::~TMesh() { Clear(); }

// Empties the mesh for reuse but keeps the room of its vertex, material and group lists. The name,
// the growth factor and Visible stay as they are. The destructor relies on this to give back the
// materials.
void TMesh::Clear() {
    for (std::int32_t i = 0; i < MaterialCount; ++i) {
        // The lock goes first, because Release may drop the last reference and end the material.
        Materials[i]->ReleaseLock();
        Materials[i]->Release();
        Materials[i] = nullptr;
    }
    for (std::int32_t i = 0; i < FaceGroupCount; ++i)
        FaceGroups[i] = TFaceGroup{};
    VertexCount = FaceGroupCount = MaterialCount = 0;
    HasTexCoords = HasColors = Transparent = SortedValid = false;
    SortedCount = 0;
    Matrix = Matrix4f{};
    MatrixIsIdentity = UnitRows = true;
}

void TMesh::SetMatrix(const Matrix4f& m) {
    Matrix = m;
    MatrixIsIdentity = false;
    UnitRows = HasUnitRows(m);
}

std::int32_t TMesh::IndexOfMaterial(const IMaterial* material) const {
    for (std::int32_t i = 0; i < MaterialCount; ++i)
        if (Materials[i] == material)
            return i;
    return -1;
}

// Takes one reference and one lock per entry, which Clear gives back entry by entry, so a material
// entered twice is balanced as well. One transparent material makes the whole mesh transparent
// until Clear. The material must not be null.
void TMesh::HoldMaterial(IMaterial* material) {
    GrowList(Materials, MaterialCount, GrowthFactor);
    Materials[MaterialCount++] = material;
    Transparent = Transparent || material->Transparent;
    material->AddRef();
    material->Lock();
}

std::int32_t TMesh::AddMaterial(IMaterial* material) {
    const std::int32_t found = IndexOfMaterial(material);
    if (found >= 0)
        return found;
    HoldMaterial(material);
    return MaterialCount - 1;
}

// Keeps the four arrays at one length, which is why the growth checks look at Positions alone.
void TMesh::ResizeVertexArrays(std::size_t length) {
    Positions.resize(length);
    Normals.resize(length);
    TexCoords.resize(length);
    Colors.resize(length);
}

// Grows from the present length, not from the vertices in use, so the result covers the need: with
// 100 places, 90 used and 20 asked for, 110 are needed and 180 are made.
void TMesh::ReserveVertices(std::int32_t count) {
    const std::size_t needed = static_cast<std::size_t>(VertexCount) + count;
    if (Positions.size() < needed)
        ResizeVertexArrays(Grown(Positions.size() + count, GrowthFactor));
}

// Hands out the next place and grows when fewer than two are free. From an empty mesh at factor
// 1.5 the length goes 0, 1, 3, 6. Growing may move the arrays, so pointers into them do not
// outlast a call.
std::int32_t TMesh::NextVertex() {
    if (Positions.size() < static_cast<std::size_t>(VertexCount) + 2)
        ResizeVertexArrays(std::max(Grown(Positions.size() + 1, GrowthFactor), static_cast<std::size_t>(VertexCount) + 1));
    return VertexCount++;
}

// The colour of the place is left untouched; AddColoredVertex fills it in afterwards.
std::int32_t TMesh::AddVertex(const Vector3f& position, const Vector3f& normal, const Vertex2f& texCoord) {
    const std::int32_t i = NextVertex();
    Positions[i] = position;
    Normals[i] = normal;
    TexCoords[i] = texCoord;
    return i;
}

std::int32_t TMesh::AddColoredVertex(const Vector3f& position, const Vector3f& normal, const Vertex2f& texCoord,
                                     const Vector3f& color) {
    const std::int32_t i = AddVertex(position, normal, texCoord);
    Colors[i] = {color.X, color.Y, color.Z, 1};
    return i;
}

std::int32_t TMesh::AddVertexXYZ(float px, float py, float pz, float nx, float ny, float nz, float u, float v) {
    return AddVertex({px, py, pz}, {nx, ny, nz}, {u, v});
}

// Makes the group with zeroed index lists for the caller to fill. MaterialMode starts at 0, and a
// caller wanting another mode sets it on the group. The number of material indices has to suit the
// mode: for 10 triangles 1, 10 or 30 in modes 0, 1 and 2.
std::int32_t TMesh::AddFaceGroup(std::int32_t verticesPerFace, std::int32_t faceCount,
                                 std::int32_t materialIndexCount, bool hasTexCoords, bool hasColors,
                                 bool cullingControlled, bool oneSided, bool cullBack) {
    GrowList(FaceGroups, FaceGroupCount, GrowthFactor);
    TFaceGroup& group = FaceGroups[FaceGroupCount];
    group = TFaceGroup{};
    group.VerticesPerFace = verticesPerFace;
    group.FaceCount = faceCount;
    group.Indices.assign(static_cast<std::size_t>(verticesPerFace) * faceCount, 0);
    group.MaterialIndices.assign(static_cast<std::size_t>(materialIndexCount), 0);
    group.HasTexCoords = hasTexCoords;
    group.HasColors = hasColors;
    group.CullingControlled = cullingControlled;
    group.OneSided = oneSided;
    group.CullBack = cullBack;
    HasTexCoords = HasTexCoords || hasTexCoords;
    HasColors = HasColors || hasColors;
    SortedValid = false;
    return FaceGroupCount++;
}

std::int32_t TMesh::GetFaceCount() const {
    std::int32_t total = 0;
    for (std::int32_t i = 0; i < FaceGroupCount; ++i)
        total += FaceGroups[i].FaceCount;
    return total;
}

void TMesh::Transform(const Matrix4f& m) {
    TransformPoints3f(Positions.data(), VertexCount, m);
    TransformDirections3f(Normals.data(), VertexCount, m);
    if (!HasUnitRows(m))
        NormalizeVectors3f(Normals.data(), VertexCount);
}

// Copies the other mesh's content behind this one's own. The other mesh has to be a different
// object, as the loops run to its counts while this mesh's counts rise.
void TMesh::Append(const TMesh& other, const Matrix4d& m, bool useOtherMatrix) {
    if (other.FaceGroupCount == 0)
        return;
    SortedValid = false;
    Matrix4f t;
    if (!other.MatrixIsIdentity && useOtherMatrix)
        MatrixMultiply(m, other.Matrix, t);
    else
        MatrixDToF(m, t);
    // Normals are directions, so the translation in the last row is taken out before they are
    // transformed.
    Matrix4f rotation = t;
    rotation.M[3][0] = rotation.M[3][1] = rotation.M[3][2] = 0;

    // The counts from before the copy are the offsets for the copied indices: with 8 vertices and
    // 2 materials here, vertex index 3 becomes 11 and material index 1 becomes 3.
    const std::int32_t firstVertex = VertexCount;
    const std::int32_t firstMaterial = MaterialCount;
    const std::size_t neededVertices = static_cast<std::size_t>(VertexCount) + other.VertexCount;
    if (Positions.size() < neededVertices)
        ResizeVertexArrays(Grown(neededVertices, GrowthFactor));
    for (std::int32_t i = 0; i < other.VertexCount; ++i) {
        Positions[firstVertex + i] = TransformPoint3f(other.Positions[i], t);
        Normals[firstVertex + i] = TransformDirection3f(other.Normals[i], rotation);
        TexCoords[firstVertex + i] = other.TexCoords[i];
        Colors[firstVertex + i] = other.Colors[i];
    }
    if (!HasUnitRows(t))
        NormalizeVectors3f(Normals.data() + firstVertex, other.VertexCount);
    HasTexCoords = HasTexCoords || other.HasTexCoords;
    HasColors = HasColors || other.HasColors;
    VertexCount += other.VertexCount;

    // HoldMaterial instead of AddMaterial: the entries must follow in the same order without gaps,
    // or adding firstMaterial to an index would name the wrong one. A material both meshes use is
    // thus listed twice.
    for (std::int32_t i = 0; i < other.MaterialCount; ++i)
        HoldMaterial(other.Materials[i]);

    for (std::int32_t g = 0; g < other.FaceGroupCount; ++g) {
        const TFaceGroup& source = other.FaceGroups[g];
        GrowList(FaceGroups, FaceGroupCount, GrowthFactor);
        TFaceGroup& group = FaceGroups[FaceGroupCount++];
        group = source;
        for (auto& index : group.Indices)
            index += static_cast<std::uint32_t>(firstVertex);
        // The count the mode calls for: 4 triangles take 1, 4 or 12. Surplus entries are dropped,
        // and a shorter list is not padded, as the zeros would turn into references to
        // firstMaterial.
        const std::size_t materialIndices = source.MaterialMode == 0   ? 1
                                            : source.MaterialMode == 1 ? source.FaceCount
                                                                       : source.Indices.size();
        group.MaterialIndices.resize(std::min(materialIndices, source.MaterialIndices.size()));
        for (auto& index : group.MaterialIndices)
            index += firstMaterial;
    }
}

// Works on the stored positions without applying Matrix, so the result is a depth order from the
// eye only if the vertices are in eye space, as those collected by the 3D screen are.
void TMesh::SortFaces() {
    SortedValid = true;
    const std::size_t faces = static_cast<std::size_t>(GetFaceCount());
    if (SortedFaces.size() < faces)
        SortedFaces.resize(Grown(faces, GrowthFactor));
    std::size_t n = 0;
    for (std::int32_t g = 0; g < FaceGroupCount; ++g) {
        const TFaceGroup& group = FaceGroups[g];
        const float share = 1.0f / static_cast<float>(group.VerticesPerFace);
        for (std::int32_t f = 0; f < group.FaceCount; ++f) {
            const std::int32_t first = f * group.VerticesPerFace;
            float sum = 0;
            for (std::int32_t v = 0; v < group.VerticesPerFace; ++v)
                sum += Positions[group.Indices[first + v]].Z;
            // A triangle with Z of -10, -11 and -12 gets the depth -33 / 3 = -11 and comes before
            // one at -5.
            SortedFaces[n++] = {g, first, sum * share};
        }
    }
    // A quicksort that takes each range's first entry as pivot needs time in the square of the faces,
    // and a recursion as deep as their number, when they come already in order, as the faces of one
    // shape mostly do: a large transparent model froze the view or overflowed the stack. A stable
    // sort keeps faces of equal depth in the order they were collected.
    std::stable_sort(SortedFaces.begin(), SortedFaces.begin() + static_cast<std::ptrdiff_t>(n),
                     [](const TFaceIndex& a, const TFaceIndex& b) { return a.Depth < b.Depth; });
    SortedCount = static_cast<std::int32_t>(n);
}

namespace {

// The drawing state RenderMesh changes and undoes afterwards.
class TMeshRenderer {
public:
    explicit TMeshRenderer(TMesh& mesh) : Mesh_(mesh) {}

    // Draws a run of faces from one group: the whole group in plain order, a single face per call
    // in sorted order. Arrays and material are compared with what is already in effect, so
    // neighbouring faces with equal settings change little.
    void DrawGroup(const TFaceGroup& group, std::int32_t firstFace, std::int32_t faceCount) {
        SetArrays(group);
        SetCulling(group);
        const GLenum primitive = PrimitiveOf(group.VerticesPerFace);
        const std::int32_t per = group.VerticesPerFace;
        switch (group.MaterialMode) {
        case 0:
            UseMaterial(group.MaterialIndices.empty() ? -1 : group.MaterialIndices[0]);
            if (primitive == GL_POLYGON) { // one polygon per face, never merged across faces
                for (std::int32_t f = firstFace; f < firstFace + faceCount; ++f)
                    glDrawElements(primitive, per, GL_UNSIGNED_INT, group.Indices.data() + f * per);
            } else {
                glDrawElements(primitive, per * faceCount, GL_UNSIGNED_INT, group.Indices.data() + firstFace * per);
            }
            break;
        case 1:
            for (std::int32_t f = firstFace; f < firstFace + faceCount; ++f) {
                UseMaterial(group.MaterialIndices[f]);
                glDrawElements(primitive, per, GL_UNSIGNED_INT, group.Indices.data() + f * per);
            }
            break;
        default:
            // A texture, shading or culling cannot change between glBegin and glEnd: a face takes those
            // of its first vertex's material, and each vertex brings its own material's colours.
            for (std::int32_t f = firstFace; f < firstFace + faceCount; ++f) {
                const std::int32_t* materials = group.MaterialIndices.data() + f * per;
                UseMaterial(materials[0]);
                glBegin(primitive);
                for (std::int32_t v = 0; v < per; ++v) {
                    // Also needed for the first vertex: after a face with materials 2, 5, 5 the
                    // colours of 5 remain in OpenGL, and a next face starting with 2 finds 2 still
                    // current, so UseMaterial sends nothing.
                    UseColours(materials[v]);
                    SendVertex(group.Indices[f * per + v]);
                }
                glEnd();
            }
            break;
        }
    }

    void Finish() {
        if (Current_ >= 0)
            Mesh_.Materials[Current_]->Restore();
        if (AttributesPushed_) {
            glPopAttrib();
            if (CullFace_ == GL_FRONT)
                glCullFace(GL_BACK);
        }
        if (ColorArray_)
            glDisableClientState(GL_COLOR_ARRAY);
        if (TexCoordArray_) {
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            glDisable(GL_TEXTURE_2D);
        }
    }

private:
    void SetArrays(const TFaceGroup& group) {
        if (group.HasTexCoords != TexCoordArray_) {
            if (group.HasTexCoords) {
                glTexCoordPointer(2, GL_FLOAT, 0, Mesh_.TexCoords.data());
                glEnableClientState(GL_TEXTURE_COORD_ARRAY);
            } else {
                glDisableClientState(GL_TEXTURE_COORD_ARRAY);
            }
            TexCoordArray_ = group.HasTexCoords;
        }
        if (group.HasColors != ColorArray_) {
            if (group.HasColors) {
                glColorPointer(4, GL_FLOAT, 0, Mesh_.Colors.data());
                glEnableClientState(GL_COLOR_ARRAY);
            } else {
                glDisableClientState(GL_COLOR_ARRAY);
            }
            ColorArray_ = group.HasColors;
        }
    }

    // A group without culling control keeps the culling in effect, be it the one a group before it
    // set. The attributes are saved once, at the first group that controls culling, and popped in
    // Finish.
    void SetCulling(const TFaceGroup& group) {
        if (!group.CullingControlled)
            return;
        if (!AttributesPushed_) {
            glPushAttrib(0x2B44);
            AttributesPushed_ = true;
        }
        if (group.OneSided) {
            glEnable(GL_CULL_FACE);
            const GLenum face = group.CullBack ? GL_BACK : GL_FRONT;
            if (face != CullFace_) {
                glCullFace(face);
                CullFace_ = face;
            }
        } else {
            glDisable(GL_CULL_FACE);
        }
    }

    // A material the mesh takes up that was applied before the mesh (the one a model's display list
    // has in effect, or the screen's) is still marked applied while the mesh's other materials have
    // changed OpenGL's state: it is restored first, so that applying it sends it again.
    void UseMaterial(std::int32_t index) {
        if (index == Current_)
            return;
        if (Current_ >= 0)
            Mesh_.Materials[Current_]->Restore();
        Current_ = Colours_ = index;
        if (Current_ < 0)
            return;
        IMaterial* material = Mesh_.Materials[Current_];
        material->Restore();
        material->Apply();
    }

    void UseColours(std::int32_t index) {
        if (index == Colours_ || index < 0)
            return;
        SendMaterialColours(*Mesh_.Materials[index]);
        Colours_ = index;
    }

    // glVertex comes last because it completes the vertex with the current colour, normal and
    // texture coordinate. glColor3f sets alpha to 1.
    void SendVertex(std::uint32_t i) {
        if (TexCoordArray_)
            glTexCoord2f(Mesh_.TexCoords[i].X, Mesh_.TexCoords[i].Y);
        if (ColorArray_)
            glColor3f(Mesh_.Colors[i].R, Mesh_.Colors[i].G, Mesh_.Colors[i].B);
        glNormal3f(Mesh_.Normals[i].X, Mesh_.Normals[i].Y, Mesh_.Normals[i].Z);
        glVertex3f(Mesh_.Positions[i].X, Mesh_.Positions[i].Y, Mesh_.Positions[i].Z);
    }

    TMesh& Mesh_;
    std::int32_t Current_ = -1;
    std::int32_t Colours_ = -1; // the material whose colours OpenGL holds
    bool TexCoordArray_ = false;
    bool ColorArray_ = false;
    bool AttributesPushed_ = false;
    GLenum CullFace_ = GL_BACK;
};

} // namespace

void RenderMesh(TMesh& mesh, bool useMatrix, bool sorted) {
    if (!mesh.Visible) return;
    const bool ownMatrix = useMatrix && !mesh.MatrixIsIdentity;
    const bool normalize = ownMatrix && !mesh.UnitRows;
    if (ownMatrix) {
        glPushMatrix();
        glMultMatrixf(&mesh.Matrix.M[0][0]);
        if (normalize)
            glEnable(GL_NORMALIZE);
    }
    // Both arrays stay enabled at the end: the 3D screen switches them on in its fixed state, and
    // its DrawPolygons draws from them without enabling them itself.
    glVertexPointer(3, GL_FLOAT, 0, mesh.Positions.data());
    glEnableClientState(GL_VERTEX_ARRAY);
    glNormalPointer(GL_FLOAT, 0, mesh.Normals.data());
    glEnableClientState(GL_NORMAL_ARRAY);

    TMeshRenderer renderer(mesh);
    // SortFaces must have run since the last change; SortedValid is not looked at here.
    if (sorted) {
        for (std::int32_t i = 0; i < mesh.SortedCount; ++i) {
            const TFaceIndex& entry = mesh.SortedFaces[i];
            const TFaceGroup& group = mesh.FaceGroups[entry.Group];
            // First counts indices, DrawGroup wants faces: 12 in a group of quads is face 3.
            renderer.DrawGroup(group, entry.First / group.VerticesPerFace, 1);
        }
    } else {
        for (std::int32_t g = 0; g < mesh.FaceGroupCount; ++g)
            renderer.DrawGroup(mesh.FaceGroups[g], 0, mesh.FaceGroups[g].FaceCount);
    }
    renderer.Finish();

    if (ownMatrix) {
        if (normalize)
            glDisable(GL_NORMALIZE);
        glPopMatrix();
    }
}

} // namespace kq

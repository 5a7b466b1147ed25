/*
 * Turns a loaded 3DS file into plain draw data. BuildScene3DS notes which material names the
 * smoothed meshes use, converts the materials, then the meshes, and last measures the result. The
 * order matters: mesh groups look up their material by name in the scene's list, and may append
 * flat copies to it. Faces share no vertices, so corner c of face f sits at 3f + c in positions,
 * normals and texture coordinates alike, and the group indices rely on that.
 */
#include "importers/3ds/scene3ds.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>

namespace kq::f3ds {

const char* const kBrokenMesh = "This object contains meshes with less than 3 vertices per face, it must be broken.";

namespace {

TPoint3DS Minus(const TPoint3DS& a, const TPoint3DS& b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}

TPoint3DS Cross(const TPoint3DS& a, const TPoint3DS& b) {
    return {a.Y * b.Z - a.Z * b.Y, a.Z * b.X - a.X * b.Z, a.X * b.Y - a.Y * b.X};
}

TPoint3DS Normalised(const TPoint3DS& v) {
    const float length = std::sqrt(v.X * v.X + v.Y * v.Y + v.Z * v.Z);
    // A zero vector comes back unchanged instead of being divided by zero, so a face without area
    // adds nothing to a smoothed sum.
    if (length == 0) return v;
    return {v.X / length, v.Y / length, v.Z / length};
}

TColor3DS Scaled(const TColor3DS& c, float factor) {
    return {c.R * factor, c.G * factor, c.B * factor};
}

bool SameIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// A name with a folder is used as it stands; a bare name is the file of that name in the model's
// folder, whatever the case of its letters.
std::string TextureFile(const std::string& name, const std::string& modelFile) {
    const std::filesystem::path path(name);
    if (path.has_parent_path()) return name;
    const std::filesystem::path folder = std::filesystem::path(modelFile).parent_path();
    std::error_code error;
    // An empty folder means the model was named without one, so the current directory is searched.
    // With the error code passed, a folder that cannot be opened yields no entries instead of an
    // exception, and the joined path below is returned whether or not such a file exists.
    for (const auto& entry : std::filesystem::directory_iterator(folder.empty() ? "." : folder, error))
        if (SameIgnoringCase(entry.path().filename().string(), name)) return entry.path().string();
    return (folder / path).string();
}

// Names of the materials that some mesh with smoothing groups uses.
std::vector<std::string> SmoothedMaterials(TFile3DS& file) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < file.Objects().MeshCount(); ++i) {
        const TMesh3DS* mesh = file.Objects().Mesh(i);
        if (mesh->Smoothing.empty()) continue;
        for (const TObjMat3DS& group : mesh->MatGroups) names.push_back(group.Name);
    }
    return names;
}

TSceneMaterial3DS MakeMaterial(const TMaterial3DS& m, const std::vector<std::string>& smoothed,
                               const std::string& modelFile) {
    TSceneMaterial3DS s;
    s.Name = m.Name;
    s.Ambient = m.Ambient;
    s.Diffuse = m.Diffuse;
    s.Specular = m.Specular;
    s.Shininess = m.Shininess;
    // Diffuse (0.8, 0.4, 0) with SelfIllum 0.5 gives the emission (0.4, 0.2, 0).
    s.Emission = Scaled(m.Diffuse, m.SelfIllum);
    // A material may serve smoothed and unsmoothed meshes at once; the latter get a copy with
    // Smooth off from GroupMaterial.
    s.Smooth = m.Shading != 1 && std::find(smoothed.begin(), smoothed.end(), m.Name) != smoothed.end();
    s.Solid = m.Shading != 0;
    s.CullFaces = !m.TwoSided;
    s.Transparency = std::fabs(m.Transparency);
    const TBitmap3DS& texture = m.Maps[0].Map;
    if (!texture.Name.empty()) {
        s.TextureFile = TextureFile(texture.Name, modelFile);
        s.UOffset = texture.UOffset;
        s.VOffset = texture.VOffset;
        s.UScale = texture.UScale;
        s.VScale = texture.VScale;
        s.Rotation = texture.Rotation;
    }
    return s;
}

// Returns Materials.size() when no name matches exactly, case included; callers compare with that
// size.
std::size_t FindMaterial(const TScene3DS& scene, const std::string& name) {
    for (std::size_t i = 0; i < scene.Materials.size(); ++i)
        if (scene.Materials[i].Name == name) return i;
    return scene.Materials.size();
}

// The material of a group: the named one for smoothed meshes; else its flat copy, made once.
std::size_t GroupMaterial(TScene3DS& scene, const std::string& name, bool smoothed) {
    if (smoothed) return FindMaterial(scene, name);
    const std::size_t flat = FindMaterial(scene, "flat_" + name);
    if (flat < scene.Materials.size()) return flat;
    const std::size_t original = FindMaterial(scene, name);
    if (original == scene.Materials.size()) return original;
    // Copied out before the list grows: push_back may reallocate, so references into Materials do
    // not outlive this call, while indices do.
    TSceneMaterial3DS copy = scene.Materials[original];
    copy.Smooth = false;
    copy.Name = "flat_" + name;
    scene.Materials.push_back(std::move(copy));
    return scene.Materials.size() - 1;
}

TSceneMesh3DS MakeMesh(TScene3DS& scene, const TMesh3DS& mesh, int release) {
    // The test counts the vertices of the mesh, not of a face. One such mesh ends the whole build
    // with this exception.
    if (mesh.Vertices.size() < 3) throw EModel3DS(kBrokenMesh);
    TSceneMesh3DS s;
    s.Name = mesh.Name;
    s.Visible = !mesh.Hidden();
    s.Normals = CornerNormals3DS(mesh, release);
    s.Positions.reserve(mesh.Faces.size() * 3);
    s.TexCoords.reserve(mesh.Faces.size() * 3);
    TTexVert3DS previous;
    for (const TFace3DS& face : mesh.Faces) {
        for (std::uint16_t v : {face.A, face.B, face.C}) {
            s.Positions.push_back(mesh.Vertices[v]);
            // A vertex without a texture coordinate repeats that of the corner before it: with two
            // TexVertices, face (0, 1, 2) gets coordinates 0, 1 and 1 again.
            if (v < mesh.TexVertices.size()) previous = mesh.TexVertices[v];
            s.TexCoords.push_back(previous);
        }
    }
    const bool texCoords = !mesh.TexVertices.empty();
    auto corners = [](std::uint32_t face, std::vector<std::uint32_t>& indices) {
        for (std::uint32_t c = 0; c < 3; ++c) indices.push_back(face * 3 + c);
    };
    // One group draws the whole mesh with material index 0, which is valid because BuildScene3DS
    // adds a material when the file has none.
    if (mesh.MatGroups.empty()) {
        TSceneGroup3DS& group = s.Groups.emplace_back();
        group.HasTexCoords = texCoords;
        for (std::uint32_t f = 0; f < mesh.Faces.size(); ++f) corners(f, group.Indices);
        return s;
    }
    for (const TObjMat3DS& matGroup : mesh.MatGroups) {
        const std::size_t material = GroupMaterial(scene, matGroup.Name, !mesh.Smoothing.empty());
        // With an unknown material the group is dropped, but the vertices of its faces stay in
        // Positions and still count towards the bounds.
        if (material == scene.Materials.size()) continue;
        TSceneGroup3DS& group = s.Groups.emplace_back();
        group.Material = material;
        group.HasTexCoords = texCoords;
        for (std::uint16_t f : matGroup.Faces) corners(f, group.Indices);
    }
    return s;
}

} // namespace

TPoint3DS FaceNormal3DS(const TMesh3DS& mesh, const TFace3DS& face, int release) {
    // For A (1, 0, 0), B (0, 0, 0) and C (0, 1, 0), Cross(p, q) is (0, 0, 1), used up to release
    // 1; later releases swap the operands and get (0, 0, -1).
    const TPoint3DS p = Minus(mesh.Vertices[face.A], mesh.Vertices[face.B]);
    const TPoint3DS q = Minus(mesh.Vertices[face.C], mesh.Vertices[face.B]);
    return Normalised(release <= 1 ? Cross(p, q) : Cross(q, p));
}

std::vector<TPoint3DS> CornerNormals3DS(const TMesh3DS& mesh, int release) {
    std::vector<TPoint3DS> faceNormals;
    faceNormals.reserve(mesh.Faces.size());
    for (const TFace3DS& face : mesh.Faces) faceNormals.push_back(FaceNormal3DS(mesh, face, release));
    std::vector<TPoint3DS> normals;
    normals.reserve(mesh.Faces.size() * 3);
    if (mesh.Smoothing.empty()) {
        for (const TPoint3DS& n : faceNormals) normals.insert(normals.end(), 3, n);
        return normals;
    }
    // The faces at each vertex, once per corner of theirs on it, in face order: summing over them
    // adds the same normals in the same order as a pass over all faces would.
    std::vector<std::uint32_t> start(mesh.Vertices.size() + 1, 0);
    // Counts go one slot up so that the running sum below turns them into start offsets. Faces (0,
    // 1, 2) and (0, 2, 3) on four vertices give start = 0, 2, 3, 5, 6.
    for (const TFace3DS& face : mesh.Faces)
        for (std::uint16_t v : {face.A, face.B, face.C}) ++start[v + 1];
    for (std::size_t v = 0; v < mesh.Vertices.size(); ++v) start[v + 1] += start[v];
    std::vector<std::uint32_t> faces(start.back());
    // A moving write position per vertex, kept apart so that start still marks the ranges
    // afterwards. For the two faces above, faces becomes 0, 1, 0, 0, 1, 1.
    std::vector<std::uint32_t> fill(start.begin(), start.end() - 1);
    for (std::uint32_t f = 0; f < mesh.Faces.size(); ++f)
        for (std::uint16_t v : {mesh.Faces[f].A, mesh.Faces[f].B, mesh.Faces[f].C}) faces[fill[v]++] = f;
    for (std::uint32_t f = 0; f < mesh.Faces.size(); ++f) {
        const std::uint32_t mask = mesh.Smoothing[f];
        for (std::uint16_t v : {mesh.Faces[f].A, mesh.Faces[f].B, mesh.Faces[f].C}) {
            // A face in no smoothing group shares no bit even with itself, so its sum would stay
            // empty without this case.
            if (mask == 0) {
                normals.push_back(faceNormals[f]);
                continue;
            }
            TPoint3DS sum;
            for (std::uint32_t i = start[v]; i < start[v + 1]; ++i) {
                // One shared bit is enough: masks 3 and 2 smooth together, masks 1 and 2 do not.
                if ((mesh.Smoothing[faces[i]] & mask) == 0) continue;
                const TPoint3DS& n = faceNormals[faces[i]];
                sum = {sum.X + n.X, sum.Y + n.Y, sum.Z + n.Z};
            }
            normals.push_back(Normalised(sum));
        }
    }
    return normals;
}

void ComputeBounds3DS(TScene3DS& scene) {
    scene.FaceCount = scene.VertexCount = 0;
    bool any = false;
    TPoint3DS min, max;
    for (const TSceneMesh3DS& mesh : scene.Meshes) {
        // Faces are counted through the groups, so one listed in two groups counts twice. Hidden
        // meshes are included.
        for (const TSceneGroup3DS& group : mesh.Groups) scene.FaceCount += static_cast<std::int32_t>(group.Indices.size() / 3);
        scene.VertexCount += static_cast<std::int32_t>(mesh.Positions.size());
        for (const TPoint3DS& p : mesh.Positions) {
            // The first point seeds both corners; a fixed start value would be pulled into the
            // box.
            if (!any) min = max = p;
            any = true;
            min = {std::min(min.X, p.X), std::min(min.Y, p.Y), std::min(min.Z, p.Z)};
            max = {std::max(max.X, p.X), std::max(max.Y, p.Y), std::max(max.Z, p.Z)};
        }
    }
    scene.BoundsPosition = min;
    scene.BoundsSize = {std::fabs(max.X - min.X), std::fabs(max.Y - min.Y), std::fabs(max.Z - min.Z)};
}

TScene3DS BuildScene3DS(TFile3DS& file) {
    TScene3DS scene;
    const std::vector<std::string> smoothed = SmoothedMaterials(file);
    for (std::size_t i = 0; i < file.Materials().Count(); ++i)
        scene.Materials.push_back(MakeMaterial(*file.Materials().Material(i), smoothed, file.FileName()));
    if (scene.Materials.empty()) scene.Materials.emplace_back();
    const int release = file.DatabaseRelease();
    for (std::size_t i = 0; i < file.Objects().MeshCount(); ++i)
        scene.Meshes.push_back(MakeMesh(scene, *file.Objects().Mesh(i), release));
    ComputeBounds3DS(scene);
    return scene;
}

} // namespace kq::f3ds

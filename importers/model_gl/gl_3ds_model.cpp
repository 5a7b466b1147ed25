/*
 * Turns a 3DS file into materials and meshes and draws them from an OpenGL display list.
 * LoadFromFile reads the file, has a scene built from it, makes the materials and then the meshes
 * that refer to them by index, and finally transforms the meshes and compiles the list. Drawing
 * only replays that list, so changed meshes show up only after BuildList has run again. A failed
 * load leaves the object empty.
 */
#include "importers/model_gl/gl_3ds_model.h"

#include "views/gl/anim_globals.h"
#include "views/3d/material.h"
#include "views/3d/mesh.h"
#include "views/gl/ogl_globals.h"
#include "views/pictures/texture.h"

namespace kq {

namespace {

Vector3f Colour(const f3ds::TColor3DS& c) { return {c.R, c.G, c.B}; }

Vector3f Point(const f3ds::TPoint3DS& p) { return {p.X, p.Y, p.Z}; }

// Texture map 1 of the material; a texture that cannot be read leaves the material untextured.
void AttachTexture(glMaterial& material, const f3ds::TSceneMaterial3DS& source) {
    if (source.TextureFile.empty()) return;
    auto* texture = new glTexture;
    try {
        texture->LoadFromFile(source.TextureFile, 0, 0);
        texture->SetWrap(1, 1);
        texture->TranslateMatrix(source.UOffset, source.VOffset);
        texture->ScaleMatrix(source.UScale, source.VScale);
        texture->RotateMatrix(source.Rotation);
        material.SetTexture(texture);
    } catch (const std::exception&) {
    }
    // Reached after success and after a swallowed exception alike, so this function's own
    // reference is given up either way.
    texture->Release();
}

glMaterial* MakeMaterial(const f3ds::TSceneMaterial3DS& source) {
    auto* material = new glMaterial;
    material->SetAmbient(Colour(source.Ambient));
    material->SetDiffuse(Colour(source.Diffuse));
    material->SetSpecular(Colour(source.Specular));
    material->SetShininess(source.Shininess);
    material->SetEmission(Colour(source.Emission));
    material->SetShadeModel(source.Smooth);
    material->SetSolid(source.Solid);
    material->SetCullingEnabled(source.CullingEnabled);
    material->SetCullFaces(source.CullFaces);
    material->SetCullBack(source.CullBack);
    material->SetTransparency(source.Transparency);
    AttachTexture(*material, source);
    return material;
}

} // namespace

gl3DS::~gl3DS() { Clear(); }

// Also works on an empty object, so it serves the destructor, the start of a load and a failed
// load. Each entry of Materials stands for one reference, given back here.
void gl3DS::Clear() {
    DeleteDisplayList();
    ReleaseMeshes();
    for (glMaterial* material : Materials) material->Release();
    Materials.clear();
}

void Load3dsModelFile(f3ds::TFile3DS& file, const std::string& fileName) {
    file.LoadFromFile(fileName);
    if (!file.HoldsModel()) throw EOGL3DS("\"" + fileName + "\" is no 3DS model file.");
}

void gl3DS::LoadFromFile(const std::string& fileName, const Matrix4f& transformation) {
    Clear();
    // Declared outside the try block, so it still exists when a catch block calls Clear().
    TDummyContextScope scope;
    f3ds::TFile3DS file;
    // Reading fills the first 0.9 of the progress: position 500 of 1000 reports 0.45. The building
    // steps below report the rest.
    if (OnProgress)
        file.SetProgress([this, size = std::uint32_t(0)](std::uint32_t position, std::uint32_t total) mutable {
            // The first call brings the file's size, every later one the reader's position in it.
            if (size == 0) size = total;
            else Progress(0.9f * float(double(position) / double(size)));
        });
    // The order matters: BuildMesh looks up finished materials, and SetTransformation compiles the
    // meshes that exist by then.
    try {
        Load3dsModelFile(file, fileName);
        f3ds::TScene3DS scene = f3ds::BuildScene3DS(file);
        BuildMaterials(scene);
        Progress(0.92f);
        for (const f3ds::TSceneMesh3DS& mesh : scene.Meshes) BuildMesh(mesh);
        Progress(0.97f);
        SetTransformation(transformation);
        Progress(1);
        CheckGLError<EOGL3DS>();
    } catch (const f3ds::EModel3DS& error) {
        // Drops whatever was built so far; the reader's error then goes on as EOGL3DS with its
        // text unchanged.
        Clear();
        throw EOGL3DS(error.what());
    } catch (...) {
        Clear();
        throw;
    }
    FileName = fileName;
}

// Keeps the scene's order, because a group's material number is used as an index into Materials.
void gl3DS::BuildMaterials(const f3ds::TScene3DS& scene) {
    for (const f3ds::TSceneMaterial3DS& source : scene.Materials) Materials.push_back(MakeMaterial(source));
}

void gl3DS::BuildMesh(const f3ds::TSceneMesh3DS& source) {
    auto* mesh = new TMesh(source.Name, 2.0f, static_cast<std::int32_t>(source.Positions.size()));
    // Stored before it is filled, so that Clear() finds the mesh if a later step throws. Normals
    // and texture coordinates need an entry for each position.
    Meshes.push_back(mesh);
    mesh->Visible = source.Visible;
    for (std::size_t v = 0; v < source.Positions.size(); ++v)
        mesh->AddVertex(Point(source.Positions[v]), Point(source.Normals[v]),
                        {source.TexCoords[v].U, source.TexCoords[v].V});
    for (const f3ds::TSceneGroup3DS& group : source.Groups) {
        // Three indices make one triangle: 12 indices give 4 faces.
        const std::int32_t faces = static_cast<std::int32_t>(group.Indices.size() / 3);
        const std::int32_t g = mesh->AddFaceGroup(3, faces, 1, group.HasTexCoords, false, false, false, false);
        // Translates the scene's material number into the mesh's own; a number out of range makes
        // at() throw, which ends the load.
        const std::int32_t material = mesh->AddMaterial(Materials.at(group.Material));
        TFaceGroup& target = mesh->FaceGroups[std::size_t(g)];
        target.MaterialIndices[0] = material;
        target.Indices = group.Indices;
    }
}

// Works on the meshes as they stand, so a second call adds to the first. Bounds and list are
// renewed afterwards because both depend on the vertices.
void gl3DS::SetTransformation(const Matrix4f& matrix) {
    for (TMesh* mesh : Meshes) mesh->Transform(matrix);
    ComputeBounds(false);
    BuildList();
}

// Transparent meshes are left out of the list.
void gl3DS::BuildList() {
    BuildDisplayList([this] {
        for (TMesh* mesh : Meshes)
            if (!mesh->Transparent) RenderMesh(*mesh, true, false);
    });
}

// Draws nothing before a list exists or without an active 3D screen.
void gl3DS::Draw() {
    IScreen3D* screen = GetActiveScreen3D();
    if (DisplayList() == 0 || screen == nullptr) return;
    DrawList(*screen, nullptr);
}

void gl3DS::DrawScaled(float x, float y, float z) {
    IScreen3D* screen = GetActiveScreen3D();
    if (DisplayList() == 0 || screen == nullptr) return;
    const float scale[3] = {x, y, z};
    DrawList(*screen, scale);
}

} // namespace kq

/*
 * Loads a VRML scene, keeps the meshes, materials, textures and fonts made from it, and compiles
 * the display list that draws it. LoadFromFile empties the model, reads the scene and runs the
 * conversion, which fills the tables through AddMesh and the Register methods; SetTransformation
 * then compiles the list and places the meshes. The drawing walk finds what the conversion made by
 * node sequence number, so tables and scene must come from the same load. The scene stays in
 * memory because each new transformation compiles the list from it again. Material entry 0
 * outlives Clear and serves shapes without a material.
 */
#include "importers/model_gl/gl_vrml_model.h"

#include "importers/model_gl/vrml_conversion.h"
#include "kernel/base/text_routines.h"
#include "views/gl/anim_globals.h"
#include "kernel/services/anim_util.h"
#include "views/3d/material.h"
#include "views/3d/mesh.h"
#include "views/gl/ogl_globals.h"
#include "views/pictures/outline_font.h"
#include "views/pictures/texture.h"

namespace kq {

namespace {

Vector3f Vec(const float* v) { return {v[0], v[1], v[2]}; }

bool SameColour(const Vector3f& a, const Vector3f& b) { return a.X == b.X && a.Y == b.Y && a.Z == b.Z; }

// A new material of the values: smooth, filled, culling left to the face groups.
glMaterial* NewMaterial(const Vector3f& ambient, const Vector3f& diffuse, const Vector3f& specular,
                        const Vector3f& emission, float shininess, float transparency) {
    auto* material = new glMaterial;
    material->SetAmbient(ambient);
    material->SetDiffuse(diffuse);
    material->SetSpecular(specular);
    material->SetEmission(emission);
    material->SetShininess(shininess);
    material->SetTransparency(transparency);
    material->SetShadeModel(true);
    material->SetSolid(true);
    material->SetCullingEnabled(false);
    return material;
}

} // namespace

glVRML::glVRML() {
    // The VRML 1.0 default material. It has no users, so FindMaterial cannot return it until a
    // node with equal values and index 0 is entered.
    Materials.push_back({NewMaterial({0.2f, 0.2f, 0.2f}, {0.8f, 0.8f, 0.8f}, {}, {}, 0.2f, 0), {}, 0});
}

glVRML::~glVRML() {
    Clear();
    // Clear keeps entry 0, so its reference is given up here.
    Materials[0].Material->Release();
}

void glVRML::Clear() {
    Scene.reset();
    // The list goes first, as it refers to the textures and font lists given up below.
    DeleteDisplayList();
    ReleaseMeshes();
    MeshKeys.clear();
    BaseMatrices_.clear();
    FirstMeshes_.clear();
    InstanceNumbers_.clear();
    MeshVertices_ = 0;
    for (std::size_t i = 1; i < Materials.size(); ++i) Materials[i].Material->Release();
    Materials.resize(1);
    // Equal materials of index 0 share entry 0; numbers left from this scene would match nodes of
    // the next one.
    Materials[0].Users.clear();
    if (!Fonts.empty() && gOpenGLInitialized) {
        TDummyContextScope scope;
        for (const TVRMLFontEntry& font : Fonts) glDeleteLists(font.ListBase, 256);
    }
    Fonts.clear();
    for (TVRMLTextureEntry& entry : Textures) entry.Texture->Release();
    Textures.clear();
}

void glVRML::LoadFromFile(const std::string& fileName, const Matrix4f& transformation) {
    Clear();
    Scene = std::make_unique<vrml::TVRML>();
    try {
        // The whole conversion needs a current context, since it creates textures and font lists.
        TDummyContextScope scope;
        // Reading fills the first nine tenths of the progress: a reader's 0.5 is reported as 0.45.
        if (OnProgress) Scene->OnProgress = [this](float fraction) { Progress(fraction * 0.9f); };
        Scene->LoadFromFile(fileName);
        ConvertVRMLMeshes(*this, *Scene);
        // Kept before SetTransformation overwrites the meshes' matrices, in the order of Meshes,
        // by which it indexes them.
        for (const TMesh* mesh : Meshes) BaseMatrices_.push_back(mesh->Matrix);
        Progress(0.95f);
        SetTransformation(transformation);
        Progress(1);
        CheckGLError<EOGLVRML>();
    } catch (...) {
        // A failed load leaves an empty model, not half a scene; FileName keeps its earlier value.
        Clear();
        throw;
    }
    FileName = fileName;
}

void glVRML::BuildList(const Matrix4f* matrix) {
    BuildDisplayList([&] {
        if (matrix != nullptr) {
            glPushMatrix();
            glMultMatrixf(&matrix->M[0][0]);
        }
        DrawVRMLScene(*this, *Scene);
        if (matrix != nullptr) glPopMatrix();
    });
}

// Combines the matrix with the matrices of the conversion, not with the last result: moving by 2
// and then by 5 leaves the meshes moved by 5, not 7.
void glVRML::SetTransformation(const Matrix4f& matrix) {
    if (!Scene) return;
    BuildList(&matrix);
    for (std::size_t i = 0; i < Meshes.size(); ++i) {
        Matrix4f product;
        MatrixMultiply(matrix, BaseMatrices_[i], product);
        Meshes[i]->SetMatrix(product);
    }
    // A scene of lines or text alone has no mesh vertices and keeps the bounds it had.
    ComputeBounds(true);
}

void glVRML::Draw() {
    IScreen3D* screen = GetActiveScreen3D();
    if (DisplayList() == 0 || screen == nullptr)
        throw EOGLVRML("Trying to draw uninitialized model or no 3D screen is active.");
    DrawList(*screen, nullptr);
}

void glVRML::DrawScaled(float x, float y, float z) {
    IScreen3D* screen = GetActiveScreen3D();
    if (DisplayList() == 0 || screen == nullptr)
        throw EOGLVRML("Trying to draw uninitialized model or no 3D screen is active.");
    const float scale[3] = {x, y, z};
    DrawList(*screen, scale);
}

int glVRML::FindMaterial(const vrml::TVRMLNode& node, std::int32_t index) const {
    for (std::size_t i = 0; i < Materials.size(); ++i) {
        if (Materials[i].Index != index) continue;
        for (std::int32_t user : Materials[i].Users)
            if (user == node.SequenceNumber) return static_cast<int>(i);
    }
    return -1;
}

int glVRML::AddMesh(const vrml::TVRMLNode& node, TMesh* mesh) {
    Meshes.push_back(mesh);
    MeshKeys.push_back(node.SequenceNumber);
    // A node used twice keeps its first mesh here; emplace does not replace an entry.
    FirstMeshes_.emplace(node.SequenceNumber, mesh);
    MeshVertices_ += mesh->VertexCount;
    // Checked after the mesh is in Meshes, so that Clear releases it when this raises.
    if (MeshVertices_ > MaxMeshVertices) throw EOGLVRML("The scene has too many vertices to draw.");
    return static_cast<int>(Meshes.size()) - 1;
}

TMesh* glVRML::MeshOf(const vrml::TVRMLNode& node) const {
    const auto found = FirstMeshes_.find(node.SequenceNumber);
    return found != FirstMeshes_.end() ? found->second : nullptr;
}

std::int32_t glVRML::InstanceNodeNumber(std::int32_t instance, std::int32_t body, std::int32_t firstFree) {
    // The map's size is read before the insertion: with firstFree 100 the first pair gets 100, the
    // next new pair 101, and the first pair 100 again.
    const auto found =
        InstanceNumbers_.try_emplace({instance, body}, firstFree + static_cast<std::int32_t>(InstanceNumbers_.size()));
    return found.first->second;
}

int glVRML::RegisterMaterial(const vrml::TVRMLNode& node, const vrml::VRMLMaterialValues& values, std::int32_t index) {
    const Vector3f ambient = Vec(values.Ambient), diffuse = Vec(values.Diffuse), specular = Vec(values.Specular),
                   emission = Vec(values.Emissive);
    // An entry is shared only by materials of the same index: FindMaterial finds a node's material by
    // its index, and an entry shared across indices would be found for one of them only, leaving the
    // other to fall back to the node's first material or to fail the load.
    int found = -1;
    for (std::size_t i = 0; i < Materials.size() && found < 0; ++i) {
        const glMaterial& m = *Materials[i].Material;
        // Values are compared exactly. Textured copies are passed over, or a plain material would
        // pick up their texture.
        if (Materials[i].Index == index && SameColour(m.Diffuse(), diffuse) && SameColour(m.Emission(), emission) &&
            SameColour(m.Specular(), specular) && SameColour(m.Ambient(), ambient) && m.Shininess() == values.Shininess &&
            m.Transparency() == values.Transparency && m.Texture() == nullptr)
            found = static_cast<int>(i);
    }
    if (found < 0) {
        Materials.push_back({NewMaterial(ambient, diffuse, specular, emission, values.Shininess, values.Transparency), {},
                             index});
        found = static_cast<int>(Materials.size()) - 1;
    }
    Materials[std::size_t(found)].Users.push_back(node.SequenceNumber);
    return found;
}

int glVRML::RegisterTexturedMaterial(const vrml::TVRMLNode& textureNode, int baseEntry) {
    const TVRMLMaterialEntry& base = Materials.at(std::size_t(baseEntry));
    const glMaterial& m = *base.Material;
    // The texture node is entered as the user, so the Material node's own number still finds the
    // untextured entry.
    Materials.push_back({NewMaterial(m.Ambient(), m.Diffuse(), m.Specular(), m.Emission(), m.Shininess(),
                                     m.Transparency()),
                         {textureNode.SequenceNumber}, base.Index});
    return static_cast<int>(Materials.size()) - 1;
}

int glVRML::RegisterTexture(const vrml::TVRMLNode& node, const std::string& fileName) {
    // Each embedded picture gets a texture of its own, which the caller fills with pixels.
    if (fileName.empty()) {
        Textures.push_back({new glTexture, {node.SequenceNumber}});
        return static_cast<int>(Textures.size()) - 1;
    }
    for (std::size_t i = 0; i < Textures.size(); ++i) {
        if (!SameTextAscii(Textures[i].Texture->FileName, fileName)) continue;
        Textures[i].Users.push_back(node.SequenceNumber);
        return static_cast<int>(i);
    }
    auto* texture = new glTexture;
    try {
        texture->LoadFromFile(fileName, 0, 0);
    } catch (...) {
        texture->Release();
        throw;
    }
    Textures.push_back({texture, {node.SequenceNumber}});
    return static_cast<int>(Textures.size()) - 1;
}

int glVRML::RegisterFont(const vrml::TVRMLNode& node, const std::string& face, bool bold, bool italic) {
    for (std::size_t i = 0; i < Fonts.size(); ++i) {
        TVRMLFontEntry& font = Fonts[i];
        if (SameTextAscii(font.FaceName, face) && font.Bold == bold && font.Italic == italic) {
            font.Users.push_back(node.SequenceNumber);
            return static_cast<int>(i);
        }
    }
    // One set of lists serves all nodes of the same face and style; Clear deletes it as 256 lists
    // from this base.
    const GLuint base = CreateOutlineFont(face, bold, italic, 0, WGL_FONT_POLYGONS, 0.1f);
    Fonts.push_back({base, face, bold, italic, {node.SequenceNumber}});
    return static_cast<int>(Fonts.size()) - 1;
}

} // namespace kq

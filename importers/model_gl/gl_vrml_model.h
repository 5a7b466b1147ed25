#pragma once
// glVRML: the 3D model of ".wrl" files. The scene read from the file is converted into meshes (for
// faces and primitive shapes) and one display list that draws everything static; materials,
// textures and outline fonts are shared between the nodes that use them and found again by the
// nodes' sequence numbers.

#include <map>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include "importers/model_gl/mesh_model.h"
#include "importers/vrml/vrml_node.h"
#include "views/gl/engine_errors.h"

namespace kq {

class glMaterial;
class glTexture;

class EOGLVRML : public EAnimEngine {
public:
    using EAnimEngine::EAnimEngine;
};

struct TVRMLTextureEntry {
    glTexture* Texture = nullptr;
    std::vector<std::int32_t> Users;
};

struct TVRMLFontEntry {
    GLuint ListBase = 0; // the first of 256 lists
    std::string FaceName;
    bool Bold = false, Italic = false;
    std::vector<std::int32_t> Users;
};

struct TVRMLMaterialEntry {
    glMaterial* Material = nullptr;
    std::vector<std::int32_t> Users;
    std::int32_t Index = 0; // within its Material node
};

class glVRML : public glMeshModel {
public:
    glVRML();
    ~glVRML() override;
    void LoadFromFile(const std::string& fileName, const Matrix4f& transformation) override;
    void SetTransformation(const Matrix4f& matrix) override;
    void Draw() override;
    void DrawScaled(float x, float y, float z) override;
    void Clear();

    // Entry of the node's material of that index; -1 when none.
    int FindMaterial(const vrml::TVRMLNode& node, std::int32_t index) const;
    int AddMesh(const vrml::TVRMLNode& node, TMesh* mesh);
    int RegisterMaterial(const vrml::TVRMLNode& node, const vrml::VRMLMaterialValues& values, std::int32_t index);
    int RegisterTexturedMaterial(const vrml::TVRMLNode& textureNode, int baseEntry);
    // An empty name makes an entry with an empty texture; a picture that cannot be read fails the load.
    int RegisterTexture(const vrml::TVRMLNode& node, const std::string& fileName);
    int RegisterFont(const vrml::TVRMLNode& node, const std::string& face, bool bold, bool italic);
    // The first entry whose users hold the node's number; -1 when none.
    template <class E>
    static int UsedBy(const std::vector<E>& entries, const vrml::TVRMLNode& node);
    // The first mesh made for the node; nullptr when none.
    TMesh* MeshOf(const vrml::TVRMLNode& node) const;
    // The number that the copy of the prototype body's node Body goes by in the instance Instance
    // (both sequence numbers; FirstFree is the scene's first number no node has): each instance's
    // copies take numbers of their own, the same in every pass and every rebuild of the list, so
    // that each instance finds its own meshes and materials.
    std::int32_t InstanceNodeNumber(std::int32_t instance, std::int32_t body, std::int32_t firstFree);

    std::unique_ptr<vrml::TVRML> Scene;
    std::vector<TVRMLTextureEntry> Textures;
    std::vector<TVRMLFontEntry> Fonts;
    std::vector<TVRMLMaterialEntry> Materials; // entry 0: the default material
    std::vector<std::int32_t> MeshKeys;
    // The most vertices the meshes of one scene may hold: nodes used over and over could otherwise
    // ask for more memory than there is.
    std::int64_t MaxMeshVertices = 5'000'000;

private:
    // The meshes' matrices as the conversion made them: a new transformation replaces the last one
    // for the meshes as it does for the display list.
    std::vector<Matrix4f> BaseMatrices_;
    std::unordered_map<std::int32_t, TMesh*> FirstMeshes_; // by node number
    std::map<std::pair<std::int32_t, std::int32_t>, std::int32_t> InstanceNumbers_;
    std::int64_t MeshVertices_ = 0;
    void BuildList(const Matrix4f* matrix);
    void Progress(float fraction) const {
        if (OnProgress) OnProgress(fraction);
    }
};

template <class E>
int glVRML::UsedBy(const std::vector<E>& entries, const vrml::TVRMLNode& node) {
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (std::int32_t user : entries[i].Users)
            if (user == node.SequenceNumber) return static_cast<int>(i);
    return -1;
}

} // namespace kq

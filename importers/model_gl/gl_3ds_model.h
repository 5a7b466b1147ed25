#pragma once
// gl3DS: the 3D model of ".3ds" files. The file's materials become engine materials, each mesh a
// TMesh of three vertices per face, and the opaque meshes one display list.

#include <string>
#include <vector>

#include "importers/3ds/scene3ds.h"
#include "importers/model_gl/mesh_model.h"
#include "views/gl/engine_errors.h"

namespace kq {

class glMaterial;

class EOGL3DS : public EAnimEngine {
public:
    using EAnimEngine::EAnimEngine;
};

// Reads File, which must hold a 3DS model: a file of another kind would give an empty model that
// draws nothing, unnoticed. Raises the reader's errors, or EOGL3DS.
void Load3dsModelFile(f3ds::TFile3DS& file, const std::string& fileName);

class gl3DS : public glMeshModel {
public:
    ~gl3DS() override;
    void LoadFromFile(const std::string& fileName, const Matrix4f& transformation) override;
    void SetTransformation(const Matrix4f& matrix) override;
    void Draw() override;
    void DrawScaled(float x, float y, float z) override;
    void Clear();

    // The file's materials in file order, then the "flat_" copies.
    std::vector<glMaterial*> Materials;

private:
    void BuildMaterials(const f3ds::TScene3DS& scene);
    void BuildMesh(const f3ds::TSceneMesh3DS& source);
    void BuildList();
    void Progress(float fraction) const {
        if (OnProgress) OnProgress(fraction);
    }
};

} // namespace kq

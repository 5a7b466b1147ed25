#pragma once
// The OpenGL 3D screen: an off-screen buffer with the scene state every 3D view needs (screen and
// active camera, light slots, default and current material, texture-matrix stack) and a mesh that
// collects transparent geometry during a frame and draws it last, sorted by depth.

#include <array>
#include <vector>

#include "views/3d/box_batch.h"
#include "views/3d/camera.h"
#include "views/pictures/dib.h"
#include "views/gl/engine_errors.h"
#include "views/3d/material.h"
#include "views/3d/mesh.h"
#include "views/gl/offscreen_buffer.h"
#include "views/3d/shapes.h"

namespace kq {

class EOGLScreen3D : public EAnimEngine {
public:
    using EAnimEngine::EAnimEngine;
};

struct TScreen3DSettings {
    ICamera* Camera = nullptr;
    ILight* Light = nullptr;
    IMaterial* DefaultMaterial = nullptr;
    bool Mirrored = false;
    std::int32_t Width = 0, Height = 0; // the low 16 bits are used
    Vector3f BackgroundColor;
    bool OffScreen = true;
    TWindowHandle Window = 0;
    bool DoubleBuffered = false;
};

class glScreen3D : public IScreen3D {
public:
    glScreen3D();
    ~glScreen3D() override;
    // The materials of the pool that DetachMaterial takes from, shared by all 3D screens.
    static std::size_t DetachedMaterialCount();

    IMaterial* CurrentMaterial() const override { return CurrentMaterial_; }
    ICamera* DefaultCamera() const override { return ScreenCamera_; }
    ICamera* CurrentCamera() const override { return ActiveCamera_; }
    ILight* LightAt(int slot) const override { return Lights_.at(static_cast<std::size_t>(slot)); }
    int LightSlotCount() const override { return static_cast<int>(Lights_.size()); }
    int LightsInUse() const override { return LightCount_; }

    void SetPixelProjection() override;
    void SetSceneProjection() override;
    void SetWidth(std::int32_t w) override { SetSize(static_cast<std::uint16_t>(w), Height); }
    void SetHeight(std::int32_t h) override { SetSize(Width, static_cast<std::uint16_t>(h)); }
    void SetSize(std::uint16_t width, std::uint16_t height) override;
    void SetBackgroundColor(const Vector3f& c) override;
    void PushMatrix() override;
    void Translate(float x, float y, float z) override;
    void Rotate(float angle, float x, float y, float z) override;
    void Scale(float x, float y, float z) override;
    void PopMatrix() override;
    void GetMatrix(Matrix4d& m) override;
    void LoadMatrix(const Matrix4d& m) override;
    void ApplyTransformations(const TTransformations& list, std::int32_t count) override;
    void MakeCurrent() override;
    void SetCurrent(bool current) override;
    // Shows the pictures on another window from now on (the window must have a presenter).
    void Open(TWindowHandle window) override;
    void BeginScene() override;
    void Flush() override;
    void EndScene() override;
    std::unique_ptr<TBitmap> GetBitmap() override;
    void CopyToBitmap(TBitmap& bitmap) override;
    // Grows the DIB to the screen size when it is smaller, then copies the picture into its top-left.
    void CopyToDIB(TDIB& dib) override;

    void Initialize(const TScreen3DSettings& settings) override;
    void SetCamera(ICamera* camera) override;
    void ActivateCamera(ICamera* camera) override;
    int AddLight(ILight* light, int index) override;
    void RemoveLight(int index) override;
    void RemoveLightObject(ILight* light) override;
    void ClearLights() override;
    void ReplaceLight(ILight* oldLight, ILight* newLight) override;
    ILight* GetLight() const override;
    void SetDefaultMaterial(IMaterial* material) override;
    void SetMaterial(IMaterial* material) override;
    void DetachMaterial() override;
    void ResetTextureMatrix() override;
    void TranslateTexture(float s, float t) override;
    void ScaleTexture(float s, float t) override;
    void RotateTexture(float angle) override;
    void PushTextureMatrix() override;
    void PopTextureMatrix() override;
    void DrawBox(float sx, float sy, float sz) override;
    void DrawSphere(float r1, float r2, float r3, float longitude, float latitude) override;
    void DrawCone(std::uint8_t flags, std::uint8_t axis, float height, float topA, float topB, float bottomA,
                  float bottomB, float sweep) override;
    void DrawCylinder(std::uint8_t flags, std::uint8_t axis, float height, float ra, float rb,
                      float sweep) override;
    void DrawPolygons(const Vector3f* vertices, std::int32_t count, const Vector3f* normals,
                      const Vertex2f* texCoords, std::int32_t perFace, bool cull) override;
    void DrawPlane(const Vector3f& a, const Vector3f& b, const Vector3f* normal) override;
    void DrawQuad(const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, const Vector3f& p4,
                  const Vector3f* normal) override;
    void DrawTriangle(const Vector3f& p1, const Vector3f& p2, const Vector3f& p3, const Vector3f* normal) override;
    void DrawMesh(TMesh& mesh, bool useMatrix) override;

    // A box as DrawBox draws it, gathered into the frame's batch of boxes; false (nothing gathered)
    // when it is flat or its material transparent. The batch is drawn by FlushBoxes, at the latest
    // when the material changes or the scene ends.
    bool AddBoxToBatch(float sx, float sy, float sz);
    void FlushBoxes() { Boxes_.Flush(); }

    bool Mirrored() const { return Mirrored_; }
    // The window that shows the pictures; 0 off screen.
    TWindowHandle Window() const { return Window_; }
    int TextureLevel() const { return TextureLevel_; }
    const TMesh& TransparentMesh() const { return *Transparent_; }

    // The step of round shapes of largest size S at the current model-view origin.
    static float TessellationStep(float size, float eyeDistance);

private:
    void SetFixedState();
    void ReleaseAll();
    // False when the current material is transparent (the shape is then collected instead).
    bool PrepareOpaque();
    void DrawOrCollect(const TShape& shape);
    float StepFor(float size) const;
    void LoadTextureMatrix();
    void TwoSided(const std::function<void()>& draw);

    void CheckPresenter(TWindowHandle window) const;

    glPBuffer* Buffer_ = nullptr;
    TWindowHandle Window_ = 0;
    bool Mirrored_ = false;
    bool PixelProjection_ = false;
    bool LightsChanged_ = true;
    ICamera* ScreenCamera_ = nullptr;
    ICamera* ActiveCamera_ = nullptr;
    glMaterial* DefaultMaterial_ = nullptr;
    glMaterial* CurrentMaterial_ = nullptr;
    std::vector<ILight*> Lights_;
    int LightCount_ = 0;
    std::array<Matrix4d, 8> TextureStack_{};
    int TextureLevel_ = 0;
    bool TextureMatrixInUse_ = false;
    TMesh* Transparent_ = nullptr;
    glBoxBatch Boxes_;
};

} // namespace kq

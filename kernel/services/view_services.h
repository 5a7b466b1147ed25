#pragma once
// What the core asks of the 2D and 3D views: the abstract drawing classes, the draw engines, the
// multimedia resource lists, the sound system, the texture fonts, the class factory and the view
// globals. The OpenGL views implement it; headless_view_services.h is the run without a display.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/services/view_types.h"

namespace kq {

struct TAtom;

// Reference-counted base of the drawing objects: made with one reference, freed at 0. Holders
// AddRef what they keep and Release it when they let go; nobody deletes a shared object directly.
class TAnimObject {
public:
    virtual ~TAnimObject() = default;
    TAnimObject* AddRef() {
        ++RefCount;
        return this;
    }
    // Raises "One release too many." when the count would fall below 0 (it stays at -1).
    void Release() {
        if (--RefCount < 0) {
            RefCount = -1;
            throw std::runtime_error("One release too many.");
        }
        if (RefCount == 0)
            delete this;
    }

    std::int32_t RefCount = 1;
};

// An object read from a file; loaders report their progress (0..1) through OnProgress when set.
class TAnimLoadingObject : public TAnimObject {
public:
    std::function<void(float fraction)> OnProgress;
};

// Every operation of the drawing classes is abstract. The operations that the core already calls
// are pure; the others raise through AbstractOperation when an implementation does not provide them,
// as calling an operation that is not provided is a programming error.

class TDIB;
class TMesh;
struct TScreen2DSettings;
struct TScreen3DSettings;

class ITexture : public TAnimObject {
public:
    // Width, Height: the requested texture size; 0 and 0 take it from the picture.
    virtual void LoadFromFile(const std::string&, int, int) { AbstractOperation("ITexture.LoadFromFile"); }
    virtual void LoadFromFileColorKey(const std::string&, const Vector3f&, int, int) {
        AbstractOperation("ITexture.LoadFromFileColorKey");
    }
    virtual void LoadFromFileAlphaMap(const std::string&, const std::string&, int, int) {
        AbstractOperation("ITexture.LoadFromFileAlphaMap");
    }
    virtual void LoadFromDIB(TDIB&, int, int) { AbstractOperation("ITexture.LoadFromDIB"); }
    virtual void LoadFromBitmap(const TBitmap&, int, int) { AbstractOperation("ITexture.LoadFromBitmap"); }
    virtual void Bind() { AbstractOperation("ITexture.Bind"); }
    virtual void Unbind() { AbstractOperation("ITexture.Unbind"); }
    virtual void DrawUnitQuad() { AbstractOperation("ITexture.DrawUnitQuad"); }
    virtual void SetPriority(float) { AbstractOperation("ITexture.SetPriority"); }
    virtual void SetMagFilter(std::uint8_t) { AbstractOperation("ITexture.SetMagFilter"); } // 0 nearest, 1 linear
    virtual void SetMinFilter(std::uint8_t) { AbstractOperation("ITexture.SetMinFilter"); }
    virtual void SetTransparentColor(std::int32_t) { AbstractOperation("ITexture.SetTransparentColor"); }
    virtual void SetAlphaMap(const std::string&) { AbstractOperation("ITexture.SetAlphaMap"); }
    virtual void SetWrap(std::uint8_t, std::uint8_t) { AbstractOperation("ITexture.SetWrap"); } // 0 clamp, 1 repeat
    virtual void ResetMatrix() { AbstractOperation("ITexture.ResetMatrix"); }
    virtual void ScaleMatrix(float, float) { AbstractOperation("ITexture.ScaleMatrix"); }
    virtual void RotateMatrix(float) { AbstractOperation("ITexture.RotateMatrix"); }
    virtual void TranslateMatrix(float, float) { AbstractOperation("ITexture.TranslateMatrix"); }

    std::int32_t Width = 0, Height = 0; // pixels of the loaded picture
};

class IMaterial : public TAnimObject {
public:
    virtual Vector3f Diffuse() const = 0;
    virtual Vector3f Emission() const = 0;
    virtual Vector3f Specular() const = 0;
    virtual Vector3f Ambient() const = 0;
    virtual float Shininess() const = 0;
    virtual float Transparency() const = 0;
    virtual ITexture* Texture() const = 0;
    virtual std::uint8_t ShadeModel() const = 0;
    virtual bool Solid() const = 0;
    virtual bool CullingEnabled() const = 0;
    virtual bool CullFaces() const = 0;
    // Copies all settings and shares the texture.
    virtual void Assign(const IMaterial&, bool /*takeOver*/) { AbstractOperation("IMaterial.Assign"); }
    // The setters change nothing while the material is shared.
    virtual void SetShininess(float value) = 0;
    virtual void SetTransparency(float value) = 0; // clamped to 0..1
    virtual void SetTexture(ITexture* texture) = 0;
    virtual void SetShadeModel(std::uint8_t model) = 0; // 0 flat, 1 smooth; other values change nothing
    virtual void SetSolid(bool filled) = 0;
    virtual void SetCullingEnabled(bool on) = 0;
    virtual void SetCullFaces(bool on) = 0;
    virtual void SetCullBack(bool) { AbstractOperation("IMaterial.SetCullBack"); }
    virtual void SetDiffuse(const Vector3f& c) = 0;
    virtual void SetEmission(const Vector3f& c) = 0;
    virtual void SetSpecular(const Vector3f& c) = 0;
    virtual void SetAmbient(const Vector3f& c) = 0;
    virtual void SetAmbientAndDiffuse(const Vector3f& c) = 0;
    // Makes it the current material of the active 3D screen and sends its whole state.
    virtual void Apply() { AbstractOperation("IMaterial.Apply"); }
    virtual void Restore() { AbstractOperation("IMaterial.Restore"); }
    // Meshes and resource lists lock the materials they hold. A locked material keeps its
    // settings: the setters leave it unchanged until every lock is released.
    void Lock() {
        ++LockCount;
        Locked = true;
    }
    void ReleaseLock() {
        if (LockCount == 0) throw std::runtime_error("Called ReleaseLock one time to much!");
        Locked = --LockCount > 0;
    }

    bool Transparent = false;
    bool HasTexture = false;
    bool CullBack = true;
    bool Applied = false; // its state is the OpenGL state now
    bool Locked = false;
    std::int32_t LockCount = 0;
};

// The state every camera starts with.
struct TCameraState {
    std::uint8_t YawAxis = 1; // 0 X, 1 Y, 2 Z
    std::uint8_t PitchAxis = 0;
    std::uint8_t RollAxis = 2;
    Vector3f Position;
    float Pitch = 0, Yaw = 0, Roll = 0; // degrees
    float FieldOfView = 67.5f;
    float NearPlane = 0.5f;
    float FarPlane = 65535;
};

class ICamera : public TAnimObject {
public:
    virtual Vector3f Position() const { return State.Position; }
    virtual float Pitch() const { return State.Pitch; }
    virtual float Yaw() const { return State.Yaw; }
    virtual float Roll() const { return State.Roll; }
    virtual float FieldOfView() const { return State.FieldOfView; }
    virtual float NearPlane() const { return State.NearPlane; }
    virtual float FarPlane() const { return State.FarPlane; }
    // OnMove and OnRotate: run after the position (SetPosition, MoveBy) or the angles change.
    std::function<void()> PositionHook;
    std::function<void()> AngleHook;
    TCameraState State;

    virtual void Assign(const ICamera& other) = 0;
    // Loads the camera's view matrix as the model-view matrix.
    virtual void ApplyView() { AbstractOperation("ICamera.ApplyView"); }
    virtual void MoveBy(float dx, float dy, float dz) = 0; // along the camera's own axes
    virtual void RotateBy(float dYaw, float dPitch, float dRoll) = 0;
    virtual void SetPitch(float degrees) = 0;
    virtual void SetYaw(float degrees) = 0;
    virtual void SetRoll(float degrees) = 0;
    virtual void SetAxes(const Vector3f& a, const Vector3f& b, const Vector3f& c) = 0;
    // Axis indices in bytes 0 (yaw), 1 (pitch) and 2 (roll).
    virtual void SetAxesPacked(std::int32_t) { AbstractOperation("ICamera.SetAxesPacked"); }
    virtual void SetPosition(const Vector3f& p) = 0;
    virtual void SetRotation(float yaw, float pitch, float roll) = 0;
    virtual Vector3f GetRotation() const { return {State.Yaw, State.Pitch, State.Roll}; }
    virtual void SetFieldOfView(float degrees) = 0;
    virtual void SetFarPlane(float distance) = 0;
    virtual void SetNearPlane(float distance) = 0;
    // The eye's backward axis in world coordinates.
    virtual Vector3f GetViewAxis() const { AbstractOperation("ICamera.GetViewAxis"); }
};

class ITargetCamera : public ICamera {
public:
    virtual Vector3f Target() const = 0;
    virtual float Distance() const = 0;
    virtual void SetTarget(const Vector3f& p) = 0;
    // The target moves along the camera's sideways axis, its up axis and towards itself; the eye stays.
    virtual void MoveTarget(float, float, float) { AbstractOperation("ITargetCamera.MoveTarget"); }
    virtual void MoveWithTarget(float, float, float) { AbstractOperation("ITargetCamera.MoveWithTarget"); }
};

class ILight : public TAnimObject {
public:
    virtual Color4f Ambient() const = 0;
    virtual Color4f Diffuse() const = 0;
    virtual Color4f Specular() const = 0;
    virtual bool Enabled() const = 0;
    // A light that is not enabled stays dark while it is switched on.
    virtual void SetEnabled(bool) { AbstractOperation("ILight.SetEnabled"); }
    virtual void Assign(const ILight& other) = 0;
    // Sends colours and the kind's parameters to its OpenGL light.
    virtual void ApplyParameters() { AbstractOperation("ILight.ApplyParameters"); }
    virtual void SwitchOn() { AbstractOperation("ILight.SwitchOn"); }
    virtual void SwitchOff() { AbstractOperation("ILight.SwitchOff"); }
    virtual void SetAmbient(const Color4f& c) = 0;
    virtual void SetDiffuse(const Color4f& c) = 0;
    virtual void SetSpecular(const Color4f&) { AbstractOperation("ILight.SetSpecular"); }
    virtual void SetAmbientRGB(const Vector3f& c) = 0;
    virtual void SetDiffuseRGB(const Vector3f& c) = 0;
    virtual void SetSpecularRGB(const Vector3f& c) = 0;

    bool ParametersApplied = false;
    bool SwitchedOn = false;
};

class IOmniLight : public ILight {
public:
    virtual Vector3f Position() const = 0;
    virtual float Attenuation() const = 0;
    virtual void SetAttenuation(float value) = 0;
    virtual void SetPosition(const Vector3f& p) = 0;
};

class IDirectionalLight : public ILight {
public:
    virtual Vector3f Direction() const = 0;
    virtual void SetDirection(const Vector3f& d) = 0; // normalised
};

class ISpotLight : public ILight {
public:
    virtual Vector3f Position() const = 0;
    virtual Vector3f Direction() const = 0;
    virtual float Attenuation() const = 0;
    virtual float CutOff() const = 0;
    virtual float Exponent() const = 0;
    virtual void SetDirection(const Vector3f& d) = 0;
    virtual void SetCutOff(float degrees) = 0; // 0..90, 180 kept
    virtual void SetExponent(float value) = 0; // 0..1
    virtual void SetPosition(const Vector3f& p) = 0;
    virtual void SetAttenuation(float value) = 0; // 0..1
};

class ISprite : public TAnimObject {
public:
    virtual std::string FileName() const { return FileName_; }
    virtual void LoadFromFile(const std::string&) { AbstractOperation("ISprite.LoadFromFile"); }
    // Key: red in bits 16..23, blue in bits 0..7.
    virtual void LoadFromFileColorKey(const std::string&, std::int32_t) {
        AbstractOperation("ISprite.LoadFromFileColorKey");
    }
    virtual void LoadFromFileAlphaMap(const std::string&, const std::string&) {
        AbstractOperation("ISprite.LoadFromFileAlphaMap");
    }
    virtual void LoadFromBitmap(const TBitmap&) { AbstractOperation("ISprite.LoadFromBitmap"); }
    virtual void DrawUnit(bool) { AbstractOperation("ISprite.DrawUnit"); }
    virtual void DrawPartUnit(const Vertex2d&, bool) { AbstractOperation("ISprite.DrawPartUnit"); }
    virtual void Draw(std::int32_t, std::int32_t, bool) { AbstractOperation("ISprite.Draw"); }
    virtual void DrawScaled(std::int32_t, std::int32_t, float, float, bool) { AbstractOperation("ISprite.DrawScaled"); }
    virtual void DrawScaledRotated(std::int32_t, std::int32_t, float, float, float, bool) {
        AbstractOperation("ISprite.DrawScaledRotated");
    }
    virtual void DrawPartScaledRotated(std::int32_t, std::int32_t, float, float, float, const Vertex2d&, bool) {
        AbstractOperation("ISprite.DrawPartScaledRotated");
    }
    // Model units on the active 2D screen.
    virtual void DrawAtPoint(const Vertex2d&, bool, float, float, float) { AbstractOperation("ISprite.DrawAtPoint"); }
    virtual void DrawAtPointScaled(const Vertex2d&, bool, float, float) {
        AbstractOperation("ISprite.DrawAtPointScaled");
    }
    virtual void DrawPartAtPoint(const Vertex2d&, const Vertex2d&, float, float, float, bool) {
        AbstractOperation("ISprite.DrawPartAtPoint");
    }
    virtual void SetPriority(float) { AbstractOperation("ISprite.SetPriority"); }
    virtual void SetMagFilter(std::uint8_t) { AbstractOperation("ISprite.SetMagFilter"); }
    virtual void SetMinFilter(std::uint8_t) { AbstractOperation("ISprite.SetMinFilter"); }
    virtual void SetTransparentColor(std::int32_t) { AbstractOperation("ISprite.SetTransparentColor"); }
    virtual void SetAlphaMap(const std::string&) { AbstractOperation("ISprite.SetAlphaMap"); }

    std::uint16_t Width = 0, Height = 0; // pixels of the loaded image
    std::uint8_t MagFilter = 1, MinFilter = 1;
    float Priority = -1;
    std::uint8_t LoadMode = 0; // 0 plain image, 1 key colour, 2 alpha map
    std::int32_t KeyColor = 0;
    std::string AlphaMapName;

protected:
    std::string FileName_;
};

class IVectorImage : public TAnimLoadingObject {
public:
    virtual std::string FileName() const { return FileName_; }
    virtual void LoadFromFile(const std::string&) { AbstractOperation("IVectorImage.LoadFromFile"); }
    // The largest pixel area of a metafile's picture; other vector images ignore it.
    virtual void SetMaxPixels(std::int64_t) {}
    virtual void SetUnitWidth(float) { AbstractOperation("IVectorImage.SetUnitWidth"); }
    virtual void SetUnitHeight(float) { AbstractOperation("IVectorImage.SetUnitHeight"); }
    virtual void SetUnitDepth(float) { AbstractOperation("IVectorImage.SetUnitDepth"); }
    virtual void SetInvertBlackAndWhite(bool) { AbstractOperation("IVectorImage.SetInvertBlackAndWhite"); }
    virtual float GetUnitWidth() const { AbstractOperation("IVectorImage.GetUnitWidth"); }
    virtual void SetPixelWidth(std::int32_t) { AbstractOperation("IVectorImage.SetPixelWidth"); }
    virtual void SetPixelHeight(std::int32_t) { AbstractOperation("IVectorImage.SetPixelHeight"); }
    virtual void Draw(float, float) { AbstractOperation("IVectorImage.Draw"); }
    virtual void DrawScaled(float, float, float, float) { AbstractOperation("IVectorImage.DrawScaled"); }
    virtual void DrawAtPoint(const Vertex2d&) { AbstractOperation("IVectorImage.DrawAtPoint"); }
    virtual void DrawAtPointRotated(const Vertex2d&, float, float, float) {
        AbstractOperation("IVectorImage.DrawAtPointRotated");
    }
    virtual void DrawPartAtPoint(const Vertex2d&, const Vertex2d&, float, float, float) {
        AbstractOperation("IVectorImage.DrawPartAtPoint");
    }
    virtual void DrawSized(float, float) { AbstractOperation("IVectorImage.DrawSized"); }
    virtual void DrawSizedScaled(float, float, float, float) { AbstractOperation("IVectorImage.DrawSizedScaled"); }
    virtual void DrawSizedRotated(float, float, float, float, float) {
        AbstractOperation("IVectorImage.DrawSizedRotated");
    }

    float UnitWidth = 0, UnitHeight = 0, UnitDepth = 0;
    std::int32_t PixelWidth = 0, PixelHeight = 0;
    bool InvertBlackAndWhite = false;

protected:
    std::string FileName_;
};

class IMetaFile : public IVectorImage {
public:
    // The largest pixel area of the rendered picture.
    std::int32_t MaxPixels = 0;
    // The two parts of an enhanced metafile's description.
    std::string Author, Description;
};

class IModel3D : public TAnimLoadingObject {
public:
    // Reads the file and builds its meshes, transformed by the standard transformation.
    virtual void LoadFromFile(const std::string&, const Matrix4f&) { AbstractOperation("IModel3D.LoadFromFile"); }
    virtual void SetTransformation(const Matrix4f&) { AbstractOperation("IModel3D.SetTransformation"); }
    // Raise "Trying to draw uninitialized model or no 3D screen is active." without a 3D screen.
    virtual void Draw() = 0;
    // Pushes the model-view matrix, scales it by the factors, draws and pops.
    virtual void DrawScaled(float, float, float) { AbstractOperation("IModel3D.DrawScaled"); }

    std::string FileName;
    std::int32_t FaceCount = 0, VertexCount = 0; // totals over all meshes
    Vector3f BoundsPosition, BoundsSize;         // lowest corner and extent of the bounding box
    std::vector<TMesh*> Meshes;
};

class IScreen : public TAnimObject {
public:
    virtual void SetPixelProjection() = 0;
    virtual void SetSceneProjection() = 0;
    // Creates the rendering context on the window, sets the background colour and clears.
    virtual void Open(TWindowHandle) { AbstractOperation("IScreen.Open"); }
    virtual void SetWidth(std::int32_t) { AbstractOperation("IScreen.SetWidth"); }
    virtual void SetHeight(std::int32_t) { AbstractOperation("IScreen.SetHeight"); }
    virtual void SetSize(std::uint16_t, std::uint16_t) { AbstractOperation("IScreen.SetSize"); } // 0 taken as 1
    // Also recomputes the contrast colour.
    virtual void SetBackgroundColor(const Vector3f& c) = 0;
    virtual void PushMatrix() = 0;
    virtual void Translate(float x, float y, float z) = 0;
    virtual void Rotate(float angle, float x, float y, float z) = 0;
    virtual void Scale(float x, float y, float z) = 0;
    virtual void PopMatrix() = 0;
    virtual void GetMatrix(Matrix4d&) { AbstractOperation("IScreen.GetMatrix"); }
    virtual void LoadMatrix(const Matrix4d&) { AbstractOperation("IScreen.LoadMatrix"); }
    // The first Count records in order, on the model-view matrix.
    virtual void ApplyTransformations(const TTransformations&, std::int32_t) {
        AbstractOperation("IScreen.ApplyTransformations");
    }
    // Makes the screen's context current, sets IsCurrent and makes it the active screen.
    virtual void MakeCurrent() = 0;
    // True: MakeCurrent; false: clears IsCurrent only.
    virtual void SetCurrent(bool current) = 0;
    virtual void BeginScene() { AbstractOperation("IScreen.BeginScene"); }
    virtual void Flush() = 0;
    virtual void EndScene() { AbstractOperation("IScreen.EndScene"); }
    virtual std::unique_ptr<TBitmap> GetBitmap() = 0;
    virtual void CopyToBitmap(TBitmap&) { AbstractOperation("IScreen.CopyToBitmap"); }
    virtual void CopyToDIB(TDIB&) { AbstractOperation("IScreen.CopyToDIB"); } // 3D screens only

    std::uint16_t Width = 0, Height = 0; // the viewport in pixels
    Vector3f BackgroundColor;
    Vector3f ContrastColor;
    bool IsCurrent = false;
};

struct TLine2D {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

// Operations ending in AtPoint take model units; the others pixels or the current model-view matrix.
class IScreen2D : public IScreen {
public:
    virtual float VisibleWidth() const = 0;
    virtual float VisibleHeight() const = 0;
    virtual void Initialize(const TScreen2DSettings&) { AbstractOperation("IScreen2D.Initialize"); }
    virtual void SetArcQuality(float) { AbstractOperation("IScreen2D.SetArcQuality"); } // 0..1
    virtual void Pan(std::int16_t, std::int16_t) { AbstractOperation("IScreen2D.Pan"); }
    // Changes the scale by Step about the model point (X, Y).
    virtual void ZoomAt(float, float, float) { AbstractOperation("IScreen2D.ZoomAt"); }
    virtual void SetScale(float) { AbstractOperation("IScreen2D.SetScale"); } // pixels per unit
    virtual void SetViewX(float) { AbstractOperation("IScreen2D.SetViewX"); }
    virtual void SetViewY(float) { AbstractOperation("IScreen2D.SetViewY"); }
    virtual void NoOperation() {}
    virtual float UnitsToPixelsY(float) const { AbstractOperation("IScreen2D.UnitsToPixelsY"); }
    virtual float UnitsToPixelsX(float length) const = 0;
    virtual void UnitsToPixelsRounded(float, float, std::int32_t&, std::int32_t&) const {
        AbstractOperation("IScreen2D.UnitsToPixelsRounded");
    }
    virtual void UnitsToPixelsXY(float, float, float&, float&) const { AbstractOperation("IScreen2D.UnitsToPixelsXY"); }
    virtual float PixelsToUnitsX(std::int32_t) const { AbstractOperation("IScreen2D.PixelsToUnitsX"); }
    virtual float PixelsToUnitsY(std::int32_t) const { AbstractOperation("IScreen2D.PixelsToUnitsY"); }
    virtual void PixelsToUnitsXY(std::int32_t, std::int32_t, float&, float&) const {
        AbstractOperation("IScreen2D.PixelsToUnitsXY");
    }
    virtual float PixelsToUnitsXf(float) const { AbstractOperation("IScreen2D.PixelsToUnitsXf"); }
    virtual float PixelsToUnitsYf(float) const { AbstractOperation("IScreen2D.PixelsToUnitsYf"); }
    virtual void PixelsToUnitsXYf(float, float, float&, float&) const {
        AbstractOperation("IScreen2D.PixelsToUnitsXYf");
    }
    virtual std::int32_t UnitToWindowX(float x) const = 0;
    virtual std::int32_t UnitToWindowY(float y) const = 0;
    virtual void SetLineWidth(float pixels) = 0;
    // Whether (0, 0)-(Width, Height) under the model-view matrix overlaps the visible view.
    virtual bool RectangleInView(float, float) const { AbstractOperation("IScreen2D.RectangleInView"); }
    virtual void DrawGrid(const Vector3f&, float) { AbstractOperation("IScreen2D.DrawGrid"); }
    virtual void DrawRectangleOutline(const Vector3f&, float, float, float, float) {
        AbstractOperation("IScreen2D.DrawRectangleOutline");
    }
    // The rectangle between the two points of a Segment4f.
    virtual void DrawPolygonOutline(const Segment4f&, const Vector3f&) {
        AbstractOperation("IScreen2D.DrawPolygonOutline");
    }
    virtual void DrawQuadOutline(const TLine2D&, const Vector3f&) { AbstractOperation("IScreen2D.DrawQuadOutline"); }
    virtual void FillTranslucentRectangle(const Segment4f&, const Color4f&) {
        AbstractOperation("IScreen2D.FillTranslucentRectangle");
    }
    // Rect X1, Y1, X2, Y2.
    virtual void DrawRectangle(const TLine2D& rect, const Vector3f& fill, const Vector3f& outline) = 0;
    virtual void FillRectangle(const Vector3f&, float, float, float, float) { AbstractOperation("IScreen2D.FillRectangle"); }
    virtual void DrawFilledRectangle(const Vector3f&, const Vector3f&, float, float, float, float) {
        AbstractOperation("IScreen2D.DrawFilledRectangle");
    }
    // Rect X, Y, Width, Height.
    virtual void DrawRotatedRectangle(const TLine2D& rect, const Vector3f& outline, const Vector3f& fill,
                                      float angle) = 0;
    virtual void DrawRoundedRectangle(const TLine2D& rect, const Vector3f& outline, double radius,
                                      const Vector3f& fill, float angle) = 0;
    virtual void DrawLine(const TLine2D& line, const Vector3f& color) = 0;
    virtual void DrawLineXY(const Vector3f&, float, float, float, float) { AbstractOperation("IScreen2D.DrawLineXY"); }
    virtual void DrawWideLine(std::int32_t, const Vector3f&, float, float, float, float) {
        AbstractOperation("IScreen2D.DrawWideLine");
    }
    virtual void DrawArrow(const TLine2D& line, const Vector3f& color, double headLength, double headWidth,
                           double headPosition, bool filled, double lineWidth) = 0;
    virtual void DrawCircle(const Vector3f& fill, const Vector3f& outline, float x, float y, float radius) = 0;
    virtual void DrawEllipse(const Vector3f& fill, const Vector3f& outline, float x, float y, float rx,
                             float ry) = 0;
    virtual void DrawArc(const Vector3f& color, float x1, float y1, float x2, float y2) = 0;
    virtual void DrawArcOutline(const Vector3f& color, double x, double y, double radius, double start,
                                double sweep) = 0;
    virtual void DrawPie(const Vector3f& fill, const Vector3f& outline, double x, double y, double radius,
                         double start, double sweep) = 0;
};

class IScreen3D : public IScreen {
public:
    virtual IMaterial* CurrentMaterial() const = 0;
    virtual ICamera* DefaultCamera() const = 0;
    virtual ICamera* CurrentCamera() const = 0;
    virtual ILight* LightAt(int slot) const = 0;
    virtual int LightSlotCount() const = 0;
    virtual int LightsInUse() const = 0;
    virtual void Initialize(const TScreen3DSettings&) { AbstractOperation("IScreen3D.Initialize"); }
    // Nil: a new default camera. Raises "Camera and screen are incompatible." for another kind.
    virtual void SetCamera(ICamera* camera) = 0;
    virtual void ActivateCamera(ICamera* camera) = 0; // nil: the default camera
    // Raise "Current OpenGL cannot handle more than %d lights." or
    // "Cannot add light to light index %d. Out of range."
    virtual int AddLight(ILight* light, int index) = 0;
    virtual void RemoveLight(int index) = 0;
    virtual void RemoveLightObject(ILight* light) = 0;
    virtual void ClearLights() = 0;
    virtual void ReplaceLight(ILight* oldLight, ILight* newLight) = 0;
    virtual ILight* GetLight() const = 0;
    // Nil makes a new default material; raises "Screen and material are incompatible." for another kind.
    virtual void SetDefaultMaterial(IMaterial*) { AbstractOperation("IScreen3D.SetDefaultMaterial"); }
    virtual void SetMaterial(IMaterial* material) = 0; // nil: the default material
    virtual void DetachMaterial() = 0;
    virtual void ResetTextureMatrix() { AbstractOperation("IScreen3D.ResetTextureMatrix"); }
    virtual void TranslateTexture(float s, float t) = 0;
    virtual void ScaleTexture(float s, float t) = 0;
    virtual void RotateTexture(float angle) = 0;
    virtual void PushTextureMatrix() = 0;
    virtual void PopTextureMatrix() = 0;
    virtual void DrawBox(float sx, float sy, float sz) = 0;
    virtual void DrawSphere(float r1, float r2, float r3, float longitude, float latitude) = 0;
    virtual void DrawCone(std::uint8_t mode, std::uint8_t axis, float height, float r1x, float r1y, float r2x,
                          float r2y, float sweep) = 0;
    virtual void DrawCylinder(std::uint8_t mode, std::uint8_t axis, float height, float rx, float ry,
                              float sweep) = 0;
    // Faces of at least three vertices; Normals and TexCoords may be null.
    virtual void DrawPolygons(const Vector3f*, std::int32_t, const Vector3f*, const Vertex2f*, std::int32_t, bool) {
        AbstractOperation("IScreen3D.DrawPolygons");
    }
    virtual void DrawPlane(const Vector3f& a, const Vector3f& b, const Vector3f* normal) = 0;
    virtual void DrawQuad(const Vector3f&, const Vector3f&, const Vector3f&, const Vector3f&, const Vector3f*) {
        AbstractOperation("IScreen3D.DrawQuad");
    }
    virtual void DrawTriangle(const Vector3f& p1, const Vector3f& p2, const Vector3f& p3,
                              const Vector3f* normal) = 0;
    // The mesh with its own matrix applied when UseMatrix; transparent meshes are collected and drawn
    // at EndScene.
    virtual void DrawMesh(TMesh&, bool /*useMatrix*/) { AbstractOperation("IScreen3D.DrawMesh"); }
};

class IDrawEngine {
public:
    virtual ~IDrawEngine() = default;
    virtual std::int32_t WindowKey() const = 0;
    virtual TWindowHandle WindowHandle() const = 0;
    // The window that holds the view outside full screen (in full screen WindowHandle lies in the
    // full-screen window).
    virtual TWindowHandle HostWindowHandle() const { return WindowHandle(); }
    virtual IScreen* Screen() const = 0;
    virtual IScreen2D* Screen2D() const = 0; // nil for a 3D view
    virtual IScreen3D* Screen3D() const = 0; // nil for a 2D view
    virtual int& OpenPushCount() = 0;
    virtual bool& OverrideFlag() = 0;
    virtual std::int32_t& OverrideDrawFlags() = 0;
    virtual bool FullScreen() const = 0;
    virtual TAtom* DisplayAtom() const = 0;
    virtual void SetDisplayAtom(TAtom* atom) = 0;
    virtual void DrawAtom(TAtom* atom) = 0;
    virtual void DrawOverlays() = 0;
    virtual void DrawScene() = 0;
    virtual void EnterFullScreen(int width, int height, int colorDepth, int frequency) = 0;
    virtual void LeaveFullScreen() = 0;
    virtual void FocusWindow() = 0;
    virtual void Freeze(const std::string& caption) = 0;
    virtual void Unfreeze() = 0;
    virtual float GetViewX() const = 0;
    virtual float GetViewY() const = 0;
    virtual void SetViewX(float value) = 0;
    virtual void SetViewY(float value) = 0;
    virtual void Paint() = 0;
    // The main loop's frame: a view may leave it out while nothing it shows has changed.
    virtual void PaintFrame() { Paint(); }
    virtual void SetBackgroundColor(const Vector3f& c) = 0;
};

class T2DEngine;
// The 2D engine behind Engine, or null for a 3D view or none.
T2DEngine* As2D(IDrawEngine* engine);

class T2DEngine : public virtual IDrawEngine {
public:
    virtual bool& ChannelsVisible() = 0;
    virtual bool& GridVisible() = 0;
    virtual bool& SnapToGrid() = 0;
    virtual bool& BackgroundVisible() = 0;
    virtual bool StaticBackground() const = 0;
    virtual bool AnyDepthSelection() const = 0;
    virtual float GridSize() const = 0;
    virtual bool AxisAlignedMatrix() const = 0;
    virtual const std::vector<TAtom*>& Selection() const = 0;
    virtual bool AddToSelection(TAtom* atom) = 0;
    virtual bool RemoveFromSelection(TAtom* atom) = 0;
    virtual void ClearSelection() = 0;
    virtual void SelectAtom(TAtom* atom) = 0;
    virtual float GetScale() const = 0;
    virtual void SetScale(float scale) = 0;
    // Raises E2DException "Icon with ID '%d' does not exist".
    virtual void SetBackground(const TBackground2D& background) = 0;
    virtual void SetGridSize(float size) = 0;
    virtual void SetSelectionMode(int mode) = 0;
    virtual void SetStaticBackground(bool on) = 0;
    virtual void SuspendIconRotation() = 0;
    virtual void ResumeIconRotation() = 0;
};

struct TFlyRecord {
    std::int32_t Steps = 0;
    std::int32_t Mode = 0; // 0 position and angles, 1 target, angles and distance, 2 position and target
    float X = 0, Y = 0, Z = 0, Yaw = 0, Pitch = 0, Roll = 0, Distance = 0;
};

class T3DEngine : public virtual IDrawEngine {
public:
    // Raises E3DException "Cannot use target fly destination for freehand camera.".
    virtual void FlyTo(const TFlyRecord& flight) = 0;
};

// The texture fonts (gTextureFonts).
class IDrawText : public TAnimObject {
public:
    // Creates a texture font; returns its id. Raises "No fontname specified." or
    // "Cannot create font with height 0.". The style byte is kept as given; non-zero draws bold.
    virtual int AddFont(const std::string& face, int height, std::uint8_t style) = 0;
    virtual bool FontExists(int) const { AbstractOperation("IDrawText.FontExists"); }
    virtual void DeleteFont(int) { AbstractOperation("IDrawText.DeleteFont"); }
    virtual void PrepareFont(int id, int height) = 0;
    virtual int GetFontHeight(int) const { AbstractOperation("IDrawText.GetFontHeight"); }
    virtual std::string GetFontName(int) const { AbstractOperation("IDrawText.GetFontName"); }
    virtual std::uint8_t GetFontStyle(int) const { AbstractOperation("IDrawText.GetFontStyle"); }
    virtual void TextExtentPixels(int, const std::string&, float, float, std::int32_t&, std::int32_t&) {
        AbstractOperation("IDrawText.TextExtentPixels");
    }
    // In model units when the active screen is 2D, times the font's scales.
    virtual Vertex2f TextExtent(int, const std::string&, float, float) { AbstractOperation("IDrawText.TextExtent"); }
    virtual int FindFont(const std::string& face, int height, std::uint8_t style) = 0;
    // The texture memory each font may use, in bytes.
    virtual void SetMemoryBudget(std::int64_t bytes) = 0;
    virtual void SetPosition3f(float x, float y, float z) = 0;
    virtual void SetPosition2f(const Vertex2f&) { AbstractOperation("IDrawText.SetPosition2f"); }
    virtual void SetPosition(float x, float y) = 0;
    // True when the box is used: Width or Height is not 0.
    virtual bool SetPlacement(float x, float y, float width, float height) = 0;
    virtual void SetAlignment(int alignment) = 0; // horizontal + 3 * vertical
    struct TSize {
        float Width = 0, Height = 0;
    };
    virtual void DrawText(int id, const std::string& text, const Vector3f& color, float scaleX, float scaleY,
                          float rotation, float slant, const std::optional<TSize>& maxSize,
                          const std::optional<Vector3f>& background, float lineSpacing, bool underline) = 0;
};

// The one way to make screens, cameras, lights, materials, textures, sprites, text objects, vector
// images and 3D models; the caller owns the returned reference. Vector images and 3D models are
// chosen by the extension of the file they will load (VectorImageClassOf, Model3DClassOf).
class IAnimClassFactory {
public:
    virtual ~IAnimClassFactory() = default;
    // Raises EAnimEngine when the drawing layer cannot start; does its work only once.
    virtual void Initialize() = 0;
    virtual IScreen2D* CreateScreen2D() = 0;
    virtual IScreen3D* CreateScreen3D() = 0;
    virtual ISprite* CreateSprite(const std::string& extension) = 0;
    virtual IVectorImage* CreateVectorImage(const std::string& extension) = 0;
    virtual ITexture* CreateTexture(const std::string& extension) = 0;
    virtual IMaterial* CreateMaterial() = 0;
    virtual ICamera* CreateCamera() = 0;
    virtual ITargetCamera* CreateTargetCamera() = 0;
    virtual IDirectionalLight* CreateDirectionalLight() = 0;
    virtual IOmniLight* CreateOmniLight() = 0;
    virtual ISpotLight* CreateSpotLight() = 0;
    virtual IDrawText* CreateDrawText() = 0;
    virtual IModel3D* CreateModel3D(const std::string& extension) = 0;
    // A picture of at most 100 x 100 pixels of the file; empty where no reader knows the format.
    virtual TBitmap CreatePreviewBitmap(const std::string& fileName) = 0;
};

// Resource records; the engine objects are nil while no view could make them. A list holds one
// reference to each object and owns the preview pictures (empty when none was made).
struct R2DIcon {
    std::int32_t FileType = 0; // row of the 2D file-type table
    std::string Name;
    std::string FileName;
    TBitmap Preview;
    std::uint8_t VectorFlag = 0;
    std::int32_t TextureId = 0;
    TResourceExtraInfo ExtraInfo;
    ISprite* Sprite = nullptr;
    IVectorImage* VectorImage = nullptr;
};

struct RTexture {
    std::string Name;
    std::string FileName;
    std::int32_t Width = 0, Height = 0;
    std::uint8_t MagFilter = 0, MinFilter = 0;
    ITexture* Texture = nullptr;
    std::int32_t FileType = 0;
    TBitmap Preview;
};

struct TModelTransformation {
    Vector3f Translation;
    Vector3f Scale{1, 1, 1};
    Vector3f Rotation; // degrees
};

struct R3DModel {
    std::string Name;
    std::string FileName;
    TModelTransformation Transformation;
    IModel3D* Model = nullptr;
    std::int32_t FileType = 0; // row of the 3D file-type table
    TBitmap Preview;
};

struct RSound {
    std::string Name;
    std::string FileName;
};

// The kinds of resource lists, as the resource manager asks about them.
enum class ResourceKind { Icons2D = 0, Materials = 1, Models3D = 2, Textures = 3, Sounds = 4 };

// An indexed resource list; ids are 1-based, 0 means none.
template <class Record>
class IMMResource {
public:
    virtual ~IMMResource() = default;
    virtual ResourceKind Kind() const = 0;
    // Raises MMException "Invalid resource index." for an id that names no entry.
    virtual void Delete(std::int32_t id) = 0;
    virtual void Clear() = 0;
    // Iteration over the used entries: their ids, then 0.
    virtual std::int32_t First() = 0;
    virtual std::int32_t Next() = 0;
    virtual bool Exists(std::int32_t id) const = 0;
    virtual const Record* Get(std::int32_t id) const = 0;
    // The entry for an editor to change in place; nil for an unknown id.
    virtual Record* Modify(std::int32_t id) = 0;
    virtual std::string GetName(std::int32_t id) const = 0;     // empty for an unknown id
    virtual std::string GetFileName(std::int32_t id) const = 0; // empty for an unknown id
    virtual std::int32_t IndexOfName(const std::string& name) const = 0;
    virtual std::int32_t IndexOfObject(const void* object) const = 0;
    virtual std::int32_t Count() const = 0; // used entries
};

class T2DIcons : public IMMResource<R2DIcon> {
public:
    // Raises MMException "Cannot add 2D icon with extension '%s'.".
    // Object: a sprite or vector image made already (by an editor), taken instead of loading the file.
    virtual std::int32_t AddIcon(const std::string& fileName, const std::string& name,
                                 TResourceExtraInfo extraInfo, TAnimObject* object = nullptr) = 0;
    // Replaces the extra information the icon is saved with; raises MMException "Invalid resource
    // index." for an id that names no entry.
    virtual void SetExtraInfo(std::int32_t id, TResourceExtraInfo extraInfo) = 0;
    // The icon editor's changes: the name, the drawing object (a reference taken, the old one
    // released) and the extra information; raises MMException "Invalid resource index." likewise.
    virtual void ChangeIcon(std::int32_t id, const std::string& name, TAnimObject* object,
                            TResourceExtraInfo extraInfo) = 0;
    // The texture made from the icon.
    virtual void SetTextureId(std::int32_t id, std::int32_t textureId) = 0;
};

class TTextures : public IMMResource<RTexture> {
public:
    // 255 as a filter takes the preferences' texture filter.
    virtual std::int32_t AddTexture(const std::string& fileName, const std::string& name, int width,
                                    int height, int magFilter, int minFilter, ITexture* texture = nullptr) = 0;
    // The texture editor's changes: size, filter codes and the texture object (a reference taken,
    // the old one released); raises MMException "Invalid resource index." for an unknown id.
    virtual void ChangeTexture(std::int32_t id, int width, int height, std::uint8_t magFilter,
                               std::uint8_t minFilter, ITexture* texture) = 0;
};

struct TMaterialSettings {
    Vector3f Diffuse, Emission, Ambient, Specular;
    std::int32_t TextureId = 0;
    bool Smooth = true;
    float Transparency = 0;
    float Shininess = 0;
    bool TwoSided = false;
    bool WireFrame = false;
};

// A material keeps the values it was added with, also where no view made its object.
struct RMaterial {
    std::string Name;
    IMaterial* Material = nullptr;
    TMaterialSettings Settings;
    TBitmap Preview;
};

class TMaterials : public IMMResource<RMaterial> {
public:
    virtual std::int32_t AddMaterial(const std::string& name, const TMaterialSettings& settings,
                                     IMaterial* material = nullptr) = 0;
};

class T3DModels : public IMMResource<R3DModel> {
public:
    // Raises MMException "Cannot add 3D model with extension '%s'.".
    virtual std::int32_t AddModel(const std::string& fileName, const std::string& name,
                                  const std::optional<TModelTransformation>& transformation,
                                  IModel3D* model = nullptr) = 0;
};

class TSounds : public IMMResource<RSound> {
public:
    // Raises MMException "Cannot load sound %s".
    virtual std::int32_t AddSound(const std::string& fileName, const std::string& name, bool flag) = 0;
    // Reloads the sound from FileName when it differs from the sound's file, then takes the name over.
    // Raises MMException "Cannot load sound %s" and keeps the sound as it was when the file does not load.
    virtual void ChangeSound(std::int32_t id, const std::string& fileName, const std::string& name) = 0;
};

class TSound {
public:
    virtual ~TSound() = default;
    virtual std::int32_t Id() const = 0;
    virtual void Play(bool loop) = 0;
    virtual void Stop() = 0;
    virtual void SetVolume(float volume) = 0;  // 0..1
    virtual void SetPan(float pan) = 0;        // 0..1, 0.5 centre
    virtual void SetFrequency(float factor) = 0;
};

class TSoundSystem {
public:
    virtual ~TSoundSystem() = default;
    virtual bool IsAvailable() const = 0;
    virtual bool Enabled() const = 0;
    virtual void SetEnabled(bool on) = 0; // off stops every sound
    virtual TSound* FindSoundById(std::int32_t id) = 0;
    virtual TSound* FindSoundByName(const std::string& name, bool exact) = 0;
};

enum class TEngineKind { Any, TwoD, ThreeD };

class ViewServices {
public:
    virtual ~ViewServices() = default;

    // Data the core reads and writes.
    virtual TLayerTable& Layers() = 0;
    virtual TEngineGlobals& Engines() = 0;
    virtual TViewGlobals& Globals() = 0;

    // Resource lists gIcons2D, gTextures, gMaterials, g3DModels, gSounds.
    virtual void CreateResourceLists() = 0;
    // As the program ends: every view closes (its lights and window fonts go with it), then the
    // texture fonts and the entries of the resource lists are freed. The lists stay, empty.
    virtual void ReleaseViews() = 0;
    virtual T2DIcons& Icons2D() = 0;
    virtual TTextures& Textures() = 0;
    virtual TMaterials& Materials() = 0;
    virtual T3DModels& Models3D() = 0;
    virtual TSounds& Sounds() = 0;
    virtual std::int32_t GetIconTexture(std::int32_t iconId) = 0; // 0 for an unknown icon
    virtual ITexture* GetTextureObject(std::int32_t textureId) = 0;

    // Open views (gDrawEngines; entries may be nil).
    virtual const std::vector<IDrawEngine*>& DrawEngines() const = 0;
    virtual IDrawEngine* FindDrawEngine(std::int32_t windowKey, TEngineKind kind) = 0;
    virtual int GetScreenBitsPerPixel() = 0;
    virtual TWindowHandle GetTopLevelWindow(TWindowHandle window) = 0;
    virtual int PointsToPixels(int points) = 0;
    // The mouse cursor's position on the screen in pixels.
    virtual void GetCursorPos(std::int32_t& x, std::int32_t& y) = 0;

    // gAnimClassFactory and gTextureFonts.
    virtual IAnimClassFactory& AnimClassFactory() = 0;
    virtual IDrawText* TextureFonts() = 0;
    virtual void SetTextureFonts(IDrawText* fonts) = 0;

    // gSoundSystem: nil when there is none.
    virtual bool InitSoundSystem(TWindowHandle window) = 0;
    virtual void DoneSoundSystem() = 0;
    virtual TSoundSystem* SoundSystem() = 0;

    // Resource dialogs and windows. The modal ones give the id chosen after OK, 0 when cancelled.
    virtual std::int32_t ShowAddIconForm(bool textureMode) = 0;
    virtual std::int32_t ShowMaterialEditor() = 0;
    virtual std::int32_t ShowModel3DEditor() = 0;
    // A modal resource manager on the 2D icons, Width x Height pixels where both are positive.
    virtual std::int32_t DisplayIconBrowser(int width, int height) = 0;
    // Shows or hides the resource manager window.
    virtual void DisplayResourceManager(bool show) = 0;
    // A modal resource manager on all pages.
    virtual void ShowModalResourceManager() = 0;
    virtual void CreateResourceWindows() = 0; // resource manager and preview creator

    // Writes the JPEG or bitmap picture of Source to Target in the other of the two formats; Quality
    // 1..100 sets the JPEG quality, 0 leaves the default. False when the picture was not converted.
    virtual bool ConvertImageFile(const std::string& source, const std::string& target, int quality) = 0;

    // Fires an atom's trigger at once for an event binding (location, translation, rotation).
    virtual void RunAtomChangeTrigger(TAtom* atom, TAtom* involved, int trigger, int eventCode) = 0;
};

} // namespace kq

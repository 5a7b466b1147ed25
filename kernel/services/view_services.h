#pragma once
// What the core asks of the 2D and 3D views: the abstract drawing classes, the draw engines, the
// multimedia resource lists, the sound system, the texture fonts, the class factory and the view
// globals. The OpenGL views implement it; headless_view_services.h is the run without a display.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kernel/services/view_types.h"

namespace kq {

struct TAtom;

// Reference-counted base of the drawing objects: made with one reference, freed at 0.
class TAnimObject {
public:
    virtual ~TAnimObject() = default;
    void AddRef() { ++RefCount_; }
    void Release() {
        if (--RefCount_ == 0)
            delete this;
    }

private:
    int RefCount_ = 1;
};

class ITexture : public TAnimObject {};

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
    virtual bool Shared() const = 0;
    // The setters change nothing while the material is shared.
    virtual void SetShininess(float value) = 0;
    virtual void SetTransparency(float value) = 0; // clamped to 0..1
    virtual void SetTexture(ITexture* texture) = 0;
    virtual void SetShadeModel(bool smooth) = 0;
    virtual void SetSolid(bool filled) = 0;
    virtual void SetCullingEnabled(bool on) = 0;
    virtual void SetCullFaces(bool on) = 0;
    virtual void SetDiffuse(const Vector3f& c) = 0;
    virtual void SetEmission(const Vector3f& c) = 0;
    virtual void SetSpecular(const Vector3f& c) = 0;
    virtual void SetAmbient(const Vector3f& c) = 0;
    virtual void SetAmbientAndDiffuse(const Vector3f& c) = 0;
};

class ICamera : public TAnimObject {
public:
    virtual Vector3f Position() const = 0;
    virtual float Pitch() const = 0;
    virtual float Yaw() const = 0;
    virtual float Roll() const = 0;
    virtual float FieldOfView() const = 0;
    virtual float NearPlane() const = 0;
    virtual float FarPlane() const = 0;
    // Run after the position (SetPosition, MoveBy) or the angles change.
    std::function<void()> PositionHook;
    std::function<void()> AngleHook;

    virtual void Assign(const ICamera& other) = 0;
    virtual void MoveBy(float dx, float dy, float dz) = 0; // along the camera's own axes
    virtual void RotateBy(float dYaw, float dPitch, float dRoll) = 0;
    virtual void SetRotation(float yaw, float pitch, float roll) = 0;
    virtual void SetPitch(float degrees) = 0;
    virtual void SetYaw(float degrees) = 0;
    virtual void SetRoll(float degrees) = 0;
    virtual void SetAxes(const Vector3f& a, const Vector3f& b, const Vector3f& c) = 0;
    virtual void SetPosition(const Vector3f& p) = 0;
    virtual void SetFieldOfView(float degrees) = 0;
    virtual void SetNearPlane(float distance) = 0;
    virtual void SetFarPlane(float distance) = 0;
};

class ITargetCamera : public ICamera {
public:
    virtual Vector3f Target() const = 0;
    virtual float Distance() const = 0;
    virtual void SetTarget(const Vector3f& p) = 0;
};

class ILight : public TAnimObject {
public:
    virtual Color4f Ambient() const = 0;
    virtual Color4f Diffuse() const = 0;
    virtual Color4f Specular() const = 0;
    virtual bool Enabled() const = 0;
    virtual void Assign(const ILight& other) = 0;
    virtual void SetAmbient(const Color4f& c) = 0;
    virtual void SetDiffuse(const Color4f& c) = 0;
    virtual void SetAmbientRGB(const Vector3f& c) = 0;
    virtual void SetDiffuseRGB(const Vector3f& c) = 0;
    virtual void SetSpecularRGB(const Vector3f& c) = 0;
};

class IOmniLight : public ILight {
public:
    virtual Vector3f Position() const = 0;
    virtual float Attenuation() const = 0;
    virtual void SetPosition(const Vector3f& p) = 0;
    virtual void SetAttenuation(float value) = 0;
};

class ISpotLight : public ILight {
public:
    virtual Vector3f Position() const = 0;
    virtual Vector3f Direction() const = 0;
    virtual float Attenuation() const = 0;
    virtual float CutOff() const = 0;
    virtual float Exponent() const = 0;
    virtual void SetPosition(const Vector3f& p) = 0;
    virtual void SetDirection(const Vector3f& d) = 0;
    virtual void SetCutOff(float degrees) = 0; // 0..90, 180 kept
    virtual void SetExponent(float value) = 0; // 0..1
    virtual void SetAttenuation(float value) = 0; // 0..1
};

class IDirectionalLight : public ILight {
public:
    virtual Vector3f Direction() const = 0;
    virtual void SetDirection(const Vector3f& d) = 0; // normalised
};

class ISprite : public TAnimObject {
public:
    virtual std::string FileName() const = 0;
    virtual void DrawScaled(float x, float y, float sx, float sy, bool transparent) = 0;
    virtual void DrawScaledRotated(float x, float y, float sx, float sy, float angle, bool transparent) = 0;
    virtual void DrawPartScaledRotated(float x, float y, float sx, float sy, float angle, int part,
                                       bool transparent) = 0;
    virtual void DrawAtPoint(const Vector3f& pos, bool transparent, float sx, float sy, float angle) = 0;
    virtual void DrawAtPointScaled(const Vector3f& pos, bool transparent, float sx, float sy) = 0;
    virtual void DrawPartAtPoint(const Vector3f& pos, int part, float sx, float sy, float angle,
                                 bool transparent) = 0;
};

class IVectorImage : public TAnimObject {
public:
    virtual std::string FileName() const = 0;
    virtual void DrawSizedRotated(float x, float y, float sx, float sy, float angle) = 0;
    virtual void DrawAtPointRotated(const Vector3f& pos, float sx, float sy, float angle) = 0;
    virtual void DrawPartAtPoint(const Vector3f& pos, int part, float sx, float sy, float angle) = 0;
};

class IModel3D : public TAnimObject {
public:
    // Raise "Trying to draw uninitialized model or no 3D screen is active." without a 3D screen.
    virtual void Draw() = 0;
    virtual void DrawWithFlags(float sx, float sy, float sz) = 0;
    virtual Vector3f Extents() const = 0;
};

class IScreen {
public:
    virtual ~IScreen() = default;
    virtual void Flush() = 0;
    virtual std::unique_ptr<TBitmap> GetBitmap() = 0;
    virtual void PushMatrix() = 0;
    virtual void PopMatrix() = 0;
    virtual void SetBackgroundColor(const Vector3f& c) = 0;
    virtual void SetPixelProjection() = 0;
    virtual void SetSceneProjection() = 0;
    virtual void Translate(float x, float y, float z) = 0;
    virtual void Rotate(float angle, float x, float y, float z) = 0;
    virtual void Scale(float x, float y, float z) = 0;
};

struct TLine2D {
    double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

class IScreen2D : public IScreen {
public:
    virtual float VisibleWidth() const = 0;
    virtual float VisibleHeight() const = 0;
    virtual void DrawArc(const Vector3f& color, float x1, float y1, float x2, float y2) = 0;
    virtual void DrawArcOutline(const Vector3f& color, double x, double y, double radius, double start,
                                double sweep) = 0;
    virtual void DrawPie(const Vector3f& fill, const Vector3f& outline, double x, double y, double radius,
                         double start, double sweep) = 0;
    virtual void DrawArrow(const TLine2D& line, const Vector3f& color, double headLength, double headWidth,
                           double headPosition, bool filled, double lineWidth) = 0;
    virtual void DrawCircle(const Vector3f& fill, const Vector3f& outline, float x, float y, float radius) = 0;
    virtual void DrawEllipse(const Vector3f& fill, const Vector3f& outline, float x, float y, float rx,
                             float ry) = 0;
    virtual void DrawLine(const TLine2D& line, const Vector3f& color) = 0;
    // Rect X1, Y1, X2, Y2.
    virtual void DrawRectangle(const TLine2D& rect, const Vector3f& fill, const Vector3f& outline) = 0;
    // Rect X, Y, Width, Height.
    virtual void DrawRotatedRectangle(const TLine2D& rect, const Vector3f& outline, const Vector3f& fill,
                                      float angle) = 0;
    virtual void DrawRoundedRectangle(const TLine2D& rect, const Vector3f& outline, double radius,
                                      const Vector3f& fill, float angle) = 0;
    virtual void SetLineWidth(float pixels) = 0;
    virtual float UnitsToPixelsX(float length) const = 0;
    virtual std::int32_t UnitToWindowX(float x) const = 0;
    virtual std::int32_t UnitToWindowY(float y) const = 0;
};

class IScreen3D : public IScreen {
public:
    virtual IMaterial* CurrentMaterial() const = 0;
    virtual ICamera* DefaultCamera() const = 0;
    virtual ICamera* CurrentCamera() const = 0;
    virtual ILight* LightAt(int slot) const = 0;
    virtual int LightSlotCount() const = 0;
    virtual int LightsInUse() const = 0;
    // Raise "Current OpenGL cannot handle more than %d lights." or
    // "Cannot add light to light index %d. Out of range."
    virtual int AddLight(ILight* light, int index) = 0;
    virtual void RemoveLight(int index) = 0;
    virtual void RemoveLightObject(ILight* light) = 0;
    virtual void ClearLights() = 0;
    virtual void ReplaceLight(ILight* oldLight, ILight* newLight) = 0;
    virtual ILight* GetLight() const = 0;
    virtual void DrawBox(float sx, float sy, float sz) = 0;
    virtual void DrawCone(std::uint8_t mode, std::uint8_t axis, float height, float r1x, float r1y, float r2x,
                          float r2y, float sweep) = 0;
    virtual void DrawCylinder(std::uint8_t mode, std::uint8_t axis, float height, float rx, float ry,
                              float sweep) = 0;
    virtual void DrawPlane(const Vector3f& a, const Vector3f& b, const Vector3f* normal) = 0;
    virtual void DrawTriangle(const Vector3f& p1, const Vector3f& p2, const Vector3f& p3,
                              const Vector3f* normal) = 0;
    virtual void DrawSphere(float r1, float r2, float r3, float longitude, float latitude) = 0;
    virtual void SetCamera(ICamera* camera) = 0;
    virtual void ActivateCamera(ICamera* camera) = 0; // nil: the default camera
    virtual void SetMaterial(IMaterial* material) = 0; // nil: the default material
    virtual void DetachMaterial() = 0;
    virtual void TranslateTexture(float s, float t) = 0;
    virtual void ScaleTexture(float s, float t) = 0;
    virtual void RotateTexture(float angle) = 0;
    virtual void PushTextureMatrix() = 0;
    virtual void PopTextureMatrix() = 0;
};

class IDrawEngine {
public:
    virtual ~IDrawEngine() = default;
    virtual std::int32_t WindowKey() const = 0;
    virtual TWindowHandle WindowHandle() const = 0;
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
    virtual void SetBackgroundColor(const Vector3f& c) = 0;
};

class T2DEngine : public IDrawEngine {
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

class T3DEngine : public IDrawEngine {
public:
    // Raises E3DException "Cannot use target fly destination for freehand camera.".
    virtual void FlyTo(const TFlyRecord& flight) = 0;
};

// The texture fonts (gTextureFonts).
class IDrawText {
public:
    virtual ~IDrawText() = default;
    virtual void SetMemoryLimit(std::int64_t bytes) = 0;
    virtual int FindFont(const std::string& face, int height, bool bold) = 0;
    // Raises "No fontname specified." or "Cannot create font with height 0.".
    virtual int AddFont(const std::string& face, int height, bool bold) = 0;
    virtual void PrepareFont(int id, int height) = 0;
    virtual void SetPosition(float x, float y) = 0;
    virtual void SetPosition3f(float x, float y, float z) = 0;
    virtual void SetPlacement(float x, float y, float width, float height) = 0;
    virtual void SetAlignment(int alignment) = 0; // horizontal + 3 * vertical
    struct TSize {
        float Width = 0, Height = 0;
    };
    virtual void DrawText(int id, const std::string& text, const Vector3f& color, float scaleX, float scaleY,
                          float rotation, float slant, const std::optional<TSize>& maxSize,
                          const std::optional<Vector3f>& background, float lineSpacing, bool underline) = 0;
};

class IAnimClassFactory {
public:
    virtual ~IAnimClassFactory() = default;
    // Raises EAnimEngine when the drawing layer cannot start.
    virtual void Initialize() = 0;
    virtual IDrawText* CreateDrawText() = 0;
    virtual ICamera* CreateCamera() = 0;
    virtual ITargetCamera* CreateTargetCamera() = 0;
    virtual IDirectionalLight* CreateDirectionalLight() = 0;
    virtual ISpotLight* CreateSpotLight() = 0;
    virtual IOmniLight* CreateOmniLight() = 0;
};

// Resource records; the engine objects are nil while no view could make them.
struct R2DIcon {
    std::string Name;
    std::string FileName;
    std::uint8_t VectorFlag = 0;
    TResourceExtraInfo ExtraInfo;
    ISprite* Sprite = nullptr;
    IVectorImage* VectorImage = nullptr;
    std::int32_t TextureId = 0;
};

struct RTexture {
    std::string Name;
    std::string FileName;
    std::int32_t Width = 0, Height = 0;
    std::uint8_t MagFilter = 0, MinFilter = 0;
    ITexture* Texture = nullptr;
};

struct RMaterial {
    std::string Name;
    IMaterial* Material = nullptr;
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
};

struct RSound {
    std::string Name;
    std::string FileName;
};

// An indexed resource list; ids are 1-based, 0 means none.
template <class Record>
class IMMResource {
public:
    virtual ~IMMResource() = default;
    virtual bool Exists(std::int32_t id) const = 0;
    virtual const Record* Get(std::int32_t id) const = 0;
    virtual std::string GetName(std::int32_t id) const = 0;     // empty for an unknown id
    virtual std::string GetFileName(std::int32_t id) const = 0; // empty for an unknown id
    virtual std::int32_t IndexOfName(const std::string& name) const = 0;
    virtual std::int32_t IndexOfObject(const void* object) const = 0;
    virtual std::int32_t Count() const = 0;
};

class T2DIcons : public IMMResource<R2DIcon> {
public:
    // Raises MMException "Cannot add 2D icon with extension '%s'.".
    virtual std::int32_t AddIcon(const std::string& fileName, const std::string& name,
                                 TResourceExtraInfo extraInfo) = 0;
    // Removes every icon; the numbers are handed out from 1 again.
    virtual void Clear() = 0;
};

class TTextures : public IMMResource<RTexture> {
public:
    // 255 as a filter takes the preferences' texture filter.
    virtual std::int32_t AddTexture(const std::string& fileName, const std::string& name, int width, int height,
                                    int magFilter, int minFilter) = 0;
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

class TMaterials : public IMMResource<RMaterial> {
public:
    virtual std::int32_t AddMaterial(const std::string& name, const TMaterialSettings& settings) = 0;
};

class T3DModels : public IMMResource<R3DModel> {
public:
    // Raises MMException "Cannot add 3D model with extension '%s'.".
    virtual std::int32_t AddModel(const std::string& fileName, const std::string& name,
                                  const std::optional<TModelTransformation>& transformation) = 0;
};

class TSounds : public IMMResource<RSound> {
public:
    // Raises MMException "Cannot load sound %s".
    virtual std::int32_t AddSound(const std::string& fileName, const std::string& name, bool flag) = 0;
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
    virtual std::int32_t DisplayIconBrowser() = 0;
    virtual void DisplayResourceManager(bool show) = 0;
    virtual void CreateResourceWindows() = 0; // resource manager and preview creator

    // Writes the JPEG or bitmap picture of Source to Target in the other of the two formats; Quality
    // 1..100 sets the JPEG quality, 0 leaves the default. False when the picture was not converted.
    virtual bool ConvertImageFile(const std::string& source, const std::string& target, int quality) = 0;

    // Fires an atom's trigger at once for an event binding (location, translation, rotation).
    virtual void RunAtomChangeTrigger(TAtom* atom, TAtom* involved, int trigger, int eventCode) = 0;
};

} // namespace kq

/*
 * Lets a test see which calls the core makes on views and in which order. A test creates one log,
 * hands it to the objects under names of its own choosing, and compares the lines afterwards.
 * Because the log is shared, calls on different objects keep their order relative to each other.
 * Recording does not change what most readers return: they give fixed values or public fields that
 * the test fills in. TRecordingViewServices is the entry point through which the core finds the
 * views and the sound system.
 */
#pragma once
// Views, cameras, lights and a material that write each change made to them as a line to one shared
// log ("<object> <operation> <values>"), for tests of what the core asks of the views. Whatever the
// tests do not ask about does nothing.

#include <charconv>
#include <string>
#include <vector>

#include "kernel/services/headless_view_services.h"
#include "kernel/services/view_services.h"
#include "tests/builtins/null_views.h"

namespace kq::testing {

using TViewLog = std::vector<std::string>;

// Each value in its shortest single-precision form, after a blank.
inline std::string Values(std::initializer_list<float> values) {
    std::string text;
    for (float value : values) {
        char digits[32];
        // to_chars without a precision writes the fewest digits that read back as the same float,
        // so 0.1f becomes 0.1 and 1.f becomes 1. Such a float fits easily into 32 characters, so
        // the error code is not looked at. It adds no end of string; ptr marks the end instead.
        text += " " + std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    }
    return text;
}

// One logging object: its name and the log it writes to.
class TLogged {
public:
    // The log is kept by reference and must outlive the object.
    TLogged(std::string name, TViewLog& log) : Name_(std::move(name)), Log_(log) {}
    // Can be const although it adds to the log, since the log itself is not part of the object.
    void Write(const std::string& operation, std::initializer_list<float> values = {}) const {
        // Values puts a blank before each number, so none is added here. For an object named cam,
        // MoveBy with 1, 0.5 and 0 gives "cam MoveBy 1 0.5 0"; without values the line ends after
        // the operation.
        Log_.push_back(Name_ + " " + operation + Values(values));
    }

private:
    std::string Name_;
    TViewLog& Log_;
};

// Base is a camera interface, plain or with a target. Moves, pitch, yaw, position, field of view
// and clipping planes are logged; the remaining setters leave no line, so a test cannot notice
// them.
template <class Base> class TRecordingCameraOf : public Base, public TLogged {
public:
    using TLogged::TLogged;
    // Set by the test, not by the setters. After SetPosition with 7, 8, 9 the log has a line, but
    // Position still gives 1, 2, 3. A relative move computed by the core therefore starts from a
    // known place.
    Vector3f At{1, 2, 3};
    Vector3f Position() const override { return At; }
    float Pitch() const override { return 0; }
    float Yaw() const override { return 0; }
    float Roll() const override { return 0; }
    float FieldOfView() const override { return 0; }
    float NearPlane() const override { return 0; }
    float FarPlane() const override { return 0; }
    void Assign(const ICamera&) override {}
    void MoveBy(float dx, float dy, float dz) override { Write("MoveBy", {dx, dy, dz}); }
    void RotateBy(float, float, float) override {}
    void SetRotation(float, float, float) override {}
    void SetPitch(float degrees) override { Write("SetPitch", {degrees}); }
    void SetYaw(float degrees) override { Write("SetYaw", {degrees}); }
    void SetRoll(float) override {}
    void SetAxes(const Vector3f&, const Vector3f&, const Vector3f&) override {}
    void SetPosition(const Vector3f& p) override { Write("SetPosition", {p.X, p.Y, p.Z}); }
    void SetFieldOfView(float degrees) override { Write("SetFieldOfView", {degrees}); }
    void SetNearPlane(float distance) override { Write("SetNearPlane", {distance}); }
    void SetFarPlane(float distance) override { Write("SetFarPlane", {distance}); }
};

using TRecordingCamera = TRecordingCameraOf<ICamera>;

// A target camera looking at (4, 5, 6) from a distance of 10.
class TRecordingTargetCamera : public TRecordingCameraOf<ITargetCamera> {
public:
    using TRecordingCameraOf::TRecordingCameraOf;
    Vector3f Target() const override { return {4, 5, 6}; }
    // A fixed value, not worked out from the two points: from (1, 2, 3) to (4, 5, 6) it would be
    // about 5.2.
    float Distance() const override { return 10; }
    void SetTarget(const Vector3f& p) override { Write("SetTarget", {p.X, p.Y, p.Z}); }
};

// Common part of the lights. It logs nothing itself but brings Write to the derived classes, so
// changes of colour go unseen.
template <class Base> class TRecordingLightOf : public Base, public TLogged {
public:
    using TLogged::TLogged;
    Color4f Ambient() const override { return {}; }
    Color4f Diffuse() const override { return {}; }
    Color4f Specular() const override { return {}; }
    bool Enabled() const override { return true; }
    void Assign(const ILight&) override {}
    void SetAmbient(const Color4f&) override {}
    void SetDiffuse(const Color4f&) override {}
    void SetAmbientRGB(const Vector3f&) override {}
    void SetDiffuseRGB(const Vector3f&) override {}
    void SetSpecularRGB(const Vector3f&) override {}
};

// Omni and spot lights at (7, 8, 9).
template <class Base> class TRecordingPlacedLight : public TRecordingLightOf<Base> {
public:
    using TRecordingLightOf<Base>::TRecordingLightOf;
    Vector3f Position() const override { return {7, 8, 9}; }
    float Attenuation() const override { return 0; }
    // Write comes from a base that depends on the template parameter, so without this-> the
    // compiler would not look for it there.
    void SetPosition(const Vector3f& p) override { this->Write("SetPosition", {p.X, p.Y, p.Z}); }
    void SetAttenuation(float) override {}
};

using TRecordingOmniLight = TRecordingPlacedLight<IOmniLight>;

// Only the position is logged, by the base; changes to direction, cut-off and exponent are
// dropped.
class TRecordingSpotLight : public TRecordingPlacedLight<ISpotLight> {
public:
    using TRecordingPlacedLight::TRecordingPlacedLight;
    Vector3f Direction() const override { return {}; }
    float CutOff() const override { return 0; }
    float Exponent() const override { return 0; }
    void SetDirection(const Vector3f&) override {}
    void SetCutOff(float) override {}
    void SetExponent(float) override {}
};

class TRecordingDirectionalLight : public TRecordingLightOf<IDirectionalLight> {
public:
    using TRecordingLightOf::TRecordingLightOf;
    Vector3f Direction() const override { return {}; }
    // Logs the call without the vector, so a test learns that the direction was set but not to
    // what.
    void SetDirection(const Vector3f&) override { Write("SetDirection"); }
};

// Shade model and the three switches are logged; colours, texture, shininess and transparency are
// not. The readers do not follow the setters: Solid stays true after SetSolid(false).
class TRecordingMaterial : public IMaterial, public TLogged {
public:
    using TLogged::TLogged;
    Vector3f Diffuse() const override { return {}; }
    Vector3f Emission() const override { return {}; }
    Vector3f Specular() const override { return {}; }
    Vector3f Ambient() const override { return {}; }
    float Shininess() const override { return 0; }
    float Transparency() const override { return 0; }
    ITexture* Texture() const override { return nullptr; }
    std::uint8_t ShadeModel() const override { return 0; }
    bool Solid() const override { return true; }
    bool CullingEnabled() const override { return false; }
    bool CullFaces() const override { return false; }
    void SetShininess(float) override {}
    void SetTransparency(float) override {}
    void SetTexture(ITexture*) override {}
    // The braces take floats and do not allow an integer variable to be converted silently, hence
    // the explicit conversion. Switches are written as 1 or 0.
    void SetShadeModel(std::uint8_t model) override { Write("SetShadeModel", {float(model)}); }
    void SetSolid(bool filled) override { Write("SetSolid", {filled ? 1.f : 0.f}); }
    void SetCullingEnabled(bool on) override { Write("SetCullingEnabled", {on ? 1.f : 0.f}); }
    void SetCullFaces(bool on) override { Write("SetCullFaces", {on ? 1.f : 0.f}); }
    void SetDiffuse(const Vector3f&) override {}
    void SetEmission(const Vector3f&) override {}
    void SetSpecular(const Vector3f&) override {}
    void SetAmbient(const Vector3f&) override {}
    void SetAmbientAndDiffuse(const Vector3f&) override {}
};

// A 3D screen with a current camera, a first light and a current material (each may be nil); a shared
// material is detached into the private one.
class TRecordingScreen3D : public IScreen3D, public TLogged {
public:
    using TLogged::TLogged;
    // The four pointers are set by the test and not owned here. SetCamera and SetMaterial leave
    // them unchanged; only DetachMaterial replaces one.
    ICamera* Camera = nullptr;
    ILight* Light = nullptr;
    TRecordingMaterial* Material = nullptr;
    TRecordingMaterial* PrivateCopy = nullptr;

    void MakeCurrent() override {}
    void SetCurrent(bool) override {}
    void Flush() override {}
    std::unique_ptr<TBitmap> GetBitmap() override { return nullptr; }
    void PushMatrix() override {}
    void PopMatrix() override {}
    void SetBackgroundColor(const Vector3f&) override {}
    void SetPixelProjection() override {}
    void SetSceneProjection() override {}
    void Translate(float, float, float) override {}
    void Rotate(float, float, float, float) override {}
    void Scale(float, float, float) override {}
    IMaterial* CurrentMaterial() const override { return Material; }
    ICamera* DefaultCamera() const override { return Camera; }
    ICamera* CurrentCamera() const override { return Camera; }
    // The index is ignored, so each slot gives the same light. LightsInUse is what tells a caller
    // that there is one at most.
    ILight* LightAt(int) const override { return Light; }
    int LightSlotCount() const override { return 8; }
    int LightsInUse() const override { return Light != nullptr ? 1 : 0; }
    int AddLight(ILight*, int) override { return 0; }
    void RemoveLight(int) override {}
    void RemoveLightObject(ILight*) override {}
    void ClearLights() override {}
    void ReplaceLight(ILight*, ILight*) override {}
    ILight* GetLight() const override { return Light; }
    void DrawBox(float, float, float) override {}
    void DrawCone(std::uint8_t, std::uint8_t, float, float, float, float, float, float) override {}
    void DrawCylinder(std::uint8_t, std::uint8_t, float, float, float, float) override {}
    void DrawPlane(const Vector3f&, const Vector3f&, const Vector3f*) override {}
    void DrawTriangle(const Vector3f&, const Vector3f&, const Vector3f&, const Vector3f*) override {}
    void DrawSphere(float, float, float, float, float) override {}
    void SetCamera(ICamera*) override {}
    void ActivateCamera(ICamera*) override {}
    void SetMaterial(IMaterial*) override {}
    // After this call CurrentMaterial returns the private copy, so later changes are logged under
    // the copy's name. A test can thus show that the shared material was detached before it was
    // changed. With no PrivateCopy set, the current material becomes null.
    void DetachMaterial() override {
        Write("DetachMaterial");
        Material = PrivateCopy;
    }
    void TranslateTexture(float, float) override {}
    void ScaleTexture(float, float) override {}
    void RotateTexture(float) override {}
    void PushTextureMatrix() override {}
    void PopTextureMatrix() override {}
};

// Adds logging and a key chosen by the test to a view whose other operations come from Base. The
// view position is only logged; reading it still gives what Base returns.
template <class Base> class TRecordingEngineOf : public Base, public TLogged {
public:
    // The key should differ between views that are open together, since FindDrawEngine stops at
    // the first match.
    TRecordingEngineOf(std::string name, TViewLog& log, std::int32_t key) : TLogged(name, log), Key(key) {}
    std::int32_t Key;
    std::int32_t WindowKey() const override { return Key; }
    void SetViewX(float value) override { this->Write("SetViewX", {value}); }
    void SetViewY(float value) override { this->Write("SetViewY", {value}); }
    void SetBackgroundColor(const Vector3f& c) override {
        this->Write("SetBackgroundColor", {c.X, c.Y, c.Z});
    }
};

// A 2D view whose option flags the tests read.
class TRecording2DView : public TRecordingEngineOf<TNull2DView> {
public:
    using TRecordingEngineOf::TRecordingEngineOf;
    // These replace the private flags of the null view. The core writes through the returned
    // references, so a change appears here directly and not in the log.
    bool Channels = false, Grid = false, Snap = false, Background = false;
    bool& ChannelsVisible() override { return Channels; }
    bool& GridVisible() override { return Grid; }
    bool& SnapToGrid() override { return Snap; }
    bool& BackgroundVisible() override { return Background; }
    // Only logged: GetScale and GridSize keep returning the 1 of the null view.
    void SetScale(float scale) override { Write("SetScale", {scale}); }
    void SetGridSize(float size) override { Write("SetGridSize", {size}); }
    void SetSelectionMode(int mode) override { Write("SetSelectionMode", {static_cast<float>(mode)}); }
};

// Joins a logging view with a logging screen. Both usually write to the same log but under their
// own names, so a line shows whether the view or its screen was called.
class TRecording3DView : public TRecordingEngineOf<TNullEngineOf<T3DEngine>> {
public:
    // The screen is kept by reference and must outlive the view.
    TRecording3DView(std::string name, TViewLog& log, std::int32_t key, TRecordingScreen3D& screen)
        : TRecordingEngineOf(std::move(name), log, key), Screen_(screen) {}
    IScreen3D* Screen3D() const override { return &Screen_; }
    // Does nothing, so a requested flight leaves no line.
    void FlyTo(const TFlyRecord&) override {}

private:
    TRecordingScreen3D& Screen_;
};

class TRecordingSoundSystem : public TSoundSystem, public TLogged {
public:
    using TLogged::TLogged;
    bool IsAvailable() const override { return true; }
    bool Enabled() const override { return On; }
    // Unlike most setters here it also stores the value, so Enabled gives what was set last. A
    // call with an unchanged value is logged as well.
    void SetEnabled(bool on) override {
        On = on;
        Write("SetEnabled", {on ? 1.f : 0.f});
    }
    bool On = false;
    // Both lookups find nothing, so callers take their path for an unknown sound.
    TSound* FindSoundById(std::int32_t) override { return nullptr; }
    TSound* FindSoundByName(const std::string&, bool) override { return nullptr; }
};

// The headless views with these open views, found by window key, and a sound system.
class TRecordingViewServices : public HeadlessViewServices {
public:
    // Filled by the test, which keeps ownership; the views must stay alive as long as they are
    // listed.
    std::vector<IDrawEngine*> Open;
    // Null stands for having no sound system at all, which differs from one that is switched off.
    TSoundSystem* Sound = nullptr;
    const std::vector<IDrawEngine*>& DrawEngines() const override { return Open; }
    // The engine kind is ignored, so a 2D view is also returned when a 3D one is asked for, as
    // long as the key fits. An unknown key gives null.
    IDrawEngine* FindDrawEngine(std::int32_t windowKey, TEngineKind) override {
        for (IDrawEngine* engine : Open)
            if (engine->WindowKey() == windowKey) return engine;
        return nullptr;
    }
    TSoundSystem* SoundSystem() override { return Sound; }
};

} // namespace kq::testing

#include "builtins/view_targets.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "kernel/base/number_text.h"
#include "kernel/script/builtin_support.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/simulation/assignment.h"

namespace kq {

namespace {

TEngineGlobals& EngineGlobals() {
    return Views().Engines();
}

float Single(long double value) {
    return static_cast<float>(value);
}

bool On(long double value) {
    return value > 0;
}

IScreen3D* Screen3DOf(IDrawEngine* engine) {
    return engine != nullptr ? engine->Screen3D() : nullptr;
}

ICamera* CameraOf(IDrawEngine* engine) {
    IScreen3D* screen = Screen3DOf(engine);
    return screen != nullptr ? screen->CurrentCamera() : nullptr;
}

// Point with coordinate Axis (0 X, 1 Y, 2 Z) replaced by Value.
Vector3f WithCoordinate(Vector3f point, int axis, float value) {
    (axis == 0 ? point.X : axis == 1 ? point.Y : point.Z) = value;
    return point;
}

// --- Viewpoint ---

// A 2D view takes the scale; a 3D view with a target camera moves the camera towards or away from
// its target until the distance is Value.
void SetScale(const TAssignment& assignment) {
    IDrawEngine* engine = EngineGlobals().LastActive;
    if (T2DEngine* view = As2D(engine)) return view->SetScale(Single(std::max(assignment.Value, 0.01L)));
    if (auto* camera = dynamic_cast<ITargetCamera*>(CameraOf(engine)))
        camera->MoveBy(camera->Distance() - Single(assignment.Value), 0, 0);
}

// The view with the window key of target parameter 1, else the view drawing now, else the view
// made active last.
IDrawEngine* ViewpointEngine(const TAssignment& assignment) {
    if (assignment.Target->ParamCount >= 1) {
        std::string scratch;
        return Views().FindDrawEngine(Int(assignment.Target, 1, scratch), TEngineKind::Any);
    }
    const TEngineGlobals& engines = EngineGlobals();
    return engines.Current != nullptr ? engines.Current : engines.LastActive;
}

// 2D: Viewx the left edge, Viewy and Viewz the bottom edge. 3D: one coordinate of the target point
// of a target camera, else of the camera's position.
template <int Axis> void SetViewpoint(const TAssignment& assignment) {
    IDrawEngine* engine = ViewpointEngine(assignment);
    const float value = Single(assignment.Value);
    if (As2D(engine) != nullptr) return Axis == 0 ? engine->SetViewX(value) : engine->SetViewY(value);
    ICamera* camera = CameraOf(engine);
    if (auto* target = dynamic_cast<ITargetCamera*>(camera))
        target->SetTarget(WithCoordinate(target->Target(), Axis, value));
    else if (camera != nullptr)
        camera->SetPosition(WithCoordinate(camera->Position(), Axis, value));
}

// --- The active 3D view ---

template <void (ICamera::*Setter)(float)> void SetCamera(const TAssignment& assignment) {
    if (ICamera* camera = CameraOf(EngineGlobals().Active3D)) (camera->*Setter)(Single(assignment.Value));
}

// The first light in use takes the coordinate when it is an omni or a spot light.
template <int Axis> void SetLightCoordinate(const TAssignment& assignment) {
    IScreen3D* screen = Screen3DOf(EngineGlobals().Active3D);
    ILight* light = screen != nullptr ? screen->GetLight() : nullptr;
    const float value = Single(assignment.Value);
    if (auto* omni = dynamic_cast<IOmniLight*>(light))
        omni->SetPosition(WithCoordinate(omni->Position(), Axis, value));
    else if (auto* spot = dynamic_cast<ISpotLight*>(light))
        spot->SetPosition(WithCoordinate(spot->Position(), Axis, value));
}

std::int32_t TruncatedColor(long double value) {
    const long double whole = std::trunc(value);
    return whole >= INT32_MIN && whole <= INT32_MAX ? static_cast<std::int32_t>(whole) : 0;
}

void SetBackgroundColor(const TAssignment& assignment) {
    if (IDrawEngine* engine = EngineGlobals().Active3D)
        engine->SetBackgroundColor(ColorToVector3f(TruncatedColor(assignment.Value)));
}

void SetShadeModel(const TAssignment& assignment) {
    if (IMaterial* material = PrivateMaterial()) material->SetShadeModel(On(assignment.Value));
}

void SetCulling(const TAssignment& assignment) {
    if (IMaterial* material = PrivateMaterial()) {
        material->SetCullingEnabled(On(assignment.Value));
        material->SetCullFaces(On(assignment.Value));
    }
}

void SetFilled(const TAssignment& assignment) {
    if (IMaterial* material = PrivateMaterial()) material->SetSolid(On(assignment.Value));
}

// --- The active 2D view ---

template <bool& (T2DEngine::*Option)()> void SetViewOption(const TAssignment& assignment) {
    if (T2DEngine* view = As2D(EngineGlobals().Active2D)) (view->*Option)() = On(assignment.Value);
}

void SetSelectionMode(const TAssignment& assignment) {
    if (T2DEngine* view = As2D(EngineGlobals().Active2D))
        view->SetSelectionMode(static_cast<int>(RoundToInt(assignment.Value)));
}

void SetGridSize(const TAssignment& assignment) {
    if (T2DEngine* view = As2D(EngineGlobals().Active2D)) view->SetGridSize(Single(assignment.Value));
}

// --- Sound ---

void SetSoundEnabled(const TAssignment& assignment) {
    if (TSoundSystem* sound = Views().SoundSystem()) sound->SetEnabled(assignment.Value == 1);
}

long double SoundEnabled(int, TScriptNode*, std::string&) {
    const TSoundSystem* sound = Views().SoundSystem();
    return sound != nullptr && sound->Enabled() ? 1 : 0;
}

long double Background2DVisible(int, TScriptNode*, std::string&) {
    return Views().Globals().Background2DVisible ? 1 : 0;
}

const TFunctionTableRow kViewReaders[] = {
    {713, SoundEnabled},
    {1266, Background2DVisible},
};

const TTargetRow kViewTargets[] = {
    {170, SetScale},                                      // Scale
    {171, SetViewpoint<0>},                               // Viewx
    {172, SetViewpoint<1>},                               // Viewy
    {173, SetViewpoint<2>},                               // Viewz
    {174, SetLightCoordinate<0>},                         // LightX
    {175, SetLightCoordinate<1>},                         // LightY
    {176, SetLightCoordinate<2>},                         // LightZ
    {177, SetCamera<&ICamera::SetYaw>},                   // AngleXY
    {178, SetCamera<&ICamera::SetPitch>},                 // AngleZ
    {661, SetBackgroundColor},                            // 3DBackgroundColor
    {662, SetShadeModel},                                 // Shading
    {678, SetCamera<&ICamera::SetFieldOfView>},           // Fov
    {689, SetShadeModel},                                 // vrShading
    {690, SetCulling},                                    // vrTexture
    {691, SetFilled},                                     // vrBackFaceCulling
    {692, SetFilled},                                     // vrSolid
    {713, SetSoundEnabled},                               // vrUseSound
    {714, SetCamera<&ICamera::SetFarPlane>},              // vrFar
    {715, SetCamera<&ICamera::SetNearPlane>},             // vrNear
    {1050, SetViewOption<&T2DEngine::ChannelsVisible>},   // ChannelsVisible
    {1051, SetSelectionMode},                             // SelectionMode
    {1053, SetViewOption<&T2DEngine::GridVisible>},       // GridVisible
    {1054, SetGridSize},                                  // GridSize
    {1058, SetViewOption<&T2DEngine::SnapToGrid>},        // SnapToGrid
    {1266, SetViewOption<&T2DEngine::BackgroundVisible>}, // Background2DVisible
};

} // namespace

// The current material of the 3D view drawing now, made private first when it is shared.
IMaterial* PrivateMaterial() {
    IScreen3D* screen = Screen3DOf(EngineGlobals().Current3D);
    IMaterial* material = screen != nullptr ? screen->CurrentMaterial() : nullptr;
    if (material == nullptr || !material->Locked) return material;
    screen->DetachMaterial();
    return screen->CurrentMaterial();
}

void RegisterViewTargets(TFunctionTable& table) {
    ApplyRoutineRows(table, kViewReaders);
    ApplyTargetRows(kViewTargets);
}

} // namespace kq

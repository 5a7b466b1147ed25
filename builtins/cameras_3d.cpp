/*
 * Lets scripts read and steer the cameras of the views and keep cameras of their own. A built-in
 * resolves its parameters to a view or a camera, then calls the camera's getter or setter. The
 * script cameras live in one list shared through the view globals, and scripts name them by
 * 1-based position. Each camera made here carries hooks that look up its position in that list and
 * run the OnEvent of an atom bound to it. Lookups that find nothing give null, which the built-ins
 * turn into a neutral result or no action.
 */
#include "builtins/cameras_3d.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "builtins/triggers.h"
#include "kernel/base/lang_texts.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/script_node.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/simulation/simulator.h"

namespace kq {

namespace {

// Compared with the Kind of an atom's event bindings, so both values must agree with the kinds
// stored there.
constexpr std::int32_t kCameraPositionBinding = 3;
constexpr std::int32_t kCameraAngleBinding = 4;

TEngineGlobals& Engines() { return Views().Engines(); }
// A slot may be null: destroying a camera empties its slot, and the next creation fills it again.
std::vector<ICamera*>& Cameras() { return Views().Globals().Cameras; }
IScreen3D* ScreenOf(IDrawEngine* engine) { return engine != nullptr ? engine->Screen3D() : nullptr; }

// Null passes through the chain from engine to screen to camera, so callers need only test the
// final result.
ICamera* CurrentCameraOf(IDrawEngine* engine) {
    IScreen3D* screen = ScreenOf(engine);
    return screen != nullptr ? screen->CurrentCamera() : nullptr;
}

// 0 (or missing): the active 3D view's current camera; 1..n: script camera n; else none.
ICamera* CameraByIndex(std::int32_t index) {
    if (index == 0) return CurrentCameraOf(Engines().Active3D);
    // With 3 slots, index 3 reads slot 2 and index 4 gives null. An emptied slot within the range
    // also gives null.
    if (index < 1 || static_cast<std::size_t>(index) > Cameras().size()) return nullptr;
    return Cameras()[static_cast<std::size_t>(index) - 1];
}

// A missing parameter counts as 0, the active 3D view's current camera. The result can still be
// null, so callers test it.
ICamera* CameraParam(TScriptNode* node, int index, std::string& text) {
    return CameraByIndex(Params(node) >= index ? Int(node, index, text) : 0);
}

// The inverse of CameraByIndex for a listed camera: slot 0 gives 1. A camera that a view holds
// outside the list gives 0.
std::int32_t ScriptIndexOf(const ICamera* camera) {
    const auto found = std::find(Cameras().begin(), Cameras().end(), camera);
    return found == Cameras().end() ? 0 : static_cast<std::int32_t>(found - Cameras().begin()) + 1;
}

// The view of window key p(Index) restricted to Kind, else Fallback.
IDrawEngine* ViewParam(TScriptNode* node, int index, TEngineKind kind, IDrawEngine* fallback, std::string& text) {
    // The fallback replaces only a missing parameter; when a key is given, the result of its
    // lookup is returned as it is.
    if (Params(node) < index) return fallback;
    return Views().FindDrawEngine(Int(node, index, text), kind);
}

// Depth first through the atoms under Root: the atom binding Kind to Camera.
TAtom* BoundAtom(TAtom* root, std::int32_t kind, std::int32_t camera, TAtomEventBinding*& binding) {
    // Starts at the first child, so bindings on the root itself are not considered.
    for (TAtom* atom = root->FirstChild; atom != nullptr; atom = NextInPreOrder(root, atom)) {
        if (!atom->RareParts) continue;
        for (TAtomEventBinding& b : atom->RareParts->EventBindings) {
            // The cast gives null for absent data and for data of another type, so such bindings
            // are passed over.
            const auto* data = dynamic_cast<const TCameraBindingData*>(b.Data.get());
            if (b.Kind == kind && data != nullptr && data->CameraIndex == camera) {
                // Points into the atom's own bindings, so it must be used before they change. It
                // stays untouched when nothing matches.
                binding = &b;
                return atom;
            }
        }
    }
    return nullptr;
}

// Runs the OnEvent of the first atom bound to the script camera's changes of Kind.
void FireCameraHook(const ICamera* camera, std::int32_t kind) {
    // The position is looked up at each call instead of being stored in the hook, because a camera
    // gets its slot only after it is built. Until then the index is 0 and no event runs.
    const std::int32_t index = ScriptIndexOf(camera);
    if (index == 0 || gSimulator == nullptr || gSimulator->Handler.ModelAtom == nullptr) return;
    TAtomEventBinding* binding = nullptr;
    TAtom* atom = BoundAtom(gSimulator->Handler.ModelAtom, kind, index, binding);
    if (atom != nullptr)
        gSimulator->FireImmediateEvent(atom, atom, static_cast<int>(TAtomTrigger::OnEvent), binding->EventCode);
}

// Kind 0 makes a plain camera and 1 or more a target camera; callers reject negative kinds first.
// The caller must store the new camera in the list or release its reference. The hooks capture the
// bare pointer, so they must not outlive the camera.
ICamera* NewCamera(std::int32_t kind) {
    IAnimClassFactory& factory = Views().AnimClassFactory();
    ICamera* camera = kind >= 1 ? static_cast<ICamera*>(factory.CreateTargetCamera()) : factory.CreateCamera();
    camera->PositionHook = [camera] { FireCameraHook(camera, kCameraPositionBinding); };
    camera->AngleHook = [camera] { FireCameraHook(camera, kCameraAngleBinding); };
    camera->SetAxes({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    return camera;
}

// --- Viewpoint ---

long double Scale(int, TScriptNode*, std::string&) {
    // A 2D view gives its scale and a target camera its distance to the target. A plain camera, or
    // no view at all, gives 1.
    IDrawEngine* engine = Engines().LastActive;
    if (auto* view = dynamic_cast<T2DEngine*>(engine)) return view->GetScale();
    if (auto* camera = dynamic_cast<ITargetCamera*>(CurrentCameraOf(engine))) return camera->Distance();
    return 1;
}

// In a 2D view axis 2 stands for the scale. In a 3D view a target camera gives the point it looks
// at, a plain camera its own position.
template <int Axis> long double ViewCoordinate(int, TScriptNode* node, std::string& text) {
    IDrawEngine* fallback = Engines().Current != nullptr ? Engines().Current : Engines().LastActive;
    IDrawEngine* engine = ViewParam(node, 1, TEngineKind::Any, fallback, text);
    if (auto* view = dynamic_cast<T2DEngine*>(engine))
        return Axis == 0 ? view->GetViewX() : Axis == 1 ? view->GetViewY() : view->GetScale();
    ICamera* camera = CurrentCameraOf(engine);
    if (!camera) return 0;
    const auto* target = dynamic_cast<ITargetCamera*>(camera);
    const Vector3f p = target != nullptr ? target->Target() : camera->Position();
    return Axis == 0 ? p.X : Axis == 1 ? p.Y : p.Z;
}

template <float (ICamera::*Getter)() const> long double ActiveCameraValue(int, TScriptNode*, std::string&) {
    ICamera* camera = CurrentCameraOf(Engines().Active3D);
    return camera != nullptr ? (camera->*Getter)() : 0;
}

// Without parameters the result is the eye's coordinate. Any parameter, whose value is not read,
// switches to the offset from the eye to the last atom at the current simulation time: atom at 5
// and eye at 2 give 3.
template <int Axis> long double Viewer(int, TScriptNode* node, std::string&) {
    ICamera* camera = CurrentCameraOf(Engines().Current3D);
    if (!camera) return 0;
    const Vector3f eye = camera->Position();
    const float own = Axis == 0 ? eye.X : Axis == 1 ? eye.Y : eye.Z;
    if (Params(node) == 0) return own;
    const TAtom* atom = gSimulator != nullptr ? gSimulator->Handler.LastAtom : nullptr;
    if (atom == nullptr) return 0;
    const Vector3d at = TAtomHandler::LocationAt(*atom, gSimulator->Time);
    return (Axis == 0 ? at.X : Axis == 1 ? at.Y : at.Z) - own;
}

// The parameters are offsets from the last atom, or plain coordinates when there is none. With the
// eye at the origin, the atom at (3, 0, 0) and offsets 0, 4, 0, the distance is 5.
long double ViewerDist(int, TScriptNode* node, std::string& text) {
    ICamera* camera = CurrentCameraOf(Engines().Active3D);
    if (!camera) return 0;
    Vector3d p{};
    if (gSimulator != nullptr && gSimulator->Handler.LastAtom != nullptr)
        p = TAtomHandler::LocationAt(*gSimulator->Handler.LastAtom, gSimulator->Time);
    const float x = static_cast<float>(p.X + Num(node, 1, text)), y = static_cast<float>(p.Y + Num(node, 2, text)),
                z = static_cast<float>(p.Z + Num(node, 3, text));
    const Vector3f eye = camera->Position();
    const float dx = eye.X - x, dy = eye.Y - y, dz = eye.Z - z;
    return std::sqrt(static_cast<long double>(dx) * dx + static_cast<long double>(dy) * dy +
                     static_cast<long double>(dz) * dz);
}

// --- Script cameras ---

long double CreateCamera(int, TScriptNode* node, std::string& text) {
    const std::int32_t kind = Int(node, 1, text);
    if (kind < 0) return ReportBuiltinFault(node, "CreateCamera, programmer error");
    ICamera* camera = NewCamera(kind);
    auto& cameras = Cameras();
    // The first empty slot is reused, so the numbers of the other cameras stay valid: with slot 1
    // empty between two cameras, the new one becomes camera 2.
    const auto empty = std::find(cameras.begin(), cameras.end(), nullptr);
    if (empty != cameras.end()) {
        *empty = camera;
        return static_cast<long double>(empty - cameras.begin()) + 1;
    }
    cameras.push_back(camera);
    // After the append the list size equals the new camera's 1-based number.
    return static_cast<long double>(cameras.size());
}

long double DestroyCamera(int, TScriptNode* node, std::string& text) {
    const std::int32_t index = Int(node, 1, text);
    // Index 0 is excluded because it would resolve to a view's current camera, which has no slot
    // of its own under that number.
    if (ICamera* camera = index >= 1 ? CameraByIndex(index) : nullptr) {
        // The slot is emptied, not erased, so later cameras keep their numbers, and it is emptied
        // before the release so the list holds no stale pointer.
        Cameras()[static_cast<std::size_t>(index) - 1] = nullptr;
        camera->Release();
    }
    return 0;
}

long double SetCurrentCamera(int, TScriptNode* node, std::string& text) {
    const std::int32_t index = Int(node, 1, text);
    IScreen3D* screen = ScreenOf(ViewParam(node, 2, TEngineKind::ThreeD, Engines().Active3D, text));
    if (!screen) return 0;
    // Here 0 does not mean the current camera: it activates none. A number without a camera leaves
    // the view unchanged.
    if (index == 0)
        screen->ActivateCamera(nullptr);
    else if (ICamera* camera = CameraByIndex(index))
        screen->ActivateCamera(camera);
    return 0;
}

long double CurrentCamera(int, TScriptNode* node, std::string& text) {
    return ScriptIndexOf(CurrentCameraOf(ViewParam(node, 1, TEngineKind::ThreeD, Engines().Active3D, text)));
}

long double SetCameraPosition(int, TScriptNode* node, std::string& text) {
    const float x = F(node, 1, text), y = F(node, 2, text), z = F(node, 3, text);
    if (ICamera* camera = CameraParam(node, 4, text)) camera->SetPosition({x, y, z});
    return 0;
}

// An axis outside 0 to 2 gives 0.
long double PointCoordinate(const Vector3f& p, std::int32_t axis) {
    return axis == 0 ? p.X : axis == 1 ? p.Y : axis == 2 ? p.Z : 0;
}

long double CameraPosition(int, TScriptNode* node, std::string& text) {
    const std::int32_t axis = Int(node, 1, text);
    ICamera* camera = CameraParam(node, 2, text);
    return camera != nullptr ? PointCoordinate(camera->Position(), axis) : 0;
}

// The value is parameter 1 and the optional camera parameter 2, whereas CameraValue takes the
// camera first.
template <void (ICamera::*Setter)(float)> long double SetCameraValue(int, TScriptNode* node, std::string& text) {
    const float value = F(node, 1, text);
    if (ICamera* camera = CameraParam(node, 2, text)) (camera->*Setter)(value);
    return 0;
}

template <float (ICamera::*Getter)() const> long double CameraValue(int, TScriptNode* node, std::string& text) {
    ICamera* camera = CameraParam(node, 1, text);
    return camera != nullptr ? (camera->*Getter)() : 0;
}

// The type is the camera object's class, so changing it means building a new camera and copying
// the old one's state. The result is 0 when done, 1 when there is no such camera and 2 for a
// negative kind.
long double SetCameraType(int, TScriptNode* node, std::string& text) {
    const std::int32_t kind = Int(node, 1, text);
    const std::int32_t index = Int(node, 2, text);
    ICamera* old = CameraByIndex(index);
    if (!old) return 1;
    if (kind < 0) return 2;
    ICamera* fresh = NewCamera(kind);
    fresh->Assign(*old);
    // Views showing the old camera are switched before its reference is released below.
    for (IDrawEngine* engine : Views().DrawEngines()) {
        IScreen3D* screen = ScreenOf(engine);
        if (screen == nullptr || screen->CurrentCamera() != old) continue;
        if (index == 0) screen->SetCamera(fresh);
        screen->ActivateCamera(fresh);
    }
    if (index >= 1) {
        // The new camera takes over the slot, so its number and the atom bindings that use that
        // number continue to apply.
        Cameras()[static_cast<std::size_t>(index) - 1] = fresh;
        old->Release();
    } else {
        // With index 0 no slot takes the reference from creation, so it is given up once the views
        // have the camera.
        fresh->Release();
    }
    return 0;
}

// Tells the class, not the number given at creation: a camera made with kind 5 reports 1. No
// camera gives -1.
long double CameraType(int, TScriptNode* node, std::string& text) {
    ICamera* camera = CameraParam(node, 1, text);
    if (!camera) return -1;
    return dynamic_cast<ITargetCamera*>(camera) != nullptr ? 1 : 0;
}

long double SetCameraTarget(int, TScriptNode* node, std::string& text) {
    const float x = F(node, 1, text), y = F(node, 2, text), z = F(node, 3, text);
    // The cast gives null for a plain camera, which has no target, so the call then does nothing.
    if (auto* camera = dynamic_cast<ITargetCamera*>(CameraParam(node, 4, text))) camera->SetTarget({x, y, z});
    return 0;
}

long double CameraTarget(int, TScriptNode* node, std::string& text) {
    const std::int32_t axis = Int(node, 1, text);
    auto* camera = dynamic_cast<ITargetCamera*>(CameraParam(node, 2, text));
    return camera != nullptr ? PointCoordinate(camera->Target(), axis) : 0;
}

// --- Fly-through and background ---

// Takes no parameter, so the colour it reads is always black.
long double BackgroundColor3D(int, TScriptNode*, std::string&) {
    if (IScreen3D* screen = ScreenOf(Engines().Active3D)) screen->SetBackgroundColor({0, 0, 0});
    return 0;
}

long double FlyTo(int, TScriptNode* node, std::string& text) {
    auto* view = dynamic_cast<T3DEngine*>(Engines().Active3D);
    // Called before the null test on the view, which works because a null engine yields a null
    // camera.
    ICamera* camera = CurrentCameraOf(view);
    if (!view || !camera) return 0;
    TFlyRecord flight;
    flight.X = F(node, 1, text);
    flight.Y = F(node, 2, text);
    flight.Z = F(node, 3, text);
    flight.Yaw = F(node, 4, text);
    flight.Pitch = F(node, 5, text);
    flight.Steps = Int(node, 6, text);
    const auto* target = dynamic_cast<ITargetCamera*>(camera);
    flight.Mode = target != nullptr ? 1 : 0;
    // An omitted distance keeps the target camera's present one; a plain camera flies with 0 and
    // parameter 7 is not read. An omitted roll likewise keeps the present roll.
    flight.Distance = target != nullptr ? (Params(node) >= 7 ? F(node, 7, text) : target->Distance()) : 0;
    flight.Roll = Params(node) >= 8 ? F(node, 8, text) : camera->Roll();
    if (flight.Steps == 0) return ReportBuiltinFault(node, GetLangText(kDivisionByZeroText));
    // A negative count would fly away from the destination without end.
    if (flight.Steps < 0) return ReportBuiltinFault(node, "A flight needs at least 1 step.");
    view->FlyTo(flight);
    return 0;
}

long double MaxFlySpeed(int, TScriptNode* node, std::string& text) {
    // A reference into the view globals, so the assignment changes the shared limit. A value of 5
    // is stored as 1.0 and 0 as 0.1; without a parameter the limit is only read.
    double& speed = Views().Globals().MaxFlySpeed;
    if (Params(node) >= 1) speed = std::clamp(static_cast<double>(Num(node, 1, text)), 0.1, 1.0);
    return speed;
}

// Each template argument yields a separate routine. Yaw appears twice on purpose of scope: 177
// reads the active 3D view only, while 1189 accepts a camera number.
const TFunctionTableRow kViewCameraRoutines[] = {
    {170, Scale},
    {171, ViewCoordinate<0>},
    {172, ViewCoordinate<1>},
    {173, ViewCoordinate<2>},
    {177, ActiveCameraValue<&ICamera::Yaw>},
    {178, ActiveCameraValue<&ICamera::Pitch>},
    {661, BackgroundColor3D},
    {678, ActiveCameraValue<&ICamera::FieldOfView>},
    {700, Viewer<0>},
    {701, Viewer<1>},
    {702, Viewer<2>},
    {714, ActiveCameraValue<&ICamera::FarPlane>},
    {715, ActiveCameraValue<&ICamera::NearPlane>},
    {762, FlyTo},
    {766, ViewerDist},
    {797, MaxFlySpeed},
    {1178, CreateCamera},
    {1179, DestroyCamera},
    {1180, SetCurrentCamera},
    {1181, CurrentCamera},
    {1182, SetCameraPosition},
    {1183, CameraPosition},
    {1184, SetCameraValue<&ICamera::SetFieldOfView>},
    {1185, CameraValue<&ICamera::FieldOfView>},
    {1186, SetCameraValue<&ICamera::SetPitch>},
    {1187, CameraValue<&ICamera::Pitch>},
    {1188, SetCameraValue<&ICamera::SetYaw>},
    {1189, CameraValue<&ICamera::Yaw>},
    {1190, SetCameraValue<&ICamera::SetRoll>},
    {1191, CameraValue<&ICamera::Roll>},
    {1192, SetCameraType},
    {1193, CameraType},
    {1194, SetCameraTarget},
    {1195, CameraTarget},
};

} // namespace

// The routines are local to this unit, so scripts reach them only through the table filled here.
void RegisterViewCameraBuiltins(TFunctionTable& table) {
    ApplyRoutineRows(table, kViewCameraRoutines);
}

} // namespace kq

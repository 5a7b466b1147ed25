/*
 * Connects a form's view panel to the 2D or 3D engine that draws in its window. The panel's
 * control holds the property values; opening gathers them into a record for callbacks that the
 * program wires into one shared table, and later changes go either through those callbacks or
 * straight to the engine or its camera. Live values are read back from the engine. A panel has at
 * most one engine pointer, set after a successful open and cleared as soon as the engine reports
 * its close, while the engine itself is destroyed through the registry.
 */
#include "guibuilder/core/instances/view_panel.h"

#include "guibuilder/core/instances/instance.h"
#include "guibuilder/core/instances/live_control.h"
#include "guibuilder/core/kinds/prop_values.h"
#include "kernel/base/number_text.h"
#include "kernel/atoms/atom_handles.h"

namespace kq::gui {

namespace {

// The colour of a panel whose engine closed.
constexpr std::int32_t kWhitePanel = 16777215;

// Reads the property's text rather than its integer value, so fractions such as 0.5 are kept, then
// narrows to float for the engine.
float Number(const TLiveControl& control, int propertyId) {
    long double value = 0;
    ReadNumber(control.Value(propertyId).Text, value);
    return static_cast<float>(value);
}

bool Flag(const TLiveControl& control, int propertyId) {
    return control.IntValue(propertyId) != 0;
}

Vector3f Vertex(const TLiveControl& control, int propertyId) {
    const TVector3 vector = PropVertex3D(control.Value(propertyId).Text).Vector();
    return {vector.X, vector.Y, vector.Z};
}

// An event without a binding gives empty code.
std::string EventCode(const TLiveControl& control, int eventKind) {
    const TOnEventInfo* binding = control.Instance.FindBinding(control.Index, eventKind);
    return binding != nullptr ? binding->EffectiveCode() : std::string();
}

// A handle of 0 or below names no atom. In that case, and when a handle no longer leads to an
// atom, the model's atom is used if the program wired a source for it; the result can still be
// null.
TAtom* DisplayAtomOf(const TLiveControl& control) {
    const std::int32_t handle = control.IntValue(kPropDisplayAtom);
    TAtom* atom = handle > 0 ? AtomFromHandle(static_cast<std::uint32_t>(handle)) : nullptr;
    if (atom == nullptr && ViewPanelEngines().ModelAtom) atom = ViewPanelEngines().ModelAtom();
    return atom;
}

// Null when there is no engine, no 3D screen or no current camera, so callers need a single check.
ICamera* CameraOf(TDrawEngineBase* engine) {
    IScreen3D* screen = engine != nullptr ? engine->Screen3D() : nullptr;
    return screen != nullptr ? screen->CurrentCamera() : nullptr;
}

} // namespace

TViewPanelEngines& ViewPanelEngines() {
    // Created on the first call and shared by all panels. Callers get a reference, so what the
    // program wires later is seen by panels that already exist.
    static TViewPanelEngines engines;
    return engines;
}

TView2DOpenRecord Make2DOpenRecord(const TLiveControl& control, TWindowHandle window) {
    TView2DOpenRecord record;
    record.Window = window;
    record.BackgroundColor = control.IntValue(kPropBackgroundColor);
    // An empty std::function throws when called, so an unwired callback counts as no background
    // picture.
    record.BackgroundVisible = ViewPanelEngines().BackgroundVisible && ViewPanelEngines().BackgroundVisible();
    record.ShowGrid = Flag(control, kPropShowGrid);
    record.GridSize = Number(control, kPropGridSize);
    record.WorldX = Number(control, kPropWorldX);
    record.WorldY = Number(control, kPropWorldY);
    record.Scale = Number(control, kPropScale);
    record.GridColor = control.IntValue(kViewGridColor);
    record.ShowStatusbar = Flag(control, kViewShowStatusbar);
    record.StatusbarFormat = control.Value(kViewStatusbarFormat).Text;
    record.ShowChannels = Flag(control, kPropShowChannels);
    record.Channels = control.IntValue(kViewChannels);
    const std::string click = EventCode(control, kEventAtomClick);
    // The order is fixed by position: drop, click, click, refresh, viewpoint change, right click.
    // The click code fills both the second and third slots.
    record.EventCodes = {EventCode(control, kEventAtomDrop),
                         click,
                         click,
                         EventCode(control, kEventRefresh),
                         EventCode(control, kEventViewpointChange),
                         EventCode(control, kEventRightClick)};
    record.SnapToGrid = Flag(control, kPropSnapToGrid);
    record.ViewOnly = Flag(control, kPropViewOnly);
    return record;
}

TView3DOpenRecord Make3DOpenRecord(const TLiveControl& control, TWindowHandle window) {
    TView3DOpenRecord record;
    record.Window = window;
    record.BackgroundColor = control.IntValue(kPropBackgroundColor);
    record.CameraPosition = Vertex(control, kPropCameraPosition);
    record.CameraRotation = Vertex(control, kPropCameraRotation);
    record.CameraMode = control.IntValue(kPropCameraMode);
    record.NearPlane = Number(control, kPropNearPlane);
    record.FarPlane = Number(control, kPropFarPlane);
    record.FieldOfView = Number(control, kPropFieldOfView);
    record.ShowStatusbar = Flag(control, kViewShowStatusbar);
    record.StatusbarFormat = control.Value(kViewStatusbarFormat).Text;
    return record;
}

// Self_ is shared with any close still waiting in the event loop. Emptying the slot tells that
// work that the panel is gone, so it does not touch freed memory.
TViewPanel::~TViewPanel() {
    *Self_ = nullptr;
    if (Engine_ == nullptr) return;
    // Unhooked before the engine is destroyed, so that its close does not call back into a panel
    // that is being destructed.
    Engine_->RemoveCloseCallback(&TViewPanel::EngineClosed);
    if (TDrawEngineRegistry* registry = ViewPanelEngines().Registry)
        registry->DestroyDrawEngine(Engine_->WindowKey());
}

void TViewPanel::Open(TWindowHandle window) {
    const TViewPanelEngines& engines = ViewPanelEngines();
    const bool is3D = Control_.Kind.Kind == kKindVisualization3D;
    // Besides an engine that is open or opening, a missing callback for this kind of panel also
    // stops here, before the registry creates an engine that nothing could open.
    if (Engine_ != nullptr || Opening_ || engines.Registry == nullptr ||
        !(is3D ? bool(engines.Open3D) : bool(engines.Open2D)))
        return;
    // Without a display atom (no model open, none given) the panel stays empty, which is no
    // failure: it opens its view once it is given one.
    TAtom* atom = DisplayAtomOf(Control_);
    if (atom == nullptr) return;
    TDrawEngineBase* engine =
        engines.Registry->CreateDrawEngine(is3D ? TEngineKind::ThreeD : TEngineKind::TwoD, atom);
    // Opening can run code that shows the form and so calls Open again; Engine_ is still null
    // then, and this flag alone keeps a second engine from being created.
    Opening_ = true;
    try {
        if (is3D)
            engines.Open3D(*engine, Make3DOpenRecord(Control_, window));
        else
            engines.Open2D(*engine, Make2DOpenRecord(Control_, window));
    } catch (...) {
        // Resetting the flag lets a later call try again. Engine_ was not set yet, so the panel
        // keeps no pointer to the engine destroyed here.
        Opening_ = false;
        engines.Registry->DestroyDrawEngine(engine->WindowKey());
        throw;
    }
    Opening_ = false;
    // Set only after the open callback returned, so until then Forward and LiveValue treat the
    // panel as having no engine.
    Engine_ = engine;
    Engine_->AddCloseCallback(&TViewPanel::EngineClosed, this);
}

// The engine calling this is still at work: it is let go here and freed from the event loop.
void TViewPanel::EngineClosed(void* data, std::int32_t windowKey) {
    auto* panel = static_cast<TViewPanel*>(data);
    // Ignores a close the panel has already handled and one whose key belongs to a different
    // engine.
    if (panel->Engine_ == nullptr || panel->Engine_->WindowKey() != windowKey) return;
    // Cleared at once, before the deferred work, so that property changes and reads arriving in
    // between do not reach the closing engine, and Open may create a new one.
    panel->Engine_ = nullptr;
    // Captures copies and the shared slot instead of the panel, which may be destroyed before this
    // runs. The engine is then still destroyed by its key and the copied Closed still called, so
    // what Closed captures must not depend on the panel being alive.
    auto finish = [closed = panel->Closed, windowKey, self = panel->Self_] {
        if (TDrawEngineRegistry* registry = ViewPanelEngines().Registry)
            registry->DestroyDrawEngine(windowKey);
        // A panel that opened an engine again meanwhile shows that one; else it turns white.
        if (*self != nullptr && (*self)->Engine_ != nullptr) return;
        if (*self != nullptr) (*self)->Control_.SetValue(kPropBackgroundColor, TVariant::Of(kWhitePanel));
        if (closed) closed();
    };
    if (panel->Post)
        panel->Post(finish);
    else
        finish();
}

void TViewPanel::Forward(int propertyId) {
    // Kept on purpose: a closed panel given a display atom shows it in a new engine, so that a view
    // of a model's atom shows its namesake in the model opened next (the application script's views).
    if (Engine_ == nullptr && propertyId == kPropDisplayAtom && Reopen) return Reopen();
    if (Engine_ == nullptr) return;
    TLiveControl& c = Control_;
    const TViewPanelEngines& engines = ViewPanelEngines();
    const bool is2D = c.Kind.Kind == kKindVisualization2D;
    // These changes go to the program's callbacks with a freshly built record of all current
    // values, and the id says which one changed. The window is 0 in that record because the engine
    // already has its window.
    switch (propertyId) {
    case kViewGridColor:
    case kViewChannels:
    case kViewEventCodes:
    case kViewShowStatusbar:
    case kViewStatusbarFormat:
        if (is2D && engines.Forward2D) engines.Forward2D(*Engine_, Make2DOpenRecord(c, 0), propertyId);
        // The 3D view keeps no grid, channel mode or event codes.
        if (!is2D && engines.Forward3D && (propertyId == kViewShowStatusbar || propertyId == kViewStatusbarFormat))
            engines.Forward3D(*Engine_, Make3DOpenRecord(c, 0), propertyId);
        return;
    default:
        break;
    }
    // Null for an engine that is not 2D, which keeps the 2D settings further down from reaching a
    // 3D view.
    auto* engine2D = dynamic_cast<T2DEngine*>(static_cast<IDrawEngine*>(Engine_));
    switch (propertyId) {
    case kPropBackgroundColor:
        Engine_->SetBackgroundColor(ColorToVector3f(c.IntValue(propertyId)));
        return;
    case kPropDisplayAtom: // the panel keeps the atom the engine took
        // With no usable handle in the property this shows the model's atom. The handle stored
        // afterwards is taken from the engine, so the property names the atom really shown even if
        // the engine did not take the one offered.
        Engine_->SetDisplayAtom(DisplayAtomOf(c));
        c.StoreFromView(kPropDisplayAtom,
                        TVariant::Of(static_cast<std::int32_t>(AtomHandle(Engine_->DisplayAtom()))));
        return;
    case kPropWorldX:
        Engine_->SetViewX(Number(c, propertyId));
        return;
    case kPropWorldY:
        Engine_->SetViewY(Number(c, propertyId));
        return;
    default:
        break;
    }
    if (engine2D != nullptr) {
        if (propertyId == kPropShowGrid) engine2D->GridVisible() = Flag(c, propertyId);
        if (propertyId == kPropSnapToGrid) engine2D->SnapToGrid() = Flag(c, propertyId);
        if (propertyId == kPropShowChannels) engine2D->ChannelsVisible() = Flag(c, propertyId);
        if (propertyId == kPropScale) engine2D->SetScale(Number(c, propertyId));
        if (propertyId == kPropGridSize) engine2D->SetGridSize(Number(c, propertyId));
        if (propertyId == kPropSelectionMode) engine2D->SetSelectionMode(c.IntValue(propertyId));
    }
    // Without a current camera these changes stay in the panel's values and are not applied to the
    // engine.
    if (ICamera* camera = CameraOf(Engine_)) {
        if (propertyId == kPropFieldOfView) camera->SetFieldOfView(Number(c, propertyId));
        if (propertyId == kPropNearPlane) camera->SetNearPlane(Number(c, propertyId));
        if (propertyId == kPropFarPlane) camera->SetFarPlane(Number(c, propertyId));
        if (propertyId == kPropCameraPosition) camera->SetPosition(Vertex(c, propertyId));
        // X is yaw, Y is pitch and Z is roll: a rotation of X 90, Y 10, Z 0 turns the camera to
        // yaw 90 and pitch 10. LiveValue packs them in the same order, so a value read back can be
        // set again unchanged in meaning.
        if (propertyId == kPropCameraRotation) {
            const Vector3f rotation = Vertex(c, propertyId);
            camera->SetYaw(rotation.X);
            camera->SetPitch(rotation.Y);
            camera->SetRoll(rotation.Z);
        }
    }
}

// True means that one of the outputs was filled: number for handles, modes and keys, text for
// decimal values and vertices. The caller has to know from the property which one to read.
bool TViewPanel::LiveValue(int propertyId, std::string& text, std::int32_t& number) const {
    // Answered before the check for an engine, so a closed panel gives 0 here instead of having no
    // value.
    if (propertyId == kPropEngine2D || propertyId == kPropEngine3D) {
        number = Engine_ != nullptr ? Engine_->WindowKey() : 0;
        return true;
    }
    if (Engine_ == nullptr) return false;
    auto* engine2D = dynamic_cast<T2DEngine*>(static_cast<IDrawEngine*>(Engine_));
    const ICamera* camera = CameraOf(Engine_);
    // Both helpers return true so that they can end an && chain below: when the engine or camera
    // is missing, the chain stops before using the null pointer and leaves the text as it was.
    auto numberText = [&text](float value) {
        text = SingleText(value);
        return true;
    };
    auto vertexText = [&text](const Vector3f& value) {
        PropVertex3D vertex("");
        vertex.SetVector(value.X, value.Y, value.Z);
        text = vertex.Text();
        return true;
    };
    switch (propertyId) {
    case kPropDisplayAtom:
        number = static_cast<std::int32_t>(AtomHandle(Engine_->DisplayAtom()));
        return true;
    case kPropSelectionMode:
        // On a view that is not 2D the number is set to 0 but the result is false, so it must not
        // be used.
        number = engine2D != nullptr && engine2D->AnyDepthSelection() ? 1 : 0;
        return engine2D != nullptr;
    case kPropChannels: {
        const std::function<int(TDrawEngineBase&)>& channels = ViewPanelEngines().Channels2D;
        // Needs both a 2D engine and a wired callback, since the drawing mode is known to the
        // program's view and not asked of the engine directly.
        if (engine2D == nullptr || !channels) return false;
        number = channels(*Engine_);
        return true;
    }
    case kPropWorldX:
        return numberText(Engine_->GetViewX());
    case kPropWorldY:
        return numberText(Engine_->GetViewY());
    case kPropScale:
        return engine2D != nullptr && numberText(engine2D->GetScale());
    case kPropGridSize:
        return engine2D != nullptr && numberText(engine2D->GridSize());
    case kPropFieldOfView:
        return camera != nullptr && numberText(camera->FieldOfView());
    case kPropNearPlane:
        return camera != nullptr && numberText(camera->NearPlane());
    case kPropFarPlane:
        return camera != nullptr && numberText(camera->FarPlane());
    case kPropCameraPosition:
        return camera != nullptr && vertexText(camera->Position());
    case kPropCameraRotation:
        return camera != nullptr && vertexText({camera->Yaw(), camera->Pitch(), camera->Roll()});
    default:
        return false;
    }
}

} // namespace kq::gui

/*
 * Runs one 3D view of an atom tree: a native inner window, the screen that draws into it, a camera
 * and an optional status bar. Open builds them in a fixed order, and Close undoes whatever was
 * built. Input handlers change the camera and end in Paint, which walks the atoms from the display
 * atom down, nesting one matrix per atom. Drawing goes through Frames_, so a view whose display
 * atom dies in mid-frame is closed only when that frame is done. Freezing replaces the walk with a
 * captured picture, and full screen moves the inner window to another parent and back.
 */
#include "views/3d/view_3d.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <GL/gl.h>

#include <cmath>

#include "kernel/base/number_text.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/headless_view_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_bindings.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/simulation/simulator.h"
#include "views/gl/anim_globals.h"
#include "views/gl/desktop.h"
#include "views/3d/screen3d.h"
#include "views/3d/window_3d.h"
#include "views/pictures/screen_picture.h"

namespace kq {

// Raised in Open and lowered in Close. Counted_ ties the two together, so a view lowers it once
// for each time it raised it.
int T3DView::OpenCount_ = 0;

namespace {

// Distance in pixels from a screen edge within which WrapCursor moves the cursor to the opposite
// side.
constexpr int kCursorWrapMargin = 10;
constexpr int kOn3DDrawTrigger = 13;

Vector3f Add(const Vector3f& a, const Vector3f& b) {
    return {a.X + b.X, a.Y + b.Y, a.Z + b.Z};
}
Vector3f Sub(const Vector3f& a, const Vector3f& b) {
    return {a.X - b.X, a.Y - b.Y, a.Z - b.Z};
}
Vector3f Times(const Vector3f& a, float f) {
    return {a.X * f, a.Y * f, a.Z * f};
}
// Yaw, pitch and roll travel as X, Y and Z; AdvanceFlight hands them back to SetRotation in the
// same order.
Vector3f Angles(const ICamera& camera) {
    return {camera.Yaw(), camera.Pitch(), camera.Roll()};
}

// Gives a reference, so the same function serves for reading and for changing one coordinate. An
// axis other than 0 or 1 means Z.
float& Coordinate(Vector3f& v, int axis) {
    return axis == 0 ? v.X : axis == 1 ? v.Y : v.Z;
}

// A sized atom's extent divided by its model's. A model flat along an axis is scaled by 1 there:
// a division by its extent of 0 would stretch it without bound, and nothing of it would show.
float Fit(double size, float bound) {
    // A size of 6 over a bound of 3 gives 2; a size of 6 over a bound of 0 gives 1.
    return bound != 0 ? static_cast<float>(size) / bound : 1.0f;
}

} // namespace

T3DView::T3DView(std::int32_t windowKey, TAtom* displayAtom, TDrawEngineRegistry* registry)
    : TDrawEngineBase(TEngineKind::ThreeD, windowKey, displayAtom), Registry_(registry) {}

// Does nothing more if Close has already run, because Counted_ is false by then.
T3DView::~T3DView() {
    Close(true);
}

TWindowHandle T3DView::WindowHandle() const {
    return HandleOf(Inner_.data());
}

// Falls back to the inner window when the host is gone.
TWindowHandle T3DView::HostWindowHandle() const {
    return Host_ ? HandleOf(Host_.data()) : WindowHandle();
}

IScreen* T3DView::Screen() const {
    return Screen_;
}

ICamera* T3DView::Camera() const {
    return Screen_ ? Screen_->CurrentCamera() : nullptr;
}

// --- Opening and closing ---

void T3DView::Open(const R3DInfo& info) {
    // One value shared by all views, set again at each opening. DrawAtomItself uses it in place of
    // an atom's own flags while OverrideFlag() is set.
    OverrideDrawFlags() = 130;
    FlySpeed_ = 0;
    MouseMode_ = kMouseNone;
    Captured_ = false;
    // Tested before the count goes up, so this failure leaves nothing for Close to undo.
    if (!DisplayAtom()) throw E3DException("No display atom is specified or it did not exists.");
    ++OpenCount_;
    Counted_ = true;
    // The first frame is drawn while the view opens: a view whose display atom went meanwhile closes
    // from the event loop, once its creator has it.
    Frames_.Run(
        [&] {
            // A failure may come at any step. Close can clean up a half-built view because it
            // tests the state each step leaves behind.
            try {
                OpenSteps(info);
            } catch (...) {
                // The creator takes the view out of the registry: its close notifications must not do so.
                Close(false);
                throw;
            }
        },
        [this] { PostCloseSelf(); });
}

// The order matters: the screen needs the handle of the inner window, and the first frame needs
// the screen, its camera and its lights.
void T3DView::OpenSteps(const R3DInfo& info) {
    if (!info.Host) throw E3DException("Could not create inner window for 3D environment. GetLastError(): 0");
    Host_ = info.Host;
    Parent_ = info.Host;
    // The base version only, as there is no screen yet; the colour reaches it through the settings
    // below.
    TDrawEngineBase::SetBackgroundColor(ColorToVector3f(info.BackgroundColor));
    Inner_ = new T3DInnerWindow(info.Host);
    InnerHandle_ = HandleOf(Inner_.data());
    InnerWindows3D().Add(this, InnerHandle_);
    WatchDisplayAtom(DisplayAtom(), true);

    ICamera* camera = MakeCamera(info);
    Screen_ = Views().AnimClassFactory().CreateScreen3D();
    TScreen3DSettings settings;
    settings.Camera = camera;
    settings.Mirrored = true;
    // A placeholder size. Resize gives the real one after MarkOpen.
    settings.Width = settings.Height = 1;
    settings.BackgroundColor = BackgroundColor();
    settings.OffScreen = false;
    settings.Window = HandleOf(Inner_.data());
    settings.DoubleBuffered = true;
    // MakeCamera hands over a reference that this function must give up on both paths, here on
    // failure and after the lights on success. Screen_ is already set, so Close releases it if
    // Initialize throws.
    try {
        Screen_->Initialize(settings);
    } catch (...) {
        camera->Release();
        throw;
    }
    const TViewGlobals& globals = Views().Globals();
    // Without script lights the screen keeps the lights Initialize left it with.
    if (globals.LightCount > 0) {
        Screen_->ClearLights();
        // Script lights made while no view was open may be more than a screen holds: the view
        // opens with those it can take.
        for (ILight* light : globals.Lights)
            if (light && Screen_->LightsInUse() < Screen_->LightSlotCount()) Screen_->AddLight(light, -1);
    }
    camera->Release();
    // The layout is stored first because ShowStatusBar takes the panel edges from it. The view is
    // not marked open yet, so the Resize it triggers only places the widgets.
    if (info.ShowStatusBar) {
        SetStatusBarLayout(info.StatusBarLayout);
        ShowStatusBar(true);
    }
    // Must come before Resize, which sizes the screen and paints the first frame only for an open
    // view.
    MarkOpen();
    Resize();
    Inner_->show();
    Views().Engines().SetActive3DEngine(this);
    // A mode the display cannot take raises an exception that goes through Open, so the whole
    // opening fails instead of falling back to a window.
    if (gPreferences.StartFullscreen3D)
        EnterFullScreen(gPreferences.FullscreenX3D, gPreferences.FullscreenY3D,
                        gPreferences.FullscreenColorDepth3D, gPreferences.FullscreenFreq3D);
}

// Returns a camera whose reference the caller must release.
ICamera* T3DView::MakeCamera(const R3DInfo& info) {
    IAnimClassFactory& factory = Views().AnimClassFactory();
    ICamera* camera = nullptr;
    if (info.TargetCamera) {
        ITargetCamera* target = factory.CreateTargetCamera();
        target->SetTarget({0, 0, 0});
        camera = target;
    } else {
        camera = factory.CreateCamera();
    }
    camera->SetAxes({0, 0, 1}, {1, 0, 0}, {0, 1, 0});
    camera->SetPosition(info.CameraPosition);
    // The info's X, Y and Z rotations are yaw, pitch and roll, the same mapping as in ResetCamera
    // and Default3DInfo.
    camera->SetYaw(info.CameraRotationX);
    camera->SetPitch(info.CameraRotationY);
    camera->SetRoll(info.CameraRotationZ);
    camera->SetFarPlane(info.FarPlane);
    camera->SetNearPlane(info.NearPlane);
    camera->SetFieldOfView(info.FieldOfView);
    return camera;
}

// With notify false the base class's closing step is left out, for a creator that is still
// handling a failed Open. Calling it on a view that is not open, or a second time, does nothing.
void T3DView::Close(bool notify) {
    if (!Counted_) return;
    if (notify) CloseBase();
    // By the handle it had: the window may have gone with its parent already.
    if (InnerHandle_ != 0) InnerWindows3D().Remove(this, InnerHandle_);
    InnerHandle_ = 0;
    if (Captured_ && Inner_) Inner_->releaseMouse();
    Captured_ = false;
    if (Frozen_) Unfreeze();
    // Done while the screen still exists, because moving the inner window back to the host may
    // reopen the screen on it.
    if (FullScreen_) LeaveFullScreen();
    WatchDisplayAtom(DisplayAtom(), false);
    ShowStatusBar(false);
    if (Screen_) {
        Screen_->Release();
        Screen_ = nullptr;
    }
    // Deleting a null pointer does nothing, so a window that went with its parent is no special
    // case.
    delete Inner_.data();
    Views().Engines().Forget(this);
    --OpenCount_;
    Counted_ = false;
}

// Watching_ keeps at most one callback registered, whatever the number of calls. Adding and
// removing build the same pair of function and view, so the one added is the one taken away.
void T3DView::WatchDisplayAtom(TAtom* atom, bool watch) {
    if (!atom || watch == Watching_) return;
    const TOnAtomDestroyEvent callback{&T3DView::DisplayAtomDestroyed, this};
    if (watch)
        AddDestroyCallback(*atom, callback);
    else
        RemoveDestroyCallback(*atom, callback);
    Watching_ = watch;
}

// A view whose display atom goes during a frame closes when the frame is done.
void T3DView::DisplayAtomDestroyed(void* object, TAtom& atom) {
    auto* view = static_cast<T3DView*>(object);
    if (&atom != view->DisplayAtom()) return;
    // Stops watching while the atom is still known; after the next step DisplayAtom() is null and
    // Close has nothing left to unregister.
    view->WatchDisplayAtom(&atom, false);
    // The base version is needed here, because this class's own SetDisplayAtom ignores null.
    view->TDrawEngineBase::SetDisplayAtom(nullptr);
    view->Frames_.Request([view] { view->CloseSelf(); });
}

// Does nothing for a view built without a registry. The registry may destroy the view in this
// call, so no member may be used after it.
void T3DView::CloseSelf() {
    if (Registry_) Registry_->DestroyDrawEngine(WindowKey());
}

// By key: the view may have gone another way before the event loop comes back.
void T3DView::PostCloseSelf() {
    QTimer::singleShot(0, [key = WindowKey()] {
        if (auto* views = dynamic_cast<HeadlessViewServices*>(&Views())) views->Registry().DestroyDrawEngine(key);
    });
}

// Null, the present atom, and an atom outside the running simulator's tree are ignored without an
// error.
void T3DView::SetDisplayAtom(TAtom* atom) {
    if (!atom || atom == DisplayAtom()) return;
    if (gSimulator && !IsSameOrInTree(gSimulator->Handler.MainRoot, atom)) return;
    // A view that is not watching yet stays that way, since OpenSteps starts the watch. An open
    // one moves its watch from the old atom to the new.
    const bool watched = Watching_;
    WatchDisplayAtom(DisplayAtom(), false);
    TDrawEngineBase::SetDisplayAtom(atom);
    if (watched) WatchDisplayAtom(atom, true);
    if (IsOpen()) ResetCamera();
}

// --- Window, status bar ---

void T3DView::Resize() {
    if (!Parent_ || !Inner_) return;
    QRect area = Parent_->contentsRect();
    if (StatusBar_) {
        const int height = StatusBar_->sizeHint().height();
        // QRect::bottom() is the last row inside the area, hence the + 1. With top 0, height 600
        // and a bar of 20, the bar starts at 599 + 1 - 20 = 580 and the inner window gets the 580
        // rows above it.
        StatusBar_->setGeometry(area.left(), area.bottom() + 1 - height, area.width(), height);
        area.setHeight(std::max(area.height() - height, 1));
    }
    // At least one pixel each way, even when the parent has shrunk to nothing.
    Inner_->setGeometry(area.left(), area.top(), std::max(area.width(), 1), std::max(area.height(), 1));
    if (IsOpen()) {
        Screen_->SetSize(static_cast<std::uint16_t>(Inner_->width()),
                         static_cast<std::uint16_t>(Inner_->height()));
        Paint();
    }
}

// Builds a new bar each time instead of showing the old one, since Parent_ changes with full
// screen. StatusBarShown_ remembers the wish, so the bar can be rebuilt after such a move.
void T3DView::ShowStatusBar(bool show) {
    delete StatusBar_.data();
    StatusBarShown_ = show;
    if (show && Parent_) {
        StatusBar_ = new TViewStatusBar(Parent_);
        StatusBar_->SetPanels(StatusPanelEdges(StatusBarPanels()));
        StatusBar_->show();
        UpdateStatusBar();
    }
    Resize();
}

void T3DView::SetStatusBarLayout(const std::string& text) {
    StoreStatusBarLayout(k3DStatusCodes, text);
    if (StatusBar_) StatusBar_->SetPanels(StatusPanelEdges(StatusBarPanels()));
}

void T3DView::UpdateStatusBar() {
    ICamera* camera = Camera();
    if (!StatusBar_ || !camera) return;
    const Vector3f p = camera->Position();
    // CodeIndex picks from this array, so its order is tied to k3DStatusCodes, the table the
    // layout is stored with. A change to one needs the same change to the other.
    const float values[] = {p.X, p.Y, p.Z, camera->Yaw(), camera->Pitch(), camera->Roll(), FlySpeed_};
    std::vector<std::string> texts;
    for (const TStatusPanel& panel : StatusBarPanels()) {
        // Literals and values are joined in layout order: the literal "Yaw " followed by a yaw of
        // 1.5 reads "Yaw 1.50".
        std::string text;
        for (const TStatusItem& item : panel)
            text += item.Kind == TStatusItem::Literal ? item.Text : FormatFixed(values[item.CodeIndex], 2);
        texts.push_back(text);
    }
    StatusBar_->SetTexts(texts);
}

std::vector<std::string> T3DView::StatusTexts() const {
    return StatusBar_ ? StatusBar_->Texts() : std::vector<std::string>{};
}

void T3DView::FocusWindow() {
    if (Inner_ && !Inner_->hasFocus()) Inner_->setFocus();
}

void T3DView::FocusChanged(bool focused) {
    HasFocus_ = focused;
    if (focused) {
        Views().Engines().SetActive3DEngine(this);
    } else {
        // Losing the focus ends a drag: MouseMove no longer steers the camera in this mode.
        MouseMode_ = kMouseNone;
        SetMouseMode(kMouseNone);
    }
}

void T3DView::SetBackgroundColor(const Vector3f& c) {
    TDrawEngineBase::SetBackgroundColor(c);
    if (IsOpen()) Screen_->SetBackgroundColor(c);
}

// --- Camera ---

float T3DView::CameraCoordinate(int axis) const {
    if (!IsOpen() || !Camera()) return 0;
    Vector3f p = Camera()->Position();
    return Coordinate(p, axis);
}

// Reads the whole position, changes one axis and writes it back, so the other two stay as they
// were.
void T3DView::SetCameraCoordinate(int axis, float value) {
    if (!IsOpen() || !Camera()) return;
    Vector3f p = Camera()->Position();
    Coordinate(p, axis) = value;
    Camera()->SetPosition(p);
}

// Goes back to the preferences, not to the values the view was opened with. Nothing is painted
// here; the change shows with the next frame.
void T3DView::ResetCamera() {
    ICamera* camera = Camera();
    if (!camera) return;
    camera->SetPosition(gPreferences.CameraPosition);
    if (auto* target = dynamic_cast<ITargetCamera*>(camera)) target->SetTarget({0, 0, 0});
    camera->SetPitch(gPreferences.CameraRotation.Y);
    camera->SetYaw(gPreferences.CameraRotation.X);
    camera->SetRoll(gPreferences.CameraRotation.Z);
}

// A target camera takes another route because its MoveBy along the third axis changes the distance
// to the target, which is what FlyCamera and AdvanceFlight use it for.
void T3DView::MoveCamera(float a, float b, float c) {
    ICamera* camera = Camera();
    if (!camera) return;
    const float speed = gPreferences.MoveSpeed;
    if (auto* target = dynamic_cast<ITargetCamera*>(camera))
        target->MoveWithTarget(a * speed, b * speed, c * speed);
    else
        camera->MoveBy(a * speed, b * speed, c * speed);
    UpdateStatusBar();
}

void T3DView::RotateCamera(float dYaw, float dPitch, float dRoll) {
    ICamera* camera = Camera();
    if (!camera) return;
    const float speed = gPreferences.RotateSpeed;
    camera->RotateBy(dYaw * speed, dPitch * speed, dRoll * speed);
    UpdateStatusBar();
}

void T3DView::FlyCamera(float amount) {
    ICamera* camera = Camera();
    if (amount == 0 || !camera) return;
    const bool forward = amount > 0;
    // A speed of 0 means that the next step starts afresh. Turning round sets it here; KeyUp and
    // MouseUp set it when the input ends.
    if (forward != LastFlyForward_) FlySpeed_ = 0;
    FlySpeed_ = FlySpeed_ == 0 ? gPreferences.FlyStartSpeed : FlySpeed_ + gPreferences.FlyAcceleration;
    // A limit of 0 means no limit.
    const double limit = Views().Globals().MaxFlySpeed;
    if (limit != 0 && FlySpeed_ > limit) FlySpeed_ = static_cast<float>(limit);
    camera->MoveBy(0, 0, amount * FlySpeed_);
    LastFlyForward_ = forward;
    UpdateStatusBar();
}

// Only works out the change per frame; AdvanceFlight applies it. Going from X 0 to X 10 in 5 steps
// moves 2 per frame.
void T3DView::FlyTo(const TFlyRecord& flight) {
    ICamera* camera = Camera();
    if (!IsOpen() || !camera) return;
    auto* target = dynamic_cast<ITargetCamera*>(camera);
    if (flight.Mode == 1 && !target)
        throw E3DException("Cannot use target fly destination for freehand camera.");
    // Both refusals come before any member is changed, so a flight already under way goes on.
    if (flight.Steps <= 0) throw E3DException("A camera flight needs at least one step.");
    Flight_ = flight;
    FlyStepsLeft_ = flight.Steps;
    const float f = 1.0f / static_cast<float>(flight.Steps);
    const Vector3f point{flight.X, flight.Y, flight.Z};
    // Plain differences of the angles: from yaw 3 to yaw 1 in 4 steps turns by -0.5 per frame.
    RotationStep_ = Times(Sub({flight.Yaw, flight.Pitch, flight.Roll}, Angles(*camera)), f);
    if (flight.Mode == 1) {
        // Here the flight moves the point looked at and the distance to it, not the camera's own
        // position.
        PositionStep_ = Times(Sub(point, target->Target()), f);
        DistanceStep_ = (flight.Distance - target->Distance()) * f;
    } else {
        PositionStep_ = Times(Sub(point, camera->Position()), f);
        DistanceStep_ = 0;
    }
}

// Takes one step per drawn frame, so the flight's pace follows the frame rate. Steps are added to
// where the camera is now, so moving it by hand during the flight shifts the end point by the same
// amount.
void T3DView::AdvanceFlight() {
    ICamera* camera = Camera();
    if (FlyStepsLeft_ <= 0 || !camera) return;
    if (Flight_.Mode == 0) {
        camera->SetPosition(Add(camera->Position(), PositionStep_));
        const Vector3f r = Add(Angles(*camera), RotationStep_);
        camera->SetRotation(r.X, r.Y, r.Z);
    } else if (auto* target = dynamic_cast<ITargetCamera*>(camera)) {
        // Read before SetTarget, since moving the target can change both the distance and the
        // angles.
        const float distance = target->Distance();
        const Vector3f rotation = Angles(*camera);
        target->SetTarget(Add(target->Target(), PositionStep_));
        const Vector3f r = Add(rotation, RotationStep_);
        target->SetRotation(r.X, r.Y, r.Z);
        // Moving forward shortens the distance, so the excess over the wanted distance is the
        // amount to move. With 10 before, a step of -1 and 12 after the target moved, this moves
        // 12 - 10 + 1 = 3 and leaves 9.
        target->MoveBy(0, 0, target->Distance() - distance - DistanceStep_);
    }
    --FlyStepsLeft_;
}

// --- Drawing ---

void T3DView::Paint() {
    Frames_.Run(
        [this] {
            DrawScene();
            DrawOverlays();
        },
        [this] { CloseSelf(); });
}

void T3DView::DrawScene() {
    if (!IsOpen()) return;
    Screen_->BeginScene();
    // The captured picture stands in for the scene. The return also skips AdvanceFlight, so a
    // flight waits until the view is unfrozen; DrawOverlays still ends the scene.
    if (Frozen_) {
        Screen_->SetPixelProjection();
        FreezePicture_->Draw(0, 0, false);
        return;
    }
    // Tells draw code which view it draws into, until DrawOverlays clears it.
    Views().Engines().SetCurrent3DEngine(this);
    AdvanceFlight();
    UpdateStatusBar(); // the camera drawn, however it was moved (flight, keys, a panel's properties)
    if (TAtom* display = DisplayAtom()) DrawAtom(display);
    // Boxes still gathered at the end of the walk must go out before EndScene.
    FlushBoxes();
}

// Only glScreen3D gathers boxes; for another kind of screen there is nothing to send.
void T3DView::FlushBoxes() {
    if (auto* batch = dynamic_cast<glScreen3D*>(Screen_)) batch->FlushBoxes();
}

void T3DView::DrawOverlays() {
    if (!IsOpen()) return;
    Screen_->EndScene();
    Views().Engines().SetCurrent3DEngine(nullptr);
}

void T3DView::DrawAtom(TAtom* atom) {
    // Draw code may destroy the atom (or its container): the walk keeps its memory until it is drawn.
    DrawTree(*atom, [this](TAtom& entered) { return DrawAtomItself(&entered); },
             [this](TAtom&) { Screen_->PopMatrix(); });
}

// Each step works in the frame left by the one before: the first turn is about the container's
// origin, the second about the atom's own location. The result tells the walk whether to enter the
// contents.
bool T3DView::DrawAtomItself(TAtom* atom) {
    const bool display = atom == DisplayAtom();
    Screen_->PushMatrix();
    std::uint32_t flags = 0;
    // The display atom is the root of the picture: it is not placed or turned, its own parts are
    // not drawn, and with flags of 0 its contents are never hidden.
    if (!display) {
        const double now = gSimulator ? gSimulator->Time : 0;
        const TAtomTurns turns = AtomTurnsAt(*atom, now);
        const auto a = static_cast<float>(turns.Ac);
        const auto b = static_cast<float>(turns.As);
        const Vector3d l = TAtomHandler::LocationAt(*atom, now);
        flags = OverrideFlag() ? static_cast<std::uint32_t>(OverrideDrawFlags()) : atom->DrawFlags;
        if (a != 0) Screen_->Rotate(a, 0, 0, 1);
        Screen_->Translate(static_cast<float>(l.X), static_cast<float>(l.Y), static_cast<float>(l.Z));
        if (b != 0) Screen_->Rotate(b, 0, 0, 1);
    }
    // Shifts the atom's own parts only. It is taken back below, so contained atoms are placed from
    // the location without it.
    const Vector3d& t = atom->Translation;
    Screen_->Translate(static_cast<float>(t.X), static_cast<float>(t.Y), static_cast<float>(t.Z));
    // A hidden layer hides the atom's own parts, but the walk still goes on to its contents.
    if (!display && Views().Layers().IsLayerVisible(atom->Layer)) DrawOwnParts(atom, flags);
    if ((flags & kDrawHide3DContents) != 0) return false;
    Screen_->Translate(-static_cast<float>(t.X), -static_cast<float>(t.Y), -static_cast<float>(t.Z));
    return true;
}

// Makes the atom's first material the screen's material (gCurrentMaterial its id, else 0); with
// PrivateColor a private copy takes the atom's colour.
void T3DView::UseFirstMaterial(TAtom* atom, bool privateColor) {
    TViewGlobals& globals = Views().Globals();
    globals.CurrentMaterial = 0;
    if (atom->Materials.empty()) return;
    const RMaterial* entry = Views().Materials().Get(atom->Materials.front());
    // An id without a loaded material leaves CurrentMaterial at 0 and the screen's material as it
    // was.
    if (!entry || !entry->Material) return;
    globals.CurrentMaterial = atom->Materials.front();
    Screen_->SetMaterial(entry->Material);
    if (!privateColor) return;
    // Must come before the colour is set, or the colour would go into the material shared with
    // other atoms.
    Screen_->DetachMaterial();
    Screen_->CurrentMaterial()->SetAmbientAndDiffuse({atom->Color.R, atom->Color.G, atom->Color.B});
}

void T3DView::DrawOwnParts(TAtom* atom, std::uint32_t flags) {
    const Vector3d& size = atom->Size;
    if (flags & kDraw3DOutline) {
        UseFirstMaterial(atom, true);
        Screen_->PushMatrix();
        // Boxes are drawn centred on the origin, so half the size moves one corner there: a size
        // of 4, 2, 1 shifts by 2, 1, 0.5 and fills 0 to 4, 0 to 2 and 0 to 1.
        Screen_->Translate(static_cast<float>(size.X / 2), static_cast<float>(size.Y / 2),
                           static_cast<float>(size.Z / 2));
        const float sx = static_cast<float>(size.X), sy = static_cast<float>(size.Y), sz = static_cast<float>(size.Z);
        auto* batch = dynamic_cast<glScreen3D*>(Screen_);
        // When the batch does not take the box, the boxes gathered before it are sent first, which
        // keeps the drawing order.
        if (batch == nullptr || !batch->AddBoxToBatch(sx, sy, sz)) {
            FlushBoxes();
            Screen_->DrawBox(sx, sy, sz);
        }
        Screen_->PopMatrix();
    }
    // Whatever else the atom shows comes after the boxes gathered so far.
    if (flags & (kDraw3DModel | kDraw3DCode)) FlushBoxes();
    if ((flags & kDraw3DModel) && !atom->Rare().Models3D.empty()) {
        const R3DModel* entry = Views().Models3D().Get(atom->Rare().Models3D.front());
        if (entry && entry->Model) {
            IModel3D& model = *entry->Model;
            // The model's Y and Z are swapped against the atom's. Size 4, 6, 3 with bounds 2, 1, 3
            // gives the scales 4/2 = 2, 6/3 = 2 and 3/1 = 3.
            if (flags & kDrawScale3DModel)
                model.DrawScaled(Fit(size.X, model.BoundsSize.X), Fit(size.Y, model.BoundsSize.Z),
                                 Fit(size.Z, model.BoundsSize.Y));
            else
                model.Draw();
        }
    }
    if (flags & kDraw3DCode) {
        UseFirstMaterial(atom, false);
        RunDrawCode(atom);
    }
}

void T3DView::RunDrawCode(TAtom* atom) {
    // Draw code is held back while the debugger is in step-over or a mode numbered above it;
    // otherwise each repaint would run script code during stepping.
    const bool mayRun = !gInterpreter || (gInterpreter->DebugState & kDebugModeMask) < kDebugStepOver;
    if (mayRun && gSimulator) {
        // Counts the matrices the script leaves open. A script that pushes three and pops one
        // leaves 2, and the loop pops those, so the atoms drawn next are not displaced.
        OpenPushCount() = 0;
        gSimulator->FireTrigger(atom, nullptr, kOn3DDrawTrigger);
        for (; OpenPushCount() > 0; --OpenPushCount())
            Screen_->PopMatrix();
    }
    Screen_->ResetTextureMatrix();
}

// --- Freezing ---

void T3DView::Freeze(const std::string& caption) {
    if (!IsOpen() || Frozen_) return;
    // The capture needs this view's screen to be current. The previous one is put back on both the
    // normal and the failing path.
    PushActiveScreen();
    try {
        Screen_->MakeCurrent();
        std::unique_ptr<TBitmap> picture = Screen_->GetBitmap();
        WriteCaption(*picture, caption, Screen_->ContrastColor, Screen_->BackgroundColor);
        FreezePicture_ = Views().AnimClassFactory().CreateSprite(".bmp");
        FreezePicture_->LoadFromBitmap(*picture);
        FreezePicture_->SetMagFilter(0);
        FreezePicture_->SetMinFilter(0);
    } catch (...) {
        PopActiveScreen(true);
        throw;
    }
    PopActiveScreen(true);
    // Set last, so a failed capture leaves the view live.
    Frozen_ = true;
}

void T3DView::Unfreeze() {
    if (FreezePicture_) FreezePicture_->Release();
    FreezePicture_ = nullptr;
    Frozen_ = false;
}

// --- Keys and mouse ---

int T3DView::Held(int action) const {
    // Gives 0, 1 or 2, as each of the two keys bound to the action counts. Holding both moves the
    // camera twice as far.
    const TControlKeys& keys = gPreferences.Controls3D[static_cast<std::size_t>(action)];
    return (Inner_->IsKeyHeld(keys.Primary) ? 1 : 0) + (Inner_->IsKeyHeld(keys.Secondary) ? 1 : 0);
}

void T3DView::KeyDown(int virtualKey) {
    Views().Engines().SetActive3DEngine(this);
    constexpr int kEscape = 0x1B;
    if (virtualKey == kEscape && FullScreen_) LeaveFullScreen();
    const TControlKeys& freeze = gPreferences.Controls3D[kFreezeScreen];
    // Key code 0 is left out so that it cannot match a binding stored as 0.
    if (virtualKey != 0 && (virtualKey == freeze.Primary || virtualKey == freeze.Secondary)) {
        if (Frozen_)
            Unfreeze();
        else
            Freeze("Frozen (press space to unlock)");
    }
    if (Frozen_ || !IsOpen()) return;
    const float k = gPreferences.KeyboardSpeed;
    bool acted = false;
    // Looks at the keys held now, not just the one pressed, so left and up together move
    // diagonally, while left and right cancel out.
    if (Held(kMoveLeft) || Held(kMoveRight) || Held(kMoveUp) || Held(kMoveDown)) {
        MoveCamera(static_cast<float>(Held(kMoveRight) - Held(kMoveLeft)) * k * 2,
                   static_cast<float>(Held(kMoveUp) - Held(kMoveDown)) * k * 2, 0);
        acted = true;
    }
    if (Held(kMoveForward) || Held(kMoveBackward)) {
        FlyCamera(static_cast<float>(Held(kMoveForward) - Held(kMoveBackward)));
        acted = true;
    }
    if (Held(kRotateLeft) || Held(kRotateRight) || Held(kRotateUp) || Held(kRotateDown) || Held(kRollLeft) ||
        Held(kRollRight)) {
        const bool target = dynamic_cast<ITargetCamera*>(Camera()) != nullptr;
        // The vertical keys work the other way round for a target camera.
        const int pitch = target ? Held(kRotateDown) - Held(kRotateUp) : Held(kRotateUp) - Held(kRotateDown);
        RotateCamera(static_cast<float>(Held(kRotateRight) - Held(kRotateLeft)) * k,
                     static_cast<float>(pitch) * k,
                     static_cast<float>(Held(kRollRight) - Held(kRollLeft)) * k);
        acted = true;
    }
    // One repaint covers all the movements of this key press.
    if (acted) Paint();
}

void T3DView::KeyUp() {
    FlySpeed_ = 0;
    UpdateStatusBar();
}

void T3DView::SetMouseMode(std::uint8_t mode) {
    MouseMode_ = mode;
    if (Inner_) Inner_->setCursor(mode == kMouseMove ? Qt::SizeAllCursor : Qt::ArrowCursor);
}

void T3DView::MouseDown(bool left, bool right, QPoint global) {
    if (Frozen_) return;
    TViewGlobals& globals = Views().Globals();
    globals.MouseX = global.x();
    globals.MouseY = global.y();
    LastMouse_ = global;
    // Both buttons fly, the right one rotates and the left one moves. Another button keeps the
    // present mode.
    const std::uint8_t mode = left && right ? kMouseFly
                              : right       ? kMouseRotate
                              : left        ? kMouseMove
                                            : static_cast<int>(MouseMode_);
    SetMouseMode(mode);
    // Grabbing lets the drag go on outside the window. A second button pressed during it does not
    // grab again.
    if (!Captured_ && Inner_) {
        Inner_->grabMouse();
        Captured_ = true;
    }
}

// The deltas are old minus new, so dx > 0 means leftward movement. On a screen 1920 wide starting
// at 0, moving left to x = 5 jumps to 1920. One axis is wrapped per call, the horizontal one
// first.
void T3DView::WrapCursor(QPoint& position, int dx, int dy) const {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->geometry();
    QPoint wrapped = position;
    if (dx > 0 && position.x() < area.left() + kCursorWrapMargin)
        wrapped.setX(area.left() + area.width());
    else if (dx < 0 && position.x() > area.right() - kCursorWrapMargin)
        wrapped.setX(area.left());
    else if (dy > 0 && position.y() < area.top() + kCursorWrapMargin)
        wrapped.setY(area.top() + area.height());
    else if (dy < 0 && position.y() > area.bottom() - kCursorWrapMargin)
        wrapped.setY(area.top());
    if (wrapped != position) {
        QCursor::setPos(wrapped);
        // Passed back into LastMouse_; without it the next MouseMove would take the jump for a
        // drag across the whole screen.
        position = wrapped;
    }
}

void T3DView::MouseMove(QPoint global) {
    if (Frozen_) return;
    TViewGlobals& globals = Views().Globals();
    globals.MouseX = global.x();
    globals.MouseY = global.y();
    const int rawDx = LastMouse_.x() - global.x();
    const int rawDy = LastMouse_.y() - global.y();
    LastMouse_ = global;
    if (MouseMode_ == kMouseNone) return;
    // Inversion applies to moving and rotating, but not to flying.
    const float sign = MouseMode_ != kMouseFly && gPreferences.InvertMouse ? -1.0f : 1.0f;
    const float dx = sign * static_cast<float>(rawDx), dy = sign * static_cast<float>(rawDy);
    const bool target = dynamic_cast<ITargetCamera*>(Camera()) != nullptr;
    if (MouseMode_ == kMouseFly)
        FlyCamera(dy);
    else if (MouseMode_ == kMouseMove)
        target ? MoveCamera(-dx, 0, dy) : MoveCamera(-dx, dy, 0);
    else
        RotateCamera(-dx, dy, 0);
    Paint();
    // Takes the raw deltas, because wrapping follows the real cursor whatever the inversion.
    WrapCursor(LastMouse_, rawDx, rawDy);
    SetMouseMode(MouseMode_);
}

// Releasing one button ends the drag even if the other is still down.
void T3DView::MouseUp() {
    FlySpeed_ = 0;
    UpdateStatusBar();
    SetMouseMode(kMouseNone);
    if (Captured_ && Inner_) Inner_->releaseMouse();
    Captured_ = false;
}

// --- Full screen ---

void T3DView::SetParent(QWidget* parent) {
    if (parent == Parent_) return;
    // The inner window filters its parent's events, so the filter has to move along with it.
    Parent_->removeEventFilter(Inner_);
    Inner_->setParent(parent);
    parent->installEventFilter(Inner_);
    Parent_ = parent;
    // A new parent can give the widget a new native window, so the screen is opened again on the
    // present handle. Qt also hides a widget when its parent changes, hence the show() that
    // follows.
    if (IsOpen()) Screen_->Open(HandleOf(Inner_.data()));
    Inner_->show();
}

// The display switches to the mode asked for, where it can switch; a mode the display does not
// have is refused.
void T3DView::EnterFullScreen(int width, int height, int colorDepth, int frequency) {
    if (FullScreen_ || !IsOpen()) return;
    // Set before the first step, since LeaveFullScreen, which cleans up after a failure, returns
    // at once without it.
    FullScreen_ = true;
    try {
        FullScreenWindow_ = new TFullScreenWindow(QStringLiteral("KQ Fullscreen 3D engine"), width, height);
        FullScreenWindows3D().Add(this, HandleOf(FullScreenWindow_.data()));
        const TDisplayMode mode = MatchDisplayMode(DesktopDisplayModes(), width, height, colorDepth, frequency);
        if (mode.Size == 0) throw E3DException("The graphics mode is not supported.");
        if (!UseDisplayMode(mode)) throw E3DException("The display driver failed the specified graphics mode.");
        SetParent(FullScreenWindow_);
        // Builds the bar again under the new parent, so it must follow SetParent.
        ShowStatusBar(StatusBarShown_);
        if (Host_) MinimiseHostWindow(*Host_);
        FullScreenWindow_->ShowInFront(*Inner_);
        Resize();
    } catch (...) {
        LeaveFullScreen();
        throw;
    }
}

void T3DView::LeaveFullScreen() {
    if (!FullScreen_) return;
    RestoreDisplayMode();
    if (Host_) {
        if (Host_->window()) Host_->window()->showNormal();
        Host_->activateWindow();
        // The inner window must be out before the full-screen window is deleted, because Qt
        // deletes a widget's children with it.
        SetParent(Host_);
    }
    ShowStatusBar(StatusBarShown_);
    if (FullScreenWindow_) {
        FullScreenWindows3D().Remove(this, HandleOf(FullScreenWindow_.data()));
        delete FullScreenWindow_.data();
    }
    FullScreen_ = false;
    Resize();
}

// --- Registration ---

void Register3DViewClass(TDrawEngineRegistry& registry) {
    // The stored function keeps a reference to the registry and passes its address to each view,
    // which needs it to close itself.
    registry.RegisterEngineClass(TEngineKind::ThreeD, [&registry](std::int32_t key, TAtom* atom) {
        return new T3DView(key, atom, &registry);
    });
}

// Takes the preferences as they are at the call; changing them later does not alter the returned
// info. A null host is accepted here and raises in OpenSteps.
R3DInfo Default3DInfo(QWidget* host) {
    R3DInfo info;
    info.Host = host;
    info.BackgroundColor = Vector3fToColor(gPreferences.BackgroundColor3D);
    info.CameraPosition = gPreferences.CameraPosition;
    info.CameraRotationX = gPreferences.CameraRotation.X;
    info.CameraRotationY = gPreferences.CameraRotation.Y;
    info.CameraRotationZ = gPreferences.CameraRotation.Z;
    info.TargetCamera = gPreferences.TargetCamera;
    info.NearPlane = gPreferences.CameraNearPlane;
    info.FarPlane = gPreferences.CameraFarPlane;
    info.FieldOfView = gPreferences.CameraFOV;
    info.ShowStatusBar = gPreferences.ShowStatusBar3D;
    info.StatusBarLayout = "Position (%cx, %cy, %cz)|Yaw %ca Pitch %cb Roll %cc";
    return info;
}

} // namespace kq

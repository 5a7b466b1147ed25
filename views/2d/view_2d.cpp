/*
 * Runs one 2D view of an atom tree: it opens the window and the GL screen, paints frames, and
 * keeps the selection, the event codes and the frozen picture. A frame goes from PaintFrame
 * through Paint to DrawScene, which walks the tree from the display atom down, and then to
 * DrawOverlays, which ends the scene that DrawScene began. The views share one text drawer, held
 * by a counted reference between Open and Close. Atoms the view refers to, such as the display
 * atom and the selected ones, are watched, so that their destruction clears the pointers.
 */
#include "views/2d/view_2d.h"

#include <GL/gl.h>

#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "kernel/script/interpreter.h"
#include "kernel/services/headless_view_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/appearance_schemes.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom_bindings.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/model_changes.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/simulation/preferences_changes.h"
#include "kernel/simulation/simulator.h"
#include "kernel/simulation/timer_event.h"
#include "views/gl/anim_globals.h"
#include "views/2d/sprite.h"
#include "views/2d/texture_fonts.h"
#include "views/2d/view_2d_window.h"
#include "views/pictures/screen_picture.h"

namespace kq {

namespace {

// Item of the appearance scheme that gives the selection marks their size and colour.
constexpr std::uint32_t kBoundingBoxItem = 20;
constexpr std::uint32_t kChannelInfoItem = 22;
constexpr std::uint32_t kDisplayAtomFlags = 0x482; // 2D outline, fill outline, contents
constexpr std::int32_t kDefaultOverrideFlags = 1154;  // what an override shows until a script sets it

int gOpen2DEngines = 0;
// Null while no view holds a reference. Views take one in Open through TakeSharedText and give it
// back in Close.
IDrawText* gShared2DText = nullptr;
int gSharedTextObserver = 0; // replaces font 1 of the shared text when the preferences change


// Complement of each channel, for text on a ground of the colour itself: (1, 0.25, 0) gives (0,
// 0.75, 1).
Vector3f Inverse(const TColor3f& c) { return {1 - c.R, 1 - c.G, 1 - c.B}; }
Vector3f AsVector(const TColor3f& c) { return {c.R, c.G, c.B}; }

// The name font of every atom: "Arial", 12-pixel characters, regular.
int NameFont(IDrawText& fonts) {
    // Font ids start at 1, so a result of 0 can stand for "no such font".
    if (int id = fonts.FindFont("Arial", -12, false)) return id;
    return fonts.AddFont("Arial", -12, false);
}

// The first caller creates the drawer, which counts as its reference; later callers add one. Each
// call needs one ReleaseSharedText.
void TakeSharedText(IAnimClassFactory& factory) {
    if (gShared2DText != nullptr) {
        gShared2DText->AddRef();
        return;
    }
    TAppearanceSetting info;
    FindAppearanceSetting(gAppScheme, kChannelInfoItem, info);
    gShared2DText = factory.CreateDrawText();
    // A scheme without a font name or size falls back to Arial and 8. Being the first font added,
    // this one is the default that SetDefaultTextureFont replaces as font 1.
    gShared2DText->AddFont(info.Font.Name.empty() ? "Arial" : info.Font.Name,
                           info.Font.Size != 0 ? info.Font.Size : 8, (info.Font.Style & kFontBold) != 0);
    gSharedTextObserver = gPreferencesObservers.AddObserver([](const TPreferences& prefs) {
        // An incomplete font in the preferences leaves the present default in place.
        if (prefs.ChannelInfoFontName.empty() || prefs.ChannelInfoFontSize == 0) return;
        SetDefaultTextureFont(prefs.ChannelInfoFontName, prefs.ChannelInfoFontSize,
                              (prefs.ChannelInfoFontStyle & kFontBold) != 0,
                              (prefs.ChannelInfoFontStyle & kFontItalic) != 0);
    });
}

void ReleaseSharedText() {
    if (gShared2DText == nullptr) return;
    // The count is read before Release, because the drawer may be gone afterwards.
    const bool last = gShared2DText->RefCount == 1;
    gShared2DText->Release();
    if (!last) return;
    gShared2DText = nullptr;
    // The observer lives as long as the drawer; left registered, it would be joined by a second
    // one when the next view opens.
    gPreferencesObservers.RemoveObserver(gSharedTextObserver);
    gSharedTextObserver = 0;
}

// Looks at the turning and scaling part only, so a plain shift gives false. The comparison is
// exact: a rounding residue left by a rotation counts as rotation.
bool HasRotationOrScale(const Matrix4d& m) {
    return m.M[0][0] != 1 || m.M[0][1] != 0 || m.M[1][0] != 0 || m.M[1][1] != 1;
}

} // namespace

IDrawText* Shared2DText() { return gShared2DText; }

// Does nothing while no view holds the shared text. The old font is deleted first, so that its
// entry is free for AddFont and the default can keep id 1.
void SetDefaultTextureFont(const std::string& name, int size, bool bold, bool) {
    if (gShared2DText == nullptr) return;
    if (gShared2DText->FontExists(1)) gShared2DText->DeleteFont(1);
    gShared2DText->AddFont(name, size, bold);
}

// --- The affine map of atoms ---

TAffine2D TAffine2D::Then(const TAffine2D& inner) const {
    // The result applies inner first and this map second. Translation(10, 0).Then(Rotation(90))
    // takes (1, 0) to (0, 1) by the rotation and then to (10, 1).
    TAffine2D r;
    r.A = A * inner.A + C * inner.B;
    r.B = B * inner.A + D * inner.B;
    r.C = A * inner.C + C * inner.D;
    r.D = B * inner.C + D * inner.D;
    r.E = A * inner.E + C * inner.F + E;
    r.F = B * inner.E + D * inner.F + F;
    return r;
}

TAffine2D TAffine2D::Translation(double x, double y) {
    TAffine2D t;
    t.E = x;
    t.F = y;
    return t;
}

TAffine2D TAffine2D::Rotation(double degrees) {
    // Positive degrees turn the x axis towards the y axis: 90 takes (1, 0) to (0, 1).
    const double r = degrees * M_PI / 180;
    TAffine2D t;
    t.A = std::cos(r);
    t.B = std::sin(r);
    t.C = -t.B;
    t.D = t.A;
    return t;
}

// Returns false for a map that flattens the plane and leaves inverse untouched. The argument must
// be another object than this one, since A to D are still read after the first results are
// written.
bool TAffine2D::Invert(TAffine2D& inverse) const {
    const double det = A * D - B * C;
    if (det == 0) return false;
    inverse.A = D / det;
    inverse.B = -B / det;
    inverse.C = -C / det;
    inverse.D = A / det;
    // The offsets come from the already inverted A to D, so they have to be computed last.
    // Doubling with E = 6 gives A = 0.5 and E = -3, which takes 6 back to 0.
    inverse.E = -(inverse.A * E + inverse.C * F);
    inverse.F = -(inverse.B * E + inverse.D * F);
    return true;
}

void TAffine2D::Apply(double x, double y, double& rx, double& ry) const {
    rx = A * x + C * y + E;
    ry = B * x + D * y + F;
}

// --- Life ---

T2DViewEngine::T2DViewEngine(std::int32_t windowKey, TAtom* displayAtom)
    : TDrawEngineBase(TEngineKind::TwoD, windowKey, displayAtom) {
    Selection_.reserve(8);
    OverrideDrawFlags() = kDefaultOverrideFlags;
}

T2DViewEngine::~T2DViewEngine() {
    Close();
    // Close returns at once for a view that was not opened, so codes set on such a view are
    // released here.
    for (TExpression& code : EventCodes_)
        FreeExprNode(code.Code);
}

void Register2DEngine(TDrawEngineRegistry& registry) {
    registry.RegisterEngineClass(TEngineKind::TwoD, [](std::int32_t key, TAtom* atom) -> TDrawEngineBase* {
        return new T2DViewEngine(key, atom);
    });
}

// The handle is the address of the window object, not an identifier of the platform's window.
TWindowHandle T2DViewEngine::WindowHandle() const { return reinterpret_cast<TWindowHandle>(Window_); }
TWindowHandle T2DViewEngine::HostWindowHandle() const {
    return Host_ ? reinterpret_cast<TWindowHandle>(Host_.data()) : WindowHandle();
}

// Builds the view in order of dependence: window, screen, event codes, shared text, observers.
// Counted_ is set near the start because Close does nothing without it; a failure in a later step
// thus reaches the catch block, which closes what exists and passes the exception on.
void T2DViewEngine::Open(const R2DInfo& info) {
    if (TDrawEngineBase::DisplayAtom() == nullptr)
        throw E2DException("No display atom is specified or it did not exists.");
    try {
        ++gOpen2DEngines;
        Counted_ = true;
        Host_ = info.Host;
        ShowGrid_ = info.ShowGrid;
        ShowChannels_ = info.ShowChannels;
        GridColor_ = ColorToVector3f(info.GridColor);
        FocusFrameOption_ = info.FocusFrame;
        SnapToGrid_ = info.SnapToGrid;
        ViewOnly_ = info.ViewOnly;
        SetGridSize(info.GridSize);
        Window_ = new T2DViewWindow(*this);
        WindowGuard_ = Window_;
        if (Host_) {
            Container_ = T2DViewWindow::Embed(Window_, Host_);
            Container_->winId(); // the inner window needs its platform window before its context
            Window_->create();
        }
        Screen_ = static_cast<glScreen2D*>(Views().AnimClassFactory().CreateScreen2D());
        TScreen2DSettings settings;
        // The offscreen dimensions count only for a view without a host; a hosted one starts at 1
        // by 1, before the Resize further down.
        settings.Width = Host_ ? 1 : info.OffscreenWidth;
        settings.Height = Host_ ? 1 : info.OffscreenHeight;
        settings.BackgroundColor = info.BackgroundColor;
        settings.ViewLeft = info.ViewLeft;
        settings.ViewTop = info.ViewTop;
        settings.Scale = info.Scale;
        // The preference is a percentage: 75 becomes 0.75, and 150 is held at 1.
        settings.ArcQuality = std::clamp(gPreferences.ArcQuality / 100.0f, 0.0f, 1.0f);
        settings.AntiAlias = gPreferences.AntiAlias;
        settings.ShowFPS = gPreferences.ShowFPS;
        // The cast to QWindow comes before the reinterpretation, so the handle holds the address
        // of that base whatever else the window class derives from.
        settings.Window = Host_ ? reinterpret_cast<TWindowHandle>(static_cast<QWindow*>(Window_)) : 0;
        settings.OffscreenContext = info.OffscreenContext;
        settings.DoubleBuffered = true;
        TDrawEngineBase::SetBackgroundColor(ColorToVector3f(info.BackgroundColor));
        Screen_->Initialize(settings);
        // Position i of info.EventCodes belongs to the slot at position i here, so entry 3 is the
        // code run at the start of each scene. The two orders must stay in step.
        const std::array<int, 6> order = {kCodeDrop, kCodeDoubleClick, kCodeRightClick, kCodeSceneStart,
                                          kCodeViewChanged, kCodeRightClickEmpty};
        for (std::size_t i = 0; i < order.size(); ++i)
            SetEventCode(order[i], info.EventCodes[i]);
        TakeSharedText(Views().AnimClassFactory());
        // Set after the reference is taken, so a failure before this point does not make Close
        // give back a reference that belongs to another view.
        TookFonts_ = true;
        if (info.ShowStatusBar) {
            SetStatusBarLayout(info.StatusBarLayout);
            ShowStatusBar(true);
        }
        if (info.Background != nullptr) {
            // Shown before any picture was set, or after its icon went: the view opens showing none.
            if (Views().Icons2D().Exists(info.Background->IconId)) SetBackground(*info.Background);
            BackgroundShown_ = true;
        }
        Watch(TDrawEngineBase::DisplayAtom());
        PreferencesObserver_ =
            gPreferencesObservers.AddObserver([this](const TPreferences& prefs) { ApplyPreferences(prefs); });
        MarkChanged();
        MarkOpen();
        Resize();
        UpdateFontMetrics();
        UpdateStatusBar();
        if (Container_) Container_->show();
        Views().Engines().SetActive2DEngine(AsEngine());
        const TPreferences& p = gPreferences;
        if (p.StartFullscreen) EnterFullScreen(p.FullscreenX, p.FullscreenY, p.FullscreenColorDepth, p.FullscreenFreq);
    } catch (...) {
        Close();
        throw;
    }
}

void T2DViewEngine::Close() {
    // Makes a repeated call harmless, such as the destructor's after an explicit Close.
    if (!Counted_) return;
    gPreferencesObservers.RemoveObserver(PreferencesObserver_);
    PreferencesObserver_ = 0;
    // Read before CloseBase, since the display atom is unwatched according to the state the view
    // had on entry.
    const bool wasOpen = IsOpen();
    // The frozen picture and the full screen are given up while the screen and the window still
    // exist.
    if (Frozen_) Unfreeze();
    if (FullScreen_) LeaveFullScreen();
    ClearSelection();
    if (wasOpen) Unwatch(TDrawEngineBase::DisplayAtom());
    if (ChannelInfoAtom_) Unwatch(ChannelInfoAtom_);
    ChannelInfoAtom_ = nullptr;
    CloseBase();
    if (StatusBar_) delete StatusBar_;
    if (Screen_) {
        // The services must not keep this view as the current one once its screen is released.
        if (Views().Engines().Current2D == AsEngine()) Views().Engines().SetCurrent2DEngine(nullptr);
        Screen_->Release();
        Screen_ = nullptr;
    }
    for (TExpression& code : EventCodes_)
        FreeExprNode(code.Code);
    BackgroundShown_ = BackgroundPending_ = false;
    DragMode_ = TDragMode::None;
    delete Container_; // takes the inner window with it (a destroyed host took both)
    // The guard reads null when the container, or a destroyed host, has already deleted the
    // window, so it is deleted once in each case.
    delete WindowGuard_.data();
    Window_ = nullptr;
    --gOpen2DEngines;
    Counted_ = false;
    if (TookFonts_) ReleaseSharedText();
    TookFonts_ = false;
}

// --- Atoms watched while the view refers to them ---

void T2DViewEngine::Watch(TAtom* atom) {
    if (atom) AddDestroyCallback(*atom, {&T2DViewEngine::AtomDestroyed, this});
}

void T2DViewEngine::Unwatch(TAtom* atom) {
    // The function and the pointer have to be the pair that Watch registered, or the callback
    // would not be found.
    if (atom) RemoveDestroyCallback(*atom, {&T2DViewEngine::AtomDestroyed, this});
}

void T2DViewEngine::AtomDestroyed(void* engine, TAtom& atom) { static_cast<T2DViewEngine*>(engine)->ForgetAtom(atom); }

// Runs while the atom is being destroyed and drops the view's references to it one by one. The
// same atom may fill several roles, so each test is made on its own and none returns early.
void T2DViewEngine::ForgetAtom(TAtom& atom) {
    RemoveFromSelection(&atom);
    if (CurrentAtom_ == &atom) CurrentAtom_ = nullptr;
    if (ChannelInfoAtom_ == &atom) {
        Unwatch(ChannelInfoAtom_);
        ChannelInfoAtom_ = nullptr;
    }
    if (ConnectAtom_ == &atom) {
        // A connection being dragged has lost its starting atom, so the drag ends with it.
        ConnectAtom_ = nullptr;
        if (DragMode_ == TDragMode::Connect) DragMode_ = TDragMode::None;
    }
    if (&atom == TDrawEngineBase::DisplayAtom()) {
        Unwatch(&atom);
        // The base method is called directly, because this class's SetDisplayAtom ignores null.
        TDrawEngineBase::SetDisplayAtom(nullptr);
        // The atom may go in the middle of a frame, through draw code; destroying the view at once
        // would pull it from under its own drawing.
        Frames_.Request([this] { DestroySelf(); });
    }
}

void T2DViewEngine::SetDisplayAtom(TAtom* atom) {
    TAtom* old = TDrawEngineBase::DisplayAtom();
    // A null, unchanged or foreign atom is ignored without an error. Foreign means outside the
    // tree of the simulator's main root; without such a root the tree test is skipped.
    if (atom == nullptr || atom == old) return;
    TAtom* root = gSimulator != nullptr ? gSimulator->Handler.MainRoot : nullptr;
    if (root != nullptr && !IsSameOrInTree(root, atom)) return;
    Unwatch(old);
    TDrawEngineBase::SetDisplayAtom(atom);
    Watch(atom);
    if (IsOpen()) {
        // Puts the model's origin in the middle of the window: with a visible width of 800 the
        // left edge goes to -400.
        Screen_->SetViewX(-Screen_->VisibleWidth() / 2);
        Screen_->SetViewY(-Screen_->VisibleHeight() / 2);
        // The old selection belongs to the former display atom, whose children AddToSelection
        // would now refuse unless AnyDepth_ is set.
        ClearSelection();
        MarkChanged();
    }
}

// --- View ---

float T2DViewEngine::GetViewX() const { return IsOpen() ? Screen_->View().ViewLeft : 0; }
float T2DViewEngine::GetViewY() const { return IsOpen() ? Screen_->View().ViewTop : 0; }

void T2DViewEngine::SetViewX(float value) {
    if (!IsOpen()) return;
    Screen_->SetViewX(value);
    MarkChanged();
}

void T2DViewEngine::SetViewY(float value) {
    if (!IsOpen()) return;
    Screen_->SetViewY(value);
    MarkChanged();
}

float T2DViewEngine::GetScale() const { return IsOpen() ? Screen_->View().Scale : 0; }

void T2DViewEngine::SetScale(float scale) {
    if (!IsOpen()) return;
    Screen_->SetScale(scale);
    // A new scale changes the units per pixel, from which the channel geometry and the handle
    // sizes are derived.
    UpdateFontMetrics();
    MarkChanged();
}

void T2DViewEngine::SetBackgroundColor(const Vector3f& c) {
    TDrawEngineBase::SetBackgroundColor(c);
    if (Screen_) Screen_->SetBackgroundColor(c);
}

void T2DViewEngine::SetBackground(const TBackground2D& background) {
    // Checked before the assignment, so a failed call leaves the earlier background in place.
    if (!Views().Icons2D().Exists(background.IconId))
        throw E2DException("Icon with ID '" + std::to_string(background.IconId) + "' does not exist");
    Background_ = background;
}

void T2DViewEngine::SetStaticBackground(bool on) {
    // Shows the background even if BackgroundShown_ is off. It lasts until a frame finds the view
    // changed, when DrawScene clears the flag.
    BackgroundPending_ = on;
    MarkChanged();
}

void T2DViewEngine::SetGridSize(float size) {
    // A size of zero or less is ignored and the earlier spacing stays.
    if (size > 0) GridSize_ = size;
}

void T2DViewEngine::SetArcQuality(int percent) {
    if (IsOpen()) Screen_->SetArcQuality(percent / 100.0f);
}

void T2DViewEngine::ApplyPreferences(const TPreferences& prefs) {
    GridColor_ = prefs.GridColor;
    if (Screen_) {
        Screen_->SetShowFPS(prefs.ShowFPS);
        Screen_->SetAntiAlias(prefs.AntiAlias);
    }
    UpdateFontMetrics();
    MarkChanged();
}

void T2DViewEngine::UpdateFontMetrics() {
    if (!Screen_) return;
    const TView2D& view = Screen_->View();
    Channels_.Geometry = ChannelGeometry(view.UnitsPerPixelX, view.UnitsPerPixelY);
    TAppearanceSetting box;
    FindAppearanceSetting(gAppScheme, kBoundingBoxItem, box);
    // The handles are kept in model units, so that they look equally large at every scale. A box
    // width of 8 gives 4 pixels; at 0.5 units per pixel that is 2 units.
    HandleX_ = box.Width / 2 * view.UnitsPerPixelX;
    HandleY_ = box.Height / 2 * view.UnitsPerPixelY;
}

void T2DViewEngine::PixelToModel(int x, int y, float& mx, float& my) const {
    // Needs an existing screen. At 0.5 units per pixel and a left edge of -200, pixel 100 lies at
    // 100 * 0.5 - 200 = -150.
    const TView2D& view = Screen_->View();
    mx = x * view.UnitsPerPixelX + view.ViewLeft;
    my = y * view.UnitsPerPixelY + view.ViewTop;
}

// --- Event codes ---

void T2DViewEngine::SetEventCode(int slot, const std::string& text) {
    // The mask drops all but the low seven bits, so 130 means slot 2, and a negative slot becomes
    // non-negative. The single comparison below is then enough to keep the index within the list.
    slot &= 127;
    if (slot >= static_cast<int>(EventCodes_.size())) return;
    TExpression& code = EventCodes_[static_cast<std::size_t>(slot)];
    FreeExprNode(code.Code);
    code.Text = text;
    // The text is kept even when nothing is compiled, which is so for an empty text or while there
    // is no interpreter.
    if (!text.empty() && gInterpreter != nullptr) gInterpreter->CompileExpression(text, nullptr, code);
}

void T2DViewEngine::RunEventCode(int slot) {
    // The slot is not checked here, unlike in SetEventCode: callers pass one within the list.
    TExpression& code = EventCodes_[static_cast<std::size_t>(slot)];
    if (code.Code == nullptr || gInterpreter == nullptr) return;
    Views().Engines().SetActive2DEngine(AsEngine());
    // Event code can start while other code is running, so the kind in force is put back
    // afterwards, also when the evaluation throws.
    const std::uint8_t saved = gInterpreter->CodeKind;
    gInterpreter->CodeKind = kCodeAnimation;
    std::string text;
    try {
        gInterpreter->EvaluateGuarded(code.Code, text);
    } catch (...) {
        gInterpreter->CodeKind = saved;
        throw;
    }
    gInterpreter->CodeKind = saved;
}

// --- Selection ---

bool T2DViewEngine::IsSelected(const TAtom* atom) const {
    return std::find(Selection_.begin(), Selection_.end(), atom) != Selection_.end();
}

bool T2DViewEngine::AddToSelection(TAtom* atom) {
    // Refusing duplicates keeps one watch per entry, which RemoveFromSelection and ClearSelection
    // later undo one for one.
    if (atom == nullptr || IsSelected(atom)) return false;
    // Unless AnyDepth_ is set, only direct children of the display atom can be selected.
    if (!AnyDepth_ && atom->Parent != TDrawEngineBase::DisplayAtom()) return false;
    Selection_.push_back(atom);
    CurrentAtom_ = atom;
    Watch(atom);
    return true;
}

bool T2DViewEngine::RemoveFromSelection(TAtom* atom) {
    auto found = std::find(Selection_.begin(), Selection_.end(), atom);
    if (atom == nullptr || found == Selection_.end()) return false;
    Unwatch(atom);
    Selection_.erase(found);
    // When the current atom leaves, the oldest remaining selection takes its place, or none if the
    // list is now empty.
    if (CurrentAtom_ == atom) CurrentAtom_ = Selection_.empty() ? nullptr : Selection_.front();
    return true;
}

void T2DViewEngine::ClearSelection() {
    for (TAtom* atom : Selection_)
        Unwatch(atom);
    Selection_.clear();
    CurrentAtom_ = nullptr;
}

// An atom that AddToSelection refuses, null included, leaves the selection empty.
void T2DViewEngine::SelectAtom(TAtom* atom) {
    ClearSelection();
    AddToSelection(atom);
}

// --- Drawing ---

// A window that is not on the screen (hidden, minimised, not yet shown) is not painted. A view whose
// display atom went during the frame goes when the frame is done.
void T2DViewEngine::Paint() {
    if (Window_ && Screen_ && !Screen_->Offscreen() && !Window_->isExposed()) return;
    Frames_.Run(
        [this] {
            DrawScene();
            DrawOverlays();
        },
        [this] { DestroySelf(); });
}

T2DViewEngine::TFrameMark T2DViewEngine::FrameMarkNow() {
    // A snapshot of what can alter the picture: simulated time, changes to the model and user
    // activity. The steady clock lets FrameDue measure idle time unaffected by changes to the
    // system clock.
    return {SimulatorNow(), ModelChangeCount(), UserActivityCount(), std::chrono::steady_clock::now()};
}

bool T2DViewEngine::FrameDue() const {
    // A quiet view is still painted at this interval, which catches changes that the marks do not
    // show. A frame marked at 10.0 s makes the next one due by 10.5 s.
    constexpr auto kLongestIdle = std::chrono::milliseconds(500);
    const TFrameMark now = FrameMarkNow();
    // The read-out of the frame rate, the code run at every scene pass and a script's frame timer
    // want every frame.
    const bool everyFrame =
        Screen_->ShowFPS() || EventCodes_[kCodeSceneStart].Code != nullptr || gTimerEvent.Installed();
    return FrameWanted_ || everyFrame || now.Time != LastFrame_.Time || now.ModelChanges != LastFrame_.ModelChanges ||
           now.Activity != LastFrame_.Activity || now.At - LastFrame_.At >= kLongestIdle;
}

void T2DViewEngine::PaintFrame() {
    // FrameDue reads the screen, so it is asked only of an open view. Otherwise Paint is called,
    // and both of its drawing steps return without doing anything.
    if (IsOpen() && !FrameDue()) return;
    Paint();
}

void T2DViewEngine::DestroySelf() {
    // The view may no longer exist when this returns, so nothing may touch its members afterwards.
    // With services of another type the call has no effect.
    if (auto* views = dynamic_cast<HeadlessViewServices*>(&Views())) views->Registry().DestroyDrawEngine(WindowKey());
}

// By key: the view may have gone another way before the event loop comes back.
void T2DViewEngine::PostDestroySelf() {
    QTimer::singleShot(0, [key = WindowKey()] {
        if (auto* views = dynamic_cast<HeadlessViewServices*>(&Views())) views->Registry().DestroyDrawEngine(key);
    });
}

void T2DViewEngine::DrawScene() {
    if (!IsOpen()) return;
    // Changes that this frame's own draw code makes want the next frame.
    LastFrame_ = FrameMarkNow();
    FrameWanted_ = false;
    Screen_->BeginScene();
    // A frozen view shows its saved picture alone: no atom is walked and no event code runs.
    // DrawOverlays still has to end the scene.
    if (Frozen_) {
        Screen_->SetPixelProjection();
        if (FrozenPicture_) FrozenPicture_->Draw(0, 0, false);
        return;
    }
    // Stays set while atoms and scripts draw; DrawOverlays sets it back to null at the end of the
    // frame.
    Views().Engines().SetCurrent2DEngine(AsEngine());
    if (BackgroundShown_ || BackgroundPending_) DrawBackground();
    RunEventCode(kCodeSceneStart);
    if (ViewChanged_) {
        // Cleared before the code runs, so that the code can ask for the background again.
        // ViewChanged_ is cleared after it, so setting that flag from within this code does not
        // carry over to the next frame.
        BackgroundPending_ = false;
        RunEventCode(kCodeViewChanged);
        ViewChanged_ = false;
    }
    if (ShowGrid_) Screen_->DrawGrid(GridColor_, GridSize_);
    // DrawAtomItself fills the list anew during the walk. Channels are drawn from it afterwards,
    // above the atoms.
    if (ShowChannels_) Channels_.Atoms.clear();
    if (TAtom* display = TDrawEngineBase::DisplayAtom()) DrawAtom(display);
    // Icons and names still waiting in the batch must reach the screen before the channels, or
    // they would be painted over them.
    Screen_->FlushBatch();
    const Vector3f overlay = OverlayColor(BackgroundColor());
    if (ShowChannels_ && !Channels_.Atoms.empty()) T2DChannelPainter(*Screen_, Channels_, overlay).DrawChannels();
    // An atom that this frame did not meet (inside a container drawn without contents) shows no box.
    if (ChannelInfoAtom_ && std::any_of(Channels_.Atoms.begin(), Channels_.Atoms.end(),
                                        [this](const TChannelAtom& e) { return e.Atom == ChannelInfoAtom_; }))
        T2DChannelPainter(*Screen_, Channels_, overlay).DrawChannelInfo(*ChannelInfoAtom_, gShared2DText);
}

std::uint32_t T2DViewEngine::FlagsOf(const TAtom& atom) const {
    // The display atom is drawn with fixed flags, whatever its own say. For other atoms the view's
    // override, when on, replaces the atom's flags entirely.
    if (&atom == TDrawEngineBase::DisplayAtom()) return kDisplayAtomFlags;
    return const_cast<T2DViewEngine*>(this)->OverrideFlag() ? static_cast<std::uint32_t>(const_cast<T2DViewEngine*>(this)->OverrideDrawFlags())
                                                          : atom.DrawFlags;
}

void T2DViewEngine::DrawAtom(TAtom* atom) {
    // Draw code may destroy the atom (or its container): the walk keeps its memory until it is drawn.
    DrawTree(*atom, [this](TAtom& entered) { return DrawAtomItself(entered); },
             [this](TAtom&) { Screen_->PopMatrix(); });
}

// Moves the matrix to the atom, draws it if it is in view, and returns whether its contents are to
// be walked. The matrix it leaves behind is the frame in which those contents are placed.
bool T2DViewEngine::DrawAtomItself(TAtom& atom) {
    const bool display = &atom == TDrawEngineBase::DisplayAtom();
    const std::uint32_t flags = FlagsOf(atom);
    // Has no pop in this method: the second callback in DrawAtom undoes it, and must do so also
    // for an atom whose contents are not walked.
    Screen_->PushMatrix();
    if (!display) {
        const double t = SimulatorNow();
        const TAtomTurns turns = AtomTurnsAt(atom, t);
        const Vector3d l = TAtomHandler::LocationAt(atom, t);
        // Before the shift, this turn carries the atom round its container's origin: a quarter
        // turn with location (10, 0) puts it at (0, 10). The second turn comes after the shift and
        // so spins the atom on the spot.
        if (turns.Ac != 0) Screen_->Rotate(float(turns.Ac), 0, 0, 1);
        Screen_->Translate(float(l.X), float(l.Y), 0);
        if (turns.As != 0) Screen_->Rotate(float(turns.As), 0, 0, 1);
        Screen_->Translate(float(atom.Translation.X), float(atom.Translation.Y), 0);
    }
    RotationSuspended_ = false;
    // Row 3 of the matrix holds the accumulated offset, so the origin is expressed in the view's
    // units even for a deeply nested atom.
    Screen_->GetMatrix(WithRotation_);
    atom.DrawOrigin2D = {float(WithRotation_.M[3][0]), float(WithRotation_.M[3][1])};
    float w = float(atom.Size.X), h = float(atom.Size.Y);
    // The channel box can be larger than the atom. Testing the larger extent keeps an atom from
    // vanishing while its box would still be visible.
    if (ShowChannels_) {
        w = std::max(w, Channels_.Geometry.W);
        h = std::max(h, ChannelBoxHeight(Channels_.Geometry, atom));
    }
    const float extra = float(Views().Globals().GlobalExtraClip);
    const bool inView = (flags & kDrawNo2DClipping) || Screen_->RectangleInView(w + extra, h + extra);
    // Clipping and hidden layers suppress the atom's own picture only; its contents are still
    // walked when the flags ask for them.
    if (inView && Views().Layers().IsLayerVisible(atom.Layer)) {
        // Keeps the atom's place but drops turn and scale, for what has to stay upright.
        WithoutRotation_ = Matrix4d{};
        WithoutRotation_.M[3][0] = WithRotation_.M[3][0];
        WithoutRotation_.M[3][1] = WithRotation_.M[3][1];
        WithoutRotation_.M[3][2] = WithRotation_.M[3][2];
        const TColor3f& c = atom.Color;
        if (flags & kDraw2DOutline) {
            // The outline is drawn at once, while earlier icons and names may still wait in the
            // batch. Flushing first keeps the stacking order of the walk.
            Screen_->FlushBatch();
            if (flags & kDrawFillOutline)
                Screen_->FillRectangle(AsVector(c), 0, 0, float(atom.Size.X), float(atom.Size.Y));
            else
                Screen_->DrawRectangleOutline(AsVector(c), 0, 0, float(atom.Size.X), float(atom.Size.Y));
        }
        if (flags & kDrawIcon) DrawIcon(atom, flags);
        if (flags & kDrawName) DrawName(atom, flags);
        if (flags & kDraw2DCode) RunDrawCode(atom, flags);
        if (ShowChannels_ && !display)
            Channels_.Atoms.push_back({&atom, atom.DrawOrigin2D.X, atom.DrawOrigin2D.Y, true});
        if (RotationSuspended_) {
            // Draw code or an icon may have left the unrotated matrix loaded; the selection marks
            // and the contents need the rotated one.
            Screen_->LoadMatrix(WithRotation_);
            RotationSuspended_ = false;
        }
        if (IsSelected(&atom)) {
            Screen_->FlushBatch();
            DrawSelectionMarks(atom);
        }
    } else if (ShowChannels_ && !display && !(atom.DrawFlags & kDrawHideChannels)) {
        // An atom that is not drawn is still listed, with false as its last field, unless its own
        // flags hide its channels. The override flags play no part in this test.
        Channels_.Atoms.push_back({&atom, atom.DrawOrigin2D.X, atom.DrawOrigin2D.Y, false});
    }
    if (!(flags & kDrawContents)) return false;
    Screen_->Translate(float(atom.Translation.X), float(atom.Translation.Y), 0);
    return true;
}

void T2DViewEngine::SuspendIconRotation() {
    if (!Screen_) return;
    // Loads the matrix instead of pushing it, so Suspend and Resume need not be paired. Both
    // matrices are those that DrawAtomItself stored for the atom it is drawing.
    Screen_->LoadMatrix(WithoutRotation_);
    RotationSuspended_ = true;
}

void T2DViewEngine::ResumeIconRotation() {
    if (!Screen_) return;
    Screen_->LoadMatrix(WithRotation_);
    RotationSuspended_ = false;
}

void T2DViewEngine::DrawIcon(TAtom& atom, std::uint32_t flags) {
    const R2DIcon* icon = Views().Icons2D().Get(atom.Icon);
    if (icon == nullptr) return;
    if (atom.NoIconRotation) SuspendIconRotation();
    const bool contour = flags & kDrawIconContour;
    const bool scaled = flags & kDrawScaleIcon;
    if (ISprite* sprite = icon->Sprite) {
        if (!scaled) {
            Matrix4d current;
            Screen_->GetMatrix(current);
            // Only an upright, unscaled picture can be copied pixel for pixel to a window
            // position; the other branch draws it through the matrix.
            if (RotationSuspended_ || !HasRotationOrScale(current)) {
                // Drawn 1:1 in pixels; what follows (the name) is drawn with the atom's rotation again.
                const std::int32_t px = Screen_->UnitToWindowX(atom.DrawOrigin2D.X);
                const std::int32_t py = Screen_->UnitToWindowY(atom.DrawOrigin2D.Y);
                // Batched, the picture leaves the projection and the matrix as they are.
                auto* batched = dynamic_cast<glSprite*>(sprite);
                // A sprite that cannot be batched is drawn at once. That needs the pixel
                // projection, and the scene projection must be back before anything else is drawn.
                if (!batched || !batched->AddToBatch(Screen_->Batch(), px, py, contour)) {
                    Screen_->FlushBatch();
                    Screen_->SetPixelProjection();
                    sprite->Draw(px, py, contour);
                    Screen_->SetSceneProjection();
                }
                ResumeIconRotation();
            } else {
                Screen_->FlushBatch();
                Screen_->PushMatrix();
                sprite->DrawAtPoint({0, 0}, contour, 1, 1, 0);
                Screen_->PopMatrix();
            }
        } else {
            Screen_->FlushBatch();
            Screen_->PushMatrix();
            // The sprite is drawn as a unit square, so the atom's size serves directly as the
            // scale: size (4, 2) gives a picture 4 by 2 units.
            Screen_->Scale(float(atom.Size.X), float(atom.Size.Y), 0);
            sprite->DrawUnit(contour);
            Screen_->PopMatrix();
        }
    } else if (IVectorImage* image = icon->VectorImage) {
        Screen_->FlushBatch();
        Screen_->PushMatrix();
        if (!scaled) {
            image->DrawAtPoint({0, 0});
        } else {
            const float unitWidth = Screen_->PixelsToUnitsXf(float(image->PixelWidth));
            const float unitHeight = Screen_->PixelsToUnitsXf(float(image->PixelHeight));
            // Guards the divisions. An image 100 pixels wide at 0.5 units per pixel measures 50
            // units, so an atom 200 wide needs a factor of 4.
            if (unitWidth > 0 && unitHeight > 0)
                image->DrawAtPointRotated({0, 0}, float(atom.Size.X) / unitWidth, float(atom.Size.Y) / unitHeight, 0);
        }
        Screen_->PopMatrix();
    }
}

void T2DViewEngine::DrawName(TAtom& atom, std::uint32_t flags) {
    IDrawText* fonts = Views().TextureFonts();
    if (fonts == nullptr || atom.Name.empty()) return;
    const int font = NameFont(*fonts);
    // On a filled outline the ground has the atom's own colour, in which the name would not show.
    const bool inverse = (flags & kDraw2DOutline) && (flags & kDrawFillOutline);
    const Vector3f colour = inverse ? Inverse(atom.Color) : AsVector(atom.Color);
    // The shared fonts keep the box and alignment of the last text drawn (DrawText from draw code in
    // any view); a name is drawn without them.
    fonts->SetPlacement(0, 0, 0, 0);
    fonts->SetAlignment(0);
    fonts->SetPosition(0, 0);
    auto* batched = dynamic_cast<glTextureFonts*>(fonts);
    // The icon may have suspended the rotation. The batch is given the matrix explicitly, so it
    // has to be the one that is loaded now.
    const Matrix4d& current = RotationSuspended_ ? WithoutRotation_ : WithRotation_;
    if (batched && batched->AddTextToBatch(Screen_->Batch(), font, atom.Name, colour, current)) return;
    // Reached when the text could not be batched; earlier batched items go out first, to stay
    // beneath it.
    Screen_->FlushBatch();
    fonts->DrawText(font, atom.Name, colour, 1, 1, 0, 0, std::nullopt, std::nullopt, 1, false);
}

void T2DViewEngine::RunDrawCode(TAtom& atom, std::uint32_t flags) {
    // Scripts draw directly, so the atom's batched icon and name must be on the screen before
    // their output.
    Screen_->FlushBatch();
    if (flags & kDraw2DRotate)
        ResumeIconRotation();
    else
        SuspendIconRotation();
    if (gInterpreter == nullptr || gSimulator == nullptr) return;
    const std::uint8_t saved = gInterpreter->CodeKind;
    int& pushed = OpenPushCount();
    // Counts the matrices that the script pushes and has not popped. Those left at the end are
    // popped in cleanUp, so an unbalanced script cannot shift the atoms drawn after it.
    pushed = 0;
    auto cleanUp = [&] {
        for (; pushed > 0; --pushed)
            Screen_->PopMatrix();
        gInterpreter->CodeKind = saved;
    };
    // The trigger fires only if the kind in force ranks below kCodeAnimation; it is raised for the
    // call and restored by cleanUp, on an exception too.
    if (saved < kCodeAnimation) {
        gInterpreter->CodeKind = kCodeAnimation;
        try {
            gSimulator->FireTrigger(&atom, nullptr, static_cast<int>(TAtomTrigger::On2DDraw));
        } catch (...) {
            cleanUp();
            throw;
        }
    }
    cleanUp();
}

void T2DViewEngine::DrawSelectionMarks(const TAtom& atom) {
    TAppearanceSetting box;
    FindAppearanceSetting(gAppScheme, kBoundingBoxItem, box);
    const Vector3f colour = ColorToVector3f(box.Color1);
    const float w = float(atom.Size.X), h = float(atom.Size.Y);
    Screen_->DrawRectangleOutline(colour, 0, 0, w, h);
    // Each mark is centred on its corner: with a width of 10 and HandleX_ of 2, the far one
    // reaches from 9 to 11.
    Screen_->FillRectangle(colour, -HandleX_ / 2, -HandleY_ / 2, HandleX_, HandleY_);
    Screen_->FillRectangle(colour, w - HandleX_ / 2, h - HandleY_ / 2, HandleX_, HandleY_);
}

void T2DViewEngine::DrawBackground() {
    // The icon can have been removed since SetBackground checked it; the frame then goes without a
    // background.
    const R2DIcon* icon = Views().Icons2D().Get(Background_.IconId);
    if (icon == nullptr) return;
    const TView2D& view = Screen_->View();
    float iconW = 0, iconH = 0;
    if (icon->VectorImage) {
        iconW = icon->VectorImage->UnitWidth;
        iconH = icon->VectorImage->UnitHeight;
    } else if (icon->Sprite) {
        iconW = Screen_->PixelsToUnitsX(icon->Sprite->Width);
        iconH = Screen_->PixelsToUnitsY(icon->Sprite->Height);
    }
    if (iconW <= 0 || iconH <= 0) return;
    float x = float(Background_.X), y = float(Background_.Y);
    float w = float(Background_.Width), h = float(Background_.Height);
    // Pixel positions count from the window's corner, so such a background stays put when the view
    // scrolls. Fractions of a pixel are cut off.
    if (Background_.InPixels) {
        x = Screen_->PixelsToUnitsX(std::int32_t(x)) + view.ViewLeft;
        y = Screen_->PixelsToUnitsY(std::int32_t(y)) + view.ViewTop;
        w = Screen_->PixelsToUnitsX(std::int32_t(w));
        h = Screen_->PixelsToUnitsY(std::int32_t(h));
    }
    float sx = 1, sy = 1;
    // Without a width and height the picture keeps its natural size. Otherwise an icon 50 units
    // wide with Width 100 gets a factor of 2, which ScaleX then multiplies.
    if (w + h != 0) {
        sx = w / iconW;
        sy = h / iconH;
    }
    sx *= float(Background_.ScaleX);
    sy *= float(Background_.ScaleY);
    // The pictures move the matrix to their place: each is drawn inside a push and pop.
    auto draw = [&](float px, float py, float scaleX, float scaleY) {
        Screen_->PushMatrix();
        if (icon->Sprite)
            icon->Sprite->DrawAtPointScaled({px, py}, false, scaleX, scaleY);
        else
            icon->VectorImage->DrawSizedScaled(px, py, scaleX, scaleY);
        Screen_->PopMatrix();
    };
    // Mode 1 centres the picture, 2 stretches it over the view and ignores size and scale, 3 tiles
    // it, and other values place it at its own position.
    switch (Background_.Mode) {
    case 1: draw(view.ViewLeft + (view.ViewWidth - iconW * sx) / 2, view.ViewTop + (view.ViewHeight - iconH * sy) / 2, sx, sy); break;
    case 2: draw(view.ViewLeft, view.ViewTop, view.ViewWidth / iconW, view.ViewHeight / iconH); break;
    case 3: {
        const float tileW = iconW * sx, tileH = iconH * sy;
        // With a tile size of zero the loops below would not advance.
        if (tileW <= 0 || tileH <= 0) break;
        // Tiles start at a multiple of their size, so the pattern is fixed to the model and does
        // not slide while scrolling. With a left edge of -130 and tiles of 100, the first starts
        // at -200.
        for (float ty = std::floor(view.ViewTop / tileH) * tileH; ty < view.ViewBottom; ty += tileH)
            for (float tx = std::floor(view.ViewLeft / tileW) * tileW; tx < view.ViewRight; tx += tileW)
                draw(tx, ty, sx, sy);
        break;
    }
    default: draw(x, y, sx, sy); break;
    }
}

void T2DViewEngine::DrawOverlays() {
    if (!IsOpen()) return;
    const Vector3f overlay = OverlayColor(BackgroundColor());
    if (!Frozen_) {
        if (DragMode_ == TDragMode::RubberBand) {
            const Segment4f band{BandX1_, BandY1_, BandX2_, BandY2_};
            Screen_->FillTranslucentRectangle(band, {overlay.X, overlay.Y, overlay.Z, 1 - gPreferences.SelectRectTransparency});
            Screen_->DrawPolygonOutline(band, overlay);
        } else if (DragMode_ == TDragMode::Connect) {
            T2DChannelPainter painter(*Screen_, Channels_, overlay);
            // A drag begun at an input has its ends swapped, so the input end is passed last.
            if (ConnectSide_ == kConnectorInput)
                painter.ChannelLine(overlay, ConnectX2_, ConnectY2_, ConnectX1_, ConnectY1_);
            else
                painter.ChannelLine(overlay, ConnectX1_, ConnectY1_, ConnectX2_, ConnectY2_);
        }
        Views().Engines().SetCurrent2DEngine(nullptr);
    }
    if (FocusFrameOption_ && HasFocus_) {
        Screen_->SetPixelProjection();
        // One less than the size keeps the far edges inside the window: a width of 640 has its
        // last pixel column at 639.
        Screen_->DrawRectangleOutline(overlay, 0, 0, float(Screen_->Width - 1), float(Screen_->Height - 1));
        Screen_->SetSceneProjection();
    }
    Screen_->EndScene();
}

void T2DViewEngine::Freeze(const std::string& caption) {
    // Freezing a frozen view is ignored, so the first picture and its caption stay until Unfreeze.
    if (!IsOpen() || Frozen_) return;
    TBitmap bitmap;
    // The screen's own context must be current while its pixels are read; the push and pop put
    // back whichever screen was active before.
    PushActiveScreen();
    Screen_->MakeCurrent();
    Screen_->CopyToBitmap(bitmap);
    PopActiveScreen(true);
    // The caption becomes part of the bitmap, so it has to be written before the sprite is loaded
    // from it.
    WriteCaption(bitmap, caption, OverlayColor(BackgroundColor()), BackgroundColor());
    FrozenPicture_ = Views().AnimClassFactory().CreateSprite(".bmp");
    FrozenPicture_->SetMagFilter(0);
    FrozenPicture_->SetMinFilter(0);
    FrozenPicture_->LoadFromBitmap(bitmap);
    Frozen_ = true;
}

void T2DViewEngine::Unfreeze() {
    if (FrozenPicture_) FrozenPicture_->Release();
    FrozenPicture_ = nullptr;
    Frozen_ = false;
}

void T2DViewEngine::FocusWindow() {
    if (Window_ && !HasFocus_) Window_->requestActivate();
}

void T2DViewEngine::SetFocused(bool focused) {
    HasFocus_ = focused;
    // The view that gains the focus becomes the active one for scripts. One that loses it abandons
    // a drag in progress.
    if (focused)
        Views().Engines().SetActive2DEngine(AsEngine());
    else
        DragMode_ = TDragMode::None;
}

} // namespace kq

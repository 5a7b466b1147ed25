#pragma once
// The 2D view of a model: an engine that draws the sub-tree of its display atom from above on a
// glScreen2D (icons, outlines, names, the atoms' own draw code, selection marks, channel boxes and
// lines), keeps the selection, and turns mouse and keyboard input into panning, zooming, selecting,
// moving, resizing and connecting. It opens on any QWidget host (an inner QWindow fills the host
// above an optional status bar) or, without a host, on an off-screen context of the given size.

#include <QPoint>
#include <QPointer>

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kernel/script/script_node.h"
#include "kernel/services/draw_engine_base.h"
#include "kernel/services/draw_engine_registry.h"
#include "kernel/atoms/atom.h"
#include "views/gl/draw_frame.h"
#include "views/gl/full_screen_window.h"
#include "views/gl/view_status_bar.h"
#include "views/2d/screen_2d.h"
#include "views/2d/view_2d_channels.h"

class QWidget;
class QWindow;

namespace kq {

class T2DViewWindow;
struct TPreferences;

// The settings a host opens a 2D view with.
struct R2DInfo {
    QWidget* Host = nullptr;
    // Without a host: the off-screen context drawn on and its size in pixels.
    TGLContext* OffscreenContext = nullptr;
    std::uint16_t OffscreenWidth = 0, OffscreenHeight = 0;
    std::int32_t BackgroundColor = 0xFFFFFF;
    const TBackground2D* Background = nullptr;
    bool ShowGrid = false;
    float GridSize = 1;
    std::int32_t GridColor = 0xC0C0C0;
    float ViewLeft = 0, ViewTop = 0, Scale = 1;
    bool ShowStatusBar = false;
    std::string StatusBarLayout;
    bool ShowChannels = false;
    // Drop, double click, right click on an atom, scene start, view changed, right click on empty space.
    std::array<std::string, 6> EventCodes;
    bool FocusFrame = false;
    bool SnapToGrid = false;
    bool ViewOnly = false;
};

enum class TDragMode : std::uint8_t {
    None = 0,
    Pan = 1,
    Zoom = 2,
    Move = 3,
    ResizeTopLeft = 4,
    ResizeBottomRight = 5,
    RubberBand = 6,
    Connect = 7,
    ChannelInfo = 8,
    NotAllowed = 9,
};

// The slots of the view's event codes.
enum : int { kCodeDrop = 0, kCodeRightClick = 1, kCodeDoubleClick = 2, kCodeSceneStart = 3, kCodeViewChanged = 4,
             kCodeRightClickEmpty = 5 };

// Keyboard modifiers and buttons of the input routines.
enum : std::uint32_t { kShift = 1, kCtrl = 2, kLeftButton = 4, kRightButton = 8, kMiddleButton = 16 };

// The 2D affine map (X', Y') = (A X + C Y + E, B X + D Y + F).
struct TAffine2D {
    double A = 1, B = 0, C = 0, D = 1, E = 0, F = 0;
    TAffine2D Then(const TAffine2D& inner) const; // this map applied after Inner
    static TAffine2D Translation(double x, double y);
    static TAffine2D Rotation(double degrees);
    bool Invert(TAffine2D& inverse) const;
    void Apply(double x, double y, double& rx, double& ry) const;
};

class T2DViewEngine final : public TDrawEngineBase, public T2DEngine {
public:
    T2DViewEngine(std::int32_t windowKey, TAtom* displayAtom);
    ~T2DViewEngine() override;

    // Raises E2DException when there is no display atom; any later failure closes the engine again.
    void Open(const R2DInfo& info);
    void Close();

    // IDrawEngine, answered by the base where it keeps the state.
    std::int32_t WindowKey() const override { return TDrawEngineBase::WindowKey(); }
    TWindowHandle WindowHandle() const override;
    TWindowHandle HostWindowHandle() const override;
    IScreen* Screen() const override { return Screen_; }
    IScreen2D* Screen2D() const override { return Screen_; }
    IScreen3D* Screen3D() const override { return nullptr; }
    int& OpenPushCount() override { return TDrawEngineBase::OpenPushCount(); }
    bool& OverrideFlag() override { return TDrawEngineBase::OverrideFlag(); }
    std::int32_t& OverrideDrawFlags() override { return TDrawEngineBase::OverrideDrawFlags(); }
    bool FullScreen() const override { return TDrawEngineBase::FullScreen(); }
    TAtom* DisplayAtom() const override { return TDrawEngineBase::DisplayAtom(); }
    void SetDisplayAtom(TAtom* atom) override;
    void DrawAtom(TAtom* atom) override;
    void DrawOverlays() override;
    void DrawScene() override;
    void EnterFullScreen(int width, int height, int colorDepth, int frequency) override;
    void LeaveFullScreen() override;
    void FocusWindow() override;
    void Freeze(const std::string& caption) override;
    void Unfreeze() override;
    float GetViewX() const override;
    float GetViewY() const override;
    void SetViewX(float value) override;
    void SetViewY(float value) override;
    void Paint() override;
    // Drawn when what the view shows may have changed since its last frame: the clock moved, the
    // model or the view changed, the user did something in the program (which may have run a
    // script); else at least every half second, for what none of these tells. An idle view keeps
    // no processor busy.
    void PaintFrame() override;
    void SetBackgroundColor(const Vector3f& c) override;

    // T2DEngine.
    bool& ChannelsVisible() override { return ShowChannels_; }
    bool& GridVisible() override { return ShowGrid_; }
    bool& SnapToGrid() override { return SnapToGrid_; }
    bool& BackgroundVisible() override { return BackgroundShown_; }
    bool StaticBackground() const override { return BackgroundPending_; }
    bool AnyDepthSelection() const override { return AnyDepth_; }
    float GridSize() const override { return GridSize_; }
    bool AxisAlignedMatrix() const override { return RotationSuspended_; }
    const std::vector<TAtom*>& Selection() const override { return Selection_; }
    bool AddToSelection(TAtom* atom) override;
    bool RemoveFromSelection(TAtom* atom) override;
    void ClearSelection() override;
    void SelectAtom(TAtom* atom) override;
    float GetScale() const override;
    void SetScale(float scale) override;
    void SetBackground(const TBackground2D& background) override;
    void SetGridSize(float size) override;
    void SetSelectionMode(int mode) override { AnyDepth_ = mode != 0; }
    void SetStaticBackground(bool on) override;
    void SuspendIconRotation() override;
    void ResumeIconRotation() override;

    void SetEventCode(int slot, const std::string& text);
    void RunEventCode(int slot);
    void SetArcQuality(int percent);
    // Changed preferences an open view takes: grid colour, frame-rate display, anti-aliasing and
    // the channel geometry of the appearance settings.
    void ApplyPreferences(const TPreferences& prefs);
    // Recomputes the channel geometry from the appearance settings and the scale.
    void UpdateFontMetrics();
    void SetChannelLineType(std::uint8_t type) { Channels_.LineType = type; }
    std::uint8_t ChannelLineType() const { return Channels_.LineType; }
    void SetGridColor(const Vector3f& colour) { GridColor_ = colour; }
    void SetViewOnly(bool on) { ViewOnly_ = on; }
    void ShowStatusBar(bool show);
    void SetStatusBarLayout(const std::string& text);
    // The texts of the status-bar panels after the last input.
    const std::vector<std::string>& StatusTexts() const { return StatusTexts_; }

    // Input in the inner window's pixels; the window turns Qt's events into these.
    void MouseDown(int x, int y, std::uint32_t state, bool right);
    void MouseMove(int x, int y, std::uint32_t state);
    void MouseUp(int x, int y, std::uint32_t state);
    void DoubleClick(int x, int y, std::uint32_t state);
    void Wheel(int delta);
    // Key: a Windows virtual-key number; Repeat: how many times it repeated.
    void KeyDown(int key, int repeat, std::uint32_t state);
    // A dropped atom at a pixel of the inner window: the drop event code runs.
    void Drop(TAtom* atom, int x, int y);
    // Runs Handle as one event of the inner window. A view whose display atom went meanwhile closes
    // from the event loop, once its window is done with the event.
    template <class Handle> void RunInput(Handle handle) {
        FrameWanted_ = true;
        Frames_.Run(handle, [this] { PostDestroySelf(); });
    }
    void Resize();
    void SetFocused(bool focused);
    // The cursor was put elsewhere by the program: the next move counts from there.
    void CursorMovedTo(int x, int y) { StoreMousePosition(x, y); }

    TDragMode DragMode() const { return DragMode_; }
    TAtom* CurrentAtom() const { return CurrentAtom_; }
    bool Frozen() const { return Frozen_; }
    T2DViewWindow* InnerWindow() const { return Window_; }
    glScreen2D* GLScreen() const { return Screen_; }
    // Model point of an inner-window pixel.
    void PixelToModel(int x, int y, float& mx, float& my) const;

    // The engine behind the drawing-engine pointer the globals and the registry hold.
    static T2DViewEngine* Of(IDrawEngine* engine) { return dynamic_cast<T2DViewEngine*>(engine); }
    IDrawEngine* AsEngine() { return static_cast<TDrawEngineBase*>(this); }

private:
    friend class T2DChannelPainter;
    struct THit {
        enum TKind { Nothing, Body, TopLeft, BottomRight, Connector, Button } Kind = Nothing;
        TAtom* Atom = nullptr;
        int Channel = 0;
        int Side = 0; // connectors: 0 input, 1 output, 2 central; buttons: the button number
    };

    void DrawBackground();
    // Pushes the atom's place and draws it; true when its contents are drawn too (the place of the
    // contents is then in force until the matrix is popped).
    bool DrawAtomItself(TAtom& atom);
    void DrawIcon(TAtom& atom, std::uint32_t flags);
    void DrawName(TAtom& atom, std::uint32_t flags);
    void RunDrawCode(TAtom& atom, std::uint32_t flags);
    void DrawSelectionMarks(const TAtom& atom);
    std::uint32_t FlagsOf(const TAtom& atom) const;
    bool IsSelected(const TAtom* atom) const;
    void Watch(TAtom* atom);
    void Unwatch(TAtom* atom);
    static void AtomDestroyed(void* engine, TAtom& atom);
    void ForgetAtom(TAtom& atom);
    void DestroySelf(); // through the registry, which deletes this engine
    void PostDestroySelf();
    void MarkChanged() {
        ViewChanged_ = true;
        FrameWanted_ = true;
    }
    // What the last frame was drawn from.
    struct TFrameMark {
        double Time = 0;
        std::uint64_t ModelChanges = 0;
        std::uint64_t Activity = 0;
        std::chrono::steady_clock::time_point At{};
    };
    static TFrameMark FrameMarkNow();
    bool FrameDue() const;

    // The maps from an atom's own coordinates, and from its contents', to the model coordinates of the view.
    static TAffine2D PlaceIn(const TAffine2D& contents, const TAtom& atom);
    static TAffine2D ContentsOf(const TAffine2D& map, const TAtom& atom);
    struct TWalkLevel;
    THit HitTest(float mx, float my, std::uint32_t mask);
    THit HitAtoms(TAtom& display, float mx, float my, bool deep);
    THit HitAtom(TAtom& atom, const TAffine2D& map, float mx, float my);
    void LeftDown(std::uint32_t state);
    void RightDown(std::uint32_t state);
    void ZoomStep(float step, float x, float y);
    void ScrollToEdge(int x, int y, int& dx, int& dy);
    void ReopenScreen();
    void MoveInnerWindow(QWidget* parent);
    // The window that holds the inner window now: the host, or the full-screen window.
    QWidget* ParentWindow() const;
    void MoveSelection(float dx, float dy);
    void ResizeCurrent(float dx, float dy);
    void SnapAtom(TAtom& atom);
    bool SnapOn() const;
    void SelectInRubberBand(bool toggle);
    bool InRubberBand(const TAtom& atom, const TAffine2D& map) const;
    void FinishConnection();
    void ConnectByChoice(TAtom& atom, int channel, bool input);
    void UpdateStatusBar();
    // Keeps an inner-window pixel as the last mouse position, and where it lies on the screen.
    void StoreMousePosition(int x, int y);
    bool LayerLocked(const TAtom* atom);

    glScreen2D* Screen_ = nullptr;
    ISprite* FrozenPicture_ = nullptr;
    T2DViewWindow* Window_ = nullptr;
    QPointer<QWindow> WindowGuard_; // null once the window went with its host
    QPointer<QWidget> Host_;
    QPointer<TFullScreenWindow> FullScreenWindow_;
    QPointer<QWidget> Container_; // holds the inner window in the host or the full-screen window
    QPointer<TViewStatusBar> StatusBar_;
    std::vector<std::string> StatusTexts_;
    int MouseX_ = 0, MouseY_ = 0; // inner-window pixels
    QPoint ScreenMouse_;          // the same point in screen pixels: status codes mx, my and the mouse globals
    TAtom* CurrentAtom_ = nullptr;
    int DragDistanceX_ = 0, DragDistanceY_ = 0;
    TDragMode DragMode_ = TDragMode::None;
    float BandX1_ = 0, BandY1_ = 0, BandX2_ = 0, BandY2_ = 0;
    bool SnapToGrid_ = false;
    bool ViewOnly_ = false;
    float ConnectX1_ = 0, ConnectY1_ = 0, ConnectX2_ = 0, ConnectY2_ = 0;
    TAtom* ConnectAtom_ = nullptr;
    int ConnectChannel_ = 0;
    int ConnectSide_ = 0;
    float ZoomAnchorX_ = 0, ZoomAnchorY_ = 0;
    bool AnyDepth_ = false;
    bool ShowGrid_ = false;
    float GridSize_ = 1;
    Vector3f GridColor_;
    float HandleX_ = 0, HandleY_ = 0;
    bool BackgroundShown_ = false, BackgroundPending_ = false;
    TBackground2D Background_;
    bool ShowChannels_ = false;
    TChannelFrame Channels_;
    std::array<TExpression, 6> EventCodes_;
    bool ViewChanged_ = false;
    bool FrameWanted_ = true; // the view changed, or its window had an event, since the last frame
    TFrameMark LastFrame_;
    std::vector<TAtom*> Selection_;
    bool RotationSuspended_ = false;
    Matrix4d WithoutRotation_{}, WithRotation_{};
    TAtom* ChannelInfoAtom_ = nullptr;
    bool FocusFrameOption_ = false;
    bool TookFonts_ = false;
    bool Counted_ = false;
    int PreferencesObserver_ = 0; // while open, the view hears of confirmed preferences
    bool ButtonDown_ = false;
    TFrameCloser Frames_;
};

// Enters the 2D view engine in a registry (the class its CreateDrawEngine makes for 2D views).
void Register2DEngine(TDrawEngineRegistry& registry);

// The engines' shared text object; font 1 is the channel information font.
IDrawText* Shared2DText();
// Replaces font 1 of the shared text object.
void SetDefaultTextureFont(const std::string& name, int size, bool bold, bool italic);

} // namespace kq

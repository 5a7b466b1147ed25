#pragma once
// The 3D view of a model: the sub-tree of one display atom drawn on a glScreen3D through a free or
// a target camera, steered with the keys and the mouse at the speeds of the 3D settings, flown by
// FlyTo, frozen on a still picture, with a status bar of camera values. The view opens on any
// QWidget host; its inner window and full-screen window are in window_3d.h.

#include <QPoint>
#include <QPointer>

#include <array>
#include <string>

#include "kernel/services/draw_engine_base.h"
#include "kernel/services/draw_engine_registry.h"
#include "views/gl/draw_frame.h"
#include "views/gl/full_screen_window.h"
#include "views/gl/view_status_bar.h"
#include "views/3d/window_3d.h"

class QWidget;

namespace kq {

// The opening record of a 3D view, cleared to its defaults by the caller first.
struct R3DInfo {
    QWidget* Host = nullptr;
    std::int32_t BackgroundColor = 0; // 0x00BBGGRR
    Vector3f CameraPosition;
    float CameraRotationX = 0; // yaw, degrees
    float CameraRotationY = 0; // pitch
    float CameraRotationZ = 0; // roll
    bool TargetCamera = false;
    float NearPlane = 0;
    float FarPlane = 0;
    float FieldOfView = 0;
    bool ShowStatusBar = false;
    std::string StatusBarLayout;
};

// The actions of the 3D view's keys, in the order of the settings.
enum T3DAction : int {
    kMoveForward,
    kMoveBackward,
    kMoveLeft,
    kMoveRight,
    kMoveUp,
    kMoveDown,
    kRotateLeft,
    kRotateRight,
    kRotateUp,
    kRotateDown,
    kRollLeft,
    kRollRight,
    kFreezeScreen,
};

// Mouse modes of the 3D view.
enum : std::uint8_t { kMouseNone = 0, kMouseFly = 1, kMouseMove = 2, kMouseRotate = 3 };

class T3DView final : public TDrawEngineBase, public T3DEngine {
public:
    // Registry: where the view takes itself out when its display atom is destroyed.
    T3DView(std::int32_t windowKey, TAtom* displayAtom, TDrawEngineRegistry* registry);
    ~T3DView() override;

    // Raises E3DException or the screen's exceptions; a failed open leaves the view closed.
    void Open(const R3DInfo& info);

    TWindowHandle WindowHandle() const override;
    TWindowHandle HostWindowHandle() const override;
    IScreen* Screen() const override;
    IScreen2D* Screen2D() const override { return nullptr; }
    IScreen3D* Screen3D() const override { return Screen_; }
    void SetDisplayAtom(TAtom* atom) override;
    void DrawAtom(TAtom* atom) override;
    void DrawOverlays() override;
    void DrawScene() override;
    void EnterFullScreen(int width, int height, int colorDepth, int frequency) override;
    void LeaveFullScreen() override;
    void FocusWindow() override;
    void Freeze(const std::string& caption) override;
    void Unfreeze() override;
    float GetViewX() const override { return CameraCoordinate(0); }
    float GetViewY() const override { return CameraCoordinate(1); }
    float GetViewZ() const { return CameraCoordinate(2); }
    void SetViewX(float value) override { SetCameraCoordinate(0, value); }
    void SetViewY(float value) override { SetCameraCoordinate(1, value); }
    void SetViewZ(float value) { SetCameraCoordinate(2, value); }
    void Paint() override;
    void SetBackgroundColor(const Vector3f& c) override;
    // Raises E3DException "Cannot use target fly destination for freehand camera.".
    void FlyTo(const TFlyRecord& flight) override;

    void ResetCamera();
    void MoveCamera(float a, float b, float c);
    void RotateCamera(float dYaw, float dPitch, float dRoll);
    void FlyCamera(float amount);
    void SetMouseMode(std::uint8_t mode);
    void ShowStatusBar(bool show);
    void SetStatusBarLayout(const std::string& text);
    void UpdateStatusBar();
    void Resize();

    // What the inner window reports. Keys are Windows virtual-key numbers; points are on the screen.
    void KeyDown(int virtualKey);
    void KeyUp();
    void MouseDown(bool left, bool right, QPoint global);
    void MouseMove(QPoint global);
    void MouseUp();
    void FocusChanged(bool focused);

    float FlySpeed() const { return FlySpeed_; }
    std::uint8_t MouseMode() const { return MouseMode_; }
    bool Frozen() const { return Frozen_; }
    bool Captured() const { return Captured_; }
    int FlyStepsLeft() const { return FlyStepsLeft_; }
    T3DInnerWindow* InnerWindow() const { return Inner_.data(); }
    QWidget* ParentWindow() const { return Parent_; }
    // The texts of the status-bar panels as last shown; empty without a status bar.
    std::vector<std::string> StatusTexts() const;
    // The open 3D views.
    static int OpenCount() { return OpenCount_; }

private:
    ICamera* Camera() const;
    float CameraCoordinate(int axis) const;
    void SetCameraCoordinate(int axis, float value);
    void OpenSteps(const R3DInfo& info);
    ICamera* MakeCamera(const R3DInfo& info);
    // Notify: call the close notifications (not after a failed Open).
    void Close(bool notify);
    void WatchDisplayAtom(TAtom* atom, bool watch);
    static void DisplayAtomDestroyed(void* view, TAtom& atom);
    void AdvanceFlight();
    void CloseSelf(); // through the registry, which deletes this view
    void PostCloseSelf();
    void FlushBoxes(); // draws the boxes the screen gathered
    // Pushes the atom's place and draws it; true when its contents are drawn too (their place is
    // then in force until the matrix is popped).
    bool DrawAtomItself(TAtom* atom);
    void DrawOwnParts(TAtom* atom, std::uint32_t flags);
    void UseFirstMaterial(TAtom* atom, bool privateColor);
    void RunDrawCode(TAtom* atom);
    // The number of keys of Action held now: 0, 1 or 2.
    int Held(int action) const;
    void SetParent(QWidget* parent);
    void WrapCursor(QPoint& position, int dx, int dy) const;

    TDrawEngineRegistry* Registry_;
    ISprite* FreezePicture_ = nullptr;
    IScreen3D* Screen_ = nullptr;
    std::uint8_t MouseMode_ = kMouseNone;
    QPoint LastMouse_;
    bool Captured_ = false;
    QPointer<QWidget> Host_;
    QPointer<QWidget> Parent_;
    // The windows may go with their parent before the view closes.
    QPointer<T3DInnerWindow> Inner_;
    TWindowHandle InnerHandle_ = 0;
    QPointer<TFullScreenWindow> FullScreenWindow_;
    QPointer<TViewStatusBar> StatusBar_;
    int FlyStepsLeft_ = 0;
    TFlyRecord Flight_;
    Vector3f PositionStep_, RotationStep_;
    float DistanceStep_ = 0;
    bool LastFlyForward_ = false;
    float FlySpeed_ = 0;
    bool Counted_ = false;
    bool Watching_ = false;
    TFrameCloser Frames_;

    static int OpenCount_;
};

// Enters the 3D view as the registry's class of 3D engines.
void Register3DViewClass(TDrawEngineRegistry& registry);

// The opening record of a view on Host with the user's 3D settings (camera, background, status bar).
R3DInfo Default3DInfo(QWidget* host);

} // namespace kq

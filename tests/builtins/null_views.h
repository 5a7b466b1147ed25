/*
 * Supplies do-nothing bodies for the view interfaces, so that a fake stays short. The bodies are
 * templates over their base: the engine part can be put on a 2D or a 3D interface, and the 2D part
 * goes on top of it. Readers give fixed values and setters drop their argument, so a value set
 * here is not read back. The exceptions are the members that return a reference, which have real
 * storage behind them.
 */
#pragma once
// Views without a screen for fakes to build on: every operation does nothing and every reader gives
// its empty value, so a fake overrides only what its tests look at.

#include <cstdint>
#include <string>
#include <vector>

#include "kernel/services/view_services.h"

namespace kq::testing {

// Base must be an interface that declares these members as virtual, since each body is marked
// override.
template <class Base> class TNullEngineOf : public Base {
public:
    // The same key for each null view; a fake that is looked up by key has to override it.
    std::int32_t WindowKey() const override { return 1; }
    TWindowHandle WindowHandle() const override { return 0; }
    IScreen* Screen() const override { return nullptr; }
    IScreen2D* Screen2D() const override { return nullptr; }
    IScreen3D* Screen3D() const override { return nullptr; }
    // Callers may write through these three references, so the value needs a field and lasts as
    // long as the view.
    int& OpenPushCount() override { return PushCount_; }
    bool& OverrideFlag() override { return Override_; }
    std::int32_t& OverrideDrawFlags() override { return DrawFlags_; }
    bool FullScreen() const override { return false; }
    TAtom* DisplayAtom() const override { return nullptr; }
    void SetDisplayAtom(TAtom*) override {}
    void DrawAtom(TAtom*) override {}
    void DrawOverlays() override {}
    void DrawScene() override {}
    void EnterFullScreen(int, int, int, int) override {}
    void LeaveFullScreen() override {}
    void FocusWindow() override {}
    void Freeze(const std::string&) override {}
    void Unfreeze() override {}
    float GetViewX() const override { return 0; }
    float GetViewY() const override { return 0; }
    void SetViewX(float) override {}
    void SetViewY(float) override {}
    void Paint() override {}
    void SetBackgroundColor(const Vector3f&) override {}

private:
    int PushCount_ = 0;
    bool Override_ = false;
    std::int32_t DrawFlags_ = 0;
};

// The operations of a 2D view (Base is or derives from T2DEngine) doing nothing.
template <class Base> class TNull2DOf : public Base {
public:
    bool& ChannelsVisible() override { return Channels_; }
    bool& GridVisible() override { return Grid_; }
    bool& SnapToGrid() override { return Snap_; }
    bool& BackgroundVisible() override { return Background_; }
    bool StaticBackground() const override { return false; }
    bool AnyDepthSelection() const override { return false; }
    // Grid size and scale are 1, not 0, so a caller that divides by them gets a finite result.
    float GridSize() const override { return 1; }
    bool AxisAlignedMatrix() const override { return true; }
    // Stays empty, since AddToSelection refuses each atom by returning false. A fake that needs a
    // selection must override both.
    const std::vector<TAtom*>& Selection() const override { return Selection_; }
    bool AddToSelection(TAtom*) override { return false; }
    bool RemoveFromSelection(TAtom*) override { return false; }
    void ClearSelection() override {}
    void SelectAtom(TAtom*) override {}
    float GetScale() const override { return 1; }
    void SetScale(float) override {}
    void SetBackground(const TBackground2D&) override {}
    void SetGridSize(float) override {}
    void SetSelectionMode(int) override {}
    void SetStaticBackground(bool) override {}
    void SuspendIconRotation() override {}
    void ResumeIconRotation() override {}

private:
    bool Channels_ = false, Grid_ = false, Snap_ = false, Background_ = false;
    // Exists only because Selection returns a reference, which needs an object that outlives the
    // call.
    std::vector<TAtom*> Selection_;
};

// The engine part is applied first, then the 2D part, which together leave a class that can be
// created.
class TNull2DView : public TNull2DOf<TNullEngineOf<T2DEngine>> {};

} // namespace kq::testing

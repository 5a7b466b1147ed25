/*
 * Gives the registry and view tests a concrete engine by filling in the pure drawing interface
 * with empty bodies, while key, open state and close callbacks stay with TDrawEngineBase.
 */
#pragma once
// A view engine for tests that draws nothing: it keeps its view x and closes on destruction only
// when it was opened.

#include "kernel/services/draw_engine_base.h"

namespace kq {

class TRecordingEngine : public TDrawEngineBase {
public:
    using TDrawEngineBase::TDrawEngineBase;
    ~TRecordingEngine() override {
        if (IsOpen()) CloseBase();
    }
    // Call this before destruction when a test expects close callbacks to run.
    void Open() { MarkOpen(); }
    void Close() { CloseBase(); }
    // Parses with the 2D codes even when the engine was created as 3D.
    int SetLayout(const std::string& text) { return StoreStatusBarLayout(k2DStatusCodes, text); }

    TWindowHandle WindowHandle() const override { return 0; }
    IScreen* Screen() const override { return nullptr; }
    IScreen2D* Screen2D() const override { return nullptr; }
    IScreen3D* Screen3D() const override { return nullptr; }
    void DrawAtom(TAtom*) override {}
    void DrawOverlays() override {}
    void DrawScene() override {}
    void EnterFullScreen(int, int, int, int) override {}
    void LeaveFullScreen() override {}
    void FocusWindow() override {}
    void Freeze(const std::string&) override {}
    void Unfreeze() override {}
    float GetViewX() const override { return ViewX; }
    float GetViewY() const override { return 0; }
    // The x position can be read back, whereas y is dropped and reads as 0.
    void SetViewX(float value) override { ViewX = value; }
    void SetViewY(float) override {}
    void Paint() override {}

    float ViewX = 0;
};

} // namespace kq

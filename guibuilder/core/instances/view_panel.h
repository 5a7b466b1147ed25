#pragma once
// The 2D and 3D view panels of forms: each opens a view engine in its window once its instance is
// complete, hands it the panel's properties in an opening record, forwards later property changes
// to it and reads live values back; when the engine closes, the panel shows that it did.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "kernel/services/draw_engine_registry.h"

namespace kq::gui {

class TLiveControl;

// What a 2D engine opens with.
struct TView2DOpenRecord {
    TWindowHandle Window = 0;
    std::int32_t BackgroundColor = 0;
    bool BackgroundVisible = false; // the program's 2D background picture is shown
    bool ShowGrid = false;
    float GridSize = 0, WorldX = 0, WorldY = 0, Scale = 0;
    std::int32_t GridColor = 0;
    bool ShowStatusbar = false;
    std::string StatusbarFormat;
    bool ShowChannels = false;
    std::int32_t Channels = 0;
    // AtomDrop, AtomClick (twice), Refresh, Viewpointchange, RightClick.
    std::array<std::string, 6> EventCodes;
    bool SnapToGrid = false, ViewOnly = false;
};

// What a 3D engine opens with.
struct TView3DOpenRecord {
    TWindowHandle Window = 0;
    std::int32_t BackgroundColor = 0;
    Vector3f CameraPosition, CameraRotation; // rotation: yaw, pitch, roll in degrees
    std::int32_t CameraMode = 0;
    float NearPlane = 0, FarPlane = 0, FieldOfView = 0;
    bool ShowStatusbar = false;
    std::string StatusbarFormat;
};

// The changes to an open engine that only the program's views apply: property ids, and the event
// codes of a 2D panel.
enum TViewForward : int {
    kViewGridColor = 64,
    kViewShowStatusbar = 67,
    kViewStatusbarFormat = 69,
    kViewChannels = 70,
    kViewEventCodes = -1,
};

// How panels reach the view engines; the program wires these when its views start.
struct TViewPanelEngines {
    TDrawEngineRegistry* Registry = nullptr;
    std::function<void(TDrawEngineBase& engine, const TView2DOpenRecord& record)> Open2D;
    std::function<void(TDrawEngineBase& engine, const TView3DOpenRecord& record)> Open3D;
    // Hand one change (a TViewForward) to an open engine; the record holds the panel's values now.
    std::function<void(TDrawEngineBase& engine, const TView2DOpenRecord& record, int change)> Forward2D;
    std::function<void(TDrawEngineBase& engine, const TView3DOpenRecord& record, int change)> Forward3D;
    // The channel drawing mode of an open 2D view (Channels: 0 Arc, 1 Straight, 2 Direct).
    std::function<int(TDrawEngineBase& engine)> Channels2D;
    std::function<TAtom*()> ModelAtom;       // the display atom when the panel names none
    std::function<bool()> BackgroundVisible; // whether the 2D background picture shows
};
TViewPanelEngines& ViewPanelEngines();

TView2DOpenRecord Make2DOpenRecord(const TLiveControl& control, TWindowHandle window);
TView3DOpenRecord Make3DOpenRecord(const TLiveControl& control, TWindowHandle window);

// The engine of one panel.
class TViewPanel {
public:
    explicit TViewPanel(TLiveControl& control) : Control_(control) {}
    ~TViewPanel();
    TViewPanel(const TViewPanel&) = delete;
    TViewPanel& operator=(const TViewPanel&) = delete;

    // Creates and opens the engine in Window; an engine that fails to open is destroyed and the
    // error goes on to the caller. Nothing when no engines are wired or one is open or opening
    // already (the engine's first frame runs draw code, which may show the form meanwhile).
    void Open(TWindowHandle window);
    TDrawEngineBase* Engine() const { return Engine_; }
    // Hands a property change (or kViewEventCodes) to the open engine. After the engine closed the
    // panel keeps its values only, except that a display atom opens a new engine (Reopen).
    void Forward(int propertyId);
    // The engine's live value of a property, or nothing when it has none.
    bool LiveValue(int propertyId, std::string& text, std::int32_t& number) const;
    // Called, from the event loop, after the engine closed, unless the panel has opened another one
    // meanwhile: the panel shows that it closed.
    std::function<void()> Closed;
    // Opens a new engine in the panel's window; the panel calls it when it is given a display atom
    // while its engine is closed (the atom it showed was destroyed), so that it shows that atom.
    // The program's views follow the model opened next this way, each keeping its window.
    std::function<void()> Reopen;
    // How the panel runs work later (the engine's close callback must not free the engine).
    std::function<void(std::function<void()>)> Post;

private:
    static void EngineClosed(void* panel, std::int32_t windowKey);
    TLiveControl& Control_;
    TDrawEngineBase* Engine_ = nullptr;
    bool Opening_ = false;
    // The panel while it lives, for the close that finishes from the event loop.
    std::shared_ptr<TViewPanel*> Self_ = std::make_shared<TViewPanel*>(this);
};

} // namespace kq::gui

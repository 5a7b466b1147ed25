/*
 * Fills the callback table through which form view panels open and update the program's 2D and 3D
 * views. WireViewPanels stores the functions and the registry in the shared table, and the panel
 * code then calls them with an engine and the panel's opening record. The open functions translate
 * the record into the view's own settings, and the forward functions pass on one later change. The
 * engine arrives as its base class, so these functions cast it to the view kind they need first.
 * UnwireViewPanels replaces the whole table when the views go.
 */
#include "guibuilder/qt/instances/qt_view_panels.h"

#include <QWidget>

#include "guibuilder/core/instances/view_panel.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/simulation/simulator.h"
#include "views/2d/view_2d.h"
#include "views/3d/view_3d.h"

namespace kq {

namespace {

// A panel hands over its widget as the window of the record.
QWidget* HostOf(TWindowHandle window) {
    return reinterpret_cast<QWidget*>(window);
}

template <class View> View& ViewOf(TDrawEngineBase& engine) {
    auto* view = dynamic_cast<View*>(&engine);
    // An engine of the wrong kind ends in this exception, so callers get a usable reference and
    // need no null check.
    if (view == nullptr) throw EAnimEngine("The view panel's engine is of another kind.");
    return *view;
}

void Open2D(TDrawEngineBase& engine, const gui::TView2DOpenRecord& record) {
    R2DInfo info;
    info.Host = HostOf(record.Window);
    info.BackgroundColor = record.BackgroundColor;
    const TViewGlobals& globals = Views().Globals();
    // This is the address of the shared globals' background, not a copy; a null pointer stands for
    // no background.
    info.Background = record.BackgroundVisible ? &globals.Background2D : nullptr;
    info.ShowGrid = record.ShowGrid;
    info.GridSize = record.GridSize;
    info.GridColor = record.GridColor;
    info.ViewLeft = record.WorldX;
    info.ViewTop = record.WorldY;
    info.Scale = record.Scale;
    info.ShowStatusBar = record.ShowStatusbar;
    info.StatusBarLayout = record.StatusbarFormat;
    info.ShowChannels = record.ShowChannels;
    info.EventCodes = record.EventCodes;
    info.SnapToGrid = record.SnapToGrid;
    info.ViewOnly = record.ViewOnly;
    T2DViewEngine& view = ViewOf<T2DViewEngine>(engine);
    view.Open(info);
    // The channel line type is not among the settings filled in above, so it is set on the view
    // after Open.
    view.SetChannelLineType(static_cast<std::uint8_t>(record.Channels));
}

void Forward2D(TDrawEngineBase& engine, const gui::TView2DOpenRecord& record, int change) {
    T2DViewEngine& view = ViewOf<T2DViewEngine>(engine);
    switch (change) {
    case gui::kViewGridColor:
        view.SetGridColor(ColorToVector3f(record.GridColor));
        break;
    case gui::kViewShowStatusbar:
        view.ShowStatusBar(record.ShowStatusbar);
        break;
    case gui::kViewStatusbarFormat:
        view.SetStatusBarLayout(record.StatusbarFormat);
        break;
    case gui::kViewChannels:
        view.SetChannelLineType(static_cast<std::uint8_t>(record.Channels));
        break;
    case gui::kViewEventCodes:
        // The change code does not tell which slot changed, so the whole set is sent again.
        for (std::size_t slot = 0; slot < record.EventCodes.size(); ++slot)
            view.SetEventCode(static_cast<int>(slot), record.EventCodes[slot]);
        break;
    default:
        // Changes not listed here leave the view untouched and skip the repaint below.
        return;
    }
    view.Paint();
}

void Forward3D(TDrawEngineBase& engine, const gui::TView3DOpenRecord& record, int change) {
    T3DView& view = ViewOf<T3DView>(engine);
    if (change == gui::kViewShowStatusbar) view.ShowStatusBar(record.ShowStatusbar);
    if (change == gui::kViewStatusbarFormat) view.SetStatusBarLayout(record.StatusbarFormat);
}

void Open3D(TDrawEngineBase& engine, const gui::TView3DOpenRecord& record) {
    R3DInfo info;
    info.Host = HostOf(record.Window);
    info.BackgroundColor = record.BackgroundColor;
    info.CameraPosition = record.CameraPosition;
    info.CameraRotationX = record.CameraRotation.X;
    info.CameraRotationY = record.CameraRotation.Y;
    info.CameraRotationZ = record.CameraRotation.Z;
    // Mode 1 selects the target camera; any other mode number gives false.
    info.TargetCamera = record.CameraMode == 1;
    info.NearPlane = record.NearPlane;
    info.FarPlane = record.FarPlane;
    info.FieldOfView = record.FieldOfView;
    info.ShowStatusBar = record.ShowStatusbar;
    info.StatusBarLayout = record.StatusbarFormat;
    ViewOf<T3DView>(engine).Open(info);
}

} // namespace

void WireViewPanels(TDrawEngineRegistry& registry) {
    gui::TViewPanelEngines& engines = gui::ViewPanelEngines();
    // The table keeps the address, so the registry must outlive the wiring, until
    // UnwireViewPanels.
    engines.Registry = &registry;
    engines.Open2D = Open2D;
    engines.Open3D = Open3D;
    engines.Forward2D = Forward2D;
    engines.Forward3D = Forward3D;
    engines.Channels2D = [](TDrawEngineBase& engine) {
        return int(ViewOf<T2DViewEngine>(engine).ChannelLineType());
    };
    // The simulator is looked up at the time of the call, so the table may be wired before one
    // exists; the answer is then null.
    engines.ModelAtom = [] { return gSimulator != nullptr ? gSimulator->Handler.ModelAtom : nullptr; };
    engines.BackgroundVisible = [] { return Views().Globals().Background2DVisible; };
}

void UnwireViewPanels() {
    gui::ViewPanelEngines() = gui::TViewPanelEngines();
}

} // namespace kq

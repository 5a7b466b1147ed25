#pragma once
// The view panels of forms open the program's own 2D and 3D views: the panel's widget hosts the
// view and the panel's opening record becomes the view's settings.

namespace kq {

class TDrawEngineRegistry;

// From now on panels create their engines in Registry and open them on their widgets.
void WireViewPanels(TDrawEngineRegistry& registry);
// Panels open no engines any more (the views are going).
void UnwireViewPanels();

} // namespace kq

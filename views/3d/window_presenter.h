#pragma once
// The windows that show a 3D screen's pictures. A screen opened on a window draws into its own
// framebuffer (the same path as off screen, so every back end can show it) and hands each finished
// frame to the presenter that the window entered here under its handle.

#include <functional>

#include "kernel/services/view_services.h"

namespace kq {

using TWindowPresenter = std::function<void(const TBitmap& picture)>;

// Enters (or replaces) the presenter of Window; an empty presenter removes it.
void SetWindowPresenter(TWindowHandle window, TWindowPresenter presenter);
bool HasWindowPresenter(TWindowHandle window);
// False when no presenter is entered for Window.
bool PresentToWindow(TWindowHandle window, const TBitmap& picture);

} // namespace kq

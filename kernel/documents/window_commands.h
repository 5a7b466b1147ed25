#pragma once
// Commands on the window that the last system-window built-in selected (the print target), fitted
// printing of a picture, and the height of the main window around its bars.

#include "kernel/services/view_types.h"

namespace kq {

// The window commands by code; there is no command 7.
enum : int {
    kWindowRestore = 1,
    kWindowMove = 2,
    kWindowSize = 3,
    kWindowMinimize = 4,
    kWindowMaximize = 5,
    kWindowClose = 6,
    kWindowVisible = 8,
    kWindowWidth = 9,
    kWindowHeight = 10,
    kWindowLeft = 11,
    kWindowTop = 12,
    kWindowActivate = 13,
};

// Applies Command to the print target and clears the target. Result is 1, or the value queried;
// 0 when there is no target (or its window is gone). Move clamps X to 0..1600 and Y to 0..1200;
// Size (X 100..1600, Y 50..1200), Minimize and Maximize act only on a resizable target; Close
// closes a visible window other than the main window.
void WindowCommand(int command, double x, double y, double& result);

// Prints Bitmap on every copy of a job titled "Korvantile Velastro", stretched from (1, 1) to fill
// the page's width or height, whichever keeps the aspect ratio. Nothing without a printer or for an
// empty bitmap or page.
void PrintBitmapFitted(const TBitmap& bitmap);

} // namespace kq

#pragma once
// The display modes of the X server's default screen through its RandR extension: listed, switched
// to for full screen and switched back. Without an X display or the extension the list is empty
// and nothing is switched.

#include <vector>

#include "views/gl/pixel_format.h"

namespace kq {

// The screen sizes and refresh rates the server offers, each in the screen's colour depth.
std::vector<TDisplayMode> RandRDisplayModes();
// Switches the screen to the size of Mode at its frequency (0: any). The mode the screen ran in
// before the first switch is kept for RestoreRandRMode. False when the server has no such size or
// refuses.
bool SwitchRandRMode(const TDisplayMode& mode);
// Puts the screen back into the mode it ran in before the first switch and gives that mode; Size 0
// and nothing done when no switch is in force.
TDisplayMode RestoreRandRMode();

} // namespace kq

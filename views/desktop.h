#pragma once
// What the views read of the desktop through Qt: its colour depth, its display modes and its
// vertical resolution for point sizes. Without a screen: 24 bits, no modes, 96 pixels per inch.

#include <vector>

#include "views/pixel_format.h"

namespace kq {

int GetScreenBitsPerPixel();
// The modes the primary display offers; Qt reports only the one it runs in.
std::vector<TDisplayMode> DesktopDisplayModes();
// MulDiv(N, pixels per inch vertically of the desktop, 72).
int PointsToPixels(int points);

} // namespace kq

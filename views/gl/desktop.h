#pragma once
// What the views read of the desktop through Qt: its colour depth, its display modes and its
// vertical resolution for point sizes, and where the mouse cursor is. Without a screen: 24 bits, no modes, 96 pixels per inch.

#include <vector>

#include "views/gl/pixel_format.h"

namespace kq {

int GetScreenBitsPerPixel();
// The modes the primary display offers: on X those of its RandR extension, else (Qt reports no
// others) only the one it runs in.
std::vector<TDisplayMode> DesktopDisplayModes();
// Full screen shows in Mode: the display switches to it unless it runs in it (or cannot switch at
// all), and the windows are given up to two seconds to see the new size. False when the display
// refused the mode.
bool UseDisplayMode(const TDisplayMode& mode);
// The display goes back to the mode it ran in before UseDisplayMode switched it.
void RestoreDisplayMode();
// The mode full screen asks for: the one FindDisplayMode gives for Width x Height at Bits colour
// depth, where 32 bits also take a mode of depth 24 (the X server keeps its true-colour pixels in
// 32 bits with a depth of 24). Size 0 when the display has no such mode: full screen refuses it.
TDisplayMode MatchDisplayMode(const std::vector<TDisplayMode>& modes, int width, int height, int bits, int frequency);
// The mouse cursor's position on the desktop in pixels; (0, 0) without a screen.
void DesktopCursorPos(std::int32_t& x, std::int32_t& y);
// MulDiv(N, pixels per inch vertically of the desktop, 72).
int PointsToPixels(int points);

} // namespace kq

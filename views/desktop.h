#pragma once
// What the views read of the desktop through Qt: its colour depth, its display modes and its
// vertical resolution for point sizes, and where the mouse cursor is. Without a screen: 24 bits, no modes, 96 pixels per inch.

#include <vector>

#include "views/pixel_format.h"

namespace kq {

int GetScreenBitsPerPixel();
// The modes the primary display offers; Qt reports only the one it runs in.
std::vector<TDisplayMode> DesktopDisplayModes();
// The mode full screen shows a Width x Height picture of Bits colour depth in: the mode that
// FindDisplayMode gives, else (the display keeps its mode) among the modes of that depth or more
// (24 and 32 bits counting as the same true colour) the smallest that holds the picture, else the
// largest; the frequency asked is preferred. Size 0 when no mode is deep enough.
TDisplayMode FitDisplayMode(const std::vector<TDisplayMode>& modes, int width, int height, int bits, int frequency);
// The mouse cursor's position on the desktop in pixels; (0, 0) without a screen.
void DesktopCursorPos(std::int32_t& x, std::int32_t& y);
// MulDiv(N, pixels per inch vertically of the desktop, 72).
int PointsToPixels(int points);

} // namespace kq

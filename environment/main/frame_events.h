#pragma once
// The window system's share of a frame of the frame loop.

namespace kq {

// Handles the events that came in since the last frame and frees the objects given up meanwhile
// (deleteLater). The frame loop runs inside Qt's event loop and never returns to it, so those
// objects would otherwise wait for the program's end, and the chart axes and other items that
// Qt hands over this way would stay on screen.
void ProcessFrameEvents();

} // namespace kq

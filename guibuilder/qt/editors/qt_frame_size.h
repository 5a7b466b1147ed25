#pragma once
// Windows whose size is the size of their frame, as the window manager draws it around them.

#include <functional>

class QSize;
class QWidget;

namespace kq::gui {

// Sizes Window so that its frame is Size: at once its client area takes Size (so it stays where no
// window manager frames it), and once the window manager has framed the window the client area
// gives up the room the frame takes; Framed runs then.
void SizeWithFrame(QWidget& window, QSize size, std::function<void()> framed = {});

} // namespace kq::gui

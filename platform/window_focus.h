#pragma once
// The keyboard focus of a window embedded in another one.

class QWindow;

namespace kq {

// Gives the keyboard to Window now. On X11 the input focus is set directly, with the server's
// current time: a window manager focuses the top-level window for a click after the embedded
// window has seen the press, and Qt, which goes on counting the embedded window as focused, asks
// for nothing; the keys then went to the top-level window. Elsewhere Qt activates the window.
void GiveKeyboardTo(QWindow& window);

} // namespace kq

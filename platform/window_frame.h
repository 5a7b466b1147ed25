#pragma once
// Window frames that the window flags cannot ask for.

class QWidget;

namespace kq {

// Asks the window manager for a fixed frame of a border only: no title bar and none of the system
// buttons, which some window managers keep on any title bar whatever the window allows. Makes the
// native window when it has none yet; call it again after changing the window's flags. Does
// nothing on a platform other than X11.
void AskForBorderOnlyFrame(QWidget& window);

} // namespace kq

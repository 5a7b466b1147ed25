#pragma once
// The window a view shows its picture in over the whole screen: a frameless top-level window at
// (0, 0) of the display mode's size, titled for its engine ("KQ Fullscreen 2D engine", "KQ
// Fullscreen 3D engine"), into which the view's inner window moves.

#include <QString>
#include <QWidget>

namespace kq {

class TFullScreenWindow : public QWidget {
public:
    TFullScreenWindow(const QString& title, int width, int height);
    // Shows the window in front of all others and gives it the keyboard. It is shown as a full-screen
    // window, which a window manager keeps above the other windows (the main window too) while it is
    // active; without one it covers the screen by its own size.
    void ShowInFront();
};

// Minimises the top-level window of a view's host while the view is in full screen. A window not
// shown yet is not shown by this: it comes up minimised when its owner shows it. Showing it here
// would run its showing (a form opening its views) in the middle of the view's own opening.
void MinimiseHostWindow(QWidget& host);

} // namespace kq

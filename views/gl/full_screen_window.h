#pragma once
// The window a view shows its picture in over the whole screen: a frameless top-level window at
// (0, 0) of the display mode's size, titled for its engine ("KQ Fullscreen 2D engine", "KQ
// Fullscreen 3D engine"), into which the view's inner window moves.

#include <QPointer>
#include <QString>
#include <QWidget>

class QKeyEvent;

namespace kq {

class TFullScreenWindow : public QWidget {
public:
    TFullScreenWindow(const QString& title, int width, int height);
    // Shows the window in front of all others. It is shown as a full-screen window, which a window
    // manager keeps above the other windows (the main window too) while it is active; without one
    // it covers the screen by its own size. The keys that reach this window itself go on to View,
    // the view's inner window: a window manager that activates this window may give it the keyboard
    // after the inner window took it.
    void ShowInFront(QObject& view);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    QPointer<QObject> View_;
};

// Minimises the top-level window of a view's host while the view is in full screen. A window not
// shown yet is not shown by this: it comes up minimised when its owner shows it. Showing it here
// would run its showing (a form opening its views) in the middle of the view's own opening.
void MinimiseHostWindow(QWidget& host);

} // namespace kq

#pragma once
// What the window manager holds of the program's windows on the X server of DISPLAY, read from the
// server rather than from Qt: the names it shows, whether it keeps a window maximized, and where a
// window and its frame stand. For the journeys under a window manager (with_window_manager.sh).

#include <QRect>
#include <QString>
#include <QStringList>

#include <vector>

class QWidget;

namespace kq::journey {

// The name the window manager shows on the window's title bar (_NET_WM_NAME, else WM_NAME) and the
// name task bars show for it (_NET_WM_ICON_NAME); empty for a window without one.
QString TitleBarName(const QWidget& window);
QString IconName(const QWidget& window);

// Whether the window manager keeps the window maximized both ways.
bool MaximizedByWindowManager(const QWidget& window);
// Asks the window manager to end the window's maximized state, as its title bar's button does.
void AskToRestoreFromMaximized(const QWidget& window);

// The Motif window manager hints the window gives (flags, functions, decorations, input mode, status),
// empty without them; and the actions the window manager allows on the window
// (_NET_WM_ALLOWED_ACTIONS), by their atoms' names.
std::vector<long> MotifHints(const QWidget& window);
QStringList AllowedActions(const QWidget& window);

// The window's client area on the screen, and its frame around it (the client area grown by the
// window manager's frame extents); empty before the window manager has framed the window.
QRect ClientArea(const QWidget& window);
QRect FrameOnScreen(const QWidget& window);

} // namespace kq::journey

#pragma once
// Window frames and the names on them that the window flags and Qt's title cannot ask for.

class QString;
class QWidget;

namespace kq {

// Asks the window manager for a fixed frame of a border only: no title bar and none of the system
// buttons, which some window managers keep on any title bar whatever the window allows. Makes the
// native window when it has none yet; call it again after changing the window's flags. Does
// nothing on a platform other than X11.
void AskForBorderOnlyFrame(QWidget& window);

// Asks the window manager for a fixed frame with a title bar and no system buttons: the window can
// be moved, not closed, resized or minimised. The same conditions as AskForBorderOnlyFrame.
void AskForTitleOnlyFrame(QWidget& window);

// Gives the window manager an empty name for Window's title bar: for an empty title Qt names the
// window after the application. Call it after each title Qt sets (it sets one when it makes the
// native window and whenever the title is set). Does nothing on a platform other than X11 or for a
// window without its native window.
void ShowEmptyTitle(const QWidget& window);

// Gives Window the icon name Name, the name that task bars and window lists show for it apart from
// its title. Does nothing on a platform other than X11 or for a window without its native window.
void SetIconName(const QWidget& window, const QString& name);

} // namespace kq

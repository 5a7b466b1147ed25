#pragma once
// Windows that size themselves to what they show keep to the screen and show their titles whole;
// a window asked for comes to the front.

#include <functional>

class QLabel;
class QWidget;

namespace kq {

// Lets a one-line label hold a text of any length (an error line, an atom's name, a status line)
// without widening its window: what does not fit the label's width is cut off.
void LetTextClip(QLabel& label);

// The width a window needs to show its whole title in the title bar: the title and, beside it, room
// for the icon and three buttons.
int TitleWidth(const QWidget& window);

// Moves Window just enough for its frame to lie inside its screen's available area: a window that
// grows where it stands (a clock that shows its settings) keeps its buttons on the screen.
void KeepOnScreen(QWidget& window);

// Runs Action once Window stands where the window system put it, framed: at once when its native
// window is exposed (or it has none), else from the event loop after its first exposure. Until then
// neither its place nor its frame is known.
void WhenExposed(QWidget& window, std::function<void()> action);

// Shows Window, raises it above the others and gives it the focus: what a menu entry or a display
// built-in does to the window it names, also when that window is open already.
void BringToFront(QWidget& window);

// Escape closes Window (a tool window): on a display without a window manager no title bar offers
// a close button.
void CloseOnEscape(QWidget& window);

// Shows Window and paints it before returning, for a window that a task shows before it runs on
// without letting events in (a status window, a progress bar): such a window would stay unpainted.
// Waits, boundedly, until the window system has exposed it.
void ShowPainted(QWidget& window);

} // namespace kq

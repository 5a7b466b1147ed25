/*
 * Gives a window the keyboard through Xlib on X11 and through Qt elsewhere.
 */
#include "platform/window_focus.h"

#include <QGuiApplication>
#include <QWindow>

// After the Qt headers: Xlib's macros break them.
#include <X11/Xlib.h>

namespace kq {

void GiveKeyboardTo(QWindow& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // The X server answers a focus request for an unviewable window with an error, so a hidden one
    // goes through Qt.
    if (x11 == nullptr || x11->display() == nullptr || !window.isVisible()) {
        window.requestActivate();
        return;
    }
    XSetInputFocus(x11->display(), static_cast<::Window>(window.winId()), RevertToParent, CurrentTime);
    XFlush(x11->display());
}

} // namespace kq

#include "platform/window_frame.h"

#include <QGuiApplication>
#include <QWidget>

// After the Qt headers: Xlib's macros break them.
#include <X11/Xlib.h>

#include <array>

namespace kq {

namespace {

// The Motif window manager hints, which window managers read for decorations and functions.
constexpr long kHintFunctions = 1, kHintDecorations = 2;
constexpr long kFunctionMove = 4, kDecorationBorder = 2;

} // namespace

void AskForBorderOnlyFrame(QWidget& window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || x11->display() == nullptr) return;
    Display* display = x11->display();
    const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    // Flags, functions, decorations, input mode, status.
    std::array<long, 5> value{kHintFunctions | kHintDecorations, kFunctionMove, kDecorationBorder, 0, 0};
    XChangeProperty(display, static_cast<::Window>(window.winId()), hints, hints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(value.data()), static_cast<int>(value.size()));
    XFlush(display);
}

} // namespace kq

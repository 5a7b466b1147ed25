#include "platform/window_frame.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QWidget>

// After the Qt headers: Xlib's macros break them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <array>

namespace kq {

namespace {

// The Motif window manager hints, which window managers read for decorations and functions.
constexpr long kHintFunctions = 1, kHintDecorations = 2;
constexpr long kFunctionMove = 4, kDecorationBorder = 2, kDecorationTitle = 8;

Display* X11Display() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 != nullptr ? x11->display() : nullptr;
}

// The name in its two properties: the UTF-8 one that window managers read first, and the ICCCM one
// (Latin-1) for the others.
void SetNameProperties(const QWidget& window, const char* utf8Property, Atom latin1Property,
                       const QString& name) {
    Display* display = X11Display();
    const WId id = window.internalWinId();
    if (display == nullptr || id == 0) return;
    const QByteArray utf8 = name.toUtf8(), latin1 = name.toLatin1();
    XChangeProperty(display, static_cast<::Window>(id), XInternAtom(display, utf8Property, False),
                    XInternAtom(display, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(utf8.constData()), static_cast<int>(utf8.size()));
    XChangeProperty(display, static_cast<::Window>(id), latin1Property, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(latin1.constData()),
                    static_cast<int>(latin1.size()));
    XFlush(display);
}

void AskForMovableFrame(QWidget& window, long decorations) {
    Display* display = X11Display();
    if (display == nullptr) return;
    const Atom hints = XInternAtom(display, "_MOTIF_WM_HINTS", False);
    // Flags, functions, decorations, input mode, status.
    std::array<long, 5> value{kHintFunctions | kHintDecorations, kFunctionMove, decorations, 0, 0};
    XChangeProperty(display, static_cast<::Window>(window.winId()), hints, hints, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(value.data()), static_cast<int>(value.size()));
    XFlush(display);
}

} // namespace

void AskForBorderOnlyFrame(QWidget& window) {
    AskForMovableFrame(window, kDecorationBorder);
}

void AskForTitleOnlyFrame(QWidget& window) {
    AskForMovableFrame(window, kDecorationBorder | kDecorationTitle);
}

void ShowEmptyTitle(const QWidget& window) {
    SetNameProperties(window, "_NET_WM_NAME", XA_WM_NAME, QString());
}

void SetIconName(const QWidget& window, const QString& name) {
    SetNameProperties(window, "_NET_WM_ICON_NAME", XA_WM_ICON_NAME, name);
}

} // namespace kq

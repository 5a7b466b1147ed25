#include "tests/window_stacking.h"

#include <QWidget>
#include <QWindow>
#include <QtCore/qtestsupport_core.h>

#include <algorithm>

// Xlib last: its macros (None, Bool, Status) would stand in Qt's way.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kq::test {

namespace {

// The client windows of the screen from the bottom to the top, as the window manager stacks them.
std::vector<unsigned long> StackingOrder() {
    std::vector<unsigned long> order;
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) return order;
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    const Atom stacking = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
    if (XGetWindowProperty(display, DefaultRootWindow(display), stacking, 0, 4096, False, XA_WINDOW, &type, &format,
                           &count, &left, &data) == Success &&
        data != nullptr && format == 32) {
        const auto* windows = reinterpret_cast<const unsigned long*>(data);
        order.assign(windows, windows + count);
    }
    if (data != nullptr) XFree(data);
    XCloseDisplay(display);
    return order;
}

} // namespace

bool StackedAbove(const QWidget& window, const std::vector<const QWidget*>& others) {
    const auto above = [&window, &others] {
        const std::vector<unsigned long> order = StackingOrder();
        // The native window as it is now: Qt makes it anew when its flags change before it shows.
        const auto place = [&order](const QWidget& widget) {
            const unsigned long id = widget.windowHandle() != nullptr ? widget.windowHandle()->winId() : 0;
            return std::find(order.begin(), order.end(), id) - order.begin();
        };
        const auto top = place(window);
        if (top == static_cast<std::ptrdiff_t>(order.size())) return false;
        return std::all_of(others.begin(), others.end(), [&](const QWidget* other) { return place(*other) < top; });
    };
    return QTest::qWaitFor(above, 15000);
}

} // namespace kq::test

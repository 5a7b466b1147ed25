/*
 * Asks the X server about a window over a connection of its own, so the answers do not depend on
 * what Qt has cached. Each query opens a display, turns the widget into its native window id and,
 * except for the geometry, reads through Property, which checks type and format before it copies
 * anything. A display that does not open, a window without a native id or an absent property gives
 * an empty result or false. AskToRestoreFromMaximized is the one function that sends something,
 * and it does not wait for an answer.
 */
#include "tests/journeys/window_manager_view.h"

#include <QWidget>
#include <QWindow>

#include <memory>
#include <vector>

// Xlib last: its macros (None, Bool, Status) would stand in Qt's way.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kq::journey {

namespace {

using TDisplay = std::unique_ptr<Display, int (*)(Display*)>;

TDisplay OpenDisplay() {
    // The deleter travels with the pointer, and unique_ptr does not call it on null, so a failed
    // open needs no cleanup and callers only test the pointer.
    return {XOpenDisplay(nullptr), XCloseDisplay};
}

::Window NativeWindow(const QWidget& window) {
    // A widget has no window handle before its native window is created; 0 then means no window.
    return window.windowHandle() != nullptr ? static_cast<::Window>(window.windowHandle()->winId()) : 0;
}

// The items of a property of the window, as bytes (format 8) or longs (format 32); none when absent.
template <class TItem>
std::vector<TItem> Property(Display* display, ::Window window, const char* name, Atom type) {
    std::vector<TItem> items;
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, left = 0;
    unsigned char* data = nullptr;
    // The window is tested first because a request on a bad id raises an X error, which by default
    // ends the process. The length of 65536 counts 32-bit units, so up to 262144 bytes are read
    // and a longer property is cut there.
    if (window != 0 &&
        XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 65536, False, type, &actual,
                           &format, &count, &left, &data) == Success &&
        data != nullptr && actual == type && format == static_cast<int>(sizeof(TItem) == 1 ? 8 : 32)) {
        // Xlib hands format 32 items over as C longs, even where a long has 64 bits, so TItem must
        // be long and not a 32-bit type. The count is in items, not in bytes.
        const auto* first = reinterpret_cast<const TItem*>(data);
        items.assign(first, first + count);
    }
    // Freed outside the branch, since Xlib can allocate a buffer for a property that is empty or
    // fails the checks above.
    if (data != nullptr) XFree(data);
    return items;
}

// A text property in UTF-8, else its Latin-1 companion.
QString NameProperty(const QWidget& window, const char* utf8Name, const char* latin1Name) {
    const TDisplay display = OpenDisplay();
    if (!display) return {};
    const ::Window id = NativeWindow(window);
    const std::vector<char> utf8 =
        Property<char>(display.get(), id, utf8Name, XInternAtom(display.get(), "UTF8_STRING", False));
    // An empty UTF-8 name counts as absent and falls through to the Latin-1 property, which must
    // have the type STRING to be read.
    if (!utf8.empty()) return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const std::vector<char> latin1 = Property<char>(display.get(), id, latin1Name, XA_STRING);
    return QString::fromLatin1(latin1.data(), static_cast<qsizetype>(latin1.size()));
}

} // namespace

QString TitleBarName(const QWidget& window) {
    return NameProperty(window, "_NET_WM_NAME", "WM_NAME");
}

QString IconName(const QWidget& window) {
    return NameProperty(window, "_NET_WM_ICON_NAME", "WM_ICON_NAME");
}

bool MaximizedByWindowManager(const QWidget& window) {
    const TDisplay display = OpenDisplay();
    if (!display) return false;
    const std::vector<long> states =
        Property<long>(display.get(), NativeWindow(window), "_NET_WM_STATE", XA_ATOM);
    int found = 0;
    for (const char* maximized : {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"})
        for (const long state : states)
            if (static_cast<Atom>(state) == XInternAtom(display.get(), maximized, False)) ++found;
    // Both directions have to be listed: a window maximized only vertically gives 1 and so false.
    return found == 2;
}

// The client message of the EWMH: remove (0) both maximized states, asked by an application.
void AskToRestoreFromMaximized(const QWidget& window) {
    const TDisplay display = OpenDisplay();
    if (!display) return;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = NativeWindow(window);
    event.xclient.message_type = XInternAtom(display.get(), "_NET_WM_STATE", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 0;
    event.xclient.data.l[1] =
        static_cast<long>(XInternAtom(display.get(), "_NET_WM_STATE_MAXIMIZED_VERT", False));
    event.xclient.data.l[2] =
        static_cast<long>(XInternAtom(display.get(), "_NET_WM_STATE_MAXIMIZED_HORZ", False));
    event.xclient.data.l[3] = 1;
    // The message goes to the root window with the substructure masks, because that is where a
    // window manager listens for such requests.
    XSendEvent(display.get(), DefaultRootWindow(display.get()), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &event);
    // XSendEvent only queues the request and the flush sends it out. The state changes later, if
    // at all, so a caller has to poll MaximizedByWindowManager.
    XFlush(display.get());
}

std::vector<long> MotifHints(const QWidget& window) {
    const TDisplay display = OpenDisplay();
    if (!display) return {};
    // This property uses its own name as its type, so one atom serves for both.
    const Atom hints = XInternAtom(display.get(), "_MOTIF_WM_HINTS", False);
    return Property<long>(display.get(), NativeWindow(window), "_MOTIF_WM_HINTS", hints);
}

QStringList AllowedActions(const QWidget& window) {
    const TDisplay display = OpenDisplay();
    if (!display) return {};
    QStringList names;
    for (const long action :
         Property<long>(display.get(), NativeWindow(window), "_NET_WM_ALLOWED_ACTIONS", XA_ATOM)) {
        char* name = XGetAtomName(display.get(), static_cast<Atom>(action));
        if (name == nullptr) continue;
        // QString copies the text, so Xlib's buffer can be freed right after.
        names.push_back(QString::fromLatin1(name));
        XFree(name);
    }
    return names;
}

QRect ClientArea(const QWidget& window) {
    const TDisplay display = OpenDisplay();
    const ::Window id = NativeWindow(window);
    if (!display || id == 0) return {};
    XWindowAttributes attributes{};
    ::Window child = 0;
    int x = 0, y = 0;
    // The position in the attributes is relative to the parent, which is the frame once a window
    // manager has reparented the window. Translating the window's own point 0,0 to the root gives
    // the place on the screen instead.
    if (XGetWindowAttributes(display.get(), id, &attributes) == 0 ||
        XTranslateCoordinates(display.get(), id, DefaultRootWindow(display.get()), 0, 0, &x, &y, &child) == 0)
        return {};
    return {x, y, attributes.width, attributes.height};
}

QRect FrameOnScreen(const QWidget& window) {
    const QRect client = ClientArea(window);
    const TDisplay display = OpenDisplay();
    if (!display || client.isEmpty()) return {};
    // Left, right, top, bottom.
    const std::vector<long> extents =
        Property<long>(display.get(), NativeWindow(window), "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (extents.size() != 4) return {};
    // For a client area at 100,100 of 400 by 300 and extents 2, 2, 20, 4, the frame is at 98,80
    // and measures 404 by 324.
    return client.adjusted(static_cast<int>(-extents[0]), static_cast<int>(-extents[2]),
                           static_cast<int>(extents[1]), static_cast<int>(extents[3]));
}

} // namespace kq::journey

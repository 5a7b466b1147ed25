/*
 * Reads the primary screen through Qt and switches its mode through RandR when the program runs on
 * X11. A mode found by MatchDisplayMode can go to UseDisplayMode, and RestoreDisplayMode takes the
 * display back afterwards. Both switching routines wait in a local event loop, so the program's
 * own handlers may run before they return. The screen is looked up afresh on each call and may be
 * null.
 */
#include "views/gl/desktop.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cmath>

#include "kernel/services/view_types.h"
#include "views/gl/randr_modes.h"

namespace kq {

namespace {

QScreen* PrimaryScreen() { return qGuiApp ? QGuiApplication::primaryScreen() : nullptr; }

bool OnX11() { return qGuiApp && QGuiApplication::platformName() == QStringLiteral("xcb"); }

// The display changes its mode asynchronously: events are handled until the primary screen has
// Width x Height pixels, for two seconds at most.
void WaitForScreenSize(int width, int height) {
    // The screen object can be destroyed while events are handled below, so it is held by a
    // pointer that then turns null.
    QPointer<QScreen> screen = PrimaryScreen();
    const QSize size(width, height);
    if (!screen || screen->size() == size) return;
    QEventLoop loop;
    // The loop is the receiver of the timer and of both connections, so they end with it when the
    // wait finishes early.
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    QObject::connect(screen, &QScreen::geometryChanged, &loop, [&] {
        if (!screen || screen->size() == size) loop.quit();
    });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &loop, &QEventLoop::quit);
    // Key and mouse input stays queued for a later loop; timers and paint events still run here.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

int GetScreenBitsPerPixel() {
    QScreen* screen = PrimaryScreen();
    return screen ? screen->depth() : 24;
}

std::vector<TDisplayMode> DesktopDisplayModes() {
    QScreen* screen = PrimaryScreen();
    if (!screen)
        return {};
    // An empty RandR list falls through to the single current mode below.
    if (OnX11())
        if (std::vector<TDisplayMode> modes = RandRDisplayModes(); !modes.empty()) return modes;
    const QSize size = screen->size();
    return {{static_cast<std::int32_t>(sizeof(TDisplayMode)), size.width(), size.height(), screen->depth(),
             static_cast<std::int32_t>(std::lround(screen->refreshRate()))}};
}

bool UseDisplayMode(const TDisplayMode& mode) {
    QScreen* screen = PrimaryScreen();
    // Counts as success with nothing switched: full screen then shows in the mode that is already
    // there.
    if (!screen || !OnX11()) return true;
    const bool sameSize = screen->size() == QSize(mode.Width, mode.Height);
    // Frequency 0 accepts the running rate. Otherwise rates compare as whole numbers: a screen at
    // 59.94 Hz rounds to 60 and matches a request for 60.
    if (sameSize && (mode.Frequency == 0 || std::lround(screen->refreshRate()) == mode.Frequency)) return true;
    if (!SwitchRandRMode(mode)) return false;
    WaitForScreenSize(mode.Width, mode.Height);
    return true;
}

void RestoreDisplayMode() {
    if (const TDisplayMode restored = RestoreRandRMode(); restored.Size != 0)
        WaitForScreenSize(restored.Width, restored.Height);
}

TDisplayMode MatchDisplayMode(const std::vector<TDisplayMode>& modes, int width, int height, int bits, int frequency) {
    const TDisplayMode mode = FindDisplayMode(modes, width, height, bits, frequency);
    // With a list holding just depth 24, a request for 32 bits finds nothing at first and is
    // repeated with 24. A request for 16 is not repeated.
    if (mode.Size != 0 || bits != 32) return mode;
    return FindDisplayMode(modes, width, height, 24, frequency);
}

void DesktopCursorPos(std::int32_t& x, std::int32_t& y) {
    const QPoint position = PrimaryScreen() ? QCursor::pos() : QPoint();
    x = position.x();
    y = position.y();
}

int PointsToPixels(int points) {
    QScreen* screen = PrimaryScreen();
    // At 96 pixels per inch, 12 points give 12 * 96 / 72 = 16 pixels.
    return PointsToPixels(points, screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96);
}

} // namespace kq

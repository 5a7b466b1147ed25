/*
 * Reports the primary display's properties and switches its mode for full screen. On X11 the mode
 * list and the switch go through RandR; elsewhere the list holds the current mode alone and a
 * switch counts as successful without changing anything. A mode chosen by FitDisplayMode can be
 * passed to UseDisplayMode, and RestoreDisplayMode goes back. Both switching functions wait a
 * limited time for Qt to report the new size.
 */
#include "views/desktop.h"

#include <QCursor>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <cmath>
#include <tuple>

#include "kernel/services/view_types.h"
#include "views/randr_modes.h"

namespace kq {

namespace {

QScreen* PrimaryScreen() { return qGuiApp ? QGuiApplication::primaryScreen() : nullptr; }

bool OnX11() { return qGuiApp && QGuiApplication::platformName() == QStringLiteral("xcb"); }

// The display changes its mode asynchronously: events are handled until the primary screen has
// Width x Height pixels, for two seconds at most.
void WaitForScreenSize(int width, int height) {
    // The screen object can be deleted while the loop below handles events, so it is held weakly.
    QPointer<QScreen> screen = PrimaryScreen();
    const QSize size(width, height);
    if (!screen || screen->size() == size) return;
    QEventLoop loop;
    QTimer::singleShot(2000, &loop, &QEventLoop::quit);
    QObject::connect(screen, &QScreen::geometryChanged, &loop, [&] {
        if (!screen || screen->size() == size) loop.quit();
    });
    QObject::connect(qGuiApp, &QGuiApplication::primaryScreenChanged, &loop, &QEventLoop::quit);
    // Key and mouse events stay queued until after the wait, so no input handler runs in the
    // middle of a mode switch.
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
    if (OnX11())
        if (std::vector<TDisplayMode> modes = RandRDisplayModes(); !modes.empty()) return modes;
    const QSize size = screen->size();
    return {{static_cast<std::int32_t>(sizeof(TDisplayMode)), size.width(), size.height(), screen->depth(),
             static_cast<std::int32_t>(std::lround(screen->refreshRate()))}};
}

bool UseDisplayMode(const TDisplayMode& mode) {
    QScreen* screen = PrimaryScreen();
    if (!screen || !OnX11()) return true;
    const bool sameSize = screen->size() == QSize(mode.Width, mode.Height);
    // Frequency 0 accepts the current rate whatever it is. Rates are compared rounded, so 59.94 Hz
    // matches 60.
    if (sameSize && (mode.Frequency == 0 || std::lround(screen->refreshRate()) == mode.Frequency)) return true;
    if (!SwitchRandRMode(mode)) return false;
    WaitForScreenSize(mode.Width, mode.Height);
    return true;
}

void RestoreDisplayMode() {
    if (const TDisplayMode restored = RestoreRandRMode(); restored.Size != 0)
        WaitForScreenSize(restored.Width, restored.Height);
}

TDisplayMode FitDisplayMode(const std::vector<TDisplayMode>& modes, int width, int height, int bits, int frequency) {
    if (const TDisplayMode exact = FindDisplayMode(modes, width, height, bits, frequency); exact.Size != 0) return exact;
    // Compared left to right: holding the picture, then the frequency, then the area. The area is
    // negated for modes that hold it, so for 800x600 the mode 1024x768 (-786432) beats 1920x1080
    // (-2073600) at equal frequency match.
    const auto rank = [&](const TDisplayMode& mode) {
        const bool holds = mode.Width >= width && mode.Height >= height;
        const long long area = static_cast<long long>(mode.Width) * mode.Height;
        return std::tuple(holds, mode.Frequency == frequency, holds ? -area : area);
    };
    TDisplayMode found;
    for (const TDisplayMode& mode : modes) {
        const bool deepEnough = mode.BitsPerPixel >= bits || (mode.BitsPerPixel == 24 && bits == 32);
        // Size 0 marks that nothing is found yet; the strict comparison keeps the earlier of two
        // equal modes.
        if (deepEnough && (found.Size == 0 || rank(mode) > rank(found))) found = mode;
    }
    return found;
}

void DesktopCursorPos(std::int32_t& x, std::int32_t& y) {
    const QPoint position = PrimaryScreen() ? QCursor::pos() : QPoint();
    x = position.x();
    y = position.y();
}

int PointsToPixels(int points) {
    QScreen* screen = PrimaryScreen();
    return PointsToPixels(points, screen ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96);
}

} // namespace kq

#include "views/desktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>
#include <tuple>

#include "kernel/services/view_types.h"

namespace kq {

namespace {

QScreen* PrimaryScreen() { return qGuiApp ? QGuiApplication::primaryScreen() : nullptr; }

} // namespace

int GetScreenBitsPerPixel() {
    QScreen* screen = PrimaryScreen();
    return screen ? screen->depth() : 24;
}

std::vector<TDisplayMode> DesktopDisplayModes() {
    QScreen* screen = PrimaryScreen();
    if (!screen)
        return {};
    const QSize size = screen->size();
    return {{static_cast<std::int32_t>(sizeof(TDisplayMode)), size.width(), size.height(), screen->depth(),
             static_cast<std::int32_t>(std::lround(screen->refreshRate()))}};
}

TDisplayMode FitDisplayMode(const std::vector<TDisplayMode>& modes, int width, int height, int bits, int frequency) {
    if (const TDisplayMode exact = FindDisplayMode(modes, width, height, bits, frequency); exact.Size != 0) return exact;
    const auto rank = [&](const TDisplayMode& mode) {
        const bool holds = mode.Width >= width && mode.Height >= height;
        const long long area = static_cast<long long>(mode.Width) * mode.Height;
        return std::tuple(holds, mode.Frequency == frequency, holds ? -area : area);
    };
    TDisplayMode found;
    for (const TDisplayMode& mode : modes) {
        const bool deepEnough = mode.BitsPerPixel >= bits || (mode.BitsPerPixel == 24 && bits == 32);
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

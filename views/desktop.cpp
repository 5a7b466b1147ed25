#include "views/desktop.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <cmath>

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

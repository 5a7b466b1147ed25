#pragma once
// What the OPC UA tests share: waiting for an event with the event loop running, and pictures of
// windows.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <thread>

namespace kq::links::opc {

// Runs the event loop until Done holds, for at most ten seconds.
inline bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Saves a picture of Window as the platform shows it: on an X server the screen's pixels where the
// window stands, off screen the window's own drawing.
inline void SaveWindowShot(QWidget& window, const QString& path) {
    // On an X server the screen shows the last change once it is painted and the server has taken it.
    window.repaint();
    QGuiApplication::sync();
    const QPixmap shot = QGuiApplication::platformName() == "offscreen"
                             ? window.grab()
                             : window.screen()->grabWindow(0, window.x(), window.y(), window.width(), window.height());
    shot.save(path);
}

} // namespace kq::links::opc

#include "views/gl/full_screen_window.h"

namespace kq {

TFullScreenWindow::TFullScreenWindow(const QString& title, int width, int height)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(title);
    setGeometry(0, 0, width, height);
}

void TFullScreenWindow::ShowInFront() {
    showFullScreen();
    raise();
    activateWindow();
}

void MinimiseHostWindow(QWidget& host) {
    QWidget* window = host.window();
    if (window->isVisible())
        window->showMinimized();
    else
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
}

} // namespace kq

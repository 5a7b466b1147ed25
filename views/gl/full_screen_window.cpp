/*
 * Covers the screen with a frameless window and passes its key events on to the view set by
 * ShowInFront. Until that call, and after the view is destroyed, keys are dropped.
 */
#include "views/gl/full_screen_window.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace kq {

TFullScreenWindow::TFullScreenWindow(const QString& title, int width, int height)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint) {
    setWindowTitle(title);
    setGeometry(0, 0, width, height);
}

void TFullScreenWindow::ShowInFront(QObject& view) {
    View_ = &view;
    showFullScreen();
    raise();
    activateWindow();
}

void TFullScreenWindow::keyPressEvent(QKeyEvent* event) {
    if (View_) QCoreApplication::sendEvent(View_, event);
}

void TFullScreenWindow::keyReleaseEvent(QKeyEvent* event) {
    if (View_) QCoreApplication::sendEvent(View_, event);
}

void MinimiseHostWindow(QWidget& host) {
    QWidget* window = host.window();
    if (window->isVisible())
        window->showMinimized();
    else
        window->setWindowState(window->windowState() | Qt::WindowMinimized);
}

} // namespace kq

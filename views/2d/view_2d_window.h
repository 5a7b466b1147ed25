#pragma once
// The inner window of a 2D view: a QWindow with an OpenGL surface that fills its host (through a
// window container) above the status bar, turns Qt's mouse, wheel, key and focus events into the
// engine's input routines, takes atoms dropped from this process and shows the drag mode's cursor.

#include <QTimer>
#include <QWindow>

#include <cstdint>
#include <string>

#include "kernel/services/view_services.h"

class QWidget;

namespace kq {

class T2DViewEngine;

// Counts what the user does anywhere in the program (presses, keys, the wheel, drops, windows shown,
// hidden or closed) and what reaches it from outside (sockets, the session bus), from the first call
// on: after any of them a script may have changed what a view shows.
std::uint64_t UserActivityCount();

class T2DViewWindow : public QWindow {
public:
    explicit T2DViewWindow(T2DViewEngine& engine);
    // Puts Window into Host in a container that follows the host's size; the container owns it.
    static QWidget* Embed(T2DViewWindow* window, QWidget* host);
    // While a drag scrolls the view: the cursor's position is sent again as a move every Interval ms.
    void StartDragTimer(int interval);
    void StopDragTimer();
    bool DragTimerActive() const { return DragTimer_.isActive(); }

protected:
    bool event(QEvent* event) override;
    void exposeEvent(QExposeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool Dispatch(QEvent* event);
    void UpdateCursor();
    void WrapCursor(const QPoint& global);
    T2DViewEngine& Engine_;
    QPoint LastGlobal_;
    QTimer DragTimer_;
};

} // namespace kq

#pragma once
// The windows of a 3D view: the inner window that shows the screen's pictures and takes the keys
// and the mouse, the full-screen window that holds it while in full screen, and the status bar.
// Each window finds its view through the table of inner windows, as a view may close before the
// window's last event arrives.

#include <QImage>
#include <QWidget>

#include <set>
#include <string>

#include "kernel/services/draw_engine_registry.h"


namespace kq {

class T3DView;

// The inner windows of the open 3D views and the full-screen windows, with their views.
TWindowObjects& InnerWindows3D();
TWindowObjects& FullScreenWindows3D();

TWindowHandle HandleOf(const QWidget* window);

class T3DInnerWindow : public QWidget {
public:
    explicit T3DInnerWindow(QWidget* parent);
    ~T3DInnerWindow() override;

    // Whether the key (a Windows virtual-key number) is held down now.
    bool IsKeyHeld(int virtualKey) const { return virtualKey != 0 && HeldKeys_.count(virtualKey) != 0; }
    const QImage& Picture() const { return Picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    T3DView* View() const;
    void Present(const TBitmap& picture);

    std::set<int> HeldKeys_;
    QImage Picture_;
};

} // namespace kq

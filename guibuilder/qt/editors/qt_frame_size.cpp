#include "guibuilder/qt/editors/qt_frame_size.h"

#include <QApplication>
#include <QEvent>
#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <optional>
#include <utility>

namespace kq::gui {

namespace {

// The frame the window manager drew around Window; nothing while it has not framed it.
std::optional<QMargins> FrameOf(const QWidget& window) {
    const QRect frame = window.frameGeometry(), client = window.geometry();
    if (frame == client) return std::nullopt;
    return QMargins(client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
                    frame.bottom() - client.bottom());
}

// The frame of another shown window of the program: the frame this one will get.
std::optional<QMargins> FrameOfAnotherWindow(const QWidget& window) {
    for (const QWidget* other : QApplication::topLevelWidgets())
        if (other != &window && other->isVisible())
            if (const std::optional<QMargins> frame = FrameOf(*other)) return frame;
    return std::nullopt;
}

// Fits a window's client area into the frame's size once, and goes. At its first showing, before
// the window system shows it, the window takes the frame its framed siblings have; without one it
// waits for the move that the window manager's framing brings (the client area goes inside the
// frame). Other events may come while the window's place is not yet the framed one.
class TFrameSizer : public QObject {
public:
    TFrameSizer(QWidget& window, QSize size, std::function<void()> framed)
        : QObject(&window), Window_(window), Size_(size), Framed_(std::move(framed)) {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        std::optional<QMargins> frame;
        if (event->type() == QEvent::Show)
            frame = FrameOf(Window_) ? FrameOf(Window_) : FrameOfAnotherWindow(Window_);
        if (event->type() == QEvent::Move) frame = FrameOf(Window_);
        if (!frame) return false;
        Window_.removeEventFilter(this);
        deleteLater();
        Window_.resize(Size_.shrunkBy(*frame));
        if (Framed_) Framed_();
        return false;
    }

private:
    QWidget& Window_;
    QSize Size_;
    std::function<void()> Framed_;
};

} // namespace

void SizeWithFrame(QWidget& window, QSize size, std::function<void()> framed) {
    window.resize(size);
    new TFrameSizer(window, size, std::move(framed));
}

} // namespace kq::gui

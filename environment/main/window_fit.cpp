#include "environment/main/window_fit.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QFont>
#include <QFontMetrics>
#include <QLabel>
#include <QPoint>
#include <QScreen>
#include <QShortcut>
#include <QSizePolicy>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace kq {

namespace {

// The title bar's icon, its minimise, maximise and close buttons, and the spaces between them and
// around the title: about five squares of a line of the title's font with its margins.
constexpr int kTitleBarSquares = 5;
constexpr int kSquareMargins = 10;

} // namespace

void LetTextClip(QLabel& label) {
    label.setSizePolicy(QSizePolicy::Ignored, label.sizePolicy().verticalPolicy());
}

int TitleWidth(const QWidget& window) {
    const QString title = window.windowTitle();
    QFont font = QApplication::font();
    font.setBold(true);
    const QFontMetrics metrics(font);
    return metrics.horizontalAdvance(title) + kTitleBarSquares * (metrics.height() + kSquareMargins);
}

namespace {

// Runs its action after the first exposure of the native window it watches, and goes.
class TExposureWatch : public QObject {
public:
    TExposureWatch(QWidget& window, std::function<void()> action)
        : QObject(&window), Action_(std::move(action)) {
        window.windowHandle()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Expose && static_cast<QWindow*>(watched)->isExposed()) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, parent(), std::move(Action_));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> Action_;
};

} // namespace

void WhenExposed(QWidget& window, std::function<void()> action) {
    const QWindow* native = window.windowHandle();
    if (native == nullptr || native->isExposed()) return action();
    new TExposureWatch(window, std::move(action));
}

void BringToFront(QWidget& window) {
    window.show();
    window.raise();
    window.activateWindow();
}

void CloseOnEscape(QWidget& window) {
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, &window, &QWidget::close);
}

void ShowPainted(QWidget& window) {
    window.show();
    // The window system exposes a new window after a round trip to the window manager; events are
    // let in until then (without the user's input, which the task is not ready for), boundedly.
    constexpr int kExposureWaitMs = 2000;
    QDeadlineTimer bound(kExposureWaitMs);
    while (window.windowHandle() != nullptr && !window.windowHandle()->isExposed() && !bound.hasExpired())
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents, 20);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    window.repaint();
}

void KeepOnScreen(QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) return;
    const QRect area = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    // The right and bottom edges first, so that a window larger than the area keeps its top left
    // corner (with the title bar and the close button of most window managers) inside.
    const int dx = std::max(area.left() - frame.left(), std::min(0, area.right() - frame.right()));
    const int dy = std::max(area.top() - frame.top(), std::min(0, area.bottom() - frame.bottom()));
    if (dx != 0 || dy != 0) window.move(window.pos() + QPoint(dx, dy));
}

} // namespace kq

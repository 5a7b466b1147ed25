#include "environment/window_arranger.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace kq {

namespace {

// Marks a window that has been arranged: later shows leave it where the user or a script put it.
constexpr const char* kArrangedProperty = "kqWindowArranged";
// The smallest step of the cascade, when the window system gives the title bar no height.
constexpr int kCascadeStep = 24;

// Menus, tool tips, the splash and undocked bars place themselves; maximized and full-screen
// windows take the whole screen on purpose.
bool PlacesItself(const QWidget& window) {
    switch (window.windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
    case Qt::ForeignWindow:
        return true;
    default:
        break;
    }
    if (window.inherits("QToolBar") || window.inherits("QDockWidget")) return true;
    return (window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)) != 0;
}

QMargins MarginsBetween(const QRect& frame, const QRect& client) {
    return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
            frame.bottom() - client.bottom()};
}

// The place of Frame's edge that keeps it inside [Low, High] when it fits, else at Low.
int Inside(int edge, int length, int low, int high) {
    return std::max(low, std::min(edge, high - length + 1));
}

} // namespace

TWindowArranger::TWindowArranger(const QWidget& mainWindow) : Main_(mainWindow) {
    qApp->installEventFilter(this);
}

TWindowArranger::~TWindowArranger() {
    qApp->removeEventFilter(this);
}

QRect TWindowArranger::FreeArea(const QScreen& screen) const {
    QRect area = screen.availableGeometry();
    if (!Main_.isVisible() || Main_.isMinimized()) return area;
    const QRect strip = Main_.frameGeometry();
    // The strip lies across the top of the area: windows open below it.
    if (strip.intersects(area) && strip.top() <= area.top() + strip.height())
        area.setTop(std::max(area.top(), strip.bottom() + 1));
    return area;
}

bool TWindowArranger::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
        auto* window = static_cast<QWidget*>(watched);
        // The main window stands at the top left corner with the whole width, as it places itself.
        if (window->isWindow() && window != &Main_ && !Arranged(*window) && !PlacesItself(*window))
            Arrange(*window);
    }
    return QObject::eventFilter(watched, event);
}

bool TWindowArranger::Arranged(const QWidget& window) {
    return window.property(kArrangedProperty).toBool();
}

void TWindowArranger::Arrange(QWidget& window) {
    window.setProperty(kArrangedProperty, true);
    const QScreen* screen = QGuiApplication::screenAt(window.pos());
    if (screen == nullptr) screen = Main_.screen();
    if (screen == nullptr) return;
    const QRect area = FreeArea(*screen);
    const QMargins margins = FrameMargins(window);
    QRect frame = WantedFrame(window, area, margins);
    // Too large: the window shrinks to the area, as far as its own minimum allows.
    QSize client = window.size();
    if (frame.width() > area.width()) client.setWidth(area.width() - margins.left() - margins.right());
    if (frame.height() > area.height()) client.setHeight(area.height() - margins.top() - margins.bottom());
    client = client.expandedTo(window.minimumSize());
    frame.setSize(client.grownBy(margins));
    frame.moveTo(Inside(frame.left(), frame.width(), area.left(), area.right()),
                 Inside(frame.top(), frame.height(), area.top(), area.bottom()));
    if (client != window.size()) window.resize(client);
    window.move(frame.topLeft());
    // Until the window system has framed the window, a move places its client area; the window
    // system is told that the place is the frame's.
    if (window.windowHandle() != nullptr) window.windowHandle()->setFramePosition(frame.topLeft());
}

QRect TWindowArranger::WantedFrame(const QWidget& window, const QRect& area, const QMargins& margins) {
    QRect frame(window.pos(), window.size().grownBy(margins));
    if (window.testAttribute(Qt::WA_Moved) && window.pos() != QPoint(0, 0)) return frame;
    // A dialog without a place of its own stands in the middle of its owner, or of the area.
    if (window.inherits("QDialog")) {
        const QWidget* owner = window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
        frame.moveCenter(owner != nullptr && owner->isVisible() ? owner->frameGeometry().center() : area.center());
        return frame;
    }
    frame.moveTopLeft(NextCascadePlace(area, frame.size(), std::max(kCascadeStep, margins.top())));
    return frame;
}

// The cascade runs down and to the right from the area's top left corner, and starts there again
// when the next window would no longer fit.
QPoint TWindowArranger::NextCascadePlace(const QRect& area, QSize frame, int step) {
    QPoint place = area.topLeft() + QPoint(step, step) * Cascade_;
    if (Cascade_ > 0 && !area.contains(QRect(place, frame))) {
        Cascade_ = 0;
        place = area.topLeft();
    }
    ++Cascade_;
    return place;
}

QMargins TWindowArranger::FrameMargins(const QWidget& window) const {
    const QMargins own = MarginsBetween(window.frameGeometry(), window.geometry());
    if (own != QMargins()) return own;
    return MarginsBetween(Main_.frameGeometry(), Main_.geometry());
}

} // namespace kq

#include "environment/main/window_arranger.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QVariant>
#include <QWidget>
#include <QWindow>

#include <algorithm>

#include "environment/main/window_fit.h"

namespace kq {

namespace {

// Marks a window that has been arranged: later shows leave it where the user or a script put it.
constexpr const char* kArrangedProperty = "kqWindowArranged";
// Marks a window that stands at the left edge of the area beside the others (a tool window with a
// palette), which the cascade leaves uncovered.
constexpr const char* kSideWindowProperty = "kqSideWindow";
// Marks a window that the cascade placed: a side window that opens later over it moves it aside.
constexpr const char* kCascadedProperty = "kqCascaded";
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

// The window's size shrunk into the area, as far as its own minimum allows. A window that sizes
// itself to its content (no size was given to it) first widens to show its title, as far as its
// maximum allows; the size of a form comes from its definition and stays.
QSize FittedSize(const QWidget& window, const QRect& area, const QMargins& margins) {
    QSize client = window.size();
    if (!window.testAttribute(Qt::WA_Resized)) {
        const int forTitle = std::min(TitleWidth(window), area.width()) - margins.left() - margins.right();
        client.setWidth(std::max(client.width(), std::min(forTitle, window.maximumWidth())));
    }
    return client.boundedTo(area.size().shrunkBy(margins)).expandedTo(window.minimumSize());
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

void TWindowArranger::StandAtTheSide(QWidget& window) {
    window.setProperty(kSideWindowProperty, true);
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
    const QSize client = FittedSize(window, area, margins);
    QRect frame = WantedFrame(window, client.grownBy(margins), area);
    frame.moveTo(Inside(frame.left(), frame.width(), area.left(), area.right()),
                 Inside(frame.top(), frame.height(), area.top(), area.bottom()));
    if (client != window.size()) window.resize(client);
    window.move(frame.topLeft());
    // Until the window system has framed the window, a move places its client area; the window
    // system is told that the place is the frame's.
    if (window.windowHandle() != nullptr) window.windowHandle()->setFramePosition(frame.topLeft());
    if (window.property(kSideWindowProperty).toBool()) MoveCascadedBeside(frame, area);
}

// The windows of the cascade that a side window now covers move to its right, keeping their tops,
// where they would have opened had the side window been shown first.
void TWindowArranger::MoveCascadedBeside(const QRect& side, const QRect& area) {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (!window->isVisible() || !window->property(kCascadedProperty).toBool()) continue;
        QRect frame = window->frameGeometry();
        if (!frame.intersects(side)) continue;
        frame.moveLeft(Inside(side.right() + 1, frame.width(), area.left(), area.right()));
        window->move(frame.topLeft());
        if (window->windowHandle() != nullptr) window->windowHandle()->setFramePosition(frame.topLeft());
    }
}

QRect TWindowArranger::WantedFrame(QWidget& window, QSize frameSize, const QRect& area) {
    QRect frame(window.pos(), frameSize);
    if (window.testAttribute(Qt::WA_Moved) && window.pos() != QPoint(0, 0)) return frame;
    // A dialog without a place of its own stands in the middle of its owner, or of the area.
    if (window.inherits("QDialog")) {
        const QWidget* owner = window.parentWidget() != nullptr ? window.parentWidget()->window() : nullptr;
        frame.moveCenter(owner != nullptr && owner->isVisible() ? owner->frameGeometry().center() : area.center());
        return frame;
    }
    // A window that stays on top keeps to the top right corner, off the other windows' menu bars.
    if (window.windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        frame.moveTopRight(area.topRight());
        return frame;
    }
    if (window.property(kSideWindowProperty).toBool()) {
        frame.moveTopLeft(area.topLeft());
        return frame;
    }
    frame.moveTopLeft(NextCascadePlace(CascadeArea(area), frame.size(),
                                       std::max(kCascadeStep, FrameMargins(window).top())));
    window.setProperty(kCascadedProperty, true);
    return frame;
}

// The area beside the side windows shown at its left edge, where the cascade does not cover them;
// the whole area when too little room is left beside them.
QRect TWindowArranger::CascadeArea(const QRect& area) const {
    QRect beside = area;
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->property(kSideWindowProperty).toBool() &&
            window->frameGeometry().left() <= area.left())
            beside.setLeft(std::max(beside.left(), window->frameGeometry().right() + 1));
    return beside.width() >= area.width() / 2 ? beside : area;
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

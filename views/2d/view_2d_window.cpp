/*
 * Turns Qt events into calls on the 2D view's engine and lays out what surrounds the picture. An
 * event enters through T2DViewWindow::event, which runs all handling inside the engine's RunInput;
 * the handlers reduce it to a position and a bit mask, call the engine, and several then set the
 * cursor from the drag mode the engine is left in. The drag timer and the host's resize come from
 * outside that path and call RunInput themselves. The engine methods at the end fit status bar,
 * container and OpenGL screen into the current parent and fill the status panels from the stored
 * layout.
 */
#include "views/2d/view_2d_window.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>

#include "kernel/base/number_text.h"
#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/simulation/simulator.h"
#include "platform/key_codes.h"
#include "platform/window_focus.h"
#include "views/2d/atom_drag.h"
#include "views/2d/view_2d.h"

namespace kq {

namespace {

// Shift held during a left drag gives kShift | kLeftButton. Modifiers and buttons without a test
// here, such as Alt, leave no trace in the mask.
std::uint32_t StateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    std::uint32_t state = 0;
    if (modifiers & Qt::ShiftModifier) state |= kShift;
    if (modifiers & Qt::ControlModifier) state |= kCtrl;
    if (buttons & Qt::LeftButton) state |= kLeftButton;
    if (buttons & Qt::RightButton) state |= kRightButton;
    if (buttons & Qt::MiddleButton) state |= kMiddleButton;
    return state;
}

// The pan and zoom cursors of the program, drawn once: a hand of four strokes and a magnifier.
QCursor PaintedCursor(bool zoom) {
    QPixmap picture(32, 32);
    // A new pixmap holds undefined pixels, so it must be cleared before the strokes go on.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::white);
    if (zoom) {
        painter.drawEllipse(4, 4, 16, 16);
        painter.drawLine(18, 18, 28, 28);
        painter.drawLine(8, 12, 16, 12);
        painter.drawLine(12, 8, 12, 16);
    } else {
        painter.drawRoundedRect(8, 14, 16, 14, 4, 4);
        for (int finger = 0; finger < 4; ++finger)
            painter.drawRoundedRect(8 + finger * 4, 4 + (finger % 3), 4, 12, 2, 2);
    }
    painter.end();
    // The hot spot (12, 12) is the centre of the magnifier's lens, a 16 pixel circle starting at
    // (4, 4), and the crossing of its plus sign.
    return QCursor(picture, 12, 12);
}

QCursor CursorOf(TDragMode mode) {
    // Built at the first call and not at program start, because a QPixmap needs the application
    // object to exist.
    static const QCursor pan = PaintedCursor(false), zoom = PaintedCursor(true);
    switch (mode) {
    case TDragMode::Pan: return pan;
    case TDragMode::Zoom: return zoom;
    case TDragMode::Move: return Qt::SizeAllCursor;
    case TDragMode::ResizeTopLeft:
    case TDragMode::ResizeBottomRight: return Qt::SizeFDiagCursor;
    case TDragMode::RubberBand: return Qt::CrossCursor;
    case TDragMode::NotAllowed: return Qt::ForbiddenCursor;
    default: return Qt::ArrowCursor;
    }
}

// Keeps the inner window's container at the host's size, less the status bar. It goes with the
// container, which goes with the view: a host that outlives the view resizes nothing.
class THostWatch : public QObject {
public:
    // The container is the parent, so it deletes this object, and Qt drops an event filter whose
    // object is destroyed. The engine is held by reference and must live as long as the container
    // does.
    THostWatch(T2DViewEngine& engine, QWidget* host, QWidget* container) : QObject(container), Engine_(engine) {
        host->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The host already has its new size when this event arrives, so Resize can read it from
        // the widget.
        if (event->type() == QEvent::Resize) Engine_.RunInput([this] { Engine_.Resize(); });
        return QObject::eventFilter(watched, event);
    }

private:
    T2DViewEngine& Engine_;
};

std::string Fixed2(double value) { return FormatFixed(value, 2); }

// Counts deliveries, not acts: as a filter on the application it sees one press again for each
// object Qt passes it to. A caller can rely on the count having changed, not on the amount.
class TActivityCounter : public QObject {
public:
    std::uint64_t Count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::Drop:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Close:
        // Sent when a socket notifier fires, which is how outside input shows up here without any
        // user action.
        case QEvent::SockAct:
            ++Count;
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

std::uint64_t UserActivityCount() {
    // The filter is installed once, at the first call. If there is no application object by then,
    // nothing is installed and the count stays at 0.
    static TActivityCounter* counter = [] {
        auto* watcher = new TActivityCounter;
        if (QCoreApplication* application = QCoreApplication::instance()) {
            watcher->setParent(application);
            application->installEventFilter(watcher);
        }
        return watcher;
    }();
    return counter->Count;
}

T2DViewWindow::T2DViewWindow(T2DViewEngine& engine) : Engine_(engine) {
    // Has to be settled before the native window is created, since the surface type is chosen at
    // that point.
    setSurfaceType(QSurface::OpenGLSurface);
    setTitle(QStringLiteral("inner2DClientWindow"));
    // A resting cursor produces no move events, so the timer reads its global position and makes
    // one. There is no event to take the state from: the left button is reported as held, Shift
    // and Ctrl as up.
    QObject::connect(&DragTimer_, &QTimer::timeout, this, [this] {
        const QPoint p = mapFromGlobal(QCursor::pos());
        Engine_.RunInput([&] { Engine_.MouseMove(p.x(), p.y(), kLeftButton); });
    });
}

void T2DViewWindow::StartDragTimer(int interval) {
    // Starting a running QTimer begins its wait anew, so calls every 20 ms with an interval of 50
    // would keep it from firing. A different interval therefore takes effect only after
    // StopDragTimer.
    if (!DragTimer_.isActive()) DragTimer_.start(interval);
}

void T2DViewWindow::StopDragTimer() { DragTimer_.stop(); }

QWidget* T2DViewWindow::Embed(T2DViewWindow* window, QWidget* host) {
    QWidget* container = QWidget::createWindowContainer(window, host);
    container->setAcceptDrops(true);
    container->setFocusPolicy(Qt::StrongFocus);
    // A placeholder size; Resize gives the container its real one.
    container->setGeometry(0, 0, 1, 1);
    new THostWatch(window->Engine_, host, container);
    return container;
}

// Event code may close the view: the view and this window go once the event is handled.
bool T2DViewWindow::event(QEvent* event) {
    // The result sits in a local, so that nothing after RunInput has to touch a member of a window
    // that may be gone.
    bool handled = false;
    Engine_.RunInput([&] { handled = Dispatch(event); });
    return handled;
}

bool T2DViewWindow::Dispatch(QEvent* event) {
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Enter and move events both derive from QDropEvent, so one cast serves the two.
        auto* drag = static_cast<QDropEvent*>(event);
        if (DroppedAtom(drag->mimeData()) != nullptr) drag->acceptProposedAction();
        else drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        // A drop without an atom of this process is consumed but not accepted.
        if (TAtom* atom = DroppedAtom(drop->mimeData())) {
            drop->acceptProposedAction();
            Engine_.Drop(atom, int(drop->position().x()), int(drop->position().y()));
        }
        return true;
    }
    case QEvent::Resize: Engine_.Resize(); break;
    default: break;
    }
    // The base class calls the mouse, key, wheel, focus and expose handlers from here, so they
    // already run inside RunInput and call the engine directly. Resize falls through to it as
    // well.
    return QWindow::event(event);
}

void T2DViewWindow::exposeEvent(QExposeEvent*) {
    // An expose event also comes when the window becomes hidden, when there is nothing to draw on.
    if (isExposed()) Engine_.Paint();
}

void T2DViewWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton && event->button() != Qt::MiddleButton)
        return;
    const QPoint p = event->position().toPoint();
    // The mask holds all buttons now down, including the one just pressed; the last argument tells
    // whether this press was the right one.
    Engine_.MouseDown(p.x(), p.y(), StateOf(event->modifiers(), event->buttons()), event->button() == Qt::RightButton);
    UpdateCursor();
}

void T2DViewWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const QPoint global = event->globalPosition().toPoint();
    Engine_.MouseMove(p.x(), p.y(), StateOf(event->modifiers(), event->buttons()));
    // The mode is asked for after MouseMove, which may have changed it. WrapCursor compares with
    // the previous position, so it must run before LastGlobal_ is replaced.
    if (Engine_.DragMode() == TDragMode::Pan || Engine_.DragMode() == TDragMode::Zoom) WrapCursor(global);
    LastGlobal_ = global;
    UpdateCursor();
}

// In pan and zoom drags a cursor that comes within 10 pixels of a screen edge while moving towards
// it goes over to the opposite edge, so that the drag can go on.
void T2DViewWindow::WrapCursor(const QPoint& global) {
    if (screen() == nullptr) return;
    constexpr int kMargin = 10;
    const QRect area = screen()->geometry();
    QPoint wrapped = global;
    // The target lies one pixel outside the opposite margin, so that the jump does not set off
    // another. On a screen with x from 0 to 1919, a cursor at 8 moving left goes to 1908, while
    // the right margin begins at 1909. The axes are tested separately, so a corner can wrap both.
    if (global.x() <= area.left() + kMargin && global.x() < LastGlobal_.x()) wrapped.setX(area.right() - kMargin - 1);
    if (global.x() >= area.right() - kMargin && global.x() > LastGlobal_.x()) wrapped.setX(area.left() + kMargin + 1);
    if (global.y() <= area.top() + kMargin && global.y() < LastGlobal_.y()) wrapped.setY(area.bottom() - kMargin - 1);
    if (global.y() >= area.bottom() - kMargin && global.y() > LastGlobal_.y()) wrapped.setY(area.top() + kMargin + 1);
    if (wrapped == global) return;
    QCursor::setPos(screen(), wrapped);
    const QPoint local = mapFromGlobal(wrapped);
    // The jump is reported through its own call, in window coordinates, and not as a mouse move.
    Engine_.CursorMovedTo(local.x(), local.y());
    LastGlobal_ = wrapped;
}

// Every click gives the keyboard to the view and activates its window. At the release, since a
// window manager focuses the host's top-level window on the press, after the view has seen it.
void T2DViewWindow::mouseReleaseEvent(QMouseEvent* event) {
    GiveKeyboardTo(*this);
    const QPoint p = event->position().toPoint();
    // At a release Qt has already taken the button out of buttons(), so the mask lists those still
    // held.
    Engine_.MouseUp(p.x(), p.y(), StateOf(event->modifiers(), event->buttons()));
    UpdateCursor();
}

void T2DViewWindow::mouseDoubleClickEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        Engine_.DoubleClick(p.x(), p.y(), StateOf(event->modifiers(), event->buttons()));
}

// The vertical angle goes on in Qt's unit, eighths of a degree, where a common wheel notch is 120.
// Sideways scrolling is left out.
void T2DViewWindow::wheelEvent(QWheelEvent* event) { Engine_.Wheel(event->angleDelta().y()); }

void T2DViewWindow::keyPressEvent(QKeyEvent* event) {
    int key = VirtualKeyOfQtKey(event->key());
    // The keypad's plus and minus are the numeric keys of their own; a plus typed on the main
    // keyboard is the key that types it ("=" with Shift on a US keyboard).
    const bool keypad = event->modifiers() & Qt::KeypadModifier;
    if (event->key() == Qt::Key_Plus) key = keypad ? 0x6B : 0xBB;
    if (keypad && event->key() == Qt::Key_Minus) key = 0x6D;
    // Qt may merge repeats into one event, so a repeat passes its count, at least 1, and a first
    // press passes 1. A key event carries no mouse buttons, hence the empty set.
    Engine_.KeyDown(key, event->isAutoRepeat() ? std::max(1, event->count()) : 1, StateOf(event->modifiers(), {}));
    UpdateCursor();
}

void T2DViewWindow::focusInEvent(QFocusEvent*) { Engine_.SetFocused(true); }
void T2DViewWindow::focusOutEvent(QFocusEvent*) { Engine_.SetFocused(false); }

void T2DViewWindow::UpdateCursor() { setCursor(CursorOf(Engine_.DragMode())); }

// --- Host, status bar ---

QWidget* T2DViewEngine::ParentWindow() const {
    // May be null, which the callers test for before they lay anything out.
    return FullScreen_ ? FullScreenWindow_.data() : Host_.data();
}

void T2DViewEngine::Resize() {
    FrameWanted_ = true;
    if (QWidget* parent = ParentWindow(); Container_ && parent) {
        // With a parent 600 high and a bar that wants 22, the bar starts at y = 578 and the
        // container gets the 578 pixels above it. A parent lower than its bar still leaves the
        // container 1 pixel.
        int height = parent->height();
        if (StatusBar_) {
            StatusBar_->setGeometry(0, parent->height() - StatusBar_->sizeHint().height(), parent->width(),
                                    StatusBar_->sizeHint().height());
            height -= StatusBar_->height();
        }
        Container_->setGeometry(0, 0, parent->width(), std::max(height, 1));
        // The container passes its size on to the window only from the event loop; the screen
        // takes it now, so that a script drawing the view before then draws at the right size.
        if (Window_) Window_->resize(Container_->size());
    }
    if (IsOpen() && Window_ && !Screen_->Offscreen()) {
        // Qt sizes are device independent while OpenGL counts real pixels: 800 x 600 at a ratio of
        // 1.5 becomes 1200 x 900. An offscreen screen keeps its own size and does not get here.
        const qreal ratio = Window_->devicePixelRatio();
        Screen_->SetSize(static_cast<std::uint16_t>(std::max(1, int(Window_->width() * ratio))),
                         static_cast<std::uint16_t>(std::max(1, int(Window_->height() * ratio))));
        UpdateFontMetrics();
        if (Window_->isExposed()) Paint();
    }
}

// The bar is made anew even if one was showing, so it lands in the parent of the moment, host or
// full-screen window. It must exist before the layout is set, which hands it its panels; Resize
// comes last to give or take back its height.
void T2DViewEngine::ShowStatusBar(bool show) {
    delete StatusBar_;
    if (show && ParentWindow()) {
        StatusBar_ = new TViewStatusBar(ParentWindow());
        SetStatusBarLayout(StatusBarLayoutText());
        StatusBar_->show();
    }
    StatusBarShown_ = show;
    UpdateStatusBar();
    Resize();
}

void T2DViewEngine::SetStatusBarLayout(const std::string& text) {
    StoreStatusBarLayout(k2DStatusCodes, text);
    // Sized after the new layout is stored, to keep one text per panel.
    StatusTexts_.assign(StatusBarPanels().size(), {});
    if (StatusBar_) StatusBar_->SetPanels(StatusPanelEdges(StatusBarPanels()));
}

void T2DViewEngine::UpdateStatusBar() {
    const auto& panels = StatusBarPanels();
    StatusTexts_.assign(panels.size(), {});
    if (!IsOpen()) return;
    float wx = 0, wy = 0;
    PixelToModel(MouseX_, MouseY_, wx, wy);
    // Without a simulator the atoms' places are taken at time 0.
    const double now = gSimulator != nullptr ? gSimulator->Time : 0;
    for (std::size_t i = 0; i < panels.size(); ++i) {
        std::string text;
        bool cleared = false;
        for (const TStatusItem& item : panels[i]) {
            if (item.Kind == TStatusItem::Literal) {
                text += item.Text;
                continue;
            }
            const std::string code = k2DStatusCodes[item.CodeIndex];
            // Guards the branches below that read the current atom. A new code that uses it must
            // begin with 'a' too, or it would go through a null pointer.
            const bool atomCode = code[0] == 'a';
            if (atomCode && CurrentAtom_ == nullptr) {
                // One atom code without a current atom blanks its whole panel, so that a literal
                // such as a caption does not stand there alone.
                cleared = true;
                continue;
            }
            const TAtom* a = CurrentAtom_;
            if (code == "mx") text += std::to_string(ScreenMouse_.x());
            else if (code == "my") text += std::to_string(ScreenMouse_.y());
            else if (code == "wx") text += Fixed2(wx);
            else if (code == "wy") text += Fixed2(wy);
            else if (code == "sc") text += Fixed2(GetScale());
            else if (code == "an") text += a->Name;
            else if (code == "ax") text += Fixed2(TAtomHandler::LocationAt(*a, now).X);
            else if (code == "ay") text += Fixed2(TAtomHandler::LocationAt(*a, now).Y);
            else if (code == "az") text += Fixed2(TAtomHandler::LocationAt(*a, now).Z);
            else if (code == "ai") text += std::to_string(a->ID);
            else if (code == "aw") text += Fixed2(a->Size.X);
            else if (code == "ah") text += Fixed2(a->Size.Y);
            else if (code == "ad") text += Fixed2(a->Size.Z);
            else if (code == "ar") text += Fixed2(RankOf(a));
            else if (code == "al") {
                // An atom whose layer is not found adds nothing, but the rest of the panel stays.
                if (const TLayer* layer = Views().Layers().FindLayer(a->Layer)) text += layer->Name;
            }
        }
        StatusTexts_[i] = cleared ? std::string() : text;
    }
    if (StatusBar_) StatusBar_->SetTexts(StatusTexts_);
}

} // namespace kq

/*
 * Turns the Qt events of the inner window into calls on its 3D view and shows the last picture the
 * screen delivered. Pictures come in through the presenter that the constructor enters under the
 * window's handle; Present stores a copy and asks for a repaint. Every handler looks the view up
 * afresh and skips the call when there is none. Held keys are updated before the view is told, so
 * it can already query them during the call.
 */
#include "views/3d/window_3d.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "platform/key_codes.h"
#include "views/3d/view_3d.h"
#include "views/3d/window_presenter.h"

namespace kq {

TWindowObjects& InnerWindows3D() {
    static TWindowObjects table;
    return table;
}

TWindowObjects& FullScreenWindows3D() {
    static TWindowObjects table;
    return table;
}

TWindowHandle HandleOf(const QWidget* window) {
    return reinterpret_cast<TWindowHandle>(window);
}

T3DInnerWindow::T3DInnerWindow(QWidget* parent) : QWidget(parent) {
    setObjectName("inner3DClientWindow");
    setWindowTitle("inner3DClientWindow");
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setGeometry(0, 0, 1, 1);
    // The presenter captures this, so the destructor has to remove it before the handle, which is
    // the window's address, becomes invalid.
    SetWindowPresenter(HandleOf(this), [this](const TBitmap& picture) { Present(picture); });
    if (parent) parent->installEventFilter(this);
}

T3DInnerWindow::~T3DInnerWindow() {
    SetWindowPresenter(HandleOf(this), nullptr);
}

T3DView* T3DInnerWindow::View() const {
    return dynamic_cast<T3DView*>(InnerWindows3D().FindEngine(HandleOf(this)));
}

void T3DInnerWindow::Present(const TBitmap& picture) {
    // A QImage built on foreign pixels does not own them, hence the copy. Rows are packed without
    // padding, so the stride is given: 5 pixels take 15 bytes, not the 16 of QImage's default
    // alignment.
    Picture_ =
        QImage(picture.Pixels.data(), picture.Width, picture.Height, picture.Width * 3, QImage::Format_RGB888)
            .copy();
    update();
}

void T3DInnerWindow::paintEvent(QPaintEvent*) {
    T3DView* view = View();
    // Before the first picture the view is asked to draw; a picture presented during that call is
    // already used below.
    if (Picture_.isNull() && view && view->IsOpen()) view->Paint();
    QPainter painter(this);
    if (Picture_.isNull())
        painter.fillRect(rect(), Qt::white);
    else
        painter.drawImage(0, 0, Picture_);
}

void T3DInnerWindow::resizeEvent(QResizeEvent*) {
    if (T3DView* view = View(); view && view->IsOpen() && view->Screen3D()) {
        view->Screen3D()->SetSize(static_cast<std::uint16_t>(width()), static_cast<std::uint16_t>(height()));
        view->Paint();
    }
}

// The parent window's size decides the inner window's.
bool T3DInnerWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == parentWidget())
        if (T3DView* view = View()) view->Resize();
    return QWidget::eventFilter(watched, event);
}

void T3DInnerWindow::keyPressEvent(QKeyEvent* event) {
    const int key = VirtualKeyOfQtKey(event->key());
    HeldKeys_.insert(key);
    if (T3DView* view = View()) view->KeyDown(key);
}

void T3DInnerWindow::keyReleaseEvent(QKeyEvent* event) {
    // Auto-repeat can send releases while the key is still down; counting them would make a held
    // key flicker.
    if (event->isAutoRepeat()) return;
    HeldKeys_.erase(VirtualKeyOfQtKey(event->key()));
    if (T3DView* view = View()) view->KeyUp();
}

// The left and right buttons steer the view; the middle one is left to the windows around it.
void T3DInnerWindow::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return QWidget::mousePressEvent(event);
    if (T3DView* view = View())
        view->MouseDown(event->buttons() & Qt::LeftButton, event->buttons() & Qt::RightButton,
                        event->globalPosition().toPoint());
}

void T3DInnerWindow::mouseMoveEvent(QMouseEvent* event) {
    if (T3DView* view = View()) view->MouseMove(event->globalPosition().toPoint());
}

void T3DInnerWindow::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton && event->button() != Qt::RightButton) return;
    if (T3DView* view = View()) view->MouseUp();
}

void T3DInnerWindow::focusInEvent(QFocusEvent*) {
    if (T3DView* view = View()) view->FocusChanged(true);
}

void T3DInnerWindow::focusOutEvent(QFocusEvent*) {
    // After the focus is lost, releases go to another window, so keys left in the set would appear
    // held forever.
    HeldKeys_.clear();
    if (T3DView* view = View()) view->FocusChanged(false);
}

} // namespace kq

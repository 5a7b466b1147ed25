/*
 * Sends a press on the bar's handle, two moves with the button held and a release straight to the
 * bar, so that Qt's own tool bar code handles them as a drag.
 */
#pragma once
// A tool bar dragged by its handle off its window, as a user floats it.

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionToolBar>
#include <QToolBar>

namespace kq {

inline void FloatToolBar(QToolBar& bar) {
    QStyleOptionToolBar option;
    option.initFrom(&bar);
    option.features = QStyleOptionToolBar::Movable;
    option.toolBarArea = Qt::TopToolBarArea;
    option.state |= QStyle::State_Horizontal;
    // The style places the handle from the option alone, so the option must say movable and
    // horizontal before this call.
    const QPoint handle = bar.style()->subElementRect(QStyle::SE_ToolBarHandle, &option, &bar).center();
    auto send = [&bar](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        QMouseEvent event(type, QPointF(at), QPointF(bar.mapToGlobal(at)), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(&bar, &event);
    };
    send(QEvent::MouseButtonPress, handle, Qt::LeftButton);
    send(QEvent::MouseMove, handle + QPoint(20, 200), Qt::LeftButton);
    send(QEvent::MouseMove, handle + QPoint(40, 400), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, handle + QPoint(40, 400), Qt::NoButton);
    // Events posted during the drag are handled before the caller looks at the bar.
    QApplication::processEvents();
}

} // namespace kq

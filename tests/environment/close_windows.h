#pragma once
// Ends a test's windows: those that delete themselves on close (the memory monitor) are closed and
// freed, the others hidden.

#include <QApplication>
#include <QWidget>

namespace kq {

inline void CloseTopLevelWindows() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->testAttribute(Qt::WA_DeleteOnClose))
            window->close();
        else
            window->hide();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kq

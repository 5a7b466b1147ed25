/*
 * Queues a callable for the application object's thread, so the caller never waits for it, not
 * even on that thread.
 */
#include "links/opc/main_thread.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kq::links::opc {

void PostToMainThread(std::function<void()> work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) return;
    QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

} // namespace kq::links::opc

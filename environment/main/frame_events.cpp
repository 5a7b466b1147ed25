/*
 * Dispatches pending events first, so that deletions requested by their handlers follow at once.
 */
#include "environment/main/frame_events.h"

#include <QCoreApplication>
#include <QEvent>

namespace kq {

void ProcessFrameEvents() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kq

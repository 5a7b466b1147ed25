// The frame loop runs inside Qt's event loop and never returns to it: what is given up with
// deleteLater meanwhile goes at the next frame all the same.

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include "environment/main/frame_events.h"

namespace kq {
namespace {

TEST(FrameEvents, ObjectsGivenUpGoAtTheNextFrame) {
    QPointer<QObject> givenUp = new QObject;
    bool gone = false;
    QEventLoop loop;
    // Inside a timer's call, as the frame loop runs.
    QTimer::singleShot(0, &loop, [&] {
        givenUp->deleteLater();
        ProcessFrameEvents();
        gone = givenUp.isNull();
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(gone);
    delete givenUp.data();
}

} // namespace
} // namespace kq

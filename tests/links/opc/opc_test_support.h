#pragma once
// Waiting for the server's callbacks: the event loop runs until a condition holds, at most five
// seconds. And the message of an expected exception.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>
#include <string>

namespace kq::links::opc {

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Runs the event loop until every callback posted so far has been delivered.
inline void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// The message of the exception of class E that Action raises, "" when it raises none.
template <typename E, typename F>
std::string Raised(F action) {
    try {
        action();
    } catch (const E& error) {
        return error.what();
    }
    return "";
}

} // namespace kq::links::opc

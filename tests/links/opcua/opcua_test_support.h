#pragma once
// What the OPC UA tests share: waiting for an event with the event loop running.

#include <QCoreApplication>

#include <chrono>
#include <functional>
#include <thread>

namespace kq::links::opc {

// Runs the event loop until Done holds, for at most ten seconds.
inline bool WaitFor(const std::function<bool()>& done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace kq::links::opc

#pragma once
// What the OPC UA tests share: waiting for an event with the event loop running, pictures of
// windows, the renewals of a channel's token, and listening sockets for peers of the tests' own.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <thread>

#include "links/opc/ua/ua_client.h"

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

// Waits for two renewals of the client's token, each followed by a request that must work.
inline void ExpectTwoRenewals(ua::TUAClient& client, const std::function<bool()>& request) {
    std::uint32_t token = client.ChannelToken();
    for (int renewal = 0; renewal < 2; ++renewal) {
        SCOPED_TRACE(renewal);
        ASSERT_TRUE(WaitFor([&] { return client.ChannelToken() != token; }));
        token = client.ChannelToken();
        EXPECT_TRUE(request());
    }
}

// A socket listening on a free port of 127.0.0.1, which goes to Port.
inline int ListenOnLoopback(int& port) {
    const int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener, 4);
    socklen_t size = sizeof address;
    getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
    port = ntohs(address.sin_port);
    return listener;
}

// Saves a picture of Window as the platform shows it: on an X server the screen's pixels where the
// window stands, off screen the window's own drawing.
inline void SaveWindowShot(QWidget& window, const QString& path) {
    // On an X server the screen shows the last change once it is painted and the server has taken it.
    window.repaint();
    QGuiApplication::sync();
    const QPixmap shot = QGuiApplication::platformName() == "offscreen"
                             ? window.grab()
                             : window.screen()->grabWindow(0, window.x(), window.y(), window.width(), window.height());
    shot.save(path);
}

} // namespace kq::links::opc

#pragma once
// What the OPC UA tests share: waiting for an event with the event loop running, the endpoints of
// the fixture's test server (its ports, as it wrote them into its state folder), test servers of a
// test's own, started, stopped and started again through peer.sh, pictures of windows, the renewals
// of a channel's token, and listening sockets for peers of the tests' own.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScreen>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "links/opc/ua/ua_client.h"

namespace kq::links::opc {

// Runs the event loop until Done holds, for at most TimeoutMs (ten seconds unless given).
inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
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

// Port Index (0: the endpoint's, 1: the endpoint that takes passwords in the clear) of the test
// server whose state folder is State; 0 when it wrote none.
inline int PeerPort(const std::string& state, int index = 0) {
    std::ifstream file(state + "/ports");
    int port = 0;
    for (int i = 0; i <= index && file >> port; ++i) {
    }
    return file ? port : 0;
}

inline std::string PeerEndpoint(const std::string& state, int index = 0) {
    return "opc.tcp://127.0.0.1:" + std::to_string(PeerPort(state, index));
}

// The endpoints of the fixture's server.
inline std::string TestEndpoint() {
    return PeerEndpoint(KQ_OPCUA_STATE_DIR);
}
inline std::string PlainPasswordEndpoint() {
    return PeerEndpoint(KQ_OPCUA_STATE_DIR, 1);
}

// A test server of a test's own, in a state folder named after it; stopped when it goes.
class TOwnPeer {
public:
    explicit TOwnPeer(const std::string& name) : State_(std::string(KQ_OPCUA_STATE_DIR) + "-" + name) {}
    ~TOwnPeer() { Stop(); }
    // At a free port, or at the port it had before (started again).
    bool Start() {
        const std::string port = Port_ != 0 ? " " + std::to_string(Port_) : "";
        if (Run("start " KQ_OPCUA_SERVER_DIR "/server.js " + State_ + port) != 0) return false;
        Port_ = PeerPort(State_);
        return Port_ != 0;
    }
    // An orderly shutdown (SIGTERM), as a service manager stops a server.
    bool Stop() { return Run("stop " + State_) == 0; }
    // At once (SIGKILL), as a crash ends it.
    bool Kill() { return Run("kill " + State_) == 0; }
    std::string Endpoint() const { return "opc.tcp://127.0.0.1:" + std::to_string(Port_); }

private:
    static int Run(const std::string& arguments) {
        return std::system(("sh " KQ_OPCUA_SERVER_DIR "/../peer.sh " + arguments).c_str());
    }
    std::string State_;
    int Port_ = 0;
};

// What the program wrote on standard output (its traces, without a display) and standard error when
// it ran the script file Script, with its settings and data in the folders "config" and "data" of
// Folder; the run is expected to end in time with status 0.
struct TProgramRun {
    std::string Output, Errors;
};

inline TProgramRun RunProgram(const QString& folder, const std::string& script) {
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"}) environment.remove(name);
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", folder + "/config");
    environment.insert("XDG_DATA_HOME", folder + "/data");
    program.setProcessEnvironment(environment);
    program.start(KQ_PROGRAM, {QString::fromStdString(script)});
    EXPECT_TRUE(program.waitForFinished(60000)) << "the program did not end";
    const TProgramRun run{program.readAllStandardOutput().toStdString(), program.readAllStandardError().toStdString()};
    EXPECT_EQ(program.exitCode(), 0) << run.Errors;
    return run;
}

} // namespace kq::links::opc

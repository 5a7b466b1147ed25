// The program itself, without a display, on a port that the settings' port table names: a script
// sets the line, listens, writes, and the listen script receives what the peer answered.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

#include <poll.h>
#include <unistd.h>

#include <fstream>

#include "links/serial/port_devices.h"
#include "platform/qsettings_store.h"
#include "tests/links/serial/pty_peer.h"

namespace kq::links {

namespace {

constexpr const char* kScript = R"(CommOpen(5);
Trace(Concat([settings ], String(CommSettings(5, 19200, 8, 2, 0), 0, 0)));
CommStartListen(5, 10, [Do(Trace(Concat([received ], CommResult(5))), Exit)]);
Trace(Concat([written ], String(CommWrite(5, [ping]), 0, 0)));
)";

// Answers "ping" with "pong" in one write until the program ends; false when it does not in time.
bool AnswerUntilFinished(TPtyPeer& peer, QProcess& program) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string heard;
    while (!program.waitForFinished(10)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        pollfd ready{peer.Master(), POLLIN, 0};
        char buffer[64];
        if (::poll(&ready, 1, 0) <= 0) continue;
        const ssize_t got = ::read(peer.Master(), buffer, sizeof buffer);
        if (got > 0) heard.append(buffer, static_cast<std::size_t>(got));
        if (heard == "ping") peer.Send("pong");
    }
    return true;
}

TEST(KqSerialRunTest, AScriptTalksToThePeerOnThePortItsSettingsName) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    TPtyPeer peer;
    {
        TQSettingsStore settings(folder.filePath("config/Brelmont Korvantile Velastro/Korvantile Velastro 6.0.ini"));
        SetPortDevice(settings, 5, peer.SlavePath());
        ASSERT_TRUE(settings.Sync());
    }
    const QString script = folder.filePath("serial.app");
    std::ofstream(script.toStdString()) << kScript;

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", folder.filePath("config"));
    program.setProcessEnvironment(environment);
    program.start(KQ_PROGRAM, {script});
    ASSERT_TRUE(program.waitForStarted());
    if (!AnswerUntilFinished(peer, program)) {
        program.kill();
        program.waitForFinished();
        FAIL() << "the program did not end";
    }

    const std::string output = program.readAllStandardOutput().toStdString();
    EXPECT_EQ(output, "settings 1\nwritten 1\nreceived pong\n") << program.readAllStandardError().toStdString();
    const termios line = peer.SlaveAttributes();
    EXPECT_EQ(cfgetospeed(&line), B19200);
    EXPECT_NE(line.c_cflag & CSTOPB, 0u);
}

} // namespace

} // namespace kq::links

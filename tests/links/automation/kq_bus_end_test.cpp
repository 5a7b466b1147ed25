// A kq that the bus started ends, as an Exit ends it, when its bus goes away: the test runs a bus of
// its own, lets it start kq and ends the bus.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>

#include "automation_test_support.h"

namespace kq::links::test {
namespace {

constexpr int kWaitMs = 30000;

// True once process Pid has ended (a zombie has ended too, whoever reaps it).
bool Ended(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return true;
    const std::string::size_type name = text.rfind(')');
    return name != std::string::npos && text.compare(name + 2, 1, "Z") == 0;
}

bool WaitUntilEnded(qint64 pid) {
    const QDeadlineTimer deadline(kWaitMs);
    while (!Ended(pid)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

TEST(KQBusEndTest, AKQThatTheBusStartedEndsWithItsBus) {
    TOwnBus bus(QStringLiteral(KQ_LOST_BUS_DIR));
    const QDBusConnection connection = bus.Connect();
    ASSERT_TRUE(connection.isConnected()) << connection.lastError().message().toStdString();
    const QDBusMessage reply = CallKQ(connection, "RunQ7Script", {QStringLiteral("1 + 2")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    const qint64 kq = connection.interface()->servicePid(QStringLiteral("KQ.KQApp")).value();
    ASSERT_GT(kq, 0);

    bus.End();
    if (!WaitUntilEnded(kq)) {
        kill(static_cast<pid_t>(kq), SIGKILL);
        FAIL() << "kq ran on without its bus";
    }
    // An Exit frees what kq holds: the sanitizers found nothing.
    const std::string output = ReadFile(bus.Output().toStdString());
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
}

} // namespace
} // namespace kq::links::test

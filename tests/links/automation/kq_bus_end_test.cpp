// A kq that the bus started ends, as an Exit ends it, when its bus goes away: the test runs a bus of
// its own, lets it start kq and ends the bus.

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <string>

#include "automation_test_support.h"

namespace kq::links::test {
namespace {

const QString kBusFolder = QStringLiteral(KQ_LOST_BUS_DIR);
const QString kAddress = QStringLiteral("unix:path=") + kBusFolder + QStringLiteral("/bus.sock");
const QString kConnection = QStringLiteral("bus that ends");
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

// A dbus-daemon of the test's own that starts kq from its activation file; what kq writes goes with
// the bus's own output into output.txt. It is ended when the test ends, if the test has not.
class TOwnBus {
public:
    TOwnBus() {
        QFile::remove(kBusFolder + QStringLiteral("/bus.sock"));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), kAddress);
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), kBusFolder + QStringLiteral("/runtime"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), kBusFolder + QStringLiteral("/config"));
        Daemon_.setProcessEnvironment(environment);
        Daemon_.setProcessChannelMode(QProcess::MergedChannels);
        Daemon_.setStandardOutputFile(Output());
        const QString config = QStringLiteral("--config-file=") + kBusFolder + QStringLiteral("/bus.conf");
        Daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), config});
    }
    ~TOwnBus() {
        QDBusConnection::disconnectFromBus(kConnection);
        End();
    }
    TOwnBus(const TOwnBus&) = delete;
    TOwnBus& operator=(const TOwnBus&) = delete;

    // A connection to the bus once it answers; not connected when it does not within the wait.
    QDBusConnection Connect() {
        const QDeadlineTimer deadline(kWaitMs);
        while (!deadline.hasExpired() && Daemon_.state() != QProcess::NotRunning) {
            QDBusConnection bus = QDBusConnection::connectToBus(kAddress, kConnection);
            if (bus.isConnected()) return bus;
            QDBusConnection::disconnectFromBus(kConnection);
            QThread::msleep(50);
        }
        return QDBusConnection::connectToBus(kAddress, kConnection);
    }
    void End() {
        if (Daemon_.state() == QProcess::NotRunning) return;
        Daemon_.terminate();
        if (!Daemon_.waitForFinished(kWaitMs)) Daemon_.kill();
        Daemon_.waitForFinished(kWaitMs);
    }
    static QString Output() { return kBusFolder + QStringLiteral("/output.txt"); }

private:
    QProcess Daemon_;
};

TEST(KQBusEndTest, AKQThatTheBusStartedEndsWithItsBus) {
    TOwnBus bus;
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
    const std::string output = ReadFile(TOwnBus::Output().toStdString());
    EXPECT_EQ(output.find("Sanitizer"), std::string::npos) << output;
}

} // namespace
} // namespace kq::links::test

/*
 * Gives the automation tests their bus, their calls and their clean-up, and runs them. A session
 * test begins only once the bus name is free; a CallKQ then makes the bus start kq, ReplyValue
 * unpacks the answer, and TearDown sends Exit and waits for the name to go. TOwnBus only launches
 * its daemon when constructed, so Connect has to come before any call on that bus.
 */
#include "automation_test_support.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QThread>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace kq::links::test {

namespace {

const QString kBusName = QStringLiteral("KQ.KQApp");
constexpr int kCallTimeoutMs = 60000;
constexpr int kEndTimeoutMs = 30000;

} // namespace

bool WaitUntilNoKQ(const QDBusConnection& bus) {
    const QDeadlineTimer deadline(kEndTimeoutMs);
    // This watches the name on the bus, not the process: a kq that has given up the name may still
    // be ending.
    while (bus.interface()->isServiceRegistered(kBusName).value()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

QDBusMessage CallKQ(const QDBusConnection& bus, const char* member, const QVariantList& arguments) {
    QDBusMessage call = QDBusMessage::createMethodCall(kBusName, QStringLiteral("/KQApp"),
                                                       QStringLiteral("KQ.IKQApp"), QLatin1String(member));
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, kCallTimeoutMs);
}

QVariant ReplyValue(const QDBusMessage& reply) {
    if (reply.arguments().isEmpty()) return {};
    // The value comes last whether the reply is "sv", as from RunQ7Script, or "v", as from
    // OpenModel.
    QVariant value = reply.arguments().constLast().value<QDBusVariant>().variant();
    // An array arrives still marshalled.
    if (value.canConvert<QDBusArgument>()) return qdbus_cast<QVariantList>(value.value<QDBusArgument>());
    return value;
}

bool IsEmptyValue(const QVariant& value) {
    // The type is tested first because an invalid QVariant also turns into an empty list.
    return value.typeId() == QMetaType::QVariantList && value.toList().isEmpty();
}

std::string TestFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::filesystem::path folder =
        std::filesystem::current_path() / "automation_files" / (std::string(info->test_suite_name()) + "." + info->name());
    // A second call within one test deletes the files written since the first.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadFile(const std::string& path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Qt keeps connections by name for the whole process, so the folder in the name keeps two buses
// apart.
TOwnBus::TOwnBus(const QString& folder) : Folder_(folder), Connection_(QStringLiteral("own bus ") + folder) {
    QFile::remove(Folder_ + QStringLiteral("/bus.sock"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), Address());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), Folder_ + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), Folder_ + QStringLiteral("/config"));
    // Programs that the daemon starts inherit this environment, so a kq started there finds this
    // bus and needs no display.
    Daemon_.setProcessEnvironment(environment);
    Daemon_.setProcessChannelMode(QProcess::MergedChannels);
    Daemon_.setStandardOutputFile(Output());
    const QString config = QStringLiteral("--config-file=") + Folder_ + QStringLiteral("/bus.conf");
    // With --nofork the daemon stays the process that Daemon_ holds, which End needs to stop it.
    Daemon_.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--nofork"), config});
}

TOwnBus::~TOwnBus() {
    QDBusConnection::disconnectFromBus(Connection_);
    End();
}

QDBusConnection TOwnBus::Connect() {
    const QDeadlineTimer deadline(kEndTimeoutMs);
    while (!deadline.hasExpired() && Daemon_.state() != QProcess::NotRunning) {
        QDBusConnection bus = QDBusConnection::connectToBus(Address(), Connection_);
        if (bus.isConnected()) return bus;
        // The failed connection must give up its name, or the next connectToBus would hand it back
        // instead of trying again.
        QDBusConnection::disconnectFromBus(Connection_);
        QThread::msleep(50);
    }
    // The last try is returned even when it fails, so that the caller can print its lastError.
    return QDBusConnection::connectToBus(Address(), Connection_);
}

void TOwnBus::End() {
    // A second End, as from the destructor after a test's own, returns here.
    if (Daemon_.state() == QProcess::NotRunning) return;
    Daemon_.terminate();
    if (!Daemon_.waitForFinished(kEndTimeoutMs)) Daemon_.kill();
    Daemon_.waitForFinished(kEndTimeoutMs);
}

void TKQSessionTest::SetUp() {
    ASSERT_TRUE(Bus_.isConnected()) << "no private session bus: " << Bus_.lastError().message().toStdString();
    ASSERT_TRUE(WaitUntilNoKQ(Bus_)) << "a kq of an earlier test still runs";
}

void TKQSessionTest::TearDown() {
    // Without this check the call below would make the bus start a kq just to end it.
    if (!Bus_.interface()->isServiceRegistered(kBusName).value()) return;
    CallKQ(Bus_, "RunQ7Script", {QStringLiteral("Exit")});
    EXPECT_TRUE(WaitUntilNoKQ(Bus_)) << "kq did not end";
}

QDBusConnection TKQSessionTest::Client(const QString& name) {
    return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
}

} // namespace kq::links::test

// Tavroclient's window needs the application object of Qt Widgets.
// Listing the tests happens without the tests' environment: off screen in every case.
int main(int argc, char* argv[]) {
    // QApplication picks its platform when constructed, so the variable must be set before that.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

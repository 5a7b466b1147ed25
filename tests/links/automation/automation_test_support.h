#pragma once
// What the automation tests share: calls to the automation object on the private session bus, and
// the kq that the bus starts for them, ended again after each test.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcess>
#include <QString>
#include <QVariantList>

#include <gtest/gtest.h>

#include <string>

namespace kq::links::test {

// Waits, bounded, until no kq holds the bus name; false when one still does.
bool WaitUntilNoKQ(const QDBusConnection& bus);

// A call of Member of IKQApp at kq's bus name on Bus; the bus starts kq when none runs.
QDBusMessage CallKQ(const QDBusConnection& bus, const char* member, const QVariantList& arguments = {});

// The Value of a reply (the last argument), unpacked from its variant.
QVariant ReplyValue(const QDBusMessage& reply);
// A Value that is empty: an empty array of variants.
bool IsEmptyValue(const QVariant& value);

// The folder of this test's files, made empty.
std::string TestFolder();
void WriteFile(const std::string& path, const std::string& text);
std::string ReadFile(const std::string& path);

// A dbus-daemon of the test's own, configured by Folder/bus.conf; what the bus and what it starts
// write goes into Folder/output.txt. It is ended when the test ends, if the test has not.
class TOwnBus {
public:
    explicit TOwnBus(const QString& folder);
    ~TOwnBus();
    TOwnBus(const TOwnBus&) = delete;
    TOwnBus& operator=(const TOwnBus&) = delete;

    // A connection to the bus once it answers; not connected when it does not within the wait.
    QDBusConnection Connect();
    void End();
    QString Address() const { return QStringLiteral("unix:path=") + Folder_ + QStringLiteral("/bus.sock"); }
    QString Output() const { return Folder_ + QStringLiteral("/output.txt"); }

private:
    const QString Folder_;
    const QString Connection_;
    QProcess Daemon_;
};

// Each test starts with no kq on the bus and ends the one it started.
class TKQSessionTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The session bus through a connection of its own, as a separate client holds one.
    static QDBusConnection Client(const QString& name);

    QDBusConnection Bus_ = QDBusConnection::sessionBus();
};

} // namespace kq::links::test

#include "kq_tlb.h"

#include <QDBusConnectionInterface>

#include <atomic>

namespace KQ_TLB {

namespace {

const QString kBusName = QStringLiteral("KQ.KQApp");
const QString kObjectPath = QStringLiteral("/KQApp");

// An operation may wait as long as kq shows a message box that its script opened.
constexpr int kCallTimeoutMs = 5 * 60 * 1000;

// Starts kq on Bus when it does not run yet, and gives the object there.
std::unique_ptr<IKQApp> ObjectOn(const QDBusConnection& bus) {
    if (!bus.isConnected()) throw EOleError(bus.lastError().message().toStdString());
    // A kq that runs already is reached whether or not the bus could start one from an activation file.
    const QDBusReply<bool> running = bus.interface()->isServiceRegistered(kBusName);
    CheckReply(running);
    if (!running.value()) CheckReply(bus.interface()->startService(kBusName));
    auto object = std::make_unique<IKQApp>(kBusName, kObjectPath, bus);
    object->setTimeout(kCallTimeoutMs);
    return object;
}

} // namespace

std::unique_ptr<IKQApp> CoKQApp::Create() {
    return ObjectOn(QDBusConnection::sessionBus());
}

std::unique_ptr<IKQApp> CoKQApp::CreateRemote(const std::string& machine) {
    // Each connection needs a name of its own; a connection that fails is not kept.
    static std::atomic<int> count{0};
    const QString name = QStringLiteral("Tavroclient remote %1").arg(++count);
    const QDBusConnection bus = QDBusConnection::connectToBus(QString::fromStdString(machine), name);
    if (!bus.isConnected()) {
        const QString message = bus.lastError().message();
        QDBusConnection::disconnectFromBus(name);
        throw EOleError(message.isEmpty() ? "Cannot connect to " + machine : message.toStdString());
    }
    return ObjectOn(bus);
}

} // namespace KQ_TLB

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
    // The object is the one of the kq that owns the name now: once that kq has ended, another kq that
    // takes the name does not answer in its place.
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(kBusName);
    CheckReply(owner);
    auto object = std::make_unique<IKQApp>(owner.value(), kObjectPath, bus);
    object->setTimeout(kCallTimeoutMs);
    return object;
}

} // namespace

std::string ErrorText(const QDBusError& error) {
    if (error.type() == QDBusError::ServiceUnknown ||
        error.name() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return "No kq is running to automate: the kq of this object has ended, or none runs and the bus cannot "
               "start one (start kq, or install its activation file for " + kBusName.toStdString() + ").";
    return error.message().toStdString();
}

std::unique_ptr<IKQApp> CoKQApp::Create() {
    return ObjectOn(QDBusConnection::sessionBus());
}

std::unique_ptr<IKQApp> CoKQApp::CreateRemote(const std::string& machine) {
    // A machine is reached through the address of its session bus; every such address names its
    // transport before a colon. A bare name would only get the bus library's "Address does not
    // contain a colon".
    if (machine.find(':') == std::string::npos)
        throw EOleError("\"" + machine + "\" is not the address of a session bus. Give the address of the bus of " +
                        "that machine, such as tcp:host=" + machine + ",port=55556 (the port its bus listens on).");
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

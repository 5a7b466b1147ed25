#include "links/com/dbus_objects.h"

#include <algorithm>
#include <cmath>

#include <limits>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusReply>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include "kernel/base/text_routines.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/link_services.h"
#include "links/com/bus_names.h"

namespace kq::links {

namespace {

// Where a call to Service goes: this connection's own unique name when the bus says that this
// connection owns Service, for Qt then serves the call in this process; else Service itself, which
// the bus may start.
QString Destination(const QDBusConnection& bus, const std::string& service) {
    const QString name = QString::fromStdString(service);
    const QDBusReply<QString> owner = bus.interface()->serviceOwner(name);
    return owner.isValid() && owner.value() == bus.baseService() ? owner.value() : name;
}

// The time-out value at which libdbus waits for a reply without a limit.
constexpr int kWaitWithoutLimit = std::numeric_limits<int>::max();
// How often a waiting call looks at the break key.
constexpr int kBreakTestMs = 50;

// The break counter of the running script; none before the interpreter exists.
long BreakCount() {
    return gInterpreter != nullptr ? gInterpreter->BreakCounter.load() : 0;
}

// The reply to Call, waited for with the program's windows kept alive: paint and window-system events
// run, user input and socket notifications wait (as they do during the other links' blocking calls),
// and calls to this program's own automation object are served. A press of the break key ends the
// wait; the script's break is then answered as usual.
QDBusMessage AwaitReply(const QDBusConnection& bus, const QDBusMessage& call) {
    QDBusPendingCall pending = bus.asyncCall(call, kWaitWithoutLimit);
    const QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QThread::currentThread() != application->thread()) {
        pending.waitForFinished();
        return pending.reply();
    }
    const long breaks = BreakCount();
    QEventLoop loop;
    QDBusPendingCallWatcher watcher(pending);
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    QTimer breakTest;
    QObject::connect(&breakTest, &QTimer::timeout, &loop, [&] {
        if (BreakCount() > breaks) loop.quit();
    });
    breakTest.start(kBreakTestMs);
    if (!pending.isFinished()) loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    if (pending.isFinished()) return pending.reply();
    // Otherwise the whole program was asked to end, which ends every event loop.
    if (BreakCount() > breaks) throw EBreakEndedWait(call.service().toStdString(), call.member().toStdString());
    throw EDBusCallError("The program is ending: it no longer waits for " + call.service().toStdString() +
                         " to answer " + call.member().toStdString());
}

} // namespace

QDBusMessage CallBusObject(const std::string& service, const std::string& path,
                           const std::string& interfaceName, const std::string& member,
                           const QVariantList& arguments) {
    CheckBusCall(service, path, interfaceName, member);
    const QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call =
        QDBusMessage::createMethodCall(Destination(bus, service), QString::fromStdString(path),
                                       QString::fromStdString(interfaceName), QString::fromStdString(member));
    call.setArguments(arguments);
    const QDBusMessage reply = AwaitReply(bus, call);
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw EDBusCallError(reply.errorMessage().isEmpty() ? reply.errorName().toStdString()
                                                            : reply.errorMessage().toStdString());
    return reply;
}

std::string IntrospectObject(const std::string& service, const std::string& path) {
    const QDBusMessage reply =
        CallBusObject(service, path, "org.freedesktop.DBus.Introspectable", "Introspect");
    if (reply.arguments().isEmpty()) throw EDBusCallError("The session bus does not answer");
    return reply.arguments().constFirst().toString().toStdString();
}

const TDBusNode& TDBusObject::Describe() {
    if (!Node_) Node_ = ParseIntrospection(QString::fromStdString(IntrospectObject(Service, Path)));
    return *Node_;
}

const TDBusMember* TDBusObject::FindMember(const std::string& name, std::string& interfaceName) {
    for (const TDBusInterface& face : Describe().Interfaces) {
        if (IsStandardInterface(face.Name)) continue;
        for (const TDBusMember& member : face.Members) {
            if (member.Kind == TDBusMemberKind::Signal || !SameTextAscii(member.Name, name)) continue;
            interfaceName = face.Name;
            return &member;
        }
    }
    return nullptr;
}

bool TDBusObject::Alive() const {
    return BusNameOwner(Service) == Service;
}

std::string BusNameOwner(const std::string& name) {
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (bus == nullptr) return "";
    const QDBusReply<QString> owner = bus->serviceOwner(QString::fromStdString(name));
    return owner.isValid() ? owner.value().toStdString() : "";
}

PDBusObject TDBusObjects::Add(const std::string& service, const std::string& path, const std::string& name) {
    std::erase_if(Objects_, [](const auto& entry) { return entry.second.expired(); });
    if (Next_ == INT32_MAX) throw EDBusCallError("No more object numbers");
    auto object = std::make_shared<TDBusObject>(Next_, service, path, name);
    Objects_[Next_++] = object;
    return object;
}

PDBusObject TDBusObjects::Find(long double number) {
    if (!(number >= 1 && number < Next_) || std::floor(number) != number) return nullptr;
    const auto found = Objects_.find(static_cast<std::int32_t>(number));
    return found == Objects_.end() ? nullptr : found->second.lock();
}

std::string DefaultObjectPath(const std::string& busName) {
    std::string path = "/" + busName;
    std::replace(path.begin(), path.end(), '.', '/');
    return path;
}

PDBusObject CreateDBusObject(TDBusObjects& objects, const std::string& progID) {
    const std::size_t slash = progID.find('/');
    const std::string service = progID.substr(0, slash);
    const std::string path = slash == std::string::npos ? DefaultObjectPath(service) : progID.substr(slash);
    if (!QDBusConnection::sessionBus().isConnected()) throw EDBusCallError("The session bus is not available");
    if (service.empty()) throw EDBusCallError("No program identifier given");
    // The first question starts an activatable service; the process that owns the name then is the
    // object's.
    IntrospectObject(service, path);
    const std::string owner = BusNameOwner(service);
    if (owner.empty()) throw EDBusCallError("No program serves " + service + " on the session bus");
    PDBusObject object = objects.Add(owner, path, service);
    object->Describe();
    return object;
}

} // namespace kq::links

#include "links/com/dbus_objects.h"

#include <algorithm>
#include <cmath>

#include <QDBusConnection>
#include <QDBusMessage>

#include "kernel/base/text_routines.h"

namespace kq::links {

std::string IntrospectObject(const std::string& service, const std::string& path) {
    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromStdString(service), QString::fromStdString(path),
                                                       QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                       QStringLiteral("Introspect"));
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, kDBusCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        throw EDBusCallError(reply.errorMessage().isEmpty() ? "The session bus does not answer"
                                                            : reply.errorMessage().toStdString());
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

PDBusObject TDBusObjects::Add(const std::string& service, const std::string& path) {
    std::erase_if(Objects_, [](const auto& entry) { return entry.second.expired(); });
    if (Next_ == INT32_MAX) throw EDBusCallError("No more object numbers");
    auto object = std::make_shared<TDBusObject>(Next_, service, path);
    Objects_[Next_++] = object;
    return object;
}

PDBusObject TDBusObjects::Find(long double number) {
    if (!(number >= 1 && number < Next_) || std::floor(number) != number) return nullptr;
    const auto found = Objects_.find(static_cast<std::int32_t>(number));
    return found == Objects_.end() ? nullptr : found->second.lock();
}

PDBusObject CreateDBusObject(TDBusObjects& objects, const std::string& progID) {
    const std::size_t slash = progID.find('/');
    const std::string service = progID.substr(0, slash);
    std::string path = slash == std::string::npos ? "/" + service : progID.substr(slash);
    if (slash == std::string::npos) std::replace(path.begin(), path.end(), '.', '/');
    if (!QDBusConnection::sessionBus().isConnected()) throw EDBusCallError("The session bus is not available");
    if (service.empty()) throw EDBusCallError("No program identifier given");
    PDBusObject object = objects.Add(service, path);
    object->Describe();
    return object;
}

} // namespace kq::links

#include "links/com/automation_server.h"

#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QString>
#include <QVariant>

#include <cstdio>
#include <deque>
#include <exception>
#include <string>

#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "links/com/automation_introspection.h"
#include "links/com/automation_object.h"

namespace kq::links {

namespace {

QVariant ToDBus(const TAutomationValue& value) {
    QVariant inner;
    if (std::holds_alternative<std::int32_t>(value))
        inner = std::get<std::int32_t>(value);
    else if (std::holds_alternative<double>(value))
        inner = std::get<double>(value);
    else
        inner = QVariantList(); // empty: a variant holding an empty array of variants
    return QVariant::fromValue(QDBusVariant(inner));
}

std::string FirstText(const QDBusMessage& message) {
    return message.arguments().value(0).toString().toStdString();
}

// One operation of IKQApp: its member name, the signature of its in-arguments and its call, which
// gives the out-arguments of the reply in their order.
struct TOperation {
    const char* Member;
    const char* Signature;
    QVariantList (*Call)(TKQApp& app, const QDBusMessage& message);
};

const TOperation kOperations[] = {
    {"NewModel", "",
     [](TKQApp& app, const QDBusMessage&) {
         app.NewModel();
         return QVariantList();
     }},
    {"OpenModel", "s",
     [](TKQApp& app, const QDBusMessage& message) { return QVariantList{ToDBus(app.OpenModel(FirstText(message)))}; }},
    {"AddAtomToLibrary", "s",
     [](TKQApp& app, const QDBusMessage& message) {
         return QVariantList{ToDBus(app.AddAtomToLibrary(FirstText(message)))};
     }},
    {"SaveModel", "",
     [](TKQApp& app, const QDBusMessage&) {
         app.SaveModel();
         return QVariantList();
     }},
    {"RunQ7Script", "s",
     [](TKQApp& app, const QDBusMessage& message) {
         std::string sValue;
         const TAutomationValue value = app.RunQ7Script(FirstText(message), sValue);
         return QVariantList{QString::fromStdString(sValue), ToDBus(value)};
     }},
};

constexpr const char* kPropertiesInterface = "org.freedesktop.DBus.Properties";
constexpr const char* kIntrospectableInterface = "org.freedesktop.DBus.Introspectable";
constexpr const char* kPeerInterface = "org.freedesktop.DBus.Peer";

const TOperation* FindOperation(const QString& member) {
    for (const TOperation& operation : kOperations)
        if (member == QLatin1String(operation.Member)) return &operation;
    return nullptr;
}

// The interface element of the description, which is what a virtual object introspects as.
QString InterfaceDescription() {
    const QString description = QString::fromUtf8(kIKQAppDescription);
    const qsizetype start = description.indexOf(QLatin1String("<interface"));
    const QLatin1String endTag("</interface>");
    const qsizetype end = description.lastIndexOf(endTag);
    return description.mid(start, end + endTag.size() - start);
}

} // namespace

// Answers the calls of IKQApp, and of the standard properties interface, which finds no property on
// it. An exception that escapes an operation becomes an error reply with its message, the failure
// code of the call. Calls wait until the program has started.
class TKQAppObject : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return InterfaceDescription(); }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.interface() == QLatin1String(kPropertiesInterface)) {
            connection.send(AnswerProperties(message));
            return true;
        }
        // Introspection and the peer interface are Qt's to answer.
        if (message.interface() == QLatin1String(kIntrospectableInterface) ||
            message.interface() == QLatin1String(kPeerInterface))
            return false;
        if (!message.interface().isEmpty() && message.interface() != QLatin1String(kAutomationInterface)) {
            connection.send(message.createErrorReply(
                QDBusError::UnknownInterface,
                QStringLiteral("No such interface \"%1\" at object path \"%2\"")
                    .arg(message.interface(), QLatin1String(kAutomationObjectPath))));
            return true;
        }
        const TOperation* operation = FindOperation(message.member());
        if (operation == nullptr) {
            connection.send(message.createErrorReply(
                QDBusError::UnknownMethod, QStringLiteral("No such method \"%1\" in interface \"%2\"")
                                               .arg(message.member(), QLatin1String(kAutomationInterface))));
            return true;
        }
        if (!Serving_) {
            QDBusMessage waiting = message;
            waiting.setDelayedReply(true);
            Waiting_.push_back({waiting, connection});
            return true;
        }
        connection.send(Answer(*operation, message));
        return true;
    }

    void StartServing() {
        Serving_ = true;
        // A call served here may let events run, and more calls come; each is answered once.
        while (!Waiting_.empty()) {
            const TWaitingCall call = Waiting_.front();
            Waiting_.pop_front();
            QDBusConnection connection = call.Connection;
            connection.send(Answer(*FindOperation(call.Message.member()), call.Message));
        }
    }

private:
    struct TWaitingCall {
        QDBusMessage Message;
        QDBusConnection Connection;
    };

    QDBusMessage Answer(const TOperation& operation, const QDBusMessage& message) {
        if (message.signature() != QLatin1String(operation.Signature))
            return message.createErrorReply(QDBusError::InvalidArgs,
                                            QStringLiteral("%1 takes the arguments \"%2\"")
                                                .arg(message.member(), QLatin1String(operation.Signature)));
        try {
            return message.createReply(operation.Call(App_, message));
        } catch (const std::exception& error) {
            return message.createErrorReply(QDBusError::Failed, QString::fromUtf8(error.what()));
        }
    }

    // IKQApp has no properties: GetAll gives none, Get and Set find none.
    static QDBusMessage AnswerProperties(const QDBusMessage& message) {
        const QString interface = message.arguments().value(0).toString();
        if (interface != QLatin1String(kAutomationInterface))
            return message.createErrorReply(QDBusError::UnknownInterface,
                                            QStringLiteral("No such interface \"%1\"").arg(interface));
        if (message.member() == QLatin1String("GetAll") && message.signature() == QLatin1String("s"))
            return message.createReply(QVariant::fromValue(QVariantMap()));
        if (message.member() == QLatin1String("Get") || message.member() == QLatin1String("Set"))
            return message.createErrorReply(QDBusError::UnknownProperty,
                                            QStringLiteral("No such property \"%1\" in interface \"%2\"")
                                                .arg(message.arguments().value(1).toString(), interface));
        return message.createErrorReply(QDBusError::UnknownMethod,
                                        QStringLiteral("No such method \"%1\" in interface \"%2\"")
                                            .arg(message.member(), QLatin1String(kPropertiesInterface)));
    }

    TKQApp App_;
    bool Serving_ = false;
    std::deque<TWaitingCall> Waiting_;
};

TAutomationServer::TAutomationServer(QDBusConnection connection)
    : Connection_(std::move(connection)), Object_(std::make_unique<TKQAppObject>()) {
    if (!Connection_.registerVirtualObject(QLatin1String(kAutomationObjectPath), Object_.get())) return;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        Connection_.interface()->registerService(QLatin1String(kAutomationBusName),
                                                 QDBusConnectionInterface::QueueService,
                                                 QDBusConnectionInterface::DontAllowReplacement);
    Registered_ = reply.isValid() && reply.value() != QDBusConnectionInterface::ServiceNotRegistered;
}

void TAutomationServer::StartServing() {
    Object_->StartServing();
}

TAutomationServer::~TAutomationServer() {
    if (Registered_) Connection_.interface()->unregisterService(QLatin1String(kAutomationBusName));
    Connection_.unregisterObject(QLatin1String(kAutomationObjectPath));
}

std::unique_ptr<TAutomationServer> StartAutomationServer(bool embedding) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (embedding) std::fprintf(stderr, "kq: the automation server is not available without a session bus.\n");
        return nullptr;
    }
    auto server = std::make_unique<TAutomationServer>(bus);
    if (server->Registered()) return server;
    Environment().ShowError("ActiveX registration failed");
    return nullptr;
}

} // namespace kq::links

#include "links/com/automation_server.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QEventLoop>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QVariant>

#include <cstdio>
#include <deque>
#include <exception>
#include <string>

#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/application.h"
#include "links/com/automation_introspection.h"
#include "links/com/automation_object.h"
#include "links/com/dbus_objects.h"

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
// How long the program waits for its own ending signal to come back through the bus.
constexpr int kEndingSignalWaitMs = 5000;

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

// The object answers at the path that the D-Bus interface names, and at the path that the program
// identifier names by the rule of late-bound calls, so that CreateOLE([KQ.KQApp]) reaches it too.
const QStringList& ObjectPaths() {
    static const QStringList paths{QLatin1String(kAutomationObjectPath),
                                   QString::fromStdString(DefaultObjectPath(kAutomationBusName))};
    return paths;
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
                QDBusError::UnknownInterface, QStringLiteral("No such interface \"%1\" at object path \"%2\"")
                                                  .arg(message.interface(), message.path())));
            return true;
        }
        const TOperation* operation = FindOperation(message.member());
        if (operation == nullptr) {
            connection.send(message.createErrorReply(
                QDBusError::UnknownMethod, QStringLiteral("No such method \"%1\" in interface \"%2\"")
                                               .arg(message.member(), QLatin1String(kAutomationInterface))));
            return true;
        }
        // A call of this process's own comes from a script that is running (its start-up script
        // too): waiting would hold it for good.
        if (Ending_) {
            connection.send(EndingReply(message));
            return true;
        }
        if (!Serving_ && message.service() != connection.baseService()) {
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

    void EndServing() {
        Ending_ = true;
        for (const TWaitingCall& call : Waiting_) {
            QDBusConnection connection = call.Connection;
            connection.send(EndingReply(call.Message));
        }
        Waiting_.clear();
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

    static QDBusMessage EndingReply(const QDBusMessage& message) {
        return message.createErrorReply(QDBusError::Failed,
                                        QStringLiteral("The program is ending: it serves no more calls."));
    }

    TKQApp App_;
    bool Serving_ = false;
    bool Ending_ = false;
    std::deque<TWaitingCall> Waiting_;
};

TAutomationServer::TAutomationServer(QDBusConnection connection)
    : Connection_(std::move(connection)), Object_(std::make_unique<TKQAppObject>()) {
    for (const QString& path : ObjectPaths())
        if (!Connection_.registerVirtualObject(path, Object_.get())) return;
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        Connection_.interface()->registerService(QLatin1String(kAutomationBusName),
                                                 QDBusConnectionInterface::QueueService,
                                                 QDBusConnectionInterface::DontAllowReplacement);
    Registered_ = reply.isValid() && reply.value() != QDBusConnectionInterface::ServiceNotRegistered;
}

void TAutomationServer::StartServing() {
    Object_->StartServing();
}

void TAutomationServer::EndServing() {
    Object_->EndServing();
    // The bus sends no more calls once the name is given up. Those it sent before may still wait in
    // Qt's queues: an answer to a question of ours can overtake them there, a signal cannot. So the
    // program sends a signal to itself and answers each call that comes before it, bounded in time
    // in case the bus has gone.
    if (Registered_) Connection_.interface()->unregisterService(QLatin1String(kAutomationBusName));
    Registered_ = false;
    const QString path = QStringLiteral("/KQ/Ending");
    const QString member = QStringLiteral("Ending");
    QEventLoop loop;
    Connection_.connect(Connection_.baseService(), path, QLatin1String(kAutomationInterface), member, &loop,
                        SLOT(quit()));
    Connection_.send(QDBusMessage::createSignal(path, QLatin1String(kAutomationInterface), member));
    QTimer::singleShot(kEndingSignalWaitMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    Connection_.disconnect(Connection_.baseService(), path, QLatin1String(kAutomationInterface), member, &loop,
                           SLOT(quit()));
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TAutomationServer::~TAutomationServer() {
    if (Registered_) Connection_.interface()->unregisterService(QLatin1String(kAutomationBusName));
    for (const QString& path : ObjectPaths())
        Connection_.unregisterObject(path);
}

// The bus tells its clients that it is gone through the local signal Disconnected, which starts the
// timer; the program then ends from its event loop.
void TAutomationServer::EndWithTheBus() {
    BusGone_ = std::make_unique<QTimer>();
    BusGone_->setSingleShot(true);
    BusGone_->setInterval(0);
    QObject::connect(BusGone_.get(), &QTimer::timeout, [] {
        std::string ignored;
        TKQApp().RunQ7Script("Exit", ignored);
        if (!TerminateRequested()) RequestTerminate();
    });
    Connection_.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                        QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"),
                        BusGone_.get(), SLOT(start()));
}

std::unique_ptr<TAutomationServer> StartAutomationServer(bool embedding) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (embedding) std::fprintf(stderr, "kq: the automation server is not available without a session bus.\n");
        return nullptr;
    }
    auto server = std::make_unique<TAutomationServer>(bus);
    // A kq that the bus started serves nobody once the bus has gone.
    if (embedding) server->EndWithTheBus();
    if (server->Registered()) return server;
    Environment().ShowError("ActiveX registration failed");
    return nullptr;
}

} // namespace kq::links

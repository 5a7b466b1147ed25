// The peer of the com link tests on the private session bus, started by the bus's activation or by
// a test:
//   kq_test_bus_peer sheet       net.korvantile.test.Sheet: a sheet object with properties,
//                                methods with in, out and left-out arguments, and child objects,
//                                one of which has a method with a text and a value out
//   kq_test_bus_peer dde NAME    a DDE server on bus name NAME with the topic "Prices", and the
//                                topic "Silent", whose object never answers, not even to
//                                introspection
// It ends when its bus goes, or after two minutes at most.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMap>
#include <QTimer>

namespace {

// These paths serve both for registration in main and for telling the objects apart in
// TSheetObjects. The items lie below the sheet's path, so the sheet's registration with sub-paths
// covers them; the application lies beside it and needs a registration of its own.
const QString kSheetPath = QStringLiteral("/net/korvantile/test/Sheet");
const QString kItemsPath = kSheetPath + QStringLiteral("/Items");
const QString kApplicationPath = QStringLiteral("/net/korvantile/test/Application");

// The body is put in as it stands, so it must already be well-formed introspection XML.
QString Interface(const char* name, const char* body) {
    return QStringLiteral("<interface name=\"%1\">%2</interface>").arg(QLatin1String(name), QLatin1String(body));
}

// Only builds the error reply; the caller has to return or send it.
QDBusMessage Fail(const QDBusMessage& message, const QString& text) {
    return message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"), text);
}

// QtDBus turns simple values into plain Qt types and leaves structures it does not know as a raw
// QDBusArgument. A number or a text is therefore never taken for a left-out argument, but a
// structure inside the variant is.
bool IsLeftOut(const QVariant& value) {
    return value.metaType().id() == qMetaTypeId<QDBusArgument>();
}

// Virtual objects answer introspection themselves.
bool AnswerIntrospection(const QDBusVirtualObject& object, const QDBusMessage& message,
                         const QDBusConnection& connection) {
    // True means that a reply has gone out and the caller must not send another. A call that names
    // no interface is not caught here and goes through the caller's own dispatch.
    if (message.interface() != QLatin1String("org.freedesktop.DBus.Introspectable")) return false;
    // introspect() yields bare interface elements, so the enclosing node is added here. A path
    // without a description gives an empty node, not an error.
    connection.send(message.createReply(QStringLiteral("<node>") + object.introspect(message.path()) +
                                        QStringLiteral("</node>")));
    return true;
}

// Every object of the sheet service: the sheet, its item list, the items and the application.
class TSheetObjects : public QDBusVirtualObject {
public:
    // The signatures given here must agree with the replies built in Get, Call and Run: a client
    // reading them expects, for instance, Length as a 32-bit integer. Upper has an in and an out
    // argument that are both named Text.
    QString introspect(const QString& path) const override {
        if (path == kSheetPath)
            return Interface("net.korvantile.test.Sheet",
                             "<property name=\"Visible\" type=\"b\" access=\"readwrite\"/>"
                             "<property name=\"Name\" type=\"s\" access=\"readwrite\"/>"
                             "<property name=\"Count\" type=\"i\" access=\"readwrite\"/>"
                             "<property name=\"Caption\" type=\"s\" access=\"readwrite\"/>"
                             "<property name=\"Items\" type=\"o\" access=\"read\"/>"
                             "<property name=\"Application\" type=\"o\" access=\"read\"/>"
                             "<method name=\"Cells\"><arg name=\"Row\" type=\"i\"/><arg name=\"Column\" type=\"i\"/>"
                             "<arg name=\"Value\" type=\"s\" direction=\"out\"/></method>"
                             "<method name=\"Range\"><arg name=\"Address\" type=\"s\"/>"
                             "<arg name=\"Value\" type=\"s\" direction=\"out\"/></method>"
                             "<method name=\"F\"><arg name=\"A\" type=\"v\"/><arg name=\"B\" type=\"v\"/>"
                             "<arg name=\"Given\" type=\"s\" direction=\"out\"/></method>"
                             "<method name=\"Upper\"><arg name=\"Text\" type=\"s\"/>"
                             "<arg name=\"Text\" type=\"s\" direction=\"out\"/>"
                             "<arg name=\"Length\" type=\"i\" direction=\"out\"/></method>"
                             "<method name=\"Matrix\"><arg name=\"Values\" type=\"ai\" direction=\"out\"/></method>");
        if (path == kItemsPath)
            return Interface("net.korvantile.test.Items",
                             "<property name=\"Count\" type=\"i\" access=\"read\"/>"
                             "<method name=\"Item\"><arg name=\"Index\" type=\"i\"/>"
                             "<arg name=\"Item\" type=\"o\" direction=\"out\"/></method>");
        // The trailing slash keeps the item list itself, and names that merely begin alike, out of
        // this branch.
        if (path.startsWith(kItemsPath + QLatin1Char('/')))
            return Interface("net.korvantile.test.Item", "<property name=\"Name\" type=\"s\" access=\"read\"/>");
        if (path == kApplicationPath)
            return Interface("net.korvantile.test.Application",
                             "<property name=\"Name\" type=\"s\" access=\"read\"/>"
                             "<method name=\"Run\"><arg name=\"Script\" type=\"s\"/>"
                             "<arg name=\"SValue\" type=\"s\" direction=\"out\"/>"
                             "<arg name=\"Value\" type=\"v\" direction=\"out\"/></method>");
        return {};
    }

    // Returning true tells QtDBus that the message is dealt with, so it adds no error of its own.
    // That holds because Answer gives a reply in each case, an error reply where nothing fits.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (AnswerIntrospection(*this, message, connection)) return true;
        connection.send(Answer(message));
        return true;
    }

private:
    // Chooses by member name and argument count; the interface is not looked at. The property
    // calls come first, then the item list, and what is left goes to Call.
    QDBusMessage Answer(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        // A property read carries the interface and the property name, so the name is argument 1.
        // The size test makes that index valid.
        if (message.member() == QLatin1String("Get") && arguments.size() == 2)
            return Get(message, message.path(), arguments[1].toString());
        if (message.member() == QLatin1String("Set") && arguments.size() == 3)
            return Set(message, arguments[1].toString(), arguments[2].value<QDBusVariant>().variant());
        // The item's path is made from its index and nothing is stored: Item(2) gives the sheet's
        // path plus "/Items/2", and Get later reads the 2 back out of that path.
        if (message.path() == kItemsPath && message.member() == QLatin1String("Item"))
            return message.createReply(QVariant::fromValue(
                QDBusObjectPath(kItemsPath + QLatin1Char('/') + QString::number(arguments.value(0).toInt()))));
        return Call(message, arguments);
    }

    // The value stays invalid until a branch matches, and that is how an unknown property is told
    // from an empty one: Caption starts as an empty text, which is still a valid value and is
    // returned.
    QDBusMessage Get(const QDBusMessage& message, const QString& path, const QString& name) {
        QVariant value;
        if (path == kApplicationPath && name == QLatin1String("Name")) value = QStringLiteral("Sheet test application");
        else if (path == kItemsPath && name == QLatin1String("Count")) value = 3;
        else if (path.startsWith(kItemsPath + QLatin1Char('/')) && name == QLatin1String("Name"))
            value = QStringLiteral("item ") + path.section(QLatin1Char('/'), -1);
        else if (path == kSheetPath && name == QLatin1String("Items")) value = QVariant::fromValue(QDBusObjectPath(kItemsPath));
        else if (path == kSheetPath && name == QLatin1String("Application"))
            value = QVariant::fromValue(QDBusObjectPath(kApplicationPath));
        else if (path == kSheetPath && Properties_.contains(name)) value = Properties_[name];
        if (!value.isValid()) return Fail(message, QStringLiteral("No property ") + name);
        // The standard property read returns a variant, so the value is wrapped; without that it
        // would go out with its bare type.
        return message.createReply(QVariant::fromValue(QDBusVariant(value)));
    }

    // Each property keeps a value of its own type only.
    QDBusMessage Set(const QDBusMessage& message, const QString& name, const QVariant& value) {
        // The name is tested first because operator[] on the map would add an entry for an unknown
        // name. Count holds an int, so 5 is taken, while the text "5" or the double 5.0 is refused
        // and the old value stays.
        if (!Properties_.contains(name) || Properties_[name].metaType() != value.metaType())
            return Fail(message, QStringLiteral("Cannot set ") + name);
        Properties_[name] = value;
        return message.createReply();
    }

    // Missing arguments are read with value(), which gives an invalid variant that converts to 0
    // or an empty text, so a short call still gets an answer. Cells(2, 3) gives "R2C3".
    QDBusMessage Call(const QDBusMessage& message, const QVariantList& arguments) {
        const QString member = message.member();
        if (member == QLatin1String("Cells"))
            return message.createReply(QStringLiteral("R%1C%2").arg(arguments.value(0).toInt()).arg(arguments.value(1).toInt()));
        if (member == QLatin1String("Range"))
            return message.createReply(QStringLiteral("range ") + arguments.value(0).toString());
        // Reports how each argument arrived, so that a test can see it in one text: 1, a left-out
        // argument and "x" give "1,missing,x".
        if (member == QLatin1String("F")) {
            QStringList given;
            for (const QVariant& argument : arguments) {
                const QVariant inner = argument.value<QDBusVariant>().variant();
                // Raw arguments and object paths are picked out before toString(), which has no
                // text for either of them.
                if (IsLeftOut(inner)) given << QStringLiteral("missing");
                else if (inner.metaType() == QMetaType::fromType<QDBusObjectPath>()) given << inner.value<QDBusObjectPath>().path();
                else given << inner.toString();
            }
            return message.createReply(given.join(QLatin1Char(',')));
        }
        if (member == QLatin1String("Upper")) {
            const QString text = arguments.value(0).toString();
            // Two out arguments: createReply sets the first and << appends the second, in the
            // order of the introspection. "abc" gives "ABC" and 3.
            QDBusMessage reply = message.createReply(text.toUpper());
            // The length is that of the text as it came, in UTF-16 units. The cast keeps the type
            // at a 32-bit integer; size() is wider and would be sent with another signature.
            reply << static_cast<int>(text.size());
            return reply;
        }
        if (member == QLatin1String("Matrix")) return message.createReply(QVariant::fromValue(QList<int>{1, 2}));
        if (member == QLatin1String("Run")) return Run(message, arguments.value(0).toString());
        return Fail(message, QStringLiteral("No method ") + member);
    }

    // As an automation server's script method: a text, then the value, empty for an empty script.
    static QDBusMessage Run(const QDBusMessage& message, const QString& script) {
        const QVariant value =
            script.isEmpty() ? QVariant::fromValue(QVariantList()) : QVariant(script.toDouble());
        QDBusMessage reply = message.createReply(QStringLiteral("ran ") + script);
        reply << QVariant::fromValue(QDBusVariant(value));
        return reply;
    }

    // The first values also fix the types that Set accepts later. Changes last as long as the
    // process, so one test's writes are seen by the next that uses the same peer.
    QMap<QString, QVariant> Properties_{{QStringLiteral("Visible"), false},
                                        {QStringLiteral("Name"), QStringLiteral("Sheet1")},
                                        {QStringLiteral("Count"), 0},
                                        {QStringLiteral("Caption"), QString()}};
};

// The topic "Prices": items to request and poke, macros to execute; "[Quit]" ends the server. A
// request or poke of the item "slow" and the macro "[Slow]" are never answered, as a server busy for
// good would leave them.
class TDdeTopic : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override {
        return Interface("net.korvantile.Dde",
                         "<method name=\"Request\"><arg name=\"item\" type=\"s\"/>"
                         "<arg name=\"data\" type=\"s\" direction=\"out\"/></method>"
                         "<method name=\"Poke\"><arg name=\"item\" type=\"s\"/><arg name=\"data\" type=\"s\"/>"
                         "<arg name=\"accepted\" type=\"b\" direction=\"out\"/></method>"
                         "<method name=\"Execute\"><arg name=\"macro\" type=\"s\"/>"
                         "<arg name=\"done\" type=\"b\" direction=\"out\"/></method>");
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (AnswerIntrospection(*this, message, connection)) return true;
        const QVariantList arguments = message.arguments();
        const QString member = message.member();
        const QString first = arguments.value(0).toString();
        // Tested before any member is handled, so a poke of "slow" changes nothing. True without a
        // reply leaves the caller waiting until its own timeout; introspection was answered above
        // and still works.
        if (first == QLatin1String("slow") || first == QLatin1String("[Slow]")) return true;
        // The error is the default, which a known member replaces below.
        QDBusMessage reply = Fail(message, QStringLiteral("No method ") + member);
        // An unknown item gives an empty text, just as the item "empty" does, and no error.
        if (member == QLatin1String("Request")) reply = message.createReply(Items_.value(arguments.value(0).toString()));
        if (member == QLatin1String("Poke")) {
            // Only "locked" is refused, with false and no change. Another name is accepted even if
            // it is new, and can be requested afterwards.
            const bool accepted = arguments.value(0).toString() != QLatin1String("locked");
            if (accepted) Items_[arguments.value(0).toString()] = arguments.value(1).toString();
            reply = message.createReply(accepted);
        }
        if (member == QLatin1String("Execute")) {
            const QString macro = arguments.value(0).toString();
            // Kept even for "[Fail]", so a request for "last macro" shows what arrived, whatever
            // the answer was.
            Items_[QStringLiteral("last macro")] = macro;
            reply = message.createReply(macro != QLatin1String("[Fail]"));
            // The quit waits for the event loop, which runs again only after this handler has sent
            // the reply below; the caller of "[Quit]" thus gets its true.
            if (macro == QLatin1String("[Quit]")) QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        connection.send(reply);
        return true;
    }

private:
    // The price ends in a line break, while the script's DDERead is expected to give "42" without
    // it.
    QMap<QString, QString> Items_{{QStringLiteral("price"), QStringLiteral("42\r\n")},
                                  {QStringLiteral("empty"), QString()}};
};

// An object that takes every call and answers none, as a server busy for good.
class TSilentObject : public QDBusVirtualObject {
public:
    QString introspect(const QString&) const override { return {}; }
    // Introspection comes here as well, because AnswerIntrospection is not called. Returning false
    // instead would let QtDBus answer with an error.
    bool handleMessage(const QDBusMessage&, const QDBusConnection&) override { return true; }
};

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return 1;
    // Registration does not hand over ownership, so the objects stand here, where they outlive the
    // event loop.
    TSheetObjects sheet;
    TDdeTopic topic;
    TSilentObject silent;
    bool registered = false;
    if (arguments.value(1) == QLatin1String("sheet")) {
        // The bus name is taken last: whoever waits for the name to appear, as WaitForBusName
        // does, then finds the objects in place.
        registered = bus.registerVirtualObject(kSheetPath, &sheet, QDBusConnection::SubPath) &&
                     bus.registerVirtualObject(kApplicationPath, &sheet) &&
                     bus.registerService(QStringLiteral("net.korvantile.test.Sheet"));
    } else if (arguments.value(1) == QLatin1String("dde") && arguments.size() == 3) {
        registered = bus.registerVirtualObject(QStringLiteral("/Prices"), &topic) &&
                     bus.registerVirtualObject(QStringLiteral("/Silent"), &silent) && bus.registerService(arguments[2]);
    }
    // Reached for an unknown mode, a wrong number of arguments for "dde", or a path or bus name
    // that could not be registered, such as a name already taken.
    if (!registered) return 2;
    QTimer watch;
    // The connection is polled five times a second. The lambda holds bus by reference, which is
    // valid because bus is declared before the timer and outlives it.
    QObject::connect(&watch, &QTimer::timeout, &application, [&bus] {
        if (!bus.isConnected()) QCoreApplication::quit();
    });
    watch.start(200);
    QTimer::singleShot(120000, &application, &QCoreApplication::quit);
    return application.exec();
}

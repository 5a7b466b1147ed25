/*
 * Tests the D-Bus automation server from the outside, over the session bus. Server and client are
 * two connections in one process: Send posts a call without waiting, while Call first lets the
 * server start serving and then runs the event loop until the reply is there. The tests look at
 * the reply's type, signature, error name and values, and the last one compares the introspection
 * XML with a table of methods. No interpreter is created here, so the expected replies are those
 * that can be given without one.
 */
#include "links/com/automation_server.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusArgument>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QDomDocument>

#include <gtest/gtest.h>

#include <string>

#include "automation_test_support.h"
#include "kernel/script/interpreter.h"

namespace kq::links {
namespace {

using test::IsEmptyValue;
using test::ReplyValue;

// The server in this process, before the interpreter exists, as in the first moments of kq's start-up;
// a second connection calls it as another program would. Calls are served once the program has
// started (StartServing), which most tests do first.
class AutomationServerTest : public ::testing::Test {
protected:
    // Server_ is a member and so already constructed here. A failed check skips the test body,
    // which would otherwise wait for replies from a server that is not on the bus.
    void SetUp() override {
        ASSERT_EQ(gInterpreter, nullptr);
        ASSERT_TRUE(Server_.Registered());
    }

    QDBusPendingCall Send(const QString& interface, const char* member, const QVariantList& arguments = {}) {
        // The call is addressed to the connection's unique name, so it reaches this server even if
        // another process owns a well-known name on the same bus.
        QDBusMessage call = QDBusMessage::createMethodCall(ServerBus_.baseService(), QLatin1String(kAutomationObjectPath),
                                                           interface, QLatin1String(member));
        call.setArguments(arguments);
        // The call must not block, as the server answers from this same process. After 10 seconds
        // without an answer it finishes with an error reply.
        return ClientBus_.asyncCall(call, 10000);
    }
    // Lets this process's events run until Pending is answered or Ms have passed.
    static void RunEvents(const QDBusPendingCall& pending, int ms) {
        // Reaching the deadline is no failure here: the start-up test relies on it to see that
        // nothing was answered, and callers check isFinished themselves.
        const QDeadlineTimer deadline(ms);
        while (!pending.isFinished() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // The reply, with this process's events running meanwhile so that the server can answer.
    QDBusMessage Call(const QString& interface, const char* member, const QVariantList& arguments = {}) {
        // Runs again for each call within a test, so StartServing has to accept being repeated.
        Server_.StartServing();
        const QDBusPendingCall pending = Send(interface, member, arguments);
        // 15 seconds is longer than the 10-second limit in Send, so a silent server shows up as an
        // error reply to examine, not as an unfinished call.
        RunEvents(pending, 15000);
        EXPECT_TRUE(pending.isFinished());
        return pending.reply();
    }
    QDBusMessage CallKQApp(const char* member, const QVariantList& arguments = {}) {
        return Call(QLatin1String(kAutomationInterface), member, arguments);
    }

    QDBusConnection ServerBus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "server");
    QDBusConnection ClientBus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
    // Initialised from ServerBus_, so it has to stay declared after it.
    TAutomationServer Server_{ServerBus_};
};

// Calls that come during start-up wait, and are answered in their order once the program has
// started; an operation that still finds no interpreter then fails with a message.
TEST_F(AutomationServerTest, CallsDuringStartUpWaitUntilTheProgramHasStarted) {
    const QDBusPendingCall script = Send(QLatin1String(kAutomationInterface), "RunQ7Script", {QStringLiteral("1 + 2")});
    const QDBusPendingCall save = Send(QLatin1String(kAutomationInterface), "SaveModel");
    // The half second passes in full when the server holds the calls back as expected.
    RunEvents(save, 500);
    EXPECT_FALSE(script.isFinished());
    EXPECT_FALSE(save.isFinished());

    Server_.StartServing();
    RunEvents(save, 15000);
    // The wait above was for save, the later call; finding script finished as well shows that it
    // was not left behind.
    ASSERT_TRUE(script.isFinished());
    ASSERT_TRUE(save.isFinished());
    const QDBusMessage scriptReply = script.reply();
    ASSERT_EQ(scriptReply.type(), QDBusMessage::ReplyMessage) << scriptReply.errorMessage().toStdString();
    // RunQ7Script answers normally even without an interpreter, with its two out values, a text
    // and an empty variant. SaveModel has no out value and reports the failure as an error.
    EXPECT_EQ(scriptReply.signature(), QStringLiteral("sv"));
    EXPECT_TRUE(IsEmptyValue(ReplyValue(scriptReply)));
    const QDBusMessage saveReply = save.reply();
    ASSERT_EQ(saveReply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(saveReply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.Failed"));
    EXPECT_EQ(saveReply.errorMessage(), QStringLiteral("The interpreter has not started yet."));
}

TEST_F(AutomationServerTest, AMissingFileGivesMinusOneWithoutRunningAnything) {
    for (const char* member : {"OpenModel", "AddAtomToLibrary"}) {
        // There is no interpreter here, so a reply of -1 instead of an error shows that the
        // missing file is noticed before one is needed.
        const QDBusMessage reply = CallKQApp(member, {QStringLiteral("/no/such/folder/model.mod")});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << member << reply.errorMessage().toStdString();
        EXPECT_EQ(reply.signature(), QStringLiteral("v"));
        const QVariant value = ReplyValue(reply);
        EXPECT_EQ(value.typeId(), QMetaType::Int);
        EXPECT_EQ(value.toInt(), -1);
    }
}

// A name that could end the text constant it is given in is refused before anything runs.
TEST_F(AutomationServerTest, AFileNameWithABracketOrAControlCharacterIsRefused) {
    const std::string folder = test::TestFolder();
    // Brackets delimit text constants in the script, as in [opened] below. In the third name the
    // first ] would close the constant, and what follows would be read as further calls.
    for (const std::string name : {"a]b.mod", "a[b.mod", "x]),Exit,Do([.mod", "tab\there.mod"}) {
        const std::string path = folder + "/" + name;
        // The file is written first so that a refusal cannot be put down to a missing file.
        test::WriteFile(path, "gString(1) := [opened];");
        const QDBusMessage reply = CallKQApp("OpenModel", {QString::fromStdString(path)});
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << name;
        EXPECT_TRUE(reply.errorMessage().contains(QLatin1String("cannot stand in a script text constant"))) << name;
    }
}

// Errors carry the standard names; the properties interface finds no property on IKQApp.
TEST_F(AutomationServerTest, WrongArgumentsAndUnknownMembersAreStandardErrors) {
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const QString ikqapp = QLatin1String(kAutomationInterface);
    const struct {
        QString Interface;
        const char* Member;
        QVariantList Arguments;
        const char* Error;
    } cases[] = {
        {ikqapp, "OpenModel", {42}, "org.freedesktop.DBus.Error.InvalidArgs"},
        {ikqapp, "Quit", {}, "org.freedesktop.DBus.Error.UnknownMethod"},
        {QStringLiteral("org.example.Other"), "NewModel", {}, "org.freedesktop.DBus.Error.UnknownInterface"},
        {properties, "Get", {ikqapp, QStringLiteral("Value")}, "org.freedesktop.DBus.Error.UnknownProperty"},
        {properties, "GetAll", {QStringLiteral("org.example.Other")}, "org.freedesktop.DBus.Error.UnknownInterface"},
    };
    for (const auto& c : cases) {
        const QDBusMessage reply = Call(c.Interface, c.Member, c.Arguments);
        EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage) << c.Member;
        EXPECT_EQ(reply.errorName(), QLatin1String(c.Error)) << c.Member;
    }
    // A known interface without properties gives an empty map, not an error, and the map still has
    // to carry its full type.
    const QDBusMessage all = Call(properties, "GetAll", {ikqapp});
    ASSERT_EQ(all.type(), QDBusMessage::ReplyMessage) << all.errorMessage().toStdString();
    EXPECT_EQ(all.signature(), QStringLiteral("a{sv}"));
    EXPECT_TRUE(qdbus_cast<QVariantMap>(all.arguments().value(0)).isEmpty());
}

// One row of the expected introspection. The dispatch id is held as text because it is compared
// with an XML attribute.
struct TExpectedMethod {
    const char* Name;
    const char* DispId;
    const char* HelpString;
    const char* Arguments; // name:type:direction, blank-separated
};

// The operations in the order of the type library, with its dispatch ids, help strings and
// parameter kinds: in BSTR as "s", out BSTR as "s", out VARIANT as "v".
constexpr TExpectedMethod kExpectedMethods[] = {
    {"NewModel", "1", "Creates a new empty model", ""},
    {"OpenModel", "2", "Open an existing simulation model", "FileName:s:in Value:v:out"},
    {"AddAtomToLibrary", "3", "Adds an existing atom library to the library tree", "FileName:s:in Value:v:out"},
    {"SaveModel", "4", "Saves a simulation model", ""},
    {"RunQ7Script", "5", "Executes any kind of Q7Script", "ScriptLine:s:in SValue:s:out Value:v:out"},
};

// Looks at direct children only, so an interface's annotations are not mixed up with those of its
// methods. A missing annotation gives empty text, which fails the comparison with the expected
// one.
QString Annotation(const QDomElement& element, const QString& name) {
    for (QDomElement child = element.firstChildElement(QStringLiteral("annotation")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("annotation")))
        if (child.attribute(QStringLiteral("name")) == name) return child.attribute(QStringLiteral("value"));
    return {};
}

// Joins the arguments in document order, so OpenModel gives "FileName:s:in Value:v:out", and a
// changed name, type, direction or order shows as a different text. A method without arguments
// gives empty text.
QString ArgumentsText(const QDomElement& method) {
    QStringList arguments;
    for (QDomElement arg = method.firstChildElement(QStringLiteral("arg")); !arg.isNull();
         arg = arg.nextSiblingElement(QStringLiteral("arg")))
        arguments << arg.attribute(QStringLiteral("name")) + ":" + arg.attribute(QStringLiteral("type")) + ":" +
                         arg.attribute(QStringLiteral("direction"));
    return arguments.join(QLatin1Char(' '));
}

TEST_F(AutomationServerTest, IntrospectionDescribesTheTypeLibrary) {
    const QDBusMessage reply = Call(QStringLiteral("org.freedesktop.DBus.Introspectable"), "Introspect");
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    QDomDocument document;
    ASSERT_TRUE(document.setContent(reply.arguments().value(0).toString()));
    QDomElement interface = document.documentElement().firstChildElement(QStringLiteral("interface"));
    // The object may list other interfaces too, so the walk goes on to the one with the right name
    // or ends on a null element.
    while (!interface.isNull() && interface.attribute(QStringLiteral("name")) != QLatin1String(kAutomationInterface))
        interface = interface.nextSiblingElement(QStringLiteral("interface"));
    ASSERT_FALSE(interface.isNull());
    EXPECT_EQ(Annotation(interface, QStringLiteral("KQ.Uuid")), QStringLiteral("{25F1FD95-D86C-435C-805A-35C30FA06D0B}"));
    EXPECT_EQ(Annotation(interface, QStringLiteral("KQ.Library.HelpString")), QStringLiteral("Korvantile Velastro Library"));
    EXPECT_EQ(Annotation(interface, QStringLiteral("KQ.Library.Uuid")), QStringLiteral("{76846999-95C5-45F3-8969-E7E978E2731B}"));
    EXPECT_EQ(Annotation(interface, QStringLiteral("KQ.Class.HelpString")), QStringLiteral("Korvantile Velastro Object"));
    EXPECT_EQ(Annotation(interface, QStringLiteral("KQ.Class.Uuid")), QStringLiteral("{4834FB7D-E55B-4508-94E8-75A162D25A18}"));
    QDomElement method = interface.firstChildElement(QStringLiteral("method"));
    // Table and XML are walked side by side, so the order of the methods counts. If the XML runs
    // out early, the ASSERT names the first method that is missing.
    for (const TExpectedMethod& expected : kExpectedMethods) {
        ASSERT_FALSE(method.isNull()) << expected.Name;
        EXPECT_EQ(method.attribute(QStringLiteral("name")), QLatin1String(expected.Name));
        EXPECT_EQ(Annotation(method, QStringLiteral("KQ.DispId")), QLatin1String(expected.DispId));
        EXPECT_EQ(Annotation(method, QStringLiteral("KQ.HelpString")), QLatin1String(expected.HelpString));
        EXPECT_EQ(ArgumentsText(method), QLatin1String(expected.Arguments));
        method = method.nextSiblingElement(QStringLiteral("method"));
    }
    // The walk has passed the expected methods, so an element left here is one that the table does
    // not have.
    EXPECT_TRUE(method.isNull());
}

} // namespace
} // namespace kq::links

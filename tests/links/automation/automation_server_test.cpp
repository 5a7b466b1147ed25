#include "links/com/automation_server.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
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
// a second connection calls it as another program would.
class AutomationServerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(gInterpreter, nullptr);
        ASSERT_TRUE(Server_.Registered());
    }

    // The reply, with this process's events running meanwhile so that the server can answer.
    QDBusMessage Call(const QString& interface, const char* member, const QVariantList& arguments = {}) {
        QDBusMessage call = QDBusMessage::createMethodCall(ServerBus_.baseService(), QLatin1String(kAutomationObjectPath),
                                                           interface, QLatin1String(member));
        call.setArguments(arguments);
        QDBusPendingCall pending = ClientBus_.asyncCall(call, 10000);
        const QDeadlineTimer deadline(15000);
        while (!pending.isFinished() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        EXPECT_TRUE(pending.isFinished());
        return pending.reply();
    }
    QDBusMessage CallKQApp(const char* member, const QVariantList& arguments = {}) {
        return Call(QLatin1String(kAutomationInterface), member, arguments);
    }

    QDBusConnection ServerBus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "server");
    QDBusConnection ClientBus_ = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
    TAutomationServer Server_{ServerBus_};
};

TEST_F(AutomationServerTest, RunQ7ScriptDuringStartUpRunsNothingAndGivesEmptyResults) {
    const QDBusMessage reply = CallKQApp("RunQ7Script", {QStringLiteral("Msg([Hello World])")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.signature(), QStringLiteral("sv"));
    EXPECT_EQ(reply.arguments().value(0).toString(), QString());
    EXPECT_TRUE(IsEmptyValue(ReplyValue(reply)));
}

// The failure code of an operation carries the message of what failed.
TEST_F(AutomationServerTest, OperationsThatNeedTheInterpreterFailWithAMessageBeforeItExists) {
    for (const char* member : {"NewModel", "SaveModel"}) {
        const QDBusMessage reply = CallKQApp(member);
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << member;
        EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.Failed"));
        EXPECT_EQ(reply.errorMessage(), QStringLiteral("The interpreter has not started yet."));
    }
}

TEST_F(AutomationServerTest, AMissingFileGivesMinusOneWithoutRunningAnything) {
    for (const char* member : {"OpenModel", "AddAtomToLibrary"}) {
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
    for (const std::string name : {"a]b.mod", "a[b.mod", "x]),Exit,Do([.mod", "tab\there.mod"}) {
        const std::string path = folder + "/" + name;
        test::WriteFile(path, "gString(1) := [opened];");
        const QDBusMessage reply = CallKQApp("OpenModel", {QString::fromStdString(path)});
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << name;
        EXPECT_TRUE(reply.errorMessage().contains(QLatin1String("cannot stand in a script text constant"))) << name;
    }
}

TEST_F(AutomationServerTest, WrongArgumentsAndUnknownMembersAreErrors) {
    const QDBusMessage wrong = CallKQApp("OpenModel", {42});
    EXPECT_EQ(wrong.errorName(), QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"));
    const QDBusMessage unknown = CallKQApp("Quit");
    EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
    const QDBusMessage otherInterface = Call(QStringLiteral("org.example.Other"), "NewModel");
    EXPECT_EQ(otherInterface.type(), QDBusMessage::ErrorMessage);
}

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

QString Annotation(const QDomElement& element, const QString& name) {
    for (QDomElement child = element.firstChildElement(QStringLiteral("annotation")); !child.isNull();
         child = child.nextSiblingElement(QStringLiteral("annotation")))
        if (child.attribute(QStringLiteral("name")) == name) return child.attribute(QStringLiteral("value"));
    return {};
}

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
    while (!interface.isNull() && interface.attribute(QStringLiteral("name")) != QLatin1String(kAutomationInterface))
        interface = interface.nextSiblingElement(QStringLiteral("interface"));
    ASSERT_FALSE(interface.isNull());
    EXPECT_EQ(Annotation(interface, QStringLiteral("KQ.Uuid")), QStringLiteral("{25F1FD95-D86C-435C-805A-35C30FA06D0B}"));
    EXPECT_EQ(Annotation(interface, QStringLiteral("KQ.Library.HelpString")), QStringLiteral("Korvantile Velastro Library"));
    EXPECT_EQ(Annotation(interface, QStringLiteral("KQ.Library.Uuid")), QStringLiteral("{76846999-95C5-45F3-8969-E7E978E2731B}"));
    EXPECT_EQ(Annotation(interface, QStringLiteral("KQ.Class.HelpString")), QStringLiteral("Korvantile Velastro Object"));
    EXPECT_EQ(Annotation(interface, QStringLiteral("KQ.Class.Uuid")), QStringLiteral("{4834FB7D-E55B-4508-94E8-75A162D25A18}"));
    QDomElement method = interface.firstChildElement(QStringLiteral("method"));
    for (const TExpectedMethod& expected : kExpectedMethods) {
        ASSERT_FALSE(method.isNull()) << expected.Name;
        EXPECT_EQ(method.attribute(QStringLiteral("name")), QLatin1String(expected.Name));
        EXPECT_EQ(Annotation(method, QStringLiteral("KQ.DispId")), QLatin1String(expected.DispId));
        EXPECT_EQ(Annotation(method, QStringLiteral("KQ.HelpString")), QLatin1String(expected.HelpString));
        EXPECT_EQ(ArgumentsText(method), QLatin1String(expected.Arguments));
        method = method.nextSiblingElement(QStringLiteral("method"));
    }
    EXPECT_TRUE(method.isNull());
}

} // namespace
} // namespace kq::links

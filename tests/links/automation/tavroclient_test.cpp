// Tavroclient's window against kq on the private session bus, its questions answered by the test.

#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>
#include <QPushButton>

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <utility>

#include "automation_test_support.h"
#include "client_dialogs.h"
#include "main_form.h"

namespace kq::links::test {
namespace {

class TScriptedDialogs : public TClientDialogs {
public:
    QString AskMachineName(QWidget*) override { return Next(MachineNames); }
    QString ChooseFile(QWidget*, const QString& filter) override {
        Filters.push_back(filter);
        return Next(Files);
    }
    void ShowError(QWidget*, const QString& text) override { Errors.push_back(text); }

    std::deque<QString> MachineNames, Files; // the answers; empty (cancelled) when none is left
    QStringList Filters, Errors;

private:
    static QString Next(std::deque<QString>& answers) {
        if (answers.empty()) return {};
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

class TavroclientTest : public TKQSessionTest {
protected:
    void Click(const char* button) {
        auto* control = Form_.findChild<QPushButton*>(QLatin1String(button));
        ASSERT_NE(control, nullptr) << button;
        control->click();
    }
    QString Field(const char* name) { return Form_.findChild<QLineEdit*>(QLatin1String(name))->text(); }
    QString Script(const QString& script) { return CallKQ(Bus_, "RunQ7Script", {script}).arguments().value(0).toString(); }
    bool KQRuns() { return Bus_.interface()->isServiceRegistered(QStringLiteral("KQ.KQApp")).value(); }

    TScriptedDialogs Dialogs_;
    TformMain Form_{Dialogs_};
};

TEST_F(TavroclientTest, TheWindowHoldsTheControlsOfItsForm) {
    EXPECT_EQ(Form_.windowTitle(), QStringLiteral("Tavroclient"));
    EXPECT_EQ(Form_.size(), QSize(233, 329));
    EXPECT_TRUE(Form_.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(Field("edRunCode"), QStringLiteral("Msg([Hello World])"));
    EXPECT_EQ(Form_.findChild<QPushButton*>(QStringLiteral("cmdCreate"))->geometry(), QRect(8, 16, 217, 25));
    EXPECT_EQ(Form_.findChild<QPushButton*>(QStringLiteral("cmdSaveModel"))->text(), QStringLiteral("&Save Model"));
    EXPECT_TRUE(Form_.findChild<QLineEdit*>(QStringLiteral("edDValue"))->isReadOnly());
    // Labels at the tops of their fields, wide enough for their captions.
    for (const auto& [name, top] : {std::pair{"lbValue", 112}, std::pair{"lbSValue", 144}}) {
        const auto* label = Form_.findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(label, nullptr) << name;
        EXPECT_EQ(label->geometry().topLeft(), QPoint(8, top)) << name;
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width()) << name;
    }
    // A dialog border: no minimise or maximise button.
    EXPECT_FALSE(Form_.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
}

TEST_F(TavroclientTest, ButtonsDoNothingBeforeAnObjectIsCreated) {
    Dialogs_.Files = {QStringLiteral("/no/such/model.mod")};
    for (const char* button : {"cmdRun", "cmdNewModel", "cmdOpenModel", "cmdAddLibrary", "cmdSaveModel"}) Click(button);
    EXPECT_TRUE(Dialogs_.Filters.isEmpty());
    EXPECT_TRUE(Dialogs_.Errors.isEmpty());
    EXPECT_EQ(Field("edDValue"), QString());
    EXPECT_FALSE(KQRuns());
}

// A cancelled machine-name box creates the object here, which starts kq; Run fills both fields. A
// second Create replaces the object with a new one of the same kq.
TEST_F(TavroclientTest, CreateHereThenRunFillsBothResults) {
    Click("cmdCreate");
    EXPECT_TRUE(KQRuns());
    Click("cmdCreate");
    Click("cmdRun");
    EXPECT_EQ(Field("edDValue"), QStringLiteral("1"));
    Form_.findChild<QLineEdit*>(QStringLiteral("edRunCode"))->setText(QStringLiteral("Concat([4], [2])"));
    Click("cmdRun");
    EXPECT_EQ(Field("edSValue"), QStringLiteral("42"));
    const QDBusMessage direct = CallKQ(Bus_, "RunQ7Script", {QStringLiteral("Concat([4], [2])")});
    EXPECT_EQ(Field("edDValue"), QString::number(ReplyValue(direct).toDouble()));
    EXPECT_TRUE(Dialogs_.Errors.isEmpty()) << Dialogs_.Errors.join(QLatin1Char('\n')).toStdString();
}

// A number of 15 digits fits its field whole.
TEST_F(TavroclientTest, AValueShowsWhole) {
    Click("cmdCreate");
    Form_.findChild<QLineEdit*>(QStringLiteral("edRunCode"))->setText(QStringLiteral("Sqrt(2) * 3"));
    Click("cmdRun");
    auto* value = Form_.findChild<QLineEdit*>(QStringLiteral("edDValue"));
    EXPECT_EQ(value->text(), QStringLiteral("4.24264068711928"));
    EXPECT_LT(value->fontMetrics().horizontalAdvance(value->text()), value->contentsRect().width() - 4);
    EXPECT_EQ(value->cursorPosition(), 0) << "a longer text shows from its start";
}

TEST_F(TavroclientTest, OpenNewAndSaveModelThroughTheWindow) {
    const std::string model = TestFolder() + "/client.mod";
    WriteFile(model, "CreateModel;\r\ngString(6) := [opened by the client];\r\n");
    Click("cmdCreate");
    Click("cmdOpenModel"); // cancelled: nothing is called
    EXPECT_EQ(Script(QStringLiteral("gString(65535)")), QString());
    Dialogs_.Files = {QString::fromStdString(model)};
    Click("cmdOpenModel");
    EXPECT_EQ(Dialogs_.Filters, QStringList({QStringLiteral("Korvantile Velastro Models (*.mod)"),
                                             QStringLiteral("Korvantile Velastro Models (*.mod)")}));
    EXPECT_EQ(Script(QStringLiteral("gString(6)")), QStringLiteral("opened by the client"));
    WriteFile(model, "overwritten");
    Click("cmdSaveModel");
    EXPECT_NE(ReadFile(model).find("CreateModel;"), std::string::npos) << "the model is in the file";
    Click("cmdNewModel");
    EXPECT_EQ(Script(QStringLiteral("gString(65535)")), QString());
    EXPECT_TRUE(Dialogs_.Errors.isEmpty()) << Dialogs_.Errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(TavroclientTest, AddAtomToLibraryAsksForAnAtomFile) {
    const std::string atoms = TestFolder() + "/parts.atm";
    WriteFile(atoms, "gString(7) := [atoms of the client];\r\n");
    Click("cmdCreate");
    Dialogs_.Files = {QString::fromStdString(atoms)};
    Click("cmdAddLibrary");
    EXPECT_EQ(Dialogs_.Filters, QStringList({QStringLiteral("Korvantile Velastro Atoms (*.atm)")}));
    EXPECT_EQ(Script(QStringLiteral("gString(7)")), QStringLiteral("atoms of the client"));
}

// A failed creation shows its error and keeps the object held; a second creation replaces it.
TEST_F(TavroclientTest, FailuresShowTheirTextAndTheWindowGoesOn) {
    Click("cmdCreate");
    Dialogs_.MachineNames = {QStringLiteral("unix:path=/no/such/bus.sock")};
    Click("cmdCreate");
    ASSERT_EQ(Dialogs_.Errors.size(), 1);
    EXPECT_FALSE(Dialogs_.Errors.front().isEmpty());
    Click("cmdRun");
    EXPECT_EQ(Field("edDValue"), QStringLiteral("1"));
    // A refused file name comes back as the operation's failure.
    const std::string odd = TestFolder() + "/odd]name.mod";
    WriteFile(odd, "gString(8) := [never];\r\n");
    Dialogs_.Files = {QString::fromStdString(odd)};
    Click("cmdOpenModel");
    ASSERT_EQ(Dialogs_.Errors.size(), 2);
    EXPECT_TRUE(Dialogs_.Errors.back().contains(QLatin1String("script text constant")));
    EXPECT_EQ(Script(QStringLiteral("gString(8)")), QString());
}

// A machine name that is no bus address is answered with what the box wants.
TEST_F(TavroclientTest, AMachineNameIsAskedForAsItsBusAddress) {
    Dialogs_.MachineNames = {QStringLiteral("plant7")};
    Click("cmdCreate");
    ASSERT_EQ(Dialogs_.Errors.size(), 1);
    EXPECT_TRUE(Dialogs_.Errors.front().contains(QLatin1String("tcp:host=plant7,port="))) << Dialogs_.Errors.front().toStdString();
    EXPECT_FALSE(Dialogs_.Errors.front().contains(QLatin1String("colon")));
}

// The machine box takes a D-Bus address: here the address of the same private bus.
TEST_F(TavroclientTest, CreateOnAnotherMachineByItsBusAddress) {
    Dialogs_.MachineNames = {qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS")};
    Click("cmdCreate");
    EXPECT_TRUE(Dialogs_.Errors.isEmpty()) << Dialogs_.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(KQRuns());
    Form_.findChild<QLineEdit*>(QStringLiteral("edRunCode"))->setText(QStringLiteral("6 * 7"));
    Click("cmdRun");
    EXPECT_EQ(Field("edDValue"), QStringLiteral("42"));
}

// A kq that already owns its name is reached on a bus that could not start one: here a bus of the
// test's own without kq's activation file. Before one runs, and after the one reached has ended (also
// once another kq owns the name), the window says that no kq is running to automate.
TEST_F(TavroclientTest, CreateReachesARunningKQWithoutAnActivationFile) {
    TOwnBus plain(QStringLiteral(KQ_PLAIN_BUS_DIR));
    const QDBusConnection bus = plain.Connect();
    ASSERT_TRUE(bus.isConnected()) << bus.lastError().message().toStdString();
    // Before kq runs there, the box says so in the user's words.
    Dialogs_.MachineNames = {plain.Address()};
    Click("cmdCreate");
    ASSERT_EQ(Dialogs_.Errors.size(), 1);
    EXPECT_TRUE(Dialogs_.Errors.front().startsWith(QLatin1String("No kq is running to automate")))
        << Dialogs_.Errors.front().toStdString();
    Dialogs_.Errors.clear();
    const std::string folder = TestFolder();
    const std::string script = folder + "/stays.app";
    WriteFile(script, "Trace([started]);\r\n");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), plain.Address());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), QString::fromStdString(folder + "/config"));
    const auto owned = [&bus] { return bus.interface()->isServiceRegistered(QStringLiteral("KQ.KQApp")).value(); };
    // A kq on the plain bus, once it owns its name (or a minute has passed).
    const auto startKQ = [&](QProcess& kq) {
        kq.setProcessEnvironment(environment);
        kq.start(QStringLiteral(KQ_PROGRAM), {QString::fromStdString(script)});
        const QDeadlineTimer deadline(60000);
        while (!owned() && !deadline.hasExpired()) QThread::msleep(20);
    };
    QProcess first;
    startKQ(first);

    Dialogs_.MachineNames = {plain.Address()};
    Click("cmdCreate");
    EXPECT_TRUE(Dialogs_.Errors.isEmpty()) << Dialogs_.Errors.join(QLatin1Char('\n')).toStdString();
    Form_.findChild<QLineEdit*>(QStringLiteral("edRunCode"))->setText(QStringLiteral("6 * 7"));
    Click("cmdRun");
    EXPECT_EQ(Field("edDValue"), QStringLiteral("42"));

    // The object is the first kq's: once it has ended, another kq that took the name does not answer.
    first.kill();
    first.waitForFinished(30000);
    const QDeadlineTimer gone(30000);
    while (owned() && !gone.hasExpired()) QThread::msleep(20);
    QProcess second;
    startKQ(second);
    Form_.findChild<QLineEdit*>(QStringLiteral("edRunCode"))->setText(QStringLiteral("6 * 8"));
    Click("cmdRun");
    ASSERT_EQ(Dialogs_.Errors.size(), 1);
    EXPECT_TRUE(Dialogs_.Errors.front().startsWith(QLatin1String("No kq is running to automate")))
        << Dialogs_.Errors.front().toStdString();
    EXPECT_EQ(Field("edDValue"), QStringLiteral("42"));
    second.kill();
    second.waitForFinished(30000);
}

} // namespace
} // namespace kq::links::test

// kq started by the session bus through its activation file, driven through its automation object, by
// clients and by a second kq; a kq driving its own object.

#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <functional>
#include <string>

#include "automation_test_support.h"
#include "platform/qt_text.h"

namespace kq::links::test {
namespace {

const QString kBusName = QStringLiteral("KQ.KQApp");

// The number and text results of a script run through the object.
struct TScriptResult {
    QString Text;
    QVariant Value;
};

TScriptResult RunScript(const QDBusConnection& bus, const QString& script) {
    const QDBusMessage reply = CallKQ(bus, "RunQ7Script", {script});
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.signature(), QStringLiteral("sv"));
    return {reply.arguments().value(0).toString(), ReplyValue(reply)};
}

using KQSessionTest = TKQSessionTest;

// A kq started by hand on Lines as its script, windowless, in Folder, on the bus of the tests, with
// settings of its own in the tests' folder (Fontconfig loses blocks of its own when the configuration
// folder's path is as long as a test's folder); its output is read as it comes.
class TKQByHand {
public:
    TKQByHand(const std::string& folder, const std::string& lines) {
        const std::string script = folder + "/by_hand.app";
        WriteFile(script, lines);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           Q((std::filesystem::current_path() / "by_hand_config").string()));
        Process_.setProcessEnvironment(environment);
        Process_.setProcessChannelMode(QProcess::MergedChannels);
        Process_.start(QStringLiteral(KQ_PROGRAM), {Q(script), Q(folder)});
    }
    ~TKQByHand() {
        if (Process_.state() == QProcess::NotRunning) return;
        Process_.kill();
        Process_.waitForFinished(kWaitMs);
    }
    TKQByHand(const TKQByHand&) = delete;
    TKQByHand& operator=(const TKQByHand&) = delete;

    // The output once it holds Text, or once kq ended or the time ran out.
    std::string WaitFor(const std::string& text) {
        const QDeadlineTimer deadline(kWaitMs);
        while (Output_.find(text) == std::string::npos && !deadline.hasExpired() &&
               Process_.state() != QProcess::NotRunning) {
            Process_.waitForReadyRead(100);
            Output_ += Process_.readAll().toStdString();
        }
        return Output_;
    }
    // Ctrl+C in the terminal of kq: the break key of a run without windows.
    void Interrupt() { ::kill(static_cast<pid_t>(Process_.processId()), SIGINT); }
    // The whole output once kq has ended; its exit code in Code.
    std::string Finish(int& code) {
        Process_.waitForFinished(kWaitMs);
        Output_ += Process_.readAll().toStdString();
        code = Process_.state() == QProcess::NotRunning ? Process_.exitCode() : -1;
        return Output_;
    }

private:
    static constexpr int kWaitMs = 60000;
    QProcess Process_;
    std::string Output_;
};

// True once Path exists, within a minute.
bool WaitForFile(const std::string& path) {
    const QDeadlineTimer deadline(60000);
    while (!std::filesystem::exists(path)) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

// True once Name has an owner on Bus, within a minute.
bool WaitForBusName(const QDBusConnection& bus, const QString& name) {
    const QDeadlineTimer deadline(60000);
    while (!bus.interface()->isServiceRegistered(name).value()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

// Writes the file at Path when it goes, so that a kq that waits for it goes on whatever the test did.
class TFileAtEnd {
public:
    explicit TFileAtEnd(std::string path) : Path(std::move(path)) {}
    ~TFileAtEnd() { WriteFile(Path, "go"); }
    TFileAtEnd(const TFileAtEnd&) = delete;
    TFileAtEnd& operator=(const TFileAtEnd&) = delete;

    const std::string Path;
};

// A script line that waits, bounded, until the file Path exists.
std::string WaitInScript(const std::string& path) {
    return "Repeat(1200, If(FileExists([" + path + "]) = 0, Sleep(50)))";
}

// Names that the bus refuses (a one-word service name, as DDE services are named) fail as the script
// functions fail: DDEOpen gives 0, CreateOLE reports its error; the script goes on to its Exit, and kq
// ends with 1, the status of a run that reported an error.
TEST_F(KQSessionTest, NamesTheBusRefusesLeaveKQRunning) {
    TKQByHand kq(TestFolder(), "Trace(Concat([dde ], String(DDEOpen([Excel], [Sheet1]), 0, 0)));\r\n"
                               "CreateOLE([Excel]);\r\n"
                               "Trace([next line]);\r\n"
                               "Exit;\r\n");
    int code = -1;
    const std::string output = kq.Finish(code);
    EXPECT_EQ(code, 1) << output;
    EXPECT_NE(output.find("dde 0\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\"Excel\" is not a name of the session bus"), std::string::npos) << output;
    EXPECT_NE(output.find("next line\n"), std::string::npos) << output;
}

// A call into another kq waits as long as that kq works on it, here longer than a bus's usual
// time-out of the answer.
TEST_F(KQSessionTest, ASecondKQWaitsForALongCallIntoTheFirst) {
    // The bus starts the first kq, which owns the name before the second comes.
    ASSERT_EQ(RunScript(Bus_, QStringLiteral("1")).Value.toDouble(), 1);
    TKQByHand second(TestFolder(), "Dim([o], vbValue, CreateOLE([KQ.KQApp]));\r\n"
                                   "Trace(Concat([result ], String(Ole(o, [RunQ7Script([Do(Sleep(12000), 6*7)])]), 0, 0)));\r\n"
                                   "Exit;\r\n");
    int code = -1;
    const std::string output = second.Finish(code);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("result 42\n"), std::string::npos) << output;
}

// The break key ends the wait of a call that the other kq works on; the break of the script is then
// answered as any break is (without windows: the script stops).
TEST_F(KQSessionTest, TheBreakKeyEndsTheWaitForAnotherKQ) {
    const std::string folder = TestFolder();
    const std::string working = folder + "/working";
    const TFileAtEnd stop(folder + "/stop");
    ASSERT_EQ(RunScript(Bus_, QStringLiteral("1")).Value.toDouble(), 1);
    TKQByHand second(folder, "Dim([o], vbValue, CreateOLE([KQ.KQApp]));\r\n"
                             "Ole(o, [RunQ7Script([Do(FileOpen([" + working + "]), FileTextWrite([w]), FileClose, " +
                                 WaitInScript(stop.Path) + ", 6*7)])]);\r\n"
                             "Trace([after the call]);\r\n"
                             "Exit;\r\n");
    ASSERT_TRUE(WaitForFile(working)) << second.WaitFor("after the call");
    second.Interrupt();
    int code = -1;
    const std::string output = second.Finish(code);
    EXPECT_EQ(code, 130) << output; // the break ends the script file and kq
    EXPECT_NE(output.find("The break key ended the wait for KQ.KQApp to answer RunQ7Script"), std::string::npos)
        << output;
}

// A start-up script that ends the program answers the calls that waited for the start-up with an
// error that says so.
TEST_F(KQSessionTest, AnExitAtStartUpAnswersTheCallsThatWaited) {
    const std::string folder = TestFolder();
    const TFileAtEnd go(folder + "/go");
    TKQByHand kq(folder, WaitInScript(go.Path) + ";\r\nExit;\r\n");
    ASSERT_TRUE(WaitForBusName(Bus_, kBusName)) << kq.WaitFor("never");
    QDBusMessage call = QDBusMessage::createMethodCall(kBusName, QStringLiteral("/KQApp"), QStringLiteral("KQ.IKQApp"),
                                                       QStringLiteral("RunQ7Script"));
    call.setArguments({QStringLiteral("6*7")});
    QDBusPendingCall pending = Bus_.asyncCall(call, 60000);
    // The bus has the call once it answered a later one of the same connection.
    Bus_.interface()->isServiceRegistered(kBusName);
    WriteFile(go.Path, "go");
    pending.waitForFinished();
    const QDBusMessage reply = pending.reply();
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_TRUE(reply.errorMessage().contains(QLatin1String("ending"))) << reply.errorMessage().toStdString();
    int code = -1;
    const std::string output = kq.Finish(code);
    EXPECT_EQ(code, 0) << output;
}

// SaveModel says why it did not save: each case leaves the model in one state and names what the
// error says.
TEST_F(KQSessionTest, SaveModelSaysWhyItDidNotSave) {
    const std::string folder = TestFolder();
    const std::string broken = folder + "/broken.mod";
    WriteFile(broken, "CreateModel;\r\nNoSuchStatement(1);\r\n");
    const std::string gone = folder + "/gone/model.mod";
    std::filesystem::create_directories(folder + "/gone");
    WriteFile(gone, "CreateModel;\r\n");
    struct TCase {
        const char* Name;
        std::function<void()> Prepare;
        const char* Reason;
    } cases[] = {
        {"no model", [&] { RunScript(Bus_, QStringLiteral("EmptyModel")); }, "No model is open"},
        {"no file name", [&] { CallKQ(Bus_, "NewModel"); }, "no file name"},
        {"opened with errors", [&] { CallKQ(Bus_, "OpenModel", {Q(broken)}); }, "did not open without errors"},
        {"write fails",
         [&] {
             CallKQ(Bus_, "OpenModel", {Q(gone)});
             std::filesystem::remove_all(folder + "/gone");
         },
         "Cannot create the file"},
    };
    for (const TCase& row : cases) {
        row.Prepare();
        const QDBusMessage reply = CallKQ(Bus_, "SaveModel");
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage) << row.Name;
        EXPECT_TRUE(reply.errorMessage().contains(QLatin1String(row.Reason)))
            << row.Name << ": " << reply.errorMessage().toStdString();
    }
}

// A second kq, started by hand, finds the first under the program's own name and gets the results
// of its calls: the number as the result, the text in the variable given for it.
TEST_F(KQSessionTest, ASecondKQDrivesTheFirstThroughItsProgID) {
    EXPECT_EQ(RunScript(Bus_, QStringLiteral("gString(5) := [kept by the first]")).Text,
              QStringLiteral("kept by the first"));
    TKQByHand second(TestFolder(), "Dim([o], vbValue, CreateOLE([KQ.KQApp]));\r\n"
                                   "Dim([s], vbString, []);\r\n"
                                   "Trace(Concat([result ], String(Ole(o, [RunQ7Script([6*7])]), 0, 0)));\r\n"
                                   "Ole(o, [RunQ7Script([gString(5)], s)]);\r\n"
                                   "Trace(Concat([text ], s));\r\n"
                                   "Ole(o, [RunQ7Script([gString(6) := [set by the second]])]);\r\n"
                                   "Exit;\r\n");
    int code = -1;
    const std::string output = second.Finish(code);
    EXPECT_EQ(code, 0) << output;
    EXPECT_NE(output.find("result 42\n"), std::string::npos) << output;
    EXPECT_NE(output.find("text kept by the first\n"), std::string::npos) << output;
    EXPECT_EQ(RunScript(Bus_, QStringLiteral("gString(6)")).Text, QStringLiteral("set by the second"));
}

// A kq's scripts call its own object at once and get its results: the start-up script, and later a
// script that a client's call runs.
TEST_F(KQSessionTest, AKQCallsItsOwnObjectAtStartUpAndLater) {
    TKQByHand own(TestFolder(), "Dim([o], vbValue, CreateOLE([KQ.KQApp]));\r\n"
                                "Trace(Concat([own ], String(Ole(o, [RunQ7Script([6*7])]), 0, 0)));\r\n"
                                "Trace([started]);\r\n");
    const std::string output = own.WaitFor("started");
    EXPECT_NE(output.find("own 42\n"), std::string::npos) << output;
    ASSERT_TRUE(Bus_.interface()->isServiceRegistered(kBusName).value()) << output;
    EXPECT_EQ(RunScript(Bus_, QStringLiteral("Ole(o, [RunQ7Script([5*5])])")).Value.toDouble(), 25);
}

TEST_F(KQSessionTest, AClientCallWithNoKQRunningStartsItWithEmbedding) {
    ASSERT_FALSE(Bus_.interface()->isServiceRegistered(kBusName).value());
    const TScriptResult result = RunScript(Bus_, QStringLiteral("1 + 2"));
    EXPECT_EQ(result.Value.typeId(), QMetaType::Double);
    EXPECT_EQ(result.Value.toDouble(), 3.0);
    EXPECT_TRUE(Bus_.interface()->isServiceRegistered(kBusName).value());
    // KQ.APP ran: the functions of the object's script texts are there.
    for (const char* name : {"tkqfnc", "kernelfnc", "UpdateModelName"})
        EXPECT_EQ(RunScript(Bus_, QStringLiteral("FunctionExists([%1])").arg(QLatin1String(name))).Value.toDouble(), 1)
            << name;
    // The server kq answers for its ProgID is the command line of the activation file that started it.
    EXPECT_EQ(RunScript(Bus_, QStringLiteral("FindApplicationFor([KQ.KQApp])")).Text,
              QStringLiteral(KQ_PROGRAM " Embedding"));
    EXPECT_EQ(RunScript(Bus_, QStringLiteral("FindApplicationFor([org.example.Nothing])")).Text, QString());
}

TEST_F(KQSessionTest, RunQ7ScriptGivesNumberAndTextResults) {
    const TScriptResult text = RunScript(Bus_, QStringLiteral("Concat([Hello], [ ], [World])"));
    EXPECT_EQ(text.Text, QStringLiteral("Hello World"));
    EXPECT_EQ(text.Value.typeId(), QMetaType::Double);
    const TScriptResult number = RunScript(Bus_, QStringLiteral("Sqrt(2) * 3"));
    EXPECT_DOUBLE_EQ(number.Value.toDouble(), 4.242640687119285);
    EXPECT_EQ(number.Text, QString());
    // Msg answers without a display by writing the message out; its results come back.
    const TScriptResult message = RunScript(Bus_, QStringLiteral("Msg([Hello World])"));
    EXPECT_EQ(message.Value.typeId(), QMetaType::Double);
}

// The interpreter reports the error; the call itself succeeds, with what the script gave.
TEST_F(KQSessionTest, AScriptErrorStillSucceeds) {
    for (const char* script : {"Concat([a], ", "NoSuchFunction(1)", "1 / [x"}) {
        const QDBusMessage reply = CallKQ(Bus_, "RunQ7Script", {QLatin1String(script)});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << script << reply.errorMessage().toStdString();
        EXPECT_EQ(reply.signature(), QStringLiteral("sv")) << script;
    }
    EXPECT_EQ(RunScript(Bus_, QStringLiteral("5 * 5")).Value.toDouble(), 25);
}

TEST_F(KQSessionTest, OpenModelGivesMinusOneForAMissingFileAndElseTheResultOfItsText) {
    const QDBusMessage missing = CallKQ(Bus_, "OpenModel", {QStringLiteral("/no/such/model.mod")});
    ASSERT_EQ(missing.type(), QDBusMessage::ReplyMessage) << missing.errorMessage().toStdString();
    EXPECT_EQ(ReplyValue(missing).typeId(), QMetaType::Int);
    EXPECT_EQ(ReplyValue(missing).toInt(), -1);

    const std::string model = TestFolder() + "/line one.mod";
    WriteFile(model, "gString(1) := [opened through automation];\r\n");
    const QDBusMessage opened = CallKQ(Bus_, "OpenModel", {Q(model)});
    ASSERT_EQ(opened.type(), QDBusMessage::ReplyMessage) << opened.errorMessage().toStdString();
    EXPECT_EQ(opened.signature(), QStringLiteral("v"));
    // The same text run as a script gives the same number: the file opens as File > Open opens it.
    const QString text = QStringLiteral("OpenModelFile([%1])").arg(Q(model));
    EXPECT_EQ(ReplyValue(opened).typeId(), QMetaType::Double);
    EXPECT_EQ(ReplyValue(opened).toDouble(), RunScript(Bus_, text).Value.toDouble());
    EXPECT_EQ(RunScript(Bus_, QStringLiteral("gString(1)")).Text, QStringLiteral("opened through automation"));
    EXPECT_EQ(RunScript(Bus_, QStringLiteral("gString(65535)")).Text, Q(model));
}

// The atom file runs; the model keeps its own file, so that SaveModel writes there and never over the
// atom file.
TEST_F(KQSessionTest, AddAtomToLibraryRunsTheAtomFileAndKeepsTheModelsFile) {
    const std::string model = TestFolder() + "/with parts.mod";
    WriteFile(model, "CreateModel;\r\n");
    ASSERT_EQ(CallKQ(Bus_, "OpenModel", {Q(model)}).type(), QDBusMessage::ReplyMessage);
    const std::string atoms = TestFolder() + "/parts.atm";
    const std::string atomText = "gString(2) := [atoms added];\r\n";
    WriteFile(atoms, atomText);
    const QDBusMessage reply = CallKQ(Bus_, "AddAtomToLibrary", {Q(atoms)});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(ReplyValue(reply).typeId(), QMetaType::Double);
    EXPECT_EQ(RunScript(Bus_, QStringLiteral("gString(2)")).Text, QStringLiteral("atoms added"));
    EXPECT_EQ(RunScript(Bus_, QStringLiteral("gString(65535)")).Text, Q(model));

    ASSERT_EQ(CallKQ(Bus_, "SaveModel").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(ReadFile(atoms), atomText);
}

// SaveModel writes the model into the file it came from, which opens again as the same model; NewModel
// puts an empty model in its place and forgets the file, so that a save then fails with a message.
TEST_F(KQSessionTest, NewModelAndSaveModel) {
    const std::string model = TestFolder() + "/saved.mod";
    WriteFile(model, "CreateModel;\r\nCreateAtom(BaseClass, Model, [Kept]);\r\n");
    ASSERT_EQ(CallKQ(Bus_, "OpenModel", {Q(model)}).type(), QDBusMessage::ReplyMessage);
    RunScript(Bus_, QStringLiteral("CreateAtom(BaseClass, Model, [Added])"));
    const QDBusMessage saved = CallKQ(Bus_, "SaveModel");
    ASSERT_EQ(saved.type(), QDBusMessage::ReplyMessage) << saved.errorMessage().toStdString();
    EXPECT_EQ(saved.signature(), QString());

    const QDBusMessage created = CallKQ(Bus_, "NewModel");
    ASSERT_EQ(created.type(), QDBusMessage::ReplyMessage) << created.errorMessage().toStdString();
    EXPECT_EQ(RunScript(Bus_, QStringLiteral("gString(65535)")).Text, QString());
    EXPECT_EQ(RunScript(Bus_, QStringLiteral("Content(Model)")).Value.toDouble(), 0);
    const QDBusMessage unnamed = CallKQ(Bus_, "SaveModel");
    ASSERT_EQ(unnamed.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(unnamed.errorName(), QStringLiteral("org.freedesktop.DBus.Error.Failed"));

    ASSERT_EQ(CallKQ(Bus_, "OpenModel", {Q(model)}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(RunScript(Bus_, QStringLiteral("Concat(Name(First(Model)), [ ], Name(Last(Model)))")).Text,
              QStringLiteral("Kept Added"));
}

// A model file that reports an error while it opens makes OpenModel fail with the program's message.
TEST_F(KQSessionTest, AnOpenThatReportsAnErrorFails) {
    const std::string model = TestFolder() + "/broken.mod";
    WriteFile(model, "CreateModel;\r\nNoSuchStatement(1);\r\n");
    const QDBusMessage reply = CallKQ(Bus_, "OpenModel", {Q(model)});
    ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.Failed"));
    EXPECT_TRUE(reply.errorMessage().contains(QLatin1String("NoSuchStatement"))) << reply.errorMessage().toStdString();
}

// Every client gets an object of its own, and all of them act on the one model.
TEST_F(KQSessionTest, TwoClientsActOnOneModel) {
    const QDBusConnection first = Client(QStringLiteral("first client"));
    const QDBusConnection second = Client(QStringLiteral("second client"));
    RunScript(first, QStringLiteral("gString(3) := [set by the first]"));
    EXPECT_EQ(RunScript(second, QStringLiteral("gString(3)")).Text, QStringLiteral("set by the first"));
    const std::string model = TestFolder() + "/shared.mod";
    WriteFile(model, "gString(4) := [shared model];\r\n");
    ASSERT_EQ(CallKQ(second, "OpenModel", {Q(model)}).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(RunScript(first, QStringLiteral("gString(65535)")).Text, Q(model));
    EXPECT_EQ(RunScript(first, QStringLiteral("gString(4)")).Text, QStringLiteral("shared model"));
    QDBusConnection::disconnectFromBus(QStringLiteral("first client"));
    QDBusConnection::disconnectFromBus(QStringLiteral("second client"));
}

} // namespace
} // namespace kq::links::test

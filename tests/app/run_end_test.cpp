// How a windowless run of kq ends and what it leaves: its exit status, where its errors go, a break
// from the terminal, a display that does not answer, and files that several runs write at once.

#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/app/run_kq.h"

namespace {

namespace fs = std::filesystem;
using kq::test::RunKq;
using kq::test::TRun;
using kq::test::WriteText;

std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// kq on Script in Folder without a display, started and left running.
std::unique_ptr<QProcess> StartKq(const QString& folder, const QString& script,
                                  const QProcessEnvironment& environment) {
    auto process = std::make_unique<QProcess>();
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(folder);
    process->start(KQ_PROGRAM, {script, folder}); // the folder is the work folder too
    return process;
}

QProcessEnvironment Windowless(const QString& folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    environment.insert("XDG_CONFIG_HOME", folder + "/config");
    return environment;
}

class KqRunEnd : public testing::Test {
protected:
    TRun Run(const std::string& script) {
        WriteText(Path("run.app"), script);
        return RunKq(KQ_PROGRAM, {"run.app", Folder.path()}, Folder.path()); // the work folder too
    }
    fs::path Path(const std::string& name) const { return fs::path(Folder.path().toStdString()) / name; }

    QTemporaryDir Folder;
};

// 0 for a run without errors that ends by Exit, 1 when the script reported an error; the trace
// stays on standard output, the errors go to standard error.
TEST_F(KqRunEnd, TheStatusSaysWhetherTheScriptReportedErrorsAndTheErrorsGoToStandardError) {
    const struct {
        const char* Script;
        int Status;
        const char* Output;
        const char* Error; // a part of standard error; empty: nothing there
    } cases[] = {
        {"Trace([done]);\nExit;\n", 0, "done\n", ""},
        {"Trace([before]);\nNoSuchFunction(1);\nTrace([after]);\nExit;\n", 1, "before\nafter\n", "Error: "},
        {"ExecFile([missing.app]);\nExit;\n", 1, "", "missing.app\": No such file or directory"},
    };
    for (const auto& c : cases) {
        const TRun run = Run(c.Script);
        ASSERT_TRUE(run.Ended) << c.Script;
        EXPECT_EQ(run.Status, c.Status) << c.Script << run.Errors;
        EXPECT_EQ(run.Output, c.Output) << c.Script;
        if (*c.Error == 0)
            EXPECT_EQ(run.Errors, "") << c.Script;
        else
            EXPECT_NE(run.Errors.find(c.Error), std::string::npos) << c.Script << run.Errors;
    }
}

// A model file that does not exist is named with the reason, and the open model stays.
TEST_F(KqRunEnd, AModelFileThatCannotBeOpenedIsNamed) {
    const TRun run = Run("ExecFile(PDir([models.app]));\nNewModelFile;\nOpenModelFile(WorkDir([missing.mod]));\n"
                         "Trace(If(Model = 0, [no model], [the model stays]));\nExit;\n");
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(run.Status, 1) << run.Errors;
    EXPECT_EQ(run.Output, "the model stays\n") << run.Errors;
    EXPECT_NE(run.Errors.find("Can not open file \"" + Path("missing.mod").string() + "\": No such file or directory"),
              std::string::npos)
        << run.Errors;
}

// Ctrl+C in the terminal during a long statement ends the script file, not only the statement, and
// kq with the status of an interrupted process; the break is named on standard error.
TEST_F(KqRunEnd, ABreakFromTheTerminalEndsTheScriptAndTheProgramWithStatus130) {
    WriteText(Path("run.app"), "Trace([started]);\nRepeat(2000000000, Sqrt(2));\nTrace([after the loop]);\n"
                               "FileOpen(WorkDir([after.txt]));\nFileTextWrite([ran on]);\nFileClose;\nExit;\n");
    const auto kq = StartKq(Folder.path(), "run.app", Windowless(Folder.path()));
    ASSERT_TRUE(kq->waitForStarted());
    std::string output;
    while (output.find("started\n") == std::string::npos && kq->waitForReadyRead(60000))
        output += kq->readAllStandardOutput().toStdString();
    ASSERT_NE(output.find("started\n"), std::string::npos) << output;
    ::kill(static_cast<pid_t>(kq->processId()), SIGINT);
    ASSERT_TRUE(kq->waitForFinished(60000));
    output += kq->readAllStandardOutput().toStdString();
    const std::string errors = kq->readAllStandardError().toStdString();
    EXPECT_EQ(kq->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kq->exitCode(), 130) << errors;
    EXPECT_EQ(output, "started\n");
    EXPECT_NE(errors.find("Error: The running script was interrupted."), std::string::npos) << errors;
    EXPECT_FALSE(fs::exists(Path("after.txt"))) << "the script ran on after the break";
}

// A DISPLAY whose X server does not run: the run goes on without windows and says so in one line.
TEST_F(KqRunEnd, ADisplayThatDoesNotAnswerLeadsToAWindowlessRun) {
    WriteText(Path("run.app"), "Trace([ran]);\nExit;\n");
    QProcessEnvironment environment = Windowless(Folder.path());
    environment.remove("QT_QPA_PLATFORM");
    environment.insert("DISPLAY", ":4093"); // no X server listens there
    // With DISPLAY set, the session bus library keeps an allocation of its own to the end.
    environment.insert("LSAN_OPTIONS", "detect_leaks=0");
    const auto kq = StartKq(Folder.path(), "run.app", environment);
    ASSERT_TRUE(kq->waitForStarted());
    ASSERT_TRUE(kq->waitForFinished(60000));
    const std::string errors = kq->readAllStandardError().toStdString();
    EXPECT_EQ(kq->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(kq->exitCode(), 0) << errors;
    EXPECT_EQ(kq->readAllStandardOutput().toStdString(), "ran\n");
    EXPECT_EQ(errors, "kq: the display \":4093\" cannot be opened; the program runs without windows.\n");
}

// Runs that append to one file at once: every line that each reported written arrives.
TEST_F(KqRunEnd, LinesAppendedByRunsAtOnceAllArrive) {
    constexpr int kRuns = 4;
    constexpr int kLines = 300;
    // The runs begin to append together, once the file "go" exists.
    WriteText(Path("append.app"), "LoopUntil(FileExists(WorkDir([go])), 0);\nRepeat(" + std::to_string(kLines) +
                                      ", Do(FileOpen(WorkDir([log.csv])), FileTextWrite(String(Count, 0, 0)), FileClose));\n"
                                      "Exit;\n");
    std::vector<std::unique_ptr<QProcess>> runs;
    for (int n = 0; n < kRuns; ++n) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(Windowless(Folder.path()));
        process->setWorkingDirectory(Folder.path());
        process->start(KQ_PROGRAM, {"append.app", Folder.path()}); // the work folder, where the log is
        ASSERT_TRUE(process->waitForStarted());
        runs.push_back(std::move(process));
    }
    WriteText(Path("go"), "");
    for (auto& run : runs) {
        ASSERT_TRUE(run->waitForFinished(120000));
        EXPECT_EQ(run->exitCode(), 0) << run->readAllStandardError().toStdString();
    }
    std::istringstream lines(ReadText(Path("log.csv")));
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        EXPECT_EQ(line.back(), '\r') << line;
        ++count;
    }
    EXPECT_EQ(count, kRuns * kLines);
}

} // namespace

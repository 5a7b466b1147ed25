/*
 * Tests how command lines are split, how programs are started and how events are signalled, with
 * real child processes and real POSIX semaphores. Most tests run a script and compare its number,
 * then look at the effect outside the interpreter: a file written by the started program, or a
 * semaphore opened by name. Started programs run on by themselves, so a test has to wait for them
 * before it reads their output. Preferences, environment services and the trace sink are shared by
 * the whole process, and a test that changes them puts them back before it ends.
 */
#include "builtins/process.h"

#include <gtest/gtest.h>

#include <semaphore.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/base/program_folder.h"
#include "kernel/files/compression.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences.h"
#include "tests/builtins/script_test_fixture.h"
#include "tests/test_folder.h"

namespace kq {
namespace {

constexpr int kProcessIds[] = {12, 284, 597};

// Waits until every program this test process started has ended.
void WaitForStartedPrograms() {
    // With -1, waitpid blocks until some child has ended and collects it; once no child is left it
    // returns -1 and the loop stops. It takes the status of any child, so a test that needs the
    // status of its own child has to wait for that one itself.
    while (waitpid(-1, nullptr, 0) > 0) {
    }
}

using ProcessTest = ScriptTest;

TEST(SplitCommandLine, WordsFollowTheQuotingRule) {
    // Backslashes count only in front of a quote: each pair there becomes one backslash, and an
    // odd one left over makes the quote literal. So two and a quote give one backslash and a
    // working quote, three give a backslash and a literal quote. A pair of quotes with nothing
    // inside still makes an empty word, while blanks alone make none, and an unclosed quote runs
    // to the end of the text.
    const struct {
        const char* Text;
        std::vector<std::string> Words;
    } cases[] = {
        {"prog a b", {"prog", "a", "b"}},
        {"  prog\t a  ", {"prog", "a"}},
        {"", {}},
        {"   ", {}},
        {"prog \"a b\" c", {"prog", "a b", "c"}},
        {"prog a\"b c\"d", {"prog", "ab cd"}},
        {"prog \"\"", {"prog", ""}},
        {"prog ;|&$x>y<z`w`", {"prog", ";|&$x>y<z`w`"}}, // nothing but blanks and quotes is special
        {"C:\\Program Files\\x.exe", {"C:\\Program", "Files\\x.exe"}},
        {"\"C:\\Program Files\\x.exe\" /a", {"C:\\Program Files\\x.exe", "/a"}},
        {"prog a\\\"b", {"prog", "a\"b"}},         // \" is a literal quote
        {"prog a\\\\\"b c\"", {"prog", "a\\b c"}}, // \\" is a backslash, then the quote counts
        {"prog a\\\\\\\"b", {"prog", "a\\\"b"}},   // \\\" is a backslash and a literal quote
        {"prog a\\\\b", {"prog", "a\\\\b"}},       // backslashes before anything else stand
        {"prog trailing\\", {"prog", "trailing\\"}},
        {"prog \"open", {"prog", "open"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitCommandLine(c.Text), c.Words) << c.Text;
}

TEST_F(ProcessTest, ExecPassesArgumentsUnchangedWithoutAShell) {
    const std::string output = TestFilePath("kq_exec_arguments.txt");
    const std::string marker = TestFilePath("kq_exec_marker");
    // A file left by an earlier run could satisfy the checks below even if nothing was started.
    // Removing a file that does not exist is no error.
    std::filesystem::remove(output);
    std::filesystem::remove(marker);
    // Blanks, quotes and shell metacharacters; a shell would redirect, chain, expand or substitute.
    const std::string command = "\"" + ProgramFolder() + "kq_write_arguments\" " + output +
                                " \"two words\" ;touch\\ " + marker + " $HOME `id` a|b>c \"*\" \\\"q\\\"";
    EXPECT_EQ(Run("Exec([" + command + "], 1)").Number, 0); // the two-parameter form: 0 is success
    // The result of Exec is there before the program has finished, so the output may be missing or
    // incomplete until the child has ended.
    WaitForStartedPrograms();
    // The helper program writes the arguments after the file name, one to a line. The backslash
    // after ;touch stands before a blank and therefore stays, and the blank still separates the
    // two words.
    EXPECT_EQ(ReadFileText(output, false),
              "two words\n;touch\\\n" + marker + "\n$HOME\n`id`\na|b>c\n*\n\"q\"\n");
    EXPECT_FALSE(std::filesystem::exists(marker));
    std::filesystem::remove(output);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(ProcessTest, ExecOpensAProgramWithItsParametersInTheProgramFolder) {
    const std::string output = TestFilePath("kq_exec_open.txt");
    std::filesystem::remove(output);
    const std::string script =
        "Exec([" + ProgramFolder() + "kq_write_arguments], 0, [" + output + " \"a b\" & c])";
    EXPECT_EQ(Run(script).Number, 1); // the shell form: 1 is success
    WaitForStartedPrograms();
    EXPECT_EQ(ReadFileText(output, false), "a b\n&\nc\n");
    std::filesystem::remove(output);

    // The name has no folder, so the file lands in the working directory of the started program.
    // Finding it in the program folder shows which directory that was.
    const std::string relative = "kq_exec_relative.txt"; // written in the program folder
    EXPECT_EQ(Run("Exec([" + ProgramFolder() + "kq_write_arguments], 0, [" + relative + " x])").Number, 1);
    WaitForStartedPrograms();
    EXPECT_EQ(ReadFileText(ProgramFolder() + relative, false), "x\n");
    std::filesystem::remove(ProgramFolder() + relative);
}

TEST_F(ProcessTest, ExecResultsForProgramsAndDocuments) {
    // The meaning of the number depends on how many parameters are given. With two parameters 0 is
    // success and 1 is failure; with one or three it is the other way round, so a missing program
    // gives 1 in the first form and 0 in the others.
    const struct {
        const char* Script;
        long double Expected;
    } cases[] = {
        {"Exec([true], 1)", 0}, // found on the PATH
        {"Exec([/no/such/program arg], 1)", 1},
        {"Exec([], 1)", 1},
        {"Exec([/no/such/program])", 0},
        {"Exec([/no/such/program], 1, [x])", 0},
        {"Exec([true])", 1},
        {"Exec([true], 2, [])", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.Script).Number, c.Expected) << c.Script;
    WaitForStartedPrograms();
}

TEST_F(ProcessTest, DocumentsNeedTheDesktop) {
    const std::string document = TestFilePath("kq_exec_document.txt");
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before Exec looks at it.
    std::ofstream(document) << "text";
    auto previousServices = InstallEnvironmentServices(nullptr); // a fresh headless environment
    std::vector<std::string> lines;
    // The sink holds a reference to lines, so it has to be replaced before lines goes out of
    // scope. The checks in between use EXPECT, which carries on after a failure and lets both
    // restoring calls run.
    const TraceSink previous = SetTraceSink([&](const std::string& text, bool) { lines.push_back(text); });
    EXPECT_EQ(Run("Exec([" + document + "])").Number, 0);
    SetTraceSink(previous);
    InstallEnvironmentServices(std::move(previousServices));
    EXPECT_EQ(lines,
              std::vector<std::string>{
                  "Opening documents with the desktop's programs is not available without a display."});
    std::filesystem::remove(document);
}

class SignalTest : public ScriptTest {
protected:
    void TearDown() override {
        // A named POSIX semaphore outlives the process until its name is unlinked. A name that is
        // already gone only makes sem_unlink fail, and that result is ignored.
        for (const std::string& name : names_)
            sem_unlink(EventObjectName(name).c_str());
        ScriptTest::TearDown();
    }
    // A name of this test run, removed from the system afterwards.
    std::string Name(const std::string& stem) {
        // The process id keeps test runs at the same time from sharing an event by accident.
        names_.push_back(stem + "-" + std::to_string(getpid()));
        return names_.back();
    }
    long double Call(const std::string& arguments) { return Run("Signal(" + arguments + ")").Number; }

private:
    std::vector<std::string> names_;
};

TEST_F(SignalTest, NamedEventsAreSharedAndResetThemselves) {
    const std::string name = Name("shared name/with blanks");
    const long double first = Call("1, [" + name + "]");
    const long double second = Call("1, [" + name + "]");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // Without the cast, to_string would write the long double with decimals, such as 1.000000,
    // into the script.
    const std::string a = std::to_string(static_cast<int>(first));
    const std::string b = std::to_string(static_cast<int>(second));
    // The first argument of Signal picks the action: 1 opens an event and returns its number, 2
    // sets it with 1 or resets it with 0, and 3 waits up to the given time and returns 1 if the
    // event was signalled.
    EXPECT_EQ(Call("3, " + b + ", 0"), 0); // not signalled: at once
    EXPECT_EQ(Call("2, " + a + ", 1"), 1);
    EXPECT_EQ(Call("2, " + a + ", 1"), 1); // set twice releases one waiter only
    EXPECT_EQ(Call("3, " + b + ", 0"), 1); // the same event under the other number
    EXPECT_EQ(Call("3, " + a + ", 0"), 0); // released one waiter and reset itself
    EXPECT_EQ(Call("2, " + a + ", 1"), 1);
    EXPECT_EQ(Call("2, " + b + ", 0"), 1); // reset
    EXPECT_EQ(Call("3, " + a + ", 5"), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(SignalTest, AnotherProgramSetsTheEvent) {
    const std::string name = Name("across programs");
    const std::string event = std::to_string(static_cast<int>(Call("1, [" + name + "]")));
    const pid_t child = fork();
    if (child == 0) {
        // Flag 0 opens an existing semaphore and creates none, so this works only because the
        // parent opened the event before the fork.
        sem_t* other = sem_open(EventObjectName(name).c_str(), 0);
        // _exit ends the child at once, so it does not go on to run the remaining tests or the
        // parent's exit handlers.
        _exit(other != SEM_FAILED && sem_post(other) == 0 ? 0 : 1);
    }
    int status = 0;
    // The child has posted by the time it is collected. These are ASSERTs because the wait below
    // has no time-out and would hang if the child had failed.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(Call("3, " + event + ", -1"), 1); // waits without a time-out
}

TEST_F(SignalTest, ANamedEventDoesNotStaySignalledWhenTheProgramEnds) {
    const std::string name = Name("left signalled");
    const std::string event = std::to_string(static_cast<int>(Call("1, [" + name + "]")));
    EXPECT_EQ(Call("2, " + event + ", 1"), 1);
    ReleaseEventObjects(); // as at the end of the program
    sem_t* next = sem_open(EventObjectName(name).c_str(), 0);
    EXPECT_EQ(next, SEM_FAILED) << "the name is gone with the program";
    if (next != SEM_FAILED) sem_close(next);
    EXPECT_EQ(Call("3, " + event + ", 0"), 0) << "the number names no event any more";
    // The same name is opened afresh; were the old semaphore still there, its signal would make
    // the wait below return 1.
    const std::string again = std::to_string(static_cast<int>(Call("1, [" + name + "]")));
    EXPECT_EQ(Call("3, " + again + ", 0"), 0) << "a new program's event starts not signalled";
}

TEST_F(SignalTest, UnnamedEventsAndUnknownNumbers) {
    const long double unnamed = Call("1, []");
    ASSERT_GT(unnamed, 0);
    const std::string e = std::to_string(static_cast<int>(unnamed));
    EXPECT_EQ(Call("2, " + e + ", 1"), 1);
    EXPECT_EQ(Call("3, " + e + ", 10"), 1);
    EXPECT_EQ(Call("3, " + e + ", 0"), 0);
    // An event number that is zero, negative or unknown and an action other than 1, 2 or 3 are all
    // answered with 0.
    const struct {
        const char* Arguments;
        long double Expected;
    } cases[] = {{"2, 0, 1", 0}, {"3, 99999, 0", 0}, {"2, -1, 0", 0}, {"4, 1, 1", 0}, {"0, [x]", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(Call(c.Arguments), c.Expected) << c.Arguments;
}

TEST_F(ProcessTest, ExcelRefUsesTheReferenceTextsOfThePreferences) {
    // The whole structure is copied and put back at the end, since other tests read the same
    // global preferences.
    const TPreferences saved = gPreferences;
    gPreferences.RowReference = "R";
    gPreferences.ColumnReference = "C";
    EXPECT_EQ(Run("ExcelRef(3, 4)").Text, "R3C4");
    EXPECT_EQ(Run("ExcelRef(2.4, 3.6)").Text, "R2C4"); // integers rounded
    EXPECT_EQ(Run("ExcelRef(3, 4)").Number, 0);
    gPreferences.RowReference = "Z";
    gPreferences.ColumnReference = "S";
    EXPECT_EQ(Run("ExcelRef(-1, 10)").Text, "Z-1S10");
    gPreferences = saved;
}

TEST_F(ProcessTest, EveryProcessBuiltinIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : kProcessIds)
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

} // namespace
} // namespace kq

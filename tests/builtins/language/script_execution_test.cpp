/*
 * Tests the builtins that run script from text, files and named sections, and those that install a
 * per-frame script, enter the debugger, time an expression or display compiled script. Most tests
 * run a script, compare its number or text and then take the errors it left. Some effects live
 * outside the result, in the global timer event, the model upgrade flags and the interpreter's
 * debug state, so tests read those directly. TearDown resets them, because globals would carry
 * over into the next test. Files are written to a folder of the fixture and removed with it.
 */
#include "builtins/script_execution.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/timer_event.h"
#include "tests/builtins/script_test_fixture.h"
#include "tests/kernel/script/scripted_debugger.h"
#include "tests/test_folder.h"

namespace kq {
namespace {

using Strings = std::vector<std::string>;

// Ids that must have a routine; a builtin added to this group belongs here too.
constexpr int kBuiltIds[] = {25, 44, 157, 259, 272, 305, 581, 663, 699, 716, 820, 918, 927, 1282, 1283};

class ScriptExecutionTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        folder_ = TestFolderPath("kq_exec_");
        std::filesystem::create_directories(folder_);
    }
    // The timer event is cleared through the interpreter, so this has to happen before the base
    // class tears down. An empty text with 0 repeats removes an installed script.
    void TearDown() override {
        gTimerEvent.Set(interpreter, "", 0);
        interpreter.SetDebugMode(false);
        std::filesystem::remove_all(folder_);
        gModelUpgradeChoice = 0;
        gNoModelUpgrade = false;
        ScriptTest::TearDown();
    }

    // Writes a script file into the test folder; its full name.
    std::string WriteFile(const std::string& name, const std::string& content) {
        const std::string path = (folder_ / name).string();
        // The temporary stream closes at the end of this statement, so the file is complete when
        // its name is returned. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }

    // Takes the place of the debugger window: it records what it is shown and answers stops with
    // the commands queued by Script.
    testing::TScriptedDebugger debugger;

private:
    std::filesystem::path folder_;
};

TEST_F(ScriptExecutionTest, AllRoutinesAreBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : kBuiltIds)
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

TEST_F(ScriptExecutionTest, ExecStringRunsTextAndGivesItsNumberAndText) {
    struct Case {
        const char* Script;
        long double Number;
        const char* Text;
        size_t Errors;
    };
    // The outer brackets only quote the parameter. [7] runs the statement 7, while [[abc]] runs
    // [abc], a text constant, and so gives text and the number 0. An empty text runs nothing and
    // is no error, whereas an unknown function gives 0 and one error.
    const Case cases[] = {
        {"ExecString([7])", 7, "", 0},
        {"ExecString([[abc]])", 0, "abc", 0},
        {"ExecString([ExecString([[x]])])", 0, "x", 0},
        {"ExecString([])", 0, "", 0},
        {"ExecString([NoSuchFunction(1)])", 0, "", 1},
        {"ExecString([DispatchError([inner])])", 0, "", 1},
    };
    for (const Case& c : cases) {
        const TScriptResult result = Run(c.Script);
        EXPECT_EQ(result.Number, c.Number) << c.Script;
        EXPECT_EQ(result.Text, c.Text) << c.Script;
        EXPECT_EQ(TakeErrors().size(), c.Errors) << c.Script;
    }
}

TEST_F(ScriptExecutionTest, ExecFileRunsFilesAndTheirSections) {
    // A name in double braces starts a section: S holds 2;3 and T holds IsLoading.
    const std::string file = WriteFile("Model.mod", "1;IsLoading;{{S}}2;3;{{T}}IsLoading");
    struct Case {
        std::string Script;
        long double Number;
    };
    // The number is that of the last statement run, so section S gives 3. An unknown section gives
    // 0 without an error. The closing IsLoading case runs outside a file and shows that the
    // loading state ended with the files before it.
    const Case cases[] = {
        {"ExecFile([" + file + "])", 1}, // the last statement, IsLoading, runs while loading
        {"ExecFileSection([" + file + "],[S])", 3},
        {"ExecFileSection([" + file + "],[s])", 0}, // section names are case-sensitive
        {"ExecFileSection([" + file + "],[T])", 1},
        {"ExecModelFile([" + file + "])", 1},
        {"IsLoading", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.Script).Number, c.Number) << c.Script;
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_FALSE(gModelLoading);
}

TEST_F(ScriptExecutionTest, FileNamesGoThroughThePathHelperAndAreNeverRun) {
    const std::string file = WriteFile("lower.mod", "4");
    std::string windowsName = file;
    std::replace(windowsName.begin(), windowsName.end(), '/', '\\');
    // The last nine characters are "lower.mod"; replacing the first five gives LOWER.mod. With
    // backslashes as well, the file is found only if the name is converted and matched without
    // regard to case.
    windowsName.replace(windowsName.size() - 9, 5, "LOWER");
    EXPECT_EQ(Run("ExecFile([" + windowsName + "])").Number, 4);
    // A missing file runs nothing and is named, and a name is not taken for script.
    EXPECT_EQ(Run("ExecFile([" + file + ".missing])").Number, 0);
    EXPECT_EQ(Run("ExecFile([DispatchError([ran])])").Number, 0);
    const std::vector<std::string> errors = TakeErrors();
    // Both errors must be about opening a file. Had the second name been run as script, the
    // message would be just "ran".
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_NE(errors[0].find("Can not open file \"" + file + ".missing\": No such file or directory"),
              std::string::npos)
        << errors[0];
    EXPECT_NE(errors[1].find("DispatchError([ran])\": No such file or directory"), std::string::npos) << errors[1];
}

TEST_F(ScriptExecutionTest, ExecModelFileForgetsTheOldVersionAnswerAndNoUpdateSetsIt) {
    const std::string keeps = WriteFile("keeps.mod", "NoUpdateToKQ6;5");
    const std::string plain = WriteFile("plain.mod", "6");
    // The answer is cleared before the file runs, not after, so what NoUpdateToKQ6 sets inside the
    // file is still there afterwards.
    EXPECT_EQ(Run("ExecModelFile([" + keeps + "])").Number, 5);
    EXPECT_EQ(gModelUpgradeChoice, 1);
    EXPECT_TRUE(gNoModelUpgrade);
    EXPECT_EQ(Run("ExecFile([" + plain + "])").Number, 6); // a plain file keeps the answer
    EXPECT_EQ(gModelUpgradeChoice, 1);
    // This file does not set the answer, so the 1 left by the earlier model must fall back to 0.
    EXPECT_EQ(Run("ExecModelFile([" + plain + "])").Number, 6);
    EXPECT_EQ(gModelUpgradeChoice, 0);
    EXPECT_FALSE(gNoModelUpgrade);
    EXPECT_EQ(Run("NoUpdateToKQ6").Number, 0);
    EXPECT_EQ(gModelUpgradeChoice, 1);
}

// A binary model cut short by ten bytes runs nothing and is reported naming the file, so the model
// counts as changed and the damaged file does not become the name of the next save.
TEST_F(ScriptExecutionTest, ABinaryModelCutShortIsReportedNamingTheFile) {
    const std::string file = WriteFile("cut.mod", "");
    // The model is written by the save builtins themselves, and the error list is checked before
    // the cut, so a later error can come only from the missing bytes.
    Run("StartFileSave([" + file + "])");
    Run("FileTextWrite([Sqr(2);Sqr(3)])");
    Run("FileClose");
    ASSERT_TRUE(TakeErrors().empty());
    std::filesystem::resize_file(file, std::filesystem::file_size(file) - 10);
    // Cleared first, so that the 1 at the end can be traced to the failed load.
    Run("Set(ModelChanged, 0)");
    EXPECT_EQ(Run("ExecModelFile([" + file + "])").Number, 0);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Invalid file format \"" + file + "\""), std::string::npos) << errors[0];
    EXPECT_EQ(Run("ModelChanged").Number, 1);
}

TEST_F(ScriptExecutionTest, ExecScriptRunsTheStatementsOfOneSection) {
    struct Case {
        const char* Script;
        long double Number;
        Strings Errors;
    };
    // Naming S skips the statement in front of its header, so only "b" is reported. Without a
    // section name the header does not stop the run and both errors appear. The name [s] does not
    // match S and quietly gives 0.
    const Case cases[] = {
        {"ExecScript([DispatchError([a]);{{S}}DispatchError([b]);8],[S])", 8, {"b"}},
        {"ExecScript([DispatchError([a]);{{S}}DispatchError([b]);8])", 8, {"a", "b"}},
        {"ExecScript([1;{{S}}2],[s])", 0, {}},
        {"ExecScript([])", 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.Script).Number, c.Number) << c.Script;
        EXPECT_EQ(TakeErrors(), c.Errors) << c.Script;
    }
}

TEST_F(ScriptExecutionTest, SetTimerEventInstallsThePerFrameScript) {
    struct Case {
        const char* Script;
        int Repeats;
        const char* Text;
    };
    // A repeat count of 0 and a missing one both mean a single frame, while 3 stays 3. An empty
    // text removes the script whatever the count says, hence 0 repeats. Assigning with Set behaves
    // like a call without a count.
    const Case cases[] = {
        {"SetTimerEvent([DispatchError([tick])],0)", 1, "DispatchError([tick])"},
        {"SetTimerEvent([DispatchError([tick])],3)", 3, "DispatchError([tick])"},
        {"SetTimerEvent([DispatchError([tick])])", 1, "DispatchError([tick])"},
        {"SetTimerEvent([],5)", 0, ""},
        {"Set(TimerEvent,[DispatchError([tock])])", 1, "DispatchError([tock])"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(c.Script).Number, 0) << c.Script;
        EXPECT_EQ(gTimerEvent.Repeats(), c.Repeats) << c.Script;
        EXPECT_EQ(gTimerEvent.Installed(), c.Repeats > 0) << c.Script;
        EXPECT_EQ(Run("TimerEvent").Text, c.Text) << c.Script;
    }
    // A text that does not compile leaves no per-frame script.
    Run("SetTimerEvent([If(],2)");
    // The last table case left a script installed, so this also shows that a failed compile
    // removes the earlier script instead of keeping it.
    EXPECT_FALSE(gTimerEvent.Installed());
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(ScriptExecutionTest, PerFrameScriptRunsAsSimulationCodeForItsFrames) {
    Run("SetTimerEvent([DispatchError([tick])],2)");
    // Set to another kind of code beforehand, so the check after the frame shows that RunFrame
    // puts the caller's kind back.
    interpreter.CodeKind = kCodeUserEvents;
    gTimerEvent.RunFrame(interpreter);
    EXPECT_EQ(interpreter.CodeKind, kCodeUserEvents);
    EXPECT_TRUE(gTimerEvent.Installed());
    // This is the second of two repeats: the script runs once more and is then removed. The third
    // call finds nothing to run, which is why only two ticks are reported.
    gTimerEvent.RunFrame(interpreter);
    EXPECT_FALSE(gTimerEvent.Installed());
    EXPECT_EQ(gTimerEvent.Text(), "");
    gTimerEvent.RunFrame(interpreter);
    EXPECT_EQ(TakeErrors(), (Strings{"tick", "tick"}));
}

TEST_F(ScriptExecutionTest, PerFrameScriptMayReplaceItselfWhileItRuns) {
    Run("SetTimerEvent([SetTimerEvent([DispatchError([next])],4)],5)");
    // The running script installs its successor with 4 repeats. The count must still be 4
    // afterwards, so RunFrame may not count down the new entry for the frame that installed it.
    // The second half has a script remove itself during its own run, although it had repeats left.
    gTimerEvent.RunFrame(interpreter);
    EXPECT_EQ(gTimerEvent.Repeats(), 4);
    EXPECT_EQ(gTimerEvent.Text(), "DispatchError([next])");
    Run("SetTimerEvent([SetTimerEvent([])],5)");
    gTimerEvent.RunFrame(interpreter);
    EXPECT_FALSE(gTimerEvent.Installed());
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ScriptExecutionTest, DispatchErrorReportsARunTimeError) {
    EXPECT_EQ(Run("DispatchError([Something went wrong])").Number, 0);
    EXPECT_EQ(TakeErrors(), (Strings{"Something went wrong"}));
}

TEST_F(ScriptExecutionTest, DebugSwitchesDebugMode) {
    const char* scripts[] = {"Debug", "Debug(1)", "Debug", "Debug(0)", "Debug"};
    // Debug with a parameter gives the new state, not the old one: Debug(1) gives 1 at once.
    // Without a parameter it only reads the state.
    const long double expected[] = {0, 1, 1, 0, 0};
    for (std::size_t i = 0; i < std::size(scripts); ++i)
        EXPECT_EQ(Run(scripts[i]).Number, expected[i]) << scripts[i];
    EXPECT_FALSE(debugger.Form().DebugModeShown);
}

TEST_F(ScriptExecutionTest, EnterDebuggerStopsAtTheNextStatementOfUserEventCode) {
    std::string text;
    // The call switches debug mode on and asks for a step into the next statement. That statement
    // comes with the next user event, so nothing has stopped yet. Both the interpreter's stop mask
    // and the debugger form must include user event code, or the stop would not happen there.
    interpreter.ExecuteUserEvent("EnterDebugger(1)", text);
    EXPECT_TRUE(interpreter.DebugModeOn());
    EXPECT_EQ(interpreter.DebugState, kDebugStepIn);
    EXPECT_TRUE(interpreter.StopMask & kCodeUserEvents);
    EXPECT_TRUE(debugger.Form().StopKinds() & kCodeUserEvents);
    EXPECT_GE(debugger.Form().Shows, 1);
    // The command must be queued before the next statement runs, because the stop takes its answer
    // from the form. The result 3 shows that execution went on after the stop.
    debugger.Form().Script({TDebuggerCommand::Run});
    EXPECT_EQ(interpreter.ExecuteUserEvent("ExecString([3])", text), 3);
    EXPECT_EQ(debugger.Form().Shown.front(), "stop ExecString([3])");
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ScriptExecutionTest, EnterDebuggerRefusesCommandAndProtectedCode) {
    // Run executes the text as command code, which may not enter the debugger; the call reports it
    // and leaves debug mode off.
    EXPECT_EQ(Run("EnterDebugger(1)").Number, 0);
    EXPECT_EQ(TakeErrors(), (Strings{"Can not enter the debugger"}));
    EXPECT_FALSE(interpreter.DebugModeOn());

    // A node compiled without link words cannot be stopped at.
    interpreter.DebugState = kDebugNotDebuggable;
    PScriptNode node = interpreter.CompileText("EnterDebugger(1)");
    ASSERT_NE(node, nullptr);
    // The state is put back before evaluation, so the refusal must come from the node itself and
    // not from the current debug state. The code kind is set to user events, since command code
    // would be refused for the other reason.
    interpreter.DebugState = 0;
    interpreter.CodeKind = kCodeUserEvents;
    std::string text;
    EXPECT_EQ(interpreter.Evaluate(node, text), 0);
    FreeExprNode(node);
    EXPECT_EQ(TakeErrors(), (Strings{"Can not enter the debugger in protected code"}));
    EXPECT_FALSE(interpreter.DebugModeOn());

    // With 0 and debugging off nothing happens.
    EXPECT_EQ(interpreter.ExecuteUserEvent("EnterDebugger(0)", text), 0);
    EXPECT_FALSE(interpreter.DebugModeOn());
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ScriptExecutionTest, ClockCyclesTimesTheExpression) {
    // The time differs from run to run, so only a positive number can be demanded.
    EXPECT_GT(Run("ClockCycles(ExecScript([1;2;3;4;5;6;7;8]))").Number, 0);
    EXPECT_GT(Run("ClockCycles(ExecScript([1;2;3;4;5;6;7;8]),1)").Number, 0);
    // Parameter 2 is evaluated before the measurement.
    Run("ClockCycles(DispatchError([measured]),DispatchError([first]))");
    EXPECT_EQ(TakeErrors(), (Strings{"first", "measured"}));
}

TEST_F(ScriptExecutionTest, ArrangeSyntaxWritesTheCompiledTextOverLines) {
    struct Case {
        const char* Script;
        const char* Text;
    };
    // The second parameter is the number of spaces per level: with 2, ExecString is indented by 2
    // and [1] by 4. The third limits how deep calls are broken: 2 opens both calls, and 0 still
    // opens the outer one. Left out, they give one space and only the outer call opened. Lines are
    // separated by a lone carriage return. The text is rebuilt from the compiled form, so 2.50
    // becomes 2.5.
    const Case cases[] = {
        {"ArrangeSyntax([DispatchError(ExecString([1]))],2,2)",
         "DispatchError(\r  ExecString(\r    [1]\r  )\r)"},
        {"ArrangeSyntax([DispatchError(ExecString([1]))])", "DispatchError(\r ExecString([1])\r)"},
        {"ArrangeSyntax([ExecString( 2.50 )],4,0)", "ExecString(\r    2.5\r)"},
        {"ArrangeSyntax([IsLoading])", "IsLoading"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Run(c.Script).Text, c.Text) << c.Script;
    EXPECT_TRUE(TakeErrors().empty());
    const TScriptResult failed = Run("ArrangeSyntax([If(])");
    EXPECT_EQ(failed.Text, "");
    EXPECT_EQ(TakeErrors().size(), 1u);
    // The flag must be true after the call even when the text did not compile.
    EXPECT_TRUE(interpreter.UnwrapProtected);
}

// Keeps the trees of each call as one entry, so the number of entries is the number of windows
// requested.
class SyntaxWindowRecorder : public HeadlessEnvironmentServices {
public:
    void ShowSyntaxTrees(const std::vector<TSyntaxTreeItem>& trees) override { Shown.push_back(trees); }
    std::vector<std::vector<TSyntaxTreeItem>> Shown;
};

TEST_F(ScriptExecutionTest, ShowSyntaxTreeShowsOneTreePerStatement) {
    auto recorder = std::make_unique<SyntaxWindowRecorder>();
    // The reference is taken before the pointer is moved away; the object stays at its address, so
    // the reference remains usable.
    SyntaxWindowRecorder& windows = *recorder;
    auto previous = InstallEnvironmentServices(std::move(recorder));
    EXPECT_EQ(Run("ShowSyntaxTree([DispatchError( [a] );IsLoading;If(])").Number, 0);
    EXPECT_EQ(Run("ShowSyntaxTree([7])").Number, 0);
    // Installing the earlier services hands the recorder back. Without keeping it, the object
    // would be destroyed and the reference used below would dangle.
    const auto kept = InstallEnvironmentServices(std::move(previous)); // the recorder, kept for the checks
    // The third statement, If(, does not compile and leaves an error that is not compared here.
    TakeErrors();

    ASSERT_EQ(windows.Shown.size(), 2u); // a new window each time
    const std::vector<TSyntaxTreeItem>& trees = windows.Shown[0];
    ASSERT_EQ(trees.size(), 3u);
    EXPECT_EQ(trees[0].Text, "DispatchError");
    EXPECT_EQ(trees[0].Image, TSyntaxTreeItem::kCallWithParams);
    ASSERT_EQ(trees[0].Children.size(), 1u);
    EXPECT_EQ(trees[0].Children[0].Text, "[a]");
    EXPECT_EQ(trees[0].Children[0].Image, TSyntaxTreeItem::kText);
    EXPECT_EQ(trees[1].Text, "IsLoading");
    EXPECT_EQ(trees[1].Image, TSyntaxTreeItem::kCall);
    // A statement that fails to compile still gets a tree, which shows this language text, so the
    // trees stay in step with the statements.
    EXPECT_EQ(trees[2].Text, GetLangText(5108));
    ASSERT_EQ(windows.Shown[1].size(), 1u);
    EXPECT_EQ(windows.Shown[1][0].Text, "7");
    EXPECT_EQ(windows.Shown[1][0].Image, TSyntaxTreeItem::kNumber);
}

TEST_F(ScriptExecutionTest, ShowSyntaxTreeWithoutAScreenSaysSo) {
    std::vector<std::string> lines;
    // The sink refers to the local list, so the previous one has to be restored before the test
    // ends.
    TraceSink previous = SetTraceSink([&](const std::string& text, bool) { lines.push_back(text); });
    // With no services installed by the test, the builtin must still return 0 and explain itself
    // in one trace line.
    InstallEnvironmentServices(nullptr);
    EXPECT_EQ(Run("ShowSyntaxTree([7])").Number, 0);
    SetTraceSink(previous);
    EXPECT_EQ(lines, (Strings{"The syntax window is not available without a display."}));
}

} // namespace
} // namespace kq

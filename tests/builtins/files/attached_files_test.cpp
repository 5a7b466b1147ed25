/*
 * Runs the script commands that work on a file attached to an atom, and checks the numbers and
 * texts they return, the errors they report and the bytes they leave on disk. The fixture makes
 * two atoms in a simulator model, and RunOn sets the handler's last atom before it runs a command,
 * so the same command can be sent to either one. The usual path is SetAttachedFilename, then
 * FileOpenA, then reads or writes; Open does the first two steps. TakeErrors empties the list of
 * reports it returns, so it is called right after the step it judges.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/base/lang_texts.h"
#include "kernel/atoms/atom.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/builtins/script_test_fixture.h"
#include "tests/kernel/simulation/simulator_fixture.h"

namespace kq {
namespace {

namespace fs = std::filesystem;

// The last test looks up just these ids, so a built-in of this group that is not listed here goes
// unchecked.
constexpr int kAttachedFileIds[] = {846, 847, 848, 849, 850, 851, 852, 853, 854, 855, 856};

class AttachedFileTest : public SimulatorTest {
protected:
    // The base class comes first because Make and the interpreter need the simulator it prepares.
    void SetUp() override {
        SimulatorTest::SetUp();
        InitFunctionTable(interpreter);
        sandbox_ = std::make_unique<TFileSandbox>("kq_attached_");
        folder_ = sandbox_->Folder;
        // Relative names such as "data.txt" now land in the sandbox. The sandbox noted the former
        // current folder when it was constructed, so this has to come after that.
        fs::current_path(folder_);
        A = Make(Model, "A");
        B = Make(Model, "B");
    }
    // The simulator is torn down while the folder still exists. Resetting the sandbox then puts
    // back the current folder and WorkDirectory and deletes the folder.
    void TearDown() override {
        SimulatorTest::TearDown();
        sandbox_.reset();
    }

    // Runs Script with the last atom reference a on Atom, so the built-ins act on it by default.
    TScriptResult RunOn(TAtom* atom, const std::string& script) {
        // Null is allowed and leaves the command without an atom. The value stays set after the
        // call.
        Sim->Handler.LastAtom = atom;
        TScriptResult result;
        result.Number = interpreter.ExecuteCommand(script, result.Text);
        return result;
    }
    long double NumberOn(TAtom* atom, const std::string& script) { return RunOn(atom, script).Number; }

    std::string PathOf(const std::string& name) const { return sandbox_->PathOf(name); }
    std::string Q(const std::string& name) const { return sandbox_->Q(name); }
    std::string Contents(const std::string& name) const { return sandbox_->Contents(name); }
    void Put(const std::string& name, const std::string& contents) const { sandbox_->Put(name, contents); }
    // Atom's attached file named Name and opened.
    void Open(TAtom* atom, const std::string& name) {
        // A failed ASSERT here leaves this helper but not the test that called it; the test goes
        // on with its next step.
        ASSERT_EQ(NumberOn(atom, "SetAttachedFilename(" + Q(name) + ")"), 0);
        ASSERT_EQ(NumberOn(atom, "FileOpenA"), 0);
        // FileOpenA returns 0 on failure too, so this flag is what proves that the file is open.
        ASSERT_TRUE(atom->AttachedFileOpen);
    }

    // The model owns both atoms. A test that disposes of one sets its pointer to null.
    TAtom* A = nullptr;
    TAtom* B = nullptr;
    fs::path folder_;

private:
    // Held by pointer so that SetUp and TearDown decide when the folder is made and removed, not
    // the lifetime of the fixture.
    std::unique_ptr<TFileSandbox> sandbox_;
};

// Every member returns 0 on success as on failure (the reads and FileMoveToA excepted).
TEST_F(AttachedFileTest, EveryAtomWritesItsOwnFileAtOnce) {
    Open(A, "a.txt");
    Open(B, "b.txt");
    EXPECT_EQ(NumberOn(A, "FileTextWriteA([a1])"), 0);
    // Read while the file is still open: the line is on disk straight after the write, with a
    // carriage return and line feed behind it.
    EXPECT_EQ(Contents("a.txt"), "a1\r\n");
    // The second parameter names the atom. Here a is the last atom, which RunOn has just set to B,
    // so the result is the same as without it.
    EXPECT_EQ(NumberOn(B, "FileTextWriteA([b1], a)"), 0);
    EXPECT_EQ(NumberOn(A, "FileNumWriteA(2.5)"), 0);
    EXPECT_EQ(NumberOn(A, "FileCloseA"), 0);
    EXPECT_EQ(NumberOn(B, "FileCloseA"), 0);
    EXPECT_EQ(Contents("a.txt"), "a1\r\n2.5\r\n");
    EXPECT_EQ(Contents("b.txt"), "b1\r\n");
    EXPECT_FALSE(A->AttachedFileOpen);
    EXPECT_EQ(A->Rare().AttachedFileRecord, nullptr);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(AttachedFileTest, ReadsLinesAndNumbers) {
    // Five lines for five reads: a text, a number, an expression, a call and an empty line.
    Put("in.txt", "first\r\n-1.5E3\r\n3+4\r\nFileCloseA\r\n\r\n");
    Open(A, "in.txt");
    const TScriptResult line = RunOn(A, "FileTextReadA");
    EXPECT_EQ(line.Number, 0);
    EXPECT_EQ(line.Text, "first");
    EXPECT_EQ(NumberOn(A, "FileNumReadA"), -1500);
    EXPECT_EQ(NumberOn(A, "FileNumReadA"), 7) << "the line is evaluated";
    EXPECT_TRUE(TakeErrors().empty());
    const TScriptResult text = RunOn(A, "FileNumReadA");
    EXPECT_EQ(text.Number, 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"FileNumReadA reads 0: the line \"FileCloseA\" calls "
                                                     "\"FileCloseA\", which a line of data may not run"});
    // Had the line "FileCloseA" been run as script, the file would be closed now.
    EXPECT_TRUE(A->AttachedFileOpen);
    // The refused line was used up all the same, so this read gets the empty fifth line. An empty
    // line gives 0 and no text, which sets it apart from the end of the file with its -1.
    const TScriptResult empty = RunOn(A, "FileTextReadA");
    EXPECT_EQ(empty.Number, 0);
    EXPECT_EQ(empty.Text, "");
    const TScriptResult end = RunOn(A, "FileTextReadA");
    EXPECT_EQ(end.Number, -1);
    EXPECT_EQ(end.Text, "Read past end of file");
    // Reading a number at the end gives 0 without a report.
    EXPECT_EQ(NumberOn(A, "FileNumReadA"), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(AttachedFileTest, OpeningAMissingFileCreatesIt) {
    Open(A, "fresh.txt");
    EXPECT_TRUE(fs::exists(PathOf("fresh.txt")));
    EXPECT_EQ(RunOn(A, "FileTextReadA").Number, -1);
}

TEST_F(AttachedFileTest, AWriteAppendsAndAReadThenFailsUntilReset) {
    Put("f.txt", "one\r\n");
    Open(A, "f.txt");
    // The write leaves the file open for appending, so the read below fails with one report that
    // names it. FileResetA goes back to the first line for reading, and FileAppendA then turns to
    // the end again, which puts the 3 behind "two".
    RunOn(A, "FileTextWriteA([two])");
    EXPECT_EQ(Contents("f.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(RunOn(A, "FileTextReadA").Number, -1);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"FileTextReadA\""), std::string::npos) << errors[0];
    EXPECT_EQ(NumberOn(A, "FileResetA"), 0);
    EXPECT_EQ(RunOn(A, "FileTextReadA").Text, "one");
    EXPECT_EQ(NumberOn(A, "FileAppendA"), 0);
    RunOn(A, "FileNumWriteA(3)");
    RunOn(A, "FileCloseA");
    EXPECT_EQ(Contents("f.txt"), "one\r\ntwo\r\n3\r\n");
}

TEST_F(AttachedFileTest, MoveToGivesTheNumberOfTheNextLine) {
    Put("three.txt", "a\r\nb\r\nc\r\n");
    Open(A, "three.txt");
    EXPECT_EQ(NumberOn(A, "FileMoveToA(5)"), 4);
    EXPECT_EQ(NumberOn(A, "FileMoveToA(0)"), 1);
    EXPECT_EQ(NumberOn(A, "FileMoveToA(3, a)"), 3);
    EXPECT_EQ(RunOn(A, "FileTextReadA").Text, "c");
}

TEST_F(AttachedFileTest, ClearEmptiesTheFileForWriting) {
    Put("c.txt", "old\r\n");
    Open(A, "c.txt");
    EXPECT_EQ(NumberOn(A, "FileClearA"), 0);
    // The file is empty on disk at once, before it is closed.
    EXPECT_EQ(Contents("c.txt"), "");
    RunOn(A, "FileTextWriteA([new])");
    EXPECT_EQ(Contents("c.txt"), "new\r\n");
}

TEST_F(AttachedFileTest, MembersOfAClosedFileReportAndChangeNothing) {
    // The wording differs between the members, "no file open" or "file not open", and
    // FileTextReadA alone gives -1. The texts are compared whole.
    const struct {
        const char* Script;
        long double Result;
        const char* Message;
    } cases[] = {
        {"FileAppendA", 0, "FileAppendA not possible, no file open"},
        {"FileResetA", 0, "FileResetA not possible, no file open"},
        {"FileClearA", 0, "FileClearA not possible, no file open"},
        {"FileMoveToA(2)", 0, "FileMoveToA not possible, file not open"},
        {"FileTextWriteA([x])", 0, "FileTextWriteA not possible, file not open"},
        {"FileTextReadA", -1, "FileTextReadA not possible, file not open"},
        {"FileNumWriteA(1)", 0, "FileNumWriteA not possible, file not open"},
        {"FileNumReadA", 0, "FileNumReadA not possible, file not open"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NumberOn(A, c.Script), c.Result) << c.Script;
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{c.Message}) << c.Script;
    }
    // Closing a file that is not open is no error, even twice in a row.
    EXPECT_EQ(NumberOn(A, "FileCloseA"), 0);
    EXPECT_EQ(NumberOn(A, "FileCloseA"), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    EXPECT_FALSE(A->AttachedFileOpen);
}

TEST_F(AttachedFileTest, WithoutAnAtomNothingHappens) {
    EXPECT_EQ(NumberOn(nullptr, "SetAttachedFilename([x.txt])"), 0);
    EXPECT_EQ(NumberOn(nullptr, "FileOpenA"), 0);
    // One report for each of the two commands.
    EXPECT_EQ(TakeErrors().size(), 2u);
    EXPECT_FALSE(fs::exists(PathOf("x.txt")));
}

TEST_F(AttachedFileTest, AConstantNameIsStoredAsItsText) {
    RunOn(A, "SetAttachedFilename([data.txt])");
    EXPECT_EQ(A->Rare().AttachedFileName, "data.txt");
    EXPECT_TRUE(A->HasAttachedFile);
    EXPECT_FALSE(A->AttachedFileIsExpression);
}

// An expression is evaluated at every open; with a third parameter once, at the call.
TEST_F(AttachedFileTest, AnExpressionNamesTheFileOfTheMomentOfOpening) {
    fs::create_directories(folder_ / "w1");
    fs::create_directories(folder_ / "w2");
    // The slash at the end matters: WorkDir puts the name directly behind this text, which gives
    // w1/x.txt.
    gPreferences.WorkDirectory = PathOf("w1/");
    RunOn(A, "SetAttachedFilename(WorkDir([x.txt]))");
    EXPECT_TRUE(A->AttachedFileIsExpression);
    RunOn(B, "SetAttachedFilename(WorkDir([y.txt]), a, 1)");
    EXPECT_EQ(B->Rare().AttachedFileName, PathOf("w1/y.txt"));
    EXPECT_FALSE(B->AttachedFileIsExpression);

    // Changing the work folder between naming and opening tells the two atoms apart. A evaluates
    // its expression now and writes w2/x.txt, while B kept the finished path w1/y.txt.
    gPreferences.WorkDirectory = PathOf("w2/");
    for (TAtom* atom : {A, B}) {
        EXPECT_EQ(NumberOn(atom, "FileOpenA"), 0);
        RunOn(atom, "FileTextWriteA([line])");
        RunOn(atom, "FileCloseA");
    }
    EXPECT_EQ(Contents("w2/x.txt"), "line\r\n");
    EXPECT_EQ(Contents("w1/y.txt"), "line\r\n");
    EXPECT_FALSE(fs::exists(PathOf("w2/y.txt")));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// The expression runs apart from the atom's code: a report of it names the atom whose file it is.
TEST_F(AttachedFileTest, AReportOfTheNameExpressionNamesItsAtom) {
    RunOn(A, "SetAttachedFilename(Concat(Name(c),[.txt]))");
    // Without a current atom, Name(c) has nothing to name, so evaluating the expression at
    // FileOpenA gives the one report expected below.
    Sim->Handler.CurrentAtom = nullptr;
    RunOn(A, "FileOpenA");
    RunOn(A, "FileCloseA");
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], GetLangText(3531) + " Name(c) (in the file name expression of atom A)");
}

// A name that was not given as an expression is a file name, whatever it looks like.
TEST_F(AttachedFileTest, AStoredNameIsNeverRunAsScript) {
    // A marker value: if either name were run as script, SetWorkDir would change it.
    gPreferences.WorkDirectory = "/unchanged/";
    RunOn(A, "SetAttachedFilename([SetWorkDir([evil])])");
    // A takes its name through the script command and B directly through the handler, so both ways
    // in are covered.
    Sim->Handler.SetAttachedFileName(*B, "SetWorkDir([evil])");
    for (TAtom* atom : {A, B}) {
        EXPECT_EQ(NumberOn(atom, "FileOpenA"), 0);
        RunOn(atom, "FileCloseA");
    }
    EXPECT_EQ(gPreferences.WorkDirectory, "/unchanged/");
    EXPECT_TRUE(fs::exists(PathOf("SetWorkDir([evil])")));
}

TEST_F(AttachedFileTest, AFileThatCannotBeOpenedIsReportedWithItsName) {
    RunOn(A, "SetAttachedFilename([no/such/folder.txt])");
    EXPECT_EQ(NumberOn(A, "FileOpenA"), 0);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"FileOpenA\""), std::string::npos) << errors[0];
    // The report gives the name as it was stored, not the full path.
    EXPECT_NE(errors[0].find("(filename: 'no/such/folder.txt')"), std::string::npos) << errors[0];
    EXPECT_FALSE(A->AttachedFileOpen);
}

TEST_F(AttachedFileTest, ReopeningStartsAgainAtTheFirstLine) {
    Put("r.txt", "x\r\ny\r\n");
    Open(A, "r.txt");
    RunOn(A, "FileTextReadA");
    // Opened a second time without a close in between.
    EXPECT_EQ(NumberOn(A, "FileOpenA"), 0);
    EXPECT_EQ(RunOn(A, "FileTextReadA").Text, "x");
}

TEST_F(AttachedFileTest, DisposingAnAtomClosesItsFile) {
    Open(A, "d.txt");
    RunOn(A, "FileNumWriteA(42)");
    Sim->Handler.DisposeTree(A);
    // The atom is gone after DisposeTree, so the pointer must not be used again.
    A = nullptr;
    EXPECT_EQ(Contents("d.txt"), "42\r\n");
}

TEST_F(AttachedFileTest, EveryAttachedFileBuiltinIsBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : kAttachedFileIds)
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

} // namespace
} // namespace kq

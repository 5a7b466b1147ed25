/*
 * Runs the file built-ins of script against real files in a fresh folder and compares numbers,
 * texts, reports and bytes on disk. They share one current file, the global gFile, which the
 * fixture replaces before and after a test. Lines written to a text file wait in a buffer and are
 * appended when the file is closed or another is opened; a binary file begun with StartFileSave
 * takes the place of its target at the close. SpilledLinesTest writes so many lines that the
 * buffer moves to a file beside the target. Where a full disk is needed, TFileSizeLimit stands in
 * for it.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/base/program_folder.h"
#include "kernel/files/compression.h"
#include "kernel/script/binary_script.h"
#include "kernel/settings/preferences.h"
#include "kernel/models/model_file.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/builtins/script_test_fixture.h"
#include "tests/file_test_support.h"

namespace kq {
namespace {

namespace fs = std::filesystem;

// The last test looks up just these ids, so a file built-in that is not listed here goes
// unchecked.
constexpr int kFileIds[] = {224, 225, 226, 227, 228, 229, 230, 231, 232, 233, 234, 235, 236, 237, 271, 431,
                            432, 509, 510, 511, 739, 740, 742, 743, 744, 749, 750, 889, 896, 898, 904, 971};

class FileBuiltinsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        // gFile is global, so a new one keeps the mode, name and pending lines of an earlier test
        // out of this one.
        gFile = std::make_unique<TFile>();
        sandbox_ = std::make_unique<TFileSandbox>("kq_files_");
        folder_ = sandbox_->Folder;
    }
    void TearDown() override {
        // The old file object is destroyed while its folder still exists; the folder is removed
        // after that.
        gFile = std::make_unique<TFile>();
        sandbox_.reset();
        ScriptTest::TearDown();
    }

    std::string PathOf(const std::string& name) const { return sandbox_->PathOf(name); }
    std::string Q(const std::string& name) const { return sandbox_->Q(name); }
    std::string Contents(const std::string& name) const { return sandbox_->Contents(name); }
    void Put(const std::string& name, const std::string& contents) const { sandbox_->Put(name, contents); }
    long double Number(const std::string& script) { return Run(script).Number; }
    std::string TextOf(const std::string& script) { return Run(script).Text; }

    fs::path folder_;

private:
    std::unique_ptr<TFileSandbox> sandbox_;
};

TEST_F(FileBuiltinsTest, WritesTextAndNumbersAndReadsThemBack) {
    // These members give 1 on success and 0 on failure.
    EXPECT_EQ(Number("FileOpen(" + Q("data.txt") + ")"), 1);
    EXPECT_EQ(Number("FileTextWrite([first line])"), 1);
    EXPECT_EQ(Number("FileNumWrite(3.25)"), 1);
    // Written with 15 decimals, so the value read back below is compared within 1e-14 and not
    // exactly.
    EXPECT_EQ(Number("FileNumWrite(1/3)"), 1);
    EXPECT_EQ(Number("FileNumWrite(3+4)"), 1);
    // The outer brackets mark the text constant and the inner ones belong to the text, so the line
    // in the file is "[abc]".
    EXPECT_EQ(Number("FileTextWrite([[abc]])"), 1);
    EXPECT_EQ(Number("FileClose"), 1);
    EXPECT_EQ(Contents("data.txt"), "first line\r\n3.25\r\n0.333333333333333\r\n7\r\n[abc]\r\n");

    Run("FileOpen(" + Q("data.txt") + ")");
    const TScriptResult line = Run("FileTextRead");
    EXPECT_EQ(line.Number, 1);
    EXPECT_EQ(line.Text, "first line");
    EXPECT_EQ(Number("FileNumRead"), 3.25L);
    EXPECT_NEAR(static_cast<double>(Number("FileNumRead")), 1.0 / 3, 1e-14);
    EXPECT_EQ(Number("FileNumRead"), 7);
    // The line "[abc]" is itself a text constant when evaluated, so the read gives the text abc
    // and the number 0.
    const TScriptResult text = Run("FileNumRead");
    EXPECT_EQ(text.Number, 0);
    EXPECT_EQ(text.Text, "abc");
    // At the end of the file a text read gives a message as its text and a number read gives 0.
    // Neither reports an error.
    EXPECT_EQ(TextOf("FileTextRead"), GetLangText(kEndOfFileText));
    EXPECT_EQ(Number("FileNumRead"), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(FileBuiltinsTest, ALineLongerThanTheTextLimitIsReportedNotRead) {
    // The sandbox restores the work folder but not this limit, so the test puts it back itself.
    const std::int32_t saved = gPreferences.TextBytes;
    gPreferences.TextBytes = 100;
    // With a limit of 100, the line of 99 characters is read whole, while the one of 5000 gives an
    // empty text and one report.
    Put("long.txt", std::string(99, 'a') + "\r\n" + std::string(5000, 'b'));
    Run("FileOpen(" + Q("long.txt") + ")");
    EXPECT_EQ(TextOf("FileTextRead"), std::string(99, 'a')) << "a line within the limit";
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(TextOf("FileTextRead"), "");
    EXPECT_EQ(TakeErrors().size(), 1U) << "the long line is reported";
    gPreferences.TextBytes = saved;
}

// A line is evaluated as a value, but only where it computes: a line that would act on the model
// or the program runs nothing, reads 0 and says why.
TEST_F(FileBuiltinsTest, NumberReadEvaluatesTheLineButRunsNothingElse) {
    struct TCase {
        const char* Line;
        long double Number;
        const char* Text;
        const char* Refused; // the call named in the report, or nullptr
    };
    // In the last case the refused call sits inside an allowed one: the whole line reads 0, and
    // the report names DestroyAtom, not Sqrt.
    const TCase cases[] = {
        {"3+4", 7, "", nullptr},
        {"[abc]", 0, "abc", nullptr},
        {"Sqrt(16)", 4, "", nullptr},
        {" 2", 2, "", nullptr},
        {"-1.5E3", -1500, "", nullptr},
        {"Concat([a], String(2))", 2, "a2", nullptr}, // the length of its text
        {"Exit", 0, "", "Exit"},
        {"FileErase", 0, "", "FileErase"},
        {"1 + Sqrt(DestroyAtom(Model))", 0, "", "DestroyAtom"},
    };
    std::string file;
    // The lines go into one file in the order of the cases, so the second loop also shows that a
    // refused line is used up and the next read gets the line after it.
    for (const TCase& c : cases) file += std::string(c.Line) + "\r\n";
    Put("n.txt", file);
    Run("FileOpen(" + Q("n.txt") + ")");
    for (const TCase& c : cases) {
        const TScriptResult read = Run("FileNumRead");
        EXPECT_EQ(read.Number, c.Number) << c.Line;
        EXPECT_EQ(read.Text, c.Text) << c.Line;
        const std::vector<std::string> errors = TakeErrors();
        if (c.Refused == nullptr) {
            EXPECT_TRUE(errors.empty()) << c.Line;
        } else {
            ASSERT_EQ(errors.size(), 1u) << c.Line;
            EXPECT_EQ(errors[0], std::string("FileNumRead reads 0: the line \"") + c.Line + "\" calls \"" + c.Refused +
                                     "\", which a line of data may not run");
        }
    }
    // The line "FileErase" would have deleted this very file.
    EXPECT_TRUE(fs::exists(PathOf("n.txt")));
    EXPECT_EQ(Number("FileNumRead"), 0) << "at the end of the file";
}

TEST_F(FileBuiltinsTest, OpeningAMissingFileCreatesItEmpty) {
    EXPECT_EQ(Number("FileOpen(" + Q("new.txt") + ")"), 1);
    // The file is there as soon as it is opened, before any write or close.
    EXPECT_TRUE(fs::exists(PathOf("new.txt")));
    EXPECT_EQ(TextOf("FileTextRead"), GetLangText(kEndOfFileText));
    EXPECT_EQ(Number("FileClose"), 1);
    EXPECT_EQ(Contents("new.txt"), "");
}

TEST_F(FileBuiltinsTest, LinesAreAppendedBehindTheContentOnlyAtClose) {
    // The last line has no line end, so the first line appended joins it: "three" and "four"
    // become "threefour".
    Put("log.txt", "one\r\ntwo\nthree");
    Run("FileOpen(" + Q("log.txt") + ")");
    Run("FileTextWrite([four])");
    // Moving and reading see what is on disk, not the pending line: "three" is still the last
    // line, and the next read is at the end of the file.
    EXPECT_EQ(Number("FileMoveTo(3)"), 3);
    EXPECT_EQ(TextOf("FileTextRead"), "three");
    EXPECT_EQ(TextOf("FileTextRead"), GetLangText(kEndOfFileText));
    EXPECT_EQ(Contents("log.txt"), "one\r\ntwo\nthree");
    Run("FileClose");
    EXPECT_EQ(Contents("log.txt"), "one\r\ntwo\nthreefour\r\n");
    EXPECT_EQ(Number("FileClose"), 1); // no file: nothing happens
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(FileBuiltinsTest, MoveToGivesTheNumberOfTheNextLine) {
    Put("three.txt", "a\r\nb\r\nc\r\n");
    Run("FileOpen(" + Q("three.txt") + ")");
    // Three lines give results from 1 to 4, where 4 means behind the last line. 5 is lowered to 4,
    // and 0 and -3 are raised to 1. An empty Next stands for the end of the file. The first case
    // goes past the end, so the second also shows that a move back from there works.
    const struct {
        int Line;
        int Result;
        const char* Next;
    } cases[] = {{5, 4, ""}, {1, 1, "a"}, {0, 1, "a"}, {-3, 1, "a"}, {2, 2, "b"}, {3, 3, "c"}, {4, 4, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(Number("FileMoveTo(" + std::to_string(c.Line) + ")"), c.Result) << c.Line;
        const std::string next = TextOf("FileTextRead");
        EXPECT_EQ(next, *c.Next ? c.Next : GetLangText(kEndOfFileText)) << c.Line;
    }
}

TEST_F(FileBuiltinsTest, AReadAfterAppendFailsUntilReset) {
    Put("f.txt", "x\r\n");
    Run("FileOpen(" + Q("f.txt") + ")");
    // Leaves the file open for appending, and a read is refused until FileReset opens it for
    // reading from the first line.
    EXPECT_EQ(Number("FileAppend"), 1);
    EXPECT_EQ(Number("FileTextRead"), 0);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"FileTextRead\""), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find("not open for input"), std::string::npos) << errors[0];
    EXPECT_EQ(Number("FileReset"), 1);
    EXPECT_EQ(TextOf("FileTextRead"), "x");
}

TEST_F(FileBuiltinsTest, MembersWithoutTheRightFileReportAFileError) {
    // FileClose is not in the list because closing without a file gives 1 and no report.
    const char* const members[] = {"FileAppend",         "FileReset",      "FileClear",       "FileMoveTo(1)",
                                   "FileTextWrite([x])", "FileTextRead",   "FileNumWrite(1)", "FileNumRead",
                                   "FileErase",          "FileRename([y])"};
    const std::string noFile = GetLangText(9403);
    for (const char* member : members) {
        EXPECT_EQ(Number(member), 0) << member;
        // Cuts the parameters off: "FileMoveTo(1)" becomes "FileMoveTo". Without a bracket, find
        // gives npos and substr keeps the whole name.
        const std::string name = std::string(member).substr(0, std::string(member).find('('));
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{name + " " + noFile}) << member;
    }

    Run("StartFileSave(" + Q("model.bin") + ")");
    const std::string notText = GetLangText(9404);
    // Members that read or set the position need a text file. Writing, clearing, erasing and
    // renaming are left out here because they work on a binary file as well.
    for (const char* member : {"FileAppend", "FileReset", "FileMoveTo(1)", "FileTextRead", "FileNumRead"}) {
        EXPECT_EQ(Number(member), 0) << member;
        const std::string name = std::string(member).substr(0, std::string(member).find('('));
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{name + " " + notText}) << member;
    }
}

using test::TFileSizeLimit;

// A clear drops the pending lines, and the lines written after it take the place of the file's
// content when it is closed; until then the file keeps its content on disk, unless a step reads or
// appends to it first.
TEST_F(FileBuiltinsTest, ClearDropsPendingLinesAndTheNewLinesTakeThePlaceOfTheContent) {
    Put("c.txt", "old\r\n");
    Run("FileOpen(" + Q("c.txt") + ")");
    Run("FileTextWrite([dropped])");
    EXPECT_EQ(Number("FileClear"), 1);
    EXPECT_EQ(Contents("c.txt"), "old\r\n") << "the content stays until the new one is complete";
    Run("FileTextWrite([kept])");
    Run("FileClose");
    EXPECT_EQ(Contents("c.txt"), "kept\r\n");
    // Counts the entries of the folder. One entry means that no helper file stayed behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1) << "nothing left beside it";
    // Limited to the owner, so that a change of the permissions would show once the content has
    // been replaced.
    fs::permissions(PathOf("c.txt"), fs::perms::owner_read | fs::perms::owner_write);
    Run("FileOpen(" + Q("c.txt") + ")");
    Run("FileClear");
    Run("FileTextWrite([private])");
    Run("FileClose");
    EXPECT_EQ(fs::status(PathOf("c.txt")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "a cleared file keeps its permissions";

    // These steps need the file in its cleared state, so they empty it on disk at once. It is
    // checked before the close and again after it.
    for (const char* step : {"FileReset", "FileAppend", "FileMoveTo(1)"}) {
        Put("c.txt", "old\r\n");
        Run("FileOpen(" + Q("c.txt") + ")");
        Run("FileClear");
        EXPECT_EQ(Number(step), 1) << step;
        EXPECT_EQ(Contents("c.txt"), "") << step;
        Run("FileClose");
        EXPECT_EQ(Contents("c.txt"), "") << step;
    }
    Put("c.txt", "old\r\n");
    Run("FileOpen(" + Q("c.txt") + ")");
    Run("FileClear");
    Run("FileClose");
    EXPECT_EQ(Contents("c.txt"), "") << "a clear with no lines after it empties the file";
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// A file cleared to be written anew (a saved model) keeps its content when the new content cannot be
// written (a full disk), in either form; the error names the file and the reason.
TEST_F(FileBuiltinsTest, AClearedFileThatCannotBeWrittenIsLeftWhole) {
    for (const char* compressed : {"0", "1"}) {
        Put("keep.txt", "previous\r\n");
        Run("Compressed(" + std::string(compressed) + ")");
        Run("FileOpen(" + Q("keep.txt") + ")");
        Run("FileClear");
        // The line has 64 characters and the file may grow to 16 bytes, so the close cannot write
        // it.
        Run("FileTextWrite([" + std::string(64, 'n') + "])");
        {
            // Lives for the close alone, so that the limit does not touch the checks and the next
            // round.
            const TFileSizeLimit limit(16);
            EXPECT_EQ(Number("FileClose"), 0) << compressed;
        }
        const std::vector<std::string> errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1u) << compressed;
        EXPECT_NE(errors[0].find("Cannot write the file '" + PathOf("keep.txt") + "': File too large"), std::string::npos)
            << errors[0];
        EXPECT_EQ(Contents("keep.txt"), "previous\r\n") << compressed;
        EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1) << "nothing left beside it";
    }
    // The setting outlasts the command that made it, so it is switched off again for what runs
    // later.
    Run("Compressed(0)");
}

TEST_F(FileBuiltinsTest, EraseDeletesTheFileWithoutItsPendingLines) {
    Run("FileOpen(" + Q("e.txt") + ")");
    Run("FileTextWrite([never])");
    EXPECT_EQ(Number("FileErase"), 1);
    EXPECT_FALSE(fs::exists(PathOf("e.txt")));
    EXPECT_EQ(gFile->Mode, kFileModeNone);
    // Opening and closing another file shows that the erased file's pending line does not turn up
    // there.
    Run("FileOpen(" + Q("other.txt") + ")");
    Run("FileClose");
    EXPECT_EQ(Contents("other.txt"), "");
}

TEST_F(FileBuiltinsTest, RenameMovesTheFileAndItsPendingLines) {
    Put("old.txt", "a\r\n");
    Run("FileOpen(" + Q("old.txt") + ")");
    Run("FileTextWrite([b])");
    EXPECT_EQ(Number("FileRename(" + Q("new.txt") + ")"), 1);
    // The renamed file is still open and reads from its first line. The pending line "b" is not
    // yet part of it; the close appends it under the new name.
    EXPECT_EQ(TextOf("FileTextRead"), "a");
    Run("FileClose");
    EXPECT_FALSE(fs::exists(PathOf("old.txt")));
    EXPECT_EQ(Contents("new.txt"), "a\r\nb\r\n");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(FileBuiltinsTest, RenameOntoAnExistingFileFails) {
    Put("a.txt", "a\r\n");
    Put("b.txt", "b\r\n");
    Run("FileOpen(" + Q("a.txt") + ")");
    EXPECT_EQ(Number("FileRename(" + Q("b.txt") + ")"), 0);
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_EQ(Contents("b.txt"), "b\r\n");
    // The failed rename leaves the file open under its old name, so this line still goes to a.txt.
    Run("FileTextWrite([more])");
    Run("FileClose");
    EXPECT_EQ(Contents("a.txt"), "a\r\nmore\r\n");
}

// Lines written for one file never reach another: switching files appends them to their own file
// first.
TEST_F(FileBuiltinsTest, SwitchingFilesWritesPendingLinesToTheirOwnFile) {
    Run("FileOpen(" + Q("first.txt") + ")");
    Run("FileTextWrite([for first])");
    // Opening the second file appends the pending line to first.txt before the current file
    // changes. StartFileSave below does the same for second.txt.
    Run("FileOpen(" + Q("second.txt") + ")");
    Run("FileTextWrite([for second])");
    Run("StartFileSave(" + Q("third.bin") + ")");
    Run("FileClose");
    EXPECT_EQ(Contents("first.txt"), "for first\r\n");
    EXPECT_EQ(Contents("second.txt"), "for second\r\n");

    // The fourth file is opened after a binary one was closed and must start without lines from
    // any of the earlier files.
    Run("FileOpen(" + Q("fourth.txt") + ")");
    Run("FileClose");
    EXPECT_EQ(Contents("fourth.txt"), "");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// An append that the disk takes only in part is cut back, and an append to a file that the open made
// leaves no file.
TEST_F(FileBuiltinsTest, AFailedAppendLeavesTheFileAsItWas) {
    // The file has 10 bytes and the line needs 66 with its line end. Under a limit of 16 bytes,
    // six more could still be written, and those must not remain.
    Put("keep.txt", "previous\r\n");
    Run("FileOpen(" + Q("keep.txt") + ")");
    Run("FileTextWrite([" + std::string(64, 'n') + "])");
    {
        const TFileSizeLimit limit(16);
        EXPECT_EQ(Number("FileClose"), 0);
    }
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("\"FileClose\""), std::string::npos) << errors[0];
    EXPECT_EQ(Contents("keep.txt"), "previous\r\n");
    // A failed close still ends the use of the file: no mode is left and the lines are dropped, so
    // a later close does not try them again.
    EXPECT_EQ(gFile->Mode, kFileModeNone);
    EXPECT_TRUE(gFile->Lines.empty());

    // FileOpen itself makes this file, so a failed append has to remove it again instead of
    // leaving it empty or cut short.
    Run("FileOpen(" + Q("made.txt") + ")");
    Run("FileTextWrite([" + std::string(64, 'n') + "])");
    {
        const TFileSizeLimit limit(16);
        EXPECT_EQ(Number("FileClose"), 0);
    }
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_FALSE(fs::exists(PathOf("made.txt")));
}

// A file deleted while it is open gets its lines in a file of their own, whatever an earlier run
// left beside it.
TEST_F(FileBuiltinsTest, LinesOfADeletedFileAreWrittenAlone) {
    Run("FileOpen(" + Q("gone.txt") + ")");
    // This is the name of the helper file beside gone.txt. What it holds must not get into the new
    // file.
    Put(".~$gone.txt", "left by an earlier run\r\n");
    EXPECT_EQ(Number("DeleteFile(" + Q("gone.txt") + ")"), 1);
    Run("FileTextWrite([alone])");
    EXPECT_EQ(Number("FileClose"), 1);
    EXPECT_EQ(Contents("gone.txt"), "alone\r\n");
}

TEST_F(FileBuiltinsTest, CompressedLinesAreWrittenInTheCompressedForm) {
    // Without a parameter, Compressed gives the present setting. With one, it sets the value and
    // gives the new one.
    EXPECT_EQ(Number("Compressed"), 0);
    EXPECT_EQ(Number("Compressed(1)"), 1);
    Run("FileOpen(" + Q("packed.txt") + ")");
    Run("FileTextWrite([alpha])");
    Run("FileNumWrite(2)");
    Run("FileClose");
    const std::string bytes = Contents("packed.txt");
    // DecompressText is meant for the compressed form, so the marker is checked first and a
    // failure ends the test here.
    ASSERT_TRUE(HasCompressedTextMarker(bytes));
    EXPECT_EQ(DecompressText(bytes), "alpha\r\n2\r\n");
    EXPECT_EQ(Number("Compressed(0)"), 0);
}

// A close with no line to write leaves the file as it is (empty after a clear): no compressed
// stream is begun for nothing.
TEST_F(FileBuiltinsTest, AFileClosedWithoutLinesGetsNothingInEitherForm) {
    for (const char* compressed : {"0", "1"}) {
        for (const bool clear : {false, true}) {
            // Adds the form and the clear to a failure message, since the same checks run for all
            // four combinations.
            SCOPED_TRACE(std::string("Compressed(") + compressed + (clear ? "), cleared" : ")"));
            Put("quiet.txt", "head\r\n");
            Run(std::string("Compressed(") + compressed + ")");
            Run("FileOpen(" + Q("quiet.txt") + ")");
            if (clear) {
                EXPECT_EQ(Number("FileClear"), 1);
            }
            EXPECT_EQ(Number("FileClose"), 1);
            EXPECT_EQ(Contents("quiet.txt"), clear ? "" : "head\r\n");
        }
    }
    Run("Compressed(0)");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// A text file's buffered lines move to the new file beside it once they pass half a mebibyte, while
// more are written. These tests write more than that and check the move took place (the new file
// exists) before they look at the outcome.
class SpilledLinesTest : public FileBuiltinsTest {
protected:
    // A line takes 1002 bytes with its line end, so 600 lines make 601200 bytes, more than the
    // 524288 of half a mebibyte. Fewer or shorter lines might not make the buffer move.
    static constexpr int kLineCount = 600;

    // kLineCount lines of 1000 characters each, different from line to line.
    void WriteManyLines() {
        // i starts at 0 and is raised before it is written, so the lines are numbered 1 to 600.
        // The number fills four places and 996 letters follow, which makes the 1000 characters.
        Run("Dim([i], vbValue, 0)");
        Run("Repeat(" + std::to_string(kLineCount) +
            ", Do(i := i + 1, FileTextWrite(Concat(String(i, 4, 0), [" + std::string(996, 'x') + "]))))");
    }
    static std::string ManyLines() {
        std::string text;
        for (int i = 1; i <= kLineCount; ++i) {
            std::string number = std::to_string(i);
            text += std::string(4 - number.size(), ' ') + number + std::string(996, 'x') + "\r\n";
        }
        return text;
    }
    // The lines appended behind Head, inflated when the file holds the compressed form.
    std::string Appended(const std::string& name, const std::string& head) const {
        const std::string bytes = Contents(name);
        // Returns a text that cannot equal the expected lines and shows the first 40 bytes, so
        // that a failure tells what became of the head.
        if (!bytes.starts_with(head)) return "head lost: " + bytes.substr(0, 40);
        const std::string rest = bytes.substr(head.size());
        return HasCompressedTextMarker(rest) ? DecompressText(rest) : rest;
    }
    // A file whose name begins with the new file's name for Name ".~$Name".
    bool NewFileBeside(const std::string& name) const {
        // Compares the beginning of the name, so a file with more characters behind it counts too.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder_))
            if (entry.path().filename().string().starts_with(".~$" + name)) return true;
        return false;
    }
};

TEST_F(SpilledLinesTest, ManyLinesReachTheFileOnlyAtCloseInEitherForm) {
    for (const char* compressed : {"0", "1"}) {
        Put("big.txt", "head\r\n");
        Run("Compressed(" + std::string(compressed) + ")");
        Run("FileOpen(" + Q("big.txt") + ")");
        WriteManyLines();
        // Without the move, the checks below would pass without having tested it, so the test
        // stops here if it did not happen.
        ASSERT_TRUE(NewFileBeside("big.txt")) << compressed;
        EXPECT_EQ(Contents("big.txt"), "head\r\n") << compressed;
        EXPECT_EQ(TextOf("FileTextRead"), "head") << compressed;
        EXPECT_EQ(Number("FileClose"), 1) << compressed;
        // Compared inside EXPECT_TRUE, so that a failure does not print two texts of 600
        // kilobytes.
        EXPECT_TRUE(Appended("big.txt", "head\r\n") == ManyLines()) << compressed;
        // The head "head" with its line end takes 6 bytes. The appended part begins behind it,
        // with the marker when the form is compressed.
        EXPECT_EQ(HasCompressedTextMarker(Contents("big.txt").substr(6)), *compressed == '1');
        EXPECT_FALSE(NewFileBeside("big.txt")) << compressed;
    }
    Run("Compressed(0)");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// Whatever happens to the file or the form after the lines moved, the close appends every line to
// the file as it is then, in the form set then.
TEST_F(SpilledLinesTest, TheCloseAppendsToTheFileAsItIsThen) {
    Put("other.txt", "other\r\n");
    // Meanwhile runs between the writing and the close. WrittenCompressed is the form set while
    // the lines are written and Compressed the one at the close, which decides what the file gets.
    // In the last two cases the forms differ, so the lines already moved have to be turned into
    // the other form.
    const struct {
        std::string Meanwhile;
        const char* Target;
        const char* Head;
        bool WrittenCompressed;
        bool Compressed;
    } cases[] = {
        {"FileRename(" + Q("renamed.txt") + ")", "renamed.txt", "head\r\n", false, false},
        {"FileRename(" + Q("renamed.txt") + ")", "renamed.txt", "head\r\n", true, true},
        {"FileCopy(" + Q("other.txt") + "," + Q("big.txt") + ")", "big.txt", "other\r\n", false, false},
        {"Compressed(1)", "big.txt", "head\r\n", false, true},
        {"Compressed(0)", "big.txt", "head\r\n", true, false},
    };
    for (const auto& c : cases) {
        Put("big.txt", "head\r\n");
        Run(c.WrittenCompressed ? "Compressed(1)" : "Compressed(0)");
        Run("FileOpen(" + Q("big.txt") + ")");
        WriteManyLines();
        ASSERT_TRUE(NewFileBeside("big.txt")) << c.Meanwhile;
        // Compressed returns its new setting, so Compressed(0) gives 0 here; the rename and the
        // copy give 1.
        EXPECT_EQ(Number(c.Meanwhile), c.Meanwhile.starts_with("Compressed") ? c.Compressed : 1)
            << c.Meanwhile;
        // Written after the change, this line has to end up behind all the lines that had moved
        // before it.
        Run("FileTextWrite([last])");
        EXPECT_EQ(Number("FileClose"), 1) << c.Meanwhile;
        const std::string appended = Appended(c.Target, c.Head);
        EXPECT_TRUE(appended == ManyLines() + "last\r\n")
            << c.Meanwhile << ": " << appended.size() << " bytes";
        EXPECT_EQ(HasCompressedTextMarker(Contents(c.Target).substr(std::string(c.Head).size())),
                  c.Compressed)
            << c.Meanwhile;
        EXPECT_FALSE(NewFileBeside("big.txt")) << c.Meanwhile;
        EXPECT_FALSE(NewFileBeside(c.Target)) << c.Meanwhile;
        // The next case may rename to the same target, and a rename onto an existing file fails.
        fs::remove(PathOf(c.Target));
    }
    Run("Compressed(0)");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(SpilledLinesTest, ClearingOrErasingDropsTheMovedLines) {
    Put("big.txt", "head\r\n");
    Run("FileOpen(" + Q("big.txt") + ")");
    WriteManyLines();
    ASSERT_TRUE(NewFileBeside("big.txt"));
    EXPECT_EQ(Number("FileClear"), 1);
    EXPECT_FALSE(NewFileBeside("big.txt"));
    // Shows that the file can still be written after the moved lines were dropped: the close puts
    // this line alone in the file.
    Run("FileTextWrite([kept])");
    Run("FileClose");
    EXPECT_EQ(Contents("big.txt"), "kept\r\n");

    Run("FileOpen(" + Q("big.txt") + ")");
    WriteManyLines();
    ASSERT_TRUE(NewFileBeside("big.txt"));
    // Erasing removes both the file and the lines that had moved beside it.
    EXPECT_EQ(Number("FileErase"), 1);
    EXPECT_FALSE(NewFileBeside("big.txt"));
    EXPECT_FALSE(fs::exists(PathOf("big.txt")));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// The close reports the failure as an append without the move would have, and the file stays as it
// was: when the lines could not be written (they then wait in the buffer), and when the file was
// replaced by a folder meanwhile.
TEST_F(SpilledLinesTest, AFailedAppendOfMovedLinesLeavesTheFileAsItWas) {
    // The folder case has to stay last: it leaves a folder named big.txt, in place of which Put
    // could not write a file.
    const struct {
        const char* Compressed;
        bool FullDisk;
        const char* Error;
    } cases[] = {
        {"0", true, "': File too large"},
        {"1", true, "': File too large"},
        {"0", false, "': Is a directory"},
    };
    for (const auto& c : cases) {
        Put("big.txt", "head\r\n");
        Run("Compressed(" + std::string(c.Compressed) + ")");
        Run("FileOpen(" + Q("big.txt") + ")");
        {
            std::optional<TFileSizeLimit> limit;
            // Set before the lines are written, so the move beside the file fails as well as the
            // append at the close. In the folder case there is no limit and the lines do move.
            if (c.FullDisk) limit.emplace(16);
            WriteManyLines();
            if (!c.FullDisk) {
                ASSERT_TRUE(NewFileBeside("big.txt"));
            }
            if (!c.FullDisk) { // the file replaced by a folder that no file may replace
                fs::remove(PathOf("big.txt"));
                // The folder inside keeps big.txt from being empty, since a rename could otherwise
                // take the place of an empty folder on some systems.
                fs::create_directories(PathOf("big.txt/inside"));
            }
            EXPECT_EQ(Number("FileClose"), 0) << c.Error;
        }
        const std::vector<std::string> errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1u) << c.Error;
        EXPECT_NE(errors[0].find("\"FileClose\""), std::string::npos) << errors[0];
        EXPECT_NE(errors[0].find(c.Error), std::string::npos) << errors[0];
        if (c.FullDisk)
            EXPECT_EQ(Contents("big.txt"), "head\r\n") << c.Error;
        else
            EXPECT_TRUE(fs::is_directory(PathOf("big.txt/inside"))) << c.Error;
        EXPECT_FALSE(NewFileBeside("big.txt")) << c.Error;
        // The close gives the file up even though it failed, and no lines are left for the next
        // case.
        EXPECT_EQ(gFile->Mode, kFileModeNone);
        EXPECT_TRUE(gFile->Lines.empty());
    }
    Run("Compressed(0)");
}

// When the lines cannot be moved beside the file (here the disk takes none of them), they stay in
// the buffer and the close appends them as it would have without the move.
TEST_F(SpilledLinesTest, LinesThatCannotMoveWaitForTheClose) {
    const std::string head(100, 'h');
    Put("big.txt", head);
    Run("FileOpen(" + Q("big.txt") + ")");
    {
        // 64 bytes is less than the head alone has. The limit ends with this block, so the close
        // below has room to append.
        const TFileSizeLimit limit(64);
        WriteManyLines();
    }
    EXPECT_FALSE(NewFileBeside("big.txt"));
    EXPECT_EQ(Number("FileClose"), 1);
    EXPECT_TRUE(Appended("big.txt", head) == ManyLines());
    EXPECT_FALSE(NewFileBeside("big.txt"));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

// True for a file that is longer than its header and begins with the script signature. The size is
// tested first because std::equal reads as many bytes as the signature has, without knowing where
// the text ends. The cast is needed where char is signed: a byte of 200 would be -56 there and not
// match.
bool HasScriptSignature(const std::string& bytes) {
    return bytes.size() > kScriptHeaderSize &&
           std::equal(kScriptSignature.begin(), kScriptSignature.end(), bytes.begin(),
                      [](std::uint8_t a, char b) { return a == static_cast<std::uint8_t>(b); });
}

TEST_F(FileBuiltinsTest, BinaryFilesAppearOnlyWhenClosed) {
    Put("model.bin", "earlier");
    EXPECT_EQ(Number("StartFileSave(" + Q("model.bin") + ")"), 1);
    EXPECT_EQ(gFile->Mode, kFileModeBinary);
    EXPECT_EQ(Number("FileTextWrite([Sqr(2);Sqr(3)])"), 1);
    EXPECT_EQ(Number("FileNumWrite(5)"), 1);
    // The new content is built apart from the target, which keeps its old bytes until the close.
    EXPECT_EQ(Contents("model.bin"), "earlier");
    EXPECT_EQ(Number("FileClose"), 1);
    EXPECT_TRUE(HasScriptSignature(Contents("model.bin")));
    EXPECT_FALSE(fs::exists(PathOf(".~$model.bin")));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(FileBuiltinsTest, ErasingOrSwitchingAbandonsABinaryFile) {
    Put("model.bin", "earlier");
    // Two ways to give up a binary file. Unlike a text file, whose lines are written when another
    // file is opened, an unfinished binary file is dropped and the target keeps its old content.
    for (const std::string& abandon : {std::string("FileErase"), "FileOpen(" + Q("t.txt") + ")"}) {
        Run("StartFileSave(" + Q("model.bin") + ")");
        Run("FileTextWrite([Sqr(2)])");
        Run(abandon);
        EXPECT_EQ(Contents("model.bin"), "earlier") << abandon;
        EXPECT_FALSE(fs::exists(PathOf(".~$model.bin"))) << abandon;
    }
}

TEST_F(FileBuiltinsTest, RenamingABinaryFileFinishesItUnderTheNewName) {
    Run("StartFileSave(" + Q("first.bin") + ")");
    // Renamed before it is closed, so the finished file appears under the second name and nothing
    // is left under the first.
    EXPECT_EQ(Number("FileRename(" + Q("second.bin") + ")"), 1);
    Run("FileClose");
    EXPECT_FALSE(fs::exists(PathOf("first.bin")));
    EXPECT_TRUE(HasScriptSignature(Contents("second.bin")));
}

TEST_F(FileBuiltinsTest, ClearingABinaryFileStartsItAgain) {
    Run("StartFileSave(" + Q("model.bin") + ")");
    Run("FileTextWrite([Sqr(2)])");
    EXPECT_EQ(Number("FileClear"), 1);
    Run("FileClose");
    const std::string cleared = Contents("model.bin");
    Run("StartFileSave(" + Q("empty.bin") + ")");
    Run("FileClose");
    // Compared with a binary file that had no line written to it: equal bytes mean that the line
    // before the clear left no trace.
    EXPECT_EQ(cleared, Contents("empty.bin"));
}

TEST_F(FileBuiltinsTest, AFileThatCannotBeStartedIsReported) {
    EXPECT_EQ(Number("StartFileSave(" + Q("no/such/folder/model.bin") + ")"), 0);
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Can not open file '" + PathOf("no/such/folder/model.bin") + "': No such file or directory"),
              std::string::npos)
        << errors[0];
    // The failed start leaves no current file, so later writes have nothing to go to.
    EXPECT_EQ(gFile->Mode, kFileModeNone);
    EXPECT_EQ(gFile->FileName, "");
}

TEST_F(FileBuiltinsTest, FileHelpersTestCopyRenameAndDelete) {
    Put("src.txt", "payload");
    const std::string src = Q("src.txt"), copy = Q("copy.txt"), moved = Q("moved.txt");
    // The cases depend on their order, as each starts from the files the one before left. Copying
    // from a missing source gives 0 and leaves copy.txt for the rename. FRename gives 0 on
    // success, so the two lines after it prove the move. FileExists gives 0 for a folder, and
    // CompareFiles gives 0 when one of the files is gone.
    const struct {
        std::string Script;
        long double Result;
    } cases[] = {
        {"FileExists(" + src + ")", 1},
        {"FileExists(" + copy + ")", 0},
        {"FileExists([" + folder_.string() + "])", 0},
        {"FileCopy(" + src + "," + copy + ")", 1},
        {"CompareFiles(" + src + "," + copy + ")", 1},
        {"FileCopy(" + Q("missing.txt") + "," + copy + ")", 0},
        {"FRename(" + copy + "," + moved + ")", 0},
        {"FileExists(" + copy + ")", 0},
        {"CompareFiles(" + src + "," + moved + ")", 1},
        {"DeleteFile(" + moved + ")", 1},
        {"DeleteFile(" + moved + ")", 0},
        {"CompareFiles(" + src + "," + moved + ")", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Number(c.Script), c.Result) << c.Script;
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    EXPECT_EQ(Contents("src.txt"), "payload");

    // The number is 0 as for a successful rename; what tells the failure apart is the report.
    EXPECT_EQ(Number("FRename(" + moved + "," + copy + ")"), 0);
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{"FRename not possible, file does not exist or is in use"});
}

TEST_F(FileBuiltinsTest, FileCopyReplacesTheDestinationWhole) {
    Put("src.txt", "new");
    // Longer than the source, so bytes left over from the old content would show.
    Put("dst.txt", "old contents");
    EXPECT_EQ(Number("FileCopy(" + Q("src.txt") + "," + Q("dst.txt") + ")"), 1);
    EXPECT_EQ(Contents("dst.txt"), "new");
    // Copying a file onto itself must not empty it.
    EXPECT_EQ(Number("FileCopy(" + Q("src.txt") + "," + Q("src.txt") + ")"), 1);
    EXPECT_EQ(Contents("src.txt"), "new");
}

// A file reached through a symbolic link gets what is written to the link, and the link stays a
// link: a relative link in another folder, and a link to a file not made yet.
TEST_F(FileBuiltinsTest, WritesThroughASymbolicLinkReachTheFileItLeadsTo) {
    fs::create_directories(folder_ / "real");
    fs::create_directories(folder_ / "links");
    Put("src.txt", "copied");
    const std::string link = Q("links/data.txt");
    // Made is the content expected when the target existed with "first" in it, and Missing when
    // the link led to a file that was not there. They differ where lines are appended and agree
    // where the content is replaced.
    const struct {
        std::string Script;
        std::string Made, Missing; // then in the file the link leads to, made before or not
    } cases[] = {
        {"FileCopy(" + Q("src.txt") + "," + link + ")", "copied", "copied"},
        {"Do(FileOpen(" + link + "), FileTextWrite([more]), FileClose)", "first\r\nmore\r\n", "more\r\n"},
        {"Do(FileOpen(" + link + "), FileClear, FileTextWrite([anew]), FileClose)", "anew\r\n", "anew\r\n"},
        {"Do(FileOpen(" + link + "), FileClear, FileClose)", "", ""},
    };
    for (const bool made : {true, false})
        for (const auto& c : cases) {
            fs::remove(PathOf("real/data.txt"));
            if (made) Put("real/data.txt", "first\r\n");
            // fs::remove deletes the link and not the file it leads to, so the target prepared
            // above stays.
            fs::remove(PathOf("links/data.txt"));
            // A relative link counts from the folder that holds it: from links, "../real/data.txt"
            // is real/data.txt. Taken from the current folder it would lead elsewhere.
            fs::create_symlink("../real/data.txt", PathOf("links/data.txt"));
            Run(c.Script);
            EXPECT_TRUE(fs::is_symlink(PathOf("links/data.txt"))) << c.Script;
            EXPECT_EQ(Contents("real/data.txt"), made ? c.Made : c.Missing) << c.Script << (made ? "" : " (not made yet)");
        }
    fs::remove(PathOf("links/data.txt"));
    fs::create_symlink(PathOf("real/model.bin"), PathOf("links/data.txt"));
    Run("Do(StartFileSave(" + link + "), FileTextWrite([Sqr(2)]), FileClose)");
    EXPECT_TRUE(fs::is_symlink(PathOf("links/data.txt")));
    EXPECT_TRUE(HasScriptSignature(Contents("real/model.bin"))) << "a binary file, through an absolute link";
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(FileBuiltinsTest, PathsAreTakenApart) {
    const struct {
        const char* Script;
        const char* Text;
    } cases[] = {
        {"ExtractDir([C:\\a\\b.x.y])", "C:/a"},
        {"ExtractName([C:\\a\\b.x.y])", "b.x.y"},
        {"ExtractExt([C:\\a\\b.x.y])", ".y"},
        {"ExtractPreName([C:\\a\\b.x.y])", "b"},
        {"FilePreName([C:\\a\\b.x.y])", "b.x"},
        {"ExtractDir([C:\\x.txt])", "C:/"},
        {"ExtractDir([/x.txt])", "/"},
        {"ExtractDir([x.txt])", ""},
        {"ExtractExt([a.b/c])", ""},
        {"ExtractName([a/b/])", ""},
        {"ExtractPreName([.hidden])", ""},
        {"FilePreName([dir/name])", "name"},
    };
    for (const auto& c : cases) {
        const TScriptResult result = Run(c.Script);
        EXPECT_EQ(result.Text, c.Text) << c.Script;
        EXPECT_EQ(result.Number, 0) << c.Script;
    }
}

TEST_F(FileBuiltinsTest, WorkAndCurrentFolders) {
    // What follows the last slash is taken as a file name and dropped, so "C:\Data" gives "C:/". A
    // text without a slash holds no folder and leaves the setting unchanged.
    EXPECT_EQ(TextOf("SetWorkDir([C:\\Data])"), "C:/");
    EXPECT_EQ(gPreferences.WorkDirectory, "C:/");
    EXPECT_EQ(TextOf("WorkDir([x.txt])"), "C:/x.txt");
    EXPECT_EQ(TextOf("SetWorkDir([name only])"), "");
    EXPECT_EQ(gPreferences.WorkDirectory, "C:/");
    Run("Set(WorkDir, [/data/run/out.txt])");
    EXPECT_EQ(gPreferences.WorkDirectory, "/data/run/");
    Run("WorkDir := [\\other\\x]");
    EXPECT_EQ(gPreferences.WorkDirectory, "/other/");

    EXPECT_EQ(TextOf("PDir([a.txt])"), ProgramFolder() + "a.txt");

    // The destructor of the sandbox puts the former current folder back.
    fs::current_path(folder_);
    // Asked back from the system instead of using folder_, because the two can be spelled
    // differently when a link is part of the path.
    const std::string current = fs::current_path().string();
    EXPECT_EQ(TextOf("CurDir"), current + "/");
    EXPECT_EQ(TextOf("CurDir([x])"), current + "x/");
    // Setting the current folder makes the folders that do not exist yet, here two levels at once.
    Run("Set(CurDir, [" + PathOf("made/deeper") + "])");
    EXPECT_EQ(fs::current_path(), fs::canonical(folder_ / "made/deeper"));
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});

    // A plain file stands where a folder would be needed, so none can be made below it and the
    // path is reported.
    Put("plain", "");
    Run("Set(CurDir, [" + PathOf("plain/sub") + "])");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3543) + " " + PathOf("plain/sub")});
}

TEST_F(FileBuiltinsTest, SelectFolderWithoutADisplayIsCancelled) {
    const TScriptResult result = Run("SelectFolder([Pick a folder])");
    EXPECT_EQ(result.Text, "");
    EXPECT_EQ(result.Number, 0);
}

TEST_F(FileBuiltinsTest, ForAllFilesVisitsTheFilesNewestFirst) {
    const auto now = fs::file_time_type::clock::now();
    const char* const names[] = {"Old.txt", "middle.txt", "new.txt"};
    for (int i = 0; i < 3; ++i) {
        Put(names[i], "");
        // The times are set one second apart, since files written in quick succession could
        // otherwise share the same one and have no certain order.
        fs::last_write_time(PathOf(names[i]), now + std::chrono::seconds(i));
    }
    Put("skip.dat", "");
    Run("FileOpen(" + Q("list.log") + ")");
    // The pattern matches whatever the case of the letters, and FoundFilename gives the name in
    // lower case, "old.txt" for Old.txt. Count runs from 1 to 3, and the result is the value of
    // the last round, 3 * 10 = 30.
    const long double last = Number("ForAllFiles(" + Q("*.TXT") +
                                    ", Do(FileTextWrite(FoundFilename), FileNumWrite(Count), Count * 10))");
    Run("FileClose");
    EXPECT_EQ(last, 30);
    EXPECT_EQ(Contents("list.log"), "new.txt\r\n1\r\nmiddle.txt\r\n2\r\nold.txt\r\n3\r\n");
    EXPECT_EQ(Number("ForAllFiles(" + Q("*.none") + ", 5)"), 0);
    // "*.*" also lists the name without a dot.
    Put("README", "");
    EXPECT_EQ(Number("ForAllFiles(" + Q("*.*") + ", Count)"), Number("ForAllFiles(" + Q("*") + ", Count)"));
    EXPECT_EQ(Number("ForAllFiles(" + Q("READ*.*") + ", Count)"), 1);
}

TEST_F(FileBuiltinsTest, ForAllFilesPutsBackTheSurroundingLoopState) {
    Put("a.txt", "");
    // Stands for an outer loop in progress. ForAllFiles uses both values itself and has to put
    // them back.
    interpreter.LoopCounter = 7;
    interpreter.FoundFileName = "Outer";
    Run("ForAllFiles(" + Q("*.txt") + ", 1)");
    EXPECT_EQ(interpreter.LoopCounter, 7);
    // The name comes back in lower case, so "Outer" reads as "outer".
    EXPECT_EQ(TextOf("FoundFilename"), "outer");
}

TEST_F(FileBuiltinsTest, SearchFileListsFolderBeforeSubfolders) {
    for (const char* name : {"a.txt", "b.txt", "c.txt", "z.dat"})
        Put(name, "");
    fs::create_directories(folder_ / "sub");
    Put("sub/d.txt", "");
    const std::string dir = folder_.string();
    const std::string f = dir + "/";
    // The third parameter 1 adds subfolders and the fourth limits the number of names. A search
    // without a limit ends its list with a bar; one that reaches its limit, as 2 and 4 do here,
    // ends without it. Folders are found by name too, as "s*" shows, and "*.*" also finds names
    // without a dot.
    const struct {
        std::string Script;
        std::string Text;
    } cases[] = {
        {"SearchFile([" + dir + "], [*.txt])", f + "a.txt|" + f + "b.txt|" + f + "c.txt|"},
        {"SearchFile([" + f + "], [*.txt], 0, 2)", f + "a.txt|" + f + "b.txt"},
        {"SearchFile([" + dir + "], [*.txt], 1)",
         f + "a.txt|" + f + "b.txt|" + f + "c.txt|" + f + "sub/d.txt|"},
        {"SearchFile([" + dir + "], [*.txt], 1, 4)",
         f + "a.txt|" + f + "b.txt|" + f + "c.txt|" + f + "sub/d.txt"},
        {"SearchFile([" + dir + "], [s*])", f + "sub|"},
        {"SearchFile([" + dir + "], [*.*])", f + "a.txt|" + f + "b.txt|" + f + "c.txt|" + f + "sub|" + f + "z.dat|"},
        {"SearchFile([" + dir + "], [S*.*])", f + "sub|"},
        {"SearchFile([" + dir + "], [*.t*])", f + "a.txt|" + f + "b.txt|" + f + "c.txt|"},
        {"SearchFile([" + dir + "], [*.none], 1)", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextOf(c.Script), c.Text) << c.Script;
}

TEST_F(FileBuiltinsTest, SearchFileFollowsALinkBackUpTheTreeOnlyOnce) {
    fs::create_directories(folder_ / "sub");
    Put("sub/d.txt", "");
    // The link leads back to the folder the search starts from. Without a guard, d.txt would turn
    // up again as sub/up/sub/d.txt and so on, deeper with each turn.
    fs::create_directory_symlink(folder_, folder_ / "sub" / "up");
    const std::string f = folder_.string() + "/";
    EXPECT_EQ(TextOf("SearchFile([" + f + "], [*.txt], 1)"), f + "sub/d.txt|");
}

TEST_F(FileBuiltinsTest, EveryFileBuiltinIsBuilt) {
    // A failure prints the id, which shows which entry of the function table has nothing behind
    // it.
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : kFileIds)
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

} // namespace
} // namespace kq

/*
 * Exercises the line store of a tracer on its own, then the two tracer windows through
 * TQtTraceWindows. A line added with the error flag goes to the error tracer, one without it to
 * the message tracer, and a window is made by its first line unless a call asks for it sooner. The
 * store numbers the lines, drops the oldest beyond its limit and picks the flash colour; the
 * window tests read the outcome from the memo and the last-error label. Preferences and the silent
 * mode are globals, so a test that changes them has to leave them as they were.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

#include "environment/run/trace_window.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/restore_on_exit.h"
#include "kernel/script/interpreter.h"
#include "kernel/settings/preferences.h"

namespace kq {
namespace {

class TraceWindowTest : public ::testing::Test {
protected:
    // The expected captions come from the language module, so a failed load ends the test here,
    // before its body runs.
    void SetUp() override { ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage)); }
    // Runs after a failed assertion too, so the silent mode set by one test cannot keep the
    // tracers of the next one hidden.
    void TearDown() override { gSilentMode = 0; }
    // Made anew for each test: neither tracer exists at the start, and both count from 1.
    TQtTraceWindows tracers;
};

// Five lines follow the Clear (b, c, d, e, f) and the limit is 3, so b and c are dropped and 100
// to 102 remain. The numbers belong to the lines and do not shift when older ones go.
TEST(TraceLines, NumbersBoundsAndFlashes) {
    TTraceLines lines(3);
    EXPECT_EQ(lines.Add("a", false), "1 a");
    EXPECT_EQ(lines.Add("", false), "2 ");
    lines.Clear();
    EXPECT_EQ(lines.Add("b", false), "3 b"); // clearing keeps the numbering going
    lines.SetNumbering(false);
    EXPECT_EQ(lines.Add("c", false), "c");
    lines.SetNumbering(true);
    lines.SetNextNumber(100);
    EXPECT_EQ(lines.Add("d", true), "100 d");
    // The last error is kept without its number, unlike the line that Add returns.
    EXPECT_EQ(lines.LastError(), "d");
    EXPECT_EQ(lines.Background(), kTraceYellow);
    lines.Add("e", true);
    EXPECT_EQ(lines.Background(), kTraceAqua);
    lines.Add("f", true);
    EXPECT_EQ(lines.Background(), kTraceYellow);
    lines.ResetBackground();
    EXPECT_EQ(lines.Background(), kTraceWindowColour);
    ASSERT_EQ(lines.Lines().size(), 3u); // the oldest lines went
    EXPECT_EQ(lines.Lines().front(), "100 d");
    EXPECT_EQ(lines.Text(), "100 d\r\n101 e\r\n102 f\r\n");
}

TEST_F(TraceWindowTest, ErrorLinesPopUpTheErrorTracerWithTheLastError) {
    tracers.AddTraceLine("first", true);
    TformTrace* errors = tracers.ErrorTracer();
    ASSERT_NE(errors, nullptr);
    EXPECT_EQ(errors->windowTitle().toStdString(), GetLangText(5406));
    EXPECT_TRUE(errors->isVisible());
    EXPECT_TRUE(errors->StatusBarShown());
    EXPECT_TRUE(errors->Memo().isReadOnly());
    EXPECT_EQ(errors->LastErrorLabel().text(), "first");
    EXPECT_EQ(errors->Memo().toPlainText(), "1 first");
    // An error line makes the error tracer alone; the message tracer stays null, so callers have
    // to check for it.
    EXPECT_EQ(tracers.MessageTracer(), nullptr);
}

// Error lines flash the text yellow, aqua, ...; activating the tracer puts the normal colour back.
TEST_F(TraceWindowTest, ErrorLinesFlashYellowThenAquaUntilTheTracerIsActivated) {
    tracers.AddTraceLine("first", true);
    TformTrace* errors = tracers.ErrorTracer();
    // Reads the palette at each call, since the colour changes between the checks.
    const auto background = [errors] { return errors->Memo().palette().color(QPalette::Base); };
    EXPECT_EQ(background(), QColor(255, 255, 0));
    tracers.AddTraceLine("second", true);
    EXPECT_EQ(background(), QColor(0, 255, 255));
    // Stands in for the modeller clicking the window: the activation is what ends the flashing.
    QApplication::setActiveWindow(errors);
    EXPECT_EQ(background(), QApplication::palette().color(QPalette::Base));
}

// The error tracer, which an error brings forward whatever the modeller is typing, leaves the
// keyboard where it is; the message tracer, which the modeller edits, takes it when shown.
TEST_F(TraceWindowTest, OnlyTheErrorTracerShowsWithoutTakingTheKeyboard) {
    tracers.AddTraceLine("error", true);
    tracers.ShowTracer();
    EXPECT_TRUE(tracers.ErrorTracer()->testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_FALSE(tracers.MessageTracer()->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(TraceWindowTest, TraceNumbersSetsTheNextMessageNumber) {
    tracers.AddTraceLine("one", false);
    // Replaces the running count: the next line would have been 2 and becomes 100.
    tracers.SetNextLineNumber(100);
    tracers.AddTraceLine("hundred", false);
    EXPECT_EQ(tracers.MessageTracer()->Memo().toPlainText(), "1 one\n100 hundred");
}

// With one screen line per trace line, a line longer than the window scrolls: the last line comes
// into view from its start.
TEST_F(TraceWindowTest, ALongLastLineComesIntoViewFromItsStart) {
    // Holds the preference at false for this test and puts the old value back when the scope ends,
    // also if an assertion fails.
    const TRestoreOnExit<bool> fit(gPreferences.FitMethod, false);
    // Fifty lines overflow the height and more than 230 characters overflow the width, so both
    // scroll bars have a range to check.
    for (int line = 0; line < 50; ++line)
        tracers.AddTraceLine("Unknown function or variable \"" + std::string(230, 'q') + "\"", true);
    QPlainTextEdit& memo = tracers.ErrorTracer()->Memo();
    EXPECT_GT(memo.horizontalScrollBar()->maximum(), 0);
    EXPECT_EQ(memo.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(memo.verticalScrollBar()->value(), memo.verticalScrollBar()->maximum());
}

// A multi-line error (a whole file quoted) shows its first line as the last error, and the window
// stays the height it had.
TEST_F(TraceWindowTest, AMultiLineErrorShowsItsFirstLineAndKeepsTheWindowsHeight) {
    tracers.AddTraceLine("short", true);
    TformTrace* errors = tracers.ErrorTracer();
    // Lets the pending layout work finish, so that the height noted is the settled one; the same
    // call after the long error gives the window its chance to grow.
    QApplication::processEvents();
    const int height = errors->height();
    std::string quoted = "Unknown function or variable \"x\" in";
    // The first CR LF ends the part meant for the label; the 200 quoted lines after it must reach
    // the memo only.
    for (int line = 0; line < 200; ++line) quoted += "\r\nline " + std::to_string(line);
    tracers.AddTraceLine(quoted, true);
    QApplication::processEvents();
    EXPECT_EQ(errors->LastErrorLabel().text(), "Unknown function or variable \"x\" in");
    EXPECT_EQ(errors->height(), height);
    EXPECT_TRUE(errors->Memo().toPlainText().contains("line 199"));
}

TEST_F(TraceWindowTest, SilentModeKeepsAHiddenErrorTracerHidden) {
    // Made beforehand and not shown. In silent mode an error line still lands in the tracer and
    // its label, only the popping up is left out.
    tracers.CreateErrorTracer();
    gSilentMode = 1;
    tracers.AddTraceLine("quiet", true);
    EXPECT_FALSE(tracers.ErrorTracer()->isVisible());
    EXPECT_EQ(tracers.ErrorTracer()->LastErrorLabel().text(), "quiet");
}

TEST_F(TraceWindowTest, MessagesWaitHiddenUntilShownAndClearOnlyTheMessageTracer) {
    tracers.ClearTracer(); // nothing made
    EXPECT_EQ(tracers.MessageTracer(), nullptr);
    tracers.AddTraceLine("one", false);
    tracers.AddTraceLine("two", false);
    TformTrace* messages = tracers.MessageTracer();
    ASSERT_NE(messages, nullptr);
    EXPECT_FALSE(messages->isVisible());
    EXPECT_FALSE(messages->StatusBarShown());
    EXPECT_FALSE(messages->Memo().isReadOnly());
    tracers.ShowTracer();
    EXPECT_TRUE(messages->isVisible());
    EXPECT_EQ(messages->Memo().toPlainText(), "1 one\n2 two");
    tracers.AddTraceLine("error", true);
    // Clears the messages while the error tracer keeps its line. That line is number 1 although
    // two messages came before it, as each tracer has its own count.
    tracers.ClearTracer();
    tracers.TraceNumbers(false);
    tracers.AddTraceLine("three", false);
    EXPECT_EQ(messages->Memo().toPlainText(), "three");
    EXPECT_EQ(tracers.ErrorTracer()->Memo().toPlainText(), "1 error");
}

TEST_F(TraceWindowTest, SavingWritesCrLfLinesAndReportsAFailure) {
    tracers.AddTraceLine("a", false);
    tracers.AddTraceLine("b", false);
    // The process id in the name keeps test processes that run at the same time out of each
    // other's folder.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kq_trace_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "trace.txt").string();
    ASSERT_TRUE(tracers.MessageTracer()->SaveLines(file));
    // Binary mode, so that no platform turns CR LF into LF before the comparison.
    std::ifstream in(file, std::ios::binary);
    std::stringstream contents;
    contents << in.rdbuf();
    EXPECT_EQ(contents.str(), "1 a\r\n2 b\r\n");
    // The folder in between does not exist, so the file cannot be opened; the failure comes back
    // as false.
    EXPECT_FALSE(tracers.MessageTracer()->SaveLines((folder / "missing" / "trace.txt").string()));
    std::filesystem::remove_all(folder);
}

TEST_F(TraceWindowTest, TheLineLimitIsASetting) {
    const std::int32_t saved = gPreferences.TraceLineLimit;
    gPreferences.TraceLineLimit = 2;
    // With a limit of 2 the third line pushes out the first, in the memo and in the stored lines
    // alike, and b and c keep their numbers 2 and 3.
    for (const char* line : {"a", "b", "c"}) tracers.AddTraceLine(line, false);
    EXPECT_EQ(tracers.MessageTracer()->Memo().toPlainText(), "2 b\n3 c");
    EXPECT_EQ(tracers.MessageTracer()->Lines().Lines().size(), 2u);
    // Reached even when a check above fails, because EXPECT, unlike ASSERT, does not leave the
    // function.
    gPreferences.TraceLineLimit = saved;
}

} // namespace
} // namespace kq

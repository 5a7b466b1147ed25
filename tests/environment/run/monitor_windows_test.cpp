/*
 * Runs script commands that fill the watch, application variable and progress windows, then reads
 * the widgets to see what they show. Script and checks meet in one environment: Run changes it,
 * and Env() hands out the windows it holds. Watches and variables are read after an explicit
 * refresh, while the progress window is read right after the command. The memory monitor stands
 * apart, as its test makes it directly.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTreeWidget>

#include "environment/run/monitor_windows.h"
#include "kernel/base/lang_texts.h"
#include "kernel/atoms/atom.h"
#include "tests/environment/window_script_fixture.h"

namespace kq {
namespace {

class MonitorWindowsTest : public WindowScriptTest {};

TEST_F(MonitorWindowsTest, WatchesShowTheirResultsAndKeepUnchangedRows) {
    TformWatches& watches = Env().Watches();
    Run("AddWatch([1 + 2])");
    // An empty expression adds no row, so three calls leave two rows and the Concat watch stands
    // at index 1.
    Run("AddWatch([])");
    Run("AddWatch([Concat([a], [b])])");
    ASSERT_EQ(watches.List().topLevelItemCount(), 2);
    QTreeWidgetItem* sum = watches.List().topLevelItem(0);
    // A new row reads "0" until the first refresh evaluates its expression.
    EXPECT_EQ(sum->text(2), "0");
    watches.RefreshWatches();
    EXPECT_EQ(sum->text(2), "3");
    EXPECT_EQ(watches.List().topLevelItem(1)->text(1), "ab");
    // An unchanged result does not touch the row.
    sum->setText(1, QString());
    // The marker 7 lies outside the result columns, so it shows whether the refresh, which gets 3
    // again, replaced the row.
    sum->setData(0, Qt::UserRole, 7);
    watches.RefreshWatches();
    EXPECT_EQ(sum->data(0, Qt::UserRole).toInt(), 7);
    // A failing expression reports nothing.
    Run("AddWatch([NoSuchWord(])");
    watches.RefreshWatches();
    // The failing watch still keeps its row, which makes the count 3.
    EXPECT_EQ(watches.List().topLevelItemCount(), 3);
    Run("DisplayWatches(1)");
    EXPECT_TRUE(Env().WatchesVisible());
    Run("DisplayWatches(0)");
    EXPECT_FALSE(Env().WatchesVisible());
}

// The window opens wide enough for its three columns: the results stand in view.
TEST_F(MonitorWindowsTest, WatchesOpenWithTheirResultsInView) {
    TformWatches& watches = Env().Watches();
    Run("AddWatch([1 + 2])");
    Run("DisplayWatches(1)");
    QTreeWidget& list = watches.List();
    QHeaderView& header = *list.header();
    EXPECT_GE(watches.width(), 400);
    // Position plus size gives the right edge of the third column, which must not pass the visible
    // width of the list.
    EXPECT_LE(header.sectionViewportPosition(2) + header.sectionSize(2), list.viewport()->width());
    EXPECT_GE(header.sectionSize(2), 100);
    // A longer expression widens the window with its column: the results stay in view.
    Run("AddWatch([Concat([clock at ], String(Time, 0, 2), [ on the first day of the run])])");
    EXPECT_LE(header.sectionViewportPosition(2) + header.sectionSize(2), list.viewport()->width());
    EXPECT_GE(header.sectionSize(2), 100);
    Run("DisplayWatches(0)");
}

TEST_F(MonitorWindowsTest, ApplicationVariablesNameTheAtomsOrSayThereIsNone) {
    // The model has to exist first, as the expected ID is read through its atom.
    Run("CreateModel");
    TformApplicationVariables& variables = Env().ApplicationVariables();
    variables.RefreshVariables();
    EXPECT_EQ(variables.IdLabel(0).text().toStdString(), std::to_string(gSimulator->Handler.ModelAtom->ID));
    EXPECT_EQ(variables.NameLabel(0).text(), "Model");
    // Nothing has set the second atom, so its ID label carries a language text and its name stays
    // empty.
    EXPECT_EQ(variables.IdLabel(1).text().toStdString(), GetLangText(1301));
    EXPECT_EQ(variables.NameLabel(1).text(), "");
}

TEST_F(MonitorWindowsTest, TheProgressWindowFollowsTheBuiltinsAndRestoresItsState) {
    Run("ProgressBar(1, 10, 4, [Busy])");
    TformStatus* status = Env().StatusWindow();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->Bar().maximum(), 10);
    EXPECT_EQ(status->Bar().value(), 4);
    EXPECT_EQ(status->StatusLabel().text(), "Busy");
    // The saved state covers maximum, value and text: 10, 4 and "Busy" come back after the second
    // command has put 20, 15 and "Other" in their place.
    status->SaveState();
    Run("ProgressBar(1, 20, 15, [Other])");
    status->RestoreState();
    EXPECT_EQ(status->Bar().maximum(), 10);
    EXPECT_EQ(status->Bar().value(), 4);
    EXPECT_EQ(status->StatusLabel().text(), "Busy");
    Run("ProgressBar(0, 10)");
    // The window is gone from here on, so the pointer in status is not used again, and the
    // progress reads 0 without a window.
    EXPECT_EQ(Env().StatusWindow(), nullptr);
    EXPECT_EQ(Env().GetStatusProgress(), 0);
}

TEST_F(MonitorWindowsTest, TheStatusWindowAroundATaskIsMadeAndFreedOrPutBack) {
    Env().ShowStatusForm(true);
    ASSERT_NE(Env().StatusWindow(), nullptr);
    const QPoint centre = QGuiApplication::primaryScreen()->availableGeometry().center();
    const QPoint shown = Env().StatusWindow()->frameGeometry().center();
    // The distance adds the offsets across and down, so 6 pixels across and 4 down would just
    // pass.
    EXPECT_LE((shown - centre).manhattanLength(), 10) << "it stands in the middle of the screen";
    Env().HideStatusForm(true);
    EXPECT_EQ(Env().StatusWindow(), nullptr) << "the show made it, so the hide frees it";
    // This time a window stands before the task begins, so the hide has to put back "Reading" and
    // 4 over "Importing" and 9 and leave the window open.
    Run("ProgressBar(1, 10, 4, [Reading])");
    Env().ShowStatusForm(true);
    Env().SetStatusLine("Importing");
    Env().SetStatusProgress(9);
    Env().HideStatusForm(true);
    TformStatus* status = Env().StatusWindow();
    ASSERT_NE(status, nullptr);
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->StatusLabel().text(), "Reading");
    EXPECT_EQ(status->Bar().value(), 4);
    // With false the pair ends with the window hidden but not freed: the next check still reads it
    // through the earlier pointer.
    Env().ShowStatusForm(false);
    Env().HideStatusForm(false);
    EXPECT_FALSE(status->isVisible());
    Run("ProgressBar(0)");
}

TEST_F(MonitorWindowsTest, TheMemoryMonitorShowsTheHeapFigures) {
    TformMemoryMonitor monitor;
    // No refresh is called, so the monitor must fill its fields while it is constructed.
    EXPECT_GT(monitor.AllocatedField().text().toLongLong(), 0);
    bool number = false;
    // Free memory may rightly be 0, which is also what a failed conversion returns, so the flag is
    // checked and not the value.
    monitor.FreeField().text().toLongLong(&number);
    EXPECT_TRUE(number);
}

} // namespace
} // namespace kq

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "platform/system_window_sources.h"
#include "tests/environment/window_script_fixture.h"

namespace kq {
namespace {

// A window of another library (here a plain widget standing for the Edit Fields Overview) becomes
// a system window of the window built-ins while its source gives it.
TEST_F(WindowScriptTest, SystemWindowsOfOtherLibrariesComeFromTheirSources) {
    EXPECT_EQ(Env().SystemWindowHandle(TSystemWindow::EditFieldsOverview), 0u) << "no source";
    QWidget overview;
    QWidget* shown = &overview;
    SetSystemWindowSource(TSystemWindow::EditFieldsOverview, [&shown] { return shown; });
    EXPECT_EQ(Env().SystemWindowHandle(TSystemWindow::EditFieldsOverview), reinterpret_cast<TWindowHandle>(&overview));
    Env().SetSystemWindowShown(TSystemWindow::EditFieldsOverview, true);
    EXPECT_TRUE(overview.isVisible());
    EXPECT_TRUE(Env().WindowPlacement(TSystemWindow::EditFieldsOverview)->Visible);
    shown = nullptr; // the window has gone
    EXPECT_EQ(Env().SystemWindowHandle(TSystemWindow::EditFieldsOverview), 0u);
    SetSystemWindowSource(TSystemWindow::EditFieldsOverview, {});
}

// The selectors of the tracers, the word overview and the debugger find their windows: the window
// commands move, size, query and close them.
TEST_F(WindowScriptTest, TracerErrorTracerQ7ScriptAndDebuggerAreWindowTargets) {
    Run("DisplayTracer");
    Run("DisplayErrorTracer");
    Run("DisplayQ7Script");
    Run("DisplayDebugger(1)");
    for (const char* selector : {"Tracer", "ErrorTracer", "Q7Script", "Debugger"}) {
        SCOPED_TRACE(selector);
        const std::string window = selector;
        EXPECT_EQ(Run("WindowVisible(" + window + ")"), 1);
        // A place and size inside the test screen (800 x 600) and below the menus: the word overview
        // is the program's one and keeps them for the tests after this one.
        EXPECT_EQ(Run("Move(" + window + ", 120, 200)"), 1);
        EXPECT_EQ(Run("WindowLeft(" + window + ")"), 120);
        EXPECT_EQ(Run("WindowTop(" + window + ")"), 200);
        EXPECT_EQ(Run("Size(" + window + ", 420, 310)"), 1);
        EXPECT_EQ(Run("WindowWidth(" + window + ")"), 420);
        EXPECT_EQ(Run("WindowHeight(" + window + ")"), 310);
        EXPECT_EQ(Run("Close(" + window + ")"), 1);
        EXPECT_EQ(Run("WindowVisible(" + window + ")"), 0);
    }
}

// Size takes every size from 100 x 50 up, also where the window's layout would keep it larger.
TEST_F(WindowScriptTest, TheSmallestSizeIsTakenByTheResizableWindows) {
    for (const char* script : {"DisplayTracer", "DisplayErrorTracer", "DisplayQ7Script", "DisplayDebugger(1)",
                               "DisplayInteractiveLanguage"})
        Run(script);
    for (const char* selector : {"Tracer", "ErrorTracer", "Q7Script", "Debugger", "InteractiveLanguage"}) {
        SCOPED_TRACE(selector);
        const std::string window = selector;
        EXPECT_EQ(Run("Size(" + window + ", 50, 20)"), 1);
        EXPECT_EQ(Run("WindowWidth(" + window + ")"), 100);
        EXPECT_EQ(Run("WindowHeight(" + window + ")"), 50);
        Run("Close(" + window + ")");
    }
}

// A popup menu waits on the event loop for the modeller's choice: the entry chosen ends the wait
// at once with its number, separators counted.
TEST_F(WindowScriptTest, APopupMenuGivesTheEntryChosenWhileItWaits) {
    QTimer::singleShot(0, [] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        const QList<QAction*> entries = popup->actions();
        ASSERT_EQ(entries.size(), 4);
        EXPECT_TRUE(entries[2]->isSeparator());
        entries[3]->trigger();
    });
    EXPECT_EQ(Run("PopupMenu(100, 100, [a/b//c])"), 4);
}

} // namespace
} // namespace kq

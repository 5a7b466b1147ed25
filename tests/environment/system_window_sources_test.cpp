#include <gtest/gtest.h>

#include <QWidget>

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

} // namespace
} // namespace kq

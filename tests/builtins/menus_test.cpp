/*
 * Checks the script functions for menus and speed bars against the bar model of the main window,
 * without a screen. Scripts build the items, then the tests click them or read their state
 * directly from the model. Code attached to an item runs in the same interpreter, so its effect is
 * read back through the variable v.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "tests/builtins/file_sandbox.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

class MenuBuiltins : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        saved_ = InstallEnvironmentServices(nullptr);
    }
    void TearDown() override {
        InstallEnvironmentServices(std::move(saved_));
        ScriptTest::TearDown();
    }
    // The cast is unchecked: it relies on the bar of the environment installed in SetUp being a
    // TFloatingBarModel.
    TFloatingBarModel& Bar() { return static_cast<TFloatingBarModel&>(Environment().Main().Bar()); }

private:
    std::unique_ptr<EnvironmentServices> saved_;
};

TEST_F(MenuBuiltins, ItemsRunTheirCodeAndReportFailures) {
    Run("NewMenu([My model])");
    EXPECT_EQ(Environment().Main().Title(), "My model");
    // Fails because there is no File menu yet. With an empty parent, as in the next AddMenu, the
    // item is placed at the top level.
    Run("AddMenu([Open], [File], [v := 1])");
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"Could not create menu"}));
    Run("AddMenu([File], [], [])");
    Run("AddMenu([Open], [File], [v := MenuChecked + 40], [Ctrl+O], 0, 2)");
    EXPECT_TRUE(TakeErrors().empty());
    const TMenuItemNode* open = Bar().FindMenuItem("Open");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->Enabled); // only 1 grays
    Bar().ClickItem(*open);
    // MenuChecked is 1 while the clicked item's code runs, so v becomes 1 + 40 = 41.
    EXPECT_EQ(Run("v").Number, 41);
    EXPECT_EQ(Run("GrayMenu([Open], 1)").Number, 1);
    EXPECT_FALSE(Bar().FindMenuItem("Open")->Enabled);
    EXPECT_EQ(Run("GrayMenu([Open], 2)").Number, 1);
    EXPECT_EQ(Run("GrayMenu([Missing], 1)").Number, 0);
    EXPECT_EQ(Run("MenuExists([Open])").Number, 1);
    EXPECT_EQ(Run("MenuChecked").Number, 0); // no item's code is running
    Run("DeleteMenu([Missing])");
    // Only the deletion is reported; GrayMenu and MenuExists answer 0 for a missing item without
    // an error.
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"Could not delete menu"}));
    Run("NewMenu([Next])");
    EXPECT_EQ(Run("MenuExists([File])").Number, 0);
}

// Scripts name a bar by its number and count buttons from 1, while the model's lists start at 0:
// bar 2 is SpeedBars()[0] here.
TEST_F(MenuBuiltins, SpeedBarsTakeButtonsAndCaptions) {
    TFileSandbox sandbox("kq_menus_");
    const std::string picture = sandbox.PathOf("pic.bmp");
    std::ofstream(picture) << "BM";
    Run("NewMenu([Model])");
    Run("ShowButton(2, 0, [v := 5], [Five], [" + picture + "])");
    Run("ShowButton(2, 4, [], [Later], [" + picture + "])");
    Run("ShowButton(2, 0, [], [Missing], [" + sandbox.PathOf("none.bmp") + "])");
    ASSERT_EQ(Bar().SpeedBars().size(), 1u);
    // Five, a separator and Later. The 4 in the second call puts the separator before its button,
    // and the call with a missing picture adds nothing.
    EXPECT_EQ(Bar().SpeedBars()[0].Buttons.size(), 3u);
    EXPECT_TRUE(Bar().SpeedBars()[0].Buttons[1].Separator);
    Run("ShowSpeedBar(2)");
    EXPECT_TRUE(Bar().SpeedBars()[0].Visible);
    Run("HideSpeedBar(2)");
    EXPECT_FALSE(Bar().SpeedBars()[0].Visible);
    Run("ShowSpeedBar(2, [ &Tools ])");
    // The blanks around the caption and the & are removed.
    EXPECT_EQ(Bar().SpeedBars()[0].BarCaption, "Tools");
    EXPECT_TRUE(Bar().SpeedBars()[0].Visible);
    Run("HideButton(2, 1)");
    Run("HideButton(2, 3)");
    EXPECT_TRUE(Bar().SpeedBars()[0].Visible); // the separator still shows
    Run("HideButton(2, 2)");
    EXPECT_FALSE(Bar().SpeedBars()[0].Visible);
    // Hiding does not remove a button: the first one is still at index 0 and its code still runs.
    Bar().ClickButton(0, 0);
    EXPECT_EQ(Run("v").Number, 5);
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
} // namespace kq

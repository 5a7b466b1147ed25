#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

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
        // The previous environment is kept for TearDown, so menus built in one test do not reach
        // the next.
        saved_ = InstallEnvironmentServices(nullptr);
    }
    void TearDown() override {
        InstallEnvironmentServices(std::move(saved_));
        ScriptTest::TearDown();
    }
    // Looks the bar up on each call, so it follows whichever environment is installed at that
    // moment. The cast is unchecked and relies on that environment's bar being a
    // TFloatingBarModel.
    TFloatingBarModel& Bar() { return static_cast<TFloatingBarModel&>(Environment().Main().Bar()); }

private:
    std::unique_ptr<EnvironmentServices> saved_;
};

// An environment whose popup menus come up and are answered with Choice (0: none) while the
// program waits.
class PopupEnvironment : public HeadlessEnvironmentServices {
public:
    explicit PopupEnvironment(int choice) : Choice(choice) {}
    // Records position and items in one string and returns 0, so a non-zero result of PopupMenu
    // can come only from WaitForPopupChoice.
    int ShowPopupMenu(int x, int y, const std::string& items) override {
        Shown.push_back(std::to_string(x) + "," + std::to_string(y) + " " + items);
        return 0;
    }
    int WaitForPopupChoice(std::chrono::milliseconds limit) override {
        Waits.push_back(limit);
        return Choice;
    }
    void ProcessMessages() override { ++Processed; }
    int Choice;
    std::vector<std::string> Shown;
    std::vector<std::chrono::milliseconds> Waits;
    int Processed = 0;
};

// PopupMenu takes its parameters from the last, pops the menu up and waits for a choice up to
// 3e-5 days on the event loop, without handling the events over and over itself: the entry chosen,
// or 0 when none was.
TEST_F(MenuBuiltins, PopupMenuTakesItsParametersFromTheLastAndWaitsOnce) {
    for (const int choice : {3, 0}) {
        SCOPED_TRACE(choice);
        auto owned = std::make_unique<PopupEnvironment>(choice);
        // Ownership moves to the registry on the next line; this reference keeps the recorded
        // calls within reach while the environment stays installed.
        PopupEnvironment& popups = *owned;
        InstallEnvironmentServices(std::move(owned));
        Run("Dim([taken], vbString, [])");
        EXPECT_EQ(Run("PopupMenu(Do(taken := Concat(taken, [x]), 10), Do(taken := Concat(taken, [y]), 20), "
                      "Do(taken := Concat(taken, [items]), [a/b//c]))")
                      .Number,
                  choice);
        // Each parameter appends its mark to taken as it is evaluated, so the string spells the
        // order: items first, then y, then x.
        EXPECT_EQ(Run("taken").Text, "itemsyx");
        EXPECT_EQ(popups.Shown, std::vector<std::string>{"10,20 a/b//c"});
        // 3e-5 days * 86,400,000 ms per day = 2592 ms. A single entry also proves that there was
        // one wait.
        EXPECT_EQ(popups.Waits, std::vector<std::chrono::milliseconds>{std::chrono::milliseconds(2592)});
        EXPECT_EQ(popups.Processed, 0);
    }
}

TEST_F(MenuBuiltins, ItemsRunTheirCodeAndReportFailures) {
    Run("NewMenu([My model])");
    EXPECT_EQ(Environment().Main().Title(), "My model");
    // The parent File does not exist yet, so the item is refused; the same call works once File
    // has been added.
    Run("AddMenu([Open], [File], [v := 1])");
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"Could not create menu"}));
    Run("AddMenu([File], [], [])");
    Run("AddMenu([Open], [File], [v := MenuChecked + 40], [Ctrl+O], 0, 2)");
    EXPECT_TRUE(TakeErrors().empty());
    const TMenuItemNode* open = Bar().FindMenuItem("Open");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->Enabled); // only 1 grays
    Bar().ClickItem(*open);
    // MenuChecked is 1 while the clicked item's code runs, giving 1 + 40 = 41. Outside such code
    // it reads 0, as checked further down.
    EXPECT_EQ(Run("v").Number, 41);
    EXPECT_EQ(Run("GrayMenu([Open], 1)").Number, 1);
    EXPECT_FALSE(Bar().FindMenuItem("Open")->Enabled);
    // The result tells whether the item was found, not whether it was grayed: 2 also gives 1,
    // while a missing item gives 0.
    EXPECT_EQ(Run("GrayMenu([Open], 2)").Number, 1);
    EXPECT_EQ(Run("GrayMenu([Missing], 1)").Number, 0);
    EXPECT_EQ(Run("MenuExists([Open])").Number, 1);
    EXPECT_EQ(Run("MenuChecked").Number, 0); // no item's code is running
    Run("DeleteMenu([Missing])");
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"Could not delete menu"}));
    // Starting a new menu drops the items of the old one, File included.
    Run("NewMenu([Next])");
    EXPECT_EQ(Run("MenuExists([File])").Number, 0);
}

TEST_F(MenuBuiltins, SpeedBarsTakeButtonsAndCaptions) {
    TFileSandbox sandbox("kq_menus_");
    const std::string picture = sandbox.PathOf("pic.bmp");
    // The picture has to exist for its button to be added, though two bytes are enough here. The
    // button with none.bmp is left out without an error.
    std::ofstream(picture) << "BM";
    Run("NewMenu([Model])");
    Run("ShowButton(2, 0, [v := 5], [Five], [" + picture + "])");
    Run("ShowButton(2, 4, [], [Later], [" + picture + "])");
    Run("ShowButton(2, 0, [], [Missing], [" + sandbox.PathOf("none.bmp") + "])");
    ASSERT_EQ(Bar().SpeedBars().size(), 1u);
    // Five, a separator made by the spacing of 4, and Later. The separator takes a place of its
    // own, so Later is button 3 for HideButton.
    EXPECT_EQ(Bar().SpeedBars()[0].Buttons.size(), 3u);
    EXPECT_TRUE(Bar().SpeedBars()[0].Buttons[1].Separator);
    Run("ShowSpeedBar(2)");
    EXPECT_TRUE(Bar().SpeedBars()[0].Visible);
    Run("HideSpeedBar(2)");
    EXPECT_FALSE(Bar().SpeedBars()[0].Visible);
    Run("ShowSpeedBar(2, [ &Tools ])");
    // The caption loses its outer blanks and the ampersand.
    EXPECT_EQ(Bar().SpeedBars()[0].BarCaption, "Tools");
    EXPECT_TRUE(Bar().SpeedBars()[0].Visible);
    Run("HideButton(2, 1)");
    Run("HideButton(2, 3)");
    EXPECT_TRUE(Bar().SpeedBars()[0].Visible); // the separator still shows
    // With buttons 1 and 3 hidden already, this hides the last visible entry, and the bar goes
    // with it.
    Run("HideButton(2, 2)");
    EXPECT_FALSE(Bar().SpeedBars()[0].Visible);
    // The model counts bars and buttons from 0, so this is button 1 of bar 2. Its code still runs
    // although the button is hidden.
    Bar().ClickButton(0, 0);
    EXPECT_EQ(Run("v").Number, 5);
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
} // namespace kq

/*
 * Drives the menu and speed-bar model directly, without a window, and checks the tree of menu
 * items, the speed bars and the menu that lists those bars. The model is built from two callbacks:
 * one runs the code of an item or button, the other tells whether a picture loads. The fixture's
 * callbacks record the code in a list and look files up in a set. Tests whose code calls back into
 * the model build their own and reach it through a pointer that is set after construction.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "kernel/documents/floating_bar.h"

namespace kq {
namespace {

class FloatingBarModel : public ::testing::Test {
protected:
    std::vector<std::string> ran;
    std::set<std::string> pictures{"a.bmp", "b.ico"};
    // Declared after ran and pictures, so both exist before the callbacks can use them and are
    // destroyed after the bar.
    TFloatingBarModel bar{[this](const std::string& code) { ran.push_back(code); },
                          [this](const std::string& file) { return pictures.count(file) > 0; }};

    // Collects the captions in menu order with separators as "-", so that one comparison covers
    // sorting, hot-key digits and separators.
    std::vector<std::string> MenuCaptions() const {
        std::vector<std::string> captions;
        for (const TSpeedBarMenuEntry& entry : bar.SpeedBarMenu()) captions.push_back(entry.Caption);
        return captions;
    }
};

TEST_F(FloatingBarModel, SubItemNeedsAnExistingParent) {
    // The arguments are caption, parent caption, code, shortcut, checked and grayed. With no
    // parent "File" the call fails before a menu bar is made, unlike the empty caption below.
    EXPECT_FALSE(bar.AddMenu("Open", "File", "open", "", false, false));
    EXPECT_FALSE(bar.HasMenuBar());
    EXPECT_FALSE(bar.AddMenu("", "", "x", "", false, false));
    EXPECT_TRUE(bar.HasMenuBar()); // the bar made by the empty caption stays
    EXPECT_TRUE(bar.AddMenu("File", "", "", "", false, false));
    EXPECT_FALSE(bar.AddMenu("Open", "Missing", "open", "", false, false));
    // Both flags are set: the first gives Checked, the second grays the item and so clears
    // Enabled.
    EXPECT_TRUE(bar.AddMenu("Open", "File", "open", "Ctrl+O", true, true));
    const TMenuItemNode* open = bar.FindMenuItem("Open");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->Checked);
    EXPECT_FALSE(open->Enabled);
    ASSERT_TRUE(open->ShortCut.has_value());
    EXPECT_EQ(open->ShortCut->Key, 'O');
}

TEST_F(FloatingBarModel, SearchStartsFromTheEndAndSubItemsWinOverTheirParent) {
    bar.AddMenu("File", "", "", "", false, false);
    bar.AddMenu("Save", "File", "save file", "", false, false);
    bar.AddMenu("Edit", "", "", "", false, false);
    bar.AddMenu("Save", "Edit", "save edit", "", false, false);
    bar.AddMenu("Open", "File", "", "", false, false);
    bar.AddMenu("Open", "", "", "", false, false);
    // The tree is now File (Save, Open), Edit (Save), Open. Searching from the end reaches Edit
    // before File, so its "Save" is the one found, and GrayMenu picks the same one.
    EXPECT_EQ(bar.FindMenuItem("Save")->Code, "save edit");
    EXPECT_TRUE(bar.GrayMenu("Save", true));
    EXPECT_FALSE(bar.FindMenuItem("Save")->Enabled);
    EXPECT_EQ(bar.FindMenuItem("&File"), nullptr); // hot-key markers count
    // The later top-level "Open" is found first and goes with its button.
    EXPECT_TRUE(bar.DeleteMenu("Open"));
    // File and Edit remain. File still holds its own Save and Open, which is why "Open" exists
    // until File is deleted together with its sub-items.
    ASSERT_EQ(bar.Root().Items.size(), 2u);
    EXPECT_EQ(bar.Root().Items[0]->Items.size(), 2u);
    EXPECT_TRUE(bar.MenuExists("Open"));
    EXPECT_TRUE(bar.DeleteMenu("File"));
    EXPECT_FALSE(bar.MenuExists("Open"));
    EXPECT_FALSE(bar.DeleteMenu("File"));
    EXPECT_FALSE(bar.MenuExists(""));
}

TEST_F(FloatingBarModel, ItemCodeRunsWithTheItemAsCurrent) {
    bar.AddMenu("Run", "", "", "", false, false);
    bar.AddMenu("Trace", "Run", "trace", "", false, false);
    EXPECT_FALSE(bar.ToggleLastClickedChecked()); // nothing clicked yet
    // The callback captures this pointer by reference and the constructor needs the callback
    // first, so the pointer can only be aimed at the new model afterwards. It must be set before
    // the first click.
    TFloatingBarModel* model = &bar;
    bool checkedDuringRun = false;
    TFloatingBarModel toggling{[&](const std::string&) { checkedDuringRun = model->ToggleLastClickedChecked(); },
                               [](const std::string&) { return true; }};
    model = &toggling;
    toggling.AddMenu("Run", "", "", "", false, false);
    toggling.AddMenu("Trace", "Run", "trace", "", false, false);
    toggling.ClickItem(*toggling.FindMenuItem("Trace"));
    EXPECT_TRUE(checkedDuringRun);
    EXPECT_TRUE(toggling.FindMenuItem("Trace")->Checked);
    EXPECT_EQ(toggling.LastClickedItem(), ""); // current only while the code runs
    bar.ClickItem(*bar.FindMenuItem("Run")); // an item with sub-items runs nothing
    bar.ClickItem(*bar.FindMenuItem("Trace"));
    EXPECT_EQ(ran, (std::vector<std::string>{"trace"}));
}

// The code of a drop-down item and of a shortcut runs with its item as the current one (which
// MenuChecked toggles). A top-level item is a button of the menu bar, and like a speed-bar button
// its click runs without a current item.
TEST_F(FloatingBarModel, OnlyButtonClicksRunWithoutACurrentItem) {
    TFloatingBarModel* model = nullptr;
    // This marker separates code that never ran from code that ran with no current item, which
    // gives an empty string.
    std::string current = "(none ran)";
    TFloatingBarModel checking{[&](const std::string&) { current = model->LastClickedItem(); },
                               [](const std::string&) { return true; }};
    model = &checking;
    checking.AddMenu("Run", "", "run", "Ctrl+R", false, false);
    checking.AddMenu("Trace", "Run", "trace", "Ctrl+T", false, false);
    checking.AddMenu("Quit", "", "quit", "Ctrl+Q", false, false);
    checking.ShowButton(1, 0, "button", "", "a.bmp");
    // Looks the item up again at every use and dereferences the result, so the caption must exist.
    auto item = [&](const char* caption) -> const TMenuItemNode& { return *checking.FindMenuItem(caption); };
    // The path decides the result, not just the item: clicking Quit leaves no current item, while
    // its shortcut makes Quit current. Run's shortcut runs its code even though Run has a
    // sub-item.
    const struct {
        const char* Path;
        std::function<void()> Click;
        std::string Current;
    } cases[] = {
        {"drop-down item", [&] { checking.ClickItem(item("Trace")); }, "Trace"},
        {"drop-down shortcut", [&] { checking.PressShortCut(item("Trace")); }, "Trace"},
        {"top-level click", [&] { checking.ClickItem(item("Quit")); }, ""},
        {"top-level shortcut", [&] { checking.PressShortCut(item("Quit")); }, "Quit"},
        {"shortcut of an item with sub-items", [&] { checking.PressShortCut(item("Run")); }, "Run"},
        {"speed-bar button", [&] { checking.ClickButton(0, 0); }, ""},
    };
    for (const auto& c : cases) {
        current = "(none ran)";
        c.Click();
        EXPECT_EQ(current, c.Current) << c.Path;
    }
    checking.GrayMenu("Quit", true);
    current = "(none ran)";
    checking.PressShortCut(item("Quit"));
    EXPECT_EQ(current, "(none ran)") << "a grayed item's shortcut runs nothing";
}

TEST_F(FloatingBarModel, CodeMayDeleteItsOwnItem) {
    TFloatingBarModel* model = nullptr;
    TFloatingBarModel deleting{[&](const std::string&) {
                                   // The node being clicked is destroyed while its code is
                                   // running. From then on there is no current item, so the toggle
                                   // below returns false, and ClickItem must not use the node once
                                   // the code returns.
                                   model->DeleteMenu("Quit");
                                   EXPECT_FALSE(model->ToggleLastClickedChecked());
                               },
                               [](const std::string&) { return true; }};
    model = &deleting;
    deleting.AddMenu("File", "", "", "", false, false);
    deleting.AddMenu("Quit", "File", "quit", "", false, false);
    deleting.ClickItem(*deleting.FindMenuItem("Quit"));
    EXPECT_FALSE(deleting.MenuExists("Quit"));
}

TEST_F(FloatingBarModel, ButtonsSeparatorsAndPositions) {
    // Position 0 appends, and an occupied position inserts before it. Position 5 with two buttons
    // present leaves a gap, which becomes a single separator: one, two, separator, four. Inserting
    // at 1 then puts zero in front and makes five entries.
    EXPECT_TRUE(bar.ShowButton(3, 0, "one", "first", "a.bmp"));
    EXPECT_TRUE(bar.ShowButton(3, 0, "two", "second", "b.ico"));
    EXPECT_TRUE(bar.ShowButton(3, 5, "four", "fourth", "a.bmp"));
    EXPECT_TRUE(bar.ShowButton(3, 1, "zero", "", "a.bmp"));
    const std::vector<TSpeedButton>& buttons = bar.SpeedBars()[0].Buttons;
    ASSERT_EQ(buttons.size(), 5u);
    EXPECT_EQ(buttons[0].Code, "zero");
    EXPECT_EQ(buttons[1].Code, "one");
    EXPECT_EQ(buttons[2].Code, "two");
    EXPECT_TRUE(buttons[3].Separator);
    EXPECT_EQ(buttons[4].Code, "four");
    EXPECT_FALSE(bar.SpeedBars()[0].Visible); // ShowButton does not show the bar
    EXPECT_FALSE(bar.ShowButton(3, -1, "x", "", "a.bmp"));
    // Both indexes count from 0 and separators count too, so entry 4 is the button "four", whereas
    // ShowButton positions count from 1.
    bar.ClickButton(0, 4);
    EXPECT_EQ(ran, (std::vector<std::string>{"four"}));
}

TEST_F(FloatingBarModel, PictureThatDoesNotLoadLeavesNoNewBar) {
    EXPECT_FALSE(bar.ShowButton(4, 0, "x", "", "missing.bmp"));
    EXPECT_TRUE(bar.SpeedBars().empty());
    bar.ShowButton(4, 0, "x", "", "a.bmp");
    // With bar 4 already there, a picture that fails to load keeps the bar and adds no button.
    EXPECT_FALSE(bar.ShowButton(4, 0, "y", "", "missing.bmp"));
    ASSERT_EQ(bar.SpeedBars().size(), 1u);
    EXPECT_EQ(bar.SpeedBars()[0].Buttons.size(), 1u);
}

TEST_F(FloatingBarModel, SpeedBarsShowOnlyWithAVisibleButton) {
    EXPECT_FALSE(bar.ShowSpeedBar(7));
    ASSERT_EQ(bar.SpeedBars().size(), 1u); // an empty, hidden bar 7 stays
    EXPECT_EQ(bar.SpeedBars()[0].ShownText, "Speedbar 7");
    bar.ShowButton(7, 0, "a", "", "a.bmp");
    bar.ShowButton(7, 0, "b", "", "a.bmp");
    EXPECT_TRUE(bar.ShowSpeedBar(7));
    EXPECT_TRUE(bar.SpeedBars()[0].Visible);
    EXPECT_TRUE(bar.HideButton(7, 1));
    EXPECT_TRUE(bar.SpeedBars()[0].Visible);
    // Positions count from 1 and a hidden button keeps its place, so the second button is still
    // number 2 after the first was hidden.
    EXPECT_TRUE(bar.HideButton(7, 2)); // the last visible button hides the bar
    EXPECT_FALSE(bar.SpeedBars()[0].Visible);
    EXPECT_FALSE(bar.HideButton(7, 3));
    EXPECT_FALSE(bar.HideButton(8, 1));
    EXPECT_FALSE(bar.HideSpeedBar(8));
}

TEST_F(FloatingBarModel, SpeedBarMenuSortsNumbersAndGivesHotKeys) {
    bar.ShowButton(5, 0, "", "", "a.bmp");
    bar.ShowButton(2, 0, "", "", "a.bmp");
    bar.ShowButton(1, 0, "", "", "a.bmp");
    bar.ShowButton(3, 0, "", "", "a.bmp");
    EXPECT_TRUE(bar.SetSpeedBarCaption(3, " ed&it "));
    EXPECT_TRUE(bar.SetSpeedBarCaption(1, "&Edit"));
    // Captions lose their outer spaces and "&" marks, so bars 1 and 3 become "Edit" and "edit".
    // These are equal apart from case, and the second gets "(2)". Bars without a caption follow
    // after a separator, which takes no hot-key digit.
    EXPECT_EQ(MenuCaptions(),
              (std::vector<std::string>{"&0 Edit", "&1 edit (2)", "-", "&2 Speedbar 2", "&3 Speedbar 5"}));
    // The bars were created in the order 5, 2, 1, 3 but are listed by number, so index 0 is bar 1
    // and index 2 is bar 3.
    EXPECT_EQ(bar.SpeedBars()[0].BarCaption, "Edit");
    EXPECT_EQ(bar.SpeedBars()[2].MenuIndex, 1);
    EXPECT_TRUE(bar.SpeedBarMenu()[0].Checked); // bar 1 was shown by its caption
    EXPECT_FALSE(bar.SpeedBarMenu()[3].Checked);
    // The entry index counts the separator at 2, so entry 3 is "&2 Speedbar 2", which is bar 2 at
    // index 1.
    bar.ClickSpeedBarMenuEntry(3);
    EXPECT_TRUE(bar.SpeedBars()[1].Visible);
}

TEST_F(FloatingBarModel, SpeedBarMenuNumbersThreeEqualCaptionsAndKeepsSeparatorsOffTheTop) {
    for (int number : {1, 2, 3}) bar.SetSpeedBarCaption(number, "x");
    // No bar is without a caption here, so there is no second group and no separator.
    EXPECT_EQ(MenuCaptions(), (std::vector<std::string>{"&0 x", "&1 x (2)", "&2 x (3)"}));
    TFloatingBarModel unnamed{[](const std::string&) {}, [](const std::string&) { return true; }};
    unnamed.ShowButton(4, 0, "", "", "p");
    unnamed.SetSpeedBarCaption(2, "-");
    ASSERT_EQ(unnamed.SpeedBarMenu().size(), 3u);
    // A caption of "-" gets a trailing space, which keeps it different from the "-" that marks a
    // separator.
    EXPECT_EQ(unnamed.SpeedBarMenu()[0].Caption, "&0 - ");
    EXPECT_FALSE(unnamed.SpeedBarMenu()[0].Enabled); // bar 2 has no button
    EXPECT_EQ(unnamed.SpeedBarMenu()[2].Caption, "&1 Speedbar 4");
}

} // namespace
} // namespace kq

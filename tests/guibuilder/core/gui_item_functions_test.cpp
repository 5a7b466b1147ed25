/*
 * Runs script calls against the items inside live controls, namely menu items, status panels, tree
 * nodes and table cells, and checks both the answers and the controls' own state. A test first
 * selects a control by name, because the later calls act on the current control and do not name
 * it. Results come back as a Number and a Text, while complaints arrive through the trace sink,
 * sorted into errors and plain messages. Calls within a test build on each other, so their order
 * is part of what is tested.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "guibuilder/core/functions/grid_access.h"
#include "kernel/base/lang_texts.h"
#include "tests/guibuilder/every_kind_form.h"
#include "tests/guibuilder/gui_script_fixture.h"

namespace kq::gui {
namespace {

// The instance with one control of every kind; message-tracer lines are kept too.
class GuiItemFunctionsTest : public EveryKindTest<GuiScriptTest> {
protected:
    // The base class is set up first, so the sink saved in previous_ is the one in force after
    // that. TearDown undoes the two steps in reverse.
    void SetUp() override {
        EveryKindTest<GuiScriptTest>::SetUp();
        previous_ = SetTraceSink([this](const std::string& text, bool isError) {
            (isError ? errors : messages).push_back(text);
        });
    }
    // The sink's lambda holds this, so it has to be replaced before the fixture object goes away,
    // or a later trace line would write into a dead vector.
    void TearDown() override {
        SetTraceSink(previous_);
        EveryKindTest<GuiScriptTest>::TearDown();
    }
    // ASSERT_EQ leaves only this helper, so a failed selection is recorded but the calling test
    // carries on.
    void Select(const std::string& control) {
        ASSERT_EQ(Run("GuiControl([" + control + "])").Text, control);
    }
    // Lines traced with isError false. Nothing here empties it between calls, so a test that
    // counts messages a second time clears it first.
    std::vector<std::string> messages;

private:
    TraceSink previous_;
};

TEST_F(GuiItemFunctionsTest, MenuItemsAreCreatedReadChangedAndDeleted) {
    Select("MainMenu1");
    EXPECT_EQ(Run("GuiCreateMenuItem([File], [])").Number, 1);
    EXPECT_EQ(Run("GuiCreateMenuItem([Open], [File])").Number, 1);
    // The parent is found without regard to case: [file] puts Quit under File, which is why File
    // has two children below.
    EXPECT_EQ(Run("GuiCreateMenuItem([Quit], [file])").Number, 1);
    // The rows run in order on the same menu, so a read checks the write before it. A write
    // answers with the value it was given, not the one stored: setting Checked to 2 returns 2, yet
    // the next read gives 0. Index 2 is past the two children and gives an empty text.
    const struct {
        const char* Script;
        long double Number;
        const char* Text;
    } cases[] = {
        {"GuiMenuItem([File], [children])", 2, ""},
        {"GuiSubMenuItemName([File], 0)", 0, "Open"},
        {"GuiSubMenuItemName([File], 1)", 0, "Quit"},
        {"GuiSubMenuItemName([File], 2)", 0, ""},
        {"GuiMenuItem([Open], [Caption], [&Open...])", 0, "&Open..."},
        {"GuiMenuItem([Open], [caption])", 0, "&Open..."},
        {"GuiMenuItem([Open], [Checked], 2)", 2, ""}, // only 1 sets true
        {"GuiMenuItem([Open], [checked])", 0, ""},
        {"GuiMenuItem([Open], [checked], 1)", 1, ""},
        {"GuiMenuItem([Open], [checked])", 1, ""},
        {"GuiMenuItem([Open], [enabled])", 1, ""},
        {"GuiMenuItem([Open], [shortcut], [Ctrl+O])", 0, "Ctrl+O"},
        {"GuiMenuItem([Open], [code], [x := 1])", 0, "x := 1"},
        {"GuiMenuItem([Open], [code])", 0, "x := 1"},
    };
    for (const auto& c : cases) {
        const auto result = Run(c.Script);
        EXPECT_EQ(result.Number, c.Number) << c.Script;
        EXPECT_EQ(result.Text, c.Text) << c.Script;
    }
    // The items text is the one set last, not one made from the items.
    EXPECT_EQ(Run("GuiGet([MainMenuItems])").Text, "");
    EXPECT_EQ(Run("GuiDestroyMenuItem([File])").Number, 1);
    // The answer 1 does not mean that an item was removed. A selected control without a menu gives
    // 0 instead.
    EXPECT_EQ(Run("GuiDestroyMenuItem([File])").Number, 1); // nothing left to remove
    EXPECT_EQ(Run("GuiGet([MainMenuItems])").Text, "");
    EXPECT_EQ(Run("GuiError").Number, 0);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(GuiItemFunctionsTest, UnknownMenuItemsAndWordsAreReported) {
    Select("PopupMenu1");
    Run("GuiCreateMenuItem([Edit], [])");
    EXPECT_EQ(Run("GuiMenuItem([Nope], [caption])").Number, 0);
    const std::vector<std::string> reported = TakeErrors();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("Menu item 'Nope' not found"), std::string::npos);
    // An unknown property word is a plain message, not an error like an unknown item, and the call
    // still returns the value passed in.
    EXPECT_EQ(Run("GuiMenuItem([Edit], [colour], 5)").Number, 5);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "'colour' : " + GetLangText(9735));
}

TEST_F(GuiItemFunctionsTest, StatusPanelsAreAddedReadChangedAndDeleted) {
    Select("StatusBar1"); // one panel "Ready" of width 120
    // Position 99 is past the end, so the panel is appended; the next call inserts at the front.
    // The widths are then 50, 120, 50 and Ready has moved to index 1. Both calls answer 0, so only
    // the reads below show that they worked.
    EXPECT_EQ(Run("GuiStatusPanelAdd(99)").Number, 0);
    EXPECT_EQ(Run("GuiStatusPanelAdd").Number, 0); // at 0
    // Writes echo the word as typed, while reads give the stored form: [center] reads back as
    // Center. The unknown word middle is echoed too but leaves Center in place. Panel 3 does not
    // exist, so reading its width and deleting it both give 0; deleting panel 2 works once, and
    // then only two panels are left.
    const struct {
        const char* Script;
        long double Number;
        const char* Text;
    } cases[] = {
        {"GuiStatusPanel(0, [width])", 50, ""},
        {"GuiStatusPanel(1, [text])", 0, "Ready"},
        {"GuiStatusPanel(2, [width])", 50, ""},
        {"GuiStatusPanel(3, [width])", 0, ""},
        {"GuiStatusPanel(1, [alignment], [center])", 0, "center"},
        {"GuiStatusPanel(1, [alignment])", 0, "Center"},
        {"GuiStatusPanel(1, [alignment], [middle])", 0, "middle"},
        {"GuiStatusPanel(1, [alignment])", 0, "Center"},
        {"GuiStatusPanel(1, [bevel], [Raised])", 0, "Raised"},
        {"GuiStatusPanel(1, [bevel])", 0, "Raised"},
        {"GuiStatusPanel(0, [text], [Busy])", 0, "Busy"},
        {"GuiStatusPanel(0, [width], 80)", 80, ""},
        {"GuiStatusPanel(0, [width])", 80, ""},
        {"GuiStatusPanelDelete(3)", 0, ""},
        {"GuiStatusPanelDelete(2)", 1, ""},
        {"GuiStatusPanelDelete(2)", 0, ""},
    };
    for (const auto& c : cases) {
        const auto result = Run(c.Script);
        EXPECT_EQ(result.Number, c.Number) << c.Script;
        EXPECT_EQ(result.Text, c.Text) << c.Script;
    }
    const std::vector<TStatusPanel>& panels = Control("StatusBar1")->Items().Panels;
    ASSERT_EQ(panels.size(), 2u);
    EXPECT_EQ(panels[0].Text, "Busy");
    EXPECT_EQ(panels[1].Alignment, 2);
    Run("GuiStatusPanel(0, [shape])");
    ASSERT_EQ(messages.size(), 1u);
    // This message has no space before the colon, unlike the ones for menu items and tree nodes.
    EXPECT_EQ(messages[0], "'shape': " + GetLangText(9743));
}

TEST_F(GuiItemFunctionsTest, TreeNodesAreCreatedReadChangedAndDeleted) {
    Select("TreeView1");
    EXPECT_EQ(Run("GuiCreateTreeNode([Root], [The root], [])").Number, 1);
    // The arguments after the parent are the deselect, select and delete code. The delete code
    // leaves a mark in the store, so that the test can see later that it ran.
    EXPECT_EQ(Run("GuiCreateTreeNode([A], [First], [Root], [d], [s], [GuiStore([gone], [A])])").Number, 1);
    EXPECT_EQ(Run("GuiCreateTreeNode([B], [Second], [Root])").Number, 1);
    EXPECT_EQ(Run("GuiCreateTreeNode([Loose], [x], [Nowhere])").Number, 1); // a root node
    // A missing parent gives a message, not an error, and the node is still created.
    ASSERT_EQ(messages, std::vector<std::string>{"Could not find node 'Nowhere'"});
    messages.clear();
    const struct {
        const char* Script;
        long double Number;
        const char* Text;
    } cases[] = {
        {"GuiTreeNode([Root], [Daughters])", 2, ""},
        {"GuiTreeNode([A], [text])", 0, "First"},
        {"GuiTreeNode([A], [OnDeselect])", 0, "d"},
        {"GuiTreeNode([A], [OnSelect])", 0, "s"},
        {"GuiTreeNode([A], [text], [Renamed])", 0, "Renamed"},
        {"GuiTreeNode([A], [text])", 0, "Renamed"},
        {"GuiTreeNode([Root], [Expanded])", 0, ""},
        {"GuiTreeNode([Root], [Expanded], 1)", 1, ""},
        {"GuiTreeNode([Root], [Expanded])", 1, ""},
        {"GuiTreeNode([Loose], [Daughters])", 0, ""},
    };
    for (const auto& c : cases) {
        const auto result = Run(c.Script);
        EXPECT_EQ(result.Number, c.Number) << c.Script;
        EXPECT_EQ(result.Text, c.Text) << c.Script;
    }
    // Root and Loose are the top nodes; A and B hang under Root and go with it.
    EXPECT_EQ(Control("TreeView1")->Items().Tree.TopNodes().size(), 2u);
    EXPECT_EQ(Run("GuiDeleteTreeNode([Root])").Number, 1);
    EXPECT_EQ(Run("GuiStore([gone])").Text, "A"); // the delete code of the child ran
    // Deleting a node that is gone answers 0 without an error, whereas reading one, as below,
    // reports an error.
    EXPECT_EQ(Run("GuiDeleteTreeNode([Root])").Number, 0);
    EXPECT_EQ(Control("TreeView1")->Items().Tree.TopNodes().size(), 1u);
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(Run("GuiTreeNode([Root], [text])").Number, 0);
    const std::vector<std::string> reported = TakeErrors();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], GetLangText(9739) + " 'Root' " + GetLangText(9741));
    Run("GuiTreeNode([Loose], [colour])");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "'colour' : " + GetLangText(9737));
}

TEST_F(GuiItemFunctionsTest, TableRowsAreInsertedSortedAndDeleted) {
    Select("Table1"); // 5 x 5 cells
    TLiveControl& table = *Control("Table1");
    TStringGrid& grid = table.Items().Grid;
    const char* names[] = {"head", "pear", "Apple", "fig", "date"};
    // Cell takes the column first, then the row, so this fills column 1 from top to bottom.
    for (int row = 0; row < 5; ++row)
        grid.Cell(1, row) = names[row];
    // Row 0 stays out of the sort as a heading. The rows then read head, Apple, date, fig, pear.
    EXPECT_EQ(Run("GuiTableSortByColumn(1, 1, 1)").Number, 1);
    EXPECT_EQ(grid.Cell(1, 0), "head");
    EXPECT_EQ(grid.Cell(1, 1), "Apple");
    EXPECT_EQ(grid.Cell(1, 4), "pear");
    // A row below the range is moved to 0 without a message; the single message counted further
    // down comes from the delete.
    EXPECT_EQ(Run("GuiTableInsertRow(-3)").Number, 1); // before row 0
    EXPECT_EQ(grid.RowCount(), 6);
    EXPECT_EQ(grid.Cell(1, 1), "head");
    EXPECT_EQ(grid.Cell(1, 0), ""); // the inserted row is empty
    EXPECT_EQ(Run("GuiGet([RowCount])").Number, 6);
    // Delete uses the nearest existing row and names both numbers in its message: -5 becomes 0,
    // and 9 becomes 4 once five rows are left. That removes the empty row and then pear, so fig
    // ends up last at row 3.
    EXPECT_EQ(Run("GuiTableDeleteRow(-5)").Number, 1);
    EXPECT_EQ(grid.Cell(1, 0), "head");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], GetLangText(9747) + " (-5), " + GetLangText(9749) + "0");
    EXPECT_EQ(Run("GuiTableDeleteRow(9)").Number, 1);
    EXPECT_EQ(messages.back(), GetLangText(9747) + " (9), " + GetLangText(9749) + "4");
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cell(1, 3), "fig");
    grid.SetSize(0, 5);
    messages.clear();
    // With no cells left there is no nearest row to fall back on, so the call fails with a message
    // of its own.
    EXPECT_EQ(Run("GuiTableDeleteRow(0)").Number, 0);
    EXPECT_EQ(messages, std::vector<std::string>{GetLangText(9745)});
}

TEST_F(GuiItemFunctionsTest, TablesGoToFilesAndComeBack) {
    Select("Table1");
    TStringGrid& grid = Control("Table1")->Items().Grid;
    // The semicolon is also the separator of the export, and the quotes are its field marks, so
    // these cells show whether the table's own format brings such text back unchanged.
    grid.Cell(0, 0) = "a;b";
    grid.Cell(2, 3) = "say \"hi\"";
    EXPECT_EQ(Run("GuiSaveTableToFile(" + sandbox->Q("t.grid") + ")").Number, 1);
    EXPECT_EQ(Run("GuiSaveTableToFileExcel(" + sandbox->Q("t.csv") + ")").Number, 1);
    // The two numbers are the first and last row, both included, so 3, 3 writes one line. A range
    // that runs backwards, as in the next call, gives 0.
    EXPECT_EQ(Run("GuiSaveTableToFileExcel(" + sandbox->Q("part.csv") + ", 3, 3)").Number, 1);
    EXPECT_EQ(Run("GuiSaveTableToFileExcel(" + sandbox->Q("none.csv") + ", 4, 2)").Number, 0);
    // The export's format keeps quotes inside a cell as they are.
    EXPECT_EQ(sandbox->Contents("part.csv"), "\"\";\"\";\"say \"hi\"\";\"\";\"\"\r\n");
    const std::string csv = sandbox->Contents("t.csv");
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 5);
    // The table is made smaller and overwritten, so that the checks after loading can pass only if
    // both size and cells came from the file.
    grid.SetSize(2, 2);
    grid.Cell(0, 0) = "changed";
    EXPECT_EQ(Run("GuiLoadTableFromFile(" + sandbox->Q("t.grid") + ")").Number, 1);
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.Cell(0, 0), "a;b");
    EXPECT_EQ(grid.Cell(2, 3), "say \"hi\"");
    EXPECT_EQ(Run("GuiGet([ColCount])").Number, 5);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(GuiItemFunctionsTest, BadTableFilesGiveClearErrorsAndKeepTheTable) {
    Select("Table1");
    TStringGrid& grid = Control("Table1")->Items().Grid;
    grid.Cell(1, 1) = "kept";
    // The literal is split because a hex escape takes in all hex digits that follow: written
    // together, \x01 and 2 would become one character. The temporary stream closes at the end of
    // the statement, so the file is complete before it is loaded.
    std::ofstream(sandbox->PathOf("bad.grid"), std::ios::binary) << "3\x01" "2\x01" "only\x01";
    // A missing file gives 2 and an unreadable one 3, against 1 for success. Only the second
    // reports an error, so the first entry in the list below is about bad.grid.
    EXPECT_EQ(Run("GuiLoadTableFromFile(" + sandbox->Q("missing.grid") + ")").Number, 2);
    EXPECT_EQ(Run("GuiLoadTableFromFile(" + sandbox->Q("bad.grid") + ")").Number, 3);
    // A failed load leaves both the size and the cells as they were.
    EXPECT_EQ(grid.RowCount(), 5);
    EXPECT_EQ(grid.Cell(1, 1), "kept");
    const std::string noFolder = "[" + sandbox->PathOf("no/such/folder/t.grid") + "]";
    EXPECT_EQ(Run("GuiSaveTableToFile(" + noFolder + ")").Number, 0);
    EXPECT_EQ(Run("GuiSaveTableToFileExcel(" + noFolder + ")").Number, 0);
    const std::vector<std::string> reported = TakeErrors();
    ASSERT_EQ(reported.size(), 3u);
    EXPECT_NE(reported[0].find("bad.grid"), std::string::npos);
    EXPECT_NE(reported[1].find("no/such/folder"), std::string::npos);
}

// Without code of their own, a menu's and a tree's events run the code of the item that raised them
// and a button's Click is bound all the same; the form's Click without code is not bound.
// The events of menu items and tree nodes run the item's code; a tree's NodeChange without code
// gets none, since the tree runs it through its node event.
TEST_F(GuiItemFunctionsTest, ControlsWithoutCodeGetTheirKindsBindings) {
    TInstance& instance = *inspector->Current();
    for (const char* name : {"MainMenu1", "PopupMenu1", "TreeView1"}) {
        const TLiveControl& control = *Control(name);
        // Without this check, a kind with no events would skip the loop and pass untested.
        ASSERT_FALSE(control.Kind.Events.empty()) << name;
        for (const TEventInfo* event : control.Kind.Events) {
            const TOnEventInfo* binding = instance.FindBinding(control.Index, event->Index);
            if (event->Index == kEventNodeChange) {
                EXPECT_EQ(binding, nullptr) << name;
                continue;
            }
            ASSERT_NE(binding, nullptr) << name << " " << event->Name;
            EXPECT_EQ(binding->EffectiveCode(), "ExecString(GuiGet([icode]))") << name << " " << event->Name;
        }
    }
    const TOnEventInfo* click = instance.FindBinding(Control("Button1")->Index, kEventClick);
    // The binding exists although its code is empty, so a missing binding and empty code are two
    // different states.
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->EffectiveCode(), "");
    EXPECT_EQ(instance.FindBinding(0, kEventClick), nullptr); // the form has no Click code
}

TEST_F(GuiItemFunctionsTest, OtherKindsOfControlAnswerZeroWithoutAnError) {
    Select("Button1");
    // A button has no menu, panels, tree or grid. Even a call that passes a value, such as the
    // first, returns empty text here, while on a menu it would echo the value.
    const char* scripts[] = {
        "GuiMenuItem([File], [caption], [x])", "GuiCreateMenuItem([x], [])", "GuiDestroyMenuItem([x])",
        "GuiSubMenuItemName([x], 0)",          "GuiStatusPanel(0, [text])",  "GuiStatusPanelAdd(0)",
        "GuiStatusPanelDelete(0)",             "GuiCreateTreeNode([a], [b], [])", "GuiTreeNode([a], [text])",
        "GuiDeleteTreeNode([a])",              "GuiTableDeleteRow(0)",       "GuiTableInsertRow(0)",
        "GuiTableSortByColumn(1, 1, 1)",       "GuiSaveTableToFile([x.grid])", "GuiLoadTableFromFile([x.grid])",
        "GuiSaveTableToFileExcel([x.csv])",
    };
    for (const char* script : scripts) {
        const auto result = Run(script);
        EXPECT_EQ(result.Number, 0) << script;
        EXPECT_EQ(result.Text, "") << script;
    }
    // The refusal has to be silent in all three places: the script's error number, the error list
    // and the messages.
    EXPECT_EQ(Run("GuiError").Number, 0);
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_TRUE(messages.empty());
}

} // namespace
} // namespace kq::gui

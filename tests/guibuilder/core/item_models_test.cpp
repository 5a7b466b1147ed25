/*
 * Turns item lists, menus, node trees and status panels into record texts and back, and checks
 * what comes out. A record runs from an objectstart mark to an objectend mark with key:value
 * fields between, and Sep puts the real separator where these literals have a bar. The menu and
 * tree tests fill a model by reading such a text or by adding items, then query or change it and
 * compare codes, links or the text it writes. Each test makes its own model; only the constant
 * kMenu is shared.
 */
#include <gtest/gtest.h>

#include "guibuilder/core/instances/item_records.h"
#include "guibuilder/core/instances/menu_model.h"
#include "guibuilder/core/instances/status_panels.h"
#include "guibuilder/core/instances/tree_model.h"
#include "tests/guibuilder/record_text.h"

namespace kq::gui {
namespace {

// A record text with "|" standing for the separator character.
TEST(ItemRecords, SplitsRecordsAndReadsFields) {
    // Levels holds the level field of each record the splitter should yield, so a skipped record
    // shows as a missing entry. The last text also ends in a separator, which must not produce an
    // extra record.
    const struct {
        std::string Text;
        std::vector<std::string> Levels;
    } cases[] = {
        {"", {}},
        {Sep("|objectstart|level:0|objectend|objectstart|level:1|name:b|objectend"), {"0", "1"}},
        {Sep("|objectstart|level:0|objectend"), {"0"}},          // no final separator
        {Sep("|objectstart|level:0|name:x"), {}},                // no end marker: skipped
        {Sep("|garbage|objectstart|level:2|objectend|"), {"2"}}, // leading junk
    };
    for (const auto& c : cases) {
        std::vector<std::string> levels;
        for (const std::string& record : SplitRecords(c.Text))
            levels.push_back(RecordField(record, "level"));
        EXPECT_EQ(levels, c.Levels) << c.Text;
    }
    // The value starts after the first colon and ends at the next separator, so the caption keeps
    // its own colon and reads a:b. An absent field reads as an empty text instead of failing.
    const std::string record = Sep("objectstart|level:3|caption:a:b|objectend");
    EXPECT_EQ(RecordField(record, "caption"), "a:b");
    EXPECT_EQ(RecordField(record, "code"), "");
}

// The empty code in the middle gets no record, so positions do not survive the trip: b goes in at
// index 2 and comes back at index 1.
TEST(ItemRecords, CodeItemsSkipEmptyCodes) {
    EXPECT_EQ(WriteCodeItems({}), "");
    const std::string text = WriteCodeItems({"a := 1", "", "b"});
    EXPECT_EQ(text, Sep("|objectstart|code:a := 1|objectend|objectstart|code:b|objectend"));
    EXPECT_EQ(ReadCodeItems(text), (std::vector<std::string>{"a := 1", "b"}));
}

// Both calls work on the caller's string: writing adds behind what is already there, reading takes
// away the records it has read.
TEST(ItemRecords, CodeListContainerConsumesWhatItReadsAndAppendsWhatItWrites) {
    TCodeListContainer container;
    container.AssignItems({"a := 1", "", "b"});
    std::string text = "kept";
    container.WriteCodeItems(text);
    EXPECT_EQ(text, "kept" + Sep("|objectstart|code:a := 1|objectend|objectstart|code:b|objectend"));

    // Dropping the four characters of "kept" leaves just the records, and the read uses them up
    // completely.
    std::string read = text.substr(4);
    container.ReadCodeItems(read);
    EXPECT_EQ(read, "");
    EXPECT_EQ(container.Items, (std::vector<std::string>{"a := 1", "b"}));

    // An empty list writes nothing; a text without records leaves an empty list.
    std::string nothing = Sep("|objectstart|code:|objectend");
    // The single record has an empty code and is therefore not kept. The list still held two items
    // from the read above, so finding it empty shows that reading replaces the items instead of
    // adding to them.
    container.ReadCodeItems(nothing);
    EXPECT_TRUE(container.Items.empty());
    std::string written;
    container.WriteCodeItems(written);
    EXPECT_EQ(written, "");
}

// Deep carries no flags, and the top levels jump from 1 to 10. Level 10 also begins with the same
// character as level 1, which catches code that looks for sub-items by comparing level texts
// without regard to where a number ends.
const std::string kMenu =
    Sep("|objectstart|level:0|name:File|caption:&File|enabled:true|visible:true|objectend"
        "|objectstart|level:0.0|name:Open|caption:Open|code:x := 1|shortcut:Ctrl+O|"
        "checked:true|enabled:true|visible:true|objectend"
        "|objectstart|level:0.0.0|name:Deep|objectend"
        "|objectstart|level:1|name:Help|enabled:true|visible:true|objectend"
        "|objectstart|level:10|name:Ten|enabled:true|visible:true|objectend"
        "|objectstart|level:10.0|name:TenSub|enabled:true|visible:true|objectend");

// Nesting comes from the levels: 0.0 hangs under 0, and 0.0.0 under 0.0. Find ignores the case of
// item names, so "OPEN" gives Open.
TEST(MenuModel, TextRoundTripKeepsTreeAndFlags) {
    TMenuModel menu;
    menu.SetItemsText(kMenu);
    ASSERT_EQ(menu.TopItems().size(), 3u);
    const TMenuItemData* open = menu.Find("OPEN");
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->Parent, menu.Find("file"));
    EXPECT_TRUE(open->Checked);
    EXPECT_EQ(open->ShortcutText, "Ctrl+O");
    const TMenuItemData* deep = menu.Find("Deep");
    EXPECT_FALSE(deep->Enabled); // a missing flag reads false
    EXPECT_FALSE(deep->Visible);
    EXPECT_EQ(deep->Parent, open);
    // "Ten" is the third top item; its levels are renumbered by place.
    TMenuModel again;
    again.SetItemsText(menu.ItemsText());
    // The two written texts are compared with each other and not with kMenu, because writing turns
    // Ten's level 10 into 2.
    EXPECT_EQ(again.ItemsText(), menu.ItemsText());
    EXPECT_NE(menu.ItemsText().find(Sep("level:2|name:Ten|")), std::string::npos);
}

TEST(MenuModel, DeleteTakesTheSubItemsOnly) {
    TMenuModel menu;
    menu.SetItemsText(kMenu);
    // Later did not come with the text, so removing Help must also reach items added to the tree
    // afterwards.
    menu.Add("Later", "Help");
    EXPECT_TRUE(menu.Remove("Help"));
    EXPECT_EQ(menu.Find("Later"), nullptr); // no entry of an item added under it is left
    EXPECT_NE(menu.Find("Ten"), nullptr);
    EXPECT_NE(menu.Find("TenSub"), nullptr);
    EXPECT_FALSE(menu.Remove("Help"));
    EXPECT_TRUE(menu.Remove("File"));
    EXPECT_EQ(menu.Find("Deep"), nullptr);
    // File took Open and Deep with it, and Help went before, so Ten is what remains of the three
    // top items.
    EXPECT_EQ(menu.TopItems().size(), 1u);
}

// An item whose parent level is missing sits at the top, yet its level names it part of the item
// whose level begins it: deleting that item forgets it too, while its menu entry stays.
TEST(MenuModel, DeleteForgetsEveryLevelBelowTheItem) {
    // Stray would need a parent at level 1.2, which the text does not have, so it becomes a top
    // item. Levels count part by part: 1.2.3 lies below 1, while 10 and 10.1 do not, although
    // their texts begin with 1 too.
    TMenuModel menu;
    menu.SetItemsText(Sep("|objectstart|level:1|name:One|objectend"
                          "|objectstart|level:1.0|name:Sub|objectend"
                          "|objectstart|level:1.2.3|name:Stray|objectend"
                          "|objectstart|level:10|name:Ten|objectend"
                          "|objectstart|level:10.1|name:TenSub|objectend"));
    ASSERT_EQ(menu.TopItems().size(), 3u); // One, Stray, Ten
    EXPECT_TRUE(menu.Remove("One"));
    for (const char* name : {"One", "Sub", "Stray"})
        EXPECT_EQ(menu.Find(name), nullptr) << name;
    EXPECT_NE(menu.Find("Ten"), nullptr);
    EXPECT_NE(menu.Find("TenSub"), nullptr);
    // Three top items less One makes two: Ten and the entry of Stray, which is still counted
    // although Find no longer returns it.
    EXPECT_EQ(menu.TopItems().size(), 2u);
}

// An added item starts enabled and visible, unlike one read from a text without those flags.
// Fields with nothing to say, here the caption, code and checked flag, are left out of the record.
TEST(MenuModel, AddedItemsGetALevelWhenWritten) {
    TMenuModel menu;
    menu.Add("A", "");
    menu.Add("B", "A");
    menu.Add("C", "nobody"); // no such parent: top level
    EXPECT_EQ(menu.ItemsText(), Sep("|objectstart|level:0|name:A|enabled:true|visible:true|objectend"
                                    "|objectstart|level:0.0|name:B|enabled:true|visible:true|objectend"
                                    "|objectstart|level:1|name:C|enabled:true|visible:true|objectend"));
}

TEST(MenuModel, ItemPropertiesByName) {
    TMenuModel menu;
    menu.SetItemsText(kMenu);
    // The rows run in order on one menu and build on each other: enabled is switched off before it
    // is read, and shortcut is set before it is read. A flag that is on answers 1; one that is off
    // hands back the Value passed in, hence 5. The text of a flag is the passed ValueText either
    // way, so checked gives 1 beside "7". The children number counts Open's one sub-item, Deep.
    const struct {
        const char* Property;
        bool Set;
        std::int32_t Value;
        const char* ValueText;
        long double Number;
        const char* Text;
    } cases[] = {
        {"checked", false, 7, "7", 1, "7"},      {"enabled", true, 0, "0", 0, "0"},
        {"enabled", false, 5, "5", 5, "5"}, // off: the evaluated value comes back
        {"caption", false, 0, "", 0, "Open"},    {"shortcut", true, 0, "Ctrl+P", 0, "Ctrl+P"},
        {"shortcut", false, 0, "", 0, "Ctrl+P"}, {"children", false, 0, "", 1, ""},
    };
    for (const auto& c : cases) {
        const TItemAnswer answer = menu.ItemProperty("open", c.Property, c.Set, c.Value, c.ValueText);
        EXPECT_TRUE(answer.Found) << c.Property;
        EXPECT_EQ(answer.Number, c.Number) << c.Property;
        EXPECT_EQ(answer.Text, c.Text) << c.Property;
    }
    // An unknown item and an unknown property each answer with a message that quotes the name as
    // it was given.
    EXPECT_EQ(menu.ItemProperty("nope", "caption", false, 0, "").Message, "Menu item 'nope' not found");
    EXPECT_NE(menu.ItemProperty("open", "colour", false, 0, "").Message.find("'colour' : "),
              std::string::npos);
}

TEST(MenuModel, ClickKeepsTheItemsCode) {
    TMenuModel menu;
    menu.SetItemsText(kMenu);
    // Click tells whether the item has code and leaves that code in ClickedCode. Help's record has
    // no code field, so its click answers false.
    EXPECT_TRUE(menu.Click(*menu.Find("Open")));
    EXPECT_EQ(menu.ClickedCode, "x := 1");
    EXPECT_FALSE(menu.Click(*menu.Find("Help")));
}

// A top node is numbered by its place among all nodes counted depth first, so b gets 3 after a, a0
// and a1. Sub-nodes here count among their siblings: 0.0 and 0.1. The menu differs, numbering its
// top items among themselves.
TEST(TreeModel, LevelsAreDepthFirstPlacesAtTheTop) {
    TTreeModel tree;
    TTreeNodeData& first = tree.Add(nullptr, "a", "A", "", "", "");
    tree.Add(&first, "a0", "", "", "", "");
    tree.Add(&first, "a1", "", "", "", "");
    tree.Add(nullptr, "b", "", "", "s", "");
    EXPECT_EQ(tree.NodesText(), Sep("|objectstart|level:0|name:a|txt:A|objectend"
                                    "|objectstart|level:0.0|name:a0|objectend"
                                    "|objectstart|level:0.1|name:a1|objectend"
                                    "|objectstart|level:3|name:b|selectcode:s|objectend"));
}

// One node has no name and two are called x, so a reader that looked up parents by name could hang
// y under the wrong x. The levels must decide: the second top node has to get the grandchild.
TEST(TreeModel, RoundTripKeepsShapeWithoutOrWithSameNames) {
    TTreeModel tree;
    TTreeNodeData& unnamed = tree.Add(nullptr, "", "root", "", "", "");
    tree.Add(&unnamed, "x", "child", "", "", "");
    TTreeNodeData& twin = tree.Add(nullptr, "x", "twin", "", "", "");
    tree.Add(&twin, "y", "grandchild", "", "", "");
    TTreeModel again;
    again.SetNodesText(tree.NodesText());
    EXPECT_EQ(again.NodesText(), tree.NodesText());
    ASSERT_EQ(again.TopNodes().size(), 2u);
    EXPECT_EQ(again.TopNodes()[0]->Children.size(), 1u);
    EXPECT_EQ(again.TopNodes()[1]->Children.at(0)->NodeText, "grandchild");
}

// Select does not run code but returns the pieces to run, in order. The old node's deselect code
// comes first, then the change code, which wraps the new node's select code as do(chg,sel a) or
// stands alone if there is none. Selecting the selected node again returns nothing.
TEST(TreeModel, SelectionRunsDeselectThenChangeWithSelectCode) {
    TTreeModel tree;
    TTreeNodeData& a = tree.Add(nullptr, "a", "", "del a", "sel a", "desel a");
    TTreeNodeData& b = tree.Add(nullptr, "b", "", "", "", "");
    tree.ChangeCode = "chg";
    EXPECT_EQ(tree.Select(&a), (std::vector<std::string>{"do(chg,sel a)"}));
    EXPECT_EQ(tree.Select(&a), std::vector<std::string>{});
    EXPECT_EQ(tree.Select(&b), (std::vector<std::string>{"desel a", "chg"}));
    tree.ChangeCode.clear();
    EXPECT_EQ(tree.Select(nullptr), std::vector<std::string>{});
    tree.Select(&a);
    // Removing the selected node returns its delete code alone, without the deselect code, and
    // leaves no node selected.
    EXPECT_EQ(tree.Remove(a), std::vector<std::string>{"del a"});
    EXPECT_EQ(tree.Selected(), nullptr);
}

TEST(TreeModel, AddNodeFindsItsParentByName) {
    TTreeModel tree;
    std::string message;
    tree.AddNode("a", "A", "", "", "", "", message);
    EXPECT_EQ(message, "");
    tree.AddNode("b", "B", "", "", "", "a", message);
    EXPECT_EQ(tree.Find("b")->Parent, tree.Find("a"));
    // An unknown parent sets the message but does not stop the node: c lands at the top, which
    // makes two top nodes with a.
    tree.AddNode("c", "C", "", "", "", "nobody", message);
    EXPECT_EQ(message, "Could not find node 'nobody'");
    EXPECT_EQ(tree.TopNodes().size(), 2u);
}

TEST(TreeModel, NodeProperties) {
    TTreeModel tree;
    TTreeNodeData& a = tree.Add(nullptr, "a", "A", "", "", "");
    tree.Add(&a, "c", "", "", "", "");
    EXPECT_EQ(tree.NodeProperty("a", "TEXT", false, 0, "").Text, "A");
    tree.NodeProperty("a", "onselect", true, 0, "go");
    EXPECT_EQ(a.SelectCode, "go");
    // Expanded follows the rule of the menu flags: while off it hands back the passed value, here
    // 4, and once set it answers 1. The daughters number counts the sub-nodes and ignores the
    // passed 9.
    EXPECT_EQ(tree.NodeProperty("a", "daughters", false, 9, "9").Number, 1);
    EXPECT_EQ(tree.NodeProperty("a", "Expanded", false, 4, "4").Number, 4);
    tree.NodeProperty("a", "Expanded", true, 1, "1");
    EXPECT_EQ(tree.NodeProperty("a", "Expanded", false, 4, "4").Number, 1);
    EXPECT_FALSE(tree.NodeProperty("A", "text", false, 0, "").Found); // names compare exactly
    EXPECT_FALSE(tree.NodeProperty("a", "bogus", false, 0, "").Message.empty());
}

TEST(StatusPanels, TextRoundTripAndProperties) {
    std::vector<TStatusPanel> panels = {{"Ready", 80, 1, 0}, {"", 50, 2, 2}};
    const std::string text = ExportPanelsToString(panels);
    // Sixty characters reach just into the first record's end mark, so this fixes the names and
    // order of the fields. The second panel is checked through the read below.
    EXPECT_EQ(text.substr(0, 60),
              Sep("|objectstart|text:Ready|width:80|bevel:1|alignment:0|objectend|objectst").substr(0, 60));
    std::vector<TStatusPanel> read = LoadPanelsFromString(text);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[1].Alignment, 2);
    EXPECT_TRUE(LoadPanelsFromString("").empty());
    // A width that is no number reads as 0 and the panel is still kept.
    EXPECT_EQ(LoadPanelsFromString(Sep("|objectstart|text:a|width:wide|objectend"))[0].Width, 0);

    // Alignment is set by its word, not by the number passed along: center stores 2, and an
    // unknown word leaves the stored value alone.
    StatusPanelProperty(read, 0, "alignment", true, 0, "center");
    EXPECT_EQ(read[0].Alignment, 2);
    StatusPanelProperty(read, 0, "Alignment", true, 0, "sideways");
    EXPECT_EQ(read[0].Alignment, 2);
    EXPECT_EQ(StatusPanelProperty(read, 0, "bevel", false, 0, "").Text, "Lowered");
    // The width is rounded, not cut: 99.6 becomes 100.
    StatusPanelProperty(read, 1, "width", true, 99.6L, "99.6");
    EXPECT_EQ(StatusPanelProperty(read, 1, "WIDTH", false, 0, "").Number, 100);
    // Panel indexes start at 0, so with two panels 2 is already past the end; that and a negative
    // index answer not found.
    EXPECT_FALSE(StatusPanelProperty(read, 2, "text", false, 0, "").Found);
    EXPECT_FALSE(StatusPanelProperty(read, -1, "text", false, 0, "").Found);
}

} // namespace
} // namespace kq::gui

#include <gtest/gtest.h>

#include <fstream>

#include "kernel/base/number_text.h"
#include "tests/guibuilder/every_kind_form.h"
#include "tests/guibuilder/gui_script_fixture.h"
#include "tests/guibuilder/record_text.h"

namespace kq::gui {
namespace {

// Properties of a windowless instance of the form with every kind, through the Gui functions.
class PropertyAccessTest : public EveryKindTest<GuiScriptTest> {
protected:
    // Sets Property of Control to Value (script text) and reads it back as text.
    std::string SetGet(const std::string& control, const std::string& property, const std::string& value) {
        Run("GuiControl([" + control + "], GuiSet([" + property + "], " + value + "))");
        const TResult result = Run("GuiControl([" + control + "], GuiGet([" + property + "]))");
        return result.Text.empty() ? FormatShortest(result.Number) : result.Text;
    }
};

TEST_F(PropertyAccessTest, SettersKeepValuesInRange) {
    const struct {
        const char* Control;
        const char* Property;
        const char* Value;
        const char* Expected;
    } cases[] = {
        {"Panel1", "BevelWidth", "0", "1"},
        {"Panel1", "BevelWidth", "-3", "1"},
        {"Panel1", "BevelWidth", "4", "4"},
        {"Table1", "FixedCols", "10", "4"},
        {"Table1", "FixedCols", "-3", "0"},
        {"Table1", "FixedRows", "10", "4"},
        {"SinglePage2", "PageIndex", "0", "1"},
        {"SinglePage2", "PageIndex", "9", "2"},
        {"Table1", "ActiveColumn", "3", "3"},
        {"Table1", "ActiveColumn", "5", "3"}, // the column count itself is refused
        {"Table1", "ActiveRow", "-1", "0"},
        {"ComboBox1", "Sorted", "1", "True"},
        {"SyntaxComboBox1", "Sorted", "1", "False"},
        {"Visualization2D1", "EngineID", "7", "0"},
        {"Visualization2D1", "Scale", "[0]", "15"},
        {"Visualization2D1", "Scale", "[-2]", "15"},
        {"Visualization2D1", "Scale", "[2.5]", "2.5"},
        {"Visualization2D1", "MaxScale", "[abc]", "100"},
        {"Visualization3D1", "FOV", "[wide]", "67.5"},
        {"Visualization3D1", "ShowChannels", "1", "False"},
        {"Visualization2D1", "ShowChannels", "1", "True"},
        {"Edit1", "BackgroundColor", "255", "0"},
        // A position stays within its range (the form's track bar and progress bar: 0 to 10).
        {"Trackbar1", "TrackPosition", "50", "10"},
        {"Trackbar1", "TrackPosition", "-2", "0"},
        {"Progressbar1", "Progress", "11", "10"},
        {"Progressbar1", "Max", "4", "4"},
        {"Progressbar1", "Progress", "9", "4"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetGet(c.Control, c.Property, c.Value), c.Expected)
            << c.Control << "." << c.Property << " = " << c.Value;
}

TEST_F(PropertyAccessTest, RadioGroupIndexWrittenBeforeItsItemsSelectsOnceTheyCome) {
    EXPECT_EQ(SetGet("RadioGroup1", "ItemIndex", "2"), "2");
    EXPECT_EQ(SetGet("RadioGroup1", "Items", "[a" + std::string("\r\n") + "b" + "\r\n" + "c]").substr(0, 1),
              "a");
    EXPECT_EQ(Run("GuiControl([RadioGroup1], GuiGet([ItemIndex]))").Number, 2);
    // A second change of the items without a new index keeps the choice, within the items.
    EXPECT_EQ(SetGet("RadioGroup1", "Items", "[x" + std::string("\r\n") + "y" + "\r\n" + "z]").substr(0, 1),
              "x");
    EXPECT_EQ(Run("GuiControl([RadioGroup1], GuiGet([ItemIndex]))").Number, 2);
    Run("GuiControl([RadioGroup1], GuiSet([Items], [x]))");
    EXPECT_EQ(Run("GuiControl([RadioGroup1], GuiGet([ItemIndex]))").Number, 1);
}

// A list read without ItemIndex, or added by a script, has no item chosen: 1-based 0.
TEST_F(PropertyAccessTest, AListWithoutAChoiceReadsItemIndexZero) {
    Run("GuiControl(0)");
    Run("GuiAdd([RadioGroup], [Added])");
    for (const char* list : {"RadioGroup1", "Added", "ComboBox1", "ListBox1", "Tabs1"})
        EXPECT_EQ(Run("GuiControl([" + std::string(list) + "], GuiGet([ItemIndex]))").Number, 0) << list;
    for (const char* list : {"RadioGroup1", "ComboBox1"})
        EXPECT_EQ(SetGet(list, "ItemIndex", "-3"), "0") << list;
    Run("GuiControl([Added], GuiSet([Items], Concat([a], Char(13), Char(10), [b])))");
    EXPECT_EQ(Run("GuiControl([Added], GuiGet([ItemIndex]))").Number, 0);
}

// At run time Active is a timer's; other controls read no value and take none (while designing it
// is the designed control's Enabled).
TEST_F(PropertyAccessTest, ActiveIsATimersAlone) {
    EXPECT_EQ(SetGet("Timer1", "Active", "[False]"), "False");
    for (const char* control : {"Trackbar1", "Progressbar1", "ScriptEdit1", "Colorpicker1"}) {
        EXPECT_EQ(Run("GuiControl([" + std::string(control) + "], GuiGet([Active]))").Number, 0) << control;
        Run("GuiControl([" + std::string(control) + "], GuiSet([Active], [True]))");
        EXPECT_EQ(Run("GuiControl([" + std::string(control) + "], GuiGet([Active]))").Number, 0) << control;
    }
}

TEST_F(PropertyAccessTest, MovingAPageRenumbersTheOtherPages) {
    EXPECT_EQ(SetGet("SinglePage2", "PageIndex", "1"), "1");
    EXPECT_EQ(Run("GuiControl([SinglePage1], GuiGet([PageIndex]))").Number, 2);
    EXPECT_EQ(SetGet("SinglePage2", "PageIndex", "5"), "2");
    EXPECT_EQ(Run("GuiControl([SinglePage1], GuiGet([PageIndex]))").Number, 1);
}

TEST_F(PropertyAccessTest, SortedListsKeepTheirLinesInOrder) {
    Run("GuiControl([ListBox1], GuiSet([Items], Concat([b], Char(13), Char(10), [C], Char(13), Char(10), "
        "[a])))");
    Run("GuiControl([ListBox1], GuiSet([Sorted], [True]))");
    EXPECT_EQ(Run("GuiControl([ListBox1], GuiGet([Items]))").Text, "a\r\nb\r\nC\r\n");
    Run("GuiControl([ListBox1], GuiSet([Items], 2, [0]))"); // one line changed: still in order
    EXPECT_EQ(Run("GuiControl([ListBox1], GuiGet([Items]))").Text, "0\r\na\r\nC\r\n");
}

// A component that is no number counts as 0, the text kept as given; one outside the single range
// refuses the whole text.
TEST_F(PropertyAccessTest, VertexComponentsOutOfRangeAreRefused) {
    Run("GuiError(0)");
    EXPECT_EQ(
        Run("GuiControl([Visualization3D1], GuiSet([CameraPosition], " + SepScript("1.5|2|x") + "))").Number,
        1);
    EXPECT_EQ(Run("GuiControl([Visualization3D1], GuiGet([CameraPosition]))").Text, Sep("1.5|2|x"));
    for (const char* text : {"1.5|1e60|x", "1e39|0|0", "1|2|-1e39"}) {
        Run("GuiError(0)");
        EXPECT_EQ(
            Run("GuiControl([Visualization3D1], GuiSet([CameraPosition], " + SepScript(text) + "))").Number,
            0)
            << text;
        EXPECT_EQ(Run("GuiControl([Visualization3D1], GuiGet([CameraPosition]))").Text, Sep("1.5|2|x"))
            << text;
        EXPECT_EQ(Run("GuiError").Number, 1) << text;
    }
}

TEST_F(PropertyAccessTest, ItemTextsGoThroughTheirModels) {
    const std::string menu = SepScript("|objectstart|level:0|name:File|code:x|enabled:true|objectend");
    Run("GuiControl([MainMenu1], GuiSet([MainMenuItems], " + menu + "))");
    EXPECT_EQ(Run("GuiControl([MainMenu1], GuiGet([MainMenuItems]))").Text,
              Sep("|objectstart|level:0|name:File|code:x|enabled:true|objectend"));
    // A popup menu keeps its own items; the Code of a menu is the code of the item clicked last.
    EXPECT_EQ(Run("GuiControl([PopupMenu1], GuiGet([PopupMenuItems]))").Text, "");
    EXPECT_EQ(Run("GuiControl([MainMenu1], GuiGet([Code]))").Text, "");
    const std::string tree = SepScript("|objectstart|level:0|name:n|txt:N|objectend");
    Run("GuiControl([TreeView1], GuiSet([TreeItems], " + tree + "))");
    EXPECT_EQ(Run("GuiControl([TreeView1], GuiGet([Selected]))").Text, "");
    Run("GuiControl([TreeView1], GuiSet([Selected], [n]))");
    EXPECT_EQ(Run("GuiControl([TreeView1], GuiGet([Selected]))").Text, "n");
    const std::string panels = SepScript("|objectstart|text:a|width:9|objectend");
    Run("GuiControl([StatusBar1], GuiSet([StatusPanels], " + panels + "))");
    EXPECT_EQ(Run("GuiControl([StatusBar1], GuiGet([StatusPanels]))").Text,
              Sep("|objectstart|text:a|width:9|bevel:0|alignment:0|objectend"));
}

// Tab orders are places 1 to n among the windowed controls of one parent: new controls (the kind's
// default 32767) go last, a place moves the control and renumbers the others.
TEST_F(PropertyAccessTest, TabOrderIsThePlaceAmongTheWindowedSiblings) {
    auto order = [this](const std::string& control) {
        return Run("GuiControl([" + control + "], GuiGet([TabOrder]))").Number;
    };
    Run("GuiControl(0)");
    const std::string first = Run("GuiAdd([Panel], [Holder])").Text;
    Run("GuiControl([Holder])");
    Run("GuiAdd([Edit], [A])");
    Run("GuiControl([Holder])");
    Run("GuiAdd([Button], [B])");
    EXPECT_EQ(order("A"), 1);
    EXPECT_EQ(order("B"), 2);
    EXPECT_EQ(SetGet("B", "TabOrder", "1"), "1");
    EXPECT_EQ(order("A"), 2);
    EXPECT_EQ(SetGet("A", "TabOrder", "0"), "1");
    EXPECT_EQ(SetGet("A", "TabOrder", "99"), "2");
    // The controls read from the file hold the kind's default: their places follow the child order,
    // and the panel added last comes after them.
    EXPECT_LT(order("Button1"), order("CheckBox1"));
    EXPECT_GT(order(first), order("Visualization2D1"));
    EXPECT_EQ(Run("GuiError").Number, 0);
}

// A page control read without ActivePage shows its first page; Binary is the class's flag.
TEST_F(PropertyAccessTest, ActivePageAndBinaryAnswerWhatTheFormShows) {
    EXPECT_EQ(Run("GuiControl([MultiPage1], GuiGet([ActivePage]))").Number, 1);
    EXPECT_EQ(SetGet("MultiPage1", "ActivePage", "2"), "2");
    EXPECT_EQ(SetGet("MultiPage1", "ActivePage", "3"), "2"); // no third page
    Run("GuiControl(0)");
    Run("GuiAdd([MultiPage], [Empty])");
    EXPECT_EQ(Run("GuiControl([Empty], GuiGet([ActivePage]))").Number, 0);
    EXPECT_EQ(Run("GuiControl(0, GuiGet([Binary]))").Number, 0);
    inspector->Current()->Definition->Flags |= kFormBinary;
    EXPECT_EQ(Run("GuiControl(0, GuiGet([Binary]))").Number, 1);
    EXPECT_EQ(Run("GuiControl(0, GuiSet([Binary], [False]))").Number, 1); // only while designing
    EXPECT_EQ(Run("GuiControl(0, GuiGet([Binary]))").Number, 1);
}

// Parent, Children and Controls follow from where the controls are: the definition text that
// GuiSet applies counts them as not applied, and the Gui command refuses them. Class may be given.
TEST_F(PropertyAccessTest, TheStructureIsNotSetByScripts) {
    const struct {
        const char* Control;
        const char* Items;
        int NotApplied;
    } cases[] = {
        {"Button1", "Parent=3", 1},
        {"Panel1", "Children=str('x')", 1},
        {"All", "Controls=str('x'), Left=4", 1},
        {"Button1", "Class=str('x')", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run("GuiControl([" + std::string(c.Control) + "], GuiSet([" + c.Items + "]))").Number,
                  c.NotApplied)
            << c.Control << " " << c.Items;
    for (const char* property : {"Left", "Parent"}) {
        Run("GuiError(0)");
        Run("GUI([SetProperty], [all], [Button1], [" + std::string(property) + "], 3)");
        EXPECT_EQ(Run("GuiError").Number > 0, property[0] == 'P') << property;
    }
    EXPECT_EQ(Run("GuiControl([Button1], GuiGet([Parent]))").Text, "All");
}

} // namespace
} // namespace kq::gui

#include <gtest/gtest.h>

#include <fstream>

#include "tests/guibuilder/gui_form_fixture.h"
#include "tests/guibuilder/gui_script_fixture.h"

namespace kq::gui {
namespace {

// An instance of the sample form: a timer, a button, an edit and a panel holding a label.
class GuiStructureTest : public GuiScriptTest {
protected:
    void SetUp() override {
        GuiScriptTest::SetUp();
        std::ofstream(sandbox->PathOf("sample.gui"), std::ios::binary) << kSampleForm;
        ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("sample.gui") + ")").Number, 1);
        ASSERT_NE(Run("GuiCreate([Form1], [s])").Number, 0);
    }
    // The control names in index order, the form first.
    std::string Names() {
        TInstance& instance = *inspector->Current();
        std::string names;
        for (int i = 0; i <= instance.ControlCount(); ++i) {
            names += (i > 0 ? "," : "") + instance.Entry(i).Name;
            EXPECT_EQ(instance.Control(i).Index, i);
        }
        return names;
    }
};

TEST_F(GuiStructureTest, AddedControlsTakeUniqueNamesAndTheirPlace) {
    ASSERT_EQ(Names(), "Form1,Tick,Ok,Amount,Box,Hint");
    // Under the form: after the last control.
    auto added = Run("GuiAdd([Button], [Ok])");
    EXPECT_EQ(added.Number, 6);
    EXPECT_NE(added.Text, "Ok");
    EXPECT_EQ(Run("GuiControl(6, GuiGet([Visible]))").Number, 1); // the kind's default
    EXPECT_EQ(Run("GuiControl(6, GuiGet([Caption]))").Text, added.Text);
    // Under the panel: after its last descendant, shown by the expression.
    Run("GuiControl([Box])");
    added = Run("GuiAdd([edit], [Inner], GuiControl = 6)"); // the new control is current
    EXPECT_EQ(added.Number, 6);
    EXPECT_EQ(added.Text, "Inner");
    EXPECT_EQ(Run("GuiControl([Inner], GuiGet([Visible]))").Number, 1);
    EXPECT_EQ(Run("GuiControl").Text, "Box");
    EXPECT_EQ(Run("GuiError").Number, 0);
    // A form cannot be added, a button holds no children.
    EXPECT_EQ(Run("GuiAdd([EditForm], [x])").Number, 0);
    Run("GuiControl([Ok])");
    EXPECT_EQ(Run("GuiAdd([Label], [x])").Number, 0);
    EXPECT_EQ(Run("GuiAdd([Nothing], [x])").Number, 0);
    EXPECT_EQ(Run("GuiError").Number, 3);
}

// A control added to a running instance starts as a new control of its kind does in the designer:
// its kind's defaults, then its name as its Caption (its Text where it has none); what the kind
// gives no default keeps its class's own value (a track bar ranges from 0 to 10, a progress bar
// from 0 to 100, a new windowed control takes the last place in its parent's tab order).
TEST_F(GuiStructureTest, AddedControlsStartAsNewControlsOfTheirKind) {
    EXPECT_EQ(Run("GuiAdd([Edit], [])").Text, "Edit1");
    for (const char* call : {"GuiAdd([Button], [])", "GuiAdd([Trackbar], [])", "GuiAdd([Progressbar], [])",
                             "GuiAdd([Table], [])", "GUI([Add], [s], [Edit], 0)"})
        EXPECT_NE(Run(call).Number, 0) << call;
    const struct {
        const char* Control;
        const char* Property;
        long double Number;
        const char* Text;
    } cases[] = {
        {"Edit1", "Text", 0, "Edit1"},
        {"Edit2", "Text", 0, "Edit2"},
        {"Button1", "Caption", 0, "Button1"},
        {"Trackbar1", "Min", 0, ""},
        {"Trackbar1", "Max", 10, ""},
        {"Trackbar1", "TrackPosition", 0, ""},
        {"Progressbar1", "Min", 0, ""},
        {"Progressbar1", "Max", 100, ""},
        {"Progressbar1", "Progress", 0, ""},
        {"Table1", "TabOrder", 6, ""}, // after Ok, Amount, Box, Edit1 and Button1
        {"Edit2", "TabOrder", 7, ""},
    };
    for (const auto& c : cases) {
        const auto result = Run(std::string("GuiControl([") + c.Control + "], GuiGet([" + c.Property + "]))");
        EXPECT_EQ(result.Number, c.Number) << c.Control << "." << c.Property;
        EXPECT_EQ(result.Text, c.Text) << c.Control << "." << c.Property;
    }
    EXPECT_EQ(Run("GuiError").Number, 0);
}

TEST_F(GuiStructureTest, DeletingRemovesTheBlockAndShiftsTheCells) {
    Run("GuiControl(0)");
    EXPECT_EQ(Run("GuiDelete").Number, 0); // never the form
    EXPECT_EQ(Run("GuiError").Number, 1);
    Run("GuiAdd([Button], [Last])");
    Run("GuiControl([Box])");
    EXPECT_EQ(Run("GuiAdd([Label], [Inner])").Number, 6);
    ASSERT_EQ(Names(), "Form1,Tick,Ok,Amount,Box,Hint,Inner,Last");
    TInstance& instance = *inspector->Current();
    instance.ControlStack = {5, 7};
    auto result = Run("GuiDelete([Amount])");
    EXPECT_EQ(result.Number, 0);
    EXPECT_EQ(result.Text, "Form1");
    EXPECT_EQ(instance.ControlStack, (std::vector<int>{4, 6}));
    ASSERT_EQ(Names(), "Form1,Tick,Ok,Box,Hint,Inner,Last");
    // The label's FocusControl named the deleted edit: it names none now.
    EXPECT_EQ(Run("GuiControl([Hint], GuiGet([FocusControl]))").Number, -1);
    // The panel keeps itself, its children go.
    EXPECT_EQ(Run("GuiDelete([Box], 0)").Number, 2);
    EXPECT_EQ(instance.ControlStack, (std::vector<int>{-1, 4}));
    EXPECT_EQ(Names(), "Form1,Tick,Ok,Box,Last");
    // Every control of the form.
    EXPECT_EQ(Run("GuiDelete(0, 0)").Number, 4);
    EXPECT_EQ(Names(), "Form1");
    EXPECT_EQ(Run("GuiError").Number, 1);
}

TEST_F(GuiStructureTest, MovedControlsKeepTheirCode) {
    Run("GuiControl([Ok])");
    auto moved = Run("GuiMove([Box])");
    EXPECT_EQ(moved.Text, "Ok");
    EXPECT_EQ(moved.Number, 5);
    EXPECT_EQ(Names(), "Form1,Tick,Amount,Box,Hint,Ok");
    EXPECT_EQ(Run("GuiControl").Number, 5); // the cell followed the control
    EXPECT_EQ(inspector->Current()->Entry(5).Parent->Name, "Box");
    Run("GuiRun([Click])");
    EXPECT_EQ(Run("GuiGet([Caption])").Text, "pressed");
    // Back to the form: after the last control.
    EXPECT_EQ(Run("GuiMove(0)").Number, 5);
    EXPECT_EQ(Run("GuiMove(0)").Number, 5); // already there
    // Into its own descendant, or the form itself: refused.
    Run("GuiControl([Box])");
    Run("GuiAdd([Panel], [Inner])");
    EXPECT_EQ(Run("GuiMove([Inner])").Number, 0);
    EXPECT_EQ(Run("GuiMove([Box])").Number, 0);
    Run("GuiControl(0)");
    EXPECT_EQ(Run("GuiMove([Box])").Number, 0);
    EXPECT_EQ(Run("GuiError").Number, 3);
    // The panel with its children moves into the other panel as a block.
    Run("GuiControl(0, GuiAdd([Panel], [Outer]))");
    Run("GuiControl([Box])");
    EXPECT_EQ(Run("GuiMove([Outer])").Number, 5);
    EXPECT_EQ(Names(), "Form1,Tick,Amount,Ok,Outer,Box,Hint,Inner");
}

TEST_F(GuiStructureTest, ASharedDefinitionIsCopiedFirst) {
    ASSERT_NE(Run("GuiCreate([Form1], [other])").Number, 0);
    Run("GuiAdd([Button], [Extra])");
    EXPECT_EQ(Run("GuiInstance([s], GuiControl([Extra]))").Number, 0);
    EXPECT_EQ(inspector->FindFormClass("Form1")->AllControls.Count(), 5);
}

// A deletion as the first change of an instance of a registered class: the instance copies the shared
// definition and answers the parent in its copy; the class keeps its controls.
TEST_F(GuiStructureTest, ADeletionAsTheFirstChangeAnswersTheParent) {
    auto result = Run("GuiDelete([Hint])");
    EXPECT_EQ(result.Number, 4);
    EXPECT_EQ(result.Text, "Box");
    EXPECT_EQ(Names(), "Form1,Tick,Ok,Amount,Box");
    ASSERT_NE(Run("GuiCreate([Form1], [t])").Number, 0);
    EXPECT_EQ(Run("GuiDelete([Amount], 1)").Number, 0);
    EXPECT_EQ(Names(), "Form1,Tick,Ok,Box,Hint");
    EXPECT_EQ(Run("GuiError").Number, 0);
    EXPECT_EQ(inspector->FindFormClass("Form1")->AllControls.Count(), 5);
}

// A current control that names none of the instance's controls: its properties cannot be read, and
// the call says so.
TEST_F(GuiStructureTest, APropertyOfNoControlRaisesAnError) {
    Run("GuiDelete(0, 0)");
    inspector->Current()->ControlStack.back() = 3;
    TakeErrors();
    for (const char* call : {"GuiGet([Left])", "GuiSet([Left], 1)"}) {
        EXPECT_EQ(Run(call).Number, 0) << call;
        const std::vector<std::string> reported = TakeErrors();
        ASSERT_EQ(reported.size(), 1u) << call;
        EXPECT_NE(reported.front().find("Error getting property"), std::string::npos) << reported.front();
    }
}

} // namespace
} // namespace kq::gui

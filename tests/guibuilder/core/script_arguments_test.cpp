#include <gtest/gtest.h>

#include <memory>

#include "tests/guibuilder/every_kind_form.h"
#include "tests/guibuilder/gui_script_fixture.h"
#include "tests/kernel/documents/blank_canvas.h"

namespace kq::gui {
namespace {

// Arguments are script: they may remove controls, or change the lists a function works on. An
// argument that removes controls leaves a function working on the control it named, or that was
// current when it was called, under that control's new number; one that removes that control makes
// the call fail as a missing control does. A list is read as the arguments left it.
//
// The instance "all" of the form with every kind is made anew for each case. Control 1 (Timer1)
// stands before every control the cases name, so deleting it gives each of them the number one
// lower: Edit1 9 becomes 8, ListBox1 10 becomes 9, Panel1 15 becomes 14, Table1 19 becomes 18.
class ScriptArgumentsTest : public EveryKindTest<GuiScriptTest> {
protected:
    struct TCase {
        const char* Before; // run on the new instance first: the current control, code, items
        const char* Call;
        long double Number;
        const char* Text;
        int Errors;        // counted by the call
        const char* Check; // then, unless null; its number and text
        long double CheckedNumber;
        const char* Checked;
    };
    void RunCases(std::initializer_list<TCase> cases) {
        for (const TCase& c : cases) {
            Run("GuiDestroyAll");
            ASSERT_NE(Run("GuiCreate([All], [all])").Number, 0);
            Run(c.Before);
            Run("GuiError(0)");
            const auto result = Run(c.Call);
            EXPECT_EQ(result.Number, c.Number) << c.Call;
            EXPECT_EQ(result.Text, c.Text) << c.Call;
            EXPECT_EQ(Run("GuiError").Number, c.Errors) << c.Call;
            if (c.Check == nullptr) continue;
            const auto checked = Run(c.Check);
            EXPECT_EQ(checked.Number, c.CheckedNumber) << c.Call << " then " << c.Check;
            EXPECT_EQ(checked.Text, c.Checked) << c.Call << " then " << c.Check;
        }
    }
};

TEST_F(ScriptArgumentsTest, GuiFunctionsFollowTheCurrentControl) {
    const char* otherTable =
        "Do(GuiControl(0, GuiAdd([Table], [Other])), GuiControl([Other], GuiSet([Cells], 1, 1, "
        "[o])), GuiControl([Table1]))";
    const char* editCode = "Do(GuiControl([Edit1]), GuiEvent([Change], [GuiStore([ran], [Edit1])]))";
    RunCases({
        {"GuiControl([ListBox1])", "GuiList([Items], Do(GuiDelete(1), [Add]), [x])", 1, "", 0,
         "GuiControl([ListBox1], GuiGet([Items], 3))", 3, "x"},
        {"GuiControl([ListBox1])", "GuiList([Items], [Add], Do(GuiDelete, [x]))", 0, "", 1, "GuiControl", -1,
         ""},
        {otherTable, "GuiList([Cells], Do(GuiDelete(1), [Assign]), [Other])", 1, "", 0,
         "GuiGet([Cells], 1, 1)", 0, "o"},
        {otherTable, "GuiList([Cells], [Assign], [Other], Do(GuiDelete([Other]), 0), 0)", 0, "", 1,
         "GuiGet([Cells], 1, 1)", 0, ""},
        {"GuiControl([ListBox1])", "GuiGet([Items], Do(GuiDelete, 1))", 0, "", 1, "GuiControl", -1, ""},
        {"GuiControl([Table1])", "GuiGet([ColWidths], Do(GuiDelete, 1))", 0, "", 1, "GuiControl", -1, ""},
        {"GuiControl([Table1])", "GuiGet([Rows], Do(GuiDelete, 1))", 0, "", 1, "GuiControl", -1, ""},
        {"GuiControl([Table1])", "GuiGet([Cells], Do(GuiDelete, 1), 1)", 0, "", 1, "GuiControl", -1, ""},
        {"GuiControl([Table1])", "GuiSet([ColWidths], 1, Do(GuiDelete, 80))", 0, "", 1, "GuiControl", -1, ""},
        {"GuiControl([Table1])", "GuiSet([Rows], 1, Do(GuiDelete, [y]))", 0, "", 1, "GuiControl", -1, ""},
        {"GuiControl([Table1])", "GuiSet([Cells], 1, 1, Do(GuiDelete, [x]))", 0, "", 1, "GuiControl", -1, ""},
        {"GuiControl([ListBox1])", "GuiSet([Items], Do(GuiDelete, [x]))", 0, "", 1, "GuiControl", -1, ""},
        {"GuiControl([ListBox1])", "GuiSet([Items], 1, Do(GuiDelete, [x]))", 0, "", 1, "GuiControl", -1, ""},
        {editCode, "GuiRun([Change], Do(GuiDelete(1), 0))", 0, "", 0, "GuiStore([ran])", 0, "Edit1"},
        {editCode, "GuiRun([Change], Do(GuiDelete, 0))", 0, "", 1, "GuiStore([ran])", 0, ""},
        {"GuiControl(0)", "GuiAdd([Button], [b], Do(GuiDelete(1), 1))", 32, "b", 0,
         "GuiControl([b], GuiGet([Visible]))", 1, "True"},
        {"GuiControl([Panel1])", "GuiAdd([Button], [b], Do(GuiDelete, 1))", 0, "", 1, "GuiControl", 15,
         "Panel1"},
    });
}

// The item functions take the current control once their arguments ran; without it they do
// nothing, without an error.
TEST_F(ScriptArgumentsTest, ItemFunctionsTakeTheControlTheArgumentsLeft) {
    const char* menu = "Do(GuiControl([MainMenu1]), GuiCreateMenuItem([File], []))";
    RunCases({
        {menu, "GuiMenuItem(Do(GuiDelete(1), [File]), [caption], [x])", 0, "x", 0,
         "GuiControl([MainMenu1], GuiMenuItem([File], [caption]))", 0, "x"},
        {menu, "GuiMenuItem(Do(GuiDelete, [File]), [caption], [x])", 0, "", 0, "GuiControl", -1, ""},
    });
}

// A tree's delete codes run on the tree, wherever the earlier ones moved it; once one removed the
// tree, the others run no more.
TEST_F(ScriptArgumentsTest, TreeDeleteCodesFollowTheTree) {
    // Node A's delete code runs first, then B's.
    auto tree = [](const std::string& deleteCodeOfA) {
        return "Do(GuiControl([TreeView1]), GuiCreateTreeNode([R], [r], []), "
               "GuiCreateTreeNode([A], [a], [R], [], [], [" +
               deleteCodeOfA + "]), GuiCreateTreeNode([B], [b], [R], [], [], [GuiStore([gone], [B])]))";
    };
    RunCases({
        {tree("GuiDelete(1)").c_str(), "GuiDeleteTreeNode([R])", 1, "", 0, "GuiStore([gone])", 0, "B"},
        {tree("GuiDelete").c_str(), "GuiDeleteTreeNode([R])", 1, "", 0, "GuiStore([gone])", 0, ""},
    });
}

// A panel on the screen, as far as painting goes: its canvas draws nothing, and what is copied
// onto it is noted.
class TPanelView : public TControlView {
public:
    void PropertyChanged(int, const TVariant&) override {}
    std::unique_ptr<TGuiCanvas> OpenCanvas() override { return std::make_unique<TBlankCanvas>(); }
    void CopyCanvasFrom(TControlView& source) override { CopiedFrom = &source; }
    TControlView* CopiedFrom = nullptr;
};

// Copying a panel's picture goes onto the panel that was current, wherever the arguments moved it.
TEST_F(ScriptArgumentsTest, PaintCopiesOntoTheCurrentControl) {
    Run("GuiControl(0, GuiAdd([Panel], [Source]))");
    TPanelView target, source;
    Control("Panel1")->View = &target;
    Control("Source")->View = &source;
    Run("GuiControl([Panel1])");
    EXPECT_EQ(Run("GuiPaint([all], Do(GuiDelete(1), [Source]))").Number, 0);
    EXPECT_EQ(Run("GuiError").Number, 0);
    EXPECT_EQ(target.CopiedFrom, &source);
    target.CopiedFrom = nullptr;
    EXPECT_EQ(Run("GuiPaint([all], Do(GuiDelete, [Source]))").Number, 0);
    EXPECT_EQ(Run("GuiError").Number, 1);
    EXPECT_EQ(target.CopiedFrom, nullptr);
}

TEST_F(ScriptArgumentsTest, GuiCommandFollowsTheControlItNamed) {
    const char* editCode = "GuiControl([Edit1], GuiEvent([Change], [GuiStore([ran], [Edit1])]))";
    RunCases({
        {"", "GUI([GetProperty], [all], [Edit1], Do(GuiDelete(1), [Name]))", 0, "Edit1", 0, nullptr, 0, ""},
        {"", "GUI([SetProperty], [all], [Edit1], [Text], Do(GuiDelete(1), [x]))", 0, "", 0,
         "GuiControl([Edit1], GuiGet([Text]))", 0, "x"},
        {"", "GUI([SetProperty], [all], [Edit1], [Text], Do(GuiDelete(9), [x]))", 0, "", 2, nullptr, 0, ""},
        {"", "GUI([SetProperties], [all], [Edit1], Do(GuiDelete(1), [Left=5]))", 0, "", 0,
         "GuiControl([Edit1], GuiGet([Left]))", 5, ""},
        {"GuiControl([Edit1], GuiEvent([Change], [c]))",
         "GUI([GetEvent], [all], [Edit1], Do(GuiDelete(1), [Change]))", 0, "c", 0, nullptr, 0, ""},
        {"", "GUI([SetEvent], [all], [Edit1], [Change], Do(GuiDelete(1), [c]))", 1, "c", 0,
         "GuiControl([Edit1], GuiEvent([Change]))", 0, "c"},
        {editCode, "GUI([Event], [all], [Edit1], [Change], Do(GuiDelete(1), 0))", 1, "", 0, "GuiStore([ran])",
         0, "Edit1"},
        {"", "GUI([Add], [all], [Button], [Panel1], Do(GuiDelete(1), [b]))", 15, "b", 0,
         "GuiControl([b], GuiGet([Parent]))", 14, "Panel1"},
        {"", "GUI([Move], [all], [Edit1], Do(GuiDelete(1), [Panel1]))", 8, "Edit1", 0,
         "GuiControl([Edit1], GuiGet([Parent]))", 13, "Panel1"},
        {"", "GUI([Move], [all], [Edit1], Do(GuiDelete(9), [Panel1]))", 0, "", 2,
         "GuiControl([ListBox1], GuiGet([Parent]))", 0, "All"},
        {"", "GUI([List], [all], [ListBox1], [Items], Do(GuiDelete(1), [Add]), [x])", 2, "x", 0,
         "GuiControl([ListBox1], GuiGet([Items], 3))", 3, "x"},
        {"", "GUI([List], [all], [ListBox1], [Items], [Add], Do(GuiDelete(10), [x]))", 0, "", 2, nullptr, 0,
         ""},
    });
}

// An item that an argument added to the list stays.
TEST_F(ScriptArgumentsTest, ListsAreReadAsTheArgumentsLeftThem) {
    const char* withZ = "Do(GuiList([Items], [Add], [z]), [x])";
    RunCases({
        {"GuiControl([ListBox1])", (std::string("GuiList([Items], [Add], ") + withZ + ")").c_str(), 1, "", 0,
         "GuiGet([Items])", 4, "First\r\nSecond\r\nz\r\nx\r\n"},
        {"GuiControl([ListBox1])", (std::string("GuiSet([Items], 2, ") + withZ + ")").c_str(), 1, "", 0,
         "GuiGet([Items])", 3, "First\r\nx\r\nz\r\n"},
        {"GuiControl([ListBox1])",
         (std::string("GUI([List], [all], [ListBox1], [Items], [Add], ") + withZ + ")").c_str(), 3, "x", 0,
         "GuiGet([Items])", 4, "First\r\nSecond\r\nz\r\nx\r\n"},
        {"GuiControl([Table1])", "GuiList([Columns], [Add], Do(GuiList([Columns], [Add], [p]), [q]))", 1, "",
         0, "GuiGet([Columns], 5, 1)", 1, "p"},
    });
}

} // namespace
} // namespace kq::gui

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>

#include "guibuilder/core/instances/windowless_instances.h"
#include "tests/guibuilder/gui_form_fixture.h"
#include "tests/guibuilder/gui_script_fixture.h"

namespace kq::gui {
namespace {

struct TStep {
    std::string Script;
    long double Number;
    std::string Text;
};

// The sample form (class 1) and the order form (class 2) registered, no instance yet.
class GuiCommandTest : public GuiScriptTest {
protected:
    void SetUp() override {
        GuiScriptTest::SetUp();
        std::ofstream(sandbox->PathOf("sample.gui"), std::ios::binary) << kSampleForm;
        ASSERT_EQ(Run("GUI([Register], " + sandbox->Q("sample.gui") + ")").Text, "Form1");
        ASSERT_EQ(Run("GUI(2, " + sandbox->Q("orders.gui") + ")").Number, 2);
    }
    void RunSteps(const std::vector<TStep>& steps) {
        for (const TStep& step : steps) {
            const auto result = Run(step.Script);
            EXPECT_EQ(result.Number, step.Number) << step.Script;
            EXPECT_EQ(result.Text, step.Text) << step.Script;
        }
    }
    // Each script fails, counting Errors errors.
    void ExpectFailures(const std::vector<std::string>& scripts, int errors) {
        for (const std::string& script : scripts) {
            Run("GuiError(0)");
            const auto result = Run(script);
            EXPECT_EQ(result.Number, 0) << script;
            EXPECT_EQ(result.Text, "") << script;
            EXPECT_EQ(Run("GuiError").Number, errors) << script;
        }
    }
};

TEST_F(GuiCommandTest, CommandsDescribeThemselves) {
    const auto all = Run("GUI([Commands])");
    EXPECT_EQ(all.Number, 30);
    EXPECT_EQ(all.Text.substr(0, 21), "Inspector\r\nRegister\r\n");
    EXPECT_EQ(all.Text.substr(all.Text.size() - 14), "Info\r\nCommands");
    RunSteps({
        {"GUI([commands], [list], 1)", 12,
         "List(<Instance>,<Control>,<Property>,<Option>,<Parameters>)\r\nGet or set list property values"},
        {"GUI([Commands], 6, -1)", 6, "GUI([Show],[MyInstance],1)"},
        {"GUI([Commands], [Hide])", 7,
         "Usage: Hide(<Instance>)\r\nHides an instance of a formclass, if modal result=cancel\r\nExample: "
         "GUI([Hide],[MyInstance])"},
        {"GUI([Inspector])", 0, ""},
        {"GUI([Inspector], 1)", 1, ""},
        {"GUI([Inspector])", 1, ""},
    });
    ExpectFailures({"GUI(31)", "GUI([Nothing])"}, 1); // only the built-in counts
    ExpectFailures({"GUI([Register], [x.gui], 4)", "GUI([Find], 2, 1)", "GUI([Event], 0, 0, [Apply])",
                    "GUI([Parameters])"},
                   2);
}

TEST_F(GuiCommandTest, InstancesPropertiesAndEvents) {
    const auto created = Run("GUI([Create], [Form1], [first])");
    EXPECT_EQ(created.Text, "Form1");
    const std::string first = std::to_string(static_cast<long long>(created.Number));
    EXPECT_EQ(Run("GuiInstance").Number, 0); // it did not become current
    RunSteps({
        {"GUI([Find], [first])", created.Number, "first"},
        {"GUI([Find], 1, 1)", created.Number, "first"},
        {"GUI([Find], [form1], 1)", created.Number, "first"},
        {"GUI([Instances])", 1, ""},
        {"GUI([Instances], 1)", created.Number, "first"},
        {"GUI([Registry])", 2, ""},
        {"GUI([Registry], 1)", 1, "Form1"},
        {"GUI([Registry], 1, 1)", 1, "Form1"},
        {"GUI([Registry], [Orders])", 0, "Orders"},
        {"GUI([GetProperty], [first], [Amount], [Text])", 0, "12"},
        {"GUI([SetProperty], " + first + ", [Amount], [Text], [34])", 0, ""},
        {"GUI([GetProperty], [first], 3, [Text])", 0, "34"},
        {"GUI([SetProperty], [first], [Ok], [Left], 25)", 0, ""},
        {"GUI([GetProperty], [first], [Ok], [Left])", 25, ""},
        {"GUI([SetProperties], [first], [Ok], [Left=5, Top=7])", 0, ""},
        {"GUI([GetProperty], [first], [Ok], [Top])", 7, ""},
        {"GUI([GetProperty], [first], [Box], [BevelOuter])", 0, "Lowered"},
        {"GUI([GetProperty], [first], [Hint], [FocusControl])", 3, "Amount"},
        // An empty text names no control: the number names the one to refer to.
        {"GUI([SetProperty], [first], [Hint], [FocusControl], 2)", 0, ""},
        {"GUI([GetProperty], [first], [Hint], [FocusControl])", 2, "Ok"},
        {"GUI([SetProperty], [first], [Ok], [Enabled], 7)", 0, ""},
        {"GUI([GetProperty], [first], [Ok], [Enabled])", 0, "True"},
        {"GUI([Info], [first])", 5, "first"},
        {"GUI([Info], [first], 2)", 2, "Ok"},
        {"GUI([Info], [first], [Box])", 4, "Box"},
        {"GUI([Info], [first], 0)", 0, "Form1"},
        {"GUI([GetEvent], [first], [Ok], [Click])", 0, "GuiSet([Caption], [pressed])"},
        {"GUI([SetEvent], [first], [Ok], [Click], [GuiStore([who], GUI([Parameters], 0, [Control]))])", 1,
         "GuiStore([who], GUI([Parameters], 0, [Control]))"},
        {"GUI([Event], [first], [Ok], [Click])", 1, ""},
        {"GuiInstance([first], GuiStore([who]))", created.Number, "Ok"},
        {"GUI([Unregister], [Orders])", 0, ""},
        {"GUI([Registry])", 1, ""},
        {"GUI([Destroy], [first])", 1, "first"},
        {"GUI([Instances])", 0, ""},
    });
    EXPECT_EQ(Run("GuiError").Number, 0);
    ExpectFailures({"GUI([Create], [Nothing])", "GUI([GetProperty], [gone], [Ok], [Left])", "GUI([Destroy], 99)"}, 2);
}

TEST_F(GuiCommandTest, ShowHideApplyAndUpdate) {
    const auto shown = Run("GUI([Show], [Orders])"); // a new, unnamed instance of the class
    EXPECT_NE(shown.Number, 0);
    EXPECT_EQ(shown.Text, "Orders");
    const std::string handle = std::to_string(static_cast<long long>(shown.Number));
    ExpectFailures({"GUI([Find], 0)", "GUI([Find], [])", "GUI([Find], -1)"}, 2); // the unnamed one is no name's
    Run("GuiError(0)");
    RunSteps({
        {"GUI([SetEvent], " + handle + ", 0, [Apply], [GuiStore([info], GUI([Parameters], 0, 1))])", 1,
         "GuiStore([info], GUI([Parameters], 0, 1))"},
        {"GUI([Apply], " + handle + ", 7)", 0, ""},
        {"GuiInstance(" + handle + ", GuiStore([info]))", 7, "Apply"}, // the parameter's name
        {"GUI([SetEvent], " + handle + ", [Amount], [Update], [GuiStore([updated], 1)])", 1,
         "GuiStore([updated], 1)"},
        {"GUI([Update], " + handle + ")", 0, ""},
        {"GuiInstance(" + handle + ", GuiStore([updated]))", 1, ""},
        {"GUI([DestroyHidden])", 0, ""},
        {"GUI([Hide], " + handle + ")", 1, ""},
        {"GUI([DestroyHidden])", 1, ""},
        {"GUI([Instances])", 0, ""},
    });
    EXPECT_EQ(Run("GuiError").Number, 0);
}

// A window that shows modally.
class TModalWindow : public TWindowlessInstanceWindow {
public:
    using TWindowlessInstanceWindow::TWindowlessInstanceWindow;
    bool Visible() const override { return true; }
    bool ShowingModally() const override { return true; }
};

// Once the instance is found, Show answers its handle; a show of the other modality counts the
// instance's one error.
TEST_F(GuiCommandTest, ShowAnswersTheHandleOfAWindowShowingModally) {
    const auto created = Run("GUI([Create], [Form1], [m])");
    TInstance& instance = *inspector->FindInstance("m");
    instance.Window = std::make_unique<TModalWindow>(instance);
    const struct {
        const char* Script;
        int Errors;
    } cases[] = {{"GUI([Show], [m])", 1}, {"GUI([Show], [m], 0)", 1}, {"GUI([Show], [m], 1)", 0}};
    for (const auto& c : cases) {
        Run("GuiError(0)");
        const auto shown = Run(c.Script);
        EXPECT_EQ(shown.Number, created.Number) << c.Script;
        EXPECT_EQ(shown.Text, "m") << c.Script;
        EXPECT_EQ(Run("GuiError").Number, c.Errors) << c.Script;
    }
}

// A window whose modal loop runs During, as a modal form's events run inside its loop; the loop
// ends when During returns.
class TModalLoopWindow : public TWindowlessInstanceWindow {
public:
    TModalLoopWindow(TInstance& instance, std::function<void()> during)
        : TWindowlessInstanceWindow(instance), During_(std::move(during)) {}
    bool ShowingModally() const override { return looping_; }
    int ShowModal() override {
        looping_ = true;
        During_();
        looping_ = false;
        return ModalResult();
    }

private:
    std::function<void()> During_;
    bool looping_ = false;
};

// Destroying a form showing modally ends its loop with Cancel, from its own event code too, and
// frees it only once the loop is over, however often it is destroyed meanwhile.
TEST_F(GuiCommandTest, AFormShowingModallyIsFreedWhenItsLoopEnds) {
    const auto created = Run("GUI([Create], [Form1], [m])");
    TInstance& instance = *inspector->FindInstance("m");
    instance.FindBinding(2, kEventClick)->Code = "GUI([Destroy], 0)";
    struct {
        int ResultAfterClick = -1;
        std::size_t Live = 0;
    } seen;
    instance.Window = std::make_unique<TModalLoopWindow>(instance, [&] {
        instance.RaiseEvent(2, kEventClick, {}); // destroys its instance while it runs
        seen.ResultAfterClick = instance.Window->ModalResult();
        inspector->DestroyInstance(&instance);
        inspector->DestroyInstance(&instance);
        seen.Live = inspector->Instances().size();
    });
    EXPECT_EQ(Run("GUI([Show], [m], 1)").Number, created.Number);
    EXPECT_EQ(seen.ResultAfterClick, kModalCancel);
    EXPECT_EQ(seen.Live, 1u);
    EXPECT_EQ(Run("GUI([Instances])").Number, 0);
    EXPECT_EQ(Run("GuiError").Number, 0);
}

TEST_F(GuiCommandTest, ControlsAreAddedListedAndRemoved) {
    Run("GUI([Create], [Form1], [f])");
    RunSteps({
        {"GUI([Add], [f], [ListBox], 0, [Names], [Items=str('a'#13#10'b')])", 6, "Names"},
        {"GUI([GetProperty], [f], [Names], [Visible])", 0, "False"}, // added hidden
        {"GUI([List], [f], [Names], [Items], [Count])", 2, ""},
        {"GUI([List], [f], [Names], [Items], [Add], [x])", 2, "x"},
        {"GUI([List], [f], [Names], [Items], 1, 3)", 3, "x"}, // Get by position
        {"GUI([List], [f], [Names], [Items], [Delete], [a])", 1, "a"},
        {"GUI([List], [f], [Names], [Items], [Index], [x])", 2, ""},
        {"GUI([List], [f], [Names], [Items], [Set], 1, [B])", 1, ""},
        {"GUI([List], [f], [Names], [Items], [Get])", 2, "B\r\nx\r\n"},
        {"GUI([Add], [f], [Button], [Box], [Inner])", 6, "Inner"},
        {"GUI([Move], [f], [Inner], 0)", 6, "Inner"},
        {"GUI([Info], [f], 7)", 7, "Inner"},
        {"GUI([Move], [f], [Names])", 6, "Names"},
        {"GUI([Info], [f])", 6, "f"},
        {"GUI([Add], [f], [Table], 0, [Grid])", 7, "Grid"},
        {"GUI([List], [f], [Grid], [Cells], [Set], 1, 2, [x])", 1, ""},
        {"GUI([List], [f], [Grid], [Cells], [Get], 1, 2)", 1, "x"},
        {"GUI([List], [f], [Grid], [Cells], [Clear])", 1, ""}, // all cells
        {"GUI([List], [f], [Grid], [Cells], [Get], 1, 2)", 1, ""},
        {"GUI([Add], [f], [Label], 0, [Form1])", 8, "Form1"},
        {"GUI([GetProperty], [f], [Form1], [Caption])", 0, "Orders \r\nit's late"}, // the form's name wins
        {"GUI([GetProperty], [f], 8, [Caption])", 0, "Form1"},
        {"GUI([Add], [f], [SmartEdit], 0, [Smart], [Lines=str('a'#13#10'b')])", 9, "Smart"},
    });
    // A smart edit's lines are a text, not a list of lines that List could work on.
    ExpectFailures({"GUI([List], [f], [Inner], [Caption], [Count])", "GUI([Move], [f], 0)",
                    "GUI([Add], [f], [Label], [Ok])", "GUI([Paint], [f], [Box], 1)",
                    "GUI([List], [f], [Smart], [Lines], [Count])",
                    "GUI([List], [f], [Smart], [Lines], [Get], 1)"},
                   2);
    EXPECT_EQ(Run("GuiSelect([f], [Smart], GuiList([Lines], [Count]))").Number, 0);
    EXPECT_EQ(Run("GUI([Clear], 1)").Number, 1);
    EXPECT_EQ(Run("GUI([Registry])").Number, 0);
    EXPECT_EQ(Run("GUI([Instances])").Number, 0);
}

// Each argument runs once, also where the subcommand reads it as a number and as a name.
TEST_F(GuiCommandTest, ArgumentsRunOnce) {
    Run("GUI([Create], [Form1], [first])");
    Run("GUI([SetEvent], [first], [Ok], [Click], [GUI([Parameters], GuiCreate([Form1]))])");
    const struct {
        const char* Script;
        int Instances; // made by the script, its arguments included
    } cases[] = {
        {"GUI([Registry], Sign(GuiCreate([Form1])))", 1},
        {"GUI([Create], Sign(GuiCreate([Form1])), [second])", 2},
        {"GUI([Event], [first], [Ok], [Click])", 1}, // Parameters with a handle as its argument
    };
    for (const auto& c : cases) {
        const long double before = Run("GuiInstances").Number;
        Run(c.Script);
        EXPECT_EQ(Run("GuiInstances").Number, before + c.Instances) << c.Script;
    }
}

// An argument that destroys the instance an earlier argument named, or unregisters the class it
// named, leaves the subcommand working on what was there when it was named: the instance goes
// once the subcommand is done, and a class that is gone makes no instance.
TEST_F(GuiCommandTest, ArgumentsThatDestroyWhatTheCommandNamed) {
    const std::string destroy = "GuiInstance([first], GuiDestroy)";
    const struct {
        std::string Script;
        long double Number; // -1: the instance's handle
        std::string Text;
        int Live; // instances after it
    } cases[] = {
        {"GUI([Info], [first], " + destroy + ")", 1, "Tick", 0},
        {"GUI([Move], [first], " + destroy + ")", 1, "Tick", 0},
        {"GUI([SetProperty], [first], Sign(" + destroy + "), [Left], 5)", 0, "", 0},
        {"GUI([Show], [first], " + destroy + ")", -1, "first", 0},
        {"GUI([Show], [Orders], Sign(GUI([Unregister], [Orders])))", 0, "", 1},
    };
    for (const auto& c : cases) {
        Run("GUI([Register], " + sandbox->Q("orders.gui") + ", 1)");
        const long double handle = Run("GUI([Create], [Form1], [first])").Number;
        const auto result = Run(c.Script);
        EXPECT_EQ(result.Number, c.Number < 0 ? handle : c.Number) << c.Script;
        EXPECT_EQ(result.Text, c.Text) << c.Script;
        EXPECT_EQ(Run("GUI([Instances])").Number, c.Live) << c.Script;
    }
}

// The control of Info follows the shared rules: the form's own name gives 0, a negative number
// the control that raised the running event.
TEST_F(GuiCommandTest, InfoNamesControlsAsTheOtherSubcommandsDo) {
    Run("GUI([Create], [Form1], [first])");
    Run("GUI([SetEvent], [first], [Ok], [Click], [GuiStore([sender], GUI([Info], [first], -1))])");
    RunSteps({
        {"GUI([Info], [first], [form1])", 0, "form1"},
        {"GUI([Event], [first], [Ok], [Click])", 1, ""},
        {"GuiInstance([first], GuiStore([sender]))", 2, "Ok"},
    });
}

} // namespace
} // namespace kq::gui

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

#include "guibuilder/core/forms/gui_binary_form.h"
#include "guibuilder/core/forms/gui_text_form.h"
#include "kernel/base/lang_texts.h"
#include "tests/environment/answering_environment.h"
#include "tests/guibuilder/gui_form_fixture.h"
#include "tests/guibuilder/gui_script_fixture.h"

namespace kq::gui {
namespace {

TEST_F(GuiScriptTest, ClickRunsItsCodeWithTheSender) {
    const std::int32_t handle = CreateOrders();
    ASSERT_NE(handle, 0);
    EXPECT_EQ(Run("GuiInstance").Text, "main");
    EXPECT_EQ(Run("GuiControl([Amount], GuiGet([Text]))").Text, "12");
    EXPECT_EQ(Run("GuiControl([Ok])").Number, 2); // the timer stands first
    EXPECT_EQ(Run("GuiRun([Click])").Number, 0);
    EXPECT_EQ(Run("GuiControl([Amount], GuiGet([Text]))").Text, "Ok");
    // The timer's event is linked to the click: it runs the click's code with the timer as sender.
    Run("GuiControl([Tick], GuiRun([Timer]))");
    EXPECT_EQ(Run("GuiControl([Amount], GuiGet([Text]))").Text, "Tick");
    EXPECT_EQ(Run("GuiError").Number, 0);
    for (const std::string& e : TakeErrors())
        ADD_FAILURE() << e;
}

TEST_F(GuiScriptTest, InitCodeRunsAtCreation) {
    CreateOrders();
    EXPECT_EQ(Run("GuiStore([started])").Number, 1);
    EXPECT_EQ(Run("GuiStore").Number, 1);
}

TEST_F(GuiScriptTest, SetsAndGetsProperties) {
    CreateOrders();
    Run("GuiControl([Amount])");
    const struct {
        const char* Set;
        long double SetResult;
        const char* Get;
        long double Number;
        const char* Text;
    } cases[] = {
        {"GuiSet([Left], 40)", 1, "GuiGet([Left])", 40, ""},
        {"GuiSet([Left=5, Top=7])", 0, "GuiGet([Top])", 7, ""},
        {"GuiSet([Left=5, Bogus=1])", 1, "GuiGet([Left])", 5, ""},
        {"GuiSet([Text], 5)", 1, "GuiGet([Text])", 0, ""},
        {"GuiSet([Text], [5])", 1, "GuiGet([Text])", 0, "5"},
        {"GuiSet([Anchors], [*(+Right)])", 1, "GuiGet([Anchors])", 7, "(Left,Top,Right)"},
        {"GuiSet([ReadOnly], [True])", 1, "GuiGet([ReadOnly])", 1, "True"},
        // A flag is true or false whatever number it is given.
        {"GuiSet([Enabled], 7)", 1, "GuiGet([Enabled])", 1, "True"},
        {"GuiSet([Enabled], [False])", 1, "GuiGet([Enabled])", 0, "False"},
        {"GuiControl(0, GuiSet([Visible], 5))", 1, "GuiControl(0, GuiGet([Visible]))", 1, "True"},
        {"GuiSet([OnChange=str('1')])", 0, "GuiEvent([Change])", 0, "1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run(c.Set).Number, c.SetResult) << c.Set;
        const auto got = Run(c.Get);
        EXPECT_EQ(got.Number, c.Number) << c.Get;
        EXPECT_EQ(got.Text, c.Text) << c.Get;
    }
}

// A property number counts in the kind's list of properties: the form's Caption stands seventh,
// after Name, ActiveControl, Binary, BorderIcons, BorderStyle and BorderWidth.
TEST_F(GuiScriptTest, PropertyNumbersFollowTheKindsList) {
    CreateOrders();
    Run("GuiControl(0, GuiSet([Caption], [Hello]))");
    const struct {
        const char* Get;
        long double Number;
        const char* Text;
    } cases[] = {
        {"GuiControl(0, GuiGet(1))", 0, "Orders"},
        {"GuiControl(0, GuiGet(7))", 0, "Hello"},
        {"GuiControl(0, GuiGet(19))", 0, "False"}, // ShowHint
        {"GuiControl(0, GuiGet(21))", 240, ""},    // Width
        {"GuiControl(0, GuiGet(22))", 0, "False"}, // Visible
        {"GuiControl(0, GuiGet(23))", -1, ""},     // MainMenu: none
        {"GuiControl([Ok], Do(GuiSet([Caption], [Go]), GuiGet(5)))", 0, "Go"}, // after Anchors, Apply, Cancel
    };
    for (const auto& c : cases) {
        const auto got = Run(c.Get);
        EXPECT_EQ(got.Number, c.Number) << c.Get;
        EXPECT_EQ(got.Text, c.Text) << c.Get;
    }
}

TEST_F(GuiScriptTest, ALiveControlKeepsItsName) {
    CreateOrders();
    Run("GuiControl([Amount], GuiSet([Name], [Price]))");
    EXPECT_EQ(Run("GuiControl([Amount], GuiGet([Name]))").Text, "Amount");
    EXPECT_EQ(Run("GuiControl([Amount], GuiGet([Text]))").Text, "12");
}

TEST_F(GuiScriptTest, APasswordNeverReachesScripts) {
    std::string form = kSampleForm;
    form.replace(form.find("Caption = "), 0, "Password = str('secret12'), ");
    std::ofstream(sandbox->PathOf("locked.gui"), std::ios::binary) << form;
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("locked.gui") + ")").Number, 1);
    Run("GuiCreate([Form1], [s])");
    Run("GuiControl([Form1])");
    EXPECT_EQ(Run("GuiGet([Password])").Text, "");
    Run("GuiSet([Password], [other123])");
    EXPECT_EQ(Run("GuiGet([Password])").Text, "");
}

TEST_F(GuiScriptTest, FailuresCountErrors) {
    const char* failures[] = {
        "GuiControl", // no current instance
        "GuiSelect([Missing], 1)",
        "GuiParameters", // outside event code
        "GuiStack(1)",
        "GuiCreate([NoSuchClass])",
        "GuiRegister([whatever.gui], 4)",
    };
    for (const char* call : failures) {
        Run("GuiError(0)");
        EXPECT_EQ(Run(call).Number, 0) << call;
        EXPECT_EQ(Run("GuiError").Number, 1) << call;
    }
    CreateOrders();
    const char* instanceFailures[] = {
        "GuiGet([Nonsense])",
        "GuiControl(99)",
        "GuiCreate([Orders], [main], 1)", // the name exists
        "GuiOwner(GuiInstance)",          // its own owner
        "GuiControl(-1, GuiRun([Click]))",
    };
    for (const char* call : instanceFailures) {
        Run("GuiError(0)");
        Run(call);
        EXPECT_EQ(Run("GuiError").Number, 1) << call;
    }
}

// The structural properties (Parent, Children, Controls) are read-only to scripts: a definition text
// that names one applies the rest and counts it as not applied, as the control stays where it is.
TEST_F(GuiScriptTest, StructuralPropertiesAreReadOnly) {
    CreateOrders();
    Run("GuiControl([Ok])");
    const struct {
        const char* Call;
        long double Number;
        int Errors;
    } cases[] = {
        {"GuiSet([Parent], 1)", 0, 1},
        {"GuiSet([Children], 1, [x])", 0, 1},
        {"GuiSet([Parent=1,Left=7])", 1, 0},
        {"GuiSet([Children=1])", 1, 0},
        {"GuiGet([Left])", 7, 0},
    };
    for (const auto& c : cases) {
        Run("GuiError(0)");
        EXPECT_EQ(Run(c.Call).Number, c.Number) << c.Call;
        EXPECT_EQ(Run("GuiError").Number, c.Errors) << c.Call;
    }
    EXPECT_EQ(Run("GuiGet([Parent])").Text, "Orders");
}

TEST_F(GuiScriptTest, DestroyingFromItsOwnEventIsDeferred) {
    CreateOrders();
    Run("GuiControl([Ok], GuiEvent([Click], [Do(GuiDestroy, GuiControl([Amount], GuiSet([Text], [after])), "
        "GuiStack(0, GuiInstance, 1))]))");
    Run("GuiControl([Ok])");
    EXPECT_EQ(Run("GuiStack(7, GuiRun([Click]))").Number, 0);
    EXPECT_EQ(Run("GuiInstances").Number, 0);
    EXPECT_EQ(Run("GuiError").Number, 0);
}

// An instance destroyed by its own event code stays until that event is over and control is back
// in the event loop, without a display as with one: also while it is being made (its Init), and
// while an event visits its controls one after the other (the form's Apply, then the Amount's).
TEST_F(GuiScriptTest, DestroyingItselfWaitsUntilTheEventLoopComesBack) {
    std::ofstream(sandbox->PathOf("gone.gui"), std::ios::binary)
        << "KQControl(EditForm: Name = str('Gone'), Caption = str(''), ShowHint = False, Visible = False,\r\n"
           "  Events(Init = str('GuiDestroy')))";
    CreateOrders();
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("gone.gui") + ")").Number, 2);
    Run("GuiEvent([Apply], [GuiDestroy])");
    Run("GuiControl([Amount], GuiEvent([Apply], [GuiSet([Text], [applied])]))");
    const struct {
        const char* Call;
        long double Number; // while the destroyed instance is still there
        const char* Text;
        long double After; // once the loop came back
    } cases[] = {
        {"Do(GuiCreate([Gone], [gone]), GuiInstances)", 2, "", 1},
        {"GuiInstance([main], Do(GuiRun([Apply]), GuiControl([Amount], GuiGet([Text]))))", 0, "applied", 0},
    };
    for (const auto& c : cases) {
        const auto result = Run(c.Call);
        EXPECT_EQ(result.Number, c.Number) << c.Call;
        EXPECT_EQ(result.Text, c.Text) << c.Call;
        EXPECT_EQ(Run("GuiInstances").Number, c.After) << c.Call;
    }
    EXPECT_EQ(Run("GuiError").Number, 0);
}

// A new form class takes its name as its Caption, as a new control does: unregistered, made by
// the designer's script command under a name of its own, or registered by GuiEdit.
TEST_F(GuiScriptTest, ANewFormClassIsCaptionedWithItsName) {
    const struct {
        const char* Create; // an instance of the new class, current
        const char* Name;
    } cases[] = {
        {"GuiCreate", "EditForm1"},
        {"Do(GUI([Edit], [Mine]), GuiCreate([Mine]))", "Mine"},
        {"Do(GuiEdit([None]), GuiCreate(GuiRegistry(GuiRegistry)))", "EditForm1"},
    };
    for (const auto& c : cases) {
        ASSERT_NE(Run(c.Create).Number, 0) << c.Create;
        EXPECT_EQ(Run("GuiGet([Caption])").Text, c.Name) << c.Create;
    }
}

// The form classes of a file are registered in file order; when one of them replaces a class
// registered before, the classes after that one move up, and the answer is where the file's first
// class stands once all are in.
TEST_F(GuiScriptTest, RegisteringAFileAnswersWhereItsFirstClassStands) {
    auto form = [](const char* name) {
        return std::string("KQControl(EditForm: Name = str('") + name +
               "'), Caption = str(''), ShowHint = False, Visible = False)";
    };
    std::ofstream(sandbox->PathOf("a.gui"), std::ios::binary) << form("A");
    std::ofstream(sandbox->PathOf("b.gui"), std::ios::binary) << form("B");
    std::ofstream(sandbox->PathOf("ca.gui"), std::ios::binary)
        << "GUILibrary(" + form("C") + ",\r\n" + form("A") + ")";
    EXPECT_EQ(Run("GuiRegister(" + sandbox->Q("a.gui") + ")").Number, 1);
    EXPECT_EQ(Run("GuiRegister(" + sandbox->Q("b.gui") + ")").Number, 2);
    const auto result = Run("GuiRegister(" + sandbox->Q("ca.gui") + ", 1)");
    EXPECT_EQ(result.Number, 2);
    EXPECT_EQ(result.Text, "C");
    EXPECT_EQ(Run("GuiRegistry(3)").Text, "A");
}

TEST_F(GuiScriptTest, StaleHandlesNameNoInstance) {
    const std::int32_t first = CreateOrders("one");
    Run("GuiDestroy");
    const std::int32_t second = static_cast<std::int32_t>(Run("GuiCreate([Orders], [two])").Number);
    EXPECT_NE(first, second);
    Run("GuiError(0)");
    EXPECT_EQ(Run("GuiInstance(" + std::to_string(first) + ")").Number, 0);
    EXPECT_EQ(Run("GuiError").Number, 1);
    EXPECT_EQ(Run("GuiInstance(" + std::to_string(second) + ")").Text, "two");
}

// Once every handle is taken, no instance can be made, and the definition it would have used is
// let go: a class keeps only its live instances' references, a copy made for the instance is freed
// (the leak check sees one that is not).
TEST_F(GuiScriptTest, AnInstanceWithoutAHandleLeavesItsDefinitionAsItWas) {
    TFormInfo* orders = inspector->NewFormClass(true);
    try {
        for (;;)
            inspector->CreateInstance(orders, nullptr, nullptr, 0);
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(orders->RefCount, static_cast<std::int32_t>(inspector->Instances().size()));
    EXPECT_THROW(inspector->CreateInstance(CopyFormInfo(*orders), nullptr, nullptr, 0), std::runtime_error);
    EXPECT_EQ(orders->RefCount, static_cast<std::int32_t>(inspector->Instances().size()));
}

TEST_F(GuiScriptTest, OwnedInstancesGoWithTheirOwner) {
    const std::int32_t owner = CreateOrders("owner");
    Run("GuiCreate([Orders], [child], 0, 0, " + std::to_string(owner) + ")");
    EXPECT_EQ(Run("GuiOwner").Text, "owner");
    const long double second = Run("GuiCreate([Orders], [second], 0, 0, " + std::to_string(owner) + ")").Number;
    ASSERT_EQ(inspector->InstanceFromHandle(owner)->OwnedInstances.size(), 2u);
    Run("GuiDestroy(" + std::to_string(static_cast<std::int32_t>(second)) + ")");
    EXPECT_EQ(inspector->InstanceFromHandle(owner)->OwnedInstances.size(), 1u); // it left its owner's list
    EXPECT_EQ(Run("GuiInstances").Number, 2);
    Run("GuiDestroy(" + std::to_string(owner) + ")");
    EXPECT_EQ(Run("GuiInstances").Number, 0);
}

TEST_F(GuiScriptTest, StackAndStoredItems) {
    CreateOrders();
    EXPECT_EQ(Run("GuiStack(5, GuiStack)").Number, 5);
    EXPECT_EQ(Run("GuiStack(5, GuiStack(0, [abc], 1))").Number, 0);
    EXPECT_EQ(Run("GuiStack(1, GuiStack(2, GuiStack(1)))").Number, 1);
    Run("GuiStore([x], 0, [GuiStack(3, 4) + 1])");
    EXPECT_EQ(Run("GuiStore([x])").Number, 5);
    EXPECT_EQ(Run("GuiStore([y], 9, [], 0)").Number, 9);
    EXPECT_EQ(Run("GuiStore(0)").Number, 0); // a name is needed with 0
    EXPECT_EQ(Run("GuiStore([nobody])").Number, 0);
    Run("GuiError(0)");
    EXPECT_EQ(Run("GuiStore([bad], 0, [GuiStack(])").Number, 0); // code that does not compile is not stored
    EXPECT_EQ(Run("GuiError").Number, 1);
    EXPECT_EQ(Run("GuiStore([bad])").Number, 0);
    TakeErrors();
    EXPECT_EQ(inspector->Current()->IndexOfStoredItem("Y"), 3);
}

TEST_F(GuiScriptTest, HiddenInstancesAndDestroyOnHide) {
    CreateOrders("a");
    Run("GuiCreate([Orders], [b])");
    EXPECT_EQ(Run("GuiShow([b])").Text, "b");
    EXPECT_EQ(Run("GuiDestroyHidden").Number, 1);
    EXPECT_EQ(Run("GuiInstances(1)").Text, "b");
    Run("GuiInstance([b], GuiControl(0, GuiSet([InstanceOptions], 1)))");
    EXPECT_EQ(Run("GuiHide([b])").Number, 0);
    EXPECT_EQ(Run("GuiInstances").Number, 0);
}

// Each way a save fails shows its own message in one error box.
TEST_F(GuiScriptTest, SaveFailuresShowOneErrorBoxEach) {
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("orders.gui") + ")").Number, 1);
    TFormInfo& form = *inspector->FindFormClass("Orders");
    auto answering = std::make_unique<AnsweringEnvironment>();
    AnsweringEnvironment& env = *answering;
    auto previous = InstallEnvironmentServices(std::move(answering));
    std::filesystem::create_directories(sandbox->PathOf("folder.gui"));
    const struct {
        std::string Target;
        std::string Message;
    } cases[] = {
        {sandbox->PathOf("missing/new.gui"), "Could not create file '" + sandbox->PathOf("missing/new.gui") + "'."},
        {sandbox->PathOf("folder.gui"), "Could find file for writing '" + sandbox->PathOf("folder.gui") + "'."},
        // A file that can be opened but not replaced: nothing can be made beside it.
        {"/proc/self/comm", "Could not open file for writing '/proc/self/comm'."},
    };
    for (const auto& c : cases) {
        env.Errors.clear();
        EXPECT_FALSE(inspector->SaveFormClass(form, c.Target, true)) << c.Target;
        EXPECT_EQ(env.Errors, std::vector<std::string>{c.Message});
        EXPECT_TRUE(env.Informations.empty()) << c.Target;
    }
    EXPECT_FALSE(std::filesystem::exists(sandbox->PathOf("missing")));
    InstallEnvironmentServices(std::move(previous));
}

TEST_F(GuiScriptTest, SaveKeepsTheOldFileWhenItFails) {
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("orders.gui") + ")").Number, 1);
    TFormInfo& form = *inspector->FindFormClass("Orders");
    const std::string copy = sandbox->PathOf("copy.gui");
    ASSERT_TRUE(inspector->SaveFormClass(form, copy, false));
    EXPECT_EQ(sandbox->Contents("copy.gui"), WriteFormText(form));
    // Another existing file is not overwritten without being asked.
    EXPECT_FALSE(inspector->SaveFormClass(form, sandbox->PathOf("orders.gui"), false));
    // A target that cannot be replaced leaves nothing behind.
    std::filesystem::create_directories(sandbox->PathOf("taken.gui/inside"));
    EXPECT_FALSE(inspector->SaveFormClass(form, sandbox->PathOf("taken.gui"), true));
    EXPECT_TRUE(std::filesystem::is_directory(sandbox->PathOf("taken.gui/inside")));
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(sandbox->Folder))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
    form.Flags |= kFormBinary;
    ASSERT_TRUE(inspector->SaveFormClass(form, copy, false));
    EXPECT_EQ(Run("GuiUnregisterAll").Number, 1);
    EXPECT_EQ(Run("GuiRegister([" + copy + "])").Text, "Orders");
}

} // namespace
} // namespace kq::gui

namespace kq::gui {
namespace {

TEST_F(GuiScriptTest, SelectionsAndTheirEdges) {
    const long double main = CreateOrders("main");
    const long double other = Run("GuiCreate([Orders], [other])").Number;
    Run("GuiInstance([main])");
    const struct {
        const char* Call;
        long double Number;
        const char* Text;
        int Errors;
    } cases[] = {
        // The inner selection only wrote the pushed record.
        {"GuiInstance([other], GuiInstance([main]))", main, "main", 0},
        {"GuiInstance", main, "main", 0},
        {"GuiCreate([Orders], [other])", other, "other", 0}, // reused, and now current
        {"GuiInstance", other, "other", 0},
        {"GuiControl(0)", 0, "Orders", 0},
        {"GuiControl([Amount], GuiControl)", 3, "Amount", 0},
        {"GuiControl", 0, "Orders", 0},
        {"GuiSelect(12, 1)", 0, "", 1}, // a name, even when it holds a number
        {"GuiSelect([main], [Ok], GuiInstance)", main, "main", 0},
        {"GuiInstance", other, "other", 0},
        {"GuiShow([main], 1)", 2, "main", 0}, // modal, answered at once by cancelling
        {"GuiShow([other])", other, "other", 0},
        {"GuiShow([other], 1)", 0, "", 1}, // visible without being modal
        {"GuiShow([other], 0, 5)", other, "other", 0},
        {"GuiRun([Click])", 0, "", 1}, // the form has no Click code
        {"GuiControl(-5)", 0, "", 1},
        {"GuiEvent([Nope])", 0, "", 1},
        {"GuiEvent([Click], [x])", 0, "", 0},
        {"GuiEvent([Click])", 0, "x", 0},
        {"GuiEvent([Click], [])", 0, "", 0},
        {"GuiEvent([Click])", 0, "", 0},
        {"GuiRegistry", 1, "", 0},
        {"GuiRegistry(1)", 0, "Orders", 0},
        {"GuiRegistry(2)", 0, "", 1},
        {"GuiInstances(2)", other, "other", 0},
        {"GuiInstances(3)", 0, "", 1},
    };
    for (const auto& c : cases) {
        Run("GuiError(0)");
        const auto result = Run(c.Call);
        EXPECT_EQ(result.Number, c.Number) << c.Call;
        EXPECT_EQ(result.Text, c.Text) << c.Call;
        EXPECT_EQ(Run("GuiError").Number, c.Errors) << c.Call;
    }
}

TEST_F(GuiScriptTest, RaisedEventsAndTheirParameters) {
    CreateOrders();
    Run("GuiControl([Amount], GuiEvent([KeyDown], [GuiStack(0, GuiParameters(1) + GuiParameters(4) * 1000, "
        "1)]))");
    Run("GuiControl([Amount])");
    // Missing parameters read 0, surplus ones are dropped.
    EXPECT_EQ(Run("GuiStack(0, Do(GuiRun([KeyDown], 65), GuiStack))").Number, 65);
    EXPECT_EQ(Run("GuiStack(0, Do(GuiRun([KeyDown], 65, 0, 0, 3, 99), GuiStack))").Number, 3065);
    Run("GuiEvent([KeyDown], [GuiStack(0, GuiParameters, 1)])");
    EXPECT_EQ(Run("GuiStack(0, Do(GuiRun([KeyDown]), GuiStack))").Number, 4);
    // Init and Update visit every control, whatever the current one.
    Run("GuiControl([Orders], GuiEvent([Update], [GuiStore([seen], GuiStore([seen]) + 1)]))");
    Run("GuiControl([Amount], GuiEvent([Update], [GuiStore([seen], GuiStore([seen]) + 10)]))");
    Run("GuiStore([seen], 0)");
    Run("GuiError(0)");
    Run("GuiControl([Amount], GuiRun([Update]))");
    EXPECT_EQ(Run("GuiStore([seen])").Number, 11);
    // Each control's code runs with that control current, not the one the event was raised on.
    const std::string noteName = "GuiEvent([Update], [GuiStore([who], Concat(GuiStore([who]), GuiGet([Name]), [;]))])";
    Run("GuiControl([Orders], " + noteName + ")");
    Run("GuiControl([Amount], " + noteName + ")");
    Run("GuiStore([who], [])");
    Run("GuiControl([Amount], GuiRun([Update]))");
    EXPECT_EQ(Run("GuiStore([who])").Text, "Orders;Amount;");
    EXPECT_EQ(Run("GuiError").Number, 0);
}

TEST_F(GuiScriptTest, StoredItemsAreLocalNamesOfEventCode) {
    CreateOrders();
    Run("GuiStore([total], 21)");
    Run("GuiControl([Ok], GuiEvent([Click], [GuiStack(0, total * 2, 1)]))");
    Run("GuiControl([Ok])");
    EXPECT_EQ(Run("GuiStack(0, Do(GuiRun([Click]), GuiStack))").Number, 42);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(GuiScriptTest, PrivateCopiesOutliveTheirClass) {
    CreateOrders();
    TInstance& instance = *inspector->Current();
    TFormInfo* formClass = inspector->FindFormClass("Orders");
    ASSERT_TRUE(instance.UnshareDefinition());
    EXPECT_NE(instance.Definition, formClass);
    EXPECT_EQ(instance.FormClass(), formClass);
    EXPECT_FALSE(instance.UnshareDefinition());          // already its own
    EXPECT_EQ(Run("GuiUnregister([Orders])").Number, 1); // frees the class: no instance uses it
    EXPECT_EQ(instance.FormClass(), instance.Definition);
    EXPECT_EQ(Run("GuiHide").Number, instance.Handle);
    EXPECT_EQ(Run("GuiControl([Amount], GuiGet([Text]))").Text, "12");
}

TEST_F(GuiScriptTest, LoadingClassesThatClash) {
    std::ofstream(sandbox->PathOf("two.gui"), std::ios::binary)
        << "GUILibrary(KQControl(EditForm: Name = str('Orders'), Caption = str(''), ShowHint = False, "
           "Visible = False), KQControl(EditForm: Name = str('Extra'), Caption = str(''), ShowHint = False, "
           "Visible = False))";
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("orders.gui") + ")").Number, 1);
    EXPECT_EQ(Run("GuiRegister(" + sandbox->Q("two.gui") + ", 1)").Number, 1);
    EXPECT_EQ(Run("GuiRegistry").Number, 2);
    EXPECT_EQ(Run("GuiRegistry(1)").Text, "Orders");
    EXPECT_EQ(Run("GuiRegister(" + sandbox->Q("two.gui") + ", 2)").Number, 3);
    EXPECT_EQ(Run("GuiRegistry(4)").Text, "Extra2");
    // A second library of the same name is refused.
    std::ofstream(sandbox->PathOf("named.gui"), std::ios::binary)
        << "GUILibrary('Tools', KQControl(EditForm: Name = str('T'), Caption = str(''), ShowHint = False, "
           "Visible = False))";
    EXPECT_EQ(Run("GuiRegister(" + sandbox->Q("named.gui") + ", 2)").Number, 5);
    EXPECT_EQ(Run("GuiRegister(" + sandbox->Q("named.gui") + ", 2)").Number, 0);
    EXPECT_EQ(Run("GuiRegistry").Number, 5);
    // Unregistering a library's last member frees the library; then the name is free again.
    EXPECT_EQ(Run("GuiUnregister([T])").Number, 1);
    EXPECT_EQ(Run("GuiRegister(" + sandbox->Q("named.gui") + ", 2)").Number, 5);
}

} // namespace
} // namespace kq::gui

namespace kq::gui {
namespace {

// Without arguments GuiEdit opens the designer of the current instance's form class, also when the
// instance holds a copy of it.
TEST_F(GuiScriptTest, EditWithoutArgumentsTakesTheCurrentInstancesClass) {
    std::vector<std::string> opened;
    inspector->OpenDesigner = [&opened](TFormInfo& form) {
        opened.push_back(form.Name);
        return true;
    };
    CreateOrders("A");
    ASSERT_NE(Run("GuiAdd([Button], [Extra])").Number, 0); // the instance now holds a copy of the class
    ASSERT_NE(inspector->Current()->Definition, inspector->FindFormClass("Orders"));
    EXPECT_EQ(Run("GuiEdit").Number, 1);
    EXPECT_EQ(Run("GuiEdit([Orders])").Number, 1);
    EXPECT_EQ(opened, (std::vector<std::string>{"Orders", "Orders"}));
    EXPECT_EQ(Run("GuiRegistry").Number, 1); // no new class
    inspector->OpenDesigner = nullptr;
}

// The password runs after the class was looked up: a class it unregistered is opened no more.
TEST_F(GuiScriptTest, APasswordThatUnregistersTheClassOpensNothing) {
    int asked = 0;
    inspector->OpenDesigner = [&asked](TFormInfo&) {
        ++asked;
        return false; // as for a class locked with a password
    };
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("orders.gui") + ")").Number, 1);
    EXPECT_EQ(Run("GuiEdit([Orders], Do(GuiUnregister([Orders]), [secret]))").Number, 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(Run("GuiError").Number, 0);
    inspector->OpenDesigner = nullptr;
}

// A stored value that its setter refuses leaves the property as created; the instance is made.
TEST_F(GuiScriptTest, AVertexOutOfRangeInAFileLeavesTheDefault) {
    std::ofstream(sandbox->PathOf("far.gui"), std::ios::binary)
        << "KQControl(EditForm: Name = str('Far'), Caption = str(''), ShowHint = False, Visible = False, "
           "Controls(KQControl(Visualization3D: Name = str('V'), Left = 0, Top = 0, "
           "CameraPosition = str('1'#1'1e39'#1'0'))))";
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("far.gui") + ")").Text, "Far");
    Run("GuiError(0)");
    EXPECT_NE(Run("GuiCreate([Far], [f])").Number, 0);
    EXPECT_EQ(Run("GuiError").Number, 0);
    const std::string position = Run("GuiControl([V], GuiGet([CameraPosition]))").Text;
    EXPECT_EQ(position.find("1e39"), std::string::npos) << position;
}

// A file of an unknown binary format shows the reader's message, then the one of every failed load
// in an error box: the line where reading stopped, the file, and the property where one is wrong.
TEST_F(GuiScriptTest, FailedLoadsShowTheirMessages) {
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("orders.gui") + ")").Number, 1);
    std::string unknown = WriteFormBinary(*inspector->FindFormClass("Orders"));
    unknown[29] = '\x01';
    const std::string form = "KQControl(EditForm:\r\n  Name = str('F'), Caption = str(''), Visible = False,\r\n";
    auto line = [](int n) { return "\r(" + GetLangText(6760) + " " + std::to_string(n) + ")"; };
    const struct {
        const char* File;
        std::string Content;
        std::vector<std::string> Informations;
        std::string Error; // before the file's name; none when empty
        std::string Reason;
    } cases[] = {
        {"unknown.gui", unknown, {GetLangText(6753)}, GetLangText(6759), ""},
        {"broken.gui", "KQControl(EditForm:\r\n  Name = ", {}, GetLangText(6759) + "\r(" + GetLangText(6760) + " 1)",
         ""},
        {"empty.gui", "", {}, "", ""},
        {"without.gui", form + "  ShowHint = False, Controls(\r\n  KQControl(Button: Name = str('B'), Top = 0, Caption = str(''))))",
         {}, GetLangText(6759) + line(3), "\r" + GetLangText(6774) + " Left"},
        {"unknownproperty.gui", form + "  ShowHint = False, Colour = 5)", {}, GetLangText(6759) + line(2),
         "\r" + GetLangText(6775) + " Colour"},
        {"withoutform.gui", form + "  Width = 200)", {}, GetLangText(6759) + line(2),
         "\r" + GetLangText(6774) + " ShowHint"},
    };
    for (const auto& c : cases) {
        std::ofstream(sandbox->PathOf(c.File), std::ios::binary) << c.Content;
        auto answering = std::make_unique<AnsweringEnvironment>();
        AnsweringEnvironment& env = *answering;
        auto previous = InstallEnvironmentServices(std::move(answering));
        EXPECT_EQ(inspector->LoadDefinitionFile(sandbox->PathOf(c.File), kClashRename), 0) << c.File;
        EXPECT_EQ(env.Informations, c.Informations) << c.File;
        const std::vector<std::string> errors =
            c.Error.empty() ? std::vector<std::string>{}
                            : std::vector<std::string>{c.Error + "\r" + GetLangText(6773) + " " + sandbox->PathOf(c.File) + c.Reason};
        EXPECT_EQ(env.Errors, errors) << c.File;
        InstallEnvironmentServices(std::move(previous));
    }
}

TEST_F(GuiScriptTest, DestroyCodeThatDestroysAgainIsHarmless) {
    CreateOrders();
    Run("GuiEvent([Destroy], [Do(GuiStack(0, 7, 1), GuiDestroy, GuiDestroyAll)])");
    EXPECT_EQ(Run("GuiStack(0, Do(GuiDestroy, GuiStack))").Number, 7); // the Destroy code ran
    EXPECT_EQ(Run("GuiInstances").Number, 0);
}

TEST_F(GuiScriptTest, ObjectReferencesNameControlsOfTheirClass) {
    std::ofstream(sandbox->PathOf("sample.gui"), std::ios::binary) << kSampleForm;
    ASSERT_EQ(Run("GuiRegister(" + sandbox->Q("sample.gui") + ")").Number, 1);
    Run("GuiCreate([Form1], [s])");
    Run("GuiControl([Hint])");
    const struct {
        const char* Call;
        long double Number;
        const char* Text;
        int Errors;
    } cases[] = {
        {"GuiGet([FocusControl])", 3, "Amount", 0},
        {"GuiSet([FocusControl], [Tick])", 0, "", 1}, // a timer is no window control
        {"GuiGet([FocusControl])", 3, "Amount", 0},   // unchanged
        {"GuiSet([FocusControl], [Ok])", 1, "", 0},
        {"GuiGet([FocusControl])", 2, "Ok", 0},
        {"GuiSet([FocusControl], 4)", 1, "", 0},
        {"GuiGet([FocusControl])", 4, "Box", 0},
        {"GuiSet([FocusControl], 0)", 0, "", 1}, // the form is no window control it could focus
        {"GuiGet([FocusControl])", 4, "Box", 0},
        {"GuiSet([FocusControl=str('')])", 0, "", 0},
        {"GuiGet([FocusControl])", -1, "", 0}, // refers to nothing
        {"GuiSet([FocusControl], 99)", 0, "", 1},
        // A control that cannot take the focus, hidden or disabled, is refused.
        {"GuiControl([Amount], GuiSet([Visible], [False]))", 1, "", 0},
        {"GuiSet([FocusControl], [Amount])", 0, "", 1},
        {"GuiControl([Ok], GuiSet([Enabled], [False]))", 1, "", 0},
        {"GuiSet([FocusControl], 2)", 0, "", 1},
        {"GuiSet([FocusControl=str('Ok')])", 1, "", 0},
        {"GuiGet([FocusControl])", -1, "", 0},
    };
    for (const auto& c : cases) {
        Run("GuiError(0)");
        const auto result = Run(c.Call);
        EXPECT_EQ(result.Number, c.Number) << c.Call;
        EXPECT_EQ(result.Text, c.Text) << c.Call;
        EXPECT_EQ(Run("GuiError").Number, c.Errors) << c.Call;
    }
}

TEST_F(GuiScriptTest, ArgumentsThatDestroyTheInstanceAreSafe) {
    const char* calls[] = {
        "GuiSet([Caption], GuiDestroy)",
        "GuiStore([x], GuiDestroy)",
        "GuiStore([x], 0, [1], GuiDestroy)",
        "GuiGet(Do(GuiDestroy, [Caption]))",
        "GuiControl([Ok], GuiSet([Caption], GuiDestroyAll))",
        "GuiRun([Click], GuiDestroy)",
        "GuiSelect([main], Do(GuiDestroy, 1))",
        "GuiShow([main], GuiDestroy)",
        "GuiCreate([Orders], [x], 0, 0, 0, GuiDestroyAll)",
        "GuiInstance([main], GuiDestroy)",
        "GuiOwner(GuiDestroy)",
        "GuiEvent(Do(GuiDestroy, [Click]), [1])",
        "GuiControl([Ok], GuiEvent([Click], GuiDestroy))",
        "GuiCreate([Orders], [y], 0, 0, Do(GuiUnregister([Orders], 2), 0))",
        "GuiShow(0, [Orders], Do(GuiUnregister([Orders], 2), [z]))",
        "GuiUnregister([Orders], Do(GuiUnregister([Orders], 2), 2))",
    };
    for (const char* call : calls) {
        Run("GuiRegister(" + sandbox->Q("orders.gui") + ", 1)");
        Run("GuiCreate([Orders], [main])");
        Run(call);
        EXPECT_EQ(Run("GuiInstances").Number, 0) << call;
    }
}

// An argument that removes controls leaves the function working on the control that was current
// when it was called, under its new number; one that removes that control makes the call fail.
TEST_F(GuiScriptTest, ArgumentsThatRemoveControls) {
    const struct {
        const char* Call; // with Amount (control 3, after Tick and Ok) current
        long double Number;
        const char* Text;
        int Errors;
        const char* Check; // then, with Amount current; its text
        const char* Checked;
    } cases[] = {
        {"GuiGet(Do(GuiDelete(1), [Text]))", 0, "12", 0, "GuiControl", "Amount"},
        {"GuiSet([Text], Do(GuiDelete(1), [x]))", 1, "", 0, "GuiGet([Text])", "x"},
        {"GuiEvent(Do(GuiDelete(1), [Change]), [x])", 0, "", 0, "GuiEvent([Change])", "x"},
        {"GuiEvent([Change], Do(GuiDelete(1), [y]))", 0, "", 0, "GuiEvent([Change])", "y"},
        {"GuiGet(Do(GuiDelete, [Text]))", 0, "", 1, "GuiInstance", "main"},
        {"GuiSet([Text], Do(GuiDelete, [x]))", 0, "", 1, "GuiInstance", "main"},
        {"GuiControl(0, GuiGet([Controls], Do(GuiDelete(1), 1)))", 1, "Ok", 0, "GuiControl", "Amount"},
    };
    for (const auto& c : cases) {
        Run("GuiRegister(" + sandbox->Q("orders.gui") + ", 1)");
        Run("GuiCreate([Orders], [main])");
        Run("GuiControl([Amount])");
        Run("GuiError(0)");
        const auto result = Run(c.Call);
        EXPECT_EQ(result.Number, c.Number) << c.Call;
        EXPECT_EQ(result.Text, c.Text) << c.Call;
        EXPECT_EQ(Run("GuiError").Number, c.Errors) << c.Call;
        if (c.Errors == 0) Run("GuiControl([Amount])");
        EXPECT_EQ(Run(c.Check).Text, c.Checked) << c.Call;
        Run("GuiDestroyAll");
    }
}

TEST_F(GuiScriptTest, DestroyCodeLinksNothingThatOutlivesIt) {
    CreateOrders("a");
    Run("GuiCreate([Orders], [b])");
    Run("GuiInstance([a], GuiEvent([Destroy], [Do(GuiInstance([b], GuiOwner([a])), GuiShow(0, [Orders], "
        "[c]))]))");
    Run("GuiDestroy([a])");
    EXPECT_EQ(Run("GuiInstance([b], GuiOwner)").Number, 0);
    EXPECT_EQ(Run("GuiInstance([c], GuiOwner)").Number, 0);
    Run("GuiDestroyAll");
    EXPECT_EQ(Run("GuiInstances").Number, 0);
}

TEST_F(GuiScriptTest, EventFramesCarryParameters) {
    CreateOrders();
    TInstance& instance = *inspector->Current();
    TOnEventInfo& binding = *instance.AddBinding(3, "", kEventKeyDown, nullptr);
    ASSERT_TRUE(inspector->BeginEvent(binding, instance, 3));
    EXPECT_FALSE(inspector->BeginEvent(binding, instance, 3)); // a running binding does not run again
    EXPECT_EQ(instance.BusyCount, 1);
    EXPECT_TRUE(inspector->SetEventParameter(4, 1));
    EXPECT_FALSE(inspector->SetEventParameter(5, 1)); // KeyDown has four
    const struct {
        int N;
        std::int32_t Value;
    } reads[] = {{0, 3}, {1, 0}, {4, 1}, {5, 0}, {-1, 0}};
    for (const auto& c : reads)
        EXPECT_EQ(inspector->EventParameter(c.N), c.Value) << c.N;
    inspector->EndEvent();
    EXPECT_EQ(instance.BusyCount, 0);
    EXPECT_EQ(inspector->EventParameter(0), 0);
    EXPECT_FALSE(inspector->SetEventParameter(1, 1));
}

} // namespace
} // namespace kq::gui

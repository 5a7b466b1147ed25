/*
 * Drives the edit dialog from scripts through the headless GUI builder. A script registers fields
 * with a read code and a write code, and Edit runs the Ef calls to build rows; the Answer function
 * then plays the modeller, changes the rows and returns true for OK. Applying checks the rows and,
 * when they pass, runs the write codes with the value in place of the &, so the tests read script
 * variables to see what arrived. Some tests leave the window open and call ApplyRows themselves to
 * compare closing with Apply.
 */
#include "builtins/edit_dialog.h"
#include "builtins/triggers.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/base/number_text.h"
#include "kernel/models/model_writer.h"
#include "kernel/services/edit_dialog_rows.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/headless_guibuilder_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/atoms/atom_handles.h"
#include "tests/builtins/atom_script_fixture.h"
#include "tests/kernel/script/scripted_debugger.h"

namespace kq {
namespace {

// The types whose write code receives a number.
bool IsNumber(int type) {
    return type == kFieldCheckBox || type == kFieldScrollBar || type == kFieldListBox || type == kFieldValue ||
           type == kFieldIcon || type == kFieldColor;
}

// One field of each type: how it is registered, what the modeller enters and what its write code
// must receive. Write codes store the value into the variable v<type>.
struct TFieldCase {
    int Type;
    std::string FieldCall;
    long double Entered = 0;
    std::string EnteredText;
    std::string Expected; // the variable's text, or its number in shortest form
};

// Entry i has type i + 1, so kOneOfEachType[1] is the text field f2 used by later tests. A list
// box hands over the position counted from 1, so green gives 2. Two decimals turn 3.256 into 3.26.
// Memo and syntax rows end each line with \r in place of \r\n, while a text field keeps \r\n. The
// button and the label run no write code, which leaves their variables at unset.
const std::vector<TFieldCase> kOneOfEachType = {
    {1, "FieldCheckBox", 1, "", "1"},
    {2, "FieldText(0, 50)", 0, "a]b[c\r\nd", "a]b[c\r\nd"},
    {3, "FieldScrollBar(0, 100)", 42, "", "42"},
    {4, "FieldListBox(3, [red/green/blue])", 0, "green", "2"},
    {5, "FieldMemo", 0, "x]\r\ny[", "x]\ry[\r"},
    {6, "FieldValue(0, 10, 2)", 0, "3.256", "3.26"},
    {7, "FieldIcon", 5, "", "5"},
    {8, "FieldSyntax(1)", 0, "Sqrt([4])", "Sqrt([4])\r"},
    {9, "FieldButton", 0, "pressed", "unset"},
    {10, "FieldListBoxEdit(2, [one/two])", 0, "free]text[", "free]text["},
    {11, "FieldListBoxSyntax(2, [1/2])", 0, "2 * 3", "2 * 3"},
    {12, "FieldSmartList(2, [a/b])", 0, "Abs(-4)", "Abs(-4)"},
    {13, "FieldColor", 255, "", "255"},
    {14, "FieldLabel", 0, "shown", "unset"},
    {15, "FieldScript(0, 100)", 0, "50", "50"},
    {16, "FieldPassword(0, 20)", 0, "p]w[d", "p]w[d"},
};

class EditDialogTest : public AtomScriptTest {
protected:
    void SetUp() override {
        AtomScriptTest::SetUp();
        previous_ = InstallGuiBuilderServices(std::make_unique<HeadlessGuiBuilderServices>());
        // Edit shows nothing without an atom, so one is set before each test.
        Sim->Handler.LastAtom = Model;
    }
    void TearDown() override {
        InstallGuiBuilderServices(std::move(previous_));
        AtomScriptTest::TearDown();
    }

    HeadlessEditDialog& Dialog() { return static_cast<HeadlessGuiBuilderServices&>(GuiBuilder()).Edit(); }

    // Registers field f<type> for each case, writing into the text variable v<type>.
    void RegisterCases(const std::vector<TFieldCase>& cases) {
        // The variables start at -1 or "unset", which no case expects from a write code that ran,
        // so an untouched variable shows that nothing was applied.
        for (const TFieldCase& c : cases) {
            const std::string n = std::to_string(c.Type);
            Run(IsNumber(c.Type) ? "Dim([v" + n + "], 0, -1)" : "Dim([v" + n + "], 1, [unset])");
            Run("RegisterEditField([f" + n + "], [Field " + n + "], [0], [v" + n + " := &], " + c.FieldCall + ")");
        }
    }

    // Opens the dialog with one row per case; the modeller enters the cases' values and presses OK.
    void AnswerWith(const std::vector<TFieldCase>& cases) {
        // The function refers to the caller's cases and stays set in the dialog, so it must not
        // run again once that list is gone. Row i takes the values of case i, so Edit has to build
        // a row for each case in the same order.
        Dialog().Answer = [&cases](std::vector<TEditFieldEntry>& rows) {
            for (std::size_t i = 0; i < rows.size(); ++i) {
                rows[i].Value = static_cast<double>(cases[i].Entered);
                rows[i].ValueText = cases[i].EnteredText;
            }
            return true;
        };
        std::string rows;
        for (const TFieldCase& c : cases) rows += (rows.empty() ? "Ef([f" : ", Ef([f") + std::to_string(c.Type) + "])";
        Run("Edit(" + rows + ")");
    }

    std::string Variable(int type) { return Run("v" + std::to_string(type)).Text; }

private:
    std::unique_ptr<GuiBuilderServices> previous_;
};

TEST_F(EditDialogTest, EveryFieldTypeHandsItsEnteredValueToTheWriteCodeUnchanged) {
    RegisterCases(kOneOfEachType);
    AnswerWith(kOneOfEachType);
    EXPECT_EQ(Dialog().Refusal, "");
    for (const TFieldCase& c : kOneOfEachType) {
        const TScriptResult written = Run("v" + std::to_string(c.Type));
        const std::string shown = IsNumber(c.Type) ? FormatShortest(written.Number) : written.Text;
        EXPECT_EQ(shown, c.Expected) << c.FieldCall;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(EditDialogTest, TypedCodeNeverRunsFromATextField) {
    // Pasted between brackets into the write code, the first text would end the constant and run
    // Dim. The variable hacked would then exist, so its absence at the end shows that the text
    // stayed a value.
    const std::vector<TFieldCase> cases = {
        {2, "FieldText(0, 80)", 0, "]), Dim([hacked], 0, 1), Cat([", "]), Dim([hacked], 0, 1), Cat(["},
        {5, "FieldMemo", 0, "Dim([hacked], 0, 1)", "Dim([hacked], 0, 1)\r"},
    };
    RegisterCases(cases);
    AnswerWith(cases);
    EXPECT_EQ(Variable(2), cases[0].Expected);
    EXPECT_EQ(Variable(5), cases[1].Expected);
    EXPECT_EQ(Run("VariableExists([hacked])").Number, 0);
}

TEST_F(EditDialogTest, AValueThatFailsItsCheckAppliesNothing) {
    // Each value breaks one rule: 7 characters where 4 are allowed, an entry that is not in the
    // list, 11 above 10, code that does not compile, a script whose result 20 is above 10, and an
    // empty password where 1 character is the least.
    const std::vector<TFieldCase> cases = {
        {2, "FieldText(2, 4)", 0, "toolong", ""},
        {4, "FieldListBox(2, [a/b])", 0, "c", ""},
        {6, "FieldValue(0, 10, 0)", 0, "11", ""},
        {8, "FieldSyntax(0)", 0, "Sqrt((", ""},
        {15, "FieldScript(0, 10)", 0, "20", ""},
        {16, "FieldPassword(1, 3)", 0, "", ""},
    };
    for (const TFieldCase& c : cases) {
        const std::vector<TFieldCase> one = {c};
        RegisterCases(one);
        AnswerWith(one);
        EXPECT_FALSE(Dialog().Refusal.empty()) << c.FieldCall;
        const TScriptResult kept = Run("v" + std::to_string(c.Type));
        EXPECT_TRUE(IsNumber(c.Type) ? kept.Number == -1 : kept.Text == "unset") << c.FieldCall;
    }
}

TEST_F(EditDialogTest, WriteCodePutsTheValueAtEveryAmpersand) {
    Run("Dim([both], 1, [])");
    // Outside brackets the & becomes the value itself, x&y; inside [<&>] it becomes the value with
    // brackets round it, <[x&y]>. The & within the value is not replaced in turn.
    Run("RegisterEditField([f], [F], [0], [both := Concat(&, [-], [<&>])], FieldText(0, 10))");
    Dialog().Answer = [](std::vector<TEditFieldEntry>& rows) {
        rows[0].ValueText = "x&y";
        return true;
    };
    Run("Edit(Ef([f]))");
    EXPECT_EQ(Run("both").Text, "x&y-<[x&y]>");
}

// The write code reads as if each "&" were replaced by the value's text (a number with the row's
// decimals, a text in brackets where its type writes them), yet no text a modeller enters runs.
TEST_F(EditDialogTest, TheValueStandsWhereTheAmpersandStands) {
    // 12.5 with two decimals stands as 12.50 in a text and doubles to 25.00. -3 in 5 - & gives
    // 8.0, so the sign does not run into the minus before it. A list box counts from 1, so c times
    // 10 gives 30. Inside a text, text rows get brackets and memo rows do not. Brackets in the
    // value need no match: a[&]b with ]]] gives a[, then []]]], then ]b.
    const struct {
        std::string FieldCall;
        long double Entered;
        std::string EnteredText;
        std::string WriteCode;
        std::string Expected;
    } cases[] = {
        {"FieldValue(0, 100, 2)", 0, "12.5", "out := String(& * 2, 0, 2)", "25.00"},
        {"FieldValue(0, 100, 2)", 0, "12.5", "out := String(& + 1, 0, 2)", "13.50"},
        {"FieldValue(-10, 10, 1)", 0, "-3", "out := String(5 - &, 0, 1)", "8.0"},
        {"FieldValue(0, 100, 2)", 0, "12.5", "out := [value &]", "value 12.50"},
        {"FieldCheckBox", 1, "", "out := String(& + 1, 0, 0)", "2"},
        {"FieldListBox(3, [a/b/c])", 0, "c", "out := String(& * 10, 0, 0)", "30"},
        {"FieldText(0, 50)", 0, "xyz", "out := [in text: &]", "in text: [xyz]"},
        {"FieldText(0, 50)", 0, "xyz", "out := Concat(&, [!])", "xyz!"},
        {"FieldMemo", 0, "xyz", "out := [in text: &]", "in text: xyz\r"},
        {"FieldSyntax(0)", 0, "Abs(1)", "out := [<&>]", "<[Abs(1)\r]>"},
        {"FieldText(0, 50)", 0, "] ; Dim([hacked], 0, 1); [", "out := &", "] ; Dim([hacked], 0, 1); ["},
        {"FieldText(0, 50)", 0, "] ; Dim([hacked], 0, 1); [", "out := [in: &]", "in: [] ; Dim([hacked], 0, 1); []"},
        {"FieldText(0, 50)", 0, "1); Dim([hacked], 0, 1); Cat(", "out := Concat(&, [])", "1); Dim([hacked], 0, 1); Cat("},
        {"FieldText(0, 50)", 0, "]]]", "out := [a[&]b]", "a[[]]]]]b"},
        {"FieldText(0, 50)", 0, "[[[", "out := [&]", "[[[[]"},
        {"FieldPassword(0, 50)", 0, "]); Dim([hacked], 0, 1); ([", "out := &", "]); Dim([hacked], 0, 1); (["},
        {"FieldScript(0, 100)", 0, "Abs(1)", "out := [run: &]", "run: [Abs(1)]"},
    };
    for (const auto& c : cases) {
        Run("Dim([out], 1, [unset])");
        Run("RegisterEditField([f], [F], [0], " + ScriptTextConstant(c.WriteCode) + ", " + c.FieldCall + ")");
        Dialog().Answer = [&c](std::vector<TEditFieldEntry>& rows) {
            rows[0].Value = static_cast<double>(c.Entered);
            rows[0].ValueText = c.EnteredText;
            return true;
        };
        Run("Edit(Ef([f]))");
        EXPECT_EQ(Dialog().Refusal, "") << c.WriteCode;
        EXPECT_EQ(Run("out").Text, c.Expected) << c.FieldCall << " " << c.WriteCode;
        EXPECT_EQ(Run("VariableExists([hacked])").Number, 0) << c.EnteredText;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(EditDialogTest, CancelOrNoDisplayAppliesNothing) {
    RegisterCases({kOneOfEachType[1]});
    Run("Edit(Ef([f2]))"); // no one at the dialog: its default
    EXPECT_EQ(Variable(2), "unset");
    // The text is typed, but false stands for Cancel, so the write code does not run.
    Dialog().Answer = [](std::vector<TEditFieldEntry>& rows) {
        rows[0].ValueText = "typed";
        return false;
    };
    Run("Edit(Ef([f2]))");
    EXPECT_EQ(Variable(2), "unset");
}

TEST_F(EditDialogTest, EditWithoutAnAtomShowsNothing) {
    RegisterCases({kOneOfEachType[1]});
    Sim->Handler.LastAtom = nullptr;
    Run("Edit(Ef([f2]))");
    EXPECT_TRUE(Dialog().Fields.empty());
}

TEST_F(EditDialogTest, EfTakesDefaultsClampsDecimalsAndReportsUnknownNames) {
    Run("RegisterEditField([speed], [Speed], [7], [0], FieldValue(1, 9, 3), [the hint])");
    // Cancelling is enough here: the rows stay in Dialog().Fields after the dialog ends, and only
    // they are examined.
    Dialog().Answer = [](std::vector<TEditFieldEntry>&) { return false; };
    // The first row takes caption, bounds and decimals from the definition; [SPEED] finds the same
    // one whatever its case and overrides them, with 25 decimals held at 10. The unknown nofield
    // adds no row, so two remain of three and one error is reported.
    Run("Edit(Ef([speed]), Ef([nofield]), Ef([SPEED], 4, [ctx], [Own], [], 2, 5, 25))");
    ASSERT_EQ(Dialog().Fields.size(), 2u);
    const TEditFieldEntry& first = Dialog().Fields[0];
    EXPECT_EQ(first.Caption, "Speed");
    EXPECT_EQ(first.Hint, "the hint");
    EXPECT_EQ(first.Minimum, 1);
    EXPECT_EQ(first.Maximum, 9);
    EXPECT_EQ(first.Decimals, 3);
    EXPECT_EQ(first.Value, 7);
    const TEditFieldEntry& second = Dialog().Fields[1];
    EXPECT_EQ(second.Caption, "Own");
    EXPECT_EQ(second.Minimum, 2);
    EXPECT_EQ(second.Maximum, 5);
    EXPECT_EQ(second.Decimals, 10);
    EXPECT_EQ(second.ContextInteger, 4);
    EXPECT_EQ(second.ContextText, "ctx");
    const std::vector<std::string> reported = TakeErrors();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_NE(reported[0].find("EditField \"nofield\" not found"), std::string::npos);
}

// The context goes to the read code; the row's caption and bounds show what the read code left.
TEST_F(EditDialogTest, EfEvaluatesItsRowSettingsAfterTheReadCode) {
    Run("Dim([n], 0, 1)");
    Run("RegisterEditField([f], [F], [Do(n := n * 10, CurField)], [0], FieldValue(0, 1, 0))");
    Dialog().Answer = [](std::vector<TEditFieldEntry>&) { return false; };
    // n is 1 when the context n + 1 is taken, giving 2. The read code then makes n 10 and returns
    // CurField, the 2. Caption, minimum and maximum come afterwards as 10, 10 and 20; evaluated
    // too early they would be 1, 1 and 2.
    Run("Edit(Ef([f], n + 1, [], String(n, 0, 0), [], n, n * 2))");
    ASSERT_EQ(Dialog().Fields.size(), 1u);
    const TEditFieldEntry& row = Dialog().Fields[0];
    EXPECT_EQ(row.Value, 2) << "the context integer is evaluated before the read code";
    EXPECT_EQ(row.Caption, "10");
    EXPECT_EQ(row.Minimum, 10);
    EXPECT_EQ(row.Maximum, 20);
}

TEST_F(EditDialogTest, ARowNotesWhetherItsReadCodeFoundInheritedTriggerCode) {
    Run("RegisterEditField([code], [Code], [0], [0], FieldSyntax(1))");
    Dialog().Answer = [](std::vector<TEditFieldEntry>&) { return false; };
    for (const bool inherited : {true, false}) {
        gTriggerLookup.Found = inherited;
        Run("Edit(Ef([code]))");
        ASSERT_EQ(Dialog().Fields.size(), 1u);
        EXPECT_EQ(Dialog().Fields[0].Inherited, inherited);
    }
}

TEST_F(EditDialogTest, WizardPagesStartAtTheNextRowAndTheFinishCodeRunsLast) {
    RegisterCases({kOneOfEachType[1]});
    Run("Dim([order], 1, [])");
    Run("RegisterEditField([w], [W], [0], [order := Concat(order, &)], FieldText(0, 9))");
    Dialog().Answer = [](std::vector<TEditFieldEntry>& rows) {
        for (TEditFieldEntry& row : rows) row.ValueText = "r";
        return true;
    };
    // Each page keeps the number, counted from 1, of the row that follows it: one Ef before the
    // first page gives 2, two before the second give 3. Four rows append r each, and the finish
    // code then appends f&, its & left alone.
    Run("Edit(Ef([w]), WizardPage([One], [first], []), Ef([w]), WizardPage([Two]), Ef([w]), Ef([w]),"
        " WizardFinish([order := Concat(order, [f&])]))");
    ASSERT_EQ(Dialog().WizardPages.size(), 2u);
    EXPECT_EQ(Dialog().WizardPages[0].FirstField, 2);
    EXPECT_EQ(Dialog().WizardPages[1].FirstField, 3);
    EXPECT_EQ(Run("order").Text, "rrrrf&") << "the finish code runs as written";
}

TEST_F(EditDialogTest, TheDialogHoldsAtMost250RowsAndPages) {
    Run("RegisterEditField([f], [F], [0], [0], FieldText(0, 9))");
    Dialog().Answer = [](std::vector<TEditFieldEntry>&) { return false; };
    // 251 rounds each try to add a row and a page; the last of both is dropped.
    Run("Edit(Repeat(251, Do(Ef([f]), WizardPage([p]))))");
    EXPECT_EQ(Dialog().Fields.size(), 250u);
    EXPECT_EQ(Dialog().WizardPages.size(), 250u);
}

TEST_F(EditDialogTest, RegisteringKeepsOneDefinitionPerNameAndThePendingType) {
    // Registering returns 1 for a new name and 0 when it replaces one. A type of 0 keeps the type
    // that the FieldValue call left pending, so b and the second a are value fields too. The
    // replaced definition stays in first place.
    EXPECT_EQ(Run("RegisterEditField([a], [A1], [r], [w], FieldValue(0, 100, 2))").Number, 1);
    EXPECT_EQ(Run("RegisterEditField([b], [B], [r], [w], 0)").Number, 1);
    EXPECT_EQ(Run("RegisterEditField([a], [A2], [r], [w], 0)").Number, 0);
    const std::vector<TEfi>& definitions = GuiBuilder().Fields().Definitions();
    ASSERT_EQ(definitions.size(), 2u);
    EXPECT_EQ(definitions[0].Caption, "A2");
    EXPECT_EQ(definitions[0].Type, kFieldValue);
    EXPECT_EQ(definitions[1].Type, kFieldValue);
    EXPECT_EQ(Run("EditFieldExists([A])").Number, 1);
    Run("UnregisterEditFields");
    EXPECT_EQ(Run("EditFieldExists([a])").Number, 0);
}

TEST_F(EditDialogTest, ListEditFieldsWritesOneLinePerDefinition) {
    std::vector<std::string> lines;
    auto previous = SetTraceSink([&lines](const std::string& text, bool) { lines.push_back(text); });
    Run("RegisterEditField([a], [A], [r], [], FieldValue(0.5, 100, 2), [], [range])");
    Run("ListEditFields");
    SetTraceSink(previous);
    // Name, caption, the last parameter, read code, minimum, maximum, type and decimals. 100 comes
    // out as 1E02, as in the two-digit format, and 6 is the type of a value field.
    EXPECT_EQ(lines, std::vector<std::string>({"a,A,range,r,0.5,1E02,6,2"}));
}

// The model tree window with an atom selected; it counts its refreshes.
class TRecordingTree : public AtomEditor {
public:
    std::int32_t SelectedAtom() const override { return Selected; }
    bool SelectAtomNode(TAtom*) override { return false; }
    int AddTreeIcon(const std::string&) override { return -1; }
    void ShowTree(const std::string&, const std::string&, TAtom*, bool, bool, bool) override {}
    void RebuildTree(const std::string&, TAtom*) override {}
    void SelectFont() override {}
    void RefreshTree() override { ++Refreshes; }
    std::int32_t Selected = 0;
    int Refreshes = 0;
};

class TTreeEnvironment : public HeadlessEnvironmentServices {
public:
    AtomEditor& ModelTree() override { return Tree; }
    TRecordingTree Tree;
};

// The model tree is rebuilt when c, after the write codes, is the atom it shows: on closing the c
// put back as it was before them, on Apply the c they left (the dialog's atom). A refused value
// keeps the dialog open, and Apply still rebuilds the tree that shows c.
TEST_F(EditDialogTest, ApplyingRebuildsTheModelTreeWhenItShowsTheAtomC) {
    auto environment = std::make_unique<TTreeEnvironment>();
    TRecordingTree& tree = environment->Tree;
    auto previous = InstallEnvironmentServices(std::move(environment));
    TAtom* other = Make(Sim->Handler.MainRoot, "Other");
    RegisterCases({kOneOfEachType[1]});
    // An empty ShowWindow lets Edit return with the rows built and the dialog still open, so that
    // ApplyRows can be called directly.
    Dialog().ShowWindow = [](HeadlessEditDialog&) {};
    Run("Edit(Ef([f2]))"); // the dialog's atom: a, the model
    // If the handle equalled the ID, the case that selects a handle could not be told from the one
    // that selects the ID.
    ASSERT_NE(static_cast<std::int32_t>(AtomHandle(Model)), Model->ID);
    // One character more than FieldText(0, 50) takes, so applying is refused.
    const std::string tooLong(51, 'x');
    const struct {
        TEditApply How;
        TAtom* CurrentBefore;
        std::int32_t Selected;
        std::string Entered;
        int Refreshes;
    } cases[] = {
        {TEditApply::Close, Model, Model->ID, "v", 1},
        {TEditApply::Close, other, Model->ID, "v", 0}, // the dialog's atom is shown, c is another
        {TEditApply::Close, other, other->ID, "v", 1},
        {TEditApply::Close, nullptr, Model->ID, "v", 0},
        {TEditApply::Close, Model, static_cast<std::int32_t>(AtomHandle(Model)), "v", 0}, // a handle
        {TEditApply::Close, Model, Model->ID, tooLong, 0},
        {TEditApply::Keep, other, Model->ID, "v", 1},
        {TEditApply::Keep, other, other->ID, "v", 0},
        {TEditApply::Keep, other, other->ID, tooLong, 1},
    };
    for (const auto& c : cases) {
        // Set for each case because applying with Keep leaves c on the dialog's atom.
        Sim->Handler.CurrentAtom = c.CurrentBefore;
        tree.Selected = c.Selected;
        tree.Refreshes = 0;
        std::vector<TEditFieldEntry> rows = Dialog().Fields;
        rows[0].ValueText = c.Entered;
        EXPECT_EQ(Dialog().ApplyRows(rows, c.How).empty(), c.Entered != tooLong);
        EXPECT_EQ(tree.Refreshes, c.Refreshes) << (c.How == TEditApply::Close ? "closing, " : "Apply, ")
                                               << (c.CurrentBefore ? c.CurrentBefore->Name : "no c")
                                               << " before, entered " << c.Entered;
    }
    // tree belongs to the environment being replaced and must not be used after this.
    InstallEnvironmentServices(std::move(previous));
}

// Closing puts c and a back as they were before the write codes ran; Apply leaves them as the
// write codes left them, on the dialog's atom.
TEST_F(EditDialogTest, ClosingPutsTheAtomContextBackAndApplyLeavesIt) {
    TAtom* other = Make(Sim->Handler.MainRoot, "Other");
    RegisterCases({kOneOfEachType[1]});
    Dialog().ShowWindow = [](HeadlessEditDialog&) {};
    Run("Edit(Ef([f2]))");
    for (const auto& [how, expected] : {std::pair{TEditApply::Close, other}, {TEditApply::Keep, Model}}) {
        // c and a both start away from the dialog's atom, so each pass shows whether they were put
        // back to other or left on Model.
        Sim->Handler.CurrentAtom = other;
        Sim->Handler.LastAtom = other;
        EXPECT_EQ(Dialog().ApplyRows(Dialog().Fields, how), "");
        EXPECT_EQ(Sim->Handler.CurrentAtom, expected);
        EXPECT_EQ(Sim->Handler.LastAtom, expected);
    }
    EXPECT_NE(Variable(2), "unset") << "the write code ran";
}

// Debugging user events: the debugger stops in a row's write code and shows the value there, but
// a password's write code runs where the debugger never stops and never shows it.
TEST_F(EditDialogTest, TheDebuggerNeverShowsAPasswordsWriteCode) {
    Run("Dim([stored], 1, [])");
    kq::testing::TScriptedDebugger debugger;
    // The plain pass comes first to show that the debugger does display the value; without it, an
    // empty display in the secret pass would prove nothing.
    for (const bool secret : {false, true}) {
        debugger.Form().Shown.clear();
        // In this order the debugger is entered as for user events, so that the next code that may
        // be debugged stops in it; the code kind then goes back to 0 before the write code runs.
        interpreter.SetDebugMode(true);
        interpreter.CodeKind = kCodeUserEvents;
        interpreter.EnterDebugger();
        interpreter.CodeKind = 0;
        RunRowWriteCode("stored := &", {true, "s3cr3t pw", true, secret}, nullptr, 0, "");
        interpreter.SetDebugMode(false);
        EXPECT_EQ(Run("stored").Text, "s3cr3t pw");
        std::string shown;
        for (const std::string& entry : debugger.Form().Shown) shown += entry + "\n";
        EXPECT_EQ(shown.find("s3cr3t") != std::string::npos, !secret) << shown;
        EXPECT_EQ(interpreter.DebugState & kDebugNotDebuggable, 0) << "the debug state is given back";
    }
}

TEST(EditListTest, SplitsAtEverySlash) {
    // There is one entry more than there are slashes, so an empty text gives one empty entry and a
    // final slash adds another.
    const struct {
        std::string Text;
        std::vector<std::string> Entries;
    } cases[] = {{"", {""}}, {"a/b", {"a", "b"}}, {"a//b/", {"a", "", "b", ""}}};
    for (const auto& c : cases) EXPECT_EQ(SplitEditList(c.Text), c.Entries) << c.Text;
}

TEST(TwoDigitFormatTest, UsesAnExponentOutsideTheFixedRange) {
    // Two digits are kept, and a number that needs more places before the point gets an exponent:
    // 12 stays as it is, while 100 becomes 1E02 and -250 becomes -2.5E02. The exponent has at
    // least two digits, as in 1E-05.
    const struct {
        long double Value;
        const char* Text;
    } cases[] = {{0, "0"}, {100, "1E02"}, {12, "12"}, {0.5, "0.5"}, {-250, "-2.5E02"}, {0.00001, "1E-05"}};
    for (const auto& c : cases) EXPECT_EQ(FormatTwoDigits(c.Value), c.Text) << c.Text;
}

} // namespace
} // namespace kq

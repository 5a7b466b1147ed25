/*
 * Runs short scripts that assign with Set, :=, Inc and Dec, then reads the atoms back to see where
 * the value landed. The fixture hands the interpreter a small hand-built atom tree, so a script's
 * target call ends in an attribute, a label, a cell or a table size of a known atom. Two results
 * are compared: the number the script gives, and the reports fetched with TakeErrors, where a
 * refusal is a language text followed by the call or an id. Case tables run in order on the same
 * atoms, so a row often starts from what the row before left behind.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/base/text_routines.h"
#include "kernel/services/service_registry.h"
#include "kernel/simulation/assignment.h"
#include "kernel/atoms/atom_handles.h"
#include "kernel/atoms/matrix.h"
#include "tests/builtins/script_test_fixture.h"
#include "tests/kernel/atoms/atom_test_fixture.h"
#include "tests/kernel/simulation/recording_table_window.h"

namespace kq {
namespace {

// Atoms main > Mother, Current, Other; c is Current, whose mother is Mother; the atom variable b
// holds Other. Current and Other have the attributes Speed and Kind, Mother has Speed.
class AssignmentTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        Main = testing::MakeAtom(nullptr, "main");
        Atoms.MainRoot = Main;
        Mother = testing::MakeAtom(Main, "Mother");
        Current = testing::MakeAtom(Main, "Current");
        Other = testing::MakeAtom(Main, "Other");
        Atoms.RenumberTree(Main);
        Current->Mother = Mother;
        // The tree is wired by hand here, so the use count has to be raised along with the Mother
        // pointer to keep the two in agreement.
        ++Mother->MotherUses;
        for (TAtom* atom : {Current, Other}) {
            Atoms.SetAttributeCount(*atom, 2, "");
            Atoms.SetAttributeName(*atom, 1, "Speed");
            Atoms.SetAttributeName(*atom, 2, "Kind");
        }
        Atoms.SetAttributeCount(*Mother, 1, "Speed");
        Atoms.CurrentAtom = Current;
        interpreter.Atoms = &Atoms;
        BindAtomVariable(interpreter, "b", Other);
        // Declares the script variable n, which the cell test later sets to 2 and uses as both row
        // and column.
        Run("Dim([n],0,0)");
    }
    // Atoms is a member of this fixture and is destroyed before the members of the base class, so
    // the interpreter lets go of it first.
    void TearDown() override {
        interpreter.Atoms = nullptr;
        ScriptTest::TearDown();
    }

    // Script attribute numbers start at 1 while the vector starts at 0: index 1 reads
    // Attributes[0]. The index must lie between 1 and the attribute count, as nothing checks it
    // here.
    static TAttribute& Attribute(TAtom* atom, int index) {
        return *atom->Attributes[static_cast<std::size_t>(index - 1)];
    }
    // An absent label reads as an empty text, so a removed label is tested by comparing with "".
    static std::string Label(TAtom* atom, const std::string& name) {
        return LabelTextGet(atom->Rare().Labels, name);
    }
    long double Value(const std::string& script) { return Run(script).Number; }

    TAtomHandler Atoms;
    TAtom* Main = nullptr;
    TAtom* Mother = nullptr;
    TAtom* Current = nullptr;
    TAtom* Other = nullptr;
};

TEST_F(AssignmentTest, AttWritesANumberOrATextOnTheAtomsOwnRecord) {
    struct Case {
        std::string Script;
        TAtom* Atom;
        int Index;
        bool IsNumber;
        double Number;
        std::string Text;
    };
    // The order matters: the first row leaves 5 in Speed, so the second also proves that storing
    // the text abc puts Value back to 0, and the third that a plain 0 clears that text and makes
    // the attribute a number again.
    const Case cases[] = {
        {"Set(Att(1),5)", Current, 1, true, 5, ""},
        {"Set(Att(1),[abc])", Current, 1, false, 0, "abc"},
        {"Set(Att(1),0)", Current, 1, true, 0, ""},
        {"Set(Att(1),+(5,[5]))", Current, 1, true, 5, ""}, // a number with a text stays a number
        {"Att(2):=7", Current, 2, true, 7, ""},
        {"Set(Att([KIND]),3)", Current, 2, true, 3, ""}, // by name, ASCII case ignored
        {"Set(Att(1,b),4)", Other, 1, true, 4, ""},
        {"Set(TextAtt(2,b,1),[t])", Other, 2, false, 0, "t"},
        {"Set(TextAtt(1),[u])", Current, 1, false, 0, "u"},
    };
    for (const Case& c : cases) {
        // Set by hand before the script runs, so that the check below proves the write itself
        // cleared the flag.
        Attribute(c.Atom, c.Index).Inherited = true;
        Run(c.Script);
        const TAttribute& attribute = Attribute(c.Atom, c.Index);
        EXPECT_EQ(attribute.IsNumber, c.IsNumber) << c.Script;
        EXPECT_EQ(attribute.Value, c.Number) << c.Script;
        EXPECT_EQ(attribute.Expr.Text, c.Text) << c.Script;
        EXPECT_FALSE(attribute.Inherited) << c.Script;
        EXPECT_TRUE(TakeErrors().empty()) << c.Script;
    }
}

TEST_F(AssignmentTest, AttWithOneParameterWritesToCNotToA) {
    // LastAtom and CurrentAtom differ on purpose: a write that went to LastAtom would show up in
    // Other's Speed, which has to stay 0.
    Atoms.LastAtom = Other;
    EXPECT_EQ(Value("Set(Att(1),9)"), 9);
    EXPECT_EQ(Attribute(Current, 1).Value, 9);
    EXPECT_EQ(Attribute(Other, 1).Value, 0);
}

TEST_F(AssignmentTest, AttFreesTheCompiledExpression) {
    interpreter.CompileExpression("1+1", Current, Attribute(Current, 1).Expr);
    // CompileExpression is handed just the Expr, so the attribute is turned into an expression by
    // hand. The assignment then has to drop the code and set the flag again, or the old 1+1 would
    // live on beside the new number.
    Attribute(Current, 1).IsNumber = false;
    ASSERT_NE(Attribute(Current, 1).Expr.Code, nullptr);
    Run("Set(Att(1),2)");
    EXPECT_EQ(Attribute(Current, 1).Expr.Code, nullptr);
    EXPECT_TRUE(Attribute(Current, 1).IsNumber);
}

TEST_F(AssignmentTest, AttributesThatAreNotSelectedStayAsTheyAre) {
    // With two attributes, 3 lies past the end, 0 before the start, and none matches no name. Such
    // a write is dropped without a report.
    for (const char* script : {"Set(Att(3),1)", "Set(Att([none]),1)", "Set(Att(0),1)"}) {
        Run(script);
        EXPECT_EQ(Attribute(Current, 1).Value, 0) << script;
        EXPECT_EQ(Attribute(Current, 2).Value, 0) << script;
        EXPECT_TRUE(TakeErrors().empty()) << script;
    }
}

TEST_F(AssignmentTest, AttWithoutCurrentAtomReportsTheCall) {
    Atoms.CurrentAtom = nullptr;
    // The assignment still gives its value, 5, although nothing could be written. The report names
    // the target call Att(1), not the whole Set.
    EXPECT_EQ(Value("Set(Att(1),5)"), 5);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3531) + " Att(1)"});
}

TEST_F(AssignmentTest, NamedAttWritesWhereTheAttributeIsInheritedFrom) {
    // With Speed marked as inherited, NamedAtt passes the 4 on to Mother and leaves Current's
    // value and flag alone. Att, by contrast, writes to the atom itself and ends the inheritance.
    Attribute(Current, 1).Inherited = true;
    Run("Set(NamedAtt(1,c),4)");
    EXPECT_EQ(Attribute(Mother, 1).Value, 4);
    EXPECT_EQ(Attribute(Current, 1).Value, 0);
    EXPECT_TRUE(Attribute(Current, 1).Inherited);

    // Kind is not marked as inherited, so the same call writes to Current itself.
    Run("Set(NamedAtt(2,c),[x])");
    EXPECT_FALSE(Attribute(Current, 2).IsNumber);
    EXPECT_EQ(Attribute(Current, 2).Expr.Text, "x");
    Run("Set(NamedAtt(2,c),0)"); // a zero without text is a number
    EXPECT_TRUE(Attribute(Current, 2).IsNumber);
    EXPECT_EQ(Attribute(Current, 2).Value, 0);
}

TEST_F(AssignmentTest, LocalAttributeNamesAssignThroughNamedAtt) {
    TExpression code;
    // Compiled for Current, so that the bare name Kind is found as its second attribute. The code
    // hangs on a local expression and not on an atom, which is why the test frees it at the end.
    interpreter.CompileExpression("Kind:=6", Current, code);
    ASSERT_NE(code.Code, nullptr);
    std::string text;
    EXPECT_EQ(interpreter.Evaluate(code.Code, text), 6);
    EXPECT_EQ(Attribute(Current, 2).Value, 6);
    FreeExprNode(code.Code);
}

TEST_F(AssignmentTest, LabelsTakeTheTextOrTheNumber) {
    struct Case {
        std::string Script;
        std::string Label; // of Current's label n after the script
    };
    // The rows share one label: [n], [N] and c.n reach the same entry, so a row overwrites the
    // text left by the one before.
    const Case cases[] = {
        {"Set(Label([n],c),5)", "5"}, {"Set(Label([N],c),[x])", "x"}, {"c.n:=2.5", "2.5"},
        {"Set(Ddb([n],c),[y])", "y"}, {"Set(Label([n],c),0)", ""}, // removes the label
    };
    for (const Case& c : cases) {
        Run(c.Script);
        EXPECT_EQ(Label(Current, "n"), c.Label) << c.Script;
        EXPECT_TRUE(TakeErrors().empty()) << c.Script;
    }
    Run("Set(Label([m],b),1)");
    EXPECT_EQ(Label(Other, "m"), "1");
}

TEST_F(AssignmentTest, RefusedLabelsAreReported) {
    // A label record looks like >name:value. one after the other. A colon in the name, an empty
    // name, or .> inside the value would make that text split in the wrong places, so these are
    // turned down and the record stays empty.
    for (const char* script : {"Set(Label([a:b],c),1)", "Set(Label([],c),1)", "Set(Label([n],c),[x.>y])"}) {
        Run(script);
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3540) + " " + script}) << script;
    }
    EXPECT_EQ(Current->Rare().Labels, "");
}

TEST_F(AssignmentTest, DdbRecReplacesAllLabelsWithLowerCaseNames) {
    // The old label must vanish, as the whole record is replaced and not merged. Names are
    // lowered, Speed to speed, while the value X keeps its case.
    Current->EditRare().Labels = ">old:1.";
    Run("Set(DdbRec(c),[>Speed:3.>Kind:X.])");
    EXPECT_EQ(Current->Rare().Labels, ">speed:3.>kind:X.");
}

TEST_F(AssignmentTest, CellsAndTableSize) {
    Atoms.SetTableSize(*Current, 2, 2);
    Run("Set(Cell(1,2,c),7)");
    Run("Set(Cell(2,1,c),[t])");
    // Row 5 and column 5 lie outside the 2 by 2 table. The write is dropped without a report and
    // the table does not grow, as the row count below shows.
    Run("Set(Cell(5,5,c),1)");
    EXPECT_EQ(Atoms.GetCell(*Current, 1, 2), "7");
    EXPECT_EQ(Atoms.GetCell(*Current, 2, 1), "t");
    // Row and column parameters with texts of their own leave the value's text alone.
    Run("Set(n,2)");
    Run("Set(Cell(n,n,c),[u])");
    EXPECT_EQ(Atoms.GetCell(*Current, 2, 2), "u");
    // Both parameters are the number 1 carrying a text, x and y. The cell must receive v, so
    // evaluating them may not spill into the text being assigned.
    Run("Set(Cell(+(1,[x]),+(1,[y]),c),[v])");
    EXPECT_EQ(Atoms.GetCell(*Current, 1, 1), "v");
    // RowCount and ColCount include row and column 0, so a table of 2 rows counts 3 and one of 4
    // columns counts 5.
    EXPECT_EQ(Current->Table->RowCount(), 3);

    Run("Set(nCols(c),4)");
    EXPECT_EQ(Current->Table->ColCount(), 5);
    EXPECT_EQ(Current->Table->RowCount(), 3);
    // Other has no table yet. Setting its rows to 3 creates one with a single column, hence the
    // counts 4 and 2. Setting the rows to 0 further down removes Current's table altogether.
    Run("Set(nRows(b),3)");
    ASSERT_NE(Other->Table, nullptr);
    EXPECT_EQ(Other->Table->RowCount(), 4);
    EXPECT_EQ(Other->Table->ColCount(), 2);
    Run("Set(nRows(c),0)");
    EXPECT_EQ(Current->Table, nullptr);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(AssignmentTest, CellsAndTableSizeRefreshTheTableWindowShowingTheAtom) {
    auto environment = std::make_unique<testing::TRecordingEnvironment>();
    // The reference is taken before the environment is moved away. The move hands over the
    // pointer, not the object, so it stays good while the environment is installed, and the checks
    // on window come before the previous one is put back.
    testing::TRecordingTableWindow& window = environment->Window;
    auto previous = InstallEnvironmentServices(std::move(environment));
    Atoms.SetTableSize(*Current, 2, 2);
    window.Atom = Current->ID;
    window.GridData.Row = 1;
    const struct {
        std::string Script;
        std::vector<std::string> Log;
        int GridRows;
    } cases[] = {
        {"Set(Cell(1,2,c),7)", {"show grid"}, 3}, {"Set(nRows(c),3)", {"show grid"}, 4},
        {"Set(nCols(c),3)", {"show grid"}, 4},    {"Set(Cell(1,1,b),7)", {}, 4}, // another atom's table
        {"Set(nRows(c),0)", {"hide grid"}, 4},
    };
    for (const auto& c : cases) {
        window.Log.clear();
        Run(c.Script);
        EXPECT_EQ(window.Log, c.Log) << c.Script;
        // Row 0 counts here too, so 2 rows give 3. Hiding the grid leaves its data as it was,
        // which is why the last row still expects 4.
        EXPECT_EQ(window.GridData.RowCount(), c.GridRows) << c.Script;
    }
    EXPECT_EQ(window.GridData.ColCount(), 4);
    // The grid is addressed by column, then row: the 7 that the script put in row 1, column 2 is
    // found at Cell(2, 1).
    EXPECT_EQ(window.GridData.Cell(2, 1), "7");
    EXPECT_EQ(window.GridData.Row, 1);
    InstallEnvironmentServices(std::move(previous));
}

TEST_F(AssignmentTest, IncAndDecOfAttributes) {
    // Inc without an atom parameter works on LastAtom, so it has to point at Current for the first
    // call. The values then run 2, 3, 7, 5, 4.
    Atoms.LastAtom = Current;
    Attribute(Current, 1).Value = 2;
    Attribute(Current, 1).Inherited = true;
    EXPECT_EQ(Value("Inc(Att(1))"), 3);
    EXPECT_FALSE(Attribute(Current, 1).Inherited);
    EXPECT_EQ(Value("Inc(Att(1,c),4)"), 7);
    EXPECT_EQ(Value("Dec(NamedAtt(1,c),2)"), 5);
    EXPECT_EQ(Value("Dec(Att([speed],c))"), 4);
    EXPECT_EQ(Value("Inc(Att(1,b))"), 1);
    EXPECT_EQ(Attribute(Other, 1).Value, 1);
    EXPECT_TRUE(TakeErrors().empty());

    Run("Set(Att(2),[text])");
    // Kind holds a text, so there is no number to add to: the call gives 0, is reported in full,
    // and leaves the text alone.
    EXPECT_EQ(Value("Inc(Att(2,c))"), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3545) + " Inc(Att(2,c))"});
    EXPECT_EQ(Attribute(Current, 2).Expr.Text, "text");
}

TEST_F(AssignmentTest, IncOfAnAttributeReadsAWhenNoAtomIsGiven) {
    // The opposite of Set(Att(1),9), which writes to CurrentAtom: here LastAtom is Other, and its
    // Speed goes from 0 to 1.
    Atoms.LastAtom = Other;
    EXPECT_EQ(Value("Inc(Att(1))"), 1);
    EXPECT_EQ(Attribute(Other, 1).Value, 1);
    EXPECT_EQ(Attribute(Current, 1).Value, 0);
}

TEST_F(AssignmentTest, IncAndDecOfLabels) {
    struct Case {
        std::string Script;
        long double Result;
        std::string Label;
    };
    // The label carries over from row to row: 0+1=1, 1+2.5=3.5, 3.5-2.5=1, 1-1=0. In the last row
    // the text abc counts as 0, so the result is 1.
    const Case cases[] = {
        {"Inc(Label([n],c))", 1, "1"}, // an absent label counts as 0
        {"Inc(Label([n],c),2.5)", 3.5L, "3.5"},
        {"Dec(Ddb([n],c),2.5)", 1, "1"},
        {"Dec(Label([n],c))", 0, ""}, // a sum of 0 removes the label
        {"Do(Set(Label([n],c),[abc]),Inc(Label([n],c)))", 1, "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Value(c.Script), c.Result) << c.Script;
        EXPECT_EQ(Label(Current, "n"), c.Label) << c.Script;
    }
    EXPECT_EQ(Value("Inc(Label([a:b],c))"), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3540) + " Inc(Label([a:b],c))"});
}

TEST_F(AssignmentTest, IncOfOtherTargetsIsRefused) {
    // Set can write a cell, but Inc and Dec do not take one: the result is 0 and the report quotes
    // the whole call.
    for (const char* script : {"Inc(Cell(1,1,c))", "Dec(xLoc(c))"}) {
        EXPECT_EQ(Value(script), 0) << script;
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3546) + " " + script}) << script;
    }
}

TEST_F(AssignmentTest, FamiliesRegisterTheWritersOfTheirTargets) {
    // Static, so that the lambda can write to it without a capture.
    static long double written = 0;
    const TTargetRow rows[] = {{124, [](const TAssignment& assignment) { written = assignment.Value; }}};
    ApplyTargetRows(rows);
    Run("Set(Time,42)");
    EXPECT_EQ(written, 42);
    EXPECT_TRUE(TakeErrors().empty());
    // A null writer is accepted for 124, so the lambda does not stay installed after the test,
    // whereas a row for 1288 throws.
    const TTargetRow none[] = {{124, nullptr}};
    ApplyTargetRows(none);
    EXPECT_THROW(ApplyTargetRows(std::vector<TTargetRow>{{1288, nullptr}}), std::logic_error);
}

// Every settable reader has its writer but FramesPerSecond, which comes with the application object.
TEST_F(AssignmentTest, TargetsWithoutAWriterYetAreRefusedWithOneReport) {
    constexpr int kFramesPerSecondId = 664;
    std::vector<int> ids;
    for (int id : FamilyTargetIds()) {
        if (HasTargetWriter(id)) continue;
        EXPECT_EQ(id, kFramesPerSecondId);
        ids.push_back(id);
    }
    for (int id : ids) {
        const TSyntax* syntax = interpreter.Syntax(id);
        ASSERT_NE(syntax, nullptr) << id;
        std::string target = interpreter.FunctionName(id);
        // Builds the shortest valid call, with 1 for each required parameter: two parameters give
        // (1,1), and none leaves the bare name without brackets.
        for (int k = 1; k <= syntax->MinParams; ++k)
            target += (k == 1 ? "(" : ",") + std::string("1") + (k == syntax->MinParams ? ")" : "");
        const std::string script = "Set(" + target + ",1)";
        EXPECT_EQ(Value(script), 1) << script;
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3541) + " " + script}) << script;
    }
}

TEST_F(AssignmentTest, TargetsThatAreAcceptedAndIgnored) {
    for (const char* script :
         {"Set(vrSound(c,0),1)", "Set(Int023([n],1,1),1)", "Set(vrAntialiasLines,1)",
          "Set(vrAntialiasPolygons,1)", "Set(vrTwoSideLighting,1)", "Set(vrClickCode,1)", "Online:=1"}) {
        // Set still gives the assigned 1, and the absence of a report is what sets these targets
        // apart from the refused ones.
        EXPECT_EQ(Value(script), 1) << script;
        EXPECT_TRUE(TakeErrors().empty()) << script;
    }
    EXPECT_EQ(Current->Name, "Current"); // Int023 is not run
}

TEST_F(AssignmentTest, UnknownTargetsReportTheirFunctionId) {
    // The plain number 5 is no function call, so it is reported with id 0.
    for (const auto& [script, id] : {std::pair{"Set(Sin(1),2)", 189}, std::pair{"Set(5,2)", 0},
                                     std::pair{"Set(SetColumn(1,[a],1),2)", 573}}) {
        EXPECT_EQ(Value(script), 2) << script;
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3544) + " " + std::to_string(id)})
            << script;
    }
}

TEST_F(AssignmentTest, TheTargetCallItselfIsNotRun) {
    static int readerCalls = 0;
    // A static keeps its value if the test is repeated in the same process, so it is reset here.
    readerCalls = 0;
    // Puts a counter in place of the reader. The assignment should take the parameters from the
    // target call without calling it, so the count stays 0 while the 5 still arrives.
    interpreter.FunctionTable.Set(
        62, [](int, TScriptNode*, std::string&) -> long double { return ++readerCalls; });
    EXPECT_EQ(Value("Set(Att(1),5)"), 5);
    EXPECT_EQ(readerCalls, 0);
    EXPECT_EQ(Attribute(Current, 1).Value, 5);
}

} // namespace
} // namespace kq

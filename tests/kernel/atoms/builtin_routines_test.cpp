/*
 * Checks routines that run compiled script code over sets of atoms, store a table cell from script
 * parameters and convert a stored text by its value kind. The fixture builds a small tree and
 * installs a probe that notes Atoms.LastAtom whenever the compiled code runs, so a test sends a
 * walk through ForAtomsDo and compares the recorded names. Tests that change the tree during a
 * walk set OnVisit beforehand; the probe calls it after noting the name, so a destroyed atom still
 * appears in the list.
 */
#include "kernel/atoms/builtin_routines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/atoms/atom_references.h"
#include "tests/kernel/script/evaluation_fixture.h"

namespace kq {
namespace {

using testing::MakeAtom;

// main: A (A1 (A11), A2), B, C
class BuiltinRoutineTest : public EvaluationTest {
protected:
    void SetUp() override {
        EvaluationTest::SetUp();
        A = MakeAtom(Main, "A");
        A1 = MakeAtom(A, "A1");
        A11 = MakeAtom(A1, "A11");
        A2 = MakeAtom(A, "A2");
        B = MakeAtom(Main, "B");
        C = MakeAtom(Main, "C");
        Atoms.RenumberTree(Main);
        // The code parameter Trace(0) records the atom it runs for.
        SetProbe([this](TScriptNode*, std::string&) {
            TAtom* atom = Atoms.LastAtom;
            visited.push_back(atom != nullptr ? atom->Name : "<nil>");
            if (OnVisit) OnVisit(atom);
            return 0;
        });
    }

    // The compiled expression is owned here: it has to live until ForAtomsDo returns, since the
    // walk runs it again for further atoms, and is then freed. Clearing visited first lets one
    // test make several walks.
    std::vector<std::string> Walk(TAtom* atom, int functionId, bool runForAtom) {
        visited.clear();
        PScriptNode node = interpreter.CompileText("+(0, Trace(0))");
        std::string text;
        ForAtomsDo(atom, node, text, true, runForAtom, functionId);
        FreeExprNode(node);
        return visited;
    }

    using Names = std::vector<std::string>;
    std::function<void(TAtom*)> OnVisit;
    std::vector<std::string> visited;
    TAtom* A;
    TAtom* A1;
    TAtom* A11;
    TAtom* A2;
    TAtom* B;
    TAtom* C;
};

TEST_F(BuiltinRoutineTest, WalksVisitTheirSetsInOrder) {
    struct Case {
        TAtom* Atom;
        int FunctionId;
        bool RunForAtom;
        Names Expected;
    };
    // Walks before an atom go backwards, nearest first: from C they give B and A, then Other and
    // Queue1 from the base fixture.
    const Case cases[] = {
        {A, kForAtomTreeUnder, false, {"A1", "A11", "A2"}},
        {A, kForAtomTreeUnder, true, {"A", "A1", "A11", "A2"}},
        {A, kForAtomLayerUnder, false, {"A1", "A2"}},
        {C, kForAtomsBefore, false, {"B", "A", "Other", "Queue1"}},
        {Queue, kForAtomsBehind, false, {"Other", "A", "B", "C"}},
        {Queue, kForAtomsBefore, false, {}}, // the first content atom
        {Queue, kForAtomsBefore, true, {"Queue1"}},
        {B, kForAtomTreeUnder, false, {}},
        {B, kForAtomLayerUnder, true, {"B"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Walk(c.Atom, c.FunctionId, c.RunForAtom), c.Expected) << c.FunctionId;
        EXPECT_EQ(Atoms.LastAtom, c.Atom) << "a is the atom again";
    }
}

TEST_F(BuiltinRoutineTest, CodeMayDestroyTheAtomItRunsFor) {
    OnVisit = [this](TAtom* atom) {
        if (atom == A1) Atoms.DisposeTree(A1);
    };
    // A11 goes together with its parent A1, and the walk still reaches A2.
    EXPECT_EQ(Walk(A, kForAtomTreeUnder, false), (Names{"A1", "A2"}));
    EXPECT_EQ(A->Content, 1);
}

TEST_F(BuiltinRoutineTest, DestroyingTheNextAtomEndsTheWalk) {
    OnVisit = [this](TAtom* atom) {
        if (atom != nullptr && atom->Name == "A") Atoms.DisposeTree(B);
    };
    // B is destroyed while A is visited, so the walk stops after A although C still stands behind
    // it.
    EXPECT_EQ(Walk(Queue, kForAtomsBehind, false), (Names{"Other", "A"}));
}

TEST_F(BuiltinRoutineTest, DestroyingTheWalkedAtomLeavesANil) {
    OnVisit = [this](TAtom* atom) {
        if (atom == A) Atoms.DisposeTree(A);
    };
    EXPECT_EQ(Walk(A, kForAtomTreeUnder, true), (Names{"A"}));
    // There is no atom left to put back after the walk, so LastAtom must be null and not a
    // dangling pointer.
    EXPECT_EQ(Atoms.LastAtom, nullptr);
}

// A chain of atoms, each inside the one before, deeper than a walk by recursion could go (the
// sanitizers' frames are the largest).
TEST_F(BuiltinRoutineTest, ATreeWalkGoesDeeperThanTheCallStack) {
    constexpr std::size_t kLevels = 200000;
    TAtom* deepest = B;
    for (std::size_t i = 0; i < kLevels; ++i)
        deepest = MakeAtom(deepest, "Level");
    // The levels share one name, so a distinct last name proves that the walk reached the bottom.
    deepest->Name = "Deepest";
    const Names names = Walk(B, kForAtomTreeUnder, true);
    ASSERT_EQ(names.size(), kLevels + 1);
    EXPECT_EQ(names.front(), "B");
    EXPECT_EQ(names.back(), "Deepest");
    EXPECT_EQ(Atoms.LastAtom, B);
}

TEST_F(BuiltinRoutineTest, TableCellFromParameters) {
    // Two rows and three columns, counted from 1: (1, 3) and (2, 1) are stored, while row 3 and
    // column 4 give 0.
    Atoms.SetTableSize(*B, 2, 3);
    auto write = [this](const std::string& script, bool useGiven, double value) {
        PScriptNode node = interpreter.CompileText(script);
        std::string text = useGiven ? "given" : "";
        const int result = SetTableCellFromParams(*B, node, text, useGiven, value);
        FreeExprNode(node);
        return result;
    };
    EXPECT_EQ(write("+(1, 3, [x])", false, 0), 1);
    EXPECT_EQ(Atoms.GetCell(*B, 1, 3), "x");
    EXPECT_EQ(write("+(2, 1, 2.5)", false, 0), 1);
    EXPECT_EQ(Atoms.GetCell(*B, 2, 1), "2.5");
    // With useGiven the script supplies just the position, and the given text is stored rather
    // than the value 7.
    EXPECT_EQ(write("+(2, 2)", true, 7), 1);
    EXPECT_EQ(Atoms.GetCell(*B, 2, 2), "given");
    EXPECT_EQ(write("+(3, 1, 4)", false, 0), 0);
    EXPECT_EQ(write("+(1, 4, 4)", false, 0), 0);
    EXPECT_EQ(write("+(1, 1, 4)", false, 0), 1);
    EXPECT_EQ(Atoms.GetCell(*B, 1, 1), "4");
}

TEST_F(BuiltinRoutineTest, ValueKindsOfStoredTexts) {
    struct Case {
        const char* Kind;
        const char* Stored;
        long double Number;
        const char* Text;
    };
    // Kind 0 gives a number if the whole text is one and otherwise the text, kind 1 the leading
    // number, kind 2 the text, and kinds 3 and -1 both.
    const Case cases[] =
        {
            {"0", "12.5", 12.5L, ""}, {"0", "abc", 0, "abc"},   {"0", "", 0, ""},
            {"0", "7x", 0, "7x"},     {"1", "12.5", 12.5L, ""}, {"1", "7x", 7, ""},
            {"1", "abc", 0, ""},      {"2", "12.5", 0, "12.5"}, {"3", "12.5", 12.5L, "12.5"},
            {"-1", "7x", 7, "7x"},    {"[1]", "3", 3, ""}, // the kind is read as an integer: a text is 0
        };
    for (const Case& c : cases) {
        PScriptNode node = interpreter.CompileText(std::string("Trace(") + c.Kind + ")");
        // No case expects -99, so a number left unwritten shows up as a failure.
        long double number = -99;
        std::string text = c.Stored;
        ConvertByValueKind(node, 1, number, text);
        FreeExprNode(node);
        EXPECT_EQ(number, c.Number) << c.Kind << " " << c.Stored;
        EXPECT_EQ(text, c.Text) << c.Kind << " " << c.Stored;
    }
}

} // namespace
} // namespace kq

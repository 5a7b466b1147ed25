/*
 * Checks how a built-in function of the script language gets the atom or attribute its parameter
 * names. The atom context has three slots, written c (CurrentAtom), i (Involved) and a (LastAtom)
 * in scripts, and atom built-ins hand their result on by setting a. The fixture installs small
 * routines in the interpreter's function table and builds a tree; tests then run script text, or
 * work on a compiled call node directly, and look at the atom found, at a and at the errors
 * reported.
 */
#include "kernel/atoms/atom_references.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>
#include <string>

#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "tests/kernel/script/interpreter_fixture.h"
#include "tests/kernel/atoms/atom_test_fixture.h"

namespace kq {
namespace {

using testing::MakeAtom;

// The numbers must be the ids that the compiler gives to the names First, Up, vtp and gDraw, as
// the table is indexed by them.
constexpr int kFirstId = 63;
constexpr int kUpId = 61;
constexpr int kVtpId = 555;
constexpr int kResolveId = 793; // gDraw: stands for a built-in that takes an atom parameter

// How often each short-cut routine ran, and what the Resolve routine found last.
std::map<int, int>& ShortCutRuns() {
    // Static, so the counts outlive a test; SetUp clears them.
    static std::map<int, int> runs;
    return runs;
}
TAtom*& Resolved() {
    static TAtom* atom = nullptr;
    return atom;
}

TAtomHandler& Context() {
    return *gInterpreter->Atoms;
}

// Keeps MotherUses in step with the number of atoms that name this one as their mother. Whoever
// takes the link away again has to lower the count too.
void SetMother(TAtom& atom, TAtom& mother) {
    atom.Mother = &mother;
    ++mother.MotherUses;
}

// One routine per short-cut, with the slot picked by Id. The count lets a test prove that
// parameters such as c are read from the slot without a call.
template <int Id> long double ShortCut(int, TScriptNode*, std::string&) {
    ++ShortCutRuns()[Id];
    TAtom* atom = Id == kCurrentAtomFunctionId    ? Context().CurrentAtom
                  : Id == kInvolvedAtomFunctionId ? Context().Involved
                                                  : Context().LastAtom;
    SetLastAtom(atom);
    return AtomValue(atom);
}

// First(atom) and Up(atom) as the tree built-ins do them: a := the atom they yield.
long double First(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    // Setting a is what passes the atom to an enclosing call: in gDraw(First(c)) the outer call
    // reads a, not the number returned. An atom without content sets a to nullptr and returns 0.
    SetLastAtom(atom->FirstChild);
    return AtomValue(atom->FirstChild);
}

long double Up(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    SetLastAtom(atom->Parent);
    return AtomValue(atom->Parent);
}

long double Vtp(int, TScriptNode* node, std::string& text) {
    // The parameter is read as a number here, since a handle is decoded by AtomOfValue and not
    // taken from a. A handle that names no atom sets a to nullptr, and the enclosing call then
    // reports it.
    TAtom* atom = AtomOfValue(gInterpreter->EvalParamAsNumber(node, 1, text));
    SetLastAtom(atom);
    return AtomValue(atom);
}

long double Resolve(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    // The atom is stored even when none was found, so a test can tell a nullptr result from a
    // routine that did not run only by the errors and the return value of 0.
    const bool found = AtomParameter(node, 1, atom);
    Resolved() = atom;
    return found ? 1 : 0;
}

class AtomReferenceTest : public InterpreterTest {
protected:
    // The tree hangs under Atoms.MainRoot, and the interpreter is pointed at Atoms at the end, so
    // the scripts of each test work on a fresh tree and context.
    void SetUp() override {
        InterpreterTest::SetUp();
        ShortCutRuns().clear();
        Resolved() = nullptr;
        Install(kCurrentAtomFunctionId, ShortCut<kCurrentAtomFunctionId>);
        Install(kInvolvedAtomFunctionId, ShortCut<kInvolvedAtomFunctionId>);
        Install(kLastAtomFunctionId, ShortCut<kLastAtomFunctionId>);
        Install(kFirstId, First);
        Install(kUpId, Up);
        Install(kVtpId, Vtp);
        Install(kResolveId, Resolve);
        Main = MakeAtom(nullptr, "main");
        Atoms.MainRoot = Main;
        A = MakeAtom(Main, "A");
        A1 = MakeAtom(A, "A1");
        A2 = MakeAtom(A, "A2");
        B = MakeAtom(Main, "B");
        Atoms.RenumberTree(Main);
        interpreter.Atoms = &Atoms;
    }

    void Install(int id, TBuiltinFunction routine) {
        interpreter.FunctionTable.Set(static_cast<std::size_t>(id), routine);
    }

    long double Run(const std::string& script) {
        std::string text;
        return interpreter.ExecuteCommand(script, text);
    }

    // Runs Function on the compiled Script's call node.
    template <class F> auto OnNode(const std::string& script, F function) {
        PScriptNode node = interpreter.CompileText(script);
        EXPECT_NE(node, nullptr) << script;
        // The result is taken before the node is freed, so Function must not return anything that
        // points into the node. It also has to return some value, which is why callers with
        // nothing to say return 0.
        auto result = function(node);
        FreeExprNode(node);
        return result;
    }

    TAtomHandler Atoms;
    TAtom* Main;
    TAtom* A;
    TAtom* A1;
    TAtom* A2;
    TAtom* B;
};

TEST_F(AtomReferenceTest, ParameterResolvesThroughTheAtomContext) {
    struct Case {
        const char* Script;
        TAtom* Expected;
    };
    const Case cases[] = {
        {"gDraw", A2},           // missing parameter: a, not c
        {"gDraw(a)", A2},        // short-cuts read the slot
        {"gDraw(c)", A},         //
        {"gDraw(i)", B},         //
        {"gDraw(First(c))", A1}, // an atom built-in sets a
        {"gDraw(Up(First(c)))", A},
        {"gDraw(42)", A2}, // a number that does not touch a leaves a as it was
    };
    // A script moves a, so all three slots are set again for each case. With c = A, First(c) sets
    // a to A1, and Up(First(c)) goes on from A1 to its parent A. 42 touches no slot, so the answer
    // is the old a, A2.
    for (const Case& c : cases) {
        Atoms.CurrentAtom = A;
        Atoms.Involved = B;
        Atoms.LastAtom = A2;
        EXPECT_EQ(Run(c.Script), 1) << c.Script;
        EXPECT_EQ(Resolved(), c.Expected) << c.Script;
        EXPECT_EQ(Atoms.LastAtom, c.Expected) << c.Script;
    }
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_TRUE(ShortCutRuns().empty()) << "the short-cuts a, c and i never run";
}

TEST_F(AtomReferenceTest, StoredHandleComesBackThroughVtp) {
    const double stored = static_cast<double>(AtomValue(B)); // a script variable holds a double
    Atoms.LastAtom = A;
    EXPECT_EQ(Run("gDraw(vtp(" + std::to_string(static_cast<long long>(stored)) + "))"), 1);
    EXPECT_EQ(Resolved(), B);
    EXPECT_EQ(AtomOfValue(stored), B);
}

TEST_F(AtomReferenceTest, UpWithoutParameterAfterFirstIsTheContainer) {
    Atoms.CurrentAtom = A;
    // First(c) leaves a at A1, and Up without a parameter starts from a, which leads back to A.
    Run("First(c)");
    EXPECT_EQ(Atoms.LastAtom, A1);
    EXPECT_EQ(Run("Up"), AtomValue(A));
    EXPECT_EQ(Atoms.LastAtom, A);
}

TEST_F(AtomReferenceTest, NoAtomIsReportedWithTheCallText) {
    Atoms.CurrentAtom = nullptr;
    // A real atom in a shows that the failed look-up overwrites it with nullptr instead of falling
    // back on it.
    Atoms.LastAtom = A;
    EXPECT_EQ(Run("Up(c)"), 0);
    EXPECT_EQ(Atoms.LastAtom, nullptr);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3531) + " Up(c)"});
}

TEST_F(AtomReferenceTest, StaleOrMadeUpHandleNamesNoAtom) {
    const long double stale = AtomValue(A2);
    Atoms.DisposeTree(A2);
    // The values are a disposed atom's handle, a number not handed out, a negative one, a fraction
    // and one above 2^31. Setting a to A each time shows that it is cleared, with one error per
    // call.
    for (long double value : {stale, 12345.0L, -1.0L, 0.5L, 3e9L}) {
        Atoms.LastAtom = A;
        EXPECT_EQ(Run("gDraw(vtp(" + FormatShortest(value) + "))"), 0);
        EXPECT_EQ(Resolved(), nullptr);
        EXPECT_EQ(Atoms.LastAtom, nullptr);
        EXPECT_EQ(TakeErrors().size(), 1u);
    }
}

TEST_F(AtomReferenceTest, HandlesSurviveARoundTripThroughDouble) {
    for (TAtom* atom : {Main, A, A1, A2, B}) {
        const double value = static_cast<double>(AtomValue(atom));
        EXPECT_EQ(static_cast<long double>(value), AtomValue(atom));
        EXPECT_EQ(AtomOfValue(value), atom);
    }
    EXPECT_EQ(AtomValue(nullptr), 0);
    EXPECT_EQ(AtomOfValue(0), nullptr);
}

TEST_F(AtomReferenceTest, CheckLastAtomReportsWhenANotSet) {
    Atoms.LastAtom = B;
    EXPECT_TRUE(CheckLastAtom());
    Atoms.LastAtom = nullptr;
    EXPECT_FALSE(CheckLastAtom());
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3533)});
}

TEST_F(AtomReferenceTest, InvolvedAtomIsTakenWithoutEvaluation) {
    Atoms.CurrentAtom = A;
    Atoms.Involved = B;
    Atoms.LastAtom = A2;
    OnNode("gDraw(First(c))", [&](TScriptNode* node) {
        // With true the Involved slot is returned and the parameter is left unevaluated, so a
        // stays at A2. With false First(c) is run and yields A1.
        EXPECT_EQ(AtomParameterOrInvolved(node, 1, true), B);
        EXPECT_EQ(Atoms.LastAtom, A2) << "nothing was evaluated";
        EXPECT_EQ(AtomParameterOrInvolved(node, 1, false), A1);
        return 0;
    });
    Atoms.CurrentAtom = nullptr;
    OnNode("gDraw(c)", [&](TScriptNode* node) {
        EXPECT_EQ(AtomParameterOrInvolved(node, 1, false), nullptr);
        return 0;
    });
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(AtomReferenceTest, NameParameterLeavesTheLastAtomAlone) {
    Atoms.CurrentAtom = A;
    Atoms.LastAtom = B;
    const std::string name = OnNode("gDraw(c, 1, First(c))", [&](TScriptNode* node) {
        // Evaluating First(c) moves a to A1, so a must be saved before and put back to B after.
        // The routine writes no text, so the old content is replaced by an empty name.
        std::string text = "old";
        EvalNameParamKeepAtom(node, text);
        return text;
    });
    EXPECT_EQ(name, "");
    EXPECT_EQ(Atoms.LastAtom, B);
}

// A constant name is read in place; an evaluated one may move a, which is put back.
TEST_F(AtomReferenceTest, NameParameterGivesItsTextWithTheLastAtomKept) {
    struct TCase {
        const char* Statement;
        const char* Name;
    };
    for (const TCase& c :
         {TCase{"gDraw(c, 1, [box])", "box"}, TCase{"gDraw(c, 1, First(c))", ""}, TCase{"gDraw(c, 1)", ""}}) {
        Atoms.CurrentAtom = A;
        Atoms.LastAtom = B;
        const std::string name = OnNode(c.Statement, [&](TScriptNode* node) {
            std::string text = "old";
            EvalNameParamKeepAtom(node, text);
            return text;
        });
        EXPECT_EQ(name, c.Name) << c.Statement;
        EXPECT_EQ(Atoms.LastAtom, B) << c.Statement;
    }
}

// The answers share one table with the short-cuts, by function id; an id outside it is refused.
TEST(AtomAnswerTableTest, IdsOutsideTheTableAreRefused) {
    for (int id : {-1, 0, 512, 1287}) {
        const TAtomAnswerRow rows[] = {{id, Up, [](const TScriptNode&, TAtom*&) { return false; }}};
        EXPECT_THROW(RegisterAtomAnswers(rows), std::logic_error) << id;
    }
}

class AttributeSelectionTest : public AtomReferenceTest {
protected:
    void SetUp() override {
        AtomReferenceTest::SetUp();
        // A1 has two attributes and its mother A three, so number 3 tells whether the look-up
        // keeps to the atom's own count.
        Atoms.SetAttributeCount(*A1, 2, "att");
        Atoms.SetAttributeName(*A1, 1, "Speed");
        Atoms.SetAttributeName(*A1, 2, "Colour");
        Atoms.SetAttributeCount(*A, 3, "att");
        SetMother(*A1, *A);
    }

    int Select(const std::string& parameter) {
        return OnNode("gDraw(" + parameter + ")",
                      [&](TScriptNode* node) { return AttributeIndexParam(node, 1, *A1); });
    }
};

TEST_F(AttributeSelectionTest, NumberOrNameSelectsAnAttribute) {
    // A number is rounded, so 1.6 selects 2. Text in brackets is compared as a whole name without
    // regard to letter case, so [2] looks for an attribute called 2 and gives 0, the answer for
    // none.
    const std::pair<const char*, int> cases[] = {
        {"1", 1},      {"2", 2},   {"[Colour]", 2}, {"[speed]", 1}, {"[SPEED]", 1},
        {"[Spee]", 0}, {"[]", 0},  {"0", 0},        {"-1", 0},      {"3", 0}, // the mother has 3
        {"1.6", 2},    {"[2]", 0},
    };
    for (const auto& [parameter, expected] : cases)
        EXPECT_EQ(Select(parameter), expected) << parameter;
    EXPECT_TRUE(TakeErrors().empty()) << "attribute selection never reports";
}

TEST_F(AttributeSelectionTest, AttributeParamGivesTheAtomsOwnRecord) {
    // Attribute numbers count from 1 and Attributes from 0, so number 2 is Attributes[1]. The
    // Inherited flag does not lead this look-up to the mother.
    A1->Attributes[1]->Inherited = true;
    TAttribute* record = OnNode("gDraw(2)", [&](TScriptNode* node) { return AttributeParam(node, 1, *A1); });
    EXPECT_EQ(record, A1->Attributes[1].get());
    EXPECT_EQ(OnNode("gDraw(5)", [&](TScriptNode* node) { return AttributeParam(node, 1, *A1); }), nullptr);
}

TEST_F(AttributeSelectionTest, InheritedRecordsAreReadUpTheMotherChain) {
    TAtom* grandMother = B;
    Atoms.SetAttributeCount(*grandMother, 2, "g");
    // The mother chain is A1, A, B and is separate from the parents, as B is a sibling of A in the
    // tree. Attribute 2 is inherited in A1 and in A, so the walk ends at B; attribute 1 is not, so
    // A1 keeps it.
    SetMother(*A, *grandMother);
    A1->Attributes[1]->Inherited = true;
    A->Attributes[1]->Inherited = true;
    auto inherited = [&](const std::string& parameter) {
        return OnNode("gDraw(" + parameter + ")",
                      [&](TScriptNode* node) { return InheritedAttributeParam(node, 1, *A1); });
    };
    TAttributeOwner found = inherited("2");
    EXPECT_EQ(found.Record, grandMother->Attributes[1].get());
    EXPECT_EQ(found.Owner, grandMother);
    found = inherited("1");
    EXPECT_EQ(found.Record, A1->Attributes[0].get());
    EXPECT_EQ(found.Owner, A1);
    found = inherited("7");
    EXPECT_EQ(found.Record, nullptr);
    EXPECT_EQ(found.Owner, nullptr);
}

TEST_F(AttributeSelectionTest, InheritedWalkStopsAtTheLastAtomWithTheRecord) {
    A1->Attributes[1]->Inherited = true;
    // The name is matched in A1, where Colour is number 2. With one attribute left in A the walk
    // has nothing to step up to and answers with A1's own record, despite its Inherited flag.
    Atoms.SetAttributeCount(*A, 1, "short"); // the mother lacks attribute 2
    TAttributeOwner found =
        OnNode("gDraw([Colour])", [&](TScriptNode* node) { return InheritedAttributeParam(node, 1, *A1); });
    EXPECT_EQ(found.Record, A1->Attributes[1].get());
    EXPECT_EQ(found.Owner, A1);
    --A->MotherUses; // no mother at all
    A1->Mother = nullptr;
    found = OnNode("gDraw(2)", [&](TScriptNode* node) { return InheritedAttributeParam(node, 1, *A1); });
    EXPECT_EQ(found.Owner, A1);
}

} // namespace
} // namespace kq

/*
 * Runs script commands that name, step between, look up, walk, keep and assign atoms, and checks
 * what each one returns, reports and leaves behind. The fixture supplies a model holding Source,
 * Queue with P1, P2 and P3, and Sink. Scripts see the test's choices through shared handler slots:
 * c is CurrentAtom, i is Involved, s is GlobalKeptAtom and a is LastAtom, which most of these
 * built-ins also set as their second result. Window and view tests put fakes in place of the
 * headless services and take them out again before the fakes go out of scope.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/base/lang_texts.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/simulation/simulator_guards.h"
#include "tests/builtins/model_tree_fixture.h"
#include "tests/builtins/null_views.h"

namespace kq {
namespace {

// One script with its complete outcome. Errors holds the reports in the order they are made, and
// an empty list asserts that the script reported nothing.
struct AtomCase {
    std::string Script;
    TAtom* Expected; // the atom returned and left in a; nullptr for 0
    std::vector<std::string> Errors;
};

// Builds the report for an atom parameter that gave no atom: text 3531, a blank and the call. The
// call must be spelled as the interpreter prints it, without blanks after commas, so the script
// "Rank(1, c)" is expected as "Rank(1,c)".
std::string NilAtom(const std::string& call) {
    return GetLangText(3531) + " " + call;
}

class AtomTreeBuiltinsTest : public ModelTreeScriptTest {
protected:
    // Runs the cases in order on one model, so what a script changes is still there for the next
    // case. Errors are taken after each case, which keeps a report from being counted against the
    // one that follows.
    void Check(const std::vector<AtomCase>& cases) {
        for (const AtomCase& c : cases) {
            // Without this reset the atom left by the previous case could satisfy the check on a.
            // It also means that a case expecting nullptr cannot tell a cleared a from an
            // untouched one; tests that need the difference set LastAtom themselves.
            Handler().LastAtom = nullptr;
            const TScriptResult result = Run(c.Script);
            EXPECT_EQ(result.Number, Handle(c.Expected)) << c.Script;
            EXPECT_EQ(result.Text, "") << c.Script;
            EXPECT_EQ(Handler().LastAtom, c.Expected) << c.Script;
            EXPECT_EQ(TakeErrors(), c.Errors) << c.Script;
        }
    }

    // The names of the atoms a walk visits, each followed by a blank.
    std::string Walk(const std::string& call) {
        // Declares the text variable anew for each walk, so names gathered by an earlier one do
        // not pile up. It has to outlive its command, because the walk and the final read are
        // commands of their own.
        Run("Dim([visited],1,[])");
        Run(call);
        return Run("visited").Text;
    }
};

// Each name is run as a whole command here, where BaseClass gives no atom and no report; the
// report comes when it is used as the atom parameter of another call. In the last case First(c)
// leaves P1 in a, and a is then read back.
TEST_F(AtomTreeBuiltinsTest, ContextAtomsAndRoots) {
    Handler().CurrentAtom = Queue;
    Handler().Involved = Sink;
    Check({
        {"c", Queue, {}},
        {"i", Sink, {}},
        {"Model", Model, {}},
        {"Main", Handler().MainRoot, {}},
        {"Library", Library, {}},
        {"BaseClass", nullptr, {}},
        {"Do(First(c), a)", P1, {}},
    });
}

// Stepping off the tree is a normal answer of no atom, without a report; a report is due only when
// there is no atom to step from, as in Up after Next(Last(c)).
TEST_F(AtomTreeBuiltinsTest, NavigationThroughTheTree) {
    Handler().CurrentAtom = Queue;
    // Ranks count from 1, so with three contents in Queue both 0 and 4 give no atom. The look-ups
    // by ID and by name search only the tree of their last parameter: P2 is found below Model but
    // not below Source. Names match whatever their case.
    Check({
        {"Up(" + Ref(P1) + ")", Queue, {}},
        {"First(c)", P1, {}},
        {"Last(c)", P3, {}},
        {"Next(" + Ref(P1) + ")", P2, {}},
        {"Prev(" + Ref(P2) + ")", P1, {}},
        {"Prev(First(c))", nullptr, {}},
        {"Next(Last(c))", nullptr, {}},
        {"Up(Main)", nullptr, {}},
        {"First(" + Ref(Sink) + ")", nullptr, {}},
        {"Do(First(c), Up)", Queue, {}}, // a missing atom parameter means a, not c
        {"Do(Next(Last(c)), Up)", nullptr, {NilAtom("Up")}},
        {"Rank(2, c)", P2, {}},
        {"Rank(0, c)", nullptr, {}},
        {"Rank(4, c)", nullptr, {}},
        {"Rank(3, c)", P3, {}},
        {"AtomByID(" + std::to_string(P2->ID) + ", Model)", P2, {}},
        {"AtomByID(" + std::to_string(P2->ID) + ", " + Ref(Source) + ")", nullptr, {}},
        {"AtomByID(99999, Main)", nullptr, {}},
        {"AtomByName([queue], Main)", Queue, {}},
        {"AtomByName([MODEL], Model)", Model, {}}, // the root itself first
        {"AtomByName([P3], " + Ref(Source) + ")", nullptr, {}},
        {"AtomByName([nothing], Main)", nullptr, {}},
    });
}

// AtomByName keeps its answers; every way a script renames, creates, moves or destroys an atom
// between two look-ups must show in the second one.
TEST_F(AtomTreeBuiltinsTest, AtomByNameFollowsRenamesCreationMovesAndDestruction) {
    // This first look-up matters as much as the later ones, since it gives the interpreter an
    // answer to keep that the rename below must make invalid.
    Check({{"AtomByName([P2], Main)", P2, {}}});
    // Now P1 and P2 both answer to the name, and P1 wins because it comes first in tree order.
    Run("Name(" + Ref(P1) + ") := [p2]");
    Check({{"AtomByName([P2], Main)", P1, {}}});
    // Renames P1, the atom left in a, by a route other than an assignment to Name. P2 is then the
    // first match again.
    Run("Do(" + Ref(P1) + ", Int023([Other], 0, 0))");
    Check({{"AtomByName([P2], Main)", P2, {}}, {"AtomByName([other], Main)", P1, {}}});

    // Asks for a name that does not exist yet, so that a remembered "no atom" must also give way
    // once the atom is created.
    Check({{"AtomByName([Fresh], Main)", nullptr, {}}});
    Run("CreateAtom(BaseClass, " + Ref(Sink) + ", [fresh])");
    TAtom* fresh = Sink->FirstChild;
    ASSERT_NE(fresh, nullptr);
    Check({{"AtomByName([Fresh], Main)", fresh, {}}});

    // A second p3 in Sink changes nothing, as Queue and its P3 come earlier in the tree. Moving
    // Sink into Source then puts Sink's contents ahead of Queue, and the same name gives the new
    // atom.
    Run("CreateAtom(BaseClass, " + Ref(Sink) + ", [p3])");
    Check({{"AtomByName([P3], Main)", P3, {}}});
    Run("MoveAtom(" + Ref(Sink) + ", " + Ref(Source) + ")");
    Check({{"AtomByName([P3], Main)", Sink->LastChild, {}}});

    // P1 is called Other by now, so once P2 is destroyed no atom has this name.
    Run("DestroyAtom(" + Ref(P2) + ")");
    Check({{"AtomByName([P2], Main)", nullptr, {}}});
}

// Main, Model, Library and s as atom parameters are read from their slots, but not where their
// call would pass the nesting limit: there the limit is reported as before. So are the one-step calls
// on them.
TEST_F(AtomTreeBuiltinsTest, RootParametersStillMeetTheNestingLimit) {
    const std::int32_t depth = gPreferences.ScriptNesting - 1; // Up itself runs at the limit
    // With L for the nesting limit, depth is L - 1. Up(Model) started at L - 2 runs Up at L - 1
    // and Model at L, which passes; started at L - 1, Model would need L + 1 and is refused.
    // Reading a costs no level, so Up(a) still passes at L - 1. Inside ptv everything lies one
    // level deeper: ptv(Up(s)) passes from L - 3 and is refused from L - 2, while ptv(Up(a)) is
    // refused only from L - 1.
    const struct {
        std::string Script;
        std::int32_t Depth;
        bool Refused;
    } cases[] = {
        {"Up(Model)", depth - 1, false}, {"Up(Model)", depth, true}, {"Up(Main)", depth, true},
        {"Up(Library)", depth, true},    {"Up(s)", depth, true},     {"Up(a)", depth, false},
        // As an atom parameter a one-step call is answered in place only where its run would pass.
        {"ptv(Up(s))", depth - 2, false}, {"ptv(Up(s))", depth - 1, true}, {"ptv(First(Main))", depth - 1, true},
        {"ptv(Up(a))", depth - 1, false}, {"ptv(Up(a))", depth, true},
    };
    for (const auto& c : cases) {
        // s and a are set again for each case because a run changes a; both must hold an atom, or
        // a missing atom would be reported instead of the limit.
        Handler().GlobalKeptAtom = Queue;
        Handler().LastAtom = Queue;
        // Starts the command as if it were already nested this deep. The depth goes back to 0
        // right after the run, so the next case does not build on it.
        interpreter.NestingDepth = c.Depth;
        Run(c.Script);
        interpreter.NestingDepth = 0;
        const std::vector<std::string> errors = TakeErrors();
        // Looks for the limit's text inside each report rather than comparing whole lists, since
        // the question is only whether the limit was among them.
        const bool refused = std::any_of(errors.begin(), errors.end(), [](const std::string& line) {
            return line.find(GetLangText(3781)) != std::string::npos;
        });
        EXPECT_EQ(refused, c.Refused) << c.Script << " at depth " << c.Depth;
    }
}

// A one-step call or AtomByName on a short-cut as an atom parameter (the Up(s) and the mother of
// every atom in a model file) is answered without its run: the answers, a and the reports are those
// of the run.
TEST_F(AtomTreeBuiltinsTest, CallsOnShortCutsAsAtomParametersAnswerAsTheirRun) {
    // Copy lies in Sink and has P1 as its mother. With s set to it, Up(s) and m(s) therefore have
    // different answers, Sink and P1, and a mix-up of the two steps would show.
    TAtom* copy = Sim->CreateAtom(P1, Sink, "Copy", false, {}, false, nullptr, false);
    Handler().CurrentAtom = Queue;
    Handler().Involved = P2;
    Handler().GlobalKeptAtom = copy;
    const std::string up = "Up(" + Ref(Handler().MainRoot) + ")";
    // ptv gives the number of its atom parameter, so it shows what the inner call resolved to. The
    // number of reports tells two failures apart: a step that leads to no atom is reported once,
    // for ptv, while a step with no atom to start from is reported first for the inner call and
    // then for ptv.
    Check({
        {"ptv(Up(s))", Sink, {}},
        {"ptv(First(c))", P1, {}},
        {"ptv(Last(c))", P3, {}},
        {"ptv(Next(i))", P3, {}},
        {"ptv(Prev(i))", P1, {}},
        {"ptv(m(s))", P1, {}},
        {"ptv(Up(Model))", Handler().MainRoot, {}},
        {"ptv(First(Main))", Model, {}},
        {"ptv(Up(Library))", nullptr, {NilAtom("ptv(Up(Library))")}}, // a step to no atom
        {"ptv(Up(Main))", nullptr, {NilAtom("ptv(Up(Main))")}},
        {"ptv(Next(a))", nullptr, {NilAtom("Next(a)"), NilAtom("ptv(Next(a))")}}, // no atom to step from
        {"ptv(Up(" + Ref(P3) + "))", Queue, {}},                                  // a parameter that runs
        {"ptv(AtomByName([queue], Main))", Queue, {}},
        {"ptv(AtomByName([p2], s))", nullptr, {NilAtom("ptv(AtomByName([p2],s))")}}, // not below s
        {"ptv(AtomByName([copy], Up(s)))", copy, {}},
        {"ptv(AtomByName(Concat([P], [3]), c))", P3, {}},
        {"ptv(AtomByName([Sink], a))", nullptr,
         {NilAtom("AtomByName([Sink],a)"), NilAtom("ptv(AtomByName([Sink],a))")}},
    });
    // The class of CreateAtom is such a parameter too.
    const long double made = Run("CreateAtom(AtomByName([p3], Model), Up(s), [made])").Number;
    // Sink is Up(s), so the new atom must be its last content, with P3, found by name, as its
    // mother.
    EXPECT_EQ(made, Handle(Sink->LastChild));
    EXPECT_EQ(Sink->LastChild->Name, "made");
    EXPECT_EQ(Sink->LastChild->Mother, P3);
    const long double plain = Run("CreateAtom(AtomByName([none], Model), Up(s), [plain])").Number;
    // A class name that is not found does not stop CreateAtom: the atom is made without a mother,
    // and nothing is reported, as the check on the errors below confirms.
    EXPECT_EQ(plain, Handle(Sink->LastChild));
    EXPECT_EQ(Sink->LastChild->Name, "plain");
    EXPECT_EQ(Sink->LastChild->Mother, nullptr);
    EXPECT_EQ(Handler().LastAtom, Sink->LastChild);
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(Run("ptv(Up(s))").Number, Handle(Sink));

    // Where the step's routine is another one, that one runs.
    const TBuiltinFunction up61 = interpreter.FunctionTable[61];
    // Puts another routine in the place of Up. It returns 0 but leaves the model atom in a, and
    // ptv is still expected to give Model's number: the atom of a parameter is taken from a, not
    // from the returned number. An answer given in place despite the exchange would be Sink.
    interpreter.FunctionTable.Set(61, [](int, TScriptNode*, std::string&) -> long double {
        SetLastAtom(gSimulator->Handler.ModelAtom);
        return 0;
    });
    Check({{"ptv(Up(s))", Model, {}}});
    interpreter.FunctionTable.Set(61, up61);
}

// Channels count from 1. Source gets one output and Queue one input and one output, and only
// Source's output is connected to Queue's input. Channel 0, a channel past the count and an
// unconnected one all give no atom without a report, as does asking for the mother of P1, which
// has none.
TEST_F(AtomTreeBuiltinsTest, MotherAndChannelNeighbours) {
    TAtom* copy = Sim->CreateAtom(P1, Sink, "Copy", false, {}, false, nullptr, false);
    ASSERT_EQ(copy->Mother, P1);
    SetChannelCount(*Source, 0, 1);
    SetChannelCount(*Queue, 1, 1);
    ConnectChannels(Source, 1, Queue, 1);
    Check({
        {"m(" + Ref(copy) + ")", P1, {}},
        {"m(" + Ref(P1) + ")", nullptr, {}},
        {"In(1, " + Ref(Queue) + ")", Source, {}},
        {"Out(1, " + Ref(Source) + ")", Queue, {}},
        {"In(0, " + Ref(Queue) + ")", nullptr, {}},
        {"Out(2, " + Ref(Source) + ")", nullptr, {}},
        {"Out(1, " + Ref(Queue) + ")", nullptr, {}}, // an unconnected output
    });
}

// The test sets neither c nor i, so both resolve to no atom. Each call reports this once, under
// its own text, and still returns 0.
TEST_F(AtomTreeBuiltinsTest, AnAtomParameterThatGivesNoAtomIsReportedOnce) {
    Check({
        {"Up(c)", nullptr, {NilAtom("Up(c)")}}, // no current atom
        {"First(i)", nullptr, {NilAtom("First(i)")}},
        {"Rank(1, c)", nullptr, {NilAtom("Rank(1,c)")}},
        {"AtomByName([Queue], c)", nullptr, {NilAtom("AtomByName([Queue],c)")}},
        {"ptv(c)", nullptr, {NilAtom("ptv(c)")}},
    });
}

// vtp turns a number back into an atom. A number that belongs to no living atom, a negative one
// and a fraction all give no atom silently; the report comes from Up or Next, which need an atom.
TEST_F(AtomTreeBuiltinsTest, StaleAndMadeUpNumbersNameNoAtom) {
    TAtom* gone = Make(Sink, "Gone");
    // The number has to be read while the atom still exists, as the pointer must not be used once
    // DestroyAtom has run.
    const std::string stale = std::to_string(AtomHandle(gone));
    ASSERT_TRUE(Sim->DestroyAtom(gone, false));
    Check({
        {"vtp(" + stale + ")", nullptr, {}},
        {"vtp(123456789)", nullptr, {}},
        {"vtp(-7)", nullptr, {}},
        {"vtp(1.5)", nullptr, {}},
        {"Up(vtp(" + stale + "))", nullptr, {NilAtom("Up(vtp(" + stale + "))")}},
        {"Next(vtp(987654))", nullptr, {NilAtom("Next(vtp(987654))")}},
    });
    // The same question on a stale and on a living number: AtomExists answers 0 for the destroyed
    // atom and 1 for P1.
    EXPECT_EQ(Run("AtomExists(vtp(" + stale + "))").Number, 0);
    EXPECT_EQ(Run("AtomExists(vtp(" + std::to_string(AtomHandle(P1)) + "))").Number, 1);
}

TEST_F(AtomTreeBuiltinsTest, AtomExistsTestsLivenessOrMembershipOfATree) {
    Handler().CurrentAtom = Queue;
    // With two parameters the question is whether the first atom lies in the tree of the second,
    // that tree's root included. So Queue is in its own tree, while Model, which is Up(c), is not
    // in Queue's.
    const struct {
        std::string Script;
        long double Expected;
    } cases[] = {
        {"AtomExists(c)", 1},
        {"AtomExists(BaseClass)", 0},
        {"AtomExists(c, c)", 1},
        {"AtomExists(Up(c), c)", 0},
        {"AtomExists(Last(c), Model)", 1},
        {"AtomExists(Model, " + Ref(Sink) + ")", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(c.Script).Number, c.Expected) << c.Script;
    // AtomExists(BaseClass) gave 0 without a report: for this built-in a parameter without an atom
    // is a valid question, unlike for the steps through the tree.
    EXPECT_TRUE(TakeErrors().empty());
    // The atom made by a destroyed expression is gone by the time it is tested.
    TAtom* gone = Make(Sink, "Gone");
    // Without a parameter AtomExists tests a. The atom is put there while it lives and then
    // destroyed, so the 0 shows that a no longer counts as an existing atom.
    Handler().LastAtom = gone;
    ASSERT_TRUE(Sim->DestroyAtom(gone, false));
    EXPECT_EQ(Run("AtomExists").Number, 0);
}

TEST_F(AtomTreeBuiltinsTest, HandlesRoundTripAsPlainNumbers) {
    Handler().CurrentAtom = Queue;
    EXPECT_EQ(Run("ptv(First(c))").Number, Handle(P1));
    Check({{"vtp(ptv(Last(c)))", P3, {}}});
    // Set here rather than through Check, which would clear a and hide whether vtp(0) leaves it
    // alone.
    Handler().LastAtom = Sink;
    EXPECT_EQ(Run("vtp(0)").Number, 0);
    EXPECT_EQ(Handler().LastAtom, Sink); // 0 leaves a
    EXPECT_EQ(Run("a").Number, Handle(Sink));
    // Had Scan run its parameter, First(c) would have put P1 in a, so the unchanged Sink proves
    // that it did not.
    EXPECT_EQ(Run("Scan(First(c))").Number, 0);
    EXPECT_EQ(Handler().LastAtom, Sink); // Scan evaluates nothing
}

// s is one slot for the whole simulator, whereas cs belongs to the current atom and is stored in
// that atom's KeptAtom. That is why the cs calls fail without a current atom and the s calls do
// not.
TEST_F(AtomTreeBuiltinsTest, StoredAndKeptAtoms) {
    EXPECT_EQ(Run("Sets(" + Ref(Sink) + ")").Number, Handle(Sink));
    Check({{"s", Sink, {}}});
    // The number returned is that of the atom s still holds, not 0, even though the call is
    // reported.
    EXPECT_EQ(Run("Sets(BaseClass)").Number, Handle(Sink)); // nothing resolves: s stays
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{NilAtom("Sets(BaseClass)")});

    // Without a current atom nothing is evaluated and a stays.
    Handler().LastAtom = Source;
    EXPECT_EQ(Run("cs").Number, 0);
    // First on Queue would have left P1 in a. That a is still Source shows the parameter was not
    // run before the missing current atom was noticed.
    EXPECT_EQ(Run("Setcs(First(" + Ref(Queue) + "))").Number, 0);
    EXPECT_EQ(Handler().LastAtom, Source);
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"No current atom", "No current atom"}));

    Handler().CurrentAtom = Queue;
    EXPECT_EQ(Run("Setcs(Last(c))").Number, Handle(P3));
    EXPECT_EQ(Queue->KeptAtom.Get(), P3);
    Check({{"cs", P3, {}}});
    // KeptAtom does not keep its atom alive. Once P3 is destroyed, cs gives no atom, and without a
    // report.
    Sim->DestroyAtom(P3, false);
    Check({{"cs", nullptr, {}}}); // the kept atom has gone
}

TEST_F(AtomTreeBuiltinsTest, SetWritesTheContextSlotsAndTheRank) {
    // Set and := are two spellings of the same write, and both are tried here on the slots and on
    // the rank. Set(cs, ...) is refused until a current atom is set below.
    Run("Set(s, " + Ref(P2) + ")");
    EXPECT_EQ(Handler().GlobalKeptAtom, P2);
    Run("Set(cs, " + Ref(P2) + ")");
    // Ref writes an atom into a script as vtp with its number, so that is how the atom appears in
    // the reported call.
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3539) + " Set(cs,vtp(" +
                                                     std::to_string(AtomHandle(P2)) + "))"});
    Handler().CurrentAtom = Sink;
    Run("cs := First(" + Ref(Queue) + ")");
    EXPECT_EQ(Sink->KeptAtom.Get(), P1);
    Run("Set(a, " + Ref(Source) + ")");
    EXPECT_EQ(Handler().LastAtom, Source);

    // Rank 1 moves P3 to the front, giving P3, P1, P2. The next write, 2.9, becomes 2 and gives
    // P1, P3, P2; rounded to 3 it would have put P3 last, and P3 would not follow P1 directly.
    Run("Set(Rank(" + Ref(P3) + "), 1)");
    EXPECT_EQ(Queue->FirstChild, P3);
    Run("Rank(" + Ref(P3) + ") := 2.9"); // truncated
    EXPECT_EQ(Queue->FirstChild, P1);
    EXPECT_EQ(P1->NextSibling, P3);
    EXPECT_TRUE(TakeErrors().empty());
}

// The last parameter decides whether the starting atom is visited too, which happens for 1 but not
// for 0 or 2. Trees are walked parent first, a layer covers the direct contents, and
// ForAtomsBefore runs backwards from the nearest atom, so from P3 it visits P2 and then P1.
TEST_F(AtomTreeBuiltinsTest, WalksVisitTheirSetAndRestoreA) {
    const struct {
        std::string Call;
        std::string Visited;
    } cases[] = {
        {"ForAtomTreeUnder(Model, visited := Concat(visited, Name(a), [ ]), 0)",
         "Source Queue P1 P2 P3 Sink "},
        {"ForAtomTreeUnder(Model, visited := Concat(visited, Name, [ ]), 1)",
         "Model Source Queue P1 P2 P3 Sink "},
        {"ForAtomTreeUnder(" + Ref(Sink) + ", visited := Concat(visited, Name, [ ]), 0)", ""},
        {"ForAtomLayerUnder(Model, visited := Concat(visited, Name, [ ]), 0)", "Source Queue Sink "},
        {"ForAtomsBefore(" + Ref(P3) + ", visited := Concat(visited, Name, [ ]), 0)", "P2 P1 "},
        {"ForAtomsBefore(" + Ref(P1) + ", visited := Concat(visited, Name, [ ]), 1)", "P1 "},
        {"ForAtomsBehind(" + Ref(P1) + ", visited := Concat(visited, Name, [ ]), 1)", "P1 P2 P3 "},
        {"ForAtomsBehind(" + Ref(P1) + ", visited := Concat(visited, Name, [ ]), 2)",
         "P2 P3 "}, // only 1 includes
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Walk(c.Call), c.Visited) << c.Call;
        EXPECT_EQ(Run(c.Call).Number, 0);
    }
    Walk("ForAtomTreeUnder(Model, visited := Concat(visited, Name, [ ]), 0)");
    // The last atom visited was Sink, but a ends as Model, the atom given by the walk's first
    // parameter.
    EXPECT_EQ(Handler().LastAtom, Model);
    EXPECT_TRUE(TakeErrors().empty());
}

// A model tree window whose selection the test sets.
class FakeModelTree : public AtomEditor {
public:
    // Holds an atom ID, not a handle or a pointer, so TreeAtom has to look the atom up and may
    // find none.
    std::int32_t Selected = 0;
    // Records the atom passed on by an assignment to TreeAtom.
    TAtom* SelectedNode = nullptr;
    std::int32_t SelectedAtom() const override { return Selected; }
    bool SelectAtomNode(TAtom* atom) override {
        SelectedNode = atom;
        return true;
    }
    int AddTreeIcon(const std::string&) override { return -1; }
    void ShowTree(const std::string&, const std::string&, TAtom*, bool, bool, bool) override {}
    void RebuildTree(const std::string&, TAtom*) override {}
    void SelectFont() override {}
};

// Headless services with the test's own tree window and scripted answers to questions. Only a
// reference to the tree is kept, so the tree must outlive the installed environment.
class TreeWindowEnvironment : public HeadlessEnvironmentServices {
public:
    explicit TreeWindowEnvironment(FakeModelTree& tree) : Tree_(tree) {}
    AtomEditor& ModelTree() override { return Tree_; }
    // Answers the questions of information boxes in turn and keeps them.
    TAnswer AskInformation(const std::string& text, TQuestionButtons) override {
        Questions.push_back(text);
        // The question is stored first, so the count of questions points just past its answer: the
        // first question takes Answers[0]. When the answers run out the box counts as not shown,
        // as it would without a screen.
        return Questions.size() <= Answers.size() ? Answers[Questions.size() - 1] : TAnswer::NotShown;
    }
    std::vector<TAnswer> Answers;
    std::vector<std::string> Questions;

private:
    FakeModelTree& Tree_;
};

// While a model file loads, a name of an earlier library is converted when the user agrees.
TEST_F(AtomTreeBuiltinsTest, OldLibraryNamesWhileAModelLoads) {
    TAtom* product = Make(Library, "Product");
    TAtom* old = Make(Library, "T050 Product");
    FakeModelTree tree;
    auto environment = std::make_unique<TreeWindowEnvironment>(tree);
    // Taken before ownership moves to the installed services. The reference stays good until they
    // are replaced at the end of the test.
    TreeWindowEnvironment& asked = *environment;
    InstallEnvironmentServices(std::move(environment));
    // Yes to the first question converts the name, so Product is found, and sets the choice to 2
    // after a single question. Otherwise a second question follows, the atom with the old name is
    // found and the choice is 1; Yes to the second also sets gNoModelUpgrade.
    const struct {
        std::vector<TAnswer> Answers;
        TAtom* Found;
        int Choice;
        bool NoUpgrade;
        std::size_t Questions;
    } cases[] = {
        {{TAnswer::Yes}, product, 2, false, 1},
        {{TAnswer::No, TAnswer::Yes}, old, 1, true, 2},
        {{TAnswer::No, TAnswer::No}, old, 1, false, 2},
        {{}, old, 1, false, 2}, // no screen: nothing is converted
    };
    for (const auto& c : cases) {
        // Marks a model as loading for this case alone; the guard restores the flag when the loop
        // body ends.
        TRestoreOnExit<bool> loading(gModelLoading, true);
        // The choice is remembered between look-ups, so without this reset the next case would not
        // be asked again.
        gModelUpgradeChoice = 0;
        gNoModelUpgrade = false;
        asked.Answers = c.Answers;
        asked.Questions.clear();
        Check({{"AtomByName([t050 product], Library)", c.Found, {}},
               {"AtomByName([t050 product], Library)", c.Found, {}},    // asked once per load
               {"ptv(AtomByName([t050 product], Library))", c.Found, {}}}); // also answered in place
        EXPECT_EQ(gModelUpgradeChoice, c.Choice);
        EXPECT_EQ(gNoModelUpgrade, c.NoUpgrade);
        // Three look-ups ran above, yet one or two questions are expected, which shows that the
        // first look-up's choice served the other two.
        EXPECT_EQ(asked.Questions.size(), c.Questions);
    }
    EXPECT_EQ(asked.Questions[0].substr(0, 59),
              "Korvantile Velastro detected that you want to open a model\r");
    // A Yes is ready, but with no model loading it must not be used: the old name finds the old
    // atom and the choice stays 0.
    asked.Answers = {TAnswer::Yes};
    gModelUpgradeChoice = 0;
    Check({{"AtomByName([t050 product], Library)", old, {}}}); // not loading: the name as given
    Check({{"AtomByName([Product], Library)", product, {}}});
    EXPECT_EQ(gModelUpgradeChoice, 0);
    gNoModelUpgrade = false;
    // The environment refers to the local tree, so it has to go before the tree does; asked must
    // not be used after this line.
    InstallEnvironmentServices(nullptr);
}

TEST_F(AtomTreeBuiltinsTest, TreeAtomReadsAndSelectsTheModelTreeWindow) {
    // Without a screen the model tree window shows nothing, and a tree window with nothing selected
    // answers atom number 1: the main root.
    ASSERT_EQ(Handler().MainRoot->ID, 1);
    Check({{"TreeAtom", Handler().MainRoot, {}}});
    FakeModelTree tree;
    InstallEnvironmentServices(std::make_unique<TreeWindowEnvironment>(tree));
    tree.Selected = P2->ID;
    Check({{"TreeAtom", P2, {}}});
    tree.Selected = 99999;
    Check({{"TreeAtom", nullptr, {}}});
    // An assignment to TreeAtom selects the atom in the window. The fake records it in
    // SelectedNode and leaves Selected as it was.
    Run("Set(TreeAtom, " + Ref(Sink) + ")");
    EXPECT_EQ(tree.SelectedNode, Sink);
    InstallEnvironmentServices(nullptr);
}

// A 2D view without a screen: its selection and display atom are all the tests read.
class FakeView : public testing::TNull2DView {
public:
    // AnimAtom reads the first entry, so the order in which the test fills this list matters.
    std::vector<TAtom*> Selected;
    TAtom* Display = nullptr;

    TAtom* DisplayAtom() const override { return Display; }
    void SetDisplayAtom(TAtom* atom) override { Display = atom; }
    const std::vector<TAtom*>& Selection() const override { return Selected; }
    bool AddToSelection(TAtom* atom) override {
        Selected.push_back(atom);
        return true;
    }
    void ClearSelection() override { Selected.clear(); }
    // Replaces the whole selection by one atom, unlike AddToSelection, and the test relies on that
    // difference.
    void SelectAtom(TAtom* atom) override { Selected = {atom}; }
};

TEST_F(AtomTreeBuiltinsTest, AtomsOfTheViews) {
    Check({
        {"AnimAtom", nullptr, {}}, // no view without a screen
        {"DispAtom", nullptr, {}},
    });
    // With no view to write to, these calls do nothing and report nothing.
    EXPECT_EQ(Run("SetDispAtom(Model)").Number, 0);
    Run("Set(AnimAtom, Model)");
    Run("Set(DispAtom, Model)");
    EXPECT_TRUE(TakeErrors().empty());

    FakeView view;
    // The view is registered by address and lives on the stack, so the Forget at the end of the
    // test must come before it goes out of scope.
    Views().Engines().SetActive2DEngine(&view);
    Check({{"AnimAtom", nullptr, {}}}); // nothing selected
    // P2 is listed first although P1 comes first in the tree, so the answer P2 shows that
    // selection order counts.
    view.Selected = {P2, P1};
    Check({{"AnimAtom", P2, {}}});
    Run("Set(AnimAtom, " + Ref(Sink) + ")");
    EXPECT_EQ(view.Selected, std::vector<TAtom*>{Sink});

    Run("SetDispAtom(" + Ref(Queue) + ")");
    Check({{"DispAtom", Queue, {}}});
    Run("DispAtom := Model");
    EXPECT_EQ(view.Display, Model);
    // a is cleared so that no atom is at hand when 0 is assigned. The write is then reported and
    // the view keeps Model as its display atom.
    Handler().LastAtom = nullptr;
    Run("Set(DispAtom, 0)");
    EXPECT_EQ(view.Display, Model);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3533)});
    Views().Engines().Forget(&view);
}

// Asks the function table which IDs still lack a routine and expects none of those tested here
// among them. A failure prints the ID.
TEST_F(AtomTreeBuiltinsTest, NoneOfTheIdsIsLeftUnbuilt) {
    const int ids[] = {46,  57,  58,  59,  60,  61,  63,  64,  65,  66,  67,  68,  150, 151, 152, 162, 214,
                       215, 216, 217, 239, 240, 241, 278, 279, 328, 329, 337, 338, 406, 407, 430, 554, 555};
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : ids)
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

} // namespace
} // namespace kq

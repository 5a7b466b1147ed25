#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kernel/script/script_prepare.h"
#include "kernel/script/script_text_window.h"
#include "kernel/script/support_lists.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/settings/preferences.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/simulation/simulator.h"
#include "tests/kernel/script/interpreter_fixture.h"
#include "tests/kernel/simulation/core_startup_fixture.h"

namespace kq {
namespace {

// The first difference between two trees, "" when they are alike node for node: kind, function,
// routine, generation, constant, variable, parameters, and the link of each parameter to its call.
std::string TreeDifference(const TScriptNode* a, const TScriptNode* b, const std::string& where = "root") {
    if (a->Flags != b->Flags) return where + ": flags";
    if (a->FunctionId != b->FunctionId || a->Routine != b->Routine || a->Generation != b->Generation)
        return where + ": function";
    if (std::memcmp(&a->Value, &b->Value, 10) != 0 || a->Text != b->Text || a->Variable != b->Variable)
        return where + ": constant or variable";
    if (a->ParamCount != b->ParamCount || a->Params.size() != b->Params.size()) return where + ": parameter count";
    for (std::size_t i = 0; i < a->Params.size(); ++i) {
        const std::string inner = where + "/" + std::to_string(i + 1);
        const TScriptNode* parentA = a->Params[i]->Parent;
        const TScriptNode* parentB = b->Params[i]->Parent;
        if ((parentA == a) != (parentB == b) || (parentA != a && (parentA != nullptr || parentB != nullptr)))
            return inner + ": link";
        if (std::string difference = TreeDifference(a->Params[i], b->Params[i], inner); !difference.empty())
            return difference;
    }
    return {};
}

class PlainCompilerTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        for (const char* name : {"x", "Pi"}) {
            auto variable = std::make_unique<TScriptVariable>();
            variable->Name = name;
            interpreter.Variables.push_back(std::move(variable));
        }
        interpreter.RegisterFunction("MyFn", "Basic", "", "", "p(1)*2", 0, 2, false, false, true, "");
    }

    // The fast compiler's tree of the prepared Text against the general compiler's; "taken" when they
    // are alike, "left" when the fast compiler leaves the text to the general one.
    std::string Compare(const std::string& text) {
        PScriptNode plain = interpreter.CompilePlain(text);
        if (plain == nullptr) return "left";
        PScriptNode general = interpreter.CompileNode(text);
        const bool failed = interpreter.CompileError;
        interpreter.CompileError = false;
        std::string difference = failed ? "general compiler failed" : TreeDifference(plain, general);
        FreeExprNode(plain);
        FreeExprNode(general);
        return difference.empty() ? "taken" : difference;
    }
};

struct PlainCase {
    const char* Text;
    const char* Outcome;
};

TEST_F(PlainCompilerTest, PlainTextsGiveTheGeneralCompilersTreeAndTheRestIsLeftToIt) {
    std::string mostParams = "Concat([0]";
    for (int i = 1; i < 255; ++i)
        mostParams += ",[" + std::to_string(i) + "]";
    const std::string tooManyParams = mostParams + ",1)";
    mostParams += ")";
    const std::vector<PlainCase> cases = {
        // The statements of saved models.
        {"", "taken"},
        {"sets", "taken"},
        {"int010(AtomByName([main],Main))", "taken"},
        {"CreateAtom(AtomByName([Entity],Main),Up(s),[],1)", "taken"},
        {"int023([e],0,1226)", "taken"},
        {"Version:=0", "taken"},
        {"SetTreeIcon([])", "taken"},
        {"SetSize(1,1,1)", "taken"},
        {"int018", "taken"},
        // Numbers, literals, variables, names and calls.
        {"-5", "taken"},
        {"+7", "taken"},
        {"1.5e-3", "taken"},
        {"123456789012345678901", "taken"},
        {"[a,b(c):=1+2]", "taken"},
        {"x", "taken"},
        {"Pi", "taken"},
        {"myfn(3)", "taken"},
        {"MYFN", "taken"},
        {"DISABLEICONROTATION(0)", "taken"},
        {"disableIconRotation(0)", "taken"},
        {"If(1,If(x,[a],-2),Concat([(],[)]))", "taken"},
        {"Do(x:=1,x:=[two],x:=AtomByName([a],Main),x:=-1.5e-7,x:=y)", "left"},
        {"Do(x:=1,x:=[two],x:=AtomByName([a],Main),x:=-1.5e-7)", "taken"},
        {"x:=If(x>1,[a],[b])", "left"},
        {"x:=If(1,[a>b],[b])", "taken"},
        {"Version:=[v]", "taken"},
        // Shapes the general compiler rewrites, refuses or reads in its own way.
        {"x+1", "left"},
        {"x:=x+1", "left"},
        {"x:=-x", "left"},
        {"x:=1:=2", "left"},
        {"x:=(1)", "left"},
        {"x:=[a],[b]", "left"},
        {"(x):=1", "left"},
        {"If(x,1)=1", "left"},
        {"c.Name", "left"},
        {"Main.Name", "left"},
        {"[a[b]c]", "left"},
        {"[abc", "left"},
        {"[a]b", "left"},
        {"If(1,[a[b]])", "left"},
        {"Concat()", "left"},
        {"SetSize(1,,1)", "left"},
        {"SetSize(1,1,)", "left"},
        {"SetSize(1,1)", "left"},
        {"SetSize(1,1,1))", "left"},
        {"SetSize(1,(1,1)", "left"},
        {"Unknown(1)", "left"},
        {"unknown", "left"},
        {"x[1]", "left"},
        {"Pi[1]", "left"},
        {"x:=Pi[1]", "left"},
        {"x:=[a]]", "left"},
        {"(1)", "left"},
        {"protectedcode(1)", "left"},
        {mostParams.c_str(), "taken"},
        {tooManyParams.c_str(), "left"},
    };
    for (const std::uint8_t debugState : {std::uint8_t{0}, std::uint8_t{kDebugNotDebuggable}}) {
        interpreter.DebugState = debugState;
        for (const PlainCase& c : cases)
            EXPECT_EQ(Compare(c.Text), c.Outcome) << c.Text << " (debug state " << int(debugState) << ")";
    }
    EXPECT_TRUE(TakeErrors().empty());

    // A variable whose name holds a parenthesis is left too: the fast compiler's parentheses are calls.
    auto variable = std::make_unique<TScriptVariable>();
    variable->Name = "Up(s)";
    interpreter.Variables.push_back(std::move(variable));
    EXPECT_EQ(Compare("Up(s)"), "left");
    EXPECT_EQ(Compare("CreateAtom(AtomByName([Entity],Main),Up(s),[],1)"), "left");
    PScriptNode tree = interpreter.CompileText("Up(s)");
    ASSERT_NE(tree, nullptr);
    EXPECT_TRUE(tree->Flags & kNodeVariable);
    FreeExprNode(tree);
}

// Statements made of the pieces of saved models, with characters of the shapes the fast compiler
// must leave put in at random places: whatever it takes must come out as the general compiler's tree.
class TStatementMaker {
public:
    explicit TStatementMaker(unsigned seed) : fRandom(seed) {}

    std::string Statement() {
        std::string text = Piece(0);
        for (int damage = Pick(4) == 0 ? 1 + Pick(2) : 0; damage > 0; --damage)
            text.insert(Pick(static_cast<int>(text.size()) + 1), 1, "+-*/:=<>&|^%()[],.{"[Pick(19)]);
        return text;
    }

private:
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(fRandom); }

    std::string Piece(int depth) {
        static const char* const kLeaves[] = {"1",   "-2",  "1.5e3", "+4",     "[a]",  "[]",   "[a,b]", "[(]",
                                              "[a[b]]", "x", "Pi",   "Main",   "c.x",  "sets", "unknown"};
        static const char* const kHeads[] = {"If", "Concat", "SetSize", "Do", "MyFn", "Up", "Nothing"};
        const int choice = depth > 3 ? 0 : Pick(3);
        if (choice == 0) return kLeaves[Pick(std::size(kLeaves))];
        if (choice == 1) return "x:=" + Piece(depth + 1);
        std::string call = std::string(kHeads[Pick(std::size(kHeads))]) + "(";
        for (int i = 0, count = 1 + Pick(4); i < count; ++i)
            call += (i > 0 ? "," : "") + Piece(depth + 1);
        return call + ")";
    }

    std::mt19937 fRandom;
};

TEST_F(PlainCompilerTest, GeneratedStatementsTakenByTheFastCompilerGiveTheGeneralCompilersTree) {
    interpreter.DebugState = kDebugNotDebuggable;
    TStatementMaker maker(20261215);
    int taken = 0;
    for (int i = 0; i < 4000; ++i) {
        const std::string text = maker.Statement();
        const std::string outcome = Compare(text);
        taken += outcome == "taken";
        if (outcome != "taken" && outcome != "left") ADD_FAILURE() << text << ": " << outcome;
    }
    EXPECT_GT(taken, 800);
    EXPECT_LT(taken, 3600);
    TakeErrors();
}

// A script text runs its repeated statements from kept trees: each must still do what a tree compiled
// afresh would, also after a variable was made or renamed (the fixture's "Pi" to "pI" and back)
// under a name the statement uses.
TEST_F(PlainCompilerTest, RepeatedStatementsOfATextFollowTheNamesAsTheyStandWhenTheyRun) {
    interpreter.ExecuteTextSection("Dim([s], vbString, []);"
                                   "Dim([pI], vbValue, 5);"
                                   "Dim([a], vbValue, 0);"
                                   "s := Concat(s, [x]); s := Concat(s, [x]); s := Concat(s, [x]);"
                                   "a := Pi;"
                                   "Dim([first], vbValue, a);"
                                   "Dim([Pi], vbValue, 7);"
                                   "a := Pi;"
                                   "Dim([second], vbValue, a);"
                                   "a := Now;"
                                   "Dim([Now], vbValue, 9);"
                                   "a := Now;",
                                   "");
    EXPECT_TRUE(TakeErrors().empty());
    ASSERT_NE(interpreter.FindVariable("s"), nullptr);
    EXPECT_EQ(interpreter.FindVariable("s")->Text, "xxx");
    ASSERT_NE(interpreter.FindVariable("first"), nullptr);
    EXPECT_NEAR(static_cast<double>(interpreter.FindVariable("first")->Number), 3.14159265, 1e-6);
    ASSERT_NE(interpreter.FindVariable("second"), nullptr);
    EXPECT_EQ(interpreter.FindVariable("second")->Number, 7);
    EXPECT_EQ(interpreter.FindVariable("a")->Number, 9);
}

// A statement of the text that registers or replaces a user function changes what the repeated
// statements after it call.
TEST_F(PlainCompilerTest, RepeatedStatementsFollowTheUserFunctionsAsTheyStandWhenTheyRun) {
    interpreter.ExecuteTextSection("Dim([r], vbValue, 0);"
                                   "r:=r+Twice(1);r:=r+Twice(1);"
                                   "RegisterFunction([Twice], [Basic], 1, 1, [p(1) * 2]);"
                                   "r:=r+Twice(1);r:=r+Twice(1);"
                                   "RegisterFunction([Twice], [Basic], 1, 1, [p(1) * 3]);"
                                   "r:=r+Twice(1);",
                                   "");
    ASSERT_NE(interpreter.FindVariable("r"), nullptr);
    EXPECT_EQ(interpreter.FindVariable("r")->Number, 7);
    EXPECT_EQ(TakeErrors().size(), 2u);
}

// Kept trees are found by the statement as scanned: spellings of one statement that differ in
// blanks, line breaks and comments each run as the statement they prepare to, also after a name
// they use changed its meaning; each moves the progress of an opening file by its prepared size.
class ProgressSum : public HeadlessEnvironmentServices {
public:
    void SetStatusProgress(int position) override { Positions.push_back(position); }
    int GetStatusProgress() override { return Positions.empty() ? 0 : Positions.back(); }
    std::vector<int> Positions;
};

TEST_F(PlainCompilerTest, SpellingsOfAStatementRunAsTheirPreparedTextAndCountItsSize) {
    auto recorder = std::make_unique<ProgressSum>();
    ProgressSum* progress = recorder.get();
    auto previous = InstallEnvironmentServices(std::move(recorder));
    gProgressBarForOpen = true;
    interpreter.ExecuteTextSection("Dim([a], vbValue, 0);"
                                   "Dim([pI], vbValue, 5);"
                                   "a:=a+Pi;a:=a+Pi;\r\n a := a + Pi {twice} ;a:=a+Pi;"
                                   "Dim([Pi], vbValue, 7);"
                                   "a:=a+Pi; a := a + Pi ;a:=a+Pi;",
                                   "");
    gProgressBarForOpen = false;
    const auto installed = InstallEnvironmentServices(std::move(previous));
    EXPECT_TRUE(TakeErrors().empty());
    ASSERT_NE(interpreter.FindVariable("a"), nullptr);
    EXPECT_NEAR(static_cast<double>(interpreter.FindVariable("a")->Number), 4 * 3.14159265358979 + 3 * 7, 1e-9);
    const int dimA = static_cast<int>(std::strlen("Dim([a],vbValue,0)"));
    const int dimPi = static_cast<int>(std::strlen("Dim([Pi],vbValue,7)")) * 2;
    const int add = static_cast<int>(std::strlen("a:=a+Pi"));
    ASSERT_EQ(progress->Positions.size(), 10u);
    EXPECT_EQ(progress->Positions.back(), dimA + dimPi + 7 * add);
}

// A kept tree whose statement comes again with other constants in parameters of its calls (or other
// comments) is run with those constants put in, where the general compiler gives that tree; anything
// else compiles afresh. The probe stands in for Do and compares the tree it runs in with the general
// compiler's tree of the statement, in the order the statements compile.
struct TProbeRun {
    const TScriptNode* Root;
    std::string Difference;
};
std::vector<TProbeRun>* gProbeRuns = nullptr;
const std::vector<std::string>* gProbeTexts = nullptr;

long double ProbeRun(int, TScriptNode* node, std::string&) {
    const std::string& text = gProbeTexts->at(gProbeRuns->size());
    PScriptNode general = gInterpreter->CompileNode(text);
    gProbeRuns->push_back(
        {node, gInterpreter->CompileError ? "general compiler failed" : TreeDifference(node, general)});
    FreeExprNode(general);
    return 0;
}

struct ConstantCase {
    const char* First;
    const char* Second;
    bool Reused; // the second statement runs in the first one's tree
};

TEST_F(PlainCompilerTest, AStatementWithOtherConstantsRunsInTheKeptTreeOnlyWhereTheCompilerGivesThatTree) {
    const ConstantCase cases[] = {
        {"Do(5)", "Do(17)", true},
        {"Do(5)", "Do(+5)", true},
        {"Do(5)", "Do(-1.5e-3)", true},
        {"Do(5)", "Do(1e300)", true},
        {"Do(5,[a])", "Do(5,[bc d])", true},
        {"Do(5,[a])", "Do([x],-7)", true},
        {"Do(5)", "Do([a;b,c)])", true},
        {"Do(Concat([a],1),2)", "Do(Concat([bb],-1.5e3),20)", true},
        {"Do(1, 2)", "Do(3, 2)", true},
        // Constants of the same length, which take the place of the old ones in the kept text.
        {"Do(5)", "Do(6)", true},
        {"Do(5,[ab],7)", "Do(6,[cd],8)", true},
        // Whole numbers, read at once up to the "," or ")" that ends them: of other lengths, a
        // zero that keeps its sign, and on both sides of the 18 digits that are read so.
        {"Do(5,66)", "Do(777,8)", true},
        {"Do(5)", "Do(-0)", true},
        {"Do([a],5)", "Do(123456789012345678,-5)", true},
        {"Do(5)", "Do(1234567890123456789)", true},
        {"Do(5)", "Do(7[a])", false},
        {"Do(5)", "Do(7x,1)", false},
        {"Do(5)", "Do(+)", false},
        {"Do(5)", "Do(0x1)", false},
        {"Do(5)", "Do(1,5)", false},
        {"Do([a])", "Do(])", false},
        {"Do([a])", "Do({b})", false},
        {"Do(1, 2)", "Do(3, 4)", false},
        {"Do(5)", "Do(x5)", false},
        {"Do(5)", "Do(1.5.5)", false},
        {"Do(5)", "Do(5e)", false},
        {"Do(5)", "Do(1e400)", false}, // beyond the range of a double: no number
        {"Do(5)", "Do(-)", false},
        {"Do(5)", "Do(x)", false},
        {"Do(5)", "Do(Pi)", false},
        {"Do(5)", "Do( 6)", false},
        {"Do(5)", "Do(6 )", false},
        {"Do(5)", "Do(6{c})", false},
        {"Do(5)", "Do((6))", false},
        {"Do(5)", "Do()", false},
        {"Do(5)", "Do(6,7)", false},
        {"Do(5)", "Do([a[b]])", false},
        {"Do(5)", "Do([a]b])", false},
        {"Do(5)", "Do([a\tb])", false},
        {"Do(5)", "Do([a\nb])", false},
        {"Do(5)", "Do([a}b])", false},
        {"Do(5)", "Do([a{b])", false},
        {"Do(x:=5)", "Do(x:=6)", false},
        {"Do(If(1,2))", "Do(If(1,[2]))", true},
        {"Do(Abs(7))", "Do(Abs(8))", true},
        // Comments, which preparation drops whole.
        {"{a}Do(5)", "{b c}Do(5)", true},
        {"{a}Do(5)", "{b c}Do(6)", true},
        {"Do(5) {[}", "Do(5) {;]}", true},
        {"{a}Do(5)", "{b{c}Do(5)", false},
        {"{a}Do(5)", "{b}}Do(5)", false},
        {"{a}Do(5)", "Do(5)", false},
        {"Do(5)", "{a}Do(5)", false},
        {"Do({a}5)", "Do([x])", false},
    };
    interpreter.FunctionTable.Set(interpreter.FunctionId("Do"), ProbeRun);
    auto recorder = std::make_unique<ProgressSum>();
    ProgressSum* progress = recorder.get();
    auto previous = InstallEnvironmentServices(std::move(recorder));
    gProgressBarForOpen = true;
    const auto check = [&](const ConstantCase& c) {
        // The statement before each one learns it as its follower, so that the next repeat meets
        // the kept tree of the other.
        const std::vector<std::string> statements = {"Do([p])", c.First,   "Do([p])",
                                                     c.Second,  "Do([p])", c.First};
        std::vector<std::string> texts;
        std::size_t preparedSize = 0;
        for (const std::string& statement : statements) {
            PScriptNode tree = interpreter.CompileText(statement);
            if (tree != nullptr) texts.push_back(interpreter.SourceText);
            preparedSize += interpreter.SourceText.size();
            FreeExprNode(tree);
        }
        const std::vector<std::string> expectedErrors = TakeErrors();
        std::vector<TProbeRun> runs;
        gProbeRuns = &runs;
        gProbeTexts = &texts;
        progress->Positions.clear();
        std::string script;
        for (const std::string& statement : statements)
            script += statement + ";";
        interpreter.ExecuteTextSection(script, "");
        EXPECT_EQ(TakeErrors(), expectedErrors) << c.Second;
        ASSERT_EQ(runs.size(), texts.size()) << c.Second;
        for (const TProbeRun& run : runs)
            EXPECT_EQ(run.Difference, "") << c.Second;
        EXPECT_EQ(progress->GetStatusProgress(), static_cast<int>(preparedSize)) << c.Second;
        if (c.Reused) {
            ASSERT_EQ(runs.size(), 6u) << c.Second;
            EXPECT_EQ(runs[3].Root, runs[1].Root) << c.Second;
            EXPECT_EQ(runs[5].Root, runs[1].Root) << c.Second;
        } else if (runs.size() == 6) {
            EXPECT_NE(runs[3].Root, runs[1].Root) << c.Second;
        }
    };
    for (const ConstantCase& c : cases)
        check(c);
    // A variable named as the call around the new constant stands for that text.
    auto variable = std::make_unique<TScriptVariable>();
    variable->Name = "Abs(8)";
    interpreter.Variables.push_back(std::move(variable));
    check({"Do(Abs(7))", "Do(Abs(8))", false});
    gProgressBarForOpen = false;
    InstallEnvironmentServices(std::move(previous));
    gProbeRuns = nullptr;
    gProbeTexts = nullptr;
}

// Where a text repeats its statements, the statement expected next is taken without a scan: the
// statements that run must be those the scan gives, in the sections the scan finds, also where the
// text is read on in pieces.
TEST_F(PlainCompilerTest, RepeatedStatementsRunAsTheScanSplitsTheText) {
    struct TextCase {
        const char* Text;
        const char* Section;
    };
    const TextCase cases[] = {
        {"Trace([a]);Trace([b]);Trace([a]);Trace([b]);Trace([a]);Trace([b])x;Trace([a]);Trace([b]);", ""},
        {"Trace([a]);Trace([b]);Trace([a]);Trace([b]{c;});Trace([a]);Trace([b]);Trace([a]);Trace([b])", ""},
        {"Trace([a;]);Trace([b]);Trace([a;]);Trace([b][;]);Trace([a;]);Trace([b]);Trace([a;]);Trace([b]", ""},
        {"Trace([a]);Trace([b]);Trace([a]);Trace([b]){;Trace([a]);Trace([b]);", ""},
        {"Trace([a]);Trace([b]);Trace([a]);Trace([b]);{{S}}Trace([a]);Trace([b]);{{T}}Trace([a]);Trace([b]);"
         "{{S}}Trace([a]);Trace([b]);{{S",
         "S"},
        {"Trace([a]);Trace([b]);Trace([a]);Trace([b]){{S}};Trace([a]);Trace([b]);", "S"},
        {"Trace(1);Trace(2);Trace(1);Trace(2);Trace(1);Trace(2 );Trace(1);Trace(2)", ""},
        // Whole numbers that change and their lengths with them, one followed by what does not end a
        // statement, and one that the text ends.
        {"Trace(1);Trace(0);Trace(22);Trace(0);Trace(-333);Trace(0);Trace(4444)x;Trace(0);Trace(55);Trace(0);"
         "Trace(666",
         ""},
        // Other constants of the same length one after the other, and the first again.
        {"Trace([1]);Trace(0);Trace([2]);Trace(0);Trace([3]);Trace(0);Trace([2]);Trace(0);Trace([3]);Trace(0)",
         ""},
        // The expected statement with other constants, which may hold what ends a statement elsewhere.
        {"Trace([a]);Trace([b]);Trace([a]);Trace([c;d]);Trace([a]);Trace([e);Trace(f]);Trace([a]);Trace([g]",
         ""},
        {"Trace(1,[a]);Trace(2,[b]);Trace(1,[c]);Trace(2,[d]);Trace(3,[e;]);"
         "Trace(2,[f]) ;Trace(4e,[g]);Trace(5,[h",
         ""},
        {"{a}Trace(1);{b}Trace(2);{c;}Trace(1);{d}Trace(2);{e}Trace(3){;}Trace(4);{f}Trace(5;{g}Trace(6", ""},
        {"Trace([a]);Trace([b]);Trace([a]);Trace([c])x;Trace([a]);Trace([d]) ;Trace([a]);Trace([e]){;}", ""},
        {"Trace([a]);Trace([b]);Trace([x]);Trace([b]);Trace([y]);Trace([b][;]);Trace([z]);Trace([b]", ""},
        {"Trace([a]);{{S}}Trace([b]);Trace([a]);{{S}}Trace([c]);Trace([a]);{{T}}Trace([d]);"
         "Trace([a]);{{S}}Trace([e])",
         "S"},
        {"Trace(1);Trace(2);Trace(3);Trace(4);Trace(5);Trace(6);Trace(7);Trace(8);Trace(9);Trace(10);"
         "Trace(11)",
         ""},
        // Statements the scan takes as expected (as they stand or with other constants) in a section
        // that does not run, then the expected one where it runs with other constants again.
        {"{{S}}Trace(1);Trace(2);Trace(1);Trace(2);{{T}}Trace(1);Trace(7);{{S}}Trace(2);Trace(1);Trace(8);"
         "{{T}}Trace(9);{{S}}Trace(3);Trace(2)",
         "S"},
    };
    std::vector<std::string> lines;
    const TraceSink previous = SetTraceSink([&lines](const std::string& text, bool isError) {
        lines.push_back((isError ? "error: " : "") + text);
    });
    for (const TextCase& c : cases) {
        interpreter.ExecuteTextSection(c.Text, c.Section);
        const std::vector<std::string> run = std::exchange(lines, {});
        TCompileList list(c.Section);
        ScanStatements(c.Text, std::bind_front(&TCompileList::OnSection, &list), [&](std::string_view span) {
            std::string ignored;
            if (list.Collecting() && !span.empty()) interpreter.ExecuteCommand(std::string(span), ignored);
        });
        EXPECT_EQ(run, std::exchange(lines, {})) << c.Text;
        EXPECT_FALSE(run.empty()) << c.Text;
        // The same text read on in pieces this small, so that statements, literals, comments and
        // section headers lie across the end of the window.
        for (const std::size_t piece : {1, 2, 3, 5, 8}) {
            const std::string_view text = c.Text;
            std::size_t at = 0;
            TScriptTextWindow window(
                [&](char* into, std::size_t room) {
                    const std::size_t count = std::min({room, piece, text.size() - at});
                    std::memcpy(into, text.data() + at, count);
                    at += count;
                    return count;
                },
                piece);
            interpreter.ExecuteTextSection(window, c.Section);
            EXPECT_EQ(std::exchange(lines, {}), run) << c.Text << " in pieces of " << piece;
        }
    }
    SetTraceSink(previous);
}

TEST_F(PlainCompilerTest, BareNamesAreLeftToTheGeneralCompilerWhileLocalNamesApply) {
    TAtomHandler handler;
    TAtom* queue = NewAtomRecord();
    queue->Name = "Queue1";
    handler.MainRoot = queue;
    handler.SetAttributeCount(*queue, 1, "");
    handler.SetAttributeName(*queue, 1, "Status");
    interpreter.LocalSyntax.Atom = queue;
    const PlainCase cases[] = {
        {"Status", "left"}, {"Version:=0", "left"}, {"SetStatus(Status)", "left"},
        {"x", "taken"},     {"Status(1)", "taken"}, {"If(1,[a])", "taken"},
    };
    for (const PlainCase& c : cases)
        EXPECT_EQ(Compare(c.Text), c.Outcome) << c.Text;
    interpreter.LocalSyntax.Atom = nullptr;
}

TEST_F(PlainCompilerTest, StatementsNearTheNestingLimitAreLeftToTheGeneralCompiler) {
    gPreferences.ScriptNesting = 8;
    EXPECT_EQ(Compare("If(1,2)"), "left");
    EXPECT_EQ(Compare("12"), "taken");
    gPreferences.ScriptNesting = kDefaultScriptNesting;
}

TEST_F(PlainCompilerTest, CompileTextReportsAsBeforeForTextsTheFastCompilerLeaves) {
    interpreter.DebugState = kDebugNotDebuggable;
    PScriptNode tree = interpreter.CompileText("  SetSize( 1, 1 )  {a comment}");
    EXPECT_EQ(tree, nullptr);
    EXPECT_EQ(interpreter.SourceText, "SetSize(1,1)");
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{"Function \"SetSize\" called with 2 parameters, expected 3 minimum, 4 maximum in "
                                                      "statement: SetSize(1,1)"}));
    tree = interpreter.CompileText("{Atom: e}\r\n  SetSize(1, 1, 1)");
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(interpreter.SourceText, "SetSize(1,1,1)");
    EXPECT_EQ(tree->ParamCount, 3);
    FreeExprNode(tree);

    // The source text, prepared in place, may be handed in again.
    tree = interpreter.CompileText(interpreter.SourceText);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(interpreter.SourceText, "SetSize(1,1,1)");
    FreeExprNode(tree);
}

// A statement that waits holds its tree: a repeated waiting statement gets a tree of its own.
TEST_F(StartedCoreTest, AWaitingStatementKeepsItsOwnTreeWhenTheTextRepeatsIt) {
    interpreter.ExecuteTextSection("WaitGlobal(0, Trace([w]));WaitGlobal(0, Trace([w]));", "");
    const auto& waiting = gSimulator->EventList.WaitingList();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_NE(waiting[0].Node, waiting[1].Node);
    EXPECT_TRUE(TakeErrors().empty());
}

// A kept statement that waits on a later run gives its tree to the waiting list: the text does not
// run that tree again but compiles the statement afresh, and each waiting tree runs once more when
// the waiting statements are retried, and is freed then. Here Trace(0) and Trace(1) set the
// condition that Trace(2) gives; Trace(3) counts the runs of the waiting statement.
TEST_F(StartedCoreTest, AKeptStatementThatWaitsOnALaterRunGivesItsTreeToTheWaitingList) {
    static int condition = 0;
    static int runs = 0;
    runs = 0;
    interpreter.FunctionTable.Set(interpreter.FunctionId("Trace"), [](int, TScriptNode* node, std::string&) {
        const long double step = node->Params[0]->Value;
        if (step < 2) condition = static_cast<int>(step);
        runs += step == 3;
        return static_cast<long double>(step == 2 ? condition : 0);
    });
    interpreter.ExecuteTextSection("Trace(1);WaitGlobal(Trace(2), Trace(3));Trace(0);"
                                   "WaitGlobal(Trace(2), Trace(3));WaitGlobal(Trace(2), Trace(3));"
                                   "Trace(1);WaitGlobal(Trace(2), Trace(3));",
                                   "");
    const auto& waiting = gSimulator->EventList.WaitingList();
    ASSERT_EQ(waiting.size(), 2u);
    EXPECT_NE(waiting[0].Node, waiting[1].Node);
    EXPECT_EQ(runs, 2);
    gSimulator->RetryWaitingStatements();
    EXPECT_EQ(runs, 4);
    EXPECT_TRUE(waiting.empty());
    EXPECT_TRUE(TakeErrors().empty());
}

// The statement before a waiting one learns it as its follower; once the waiting statement gives up
// its tree, the follower is looked up afresh, for each repeat.
TEST_F(StartedCoreTest, AStatementBeforeAWaitingOneFindsItsFollowerAfreshEachTime) {
    interpreter.ExecuteTextSection("Dim([n], vbValue, 0);"
                                   "n:=n+1;WaitGlobal(0, Trace([w]));n:=n+1;WaitGlobal(0, Trace([w]));"
                                   "n:=n+1;WaitGlobal(0, Trace([w]));",
                                   "");
    const auto& waiting = gSimulator->EventList.WaitingList();
    ASSERT_EQ(waiting.size(), 3u);
    EXPECT_NE(waiting[0].Node, waiting[1].Node);
    EXPECT_NE(waiting[1].Node, waiting[2].Node);
    ASSERT_NE(interpreter.FindVariable("n"), nullptr);
    EXPECT_EQ(interpreter.FindVariable("n")->Number, 3);
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
} // namespace kq

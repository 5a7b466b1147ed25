/*
 * Compiles statement texts and checks the trees, mostly by rendering them back to text and
 * comparing that with the expected form. Names resolve through several layers: stored items of a
 * form instance, attributes of the context atom, variables and functions; operators are rewritten
 * to calls where no name fits. A tree from CompileText belongs to the caller, who frees it with
 * FreeExprNode. Errors gather in the fixture until TakeErrors empties the list, so a test that
 * compares messages has to clear earlier ones first. Debug state and local names are set on the
 * shared interpreter and influence the compilations that follow.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kernel/base/text_routines.h"
#include "kernel/files/scramblers.h"
#include "kernel/services/guibuilder_services.h"
#include "kernel/services/headless_environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace {

class CompilerTest : public InterpreterTest {
protected:
    // The base class sets up the interpreter first; x is then a known variable in all tests of
    // this fixture.
    void SetUp() override {
        InterpreterTest::SetUp();
        auto x = std::make_unique<TScriptVariable>();
        x->Name = "x";
        interpreter.Variables.push_back(std::move(x));
    }

    // The statement compiled and rendered back on one line; "<nil>" when it does not compile.
    std::string RoundTrip(const std::string& text) {
        PScriptNode node = interpreter.CompileText(text);
        if (node == nullptr) return "<nil>";
        std::string rendered;
        // NodeToText appends to the string; with false as the fourth argument the calls stay on
        // one line.
        interpreter.NodeToText(node, 0, 2, false, 0, rendered);
        FreeExprNode(node);
        return rendered;
    }
};

struct RoundTripCase {
    const char* Text;
    const char* Rendered;
};

TEST_F(CompilerTest, ConstantsVariablesAndCallsRenderBack) {
    // An empty statement compiles to 0. A text that starts with a bracket runs to the end of the
    // statement, and its last character is dropped as the closing bracket: "[abc" gives ab, and
    // "[a]=x" gives the text a]=. Function names come back in the spelling of the function table,
    // so pi turns into Pi.
    const RoundTripCase cases[] = {
        {"", "0"},
        {"1.5", "1.5"},
        {"-5", "-5"},
        {"+7", "7"},
        {"1e3", "1000"},
        {"0.1", "0.1"},
        {"123456789012345678", "1.23456789012346E17"},
        {"[abc]", "[abc]"},
        {"[a[b]c]", "[a[b]c]"},
        {"[abc", "[ab]"},
        {"[", "[]"},
        {"[a]=x", "[a]=]"},
        {"[x  y]", "[x  y]"},
        {"[a;b{c}]", "[a;b{c}]"},
        {"x", "x"},
        {"ColorRed", "ColorRed"},
        {"If(1,2,3)", "If(1,2,3)"},
        {"if(1,[a,b],Concat([x],[(]))", "If(1,[a,b],Concat([x],[(]))"},
        {"Pi", "Pi"},
        {"pi", "Pi"},
        {"If( 1 , {note} 2 )", "If(1,2)"},
        {"Str[abc]", "<nil>"},
    };
    for (const RoundTripCase& c : cases)
        EXPECT_EQ(RoundTrip(c.Text), c.Rendered) << c.Text;
}

TEST_F(CompilerTest, VariablesAreFoundByTheirExactNameBeforeOperatorRewriting) {
    // Variables are matched with their exact case, unlike functions: x is found, X and colorred
    // are not.
    const RoundTripCase cases[] = {
        {"X", "<nil>"},        {"(x)", "x"},               {"(x+1)", "+(x,1)"},
        {"colorred", "<nil>"}, {"x:=a+1", ":=(x,+(a,1))"},
    };
    for (const RoundTripCase& c : cases)
        EXPECT_EQ(RoundTrip(c.Text), c.Rendered) << c.Text;
}

TEST_F(CompilerTest, MemberShorthandsBecomeLabelCalls) {
    // The part before the dot must be a known name, in any case, and is rendered in its standard
    // spelling: MAIN.x refers to Main. An unknown name such as models, or nothing after the dot,
    // makes the statement fail.
    const RoundTripCase cases[] = {
        {"c.Status", "Label([Status],c)"},
        {"I.Status", "Label([Status],i)"},
        {"Main.x", "Label([x],Main)"},
        {"MAIN.x", "Label([x],Main)"},
        {"model.x", "Label([x],Model)"},
        {"c.Status+1", "+(Label([Status],c),1)"},
        {"models.x", "<nil>"},
        {"b.x", "<nil>"},
        {"c.", "<nil>"},
    };
    for (const RoundTripCase& c : cases)
        EXPECT_EQ(RoundTrip(c.Text), c.Rendered) << c.Text;
}

TEST_F(CompilerTest, OperatorsAreRewrittenOnlyWhereTheHeadIsUnknown) {
    // Multiplication binds tighter than addition, and equal ranks group from the left: 1+2*3-4 is
    // (1+(2*3))-4. "-(5)" stays a call, because its head is the function -, while "(-5)" is a
    // constant. Operators inside a text such as [a+b] are left alone, and >= is taken as a whole.
    const RoundTripCase cases[] = {
        {"1+2*3-4", "-(+(1,*(2,3)),4)"},
        {"(1+2)*(3+4)", "*(+(1,2),+(3,4))"},
        {"(-5)", "-5"},
        {"2*(-5)", "*(2,-5)"},
        {"-(5)", "-(5)"},
        {"(x=1)&x", "&(=(x,1),x)"},
        {"(x=1)&(x=2)", "&(=(x,1),=(x,2))"}, // outer parentheses go only when they enclose all
        {"x>=[a+b]", ">=(x,[a+b])"},
        {"If(x>1,x-1,0)", "If(>(x,1),-(x,1),0)"},
    };
    for (const RoundTripCase& c : cases)
        EXPECT_EQ(RoundTrip(c.Text), c.Rendered) << c.Text;
}

// "(x)" means x: a bracketed operand compiles as the operand, alone or inside an expression.
TEST_F(CompilerTest, ABracketedOperandIsTheOperand) {
    // "(x)(x)" begins and ends with a bracket, yet the first one closes before the end, so the
    // outer pair does not enclose one operand and the statement fails.
    const RoundTripCase cases[] = {
        {"(x)", "x"},
        {"((x))", "x"},
        {"(5)", "5"},
        {"(-5)", "-5"},
        {"([a])", "[a]"},
        {"(If(1,2))", "If(1,2)"},
        {"String((x)+1,0,0)", "String(+(x,1),0,0)"},
        {"String((-5),0,0)", "String(-5,0,0)"},
        {"Max((x),(2))", "Max(x,2)"},
        {"(x)*(x)", "*(x,x)"},
        {"(X)", "<nil>"},
        {"()", "<nil>"},
        {"(x)(x)", "<nil>"},
    };
    for (const RoundTripCase& c : cases)
        EXPECT_EQ(RoundTrip(c.Text), c.Rendered) << c.Text;
    // The failing cases above have left their errors in the list; without this the comparison
    // below would see them too.
    TakeErrors();
    EXPECT_EQ(interpreter.CompileText("(X)"), nullptr);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Unknown function or variable \"X\" in statement: (X)"});
}

TEST_F(CompilerTest, CompileErrorsAreReportedWithTheStatement) {
    struct ErrorCase {
        const char* Text;
        std::vector<std::string> Errors;
    };
    const std::string unknown = "Unknown function or variable ";
    // A failing parameter does not stop the compilation: If(Foo,Bar) reports both names. Pi()
    // counts as a call with one parameter, so the wrong count and the unreadable parameter are
    // reported together.
    const ErrorCase cases[] = {
        {"Foo(1)", {unknown + "\"Foo\" in statement: Foo(1)"}},
        {"X", {unknown + "\"X\" in statement: X"}},
        {"If(1)",
         {"Function \"If\" called with 1 parameter, expected 2 minimum, 3 maximum in statement: If(1)"}},
        {"Not(1,2)", {"Function \"Not\" called with 2 parameters, expected 1 in statement: Not(1,2)"}},
        {"Pi()",
         {"Function \"Pi\" called with 1 parameter, expected 0 in statement: Pi()",
          unknown + "\",\" in statement: Pi()"}},
        {"If(1,,2)", {unknown + "\",2\" in statement: If(1,,2)"}},
        {"If(Foo,Bar)",
         {unknown + "\"Foo\" in statement: If(Foo,Bar)", unknown + "\"Bar\" in statement: If(Foo,Bar)"}},
        // A bracket without its partner leaves a name that reads as nothing, or a wrong count.
        {"Max(1,2", {unknown + "\"Max(1,2\" in statement: Max(1,2"}},
        {"If(Foo,Bar", {unknown + "\"If(Foo,Bar\" in statement: If(Foo,Bar"}},
        {"(Sin(1)", {unknown + "\"(Sin\" in statement: (Sin(1)"}},
        {"Concat([a],[b]", {unknown + "\"Concat([a],\" in statement: Concat([a],[b]"}},
        {"Sin(1))", {unknown + "\"Sin(1))\" in statement: Sin(1))"}},
        {"Att([capacity],queue)])",
         {unknown + "\"Att([capacity],queue)])\" in statement: Att([capacity],queue)])"}},
        {"Concat([abc, [def])",
         {"Function \"Concat\" called with 1 parameter, expected 2 minimum, 255 maximum in statement: "
          "Concat([abc, [def])"}},
    };
    for (const ErrorCase& c : cases) {
        EXPECT_EQ(interpreter.CompileText(c.Text), nullptr) << c.Text;
        // The flag describes the latest compilation; the good statement after the loop resets it.
        EXPECT_TRUE(interpreter.CompileError);
        EXPECT_EQ(TakeErrors(), c.Errors) << c.Text;
    }
    PScriptNode node = interpreter.CompileText("If(1,2)");
    EXPECT_FALSE(interpreter.CompileError);
    FreeExprNode(node);
}

TEST_F(CompilerTest, AtMost255ParametersAreTaken) {
    // One value and 254 repetitions of ",1" make 255 parameters.
    std::string params = "1";
    for (int i = 1; i < 255; ++i)
        params += ",1";
    PScriptNode node = interpreter.CompileText("Concat(" + params + ")");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->ParamCount, 255);
    FreeExprNode(node);
    EXPECT_TRUE(TakeErrors().empty());

    // A statement quoted in an error is cut to 250 characters, with its length after it.
    const std::string statement = "Concat(" + params + ",1)";
    // The statement has 7 + 509 + 3 = 519 characters, so the message shows the first 250 and then
    // the number 519.
    EXPECT_EQ(interpreter.CompileText(statement), nullptr);
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{"Too many parameters for \"Concat\" (at most 255) in statement: " +
                                       statement.substr(0, 250) + "... (" + std::to_string(statement.size()) +
                                       " characters)"});
}

// Serves as a recognisable address in the function table; the test compares the pointer.
long double TestRoutine(int, TScriptNode*, std::string&) {
    return 0;
}

TEST_F(CompilerTest, CallNodesTakeTheirRoutineFromTheFunctionTable) {
    // Must come before the compilation, because the node takes over the routine that the table
    // holds at that moment.
    interpreter.FunctionTable.Set(4, TestRoutine);
    PScriptNode node = interpreter.CompileText("If(1,[a])");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->FunctionId, 4);
    EXPECT_EQ(node->Routine, &TestRoutine);
    EXPECT_EQ(node->ParamCount, 2);
    EXPECT_EQ(node->Params[0]->Value, 1);
    EXPECT_EQ(node->Params[1]->Text, "a");
    FreeExprNode(node);
}

TEST_F(CompilerTest, NodesCarryLinkWordsWhileTheInterpreterIsDebuggable) {
    PScriptNode node = interpreter.CompileText("If(1,x)");
    ASSERT_NE(node, nullptr);
    // The flag says that Parent is valid. A root has a null Parent as well, so the pointer alone
    // cannot tell a linked root from a node without links.
    EXPECT_TRUE(node->Flags & kNodeLinked);
    EXPECT_EQ(node->Parent, nullptr);
    EXPECT_TRUE(node->Params[1]->Flags & kNodeLinked);
    EXPECT_EQ(node->Params[1]->Parent, node);
    FreeExprNode(node);

    // In this state CompileText builds nodes without links and leaves the state as it was.
    interpreter.DebugState = kDebugNotDebuggable | 2;
    node = interpreter.CompileText("If(1,x)");
    EXPECT_EQ(interpreter.DebugState, kDebugNotDebuggable | 2);
    EXPECT_FALSE(node->Flags & kNodeLinked);
    EXPECT_EQ(node->Params[1]->Parent, nullptr);
    FreeExprNode(node);

    TExpression expression;
    // CompileExpression links its nodes even in the state that is not debuggable, and the state is
    // the same again afterwards.
    interpreter.CompileExpression("If(1,x)", nullptr, expression);
    EXPECT_EQ(interpreter.DebugState, kDebugNotDebuggable | 2);
    ASSERT_NE(expression.Code, nullptr);
    EXPECT_EQ(expression.Text, "If(1,x)");
    EXPECT_EQ(expression.Code->Params[1]->Parent, expression.Code);
    // Unlike CompileText, which turns an empty statement into 0, this leaves the expression
    // without code or text, whatever it held before.
    interpreter.CompileExpression("", nullptr, expression);
    EXPECT_EQ(expression.Code, nullptr);
    EXPECT_EQ(expression.Text, "");
}

TEST_F(CompilerTest, UserFunctionCallsRecordTheRegistryGeneration) {
    interpreter.RegisterFunction("MyFn", "Basic", "", "", "p(1)*2", 0, 2, false, false, true, "");
    // This tree is kept while its function is removed and the id is given to another one.
    PScriptNode before = interpreter.CompileText("myfn(3)");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->FunctionId, 1288);
    EXPECT_EQ(before->Generation, interpreter.Syntax(1288)->Generation);

    interpreter.UnregisterFunction("MyFn");
    EXPECT_EQ(interpreter.CompileText("MyFn"), nullptr);
    interpreter.UnregisterUserFunctions();
    interpreter.RegisterFunction("Other", "Basic", "", "", "1", 0, 0, false, false, true, "");
    // Other has received id 1288 again, so the id does not show that the old tree belongs to a
    // function that is gone; the differing generation does.
    EXPECT_NE(before->Generation, interpreter.Syntax(1288)->Generation);
    FreeExprNode(before);
}

TEST_F(CompilerTest, ScriptExpressionsAreFunctionCallsOrTextLiterals) {
    // Being compilable is not enough: 1+2 and the variable x compile elsewhere in these tests but
    // are refused here. A dot does not decide either, since c.Name is accepted and data.txt is
    // not. A text literal needs its closing bracket.
    EXPECT_FALSE(interpreter.IsScriptExpression(""));
    EXPECT_TRUE(interpreter.IsScriptExpression("If(1,2)"));
    EXPECT_TRUE(interpreter.IsScriptExpression("Pi"));
    EXPECT_TRUE(interpreter.IsScriptExpression("c.Name"));
    EXPECT_TRUE(interpreter.IsScriptExpression("[file.txt]"));
    EXPECT_FALSE(interpreter.IsScriptExpression("[file.txt"));
    EXPECT_FALSE(interpreter.IsScriptExpression("1+2"));
    EXPECT_FALSE(interpreter.IsScriptExpression("x"));
    EXPECT_FALSE(interpreter.IsScriptExpression("data.txt"));
}

TEST_F(CompilerTest, AttributesOfTheContextAtomResolveBeforeFunctionNames) {
    TAtomHandler handler;
    TAtom* queue = NewAtomRecord();
    queue->Name = "Queue1";
    queue->ID = 5;
    handler.MainRoot = queue;
    // Attributes count from 1. The first one stays unnamed here, so the names belong to numbers 2
    // and 3, which reappear in NamedAtt.
    handler.SetAttributeCount(*queue, 3, "");
    handler.SetAttributeName(*queue, 2, "Status");
    handler.SetAttributeName(*queue, 3, "Speed2");

    struct LocalCase {
        const char* Text;
        const char* Rendered;
    };
    // An attribute matches in any case but takes no parameters. Speed2(1) therefore fails, while
    // Status(1) goes to the built-in function of that name.
    const LocalCase cases[] = {
        {"speed2", "NamedAtt(3,c)"},
        {"If(Speed2>1,Status,0)", "If(>(NamedAtt(3,c),1),NamedAtt(2,c),0)"},
        {"Speed2(1)", "<nil>"},
        {"Status(1)", "Status(1)"},
        {"x", "x"},
    };
    for (const LocalCase& c : cases) {
        TExpression expression;
        interpreter.CompileExpression(c.Text, queue, expression);
        std::string rendered = "<nil>";
        if (expression.Code != nullptr) {
            rendered.clear();
            interpreter.NodeToText(expression.Code, 0, 2, false, 0, rendered);
        }
        EXPECT_EQ(rendered, c.Rendered) << c.Text;
        // The atom is a context for one compilation; left in place, its names would hide functions
        // in later statements.
        EXPECT_EQ(interpreter.LocalSyntax.Atom, nullptr);
        FreeExprNode(expression.Code);
    }
    // Five statements are compiled with this atom, yet the warning about Status is expected once.
    EXPECT_EQ(TakeErrors(),
              (std::vector<std::string>{
                  "Atom Queue1 (#5) Warning: the local name \"Status\" hides the function of the same name.",
                  "Unknown function or variable \"Speed2\" in statement: Speed2(1)"}));

    // Without the atom context the name is the built-in again.
    EXPECT_EQ(RoundTrip("Status"), "Status");
}

// A GUI form instance with the named stored items "Total" and "Time".
class StoredItemsInstance : public TInstance {
public:
    // Items count from 1, and 0 means that the name is unknown.
    int IndexOfStoredItem(const std::string& name) const override {
        if (SameTextAscii(name, "Total")) return 1;
        return SameTextAscii(name, "Time") ? 2 : 0;
    }
    // This number identifies the instance in the compiled call, as in GuiInstance(7,GuiStore(1)).
    std::int32_t Identity() const override { return 7; }
};

TEST_F(CompilerTest, StoredItemsOfTheFormInstanceResolveBeforeAttributesAndFunctions) {
    TAtomHandler handler;
    TAtom* form = NewAtomRecord();
    form->Name = "Panel";
    form->ID = 3;
    handler.MainRoot = form;
    handler.SetAttributeCount(*form, 2, "");
    handler.SetAttributeName(*form, 1, "Total");
    handler.SetAttributeName(*form, 2, "Rate");
    StoredItemsInstance instance;
    // The interpreter keeps a bare pointer to a local object, so it is set back to null below,
    // before the object goes out of scope.
    interpreter.LocalSyntax.Instance = &instance;

    // Total is both a stored item and attribute 1, and the stored item wins. Rate is known just as
    // an attribute. Time hides the built-in function while it stands without parameters.
    const std::pair<const char*, const char*> cases[] = {
        {"total", "GuiInstance(7,GuiStore(1))"},
        {"Rate", "NamedAtt(2,c)"},
        {"Time", "GuiInstance(7,GuiStore(2))"},
        {"Time(1)", "<nil>"},
    };
    for (const auto& [text, rendered] : cases) {
        TExpression expression;
        interpreter.CompileExpression(text, form, expression);
        std::string shown = "<nil>";
        if (expression.Code != nullptr) {
            shown.clear();
            interpreter.NodeToText(expression.Code, 0, 2, false, 0, shown);
        }
        EXPECT_EQ(shown, rendered) << text;
        FreeExprNode(expression.Code);
    }
    interpreter.LocalSyntax.Instance = nullptr;
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(),
              "Atom Panel (#3) Warning: the local name \"Time\" hides the function of the same name.");
}

// Remembers the progress position in place of a display, so the test can read it.
class ProgressRecorder : public HeadlessEnvironmentServices {
public:
    void SetStatusProgress(int position) override { Position = position; }
    int GetStatusProgress() override { return Position; }
    int Position = 0;
};

TEST_F(CompilerTest, CompilingAdvancesTheProgressOfFileOpeningWhenItIsShown) {
    auto recorder = std::make_unique<ProgressRecorder>();
    // Ownership moves to the registry on the next line; this pointer stays usable until the
    // previous services are installed again.
    ProgressRecorder* progress = recorder.get();
    auto previous = InstallEnvironmentServices(std::move(recorder));
    EXPECT_EQ(RoundTrip("If(1, 2)"), "If(1,2)");
    EXPECT_EQ(progress->Position, 0);
    gProgressBarForOpen = true;
    EXPECT_EQ(RoundTrip("If(1, 2)"), "If(1,2)");
    EXPECT_EQ(RoundTrip("Foo"), "<nil>");
    // The flag is global and would otherwise stay set for the tests that run later.
    gProgressBarForOpen = false;
    // Two statements were compiled with the flag on, the second without success; the one before
    // them left the position at 0.
    EXPECT_EQ(progress->Position, 10);
    InstallEnvironmentServices(std::move(previous));
}

// The digit-group form of Text: one group of six characters per character, last character first.
std::string Protect(const std::string& text) {
    std::string digits;
    for (auto it = text.rbegin(); it != text.rend(); ++it) {
        // The cast keeps characters above 127 positive where char is signed.
        const int root = (static_cast<unsigned char>(*it) + kProtectOffset) * 2;
        const int value = root * root - kProtectAddend;
        char group[8];
        // Padding with zeros gives the groups a fixed width, so they can be told apart without
        // separators. This holds while value is at most 999999; seven digits would shift the
        // groups after it.
        std::snprintf(group, sizeof group, "%06d", value);
        digits += group;
    }
    return digits;
}

std::string ProtectedStatement(const std::string& check, const std::string& key, const std::string& body) {
    // The check text stands in plain form, key and body as digit groups, with >.> between the
    // three parts.
    return "protectedcode([" + check + ">.>" + Protect(key) + ">.>" + Protect(body) + "])";
}

TEST_F(CompilerTest, ProtectedCodeIsUnwrappedWhenItsKeyChecks) {
    const std::string statement = ProtectedStatement("key", "key", "If(x>1,[a b],0)");
    // The body is compiled as if it had been written there, including the rewriting of x>1, and
    // this also works for a parameter inside another call.
    EXPECT_EQ(RoundTrip(statement), "If(>(x,1),[a b],0)");
    EXPECT_EQ(RoundTrip("Concat(" + statement + ",1)"), "Concat(If(>(x,1),[a b],0),1)");

    const std::string wrongKey = ProtectedStatement("key", "other", "If(x>1,[a b],0)");
    EXPECT_EQ(RoundTrip(wrongKey), "<nil>");
    // The name in the message is empty and the statement is quoted in its protected form, so the
    // body is not revealed. It has 146 characters, fewer than the 250 at which quotes are cut.
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{"Unknown function or variable \"\" in statement: " + wrongKey});

    interpreter.UnwrapProtected = false;
    // "protectedcode([" has 15 characters and the closing "])" two more, hence the 15 and the 17.
    // What lies between them stays as it is; the function name takes its standard spelling.
    EXPECT_EQ(RoundTrip(statement), "ProtectedCode([" + statement.substr(15, statement.size() - 17) + "])");
}

TEST(ExtractCallHeadTest, HeadIsWhatStandsBeforeTheTrailingGroup) {
    // A group counts only if it ends the text and has its opening bracket: a+b) has no head. The
    // bracket inside the text [)] is ignored. From f(a)+g(b) just the last group goes, which
    // leaves f(a)+g.
    const RoundTripCase cases[] = {
        {"f(a,b)", "f"}, {"f(g(1),[)])", "f"}, {"f[abc]", "f"}, {"f[a[b]c]", "f"},       {"name", "name"},
        {"(a+b)", ""},   {"a+b)", ""},         {"[abc]", ""},   {"f(a)+g(b)", "f(a)+g"}, {"", ""},
    };
    for (const RoundTripCase& c : cases)
        EXPECT_EQ(ExtractCallHead(c.Text), c.Rendered) << c.Text;
}

TEST_F(CompilerTest, NodeToTextBreaksCallsOverLinesDownToTheIndentLimit) {
    PScriptNode node = interpreter.CompileText("If(1,Concat([a],[b]))");
    ASSERT_NE(node, nullptr);
    std::string deep;
    // The last argument limits how deep calls are broken over lines. With 10 both calls are
    // broken, each level indented by two more spaces.
    interpreter.NodeToText(node, 0, 2, true, 10, deep);
    EXPECT_EQ(deep, "If(\r  1,\r  Concat(\r    [a],\r    [b]\r  )\r)");
    std::string shallow = "x=";
    // Concat would start at indent 2, which reaches the limit of 2, so it stays on one line. The
    // "x=" put in beforehand shows that the text is appended.
    interpreter.NodeToText(node, 0, 2, true, 2, shallow);
    EXPECT_EQ(shallow, "x=If(\r  1,\r  Concat([a],[b])\r)");
    FreeExprNode(node);
}

} // namespace
} // namespace kq

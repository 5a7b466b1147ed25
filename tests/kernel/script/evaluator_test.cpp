/*
 * Runs small script texts through the interpreter and checks the number returned, the text left
 * behind and the errors reported. A result travels on two channels at once, the long double
 * returned and a string passed by reference, so many cases start that string with a marker to tell
 * "emptied" from "left alone". Tests either evaluate a text with Run, or compile it to a tree,
 * pass the tree with a parameter index to one reader, and release it with FreeExprNode. To look
 * inside a running script, a test installs a lambda with SetProbe, which scripts call as Trace.
 * TakeErrors hands over the collected reports and empties the list, so each call sees just what
 * came since the last.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/base/text_routines.h"
#include "kernel/atoms/atom_handles.h"
#include "tests/kernel/script/evaluation_fixture.h"

namespace kq {
namespace {

// Adds one shortcut for user functions; the interpreter, the atoms and the probe come from
// EvaluationTest.
class EvaluatorTest : public EvaluationTest {
protected:
    // A user function registered with Body.
    void Define(const std::string& name, const std::string& body, int minParams = 0, int maxParams = 255) {
        // Defining a name a second time replaces the body under the same id, which the
        // redefinition tests below rely on. With the default limits of 0 and 255 parameters a
        // function can be called by its bare name, as Run("Inner") does.
        interpreter.RegisterFunction(name, "Basic", "", "", body, minParams, maxParams, false, false, true,
                                     "");
    }
};

TEST_F(EvaluatorTest, ConstantsAndVariablesGiveTheirNumberAndText) {
    // 7.5 has an exact binary form, so the long double comparison below needs no tolerance.
    AddVariable("n", TVariableKind::Number).Number = 7.5L;
    AddVariable("t", TVariableKind::Text).Text = "hello";
    struct Case {
        const char* Text;
        long double Number;
        const char* ResultText;
    };
    // The text starts as "abc" in each case, so a ResultText of "abc" means untouched and "" means
    // emptied. In +([a],[b]) both texts count as 0, and "b" stays because the second parameter is
    // read after the first.
    const Case cases[] = {
        {"5", 5, "abc"},        // a number constant leaves the text alone
        {"[xyz]", 0, "xyz"},    // a text constant sets it
        {"n", 7.5L, ""},        // a number variable empties it
        {"t", 0, "hello"},      // a text variable gives its text
        {"ColorRed", 255, ""},  // a named constant
        {"+(1,2)", 3, ""},      // a call empties the text before it runs
        {"+([a],[b])", 0, "b"}, // ... and the text is what the routine leaves
    };
    for (const Case& c : cases) {
        std::string text = "abc";
        EXPECT_EQ(Run(c.Text, text), c.Number) << c.Text;
        EXPECT_EQ(text, c.ResultText) << c.Text;
    }
}

// An atom variable stores a handle, not a pointer. Reading it gives the handle as the number and
// looks up the atom, which becomes Atoms.LastAtom.
TEST_F(EvaluatorTest, AtomVariableSetsTheLastAtomReference) {
    TScriptVariable& atom = AddVariable("q", TVariableKind::AtomReference);
    atom.Atom = AtomHandle(Queue);
    // Starting from a different atom makes the switch to Queue visible.
    Atoms.LastAtom = Other;
    std::string text = "abc";
    EXPECT_EQ(Run("q", text), AtomHandle(Queue));
    EXPECT_EQ(text, "");
    EXPECT_EQ(Atoms.LastAtom, Queue);

    // An atom disposed since names no atom any more.
    Atoms.DisposeTree(Queue);
    // The pointer dangles after the disposal, so it is cleared here. The variable still holds the
    // old handle, and reading it must give 0 and also reset LastAtom, not leave the previous atom
    // there.
    Queue = nullptr;
    EXPECT_EQ(Run("q"), 0);
    EXPECT_EQ(Atoms.LastAtom, nullptr);
}

// The number of an object variable is the one its object was built with, here 42. The comparison
// of the shared pointers shows that the interpreter refers to the same object and not to a copy.
TEST_F(EvaluatorTest, InterfaceVariableBecomesTheCurrentObject) {
    TScriptVariable& object = AddVariable("o", TVariableKind::InterfaceObject);
    object.Object = std::make_shared<TInterfaceObject>(42);
    EXPECT_EQ(Run("o"), 42);
    EXPECT_EQ(interpreter.CurrentOleObject, object.Object);
}

// The call has two parameters, so index 3 lies past the end. Indexes start at 1, which is why
// index 0 gives no node either.
TEST_F(EvaluatorTest, MissingParametersReadAsZeroAndEmpty) {
    PScriptNode call = interpreter.CompileText("+([x],7)");
    ASSERT_NE(call, nullptr);
    std::string text = "abc";
    EXPECT_EQ(interpreter.EvalParamAsNumber(call, 3, text), 0);
    EXPECT_EQ(text, "");
    text = "abc";
    EXPECT_EQ(interpreter.EvalParamAsInteger(call, 3, text), 0);
    EXPECT_EQ(text, "");
    text = "abc";
    interpreter.EvalParamAsText(call, 3, text);
    EXPECT_EQ(text, "");
    // The value text falls back to the number when the text is empty, so a missing parameter reads
    // as "0" here although EvalParamAsText gives "".
    interpreter.EvalParamAsValueText(call, 3, text);
    EXPECT_EQ(text, "0");
    EXPECT_EQ(interpreter.ParamNode(call, 3), nullptr);
    EXPECT_EQ(interpreter.ParamNode(call, 0), nullptr);
    FreeExprNode(call);
}

// EvalParamAsText gives just the text a parameter leaves, while EvalParamAsValueText writes out
// the number if that text is empty. Parameter 5, +(1,[y]), has the number 1 but leaves "y", so its
// value text is "y": the text wins over the number.
TEST_F(EvaluatorTest, TextFetchersTakeTheTextOrTheNumber) {
    AddVariable("third", TVariableKind::Number).Number = 1.0L / 3;
    PScriptNode call = interpreter.CompileText("+([x],7,third,[],+(1,[y]))");
    ASSERT_NE(call, nullptr);
    struct Case {
        int Index;
        const char* Text;
        const char* ValueText;
    };
    const Case cases[] = {
        {1, "x", "x"},
        {2, "", "7"}, // a number constant has no text of its own
        {3, "", "0.333333333333333"},
        {4, "", "0"},
        {5, "y", "y"},
    };
    // The string is refilled before both calls, so that a fetcher which failed to clear it would
    // show "left over".
    for (const Case& c : cases) {
        std::string text = "left over";
        interpreter.EvalParamAsText(call, c.Index, text);
        EXPECT_EQ(text, c.Text) << c.Index;
        text = "left over";
        interpreter.EvalParamAsValueText(call, c.Index, text);
        EXPECT_EQ(text, c.ValueText) << c.Index;
    }
    FreeExprNode(call);
}

TEST_F(EvaluatorTest, IntegerParametersRoundHalvesUpBelow2048AndTakeTheLow32Bits) {
    struct Case {
        const char* Number;
        std::int32_t Integer;
    };
    // Below 2048 a half goes up, towards positive infinity: 2.5 gives 3, but -2.5 gives -2 and
    // -0.5 gives 0. From 2048 on a half goes to the even neighbour: 2048.5 gives 2048 and 4097.5
    // gives 4098. Values beyond 32 bits wrap: 4294967297 is 2^32 + 1 and gives 1, while 2147483648
    // is 2^31 and gives the lowest int32. That one is written as -2147483647 - 1 because
    // 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"2.5", 3},
        {"3.5", 4},
        {"0.5", 1},
        {"-0.5", 0},
        {"-2.5", -2},
        {"1.4", 1},
        {"-1.6", -2},
        {"1024.5", 1025},
        {"2048.5", 2048},
        {"4096.5", 4096},
        {"4097.5", 4098},
        {"4294967297", 1},
        {"2147483648", -2147483647 - 1},
        {"-1", -1},
    };
    for (const Case& c : cases) {
        PScriptNode call = interpreter.CompileText(std::string("+(") + c.Number + ",0)");
        ASSERT_NE(call, nullptr) << c.Number;
        std::string text;
        EXPECT_EQ(interpreter.EvalParamAsInteger(call, 1, text), c.Integer) << c.Number;
        FreeExprNode(call);
    }
}

// The readers without a text give what the readers with one give, for a number constant read in
// place as for anything evaluated, and for a missing parameter.
TEST_F(EvaluatorTest, NumberReadersWithoutATextAgreeWithThoseWithOne) {
    AddVariable("n", TVariableKind::Number).Number = 7.5L;
    // The value 2.5 stands here both as a constant (parameter 1) and as the result of +(1,1.5)
    // (parameter 4), and likewise -2.5 (5) is computed. A difference in rounding between the
    // direct read of a constant and a full evaluation would therefore show. There are seven
    // parameters, so index 8 is missing.
    PScriptNode call = interpreter.CompileText("+(2.5,[x],n,+(1,1.5),+(0,-2.5),4294967297,-1)");
    ASSERT_NE(call, nullptr);
    struct Case {
        int Index;
        long double Number;
        std::int32_t Integer;
    };
    const Case cases[] = {
        {1, 2.5L, 3}, {2, 0, 0}, {3, 7.5L, 8}, {4, 2.5L, 3}, {5, -2.5L, -2}, {6, 4294967297.0L, 1},
        {7, -1, -1},  {8, 0, 0}, // missing
    };
    for (const Case& c : cases) {
        std::string text;
        EXPECT_EQ(interpreter.ParamNumber(call, c.Index), c.Number) << c.Index;
        EXPECT_EQ(interpreter.EvalParamAsNumber(call, c.Index, text), c.Number) << c.Index;
        EXPECT_EQ(interpreter.ParamInteger(call, c.Index), c.Integer) << c.Index;
        EXPECT_EQ(interpreter.EvalParamAsInteger(call, c.Index, text), c.Integer) << c.Index;
    }
    FreeExprNode(call);
}

TEST_F(EvaluatorTest, ParametersToArrayRunFromTheLastToTheFirst) {
    std::vector<long double> order;
    // Each Trace call notes its own parameter, which turns the order of evaluation into the order
    // of the vector.
    SetProbe([&](TScriptNode* node, std::string& text) {
        const long double value = Num(node, 1, text);
        order.push_back(value);
        return value;
    });
    PScriptNode call = interpreter.CompileText("+(9,Trace(1),Trace(2),5,Trace(3))");
    ASSERT_NE(call, nullptr);
    // The -1 marks elements that were not written.
    double values[4] = {-1, -1, -1, -1};
    std::string text;
    // The arguments 2 and 4 are the first parameter and the number of parameters, so parameters 2
    // to 5 fill the array. Evaluation runs backwards, giving the order 3, 2, 1, but values[0]
    // still belongs to parameter 2. The plain 5 lands in values[2] and leaves no mark in the
    // order.
    interpreter.EvalParamsToArray(values, 2, 4, call, text);
    EXPECT_EQ(order, (std::vector<long double>{3, 2, 1}));
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[2], 5);
    EXPECT_EQ(values[3], 3);
    FreeExprNode(call);
}

// EvalParamsInSequence evaluates parameters 1 up to the given index and returns the number of the
// last. The text is shared along the way, so it can come from an earlier parameter than the number
// does. An index of 0 evaluates nothing, returns 0 and empties the text.
TEST_F(EvaluatorTest, ParametersInSequenceGiveTheLastOne) {
    PScriptNode call = interpreter.CompileText("+([a],2,[c],4)");
    ASSERT_NE(call, nullptr);
    std::string text = "x";
    EXPECT_EQ(interpreter.EvalParamsInSequence(call, 0, text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(interpreter.EvalParamsInSequence(call, 2, text), 2);
    EXPECT_EQ(text, "a"); // the number constant leaves the text of the first
    EXPECT_EQ(interpreter.EvalParamsInSequence(call, 3, text), 0);
    EXPECT_EQ(text, "c");
    EXPECT_EQ(interpreter.EvalParamsInSequence(call, 4, text), 4);
    EXPECT_EQ(text, "c");
    FreeExprNode(call);
}

TEST_F(EvaluatorTest, FirstParamNodeDescends) {
    PScriptNode root = interpreter.CompileText("+(*(2,3),1)");
    ASSERT_NE(root, nullptr);
    // FirstParamNode moves the pointer passed to it down to the first parameter and returns the
    // function id found there, 0 for a constant. The walk ends with null in node, so root is kept
    // apart to free the tree.
    PScriptNode node = root;
    EXPECT_EQ(interpreter.FirstParamNode(node), kTestProductId);
    EXPECT_EQ(interpreter.FirstParamNode(node), 0); // the constant 2
    EXPECT_EQ(node->Value, 2);
    EXPECT_EQ(interpreter.FirstParamNode(node), 0);
    EXPECT_EQ(node, nullptr);
    FreeExprNode(root);
}

TEST_F(EvaluatorTest, UserFunctionsReadTheirParametersThroughP) {
    Define("f", "p(1)*2", 1, 1);
    // The inner call gives 3*2 = 6 and the outer one 6*2 = 12, so each call must see its own
    // parameter.
    EXPECT_EQ(Run("f(f(3))"), 12);
    Define("g", "p(1)+p(2)", 2, 2);
    // f(1) gives 2 and g(10,p(1)) gives 10 + 0, together 12.
    EXPECT_EQ(Run("g(f(1),g(10,p(1)))"), 12); // p(1) outside any function is 0
    EXPECT_EQ(Run("p(1)"), 0);
    // Every call has to take back the parameters it saved, or later calls would read through a
    // stale entry.
    EXPECT_EQ(interpreter.ParameterBackup.Count(), 0);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(EvaluatorTest, ParameterExpressionsReadTheOuterCall) {
    // Inside h's body, k(p(1)) passes h's own first parameter on to k.
    Define("k", "p(1)*10", 1, 1);
    Define("h", "k(p(1))+p(2)", 2, 2);
    // The p(1) in k's parameter list must be read before k's own parameters take the place of h's.
    // It gives 4, so k returns 40 and h adds its second parameter: 40 + 1 = 41.
    EXPECT_EQ(Run("h(4,1)"), 41);
}

TEST_F(EvaluatorTest, UserFunctionRunsUnderItsNameAndTrigger255) {
    std::string name;
    int trigger = -1;
    // The name and trigger are copied while the body runs, since both are back to the caller's
    // values once Run returns.
    SetProbe([&](TScriptNode*, std::string&) {
        name = interpreter.RunningFunction;
        trigger = interpreter.CurrentTrigger;
        return 0.0L;
    });
    Define("Inner", "Trace(1)");
    // Both values differ from what the body should see, so the test covers the switch on entry as
    // well as the return to the caller's state.
    interpreter.CurrentTrigger = 3;
    interpreter.RunningFunction = "Outer";
    Run("Inner");
    EXPECT_EQ(name, "Inner");
    EXPECT_EQ(trigger, kTriggerUserFunction);
    EXPECT_EQ(interpreter.RunningFunction, "Outer");
    EXPECT_EQ(interpreter.CurrentTrigger, 3);
}

// The exception leaves the function from within its body, and the saved parameters, the trigger
// and the function name must all be restored on that way out too. Otherwise the next script would
// run as if it were still inside Fails.
TEST_F(EvaluatorTest, UserFunctionRestoresItsStateWhenItsBodyThrows) {
    SetProbe([](TScriptNode*, std::string&) -> long double { throw EDebugger(0); });
    Define("Fails", "Trace(1)");
    interpreter.CurrentTrigger = 4;
    EXPECT_THROW(Run("+(1,Fails)"), EDebugger);
    EXPECT_EQ(interpreter.ParameterBackup.Count(), 0);
    EXPECT_EQ(interpreter.CurrentTrigger, 4);
    EXPECT_EQ(interpreter.RunningFunction, "");
}

TEST_F(EvaluatorTest, UserFunctionWithoutBodyGivesZero) {
    Define("Empty", "");
    std::string text = "kept";
    PScriptNode call = interpreter.CompileText("Empty");
    ASSERT_NE(call, nullptr);
    // The function is called directly because evaluating a call empties the text first, which
    // would hide that an empty body leaves the text as it was.
    EXPECT_EQ(interpreter.CallUserFunction(call, text), 0);
    EXPECT_EQ(text, "kept");
    FreeExprNode(call);
    EXPECT_TRUE(TakeErrors().empty());
}

// Ids are given out again after user functions are unregistered, so an id alone does not prove
// that a compiled call still means the same function. A tree compiled for Old has to be refused
// both while its id is free and after New has taken it, instead of running New's body.
TEST_F(EvaluatorTest, CallOfAReusedUserFunctionIdIsReportedNotRun) {
    Define("Old", "[old]");
    PScriptNode oldCall = interpreter.CompileText("Old");
    ASSERT_NE(oldCall, nullptr);
    const int id = oldCall->FunctionId;
    interpreter.UnregisterUserFunctions();

    std::string text;
    EXPECT_EQ(interpreter.Evaluate(oldCall, text), 0); // no function holds the id now
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3040)});

    Define("New", "[new]");
    // The case depends on New receiving exactly the id that Old had; without this the next check
    // would prove nothing.
    ASSERT_EQ(interpreter.FunctionId("New"), id);
    EXPECT_EQ(interpreter.Evaluate(oldCall, text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3040)});
    FreeExprNode(oldCall);

    // A freshly compiled call with the same id does run, so the refusal concerns the old tree and
    // not the id.
    EXPECT_EQ(Run("New", text), 0);
    EXPECT_EQ(text, "new");
}

// In contrast to the reused id above, a second definition under the same name without
// unregistering keeps compiled calls valid. The tree made for p(1)*2 runs the new body: 5*3 = 15.
TEST_F(EvaluatorTest, RedefinedUserFunctionKeepsItsIdAndRunsTheNewBody) {
    Define("Twice", "p(1)*2", 1, 1);
    PScriptNode call = interpreter.CompileText("Twice(5)");
    ASSERT_NE(call, nullptr);
    Define("Twice", "p(1)*3", 1, 1);
    std::string text;
    EXPECT_EQ(interpreter.Evaluate(call, text), 15);
    FreeExprNode(call);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(EvaluatorTest, UserFunctionThatUnregistersItselfWhileRunningFinishesSafely) {
    // Trace(x) unregisters every user function, freeing the record of the one whose body runs.
    SetProbe([this](TScriptNode*, std::string&) {
        interpreter.UnregisterUserFunctions();
        return 0.0L;
    });
    // Trace comes first in the body, so p(1)*2 is evaluated after the function's record is gone.
    // The result 0 + 4*2 = 8 shows that the running call keeps both its body and its parameters.
    Define("Self", "Trace(1)+p(1)*2", 1, 1);
    EXPECT_EQ(Run("Self(4)"), 8);
    EXPECT_EQ(interpreter.FunctionCount(), kBuiltinCount);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(EvaluatorTest, NestedCallThatRedefinesItsFunctionLeavesTheOuterCallItsBody) {
    int calls = 0;
    SetProbe([this, &calls](TScriptNode*, std::string&) {
        std::string ignored;
        // The first Trace belongs to the outer Again(1) and starts an inner Again(10). The Trace
        // of that inner call is the second and redefines the function while both calls are
        // running.
        if (++calls == 1) interpreter.ExecuteText("Again(10)", ignored);
        else if (calls == 2) Define("Again", "p(1)*100", 1, 1);
        return 0.0L;
    });
    Define("Again", "Trace(1)+p(1)", 1, 1);
    // The inner call redefines Again; the outer one still runs the old body to its end.
    EXPECT_EQ(Run("Again(1)"), 1);
    EXPECT_EQ(Run("Again(1)"), 100);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(EvaluatorTest, SetVariableStoresByKind) {
    // These references are used after further variables have been added, so the interpreter's
    // store must not move its entries as it grows.
    TScriptVariable& number = AddVariable("n", TVariableKind::Number);
    TScriptVariable& text = AddVariable("t", TVariableKind::Text);
    TScriptVariable& atom = AddVariable("q", TVariableKind::AtomReference);
    TScriptVariable& object = AddVariable("o", TVariableKind::InterfaceObject);
    TScriptVariable& constant = *interpreter.FindVariable("ColorRed");
    // The helper passes both a text and a number, and the kind of the variable decides which of
    // them is stored.
    auto set = [&](const char* name, const std::string& value, long double number) {
        PScriptNode node = interpreter.CompileText(name);
        const bool result = interpreter.SetVariable(value, node, number);
        FreeExprNode(node);
        return result;
    };
    EXPECT_TRUE(set("n", "ignored", 2.5L));
    EXPECT_EQ(number.Number, 2.5L);
    EXPECT_TRUE(set("t", "words", 9));
    EXPECT_EQ(text.Text, "words");
    // The handle arrives as a floating-point number and is rounded to a whole one, so the extra
    // 0.4 does not matter.
    EXPECT_TRUE(set("q", "", AtomHandle(Queue) + 0.4L));
    EXPECT_EQ(atom.Atom, AtomHandle(Queue));
    EXPECT_TRUE(set("q", "", 12345678)); // names no atom
    EXPECT_EQ(atom.Atom, 0u);
    interpreter.CurrentOleObject = std::make_shared<TInterfaceObject>(8);
    // An object variable takes neither the text nor the number but the interpreter's current
    // object.
    EXPECT_TRUE(set("o", "", 0));
    EXPECT_EQ(object.Object, interpreter.CurrentOleObject);
    // The result is true although nothing is stored: it says that the node names a variable, not
    // that the value changed. A call or a null node gives false.
    EXPECT_TRUE(set("ColorRed", "", 1)); // a named constant cannot be assigned
    EXPECT_EQ(constant.Number, 255);
    EXPECT_FALSE(set("+(1,2)", "", 1));
    EXPECT_FALSE(interpreter.SetVariable("", nullptr, 1));
}

TEST_F(EvaluatorTest, AssignmentThroughTheScriptKeepsNamedConstants) {
    TScriptVariable& number = AddVariable("n", TVariableKind::Number);
    // n starts at 0, so the sum is 4. An assignment returns the value assigned, also for a named
    // constant: ColorRed:=3 gives 3 while ColorRed itself stays 255.
    EXPECT_EQ(Run("n:=+(n,4)"), 4);
    EXPECT_EQ(number.Number, 4);
    EXPECT_EQ(Run("ColorRed:=3"), 3);
    EXPECT_EQ(Run("ColorRed"), 255);
}

// AssignVariable is asked for parameter 3 of a call with two, so each kind falls back to its empty
// value. It also writes to the variable of kind NamedConstant, which SetVariable leaves alone.
TEST_F(EvaluatorTest, AssignVariableWithoutValueStoresTheDefault) {
    TScriptVariable& number = AddVariable("n", TVariableKind::Number);
    TScriptVariable& text = AddVariable("t", TVariableKind::Text);
    TScriptVariable& atom = AddVariable("q", TVariableKind::AtomReference);
    TScriptVariable& object = AddVariable("o", TVariableKind::InterfaceObject);
    TScriptVariable& constant = AddVariable("K", TVariableKind::NamedConstant);
    number.Number = 3;
    text.Text = "old";
    atom.Atom = AtomHandle(Queue);
    object.Object = std::make_shared<TInterfaceObject>(5);
    constant.Number = 6;
    // Both shared references start out set, so the checks below can tell that assigning a missing
    // atom or object also clears LastAtom and CurrentOleObject.
    Atoms.LastAtom = Queue;
    interpreter.CurrentOleObject = object.Object;
    PScriptNode call = interpreter.CompileText("+(1,2)");
    ASSERT_NE(call, nullptr);
    for (TScriptVariable* variable : {&number, &text, &atom, &object, &constant}) {
        std::string result = "abc";
        EXPECT_EQ(interpreter.AssignVariable(*variable, call, 3, result), 0) << variable->Name;
        EXPECT_EQ(result, "") << variable->Name;
    }
    EXPECT_EQ(number.Number, 0);
    EXPECT_EQ(text.Text, "");
    EXPECT_EQ(atom.Atom, 0u);
    EXPECT_EQ(Atoms.LastAtom, nullptr);
    EXPECT_EQ(object.Object, nullptr);
    EXPECT_EQ(interpreter.CurrentOleObject, nullptr);
    EXPECT_EQ(constant.Number, 0);
    FreeExprNode(call);
}

// The number returned follows the parameter's value: 4.5 for a number, 0 for a text, the handle
// for an atom and the object's own number, 77, for an object. Variable and source then share one
// object.
TEST_F(EvaluatorTest, AssignVariableStoresTheParameterByKind) {
    TScriptVariable& number = AddVariable("n", TVariableKind::Number);
    TScriptVariable& text = AddVariable("t", TVariableKind::Text);
    TScriptVariable& atom = AddVariable("q", TVariableKind::AtomReference);
    TScriptVariable& source = AddVariable("src", TVariableKind::AtomReference);
    TScriptVariable& object = AddVariable("o", TVariableKind::InterfaceObject);
    TScriptVariable& objectSource = AddVariable("os", TVariableKind::InterfaceObject);
    source.Atom = AtomHandle(Other);
    objectSource.Object = std::make_shared<TInterfaceObject>(77);
    PScriptNode call = interpreter.CompileText("+(4.5,[words],src,os)");
    ASSERT_NE(call, nullptr);
    std::string result;
    EXPECT_EQ(interpreter.AssignVariable(number, call, 1, result), 4.5L);
    EXPECT_EQ(number.Number, 4.5L);
    EXPECT_EQ(interpreter.AssignVariable(text, call, 2, result), 0);
    EXPECT_EQ(text.Text, "words");
    EXPECT_EQ(interpreter.AssignVariable(atom, call, 3, result), AtomHandle(Other));
    EXPECT_EQ(atom.Atom, AtomHandle(Other));
    EXPECT_EQ(interpreter.AssignVariable(object, call, 4, result), 77);
    EXPECT_EQ(object.Object, objectSource.Object);
    FreeExprNode(call);
}

TEST_F(EvaluatorTest, FreeScriptVariableValueClearsAllButConstants) {
    TScriptVariable variable;
    variable.Kind = TVariableKind::Text;
    variable.Text = "x";
    FreeScriptVariableValue(variable);
    EXPECT_EQ(variable.Text, "");
    variable.Kind = TVariableKind::NamedConstant;
    variable.Number = 4;
    FreeScriptVariableValue(variable);
    EXPECT_EQ(variable.Number, 4);
    variable.Kind = TVariableKind::InterfaceObject;
    variable.Object = std::make_shared<TInterfaceObject>(1);
    // A weak pointer does not keep the object alive, so it expires only if the variable really
    // gave up its last reference.
    std::weak_ptr<TInterfaceObject> watch = variable.Object;
    FreeScriptVariableValue(variable);
    EXPECT_TRUE(watch.expired());
}

TEST_F(EvaluatorTest, UnresolvedCallRunAnywayReportsInvalidExpression) {
    // CompileNode hands back a tree even though the name is unknown, with FunctionId 0 marking the
    // call as unresolved. The compile errors are dropped next, so that only the report made while
    // running is counted.
    PScriptNode node = interpreter.CompileNode("NoSuchName(1)");
    TakeErrors();
    ASSERT_EQ(node->FunctionId, 0);
    std::string text;
    EXPECT_EQ(interpreter.Evaluate(node, text), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Execution error: invalid expression"});
    FreeExprNode(node);
}

TEST_F(EvaluatorTest, GuardedEvaluationReportsExceptionsOfBuiltins) {
    struct Case {
        const char* Text;
        std::function<void()> Raise;
        std::string Report; // empty: nothing is reported
    };
    // A std::exception is reported with the built-in's name and its what() text; the wording
    // "std::bad_alloc" comes from the C++ standard library in use. Under Uniform a plain runtime
    // error gets a fixed message in place of its own, but a conversion error keeps its text. A
    // thrown int carries no message and is swallowed without a report, though the result is still
    // 0.
    const Case cases[] = {
        {"Trace(1)", [] { throw std::runtime_error("broken"); }, GetLangText(3023) + " \"Trace\":broken"},
        {"Trace(1)", [] { throw std::bad_alloc(); }, GetLangText(3023) + " \"Trace\":std::bad_alloc"},
        {"Uniform(1,2)", [] { throw std::runtime_error("range"); },
         GetLangText(3021) + " \"Uniform\": " + GetLangText(3022)},
        // A conversion error is a fault of the run-time library: named with its message, also under
        // a distribution.
        {"Uniform(1,2)", [] { throw EConvertError("\"x\" is not a valid number"); },
         GetLangText(3023) + " \"Uniform\":\"x\" is not a valid number"},
        {"Trace(1)", [] { throw 7; }, ""},
    };
    for (const Case& c : cases) {
        SetProbe([&](TScriptNode*, std::string&) -> long double {
            c.Raise();
            return 1;
        });
        // The lambda captures nothing, so it reaches the probe through the global interpreter's
        // function table. One Raise thereby serves both Trace and Uniform.
        Install(372, [](int, TScriptNode* node, std::string& text) {
            return gInterpreter->FunctionTable[kTestProbeId](1, node, text);
        });
        PScriptNode node = interpreter.CompileText(c.Text);
        ASSERT_NE(node, nullptr);
        std::string text;
        EXPECT_EQ(interpreter.EvaluateGuarded(node, text), 0) << c.Text;
        const std::vector<std::string> expected =
            c.Report.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.Report};
        EXPECT_EQ(TakeErrors(), expected) << c.Text;
        FreeExprNode(node);
    }
}

// An exception raised inside an expression is blamed on the built-in that raised it, not on the
// outer call that the guarded evaluation ran; the report quotes the whole statement behind.
TEST_F(EvaluatorTest, AFaultIsNamedAfterTheInnermostBuiltinThatRaisedIt) {
    struct Case {
        const char* Text;
        std::string Report;
    };
    const std::string fault = GetLangText(3023) + " \"Trace\":broken";
    // When the faulty built-in is the root of the tree, its name says enough and no statement is
    // quoted. Once it sits inside another call, the whole statement follows, however deep the call
    // lies.
    const Case cases[] = {
        {"Trace(1)", fault},
        {"+(1,Trace(2))", fault + " in statement: +(1,Trace(2))"},
        {"+(1,*(2,Trace(3)))", fault + " in statement: +(1,*(2,Trace(3)))"},
        {"+(1,Uniform(1,2))",
         GetLangText(3021) + " \"Uniform\": " + GetLangText(3022) + " in statement: +(1,Uniform(1,2))"},
    };
    SetProbe([](TScriptNode*, std::string&) -> long double { throw std::runtime_error("broken"); });
    Install(372, [](int, TScriptNode*, std::string&) -> long double { throw std::runtime_error("range"); });
    for (const Case& c : cases) {
        PScriptNode node = interpreter.CompileText(c.Text);
        ASSERT_NE(node, nullptr) << c.Text;
        std::string text;
        EXPECT_EQ(interpreter.EvaluateGuarded(node, text), 0) << c.Text;
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{c.Report}) << c.Text;
        FreeExprNode(node);
    }
    // A long statement is quoted by its beginning.
    const std::string table(1000, 'x');
    // The statement has 1014 characters, 3 before the table and 11 after it. The report keeps the
    // first 250, "+([" and 247 times x, and then gives the full length.
    const std::string statement = "+([" + table + "],Trace(1))";
    PScriptNode node = interpreter.CompileText(statement);
    ASSERT_NE(node, nullptr);
    std::string text;
    interpreter.EvaluateGuarded(node, text);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{fault + " in statement: " + statement.substr(0, 250) + "... (" +
                                                      std::to_string(statement.size()) + " characters)"});
    FreeExprNode(node);
}

TEST_F(EvaluatorTest, AbortsPassThroughGuardedEvaluation) {
    SetProbe([](TScriptNode*, std::string&) -> long double { throw EDebugger(1); });
    PScriptNode node = interpreter.CompileText("+(1,Trace(1))");
    ASSERT_NE(node, nullptr);
    std::string text;
    // A try block is used instead of EXPECT_THROW because the code carried by the abort is checked
    // as well. The tree still belongs to the test after the exception and is freed below.
    try {
        interpreter.EvaluateGuarded(node, text);
        ADD_FAILURE() << "no abort";
    } catch (const EDebugger& abort) {
        EXPECT_EQ(abort.Code, 1);
    }
    FreeExprNode(node);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(EvaluatorTest, RaisedBreakCounterEndsTheScriptOnBothPaths) {
    int runs = 0;
    SetProbe([&](TScriptNode*, std::string&) {
        ++runs;
        return 0.0L;
    });
    // The same steps run with debugging off and on, since a raised counter must stop the script
    // either way.
    for (std::uint8_t state : {std::uint8_t{0}, std::uint8_t{1}}) {
        interpreter.DebugState = state;
        interpreter.BreakCounter = 2;
        try {
            Run("Trace(1)");
            ADD_FAILURE() << "no abort";
        } catch (const EDebugger& abort) {
            EXPECT_EQ(abort.Code, 0);
        }
        // The abort resets the counter, otherwise the next script would be stopped too.
        EXPECT_EQ(interpreter.BreakCounter.load(), 0);
        EXPECT_EQ(Run("+(2,Trace(1))"), 2) << int{state};
    }
    // The aborted Trace(1) never reaches the probe. The two runs counted come from +(2,Trace(1)),
    // once for each debug state.
    EXPECT_EQ(runs, 2);
}

TEST_F(EvaluatorTest, DebuggingOnGivesTheSameResults) {
    Define("f", "p(1)*2", 1, 1);
    interpreter.DebugState = 3;
    // One string goes through both runs, so the empty text expected at the end can come from the
    // call to f as well as from the constant 7.
    std::string text = "abc";
    EXPECT_EQ(Run("f(f(3))", text), 12);
    EXPECT_EQ(Run("7", text), 7);
    EXPECT_EQ(text, "");
}

} // namespace
} // namespace kq

/*
 * Runs short scripts through an interpreter and compares the number, the text and the reported
 * errors of each with expected values. Most tests pass a table to Check, which runs its rows in
 * order on the interpreter of that test, so a variable declared by one row still exists for the
 * next ones. Taking the errors also empties the list, which keeps the report of one row out of the
 * following row. Cases about evaluation order or skipped parameters make the effect visible
 * through the variable o or through a variable that must not come into being.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

// Text is compared even when the result is a number, because a text can travel along with it.
// Errors is the exact list in order, so an empty list demands that nothing was reported.
struct ScriptCase {
    std::string Script;
    long double Number;
    std::string Text;
    std::vector<std::string> Errors;
};

// Not reports this once its parameter rounds to something other than 0 or 1: 2 does, and so does
// 1.5, whose tie goes to the even 2. If, And and Or take a 2 without any report.
const std::string kNotWarning = "Warning: \"not\" processed a non boolean result and returned 0 (False)";

class CoreTest : public ScriptTest {
protected:
    // The number variables o, a, b, c, e used by the cases (the compiler finds only variables that
    // exist when a statement is compiled).
    void SetUp() override {
        ScriptTest::SetUp();
        // Each Dim runs as a statement of its own, so the names exist before a case is compiled.
        // Type 0 makes a number and type 1 a text, which makes t the one text variable.
        for (const char* definition : {"Dim([o],0,0)", "Dim([a],0,1)", "Dim([b],0,2)", "Dim([c],0,3)",
                                       "Dim([e],0,4)", "Dim([t],1,[text])"})
            Run(definition);
        // Stops the test when a variable is missing, since the cases would then fail for the wrong
        // reason, and leaves the error list empty for the first case.
        ASSERT_TRUE(TakeErrors().empty());
    }

    void Check(const std::vector<ScriptCase>& cases) {
        for (const ScriptCase& c : cases) {
            // Only o goes back to 0 before a row; changes to other variables last until the end of
            // the test. Rows that accumulate in o depend on this start value.
            Run("o:=0");
            const TScriptResult result = Run(c.Script);
            EXPECT_EQ(result.Number, c.Number) << c.Script;
            EXPECT_EQ(result.Text, c.Text) << c.Script;
            // This comparison also clears the list, so it has to happen for each row even when no
            // error is expected.
            EXPECT_EQ(TakeErrors(), c.Errors) << c.Script;
        }
    }

    // Drops the text and leaves the errors in the list, so a caller that expects a report must
    // take it itself.
    long double Value(const std::string& script) { return Run(script).Number; }
};

TEST_F(CoreTest, ArithmeticAndComparisons) {
    Check({
        {"+(1,2,3)", 6, "", {}},
        {"-(7)", -7, "", {}},
        {"-(10,3,2)", 5, "", {}},
        {"*(2,3,4)", 24, "", {}},
        {"/(7,2)", 3.5L, "", {}},
        {"=([a],[b])", 1, "b", {}}, // both texts are the number 0; the text is that of parameter 2
        {"=(2,2)", 1, "", {}},
        {"<>(1,2)", 1, "", {}},
        {"<>(2,2)", 0, "", {}},
        {">(2,1)", 1, "", {}},
        {"<(2,1)", 0, "", {}},
        {">=(2,2)", 1, "", {}},
        {"<=(3,2)", 0, "", {}},
        {"+(1,[x])", 1, "x", {}}, // the text of the last parameter evaluated travels with the number
    });
}

TEST_F(CoreTest, InfixOperatorsFollowThePrecedenceOfTheRewriting) {
    // With a=1, b=2, c=3 and e=4 the results tell the possible groupings apart: e-c-b is (4-3)-2 =
    // -1, while grouping to the right would give 3, and e/b*c is (4/2)*3 = 6. The sign ^ is the
    // exclusive or, not a power: 5^1 is 101 xor 001 = 100, which is 4.
    Check({
        {"a+b*c-e", 3, "", {}}, // 1 + 2*3 - 4
        {"(a=1)&(b=2)", 1, "", {}},
        {"(a=1)&(b=3)", 0, "", {}},
        {"e-c-b", -1, "", {}}, // groups to the left
        {"e/b*c", 6, "", {}},
        {"(a+b)*(c+e)", 21, "", {}},
        {"a+b>=c", 1, "", {}},
        {"b*c<>6", 0, "", {}},
        {"5^1", 4, "", {}},
        {"e%c", 1, "", {}},
        {"6&3", 2, "", {}},
        {"4|1", 5, "", {}},
        {"o:=a+b*c", 7, "", {}},
    });
    // An assignment yields the value it stored, and the separate statement after it proves that
    // the variable keeps it.
    EXPECT_EQ(Value("o:=e*e"), 16);
    EXPECT_EQ(Value("o"), 16);
}

TEST_F(CoreTest, DivisionByZeroIsReportedAndLeavesTheDividendUnevaluated) {
    // Parameter order is observable here. From o = 0 the divisor sets o to 0*10+2 = 2, then the
    // dividend sets it to 2*10+1 = 21, so the quotient is 21/2. With a zero divisor the dividend
    // is skipped, which is why the Dim inside it must not have created dz.
    Check({
        {"/(5,0)", 0, "", {GetLangText(9707)}},
        {"e%0", 0, "", {}}, // a remainder by 0 is 0 without a report
        {"Do(/(Dim([dz],0,1),0),VariableExists([dz]))", 0, "dz", {GetLangText(9707)}},
        // the divisor runs first: o is 2 when the dividend reads it
        {"Do(/(o:=o*10+1,o:=o*10+2),o)", 21, "", {}},
        {"/(o:=o*10+1,o:=o*10+2)", 21.0L / 2, "", {}},
    });
}

TEST_F(CoreTest, TruthIsExactlyOne) {
    // If, And and Or compare with 1 exactly, so 2, 0.5 and -1 all count as false and a missing
    // else branch gives 0. Not works differently: it rounds its parameter first, so 0.4 becomes 0
    // and yields 1.
    Check({
        {"If(1,10,20)", 10, "", {}},
        {"If(2,10,20)", 20, "", {}},
        {"If(0.5,10,20)", 20, "", {}},
        {"If(-1,10,20)", 20, "", {}},
        {"If(0,10)", 0, "", {}},
        {"If(1,[a],[b])", 0, "a", {}},
        {"If(0,[a],[b])", 0, "b", {}},
        {"And(1,1,1)", 1, "", {}},
        {"And(1,1,2)", 0, "", {}},
        {"Or(0,2)", 0, "", {}},
        {"Or(0,0,1)", 1, "", {}},
        {"Not(0)", 1, "", {}},
        {"Not(1)", 0, "", {}},
        {"Not(0.4)", 1, "", {}},
        {"Not(0.5)", 1, "", {}}, // a tie rounds to the even 0
        {"Not(2)", 0, "", {kNotWarning}},
        {"Not(1.5)", 0, "", {kNotWarning}},
    });
}

// The parameter that must be skipped would declare a variable, and VariableExists then tells
// whether it ran. Each row needs a name of its own because variables outlive their row. The last
// row is the counter-check: a Dim in the branch that is taken does declare its variable.
TEST_F(CoreTest, ParametersThatMustNotRunAreNotEvaluated) {
    Check({
        {"Do(If(0,Dim([v1],0,1)),VariableExists([v1]))", 0, "v1", {}},
        {"Do(If(1,0,Dim([v2],0,1)),VariableExists([v2]))", 0, "v2", {}},
        {"Do(And(0,Dim([v3],0,1)),VariableExists([v3]))", 0, "v3", {}},
        {"Do(Or(1,Dim([v4],0,1)),VariableExists([v4]))", 0, "v4", {}},
        {"Do(Case(1,5,Dim([v5],0,1)),VariableExists([v5]))", 0, "v5", {}},
        {"Do(Case(0,Dim([v6],0,1),5),VariableExists([v6]))", 0, "v6", {}},
        {"Do(InList(1,1,Dim([v7],0,1)),VariableExists([v7]))", 0, "v7", {}},
        {"Do(Repeat(0,Dim([v8],0,1)),VariableExists([v8]))", 0, "v8", {}},
        {"Do(If(1,Dim([v9],0,1)),VariableExists([v9]))", 1, "v9", {}},
    });
}

TEST_F(CoreTest, BitwiseOperatorsWorkOn32BitIntegers) {
    // The tie in 2.5 goes up to 3 here, and 3&3 is 3; rounding to the even 2 as Not does would
    // give 2. 4294967296 is 2 to the power 32, whose low 32 bits are all 0, so only the 1 remains.
    Check({
        {"&(6,3)", 2, "", {}},
        {"|(4)", 4, "", {}},
        {"&(5)", 5, "", {}},
        {"|(1,2,4)", 7, "", {}},
        {"^(5,1)", 4, "", {}},
        {"&(-1,255)", 255, "", {}},
        {"&(2.5,3)", 3, "", {}},        // 2.5 rounds up to 3 as integer parameters do
        {"|(4294967296,1)", 1, "", {}}, // the low 32 bits
    });
}

TEST_F(CoreTest, SequencesAndSelections) {
    // Case counts its choices from 1 after rounding the selector, so 2.5 picks the third; a
    // selector of 0 or past the end gives 0 and no text. InList returns the position of the first
    // match, or 0. It matches the text 5 with the number 5, but unlike the = operator it does not
    // take the text abc for the number 0, and it distinguishes upper and lower case.
    Check({
        {"Do(1,2,3)", 3, "", {}},           {"Do(1,[x])", 0, "x", {}},
        {"Do(o:=5,o*2)", 10, "", {}},       {"Case(2,10,20,30)", 20, "", {}},
        {"Case(1,[p],[q])", 0, "p", {}},    {"Case(0,10,20)", 0, "", {}},
        {"Case(255,10,20)", 0, "", {}},     {"Case(5,10,20)", 0, "", {}},
        {"Case(5,[x],[y])", 0, "", {}},     {"Case(2.5,10,20,30)", 30, "", {}},
        {"InList(3,1,2,3)", 3, "", {}},     {"InList(7,1,2)", 0, "", {}},
        {"InList([b],[a],[b])", 2, "", {}}, {"InList([B],[b])", 0, "", {}},
        {"InList(0,0)", 1, "", {}},         {"InList(0,5,0)", 2, "", {}},
        {"InList(0,[abc],7)", 0, "", {}},   {"InList(0,[abc],[x],0)", 3, "", {}},
        {"InList([5],5)", 1, "", {}},
    });
}

TEST_F(CoreTest, LoopsSetAndRestoreTheirCounters) {
    // Counters start at 1 and have their old value again after the loop, also when loops are
    // nested. LoopUntil tests its condition before each round, so a condition of 1 runs nothing,
    // and Count>3 ends the loop after round 3. Its third parameter limits the rounds, with 0
    // allowing none. MatrixRepeat yields the value of its last cell: for 2 by 3 that is mcX*10+mcY
    // = 23.
    Check({
        {"Repeat(3,Count)", 3, "", {}},
        {"Do(Repeat(3,Count),Count)", 0, "", {}},
        {"Repeat(2,Do(Repeat(3,Count),Count))", 2, "", {}},
        {"Do(Repeat(4,o:=o+Count),o)", 10, "", {}},
        {"Repeat(2,[r])", 0, "r", {}},
        {"Repeat(0,5)", 0, "", {}},
        {"Repeat(-2,5)", 0, "", {}},
        {"LoopUntil(Count>3,Count)", 3, "", {}},
        {"Do(LoopUntil(Count>3,Count),Count)", 0, "", {}},
        {"LoopUntil(0,Count,5)", 5, "", {}},
        {"Do(LoopUntil(0,o:=o+1,0),o)", 0, "", {}},
        {"Do(LoopUntil(1,o:=o+1),o)", 0, "", {}},
        {"Do(LoopUntil(o>=3,o:=o+1),o)", 3, "", {}},
        {"LoopUntil(Count>2,[t])", 0, "", {}}, // the loop's texts stay private
        {"MatrixRepeat(2,3,mcX*10+mcY)", 23, "", {}},
        {"Do(MatrixRepeat(2,3,o:=o+1),o)", 6, "", {}},
        {"Do(MatrixRepeat(2,3,1),mcX*10+mcY)", 0, "", {}},
        {"MatrixRepeat(0,3,1)", 0, "", {}},
        {"MatrixRepeat(3,o:=o+1,mcY)", 3, "", {}}, // columns are evaluated once per row: 1, 2, 3
        {"Do(MatrixRepeat(3,o:=o+1,1),o)", 3, "", {}},
    });
}

TEST_F(CoreTest, RepeatRestoresItsCounterWhenAnErrorLeavesTheLoop) {
    // Puts a throwing function in the place of Trace, which the loop body calls, so the first
    // round is left by an exception.
    interpreter.FunctionTable.Set(
        242, [](int, TScriptNode*, std::string&) -> long double { throw std::runtime_error("broken"); });
    // The start value is not 0 so that a loop which merely cleared the counter would fail; the
    // value from before the loop has to come back.
    interpreter.LoopCounter = 7;
    EXPECT_EQ(Value("Repeat(3,Trace(1))"), 0);
    EXPECT_EQ(interpreter.LoopCounter, 7);
    // The exception does not reach the test: the statement gives 0 and leaves one report.
    EXPECT_EQ(TakeErrors().size(), 1u);
}

TEST_F(CoreTest, UserFunctionsReadTheirParametersWithP) {
    interpreter.RegisterFunction("f", "Basic", "", "", "p(1)*2", 1, 1, false, false, true, "");
    interpreter.RegisterFunction("g", "Basic", "", "", "ParamCount", 0, 3, false, false, true, "");
    interpreter.RegisterFunction("h", "Basic", "", "", "p(2)", 2, 2, false, false, true, "");
    interpreter.RegisterFunction("k", "Basic", "", "", "f(p(1)+1)", 1, 1, false, false, true, "");
    // Parameters belong to the innermost call: k(4) calls f with 5, and p(1) inside f must read
    // that 5 and give 10, not the 4 of k. The increment in f(Do(o:=o+1,o)) runs once, so the
    // result is 1*2. Outside a user function p and ParamCount give 0 without a report.
    Check({
        {"f(f(3))", 12, "", {}},
        {"k(4)", 10, "", {}},
        {"g(1,2)", 2, "", {}},
        {"g", 0, "", {}},
        {"h(1,[x])", 0, "x", {}},
        {"f(Do(o:=o+1,o))", 2, "", {}},
        {"p(1)", 0, "", {}},
        {"ParamCount", 0, "", {}},
    });
}

TEST_F(CoreTest, DimDeclaresAndRedefinesVariables) {
    EXPECT_EQ(Value("Dim([x],0,5)"), 5);
    EXPECT_EQ(Value("x"), 5);
    // Taken after x exists, so that the second Dim can be shown to reuse the entry instead of
    // adding one.
    const std::size_t count = interpreter.Variables.size();

    const TScriptResult text = Run("Dim([X],1,[abc])"); // the same variable, ASCII case ignored
    EXPECT_EQ(text.Text, "abc");
    EXPECT_EQ(interpreter.Variables.size(), count);
    EXPECT_EQ(Run("X").Text, "abc");
    EXPECT_EQ(Value("VariableExists([x])"), 1);
    // The second Dim also took over the spelling X, so x is unknown to the compiler now and gives
    // 0 with one report, although VariableExists still finds it.
    EXPECT_EQ(Value("x"), 0); // the compiler finds variables by their exact name only
    EXPECT_EQ(TakeErrors().size(), 1u);

    // Neither unusual type number is refused: 7 gives a named constant and -3 a number variable.
    EXPECT_EQ(Value("Dim([k],7,1)"), 1);
    EXPECT_EQ(interpreter.FindVariable("k")->Kind, TVariableKind::NamedConstant);
    EXPECT_EQ(Value("Dim([m],-3,4)"), 4);
    EXPECT_EQ(interpreter.FindVariable("m")->Kind, TVariableKind::Number);
    const TScriptResult empty = Run("Dim([s],1)");
    EXPECT_EQ(empty.Number, 0);
    EXPECT_EQ(empty.Text, "");
    EXPECT_EQ(interpreter.FindVariable("s")->Kind, TVariableKind::Text);

    EXPECT_EQ(Value("VariableExists([])"), 0);
    EXPECT_EQ(Value("VariableExists([nothing])"), 0);
    EXPECT_EQ(Value("VariableExists([COLORRED])"), 1);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(CoreTest, AssignmentToVariablesAndConstants) {
    Run("Dim([kc],4,3)");
    // Writing to a constant is silent: the assignment yields the new value without an error, yet
    // the next read gives the old one, 255 for ColorRed. Inc and Dec return the changed number and
    // use a step of 1 when none is given.
    Check({
        {"o:=[abc]", 0, "abc", {}},
        {"Do(o:=4,o)", 4, "", {}},
        {"Set(o,6)", 6, "", {}},
        {"Do(t:=[new],t)", 0, "new", {}},
        {"Do(ColorRed:=5,ColorRed)", 255, "", {}},
        {"Do(Set(ColorRed,5),ColorRed)", 255, "", {}},
        {"Do(o:=5,Inc(o))", 6, "", {}},
        {"Do(o:=5,Inc(o,4),o)", 9, "", {}},
        {"Do(o:=5,Dec(o))", 4, "", {}},
        {"Do(o:=5,Dec(o,2.5))", 2.5L, "", {}},
        {"Set(kc,5)", 5, "", {}},
    });
    // Set returned 5 for this constant in the last row, but the 3 from its declaration is still in
    // place.
    EXPECT_EQ(Value("kc"), 3);
}

// Number variables and constants hold doubles: sums computed wider compare as doubles do, a
// number beyond a double's range is no constant, and a value too large for a variable is the
// floating-point overflow of the statement, which leaves the variable as it was.
TEST_F(CoreTest, VariablesAndConstantsHoldDoubles) {
    const std::string overflow = "Floating point overflow";
    Check({
        {"0.1+0.2=0.3", 0, "", {}},
        {"0.5+0.25=0.75", 1, "", {}},
        {"Do(o:=0.1,o=0.1)", 1, "", {}},
        {"1E308", static_cast<long double>(1e308), "", {}},
        {"1E400", 0, "", {"Unknown function or variable \"1E400\" in statement: 1E400"}},
    });
    // The cast makes the expected value the nearest double to 2.675; a long double literal would
    // differ from it in the extra digits.
    EXPECT_EQ(Value("Do(o:=2.675,o)"), static_cast<long double>(2.675));
    const ScriptCase overflows[] = {
        {"o:=1E308*10", 0, "", {GetLangText(3023) + " \":=\":" + overflow}},
        {"Set(o,1E308*10)", 0, "", {GetLangText(3023) + " \"Set\":" + overflow}},
        {"Inc(o,1E308)", 0, "", {GetLangText(3023) + " \"Inc\":" + overflow}},
        {"Dim([o],0,-1E308*10)", 0, "", {GetLangText(3023) + " \"Dim\":" + overflow}},
        {"Dim([big],0,1E308*10)", 0, "", {GetLangText(3023) + " \"Dim\":" + overflow}},
    };
    // Check is no use here because it sets o to 0: Inc(o,1E308) overflows only when o already
    // holds 1E308, as 2E308 is beyond the largest double of about 1.8E308.
    for (const ScriptCase& c : overflows) {
        Run("o:=1E308");
        const TScriptResult result = Run(c.Script);
        EXPECT_EQ(result.Number, c.Number) << c.Script;
        EXPECT_EQ(TakeErrors(), c.Errors) << c.Script;
    }
    EXPECT_EQ(Value("o"), static_cast<long double>(1e308));
    // The failed Dim must not leave a half-made variable behind.
    EXPECT_EQ(Value("VariableExists([big])"), 0);
}

TEST_F(CoreTest, IncAndDecRefuseTargetsWithoutANumber) {
    // The targets are a text variable, a constant and a plain number; none of them can take a new
    // number.
    for (const char* script : {"Inc(t)", "Dec(ColorRed)", "Inc(5)"}) {
        EXPECT_EQ(Value(script), 0) << script;
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3546) + " " + script}) << script;
    }
    EXPECT_EQ(Run("t").Text, "text");
}

TEST_F(CoreTest, EveryCoreBuiltinIsBuiltAndHasHelp) {
    const int ids[] = {1,   2,   3,   4,   5,   8,   9,   23,   36,   81,  82,  83,
                       84,  85,  87,  88,  89,  154, 433, 434,  435,  436, 571, 649,
                       771, 772, 773, 908, 949, 986, 987, 1083, 1093, 1285};
    // Collected once, then each id must be absent from this list and have both a help and a syntax
    // text, which are found at a fixed base plus the id.
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : ids) {
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
        EXPECT_TRUE(HasLangText(kHelpTextBase + id)) << id;
        EXPECT_TRUE(HasLangText(kSyntaxTextBase + id)) << id;
    }
}

} // namespace
} // namespace kq

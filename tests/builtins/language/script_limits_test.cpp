/*
 * Drives the script interpreter past its limits and checks that it refuses cleanly. Deeply nested
 * source, self-calling scripts and oversized counts or texts are handed to the interpreter.
 * ReportedWith then looks for the expected language text among the collected errors, and a plain
 * Run shows that the interpreter still works. Two tests change the global gPreferences and put the
 * saved value back at their end, so the order of save, change and restore matters.
 */
#include <gtest/gtest.h>

#include <string>

#include "kernel/script/script_node.h"
#include "kernel/settings/preferences.h"
#include "tests/builtins/script_test_fixture.h"
#include "tests/repeated_text.h"

namespace kq {
namespace {

// Count calls of Name nested inside each other around "1".
std::string NestedCalls(const std::string& name, int count) {
    // NestedCalls("Abs", 2) gives "Abs(Abs(1))".
    return test::RepeatedText(name + "(", count) + "1" + test::RepeatedText(")", count);
}

class ScriptLimitsTest : public ScriptTest {
protected:
    // One of the errors since the last call holds language text TextNumber up to its first "%s".
    bool ReportedWith(int textNumber) {
        std::string expected = GetLangText(textNumber);
        // Language texts can hold placeholders that are filled in when reported, so only the fixed
        // part before the first "%s" is compared. Without a placeholder, find returns npos and
        // substr keeps the whole text.
        expected = expected.substr(0, expected.find("%s"));
        // The batch of errors is taken as a whole, even when the first line matches, so a second
        // call after the same script has nothing left to find.
        for (const std::string& line : TakeErrors())
            if (line.find(expected) != std::string::npos) return true;
        return false;
    }
};

struct DeepCase {
    const char* What;
    std::string Text;
};

TEST_F(ScriptLimitsTest, StatementsNestedBeyondTheLimitAreRefusedWithoutHarm) {
    // Each case reaches the nesting by another route: chains of one operator, mixed priorities,
    // calls, parentheses, and calls alternating with operators.
    const DeepCase cases[] = {
        {"chained =", "1" + test::RepeatedText("=1", 30000)},
        {"chained &", "1" + test::RepeatedText("&1", 50000)},
        {"chained :=", "x" + test::RepeatedText(":=x", 30000)},
        {"chained +", "1" + test::RepeatedText("+1", 16000)},
        {"chained * and +", "1" + test::RepeatedText("*2+1", 8000)},
        {"nested calls", NestedCalls("Abs", 30000)},
        {"operators in parentheses", test::RepeatedText("1&(", 20000) + "1" + test::RepeatedText(")", 20000)},
        {"calls in operators", test::RepeatedText("Abs(1+", 20000) + "1" + test::RepeatedText(")", 20000)},
    };
    for (const DeepCase& c : cases) {
        EXPECT_EQ(interpreter.CompileText(c.Text), nullptr) << c.What;
        EXPECT_TRUE(ReportedWith(3780)) << c.What;
        // A refusal in the middle of the nesting must still unwind the depth counter to 0; a
        // remainder would shrink the room left for later statements.
        EXPECT_EQ(interpreter.NestingDepth, 0) << c.What;
        EXPECT_EQ(Run("1+2").Number, 3) << "the interpreter goes on after " << c.What;
    }
}

TEST_F(ScriptLimitsTest, StatementsInsideTheLimitCompileAndRun) {
    // With 1000 levels the sum is 1001. The subtraction gives -1000 only when it groups from the
    // left; 0-(1-1) would already give 0 for two levels.
    const int levels = 1000;
    EXPECT_EQ(Run("1" + test::RepeatedText("+1", levels)).Number, levels + 1);
    EXPECT_EQ(Run("0" + test::RepeatedText("-1", levels)).Number, -levels);
    EXPECT_EQ(Run(NestedCalls("Abs", levels)).Number, 1);
    EXPECT_EQ(Run("1" + test::RepeatedText("&1", levels)).Number, 1);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ScriptLimitsTest, TheLimitIsTheOptionScriptNesting) {
    const std::int32_t saved = gPreferences.ScriptNesting;
    gPreferences.ScriptNesting = 10;
    // With the limit at 10, 8 calls pass and 12 are refused. The exact boundary is left open.
    EXPECT_EQ(Run(NestedCalls("Abs", 8)).Number, 1);
    EXPECT_EQ(interpreter.CompileText(NestedCalls("Abs", 12)), nullptr);
    EXPECT_TRUE(ReportedWith(3780));
    gPreferences.ScriptNesting = saved;
}

TEST_F(ScriptLimitsTest, RunawayScriptRecursionEndsTheScriptAndLeavesTheInterpreterAlive) {
    // Both scripts run the text rt, which runs itself again, and count the rounds in v. The second
    // builds its call with Concat inside an If, so the recursion also passes through a computed
    // text.
    const char* recursions[] = {
        "Dim([v],0,0); Dim([rt],1,[Do(Set(v,v+1),ExecString(rt))]); ExecString(rt)",
        "Dim([v],0,0); Dim([rt],1,[Do(Inc(v),If(1,ExecString(Concat([ExecString],[(rt)]))))]); ExecString(rt)",
    };
    for (const char* script : recursions) {
        interpreter.ExecuteTextSection(script, "");
        EXPECT_TRUE(ReportedWith(3781)) << script;
        EXPECT_EQ(interpreter.NestingDepth, 0) << script;
        // v above 10 shows that the recursion really went several rounds before it was ended, and
        // that the variable outlives the ended script.
        EXPECT_GT(Run("v").Number, 10) << script;
        EXPECT_EQ(Run("1+2").Number, 3) << script;
    }
}

struct LimitCase {
    const char* Script;
    long double Number;
    const char* Text;
    int ErrorText; // the language text of the one error reported; 0 for none
};

TEST_F(ScriptLimitsTest, CountsAndTextSizesFromScriptsAreCheckedBeforeTheyAreUsed) {
    const std::int32_t savedTextBytes = gPreferences.TextBytes;
    // With s at 10 characters, ten copies fill the 100 bytes exactly and pass, while eleven copies
    // or a width of 101 are refused.
    gPreferences.TextBytes = 100;
    interpreter.ExecuteTextSection("Dim([v],0,0); Dim([s],1,[0123456789])", "");
    // The counts lie just beyond 32 bits. 4294967299 is 2^32 + 3, so cutting it to 32 bits would
    // run the loop 3 times. Keep "v" last: its 0 proves that no Inc(v) of the earlier cases ran.
    const LimitCase cases[] = {
        {"Repeat(3, Count)", 3, "", 0},
        {"Repeat(-2147483649, Inc(v))", 0, "", 0},
        {"Repeat(2147483648, Inc(v))", 0, "", 3784},
        {"Repeat(4294967299, Inc(v))", 0, "", 3784},
        {"MatrixRepeat(2147483648, 1, Inc(v))", 0, "", 3784},
        {"MatrixRepeat(1, 2147483648, Inc(v))", 0, "", 3784},
        {"MatrixRepeat(2, 3, mcX * 10 + mcY)", 23, "", 0},
        {"Sum(2147483648, 1)", 0, "", 3784},
        {"Sum(-2147483649, 1)", 0, "", 0},
        {"Sum(4, Count)", 10, "", 0},
        {"ProcessTable(2147483648, [x])", 0, "", 3784},
        {"ProcessTable(100, [0123456789])", 0, "", 3783},
        {"String(1, 0, 2147483647)", 0, "", 3783},
        {"String(1, 0, -2147483649)", 0, "", 3783},
        {"String(1, 2147483648, 0)", 0, "", 3783},
        {"String(2.5, 5, 1)", 0, "  2.5", 0},
        {"Concat(s, s, s, s, s, s, s, s, s, s)", 100, "", 0},
        {"Concat(s, s, s, s, s, s, s, s, s, s, s)", 0, "", 3783},
        {"FixedString(s, 2147483647)", 0, "", 3783},
        {"FixedString(s, 101)", 0, "", 3783},
        {"StringLength(FixedString(s, 100))", 100, "", 0},
        {"LoopUntil(Count > 3, Count, -2147483648)", 3, "", 0},
        {"LoopUntil(Count > 3, Count, -3)", 3, "", 0},
        {"LoopUntil(0, Count, 2)", 2, "", 0},
        {"SetClockFrequency(2147483648)", 0, "", 0},
        {"SetClockFrequency(-2147483649)", 0, "", 0},
        {"v", 0, "", 0},
    };
    for (const LimitCase& c : cases) {
        const TScriptResult result = Run(c.Script);
        EXPECT_EQ(result.Number, c.Number) << c.Script;
        // An empty Text in a case without an error means the text is not compared, not that it
        // must be empty.
        if (*c.Text != 0) {
            EXPECT_EQ(result.Text, c.Text) << c.Script;
        }
        if (c.ErrorText != 0) {
            EXPECT_TRUE(result.Text.empty()) << c.Script;
            EXPECT_TRUE(ReportedWith(c.ErrorText)) << c.Script;
        } else {
            EXPECT_TRUE(TakeErrors().empty()) << c.Script;
        }
    }
    gPreferences.TextBytes = savedTextBytes;
}

TEST(ScriptNodeTest, FreeingATreeFarDeeperThanTheStackAllows) {
    PScriptNode root = new TScriptNode;
    PScriptNode leaf = root;
    // Each node gets one child, so the tree is a chain of 200000 levels. Freeing it with one
    // recursive call per level would need as many stack frames.
    for (int i = 0; i < 200000; ++i) {
        leaf->Params.push_back(new TScriptNode);
        leaf = leaf->Params.back();
    }
    FreeExprNode(root);
    EXPECT_EQ(root, nullptr);
}

} // namespace
} // namespace kq

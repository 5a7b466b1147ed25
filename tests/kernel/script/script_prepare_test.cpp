#include "kernel/script/script_prepare.h"

#include "kernel/script/support_lists.h"
#include "tests/repeated_text.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace kq {
namespace {

// ---- ScanStatements

// The calls of one scan, in order: "section:<name>" or "<offset>:<statement>".
std::vector<std::string> ScanEvents(const std::string& text) {
    std::vector<std::string> events;
    ScanStatements(
        text, [&](std::string_view name) { events.push_back("section:" + std::string(name)); },
        [&](std::string_view statement) {
            events.push_back(std::to_string(statement.data() - text.data()) + ":" + std::string(statement));
        });
    return events;
}

TEST(ScanStatementsTest, ReportsStatementSpansAndSectionsInTextOrder) {
    struct Case {
        std::string Text;
        std::vector<std::string> Events;
    };
    const std::vector<Case> cases = {
        {"", {}},
        {"a;b", {"0:a", "2:b"}},
        {"a;", {"0:a", "2:"}},
        {";", {"0:", "1:"}},
        {" a := 1 ;\n b", {"0: a := 1 ", "9:\n b"}},
        {"[a;b]", {"0:[a;b]"}},
        {"[a[;]b];c", {"0:[a[;]b]", "8:c"}},
        {"[a;", {"0:[a;"}},
        {"a]b;c}d;e", {"0:a]b", "4:c}d", "8:e"}},
        {"x:=1{;}", {"0:x:=1{;}"}},
        {"x;{c;}y", {"0:x", "2:{c;}y"}},
        {"a{;", {"0:a{;"}},
        {"a:=1 {{S}} b:=2;", {"section:S", "10: b:=2", "16:"}},
        {"{{A}}a;{{B}}b", {"section:A", "5:a", "section:B", "12:b"}},
        {"{{ My Part }}", {"section: My Part ", "13:"}},
        {"{{A}}}x", {"section:A", "5:}x"}},
        {"{c {{S}} x", {"section:S", "8: x"}},
        {"{c {d} e;f", {"0:{c {d} e", "9:f"}},
        {"a;b{{S", {"0:a", "5:S"}},
        {"a;{{", {"0:a", "4:"}},
        {"{{S}}[;{{T}}]", {"section:S", "5:[;{{T}}]"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScanEvents(c.Text), c.Events) << "text: " << c.Text;
}

TEST(ScanStatementsTest, CompileListWithSectionCollectsOnlyThatSection) {
    const std::string text = "a:=1;{{S}}\nb:=2;c:=3;{{T}}d:=4;{{S}}e:=5";
    TCompileList list("S");
    ScanStatements(text, std::bind_front(&TCompileList::OnSection, &list),
                   std::bind_front(&TCompileList::OnStatement, &list));
    ASSERT_EQ(list.Count(), 3);
    EXPECT_EQ(list.Statement(0), "\nb:=2");
    EXPECT_EQ(list.Statement(1), "c:=3");
    EXPECT_EQ(list.Statement(2), "e:=5");
}

// ---- PrepareScriptText

TEST(PrepareScriptTextTest, DropsBlanksAndCommentsOutsideLiterals) {
    struct Case {
        std::string Text;
        std::string Prepared;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {" \t\r\n", ""},
        {"{only a comment}", ""},
        {"If(a > 1 ,{check} [x  y] ,\n0)", "If(a>1,[x  y],0)"},
        {"a\vb\fc", "a\vb\fc"},
        {"x := 1; y", "x:=1;y"},
        {"a{c}b { d } e", "abe"},
        {"{unclosed a := 1", "uncloseda:=1"},
        {"a{b{c", "abc"},
        {"a{b{c}d{e", "ade"},
        {"a}b", "ab"},
        {"a := 1 } b", "a:=1b"},
        {"a{x[}]b", "a]b"},
        {"[a\tb]", "[a b]"},
        {"[a\nb]", "[ab]"},
        {"[a\rb]", "[a\rb]"},
        {"s:=[a; {b} }] ; t", "s:=[a; {b} }];t"},
        {"[a[b] c] d", "[a[b] c]d"},
        {"[a]b]", "[a]b]"},
        {"x:=[", "x:=["},
        {"x := [a\tb\n c", "x:=[a\tb\n c"},
        {"[a] [b\t", "[a][b\t"},
    };
    for (const Case& c : cases) {
        std::string text = c.Text;
        PrepareScriptText(text);
        EXPECT_EQ(text, c.Prepared) << "text: " << c.Text;
    }
}

// ---- RewriteOperators

TEST(RewriteOperatorsTest, TurnsInfixOperatorsIntoCalls) {
    struct Case {
        std::string Text;
        std::string Rewritten;
    };
    const std::vector<Case> cases = {
        {"", ""},
        {")", ")"},
        {"a", "a"},
        {"f(a,b)", "f(a,b)"},
        // the order of the operators and right grouping
        {"x:=a+1", ":=(x,+(a,1))"},
        {"a>=b", ">=(a,b)"},
        {"a<=b", "<=(a,b)"},
        {"a<>b", "<>(a,b)"},
        {"a>b", ">(a,b)"},
        {"a<b", "<(a,b)"},
        {"a=b", "=(a,b)"},
        {"a&b", "&(a,b)"},
        {"a|b", "|(a,b)"},
        {"a%b", "%(a,b)"},
        {"a^b^c", "^(a,^(b,c))"},
        {"a=1&b=2", "=(a,=(&(1,b),2))"},
        {"x:=a=b", ":=(x,=(a,b))"},
        {"(a=b)&c", "&(=(a,b),c)"},
        // outer parentheses are stripped only when they enclose the whole text
        {"(a=1)&(b=2)", "&(=(a,1),=(b,2))"},
        {"(a)=(b)", "=(a,b)"},
        {"((a=1))", "=(a,1)"},
        {"f(=x)", "f(=x)"},
        {"f(a,=x)=1", "=(f(a,=x),1)"},
        {"[a+b]", "[a+b]"},
        {"[a=b]=c", "=([a=b],c)"},
        // a text that begins with "[" and ends with "]" counts as one literal
        {"[x]+[y]", "[x]+[y]"},
        {"[x]+y", "+([x],y)"},
        // the arithmetic layer
        {"a+b", "+(a,b)"},
        {"a+b*c-e", "-(+(a,*(b,c)),e)"},
        {"a/b*c", "*(/(a,b),c)"},
        {"a-b-c", "-(-(a,b),c)"},
        {"a*-b", "*(a,-b)"},
        {"a*b+c/d", "+(*(a,b),/(c,d))"},
        {"f(a,b)+1", "+(f(a,b),1)"},
        {"[x*y]*2", "*([x*y],2)"},
        // numbers and signs
        {"-5", "-5"},
        {"(-5)", "-5"},
        {"1.5E-3", "1.5E-3"},
        {"-a", "-a"},
        {"-(a)", "-(a)"},
        // outer parentheses are stripped without checking that they belong together
        {"((a+b))", "+(a,b)"},
        {"(a+b)*(x+y)", "*((a+b),(x+y))"},
        {"(a+b)", "+(a,b)"},
        {"(x+y)", "+(x,y)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RewriteOperators(c.Text), c.Rewritten) << "text: " << c.Text;
}

TEST(RewriteOperatorsTest, SplitAtOperatorKeepsStrippedParenthesesWhenItDoesNotSplit) {
    std::string text = "(a+b)";
    EXPECT_FALSE(SplitAtOperator(":=", text));
    EXPECT_EQ(text, "a+b");
    text = "[a:=b]";
    EXPECT_TRUE(SplitAtOperator(":=", text));
    EXPECT_EQ(text, "[a:=b]");
    text = "";
    EXPECT_FALSE(SplitAtOperator("=", text));
    text = "a:=";
    EXPECT_TRUE(SplitAtOperator(":=", text));
    EXPECT_EQ(text, ":=(a,)");
    text = "a:";
    EXPECT_FALSE(SplitAtOperator(":=", text));
}

// A chain of operators nests one level per operator: the chain is counted first and a chain longer
// than the limit is refused before anything is copied or rewritten; one within it comes out whole.
TEST(RewriteOperatorsTest, LongOperatorChainsAreCountedBeforeTheyAreRewritten) {
    for (const char* op : {"&", "=", "|"}) {
        std::string chain;
        for (int i = 0; i < 640000; ++i) chain.append("1").append(op);
        chain += "1";
        EXPECT_THROW(RewriteOperators(chain, 3000), ENestingTooDeep) << op;
    }
    std::string chain = "1";
    std::string expected = "1";
    for (int i = 0; i < 3000; ++i) {
        chain = "1&" + chain;
        expected = "&(1," + expected + ")";
    }
    EXPECT_EQ(RewriteOperators(chain, 3000), expected);
    EXPECT_THROW(RewriteOperators("1&" + chain, 3000), ENestingTooDeep);
    EXPECT_EQ(RewriteOperators("a&b&[x]&[y]"), "&(a,&(b,[x]&[y]))"); // a whole literal is never split
    EXPECT_EQ(RewriteOperators("a&&b"), "&(a,&b)");
    EXPECT_EQ(RewriteOperators("a&(b&c)&d"), "&(a,&(&(b,c),d))");
}

// The arithmetic layer splits each operator once, whatever the length of the text: a text of
// 70,000 characters whose repaired parentheses expose 14,000 operators is refused at the first
// split beyond the limit, and chains within the limit come out whole, grouped to the left.
// Each operand of ')[x)]+x' repeated exposes the next split once its balance is mended, so the
// result nests one level per unit: the limit counts those levels, and a text that needs many passes
// over itself is refused long before its depth would exhaust the stack.
TEST(RewriteOperatorsTest, LongArithmeticIsSplitOnceAndRefusedBeyondTheLimit) {
    struct Case {
        std::string Unit;
        int Repeats;
        int Limit;
        std::string Rewritten; // "" when refused
    };
    const std::vector<Case> cases = {
        {"a)-(b", 3, 3, "-(-(-((a),(ba)),(ba)),(b))"},
        {"a)-(b", 3, 2, ""},
        {"a)-(b", 14000, 3000, ""},
        {"1)+(2", 14000, 3000, ""},
        {"1)*(2", 1, 100, "*(1,2)"},
        {"a*b-c)+(d/e-f", 1, 100, "+((a*b-c),(d/e-f))"},
        {")[x)]+x", 8, 7, ""},
        {")[x)]+x", 8, 8, "+(()[x)]," + test::RepeatedText("+((x)[x)],", 7) + "(x)" + std::string(16, ')')},
        {")[x)]+x", 14000, 3000, ""},
        {"+)[x)]-----", 8, 3000,
         "-((+)[x)]," + test::RepeatedText("-((----+)[x)],", 7) + "(----" + std::string(17, ')')},
        {"+)[x)]-----", 300, 3000, ""}, // within the limit, but each split rescans the text
    };
    for (const Case& c : cases) {
        std::string text = test::RepeatedText(c.Unit, c.Repeats);
        if (c.Rewritten.empty()) {
            EXPECT_THROW(RewriteArithmetic(text, c.Limit), ENestingTooDeep) << c.Unit << " x" << c.Repeats;
        } else {
            RewriteArithmetic(text, c.Limit);
            EXPECT_EQ(text, c.Rewritten) << c.Unit;
        }
    }
    std::string chain = "x*y";
    std::string expected = "*(x,y)";
    for (int i = 0; i < 3000; ++i) {
        chain += "-x";
        expected = "-(" + expected + ",x)";
    }
    std::string text = chain;
    EXPECT_THROW(RewriteArithmetic(text, 3000), ENestingTooDeep);
    RewriteArithmetic(chain, 3001);
    EXPECT_EQ(chain, expected);
}

// A text whose parentheses do not pair is split one split at a time; an operand without an operator
// at its top level stays as it is unless it begins with ")" and is put in parentheses.
TEST(RewriteOperatorsTest, UnpairedParenthesesAreSplitOneSplitAtATime) {
    struct Case {
        std::string Text;
        int Limit;
        std::string Rewritten; // "" when refused
    };
    const std::vector<Case> cases = {
        {"a*--b)+(c", 10, "+((a*--b),(c))"},
        {"a*b)-((2))", 10, "-((a*b),((2))))"},
        {"x-y))*(-(5)", 10, "(x-y))*(-(5))"},
        {"1)-(2)-(3)-(4", 2, ""},
        {"1)-(2)-(3)-(4", 3, "-(-(-(1,2),3),4)"},
        {"[a)]-(b", 10, "-([a)],(b)"},
        {"a]-(b)*c", 10, "a]-(b)*c"},
        {"Ab(s(3-(4)))*(5)))-x", 10, "*(Ab(s(3-(4))),(5)))-x)"},
        {"a)+b)*(c-(d", 10, "-(+((a),*((b),(c))),(d))"},
        {"a*(b-c))-(d", 10, "-(*(a,(b-c)),(d))"},
        {"a(-b)*c)/(d", 10, "*(a(-b),/((c),(d)))"},
    };
    for (const Case& c : cases) {
        std::string text = c.Text;
        if (c.Rewritten.empty()) {
            EXPECT_THROW(RewriteArithmetic(text, c.Limit), ENestingTooDeep) << c.Text;
        } else {
            RewriteArithmetic(text, c.Limit);
            EXPECT_EQ(text, c.Rewritten) << c.Text;
        }
    }
    // Each unit closes two more than it opens, so every split exposes the next operator: 18 splits.
    const std::string unit = "Ab(s(Abs(Abs(Abs(x*(3-(4)))))))))";
    std::string text;
    std::string expected;
    for (int i = 0; i < 9; ++i)
        expected += "*(-(";
    for (int i = 0; i < 12; ++i) {
        text += unit;
        expected += i < 3 ? unit : "Ab(s(Abs(Abs(Abs(x,(3,(4)))))))))";
    }
    expected += std::string(18, ')');
    std::string refused = text;
    EXPECT_THROW(RewriteArithmetic(refused, 17), ENestingTooDeep);
    RewriteArithmetic(text, 18);
    EXPECT_EQ(text, expected);
}

TEST(RewriteOperatorsTest, RewriteArithmeticMendsAStrayClosingParenthesis) {
    std::string text = "a+b)*(x+y";
    RewriteArithmetic(text);
    EXPECT_EQ(text, "*((a+b),(x+y))");
    text = "(2.5)";
    RewriteArithmetic(text);
    EXPECT_EQ(text, "2.5");
}

} // namespace
} // namespace kq

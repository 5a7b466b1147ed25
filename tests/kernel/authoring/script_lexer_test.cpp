/*
 * Tests the lexer used for editing scripts, from single words up to whole texts. One group finds
 * the word at a position and gives it a colour slot, first without an interpreter and then with
 * one that knows functions and variables. Another gives each character a state for text, comment
 * or plain code, which the bracket search then takes as input. The rest covers comparing two
 * versions of a text by lines and small string helpers.
 */
#include "kernel/authoring/script_lexer.h"

#include <gtest/gtest.h>

#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace {

struct WordCase {
    const char* line;
    int pos;
    int start;
    const char* word;
};

TEST(ScriptLexer, WordAtPosition) {
    // A position inside ":=" yields the whole operator, with its start at 1. A dot belongs to the
    // word, so "a.b" and "3.14" stay whole. Positions before the line or at its end give an empty
    // word, but on a trailing carriage return the word before it is found.
    const WordCase cases[] = {
        {"a:=b", 0, 0, "a"},     {"a:=b", 1, 1, ":="},  {"a:=b", 2, 1, ":="},   {"a:=b", 3, 3, "b"},
        {"foo(bar)", 2, 0, "foo"}, {"foo(bar)", 3, 3, "("}, {"foo(bar)", 5, 4, "bar"}, {"x = 3.14", 6, 4, "3.14"},
        {"a.b+c", 1, 0, "a.b"},  {"a =b", 2, 2, "="},   {"abc", -1, 0, ""},     {"abc", 3, 0, ""},
        {"", 0, 0, ""},          {"ab\r", 2, 0, "ab"},
    };
    for (const WordCase& c : cases) {
        const TWordAt word = GetWordAt(c.pos, c.line);
        EXPECT_EQ(word.Word, c.word) << c.line << " at " << c.pos;
        // An empty word has no meaningful start, so the start is compared only when a word is
        // expected.
        if (*c.word != '\0') {
            EXPECT_EQ(word.Start, c.start) << c.line << " at " << c.pos;
        }
    }
}

TEST(ScriptLexer, NumberText) {
    // A number begins with a digit and has at most one dot, which may come last. Signs and
    // exponents are not part of it.
    const std::pair<const char*, bool> cases[] = {
        {"3.14", true}, {"42", true}, {"3.", true}, {".5", false}, {"1.2.3", false}, {"", false}, {"1e5", false},
        {"-1", false},
    };
    for (const auto& [text, number] : cases)
        EXPECT_EQ(IsNumberText(text), number) << text;
}

TEST(ScriptLexer, WordsClassifyWithoutInterpreter) {
    // With no interpreter only numbers and symbols can be told apart; operators and names fall
    // back to kSlotWhitespace, as do malformed numbers such as ".5".
    const std::pair<const char*, TColorSlot> cases[] = {
        {"3.14", kSlotNumber}, {".5", kSlotWhitespace}, {"1.2.3", kSlotWhitespace}, {"(", kSlotSymbol},
        {",", kSlotSymbol},    {"+", kSlotWhitespace},  {"Foo", kSlotWhitespace},
    };
    for (const auto& [word, slot] : cases)
        EXPECT_EQ(ClassifyWord(nullptr, word), slot) << word;
}

class ScriptLexerWords : public InterpreterTest {};

TEST_F(ScriptLexerWords, WordsClassifyByTheInterpreter) {
    auto variable = std::make_unique<TScriptVariable>();
    variable->Name = "Cos"; // a variable named like a function
    interpreter.Variables.push_back(std::move(variable));
    // "cos" must give kSlotConstant: the variable added above wins over the function of the same
    // name. Names match in either case, as "createatom" shows.
    const std::pair<const char*, TColorSlot> cases[] = {
        {"+", kSlotScript},          {":=", kSlotScript},       {"createatom", kSlotScript},
        {"SelectFont", kSlotWhitespace}, // registered but not visible
        {"cos", kSlotConstant},      {"(", kSlotSymbol},        {"NoSuchWord", kSlotWhitespace},
        {"7", kSlotNumber},
    };
    for (const auto& [word, slot] : cases)
        EXPECT_EQ(ClassifyWord(&interpreter, word), slot) << word;
}

TEST_F(ScriptLexerWords, RowTokensFollowTheWords) {
    const std::vector<TToken> tokens = ParseRow(&interpreter, "  q:=zz(3.5)");
    // One token per character, not per word: ":=" fills positions 3 and 4, and "3.5" fills 8 to
    // 10. The two leading blanks yield no token.
    const std::vector<std::pair<int, TColorSlot>> expected = {
        {2, kSlotWhitespace}, {3, kSlotScript}, {4, kSlotScript}, {5, kSlotWhitespace}, {6, kSlotWhitespace}, {7, kSlotSymbol},
        {8, kSlotNumber},     {9, kSlotNumber}, {10, kSlotNumber}, {11, kSlotSymbol},
    };
    ASSERT_EQ(tokens.size(), expected.size());
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        EXPECT_EQ(tokens[i].Position, expected[i].first) << i;
        EXPECT_EQ(tokens[i].Kind, expected[i].second) << i;
    }
}

TEST(ScriptLexer, CharacterStatesNestTextsAndComments) {
    // Above 0 is the nesting depth of a text, -1 is a comment and 0 is code. A closing bracket
    // still carries the depth it closes, so "[[a]]" ends in 2, 1. Texts nest but comments do not:
    // the first "}" ends "{a{b}". Braces inside a text and brackets inside a comment have no
    // effect.
    const std::pair<const char*, std::vector<int>> cases[] = {
        {"[a{b]c}", {1, 1, 1, 1, 1, 0, 0}},
        {"{[x]}y", {-1, -1, -1, -1, -1, 0}},
        {"[[a]]", {1, 2, 2, 2, 1}},
        {"a]b", {0, 0, 0}},
        {"{a{b}c", {-1, -1, -1, -1, -1, 0}},
    };
    for (const auto& [text, states] : cases)
        EXPECT_EQ(ClassifyText(text), states) << text;
}

TEST(ScriptLexer, StateCarriesOverLines) {
    TLexState state;
    std::vector<int> states;
    ClassifyText("a{b", state, states);
    EXPECT_TRUE(state.Comment);
    // The comment opened in the first line goes on until "}", so this line adds -1, -1, 1, 1 to
    // the same vector. The text left open at the end shows in Depth.
    ClassifyText("c}[d", state, states);
    EXPECT_EQ(states, (std::vector<int>{0, -1, -1, -1, -1, 1, 1}));
    EXPECT_EQ(state.Depth, 1);
    EXPECT_FALSE(state.Comment);
}

struct BracketCase {
    const char* text;
    int pos;
    int open;
    int close; // -1: no pair
};

TEST(ScriptLexer, MatchingBracketsSkipTextsAndComments) {
    // The innermost pair around the position wins: in "f(g(x))" position 4 gives 3 and 5, position
    // 2 gives 1 and 6. In "f([)])" the ")" at 3 lies in a text and is passed over.
    const BracketCase cases[] = {
        {"f(a,b)", 2, 1, 5},   {"f(g(x))", 2, 1, 6}, {"f(g(x))", 4, 3, 5},  {"f([)])", 2, 1, 5},
        {"f({)}a)", 2, 1, 6},  {"f(a", 2, -1, -1},   {"(a)", 0, -1, -1},    {"(a)", 3, -1, -1},
        {"a(b)c", 4, -1, -1},
    };
    for (const BracketCase& c : cases) {
        const auto pair = FindMatchingBrackets(c.text, ClassifyText(c.text), c.pos);
        if (c.open < 0) {
            EXPECT_FALSE(pair) << c.text << " at " << c.pos;
            continue;
        }
        ASSERT_TRUE(pair) << c.text << " at " << c.pos;
        EXPECT_EQ(pair->Open, c.open) << c.text;
        EXPECT_EQ(pair->Close, c.close) << c.text;
    }
}

struct ChangeCase {
    const char* before;
    const char* after;
    int first;
    int added;
    int removed;
};

TEST(ScriptLexer, ChangedLinesOfAnEdit) {
    // Lines count from 0. A line that was only altered is neither added nor removed, so pasting
    // three lines into one gives 2 added.
    const ChangeCase cases[] = {
        {"ab\ncd", "ab\ncxd", 1, 0, 0},          // typing in the second line
        {"x\nyz", "x\ny1\n2\n3z", 1, 2, 0},      // three lines pasted into a line
        {"a\nb\nc", "a\nc", 1, 0, 1},            // a line deleted
        {"abc", "abc", 0, 0, 0},                 // nothing changed
        {"", "a\n", 0, 1, 0},                    // a first line break
    };
    for (const ChangeCase& c : cases) {
        const TTextChange change = CompareTexts(c.before, c.after);
        EXPECT_EQ(change.FirstLine, c.first) << c.after;
        EXPECT_EQ(change.Added, c.added) << c.after;
        EXPECT_EQ(change.Removed, c.removed) << c.after;
    }
}

TEST(ScriptLexer, TextHelpers) {
    EXPECT_EQ(RepeatText("ab", 3), "ababab");
    EXPECT_EQ(RepeatText("ab", 0), "");
    EXPECT_EQ(CountLineBreaks("a\nb\nc", 0, 4), 2);
    // The last argument is an end position, not a length: two characters from index 2 would take
    // in the break at index 3. The next call starts beyond the text and must give 0.
    EXPECT_EQ(CountLineBreaks("a\nb\nc", 2, 2), 0);
    EXPECT_EQ(CountLineBreaks("a\n", 5, 1), 0);
}

} // namespace
} // namespace kq

#include "kernel/documents/script_editing.h"

#include <gtest/gtest.h>

namespace kq {
namespace {

TEST(ScriptEditing, AutoIndentOnEnter) {
    const std::vector<std::string> lines = {"if(", "    foo(", "", "    x"};
    struct Case {
        int line, column;
        const char* text;
    };
    const Case cases[] = {
        {1, 0, "\n"},                // column 0: a plain line break
        {1, 8, "\n      "},          // after "foo(": the indentation and one step more
        {1, 6, "\n    "},            // inside the word: the indentation
        {2, 0, "\n"},                // a blank line takes the indentation from above, at most the column
        {3, 2, "\n  "},              // the column limits the indentation
        {0, 3, "\n  "},              // after "(" on the first line
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoIndentText(lines, c.line, c.column, "  "), c.text) << c.line << ":" << c.column;
}

TEST(ScriptEditing, SmartUnindentFindsTheOuterLevel) {
    const std::vector<std::string> lines = {"a", "  b", "", "    c", "    d"};
    EXPECT_EQ(UnindentTarget(lines, 4, 4), 2);
    EXPECT_EQ(UnindentTarget(lines, 1, 2), 0);
    EXPECT_FALSE(UnindentTarget({"  a", "  b"}, 1, 2));
}

TEST(ScriptEditing, BlockIndentAndUnindent) {
    EXPECT_EQ(IndentLines({"a", " b"}, "  "), (std::vector<std::string>{"  a", "   b"}));
    // Lines indented by fewer blanks than the tab size lose only the blanks they have.
    EXPECT_EQ(UnindentLines({"      a", " b", "c", "    d"}, 4),
              (std::vector<std::string>{"  a", "b", "c", "d"}));
}

TEST(ScriptEditing, LeadingSpacesToTabsOnSave) {
    const std::pair<const char*, const char*> cases[] = {
        {"    a", "\ta"}, {"   a", "   a"}, {"      a b", "\t  a b"}, {"", ""}, {"a  ", "a  "},
    };
    for (const auto& [line, saved] : cases)
        EXPECT_EQ(LeadingSpacesToTabs(line, 4), saved) << line;
}

TEST(ScriptEditing, PastedText) {
    EXPECT_EQ(PasteText("a\tb\r\nc\rd", "  "), "a  b\nc\nd");
    // Text set whole keeps its long lines; only a paste breaks them.
    EXPECT_EQ(EditorText("a\tb\r\nc\rd", "  "), "a  b\nc\nd");
    EXPECT_EQ(EditorText(std::string(3008, 'x') + "\r", " "), std::string(3008, 'x') + "\n");
    const std::string pasted = PasteText(std::string(5000, 'x'), "  ");
    EXPECT_EQ(pasted, std::string(2048, 'x') + "\n" + std::string(2048, 'x') + "\n" + std::string(904, 'x'));
    EXPECT_EQ(CopyText("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(TabsToIndent("\ta\t", "   "), "   a   ");
}

TEST(ScriptEditing, Search) {
    struct Case {
        const char* text;
        const char* search;
        int from;
        bool matchCase;
        int found;
    };
    const Case cases[] = {
        {"Hello hello", "hello", 0, false, 0}, {"Hello hello", "hello", 0, true, 6}, {"Hello hello", "hello", 1, false, 6},
        {"abc", "x", 0, false, -1},           {"abc", "", 0, false, -1},            {"abc", "c", 3, false, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SearchText(c.text, c.search, c.from, c.matchCase), c.found) << c.text << "/" << c.search;
}

TEST(ScriptEditing, ReplaceAll) {
    const struct {
        const char* text;
        const char* search;
        const char* replacement;
        const char* result;
        int count;
    } cases[] = {
        {"aa", "a", "b", "bb", 2},
        {"a a", "a", "aa", "aa aa", 2}, // the replacement is not searched again
        {"Abc abc z", "ABC", "x", "x x z", 2},
        {"abc", "z", "y", "abc", 0},
    };
    for (const auto& c : cases) {
        const TReplaceResult result = ReplaceAllText(c.text, c.search, c.replacement, false);
        EXPECT_EQ(result.Text, c.result) << c.text;
        EXPECT_EQ(result.Count, c.count) << c.text;
    }
}

} // namespace
} // namespace kq

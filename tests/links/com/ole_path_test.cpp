// The member paths of late-bound calls as the parser reads them, without a bus.

#include <gtest/gtest.h>

#include <map>

#include "links/com/ole_path.h"

namespace kq::links {
namespace {

// Feeds path and argument texts to ParseOlePath and ParseOleArgument and checks the member calls,
// argument kinds and refusals that come back. Names and object numbers are resolved through this
// scope, which answers from a plain map and two fixed objects, so a result depends only on the
// text and the fixture's four variables. Objects are compared by pointer, which tells the current
// one from the one reached by number or variable.
class TFakeScope : public TOlePathScope {
public:
    // The pointer leads into the map. Entries of a std::map do not move when others are added, so
    // it stays valid while the fixture adds variables.
    TScriptVariable* FindVariable(const std::string& name) override {
        const auto found = Variables.find(name);
        return found == Variables.end() ? nullptr : &found->second;
    }
    PInterfaceObject CurrentObject() override { return Current; }
    // Number 5 is the only one with an object, which makes Ole(6) a number of nothing.
    PInterfaceObject ObjectByNumber(long double number) override { return number == 5 ? Live : nullptr; }

    std::map<std::string, TScriptVariable> Variables;
    // Kept apart from Live so that a parser that fell back to the current object would be caught.
    PInterfaceObject Current = std::make_shared<TInterfaceObject>(1);
    PInterfaceObject Live = std::make_shared<TInterfaceObject>(5);
};

class OlePathTest : public ::testing::Test {
protected:
    OlePathTest() {
        // Holds 5, the number of the live object, so that Ole(n) can be resolved through a
        // variable.
        Add("n", TVariableKind::Number).Number = 5;
        Add("t", TVariableKind::Text).Text = "text";
        Add("o", TVariableKind::InterfaceObject).Object = scope.Live;
        // The name exists, but its kind cannot be passed as an argument; the refusal test relies
        // on that.
        Add("a", TVariableKind::AtomReference);
    }
    // Returns the entry so that the caller can fill in the value field that suits the kind. A name
    // used twice would get the same entry again, with its old values still in it.
    TScriptVariable& Add(const std::string& name, TVariableKind kind) {
        TScriptVariable& variable = scope.Variables[name];
        variable.Name = name;
        variable.Kind = kind;
        return variable;
    }
    TFakeScope scope;
};

TEST_F(OlePathTest, SplitsMembersAndArguments) {
    const std::vector<TOleMemberCall> calls = ParseOlePath("Items.Item(1).Name", scope);
    // Asserted, not just expected, because the lines below index into the list.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].Name, "Items");
    EXPECT_EQ(calls[1].Name, "Item");
    ASSERT_EQ(calls[1].Arguments.size(), 1u);
    EXPECT_EQ(calls[1].Arguments[0].Kind, TOleArgumentKind::Number);
    EXPECT_EQ(calls[1].Arguments[0].Number, 1);
    EXPECT_EQ(calls[2].Name, "Name");
    EXPECT_TRUE(calls[2].Arguments.empty());
}

// Each row: one argument text and the value it becomes.
struct TArgumentCase {
    const char* Text;
    TOleArgumentKind Kind;
    double Number;
    const char* Value;
};

TEST_F(OlePathTest, ReadsEachKindOfArgument) {
    const TArgumentCase cases[] = {
        {"", TOleArgumentKind::Missing, 0, ""},
        {"  ", TOleArgumentKind::Missing, 0, ""},
        {"2.5", TOleArgumentKind::Number, 2.5, ""},
        {" -3E2 ", TOleArgumentKind::Number, -300, ""},
        {"[A1]", TOleArgumentKind::Text, 0, "A1"},
        {"[a,(b]", TOleArgumentKind::Text, 0, "a,(b"},
        {"[x\\]y\\n\\\\z]", TOleArgumentKind::Text, 0, "x]y\r\n\\z"},
        {"[[in]]", TOleArgumentKind::Text, 0, "[in]"},
        {"[]", TOleArgumentKind::Text, 0, ""},
        {"n", TOleArgumentKind::NumberVariable, 0, ""},
        {" t ", TOleArgumentKind::TextVariable, 0, ""},
    };
    for (const TArgumentCase& row : cases) {
        const TOleArgument argument = ParseOleArgument(row.Text, scope);
        EXPECT_EQ(argument.Kind, row.Kind) << row.Text;
        // Checked for the variable rows too: n holds 5, yet its argument shows 0, since the
        // argument names the variable and does not copy its value.
        EXPECT_EQ(argument.Number, row.Number) << row.Text;
        EXPECT_EQ(argument.Text, row.Value) << row.Text;
    }
}

TEST_F(OlePathTest, NamesObjects) {
    for (const char* text : {"Ole", "OLE", " ole "})
        EXPECT_EQ(ParseOleArgument(text, scope).Object, scope.Current) << text;
    // Four ways to one object: its number, a number variable holding 5, an object variable inside
    // Ole and the object variable alone.
    for (const char* text : {"Ole(5)", "ole( n )", "Ole(o)", "o"})
        EXPECT_EQ(ParseOleArgument(text, scope).Object, scope.Live) << text;
}

TEST_F(OlePathTest, RefusesWhatNamesNothing) {
    // The rows cover an empty list, a bracketed text, a number without an object, a text variable,
    // unknown names, a variable of an unsuitable kind and a text that is neither number nor name.
    for (const char* text : {"Ole()", "Ole([o])", "Ole(6)", "Ole(t)", "Ole(nothing)", "nothing", "a", "1x"})
        EXPECT_THROW(ParseOleArgument(text, scope), EOlePathError) << text;
}

TEST_F(OlePathTest, APathEndingInsideAnArgumentListIsRefusedWithThePath) {
    // In the second row the open bracket swallows the parenthesis, in the third two parentheses
    // are opened and one closed, and in the last the escaped bracket does not end the text.
    for (const char* path : {"Cells(1,2", "Range([A1)", "F((1)", "Range([A1\\])"}) {
        try {
            ParseOlePath(path, scope);
            ADD_FAILURE() << path;
        } catch (const EOlePathError& error) {
            EXPECT_STREQ(error.what(), path);
        }
    }
}

TEST_F(OlePathTest, SkipsNestedListsAndBracketsAtTopLevelCommas) {
    // Only commas outside brackets and inner parentheses separate, which gives four arguments:
    // [a,b], Ole(5), nothing and [c)]. The parenthesis within the last text does not close the
    // list, so .G is still read as a second member.
    const std::vector<TOleMemberCall> calls = ParseOlePath("F([a,b],Ole(5),,[c)]).G", scope);
    ASSERT_EQ(calls.size(), 2u);
    ASSERT_EQ(calls[0].Arguments.size(), 4u);
    EXPECT_EQ(calls[0].Arguments[0].Text, "a,b");
    EXPECT_EQ(calls[0].Arguments[1].Object, scope.Live);
    EXPECT_EQ(calls[0].Arguments[2].Kind, TOleArgumentKind::Missing);
    EXPECT_EQ(calls[0].Arguments[3].Text, "c)");
    EXPECT_EQ(calls[1].Name, "G");
}

} // namespace
} // namespace kq::links

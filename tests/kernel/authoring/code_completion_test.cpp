/*
 * Tests the helpers behind word completion and the function overview. The first tests call pure
 * functions on fixed input: syntax skeletons, help topics and stepping through a list. The
 * CompletionWords tests need the fixture's interpreter, because the word lists and descriptions
 * are drawn from its registered functions, constants, categories and variables.
 */
#include "kernel/authoring/code_completion.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace {

TEST(CodeCompletion, SkeletonsOfTheParameterCountForms) {
    struct Case {
        int min, max;
        const char* skeleton;
    };
    // Braces mark what may be left out. With a minimum of 0 they enclose the parentheses too, as
    // the whole list can go; with {1, 3} only e2 and e3 are optional. Up to a maximum of 11 the
    // optional parameters are written out, and from 12 on the list is shortened with dots.
    const Case cases[] = {
        {0, 0, "Name"},          {2, 2, "Name(e1,e2)"},        {1, 3, "Name(e1{,e2,e3})"},
        {0, 2, "Name{(e1,e2)}"}, {1, 255, "Name(e1{,e2...e255})"}, {0, 255, "Name{(e1...e255)}"},
        {1, 11, "Name(e1{,e2,e3,e4,e5,e6,e7,e8,e9,e10,e11})"}, {1, 12, "Name(e1{,e2...e12})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SyntaxSkeleton("Name", c.min, c.max), c.skeleton) << c.min << " " << c.max;
}

TEST(CodeCompletion, OperatorsHaveHelpTopicsOfTheirOwn) {
    const std::pair<const char*, const char*> cases[] = {
        {":=", "EqualsWith"}, {"<>", "ISUNEQUALTO"}, {">=", "ISHIGHEROREQUALTO"}, {"|", "IsOr"},
        {"CreateAtom", "CreateAtom"},
    };
    for (const auto& [word, topic] : cases)
        EXPECT_EQ(HelpTopicOfWord(word), topic);
}

TEST(CodeCompletion, StepWrapsRound) {
    // One step back from index 0 of 5 gives 4, and one step on from 4 gives 0. An empty list has
    // no valid index, so the result is -1.
    EXPECT_EQ(StepWordIndex(0, -1, 5), 4);
    EXPECT_EQ(StepWordIndex(4, 1, 5), 0);
    EXPECT_EQ(StepWordIndex(2, 1, 5), 3);
    EXPECT_EQ(StepWordIndex(0, 1, 0), -1);
}

class CompletionWords : public InterpreterTest {};

TEST_F(CompletionWords, FunctionsInOrderThenVariables) {
    auto variable = std::make_unique<TScriptVariable>();
    // Written in capitals to show that the prefix "cre" matches without regard to case.
    variable->Name = "CREATED";
    interpreter.Variables.push_back(std::move(variable));
    const std::vector<std::string> words = CollectCompletionWords(&interpreter, "cre");
    // Three words leave at least two functions in front of the variable, so the order check below
    // has something to compare, and words.end() - 1 is valid.
    ASSERT_GE(words.size(), 3u);
    EXPECT_EQ(words.back(), "CREATED");
    // The last word is left out because it is the variable, which follows the functions instead of
    // being sorted among them. Both sides are lowered first, as the order ignores case.
    EXPECT_TRUE(std::is_sorted(words.begin(), words.end() - 1, [](const std::string& a, const std::string& b) {
        std::string la = a, lb = b;
        std::transform(la.begin(), la.end(), la.begin(), ::tolower);
        std::transform(lb.begin(), lb.end(), lb.begin(), ::tolower);
        return la < lb;
    }));
    EXPECT_NE(std::find(words.begin(), words.end(), "CreateAtom"), words.end());
    for (const std::string& word : words)
        EXPECT_TRUE(NamesEqualIgnoringCase(word.substr(0, 3), "cre")) << word;
    EXPECT_TRUE(CollectCompletionWords(nullptr, "cre").empty());
}

TEST_F(CompletionWords, InvisibleFunctionsAreNotOffered) {
    // The prefix fits SelectFont, so the name can be missing only because the function is not
    // visible.
    const std::vector<std::string> words = CollectCompletionWords(&interpreter, "SelectF");
    EXPECT_EQ(std::find(words.begin(), words.end(), "SelectFont"), words.end());
}

TEST_F(CompletionWords, OverviewListsConstantsOnlyUnderTheirCategory) {
    ASSERT_FALSE(interpreter.Constants().empty());
    const TConstant& constant = interpreter.Constants().front();
    const std::string category = interpreter.Categories()[constant.CategoryIndex];
    // With no category chosen, the constant must be absent; the next call names its category and
    // finds it.
    const auto all = OverviewWords(interpreter, "", "", "");
    EXPECT_EQ(std::find(all.begin(), all.end(), constant.Name), all.end());
    const auto own = OverviewWords(interpreter, category, "", "zzzz"); // the prefix filters no constant
    EXPECT_NE(std::find(own.begin(), own.end(), constant.Name), own.end());
    const auto categories = OverviewCategories(interpreter);
    EXPECT_NE(std::find(categories.begin(), categories.end(), category), categories.end());
    const auto creators = OverviewCreators(interpreter);
    ASSERT_FALSE(creators.empty());
    EXPECT_EQ(creators.front(), "Engine");
}

TEST_F(CompletionWords, DetailsOfFunctionsAndConstants) {
    const TWordDetails function = DescribeWord(interpreter, "CreateAtom");
    ASSERT_TRUE(function.Found);
    EXPECT_FALSE(function.IsConstant);
    // Function ids start at 1, while Index counts from 0, hence the subtraction.
    EXPECT_EQ(function.Index, interpreter.FunctionId("CreateAtom") - 1);
    // One required parameter and three optional ones, in the skeleton form tested above.
    EXPECT_EQ(function.Syntax, "CreateAtom(e1{,e2,e3,e4})");
    EXPECT_EQ(function.Creator, "Engine");
    EXPECT_FALSE(function.Example.empty());
    const TConstant& first = interpreter.Constants().front();
    const TWordDetails constant = DescribeWord(interpreter, first.Name);
    ASSERT_TRUE(constant.Found);
    EXPECT_TRUE(constant.IsConstant);
    // A constant is described under the fixed name "Constants", and its syntax is the bare name.
    EXPECT_EQ(constant.Category, "Constants");
    EXPECT_EQ(constant.Syntax, first.Name);
    EXPECT_FALSE(DescribeWord(interpreter, "NoSuchWord").Found);
}

} // namespace
} // namespace kq

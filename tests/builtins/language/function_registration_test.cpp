/*
 * Defines, replaces and withdraws script functions and categories through the script built-ins
 * themselves, then checks the outcome by calling the functions and by looking into the
 * interpreter's tables. A category has to exist before a function can be registered in it.
 * UnregisterFunction works on one name, while UnregisterQ7Script takes away the user functions and
 * categories together.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "kernel/base/lang_texts.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

class FunctionRegistrationBuiltins : public ScriptTest {};

TEST_F(FunctionRegistrationBuiltins, UserFunctionIsDefinedReplacedAndCalled) {
    // The two numbers are the least and the most parameters, followed by the body, the help text,
    // the syntax text, the visible flag and the owner.
    Run("RegisterFunction([Twice], [Various], 1, 1, [p(1) * 2], [help], [Twice(x)], 1, [Me])");
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(Run("Twice(21)").Number, 42);
    // The id is looked up once and used again after the second registration, so replacing a
    // function has to keep its id.
    const int id = interpreter.FunctionId("Twice");
    EXPECT_EQ(interpreter.FunctionOwner(id), "Me");
    EXPECT_EQ(interpreter.Syntax(id)->HelpText, "help");
    EXPECT_EQ(interpreter.Syntax(id)->SyntaxText, "Twice(x)");
    EXPECT_TRUE(interpreter.Syntax(id)->Visible);
    EXPECT_FALSE(interpreter.Syntax(id)->BuiltIn);
    // Optional parameters left out do not keep their earlier values: the function becomes
    // invisible and its owner changes.
    Run("RegisterFunction([Twice], [Various], 1, 1, [p(1) * 3])");
    EXPECT_EQ(Run("Twice(2)").Number, 6);
    EXPECT_EQ(interpreter.FunctionOwner(id), GetLangText(3001)); // an empty owner is the user
    EXPECT_FALSE(interpreter.Syntax(id)->Visible);
}

TEST_F(FunctionRegistrationBuiltins, RefusalsAreReportedAndBuiltInsStay) {
    Run("RegisterFunction([Abs], [Various], 1, 1, [7])");
    EXPECT_EQ(TakeErrors().size(), 1u);
    // The refused body would have returned 7, so 3 proves that the built-in still runs.
    EXPECT_EQ(Run("Abs(-3)").Number, 3);
    // An unknown category is not created on the way; the registration fails and leaves no
    // function.
    Run("RegisterFunction([Mine], [No such category], 0, 0, [1])");
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_EQ(Run("FunctionExists([Mine])").Number, 0);
}

TEST_F(FunctionRegistrationBuiltins, ExistenceIsExactForFunctionsAndCaseFreeForCategories) {
    EXPECT_EQ(Run("FunctionExists([If])").Number, 1);
    EXPECT_EQ(Run("FunctionExists([if])").Number, 0);
    EXPECT_EQ(Run("FunctionExists([])").Number, 0);
    EXPECT_EQ(Run("CategoryExists([various])").Number, 1);
    EXPECT_EQ(Run("CategoryExists([Mine])").Number, 0);
    Run("RegisterLanguageCategory([Mine])");
    // Differs from the category before it only in case, which counts as a duplicate and is
    // reported with the spelling given here.
    Run("RegisterLanguageCategory([MINE])");
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{GetLangText(3502) + " \"MINE\" " + GetLangText(3503)}));
    EXPECT_EQ(Run("CategoryExists([mine])").Number, 1);
}

TEST_F(FunctionRegistrationBuiltins, UnregisterInvalidateAndWithdrawAll) {
    // An empty name is answered with -1 and no error line.
    EXPECT_EQ(Run("UnregisterFunction([])").Number, -1);
    EXPECT_EQ(Run("InvalidateFunction([])").Number, -1);
    Run("RegisterLanguageCategory([Mine])");
    // The 1 makes the function visible, and for a visible function UnregisterFunction removes the
    // name at once.
    Run("RegisterFunction([Gone], [Mine], 0, 0, [5], [], [], 1)");
    EXPECT_EQ(Run("UnregisterFunction([Gone])").Number, 0);
    EXPECT_EQ(Run("FunctionExists([Gone])").Number, 0);
    // No function has this name yet, so the call creates a stub: invisible, with up to 25
    // parameters and owned by "Engine".
    EXPECT_EQ(Run("InvalidateFunction([Stub])").Number, 0);
    const TSyntax* stub = interpreter.Syntax(interpreter.FunctionId("Stub"));
    ASSERT_NE(stub, nullptr);
    EXPECT_EQ(stub->MaxParams, 25);
    EXPECT_FALSE(stub->Visible);
    EXPECT_EQ(interpreter.FunctionOwner(interpreter.FunctionId("Stub")), "Engine");
    // A "]" would end a text in brackets, so the name is put together with Char(93).
    Run("InvalidateFunction(Concat([Odd], Char(93), [name]))"); // a stub whose name holds "]"
    EXPECT_TRUE(TakeErrors().empty());
    Run("UnregisterQ7Script");
    EXPECT_EQ(Run("FunctionExists([Stub])").Number, 0);
    EXPECT_EQ(Run("CategoryExists([Mine])").Number, 0);
    EXPECT_TRUE(TakeErrors().empty());
}

// An invisible function keeps its name for the compiler after UnregisterFunction; withdrawing all
// user functions must take that name too, or it would call whichever function gets the id next.
TEST_F(FunctionRegistrationBuiltins, WithdrawnInvisibleFunctionsLeaveNoNameBehind) {
    // Without a visible flag the function is invisible, which is the case this test needs.
    Run("RegisterFunction([Inv], [Various], 1, 1, [p(1) * 100])");
    Run("UnregisterFunction([Inv])");
    EXPECT_EQ(Run("Inv(5)").Number, 500); // an invisible function stays callable by name
    Run("UnregisterQ7Script");
    Run("RegisterFunction([Other], [Various], 1, 1, [p(1) * 1000])");
    ASSERT_TRUE(TakeErrors().empty());
    // Had the old name survived with an id now used by Other, this call would return 5 * 1000 =
    // 5000 instead of 0 with a report.
    EXPECT_EQ(Run("Inv(5)").Number, 0);
    EXPECT_EQ(TakeErrors().size(), 1u) << "Inv is no function any more";
    // The name can be used again: Inv gives 40 + 5 = 45, and Other keeps its own body.
    Run("RegisterFunction([Inv], [Various], 1, 1, [40 + p(1)])");
    EXPECT_EQ(Run("Inv(5)").Number, 45);
    EXPECT_EQ(Run("Other(5)").Number, 5000);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(FunctionRegistrationBuiltins, RegistrationAndMenuBuiltInsAreBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (const int id : {75, 903, 902, 483, 74, 290, 576, 411, 412, 413, 18, 587, 265, 261, 262, 263, 264, 183})
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
}

} // namespace
} // namespace kq

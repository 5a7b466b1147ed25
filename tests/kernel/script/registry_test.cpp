/*
 * Exercises the script interpreter's registry of functions, categories and named constants, from
 * the loaded start-up state through registering, redefining and removing. The tests share one
 * numbering: built-ins hold ids 1 to 1289, so the first user function gets 1290. Refused
 * registrations and removals return nothing to the caller, so the tests read their messages
 * through TakeErrors and then check that the registry is unchanged. Lookups by id, by name and by
 * syntax record are compared with each other to show that they agree after a change. The last test
 * builds its own interpreter, because it needs one without built-ins.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kernel/script/interpreter_fixture.h"
#include "tests/kernel/services/error_box_environment.h"

namespace kq {
namespace {

using RegistryTest = InterpreterTest;

// The totals are exact. Adding a built-in function shifts the first free id, so the literal ids
// 1290 to 1292 in the later tests have to move together with 1289.
TEST_F(RegistryTest, StartUpRegistersTheWholeVocabularyWithoutErrors) {
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(interpreter.FunctionCount(), 1289);
    EXPECT_EQ(interpreter.Constants().size(), 150u);
    ASSERT_EQ(interpreter.Categories().size(), 47u);
    // This count marks where the built-in categories end in the list. Here it equals the list size
    // because no user category has been added yet.
    EXPECT_EQ(interpreter.BuiltinCategories, 47);
    EXPECT_EQ(interpreter.Categories().front(), "Basic");
    // The position matters as well as the name: constants store their category as a zero-based
    // index into this list, and later tests expect 20 for this one.
    EXPECT_EQ(interpreter.Categories()[20], "Constants");
    EXPECT_EQ(interpreter.Categories().back(), "Tables");
    EXPECT_EQ(interpreter.Variables.size(), 150u);
}

// One expected row per built-in. The rows below are filled by position, so the field order must
// stay in step with them.
struct BuiltinCase {
    int Id;
    const char* Name;
    const char* Category;
    int MinParams;
    int MaxParams;
    bool Settable;
    bool Visible;
};

TEST_F(RegistryTest, BuiltinsCarryTheirNamesCategoriesCountsAndFlags) {
    // The sample includes the first and last ids, 1 and 1289, so a row dropped or inserted
    // anywhere in between shows up as a shifted id.
    const BuiltinCase cases[] = {
        {1, "+", "Basic", 2, 255, false, true},
        {4, "If", "Basic", 2, 3, false, true},
        {48, "SelectFont", "Interaction", 0, 0, false, false},
        {62, "Att", "Atom Parameters", 1, 2, true, true},
        {125, "_____obsolete1", "Constants", 0, 0, false, false},
        {241, "s", "Atom Reference", 0, 0, true, true},
        {426, "External", "DLL", 2, 2, false, true},
        {470, "2D3D", "SystemWindows", 0, 2, false, true},
        {573, "SetColumn", "Atom Parameters", 3, 4, true, false},
        {583, "+-", "Math", 3, 3, false, true},
        {586, "Int016", "Internal", 15, 26, false, false},
        {648, "NamedAtt", "Internal", 2, 2, true, false},
        {649, ":=", "Basic", 2, 2, false, true},
        {869, "GuiInstance", "Gui", 0, 2, false, true},
        {957, "CadImport", "CAD Import", 2, 9, false, true},
        {1009, "OPCAddItem", "OPC", 4, 254, false, true},
        {1106, "MaximumContent", "Atom Reference", 1, 1, true, true},
        {1284, "%", "Basic", 2, 2, false, true},
        {1287, "SaveModelIntermediate", "Modeler", 0, 0, false, false},
        {1288, "ModelChanged", "Modeler", 0, 0, true, true},
        {1289, "int035", "Internal", 4, 4, false, false},
    };
    for (const BuiltinCase& c : cases) {
        // All cases run through the same checks, so the id is attached to each failure message to
        // tell them apart.
        SCOPED_TRACE(c.Id);
        EXPECT_EQ(interpreter.FunctionName(c.Id), c.Name);
        // The way back from name to id only works if no lower id carries the same name in another
        // case, since the lookup returns the first match.
        EXPECT_EQ(interpreter.FunctionId(c.Name), c.Id);
        EXPECT_EQ(interpreter.FunctionCategory(c.Id), c.Category);
        EXPECT_EQ(interpreter.FunctionOwner(c.Id), "Engine");
        const TSyntax* syntax = interpreter.Syntax(c.Id);
        // The following lines dereference the pointer, so a missing record has to end the test
        // here.
        ASSERT_NE(syntax, nullptr);
        EXPECT_EQ(syntax->MinParams, c.MinParams);
        EXPECT_EQ(syntax->MaxParams, c.MaxParams);
        EXPECT_EQ(syntax->Settable, c.Settable);
        EXPECT_EQ(syntax->Visible, c.Visible);
        EXPECT_TRUE(syntax->BuiltIn);
        // Built-ins carry no compiled script body, unlike a user function registered with body
        // text.
        EXPECT_EQ(syntax->Body.Code, nullptr);
        // The text numbers are derived from the id: "If" with id 4 takes its help from 30004 and
        // its syntax from 40004.
        EXPECT_EQ(syntax->HelpText, GetLangText(30000 + c.Id));
        EXPECT_EQ(syntax->SyntaxText, GetLangText(40000 + c.Id));
    }
}

TEST_F(RegistryTest, ReservedIdsHoldNoNameAndNamesAreFoundWithoutRegardToCase) {
    // Reserved ids keep a syntax record, so the ids behind them do not move: "CompareText" still
    // has 523 right after the empty 522.
    for (int id : {522, 888}) {
        EXPECT_EQ(interpreter.FunctionName(id), "");
        ASSERT_NE(interpreter.Syntax(id), nullptr);
        EXPECT_FALSE(interpreter.Syntax(id)->Visible);
    }
    // Ids 522 and 888 have empty names, yet an empty name must give 0, the result for "not found",
    // and not 522.
    EXPECT_EQ(interpreter.FunctionId(""), 0);
    EXPECT_EQ(interpreter.FunctionName(523), "CompareText");
    EXPECT_EQ(interpreter.FunctionId("if"), 4);
    EXPECT_EQ(interpreter.FunctionId("IF"), 4);
    EXPECT_EQ(interpreter.FunctionId("NoSuchFunction"), 0);
    EXPECT_EQ(interpreter.FunctionName(0), "");
    EXPECT_EQ(interpreter.FunctionName(1290), "");
    // A null record tells an id past the end from a reserved one, as both give an empty name.
    EXPECT_EQ(interpreter.Syntax(1290), nullptr);
}

TEST_F(RegistryTest, NamedConstantsBecomeConstantsAndKindFourVariables) {
    const TConstant& black = interpreter.Constants().front();
    EXPECT_EQ(black.Name, "ColorBlack");
    EXPECT_EQ(black.CategoryIndex, 20);
    const TConstant& last = interpreter.Constants().back();
    EXPECT_EQ(last.Name, "HA_RIGHT");
    EXPECT_EQ(last.Value, 2);
    EXPECT_EQ(last.CategoryIndex, 16); // Visualization

    const TScriptVariable* red = interpreter.FindVariable("ColorRed");
    ASSERT_NE(red, nullptr);
    EXPECT_EQ(red->Kind, TVariableKind::NamedConstant);
    // Colours hold red in the lowest byte, so pure red is 255.
    EXPECT_EQ(red->Number, 255);
    // Variables are matched by exact case, whereas function names are not.
    EXPECT_EQ(interpreter.FindVariable("colorred"), nullptr);
    EXPECT_EQ(interpreter.FindVariable("OleTrue")->Number, -1);

    // Help and syntax texts are independent of each other: a constant may have both, only help or
    // only syntax, and the absent one is an empty string.
    for (const TConstant& constant : interpreter.Constants()) {
        if (constant.Name == "vbReference") {
            EXPECT_EQ(constant.CategoryIndex, 32); // Obsolete
            EXPECT_EQ(constant.HelpText, GetLangText(30936));
            EXPECT_EQ(constant.SyntaxText, GetLangText(40936));
        } else if (constant.Name == "OleTrue") {
            EXPECT_EQ(constant.HelpText, GetLangText(30931));
            EXPECT_EQ(constant.SyntaxText, "");
        } else if (constant.Name == "sa2DOutline") {
            EXPECT_EQ(constant.HelpText, "");
            EXPECT_EQ(constant.SyntaxText, GetLangText(40919));
        } else if (constant.Name == "ColorSilver" || constant.Name == "ColorLightGray") {
            // Two names may share one value. 12632256 is 192 * 65536 + 192 * 256 + 192, an equal
            // amount of each colour.
            EXPECT_EQ(constant.Value, 12632256);
        }
    }
}

TEST_F(RegistryTest, BuiltinsCannotBeRedefined) {
    interpreter.RegisterFunction("If", "Basic", "", "", "", 0, 1, false, false, true, "");
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{"Could not register \"If\" because it is a built-in function."});
    EXPECT_EQ(interpreter.FunctionCount(), 1289);
    // The refused call asked for a minimum of 0, so the old 2 shows that the record was not
    // touched before the refusal.
    EXPECT_EQ(interpreter.Syntax(4)->MinParams, 2);
}

TEST_F(RegistryTest, InvalidRegistrationsEnterNothing) {
    interpreter.RegisterFunction("", "Basic", "", "", "", 0, 1, false, false, true, "");
    // A valid name and body do not help if the category is unknown: the function gets no id, and
    // the count stays as it was.
    interpreter.RegisterFunction("MyFn", "NoSuchCategory", "", "", "1", 0, 1, false, false, true, "");
    EXPECT_EQ(TakeErrors(),
              (std::vector<std::string>{
                  "Could not register \"\". A function needs a name.",
                  "Could not register \"MyFn\" because the category \"NoSuchCategory\" does not exist."}));
    EXPECT_EQ(interpreter.FunctionCount(), 1289);
    EXPECT_EQ(interpreter.FunctionId("MyFn"), 0);
}

TEST_F(RegistryTest, UserFunctionsTakeIdsAfterTheBuiltinsAndKeepThemOnRedefinition) {
    // The category is matched without regard to case, but FunctionCategory gives it back as
    // written here, "basic" and not "Basic". The empty last argument makes the owner "User".
    interpreter.RegisterFunction("MyFn", "basic", "help", "syntax", "If(1,2,3)", 0, 2, false, false, true,
                                 "");
    ASSERT_EQ(interpreter.FunctionId("MyFn"), 1290);
    const TSyntax* first = interpreter.Syntax(1290);
    EXPECT_FALSE(first->BuiltIn);
    EXPECT_EQ(first->HelpText, "help");
    EXPECT_EQ(first->Body.Text, "If(1,2,3)");
    // The body is compiled during registration, so the code is there before any call.
    EXPECT_NE(first->Body.Code, nullptr);
    EXPECT_EQ(interpreter.FunctionOwner(1290), "User");
    EXPECT_EQ(interpreter.FunctionCategory(1290), "basic");
    // Copied as a value, because the record at this id is about to be redefined.
    const std::uint32_t generation = first->Generation;

    interpreter.RegisterFunction("MyFn", "Math", "", "", "2", 1, 1, false, false, true, "Me");
    EXPECT_EQ(interpreter.FunctionCount(), 1290);
    EXPECT_EQ(interpreter.FunctionCategory(1290), "Math");
    EXPECT_EQ(interpreter.FunctionOwner(1290), "Me");
    EXPECT_EQ(interpreter.Syntax(1290)->Body.Text, "2");
    // Redefinition replaces category, owner and body but keeps id and generation. A different
    // function that later reuses the id gets another generation.
    EXPECT_EQ(interpreter.Syntax(1290)->Generation, generation);

    // The exact look-up of registration sees a new name; the compiler still finds the first one.
    interpreter.RegisterFunction("myfn", "Math", "", "", "", 0, 0, false, false, true, "");
    EXPECT_EQ(interpreter.FunctionCount(), 1291);
    EXPECT_EQ(interpreter.FunctionName(1291), "myfn");
    EXPECT_EQ(interpreter.FunctionId("myfn"), 1290);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(RegistryTest, UnregisterFunctionRefusesBuiltinsAndUnknownNames) {
    interpreter.UnregisterFunction("If");
    interpreter.UnregisterFunction("Nope");
    EXPECT_EQ(TakeErrors(), (std::vector<std::string>{
                                "Could not unregister \"If\" because it is a built-in function.",
                                "Could not unregister \"Nope\" because no function of that name exists."}));
    EXPECT_EQ(interpreter.FunctionId("If"), 4);
}

// Removal of a single function keeps its slot: the name gets a leading space, Visible is cleared
// and the compiled body stays. Ids of later functions therefore do not shift.
TEST_F(RegistryTest, UnregisteredVisibleFunctionKeepsItsIdButIsNoLongerFoundByName) {
    interpreter.RegisterFunction("MyFn", "Basic", "", "", "1", 0, 0, false, false, true, "");
    interpreter.RegisterFunction("Hidden", "Basic", "", "", "1", 0, 0, false, false, false, "");
    interpreter.UnregisterFunction("MyFn");
    interpreter.UnregisterFunction("Hidden");
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(interpreter.FunctionId("MyFn"), 0);
    EXPECT_EQ(interpreter.FunctionName(1290), " MyFn");
    ASSERT_NE(interpreter.Syntax(1290), nullptr);
    EXPECT_FALSE(interpreter.Syntax(1290)->Visible);
    EXPECT_NE(interpreter.Syntax(1290)->Body.Code, nullptr);
    EXPECT_EQ(interpreter.FunctionId("Hidden"), 1291); // invisible functions stay callable by name
    EXPECT_EQ(interpreter.FunctionName(1291), " Hidden");

    // The stored name is now " MyFn", so a second removal finds nothing and reports one error.
    interpreter.UnregisterFunction("MyFn");
    EXPECT_EQ(TakeErrors().size(), 1u);

    interpreter.RegisterFunction("MyFn", "Basic", "", "", "", 0, 0, false, false, true, "");
    // The old slot is not taken up again: 1290 and 1291 are still occupied, so the same name gets
    // 1292.
    EXPECT_EQ(interpreter.FunctionId("MyFn"), 1292);
}

TEST_F(RegistryTest, UnregisteringACaseVariantLeavesTheOtherFunctionFindable) {
    interpreter.RegisterFunction("MyFn", "Basic", "", "", "", 0, 0, false, false, true, "");
    interpreter.RegisterFunction("myfn", "Basic", "", "", "", 0, 0, false, false, true, "");
    // Removal matches the exact case and so hits 1291. Going by FunctionId, which finds the first
    // match in any case, would have removed 1290 instead.
    interpreter.UnregisterFunction("myfn");
    EXPECT_EQ(interpreter.FunctionId("MyFn"), 1290);
}

TEST_F(RegistryTest, UnregisterUserFunctionsDropsThemWithTheirCategoriesAndReusesIds) {
    std::string message;
    // The outcome comes back in the message, where an empty string means success.
    AddFunctionCategory(&interpreter.Categories(), "Mine", message);
    EXPECT_EQ(message, "");
    interpreter.RegisterFunction("MyFn", "Mine", "", "", "1", 0, 0, false, false, true, "");
    interpreter.RegisterFunction("Other", "Mine", "", "", "2", 0, 0, false, false, true, "");
    // Leaves a renamed slot behind, so that the full removal below also has to clear functions
    // that were already unregistered.
    interpreter.UnregisterFunction("Other");
    const std::uint32_t before = interpreter.Syntax(1290)->Generation;

    // Unlike the removal of one function, this cuts the registry back to the built-ins, slots and
    // user categories included, which frees the ids from 1290 on.
    interpreter.UnregisterUserFunctions();
    EXPECT_EQ(interpreter.FunctionCount(), 1289);
    EXPECT_EQ(interpreter.Categories().size(), 47u);
    EXPECT_EQ(interpreter.FunctionId("MyFn"), 0);
    EXPECT_EQ(interpreter.FunctionId(" Other"), 0);
    EXPECT_EQ(interpreter.FunctionId("If"), 4);

    interpreter.RegisterFunction("Again", "Basic", "", "", "", 0, 0, false, false, true, "");
    EXPECT_EQ(interpreter.FunctionId("Again"), 1290);
    // The id is the same as that of the removed "MyFn", so only the changed generation shows that
    // it now stands for another function.
    EXPECT_NE(interpreter.Syntax(1290)->Generation, before);
    EXPECT_TRUE(TakeErrors().empty());
}

// Each name is looked up before every change too, so that the lookups after it see the change.
TEST_F(RegistryTest, LookupsByNameFollowRegistrationsAndRemovals) {
    EXPECT_EQ(interpreter.FunctionId("MyFn"), 0);
    interpreter.RegisterFunction("MyFn", "Basic", "", "", "1", 0, 0, false, false, true, "");
    EXPECT_EQ(interpreter.FunctionId("MYFN"), 1290);
    interpreter.RegisterFunction("Other", "Basic", "", "", "2", 0, 0, false, false, true, "");
    EXPECT_EQ(interpreter.FunctionId("other"), 1291);
    interpreter.UnregisterFunction("MyFn");
    EXPECT_EQ(interpreter.FunctionId("MyFn"), 0);
    // The renamed slot can still be found under its new name with the leading space, again in any
    // case.
    EXPECT_EQ(interpreter.FunctionId(" myfn"), 1290);
    EXPECT_EQ(interpreter.FunctionId("Other"), 1291);
    interpreter.UnregisterUserFunctions();
    EXPECT_EQ(interpreter.FunctionId("Other"), 0);
    EXPECT_EQ(interpreter.FunctionId(" MyFn"), 0);
    EXPECT_EQ(interpreter.FunctionId("if"), 4);
    interpreter.RegisterFunction("Other", "Basic", "", "", "3", 0, 0, false, false, true, "");
    // "Other" had 1291 before the full removal and now gets the first free id, so a remembered
    // result would be visibly wrong.
    EXPECT_EQ(interpreter.FunctionId("Other"), 1290);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(RegistryTest, ConstantWithUnknownCategoryIsReportedAndStillAdded) {
    // 99 matches none of the 47 categories, which is why the message below shows an empty category
    // name. With 0 in the fourth and sixth fields, the literal texts are taken over as they stand.
    const TNamedConstantRow row{"MyConstant", 99, 7, 0, "my help", 0, "my syntax"};
    RegisterNamedConstant(interpreter, row);
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{
                  "Could not register \"MyConstant\" because the category \"\" does not exist."});
    const TConstant& constant = interpreter.Constants().back();
    EXPECT_EQ(constant.Name, "MyConstant");
    // An unknown category is stored as -1, so code that indexes the category list with this value
    // has to check it first.
    EXPECT_EQ(constant.CategoryIndex, -1);
    EXPECT_EQ(constant.HelpText, "my help");
    EXPECT_EQ(constant.SyntaxText, "my syntax");
    ASSERT_NE(interpreter.FindVariable("MyConstant"), nullptr);
    EXPECT_EQ(interpreter.FindVariable("MyConstant")->Number, 7);

    interpreter.AddConstant("Other", "constants", 1, "", "");
    EXPECT_EQ(interpreter.Constants().back().CategoryIndex, 20);
}

TEST_F(RegistryTest, AddFunctionCategoryRefusesDuplicatesAndAMissingList) {
    // Starts with old text to show that the call overwrites the message; the successful call
    // further down must likewise empty it.
    std::string message = "stale";
    AddFunctionCategory(nullptr, "X", message);
    EXPECT_EQ(message, "There is no category list to add the category to.");
    AddFunctionCategory(&interpreter.Categories(), "basic", message);
    EXPECT_EQ(message, "The category \"basic\" already exists.");
    AddFunctionCategory(&interpreter.Categories(), "New", message);
    EXPECT_EQ(message, "");
    // New categories go to the end, so the built-in ones keep indexes 0 to 46 and the indexes
    // stored in constants stay valid.
    EXPECT_EQ(interpreter.CategoryIndex("NEW"), 47);

    // Every built-in category is now a duplicate. 47 errors show that each one is reported and
    // that the first refusal does not stop the rest.
    RegisterFunctionCategories(interpreter);
    EXPECT_EQ(TakeErrors().size(), 47u);
}

TEST_F(RegistryTest, SetSyntaxHelpNeedsARegisteredId) {
    // Help of a built-in may be replaced even though the function itself cannot be redefined.
    EXPECT_TRUE(interpreter.SetSyntaxHelp(4, "h", "s"));
    EXPECT_EQ(interpreter.Syntax(4)->HelpText, "h");
    EXPECT_EQ(interpreter.Syntax(4)->SyntaxText, "s");
    EXPECT_FALSE(interpreter.SetSyntaxHelp(1290, "h", "s"));
    EXPECT_FALSE(interpreter.SetSyntaxHelp(0, "h", "s"));
}

// An interpreter without built-ins takes no help: every id gets its error box, none ends the loop.
TEST_F(RegistryTest, SyntaxHelpThatCannotBeSetIsShownInAnErrorBox) {
    // Has to exist before the help is loaded, as it collects the boxes raised from then on.
    const TErrorBoxes boxes;
    TInterpreter empty;
    LoadSyntaxHelp(empty);
    // Ends the test on a wrong count, because front and back may not be called on an empty list.
    ASSERT_EQ(boxes.Boxes().size(), static_cast<std::size_t>(kBuiltinCount));
    EXPECT_EQ(boxes.Boxes().front(), "Could not set syntax help of function 1");
    EXPECT_EQ(boxes.Boxes().back(), "Could not set syntax help of function " + std::to_string(kBuiltinCount));
}

} // namespace
} // namespace kq

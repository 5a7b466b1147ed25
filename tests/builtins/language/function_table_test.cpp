/*
 * Calls builtin routines straight through the interpreter's function table, or indirectly by
 * running script text, and compares the number, the text and the reported errors. Several tests
 * put their own routine into a slot with Set or ApplyRoutineRows and then look at what the
 * interpreter does with it. Each slot change comes before the script that depends on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/base/lang_texts.h"
#include "kernel/script/builtin_support.h"
#include "kernel/script/default_routines.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {
namespace {

class FunctionTableTest : public InterpreterTest {
protected:
    TBuiltinFunction Entry(int id) const { return interpreter.FunctionTable[static_cast<std::size_t>(id)]; }

    // The node carries only a function id and no parameters, so this suits routines that do not
    // read any. The caller's text is passed by reference, which lets a test see whether old
    // content was cleared.
    long double CallTable(int id, std::string& text) {
        TScriptNode node;
        node.FunctionId = static_cast<std::uint16_t>(id);
        return Entry(id)(0, &node, text);
    }
};

long double Seven(int, TScriptNode*, std::string& text) {
    text = "seven";
    return 7;
}

TEST_F(FunctionTableTest, InvalidExpressionAtIdZero) {
    std::string text;
    EXPECT_EQ(CallTable(0, text), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Execution error: invalid expression"});
}

TEST_F(FunctionTableTest, ReservedEntriesGiveZeroAndAnEmptyText) {
    // The text starts as "abc" so that an untouched buffer would show up as a failure.
    for (int id : {1288, 1300, 1344}) {
        std::string text = "abc";
        EXPECT_EQ(CallTable(id, text), 0) << id;
        EXPECT_EQ(text, "") << id;
        EXPECT_EQ(Entry(id), ReservedFunction) << id;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(FunctionTableTest, EveryBuiltinIdHasARoutine) {
    for (int id = 0; id < kFunctionTableSize; ++id)
        EXPECT_NE(Entry(id), nullptr) << id;
    // The list may hold ids here; the test only demands that they lie in 1 .. kBuiltinCount.
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : unbuilt) {
        EXPECT_GE(id, 1);
        EXPECT_LE(id, kBuiltinCount);
    }
}

TEST_F(FunctionTableTest, SharedRoutinesAreTheSame) {
    EXPECT_EQ(Entry(527), Entry(626));  // Ddb and Label
    EXPECT_EQ(Entry(528), Entry(627));  // sDdb and SetLabel
    EXPECT_EQ(Entry(1284), Entry(188)); // % and Mod
}

TEST_F(FunctionTableTest, UnbuiltFunctionReportsItsName) {
    // Forcing the slot to unbuilt keeps the test independent of whether Ln has a routine.
    interpreter.FunctionTable.Set(191, UnbuiltRoutine); // Ln
    std::string text = "abc";
    EXPECT_EQ(interpreter.ExecuteText("Ln(1)", text), 0);
    EXPECT_EQ(text, "");
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{GetLangText(3041) + " \"Ln\" " + GetLangText(3042)});
}

TEST_F(FunctionTableTest, RowsFillTheTableAndLeaveTheUnbuiltList) {
    // The slot must be unbuilt first, because ApplyRoutineRows throws for an id that already has a
    // routine.
    interpreter.FunctionTable.Set(154, UnbuiltRoutine);
    const TFunctionTableRow rows[] = {{154, Seven}};
    ApplyRoutineRows(interpreter.FunctionTable, rows);
    EXPECT_EQ(Entry(154), Seven);
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), 154), 0);
    std::string text;
    EXPECT_EQ(interpreter.ExecuteText("Count", text), 7);
    EXPECT_EQ(text, "seven");
}

TEST_F(FunctionTableTest, RowsOutsideTheBuiltinsAreRefused) {
    // These ids are the invalid expression entry, the id that the first user function gets, and a
    // negative number.
    for (int id : {0, 1288, -1}) {
        const TFunctionTableRow rows[] = {{id, Seven}};
        EXPECT_THROW(ApplyRoutineRows(interpreter.FunctionTable, rows), std::logic_error) << id;
    }
    const TFunctionTableRow empty[] = {{5, nullptr}};
    EXPECT_THROW(ApplyRoutineRows(interpreter.FunctionTable, empty), std::logic_error);
    // An id that another family built already.
    const TFunctionTableRow twice[] = {{154, Seven}};
    EXPECT_THROW(ApplyRoutineRows(interpreter.FunctionTable, twice), std::logic_error);
}

TEST_F(FunctionTableTest, UserFunctionRunsItsBodyNotTableEntry1288) {
    // If the call went through the table it would give 7 and "seven"; 0 and "body" prove that the
    // body ran.
    interpreter.FunctionTable.Set(1288, Seven);
    interpreter.RegisterFunction("MyFn", "Basic", "", "", "[body]", 0, 0, false, false, true, "");
    EXPECT_EQ(interpreter.FunctionId("MyFn"), 1288);
    std::string text;
    EXPECT_EQ(interpreter.ExecuteText("MyFn", text), 0);
    EXPECT_EQ(text, "body");
}

TEST_F(FunctionTableTest, BuiltinErrorsNameTheCall) {
    // The message is the prefix, a space and the call written back as script. The test owns the
    // compiled node and frees it.
    PScriptNode call = interpreter.CompileText("Ln(+(1,[a b]))");
    ASSERT_NE(call, nullptr);
    EXPECT_EQ(ReportBuiltinError(call, "Bad value:"), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Bad value: Ln(+(1,[a b]))"});
    FreeExprNode(call);
}

} // namespace
} // namespace kq

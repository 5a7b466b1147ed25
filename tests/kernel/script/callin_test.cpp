/*
 * Drives the call-in entry the way an outside library does, with plain integers that carry an id
 * or an address. The arguments select the action: an id with parameter records, a script text
 * followed by two zeros, or the code that stores numbers for CallInParam. Further tests run
 * call-ins inside CallOutside, where an error is held until the library code has returned and is
 * raised after that.
 */
#include "kernel/script/callin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

// CallInDispatch takes bare numbers, so these must agree with the ids of + and Concat in the
// interpreter.
constexpr int kPlus = 1;
constexpr int kConcat = 156;

// Holds text and number by value, since the records passed on contain just a pointer to one of
// them.
struct TParam {
    int Type;
    std::string Text;
    double Number = 0;
};

class CallInTest : public ScriptTest {
protected:
    // Calls built-in Id through the call-in entry; nullptr when refused.
    const char* Call(int id, const std::vector<TParam>& params) {
        // The records point into params, which therefore has to stay alive and unchanged until the
        // dispatch returns.
        std::vector<KqCallInParam> records;
        for (const TParam& param : params)
            records.push_back({param.Type, param.Type == KQ_PARAM_NUMBER
                                               ? static_cast<const void*>(&param.Number)
                                               : param.Text.c_str()});
        return AsText(CallInDispatch(id, static_cast<intptr_t>(records.size()),
                                     reinterpret_cast<intptr_t>(records.data())));
    }
    static const char* AsText(intptr_t result) { return reinterpret_cast<const char*>(result); }
    static const char* Evaluate(const char* script) {
        // The first argument is the address of the script; the two zeros mark it as text to
        // evaluate.
        return AsText(CallInDispatch(reinterpret_cast<intptr_t>(script), 0, 0));
    }
    // The result text with its extra zero character checked.
    static std::string ResultOf(const char* result) {
        EXPECT_NE(result, nullptr);
        // A failed EXPECT does not leave the function, so null must be caught here before strlen
        // reads it.
        if (result == nullptr) return "";
        const std::size_t length = std::strlen(result);
        // strlen stops at the first zero, at index length; the second one follows it.
        EXPECT_EQ(result[length + 1], '\0');
        return result;
    }
};

TEST_F(CallInTest, BuiltinsAreCalledByIdWithTypedParameters) {
    const struct {
        int Id;
        std::vector<TParam> Params;
        std::string Expected;
    } cases[] = {
        {kPlus, {{KQ_PARAM_NUMBER, "", 2}, {KQ_PARAM_NUMBER, "", 3}}, "5"},
        {kPlus, {{KQ_PARAM_NUMBER, "", 1}, {KQ_PARAM_NUMBER, "", 1.5}}, "2.5"}, // a number as text
        {kConcat, {{KQ_PARAM_TEXT, "ab"}, {KQ_PARAM_TEXT, "c"}}, "abc"},
        {kConcat, {{KQ_PARAM_TEXT, "x"}, {KQ_PARAM_NUMBER, "", 7}}, "x"}, // a number constant has no text
        {kConcat, {{KQ_PARAM_TEXT, "a b"}, {KQ_PARAM_TEXT, ";|$x"}}, "a b;|$x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResultOf(Call(c.Id, c.Params)), c.Expected) << c.Expected;
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(CallInTest, RefusedCallsAreReportedAndGiveNoResult) {
    // A refusal gives null and exactly one message. TakeErrors empties the list, so each case
    // starts without the message of the one before.
    const struct {
        int Id;
        std::vector<TParam> Params;
        const char* Error;
    } cases[] = {
        {0, {}, "Invalid function index specified."},
        {-4, {}, "Invalid function index specified."},
        {kPlus, {{KQ_PARAM_NUMBER, "", 2}}, "Incorrect number of parameters specified."},
        {kConcat, {{KQ_PARAM_TEXT, "a"}, {3, "b"}}, "Wrong parameter type passed to Korvantile Velastro."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Call(c.Id, c.Params), nullptr) << c.Error;
        EXPECT_EQ(TakeErrors(), std::vector<std::string>{c.Error});
    }
}

TEST_F(CallInTest, ScriptTextsRunAsCommands) {
    EXPECT_EQ(ResultOf(Evaluate("Concat([ab], [c])")), "abc");
    EXPECT_EQ(ResultOf(Evaluate("1.25")), "1.25");
    // An address is never taken as a function id, however small its value may look.
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
}

TEST_F(CallInTest, LongResultsAreCutToTheBuffer) {
    const std::string text(2000, 'q');
    const std::string result = ResultOf(Call(kConcat, {{KQ_PARAM_TEXT, text}, {KQ_PARAM_TEXT, ""}}));
    // Two places of the buffer go to the closing zeros, which leaves KQ_CALLIN_RESULT_SIZE - 2
    // characters of the 2000.
    EXPECT_EQ(result, std::string(KQ_CALLIN_RESULT_SIZE - 2, 'q'));
}

TEST_F(CallInTest, SetParamsFillsTheCallInData) {
    const double values[] = {1.5, -2.25};
    // Here the second argument is the address of the numbers and the third their count.
    // CallInParam counts from 1, and an index outside its range, such as 0, gives 0.
    EXPECT_EQ(CallInDispatch(KQ_CALLIN_SET_PARAMS, reinterpret_cast<intptr_t>(values), 2), 0);
    EXPECT_EQ(CallInParam(1), 1.5);
    EXPECT_EQ(CallInParam(2), -2.25);
    EXPECT_EQ(CallInParam(0), 0);
    EXPECT_EQ(CallInParam(kCallInParamCount + 1), 0);
    const double more[] = {9};
    EXPECT_EQ(CallInDispatch(KQ_CALLIN_SET_PARAMS, reinterpret_cast<intptr_t>(more), 0), 0); // nothing copied
    EXPECT_EQ(CallInParam(1), 1.5);
}

TEST_F(CallInTest, ErrorsInsideALibraryCallReachTheCallerAfterItReturns) {
    // The start text differs from null, so the null found at the end proves that the second call
    // was made and returned nothing, although its parameters are valid.
    const char* afterError = "not called";
    try {
        CallOutside([&] {
            EXPECT_EQ(Call(kConcat, {{KQ_PARAM_TEXT, "a"}, {3, ""}}), nullptr);
            afterError = Call(kConcat, {{KQ_PARAM_TEXT, "a"}, {KQ_PARAM_TEXT, "b"}});
        });
        ADD_FAILURE() << "the held error was not raised";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Wrong parameter type passed to Korvantile Velastro.");
    }
    EXPECT_EQ(afterError, nullptr); // later call-ins of the same call return at once
    // The held error reaches the caller as an exception and is not put in the error list as well.
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{});
    // The block ends with the library call, so the same call-in works again.
    EXPECT_EQ(ResultOf(Call(kConcat, {{KQ_PARAM_TEXT, "a"}, {KQ_PARAM_TEXT, "b"}})), "ab");
}

TEST_F(CallInTest, TheDebuggersAbortPassesThroughALibraryCallUnchanged) {
    // Replaces the routine of Concat with one that throws, so that the abort starts inside the
    // innermost call-in.
    interpreter.FunctionTable.Set(kConcat,
                                  [](int, TScriptNode*, std::string&) -> long double { throw EDebugger(1); });
    bool innerDone = false;
    try {
        CallOutside([&] {
            CallOutside([&] {
                Call(kConcat, {{KQ_PARAM_TEXT, "a"}, {KQ_PARAM_TEXT, "b"}});
                // Reached only if the call-in returns normally: the exception must not unwind
                // through the library's own code. Each CallOutside raises it again after its body,
                // still as EDebugger with code 1.
                innerDone = true;
            });
        });
        ADD_FAILURE() << "the abort was not raised";
    } catch (const EDebugger& abort) {
        EXPECT_EQ(abort.Code, 1);
    }
    EXPECT_TRUE(innerDone);
}

TEST_F(CallInTest, CallbacksGiveTheScriptResultAsText) {
    std::string result;
    EvaluateToTextCallback("+(2, 0.5)", result);
    EXPECT_EQ(result, "2.5");
    // The same string is used again, so this also shows that a result replaces the old content.
    EvaluateToTextCallback("Concat([a], [b])", result);
    EXPECT_EQ(result, "ab");
    EXPECT_EQ(ResultOf(DdeEvaluateCallback("Concat([x], [y])")), "xy");
    EXPECT_EQ(ResultOf(DdeEvaluateCallback("+(1, 2)")), "3");
}

} // namespace
} // namespace kq

/*
 * Runs the application built-ins from scripts, with and without a TKQApplication alive.
 * Constructing that object in a test is enough for the scripts to reach it, and without it the
 * frame rate reads 0. The fixture's trace sink sorts output into errors and messages, and the sink
 * and the hook, which capture test objects, are put back before those objects go.
 */
#include "builtins/application.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/services/trace.h"
#include "kernel/simulation/application.h"
#include "tests/builtins/script_test_fixture.h"

namespace kq {
namespace {

class ApplicationBuiltinsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        savedSink_ = SetTraceSink([this](const std::string& text, bool isError) {
            (isError ? errors : Messages).push_back(text);
        });
    }
    void TearDown() override {
        SetTraceSink(savedSink_);
        ScriptTest::TearDown();
    }
    std::vector<std::string> Messages;

private:
    TraceSink savedSink_;
};

TEST_F(ApplicationBuiltinsTest, AllRoutinesAreBuilt) {
    const std::vector<int> unbuilt = UnbuiltIds(interpreter);
    for (int id : {27, 242, 408, 664}) {
        EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
        // rfind from position 0 returns 0 only when the syntax text begins with the routine's
        // name.
        EXPECT_EQ(GetLangText(kSyntaxTextBase + id).rfind(interpreter.FunctionName(id), 0), 0u) << id;
        EXPECT_TRUE(HasLangText(kHelpTextBase + id)) << id;
    }
}

TEST_F(ApplicationBuiltinsTest, FrameRateIsReadAndSet) {
    TKQApplication application;
    struct TCase {
        std::string Script;
        int FramesPerSecond;
    };
    // Rates are rounded and held at 1 or more: 20.6 gives 21, 12.4 gives 12, and 0 and -4 give 1.
    // The first row reads the starting rate, so it must stay first.
    for (const TCase& c : {TCase{"FramesPerSecond", 35}, TCase{"SetFramesPerSecond(50)", 50},
                           TCase{"SetFramesPerSecond(0)", 1}, TCase{"Set(FramesPerSecond, 20.6)", 21},
                           TCase{"FramesPerSecond := -4", 1}, TCase{"SetFramesPerSecond(12.4)", 12}}) {
        Run(c.Script);
        EXPECT_EQ(application.FramesPerSecond(), c.FramesPerSecond) << c.Script;
        EXPECT_EQ(Run("FramesPerSecond").Number, c.FramesPerSecond) << c.Script;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ApplicationBuiltinsTest, WithoutApplicationObject) {
    EXPECT_EQ(Run("FramesPerSecond").Number, 0);
    EXPECT_EQ(Run("SetFramesPerSecond(10)").Number, 0);
    // Exit gives 0 but still records the request to end, which constructing an application object
    // then clears.
    EXPECT_EQ(Run("Exit").Number, 0);
    EXPECT_TRUE(TerminateRequested()) << "only the request to end";
    TKQApplication application;
    EXPECT_FALSE(TerminateRequested()) << "a new application object starts without it";
}

TEST_F(ApplicationBuiltinsTest, ExitShutsTheApplicationDown) {
    TKQApplication application;
    int hookCalls = 0;
    const auto previous = SetTerminateHook([&hookCalls] { ++hookCalls; });
    // Exit runs twice, yet the hook counts one call.
    EXPECT_EQ(Run("Do(Exit, Exit, 5)").Number, 5) << "the script goes on after Exit";
    SetTerminateHook(previous);
    EXPECT_TRUE(TerminateRequested());
    EXPECT_EQ(hookCalls, 1) << "asked once";
}

TEST_F(ApplicationBuiltinsTest, TraceWritesAMessageLine) {
    EXPECT_EQ(Run("Trace(Concat([served: ], String(12)))").Number, 0);
    // A number has no text, so this writes an empty line.
    EXPECT_EQ(Run("Trace(7)").Text, "");
    EXPECT_EQ(Messages, (std::vector<std::string>{"served: 12", ""}));
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
} // namespace kq

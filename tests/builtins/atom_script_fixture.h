#pragma once
// A simulator with its model atom (SimulatorTest) and the full function table, for built-ins that act
// on atoms. Trigger code "Trace(n)" still records its firings; scripts run as commands.

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/base/lang_texts.h"
#include "tests/builtins/script_test_fixture.h"
#include "tests/kernel/simulation/simulator_fixture.h"

namespace kq {

class AtomScriptTest : public SimulatorTest {
protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        const TBuiltinFunction hook = interpreter.FunctionTable[kTestHookId];
        InitFunctionTable(interpreter);
        interpreter.FunctionTable.Set(kTestHookId, hook);
    }

    TScriptResult Run(const std::string& script) {
        TScriptResult result;
        result.Number = interpreter.ExecuteCommand(script, result.Text);
        return result;
    }
    long double Value(const std::string& script) { return Run(script).Number; }

    // Each of Ids has its routine, its help text and a syntax line that starts with its name.
    void ExpectBuiltWithHelp(std::span<const int> ids) {
        const std::vector<int> unbuilt = UnbuiltIds(interpreter);
        for (int id : ids) {
            EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
            EXPECT_TRUE(HasLangText(kHelpTextBase + id)) << id;
            EXPECT_TRUE(GetLangText(kSyntaxTextBase + id).starts_with(interpreter.FunctionName(id))) << id;
        }
    }

    // The current atom c of the scripts that follow.
    void SetCurrent(TAtom* atom) { Sim->Handler.CurrentAtom = atom; }
};

} // namespace kq

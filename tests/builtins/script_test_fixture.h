#pragma once
// An interpreter with the start-up registry and the full function table, set as gInterpreter, that
// runs script texts and keeps the error lines they report.

#include <string>

#include "builtins/function_table.h"
#include "tests/kernel/script/interpreter_fixture.h"

namespace kq {

struct TScriptResult {
    long double Number = 0;
    std::string Text;
};

class ScriptTest : public InterpreterTest {
protected:
    void SetUp() override {
        InterpreterTest::SetUp();
        InitFunctionTable(interpreter);
    }

    // Compiles, runs and frees Script as a command; its number and text.
    TScriptResult Run(const std::string& script) {
        TScriptResult result;
        result.Number = interpreter.ExecuteCommand(script, result.Text);
        return result;
    }
};

} // namespace kq

#pragma once
// A simulator with its model atom (tests/kernel/simulator_fixture.h) and the full function table, for
// scripts that act on atoms. Scripts name atoms through c, i and a, which the test sets; trigger code
// "Trace(n)" still records its firings.

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/lang_texts.h"
#include "tests/kernel/simulator_fixture.h"

namespace kq {

class AtomStatusScriptTest : public SimulatorTest {
protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        const TBuiltinFunction hook = interpreter.FunctionTable[kTestHookId];
        InitFunctionTable(interpreter);
        interpreter.FunctionTable[kTestHookId] = hook;
    }

    // Runs Script as a command with c, i and a set to the given atoms; its number.
    long double Run(const std::string& script, TAtom* c = nullptr, TAtom* i = nullptr, TAtom* a = nullptr) {
        Sim->Handler.CurrentAtom = c;
        Sim->Handler.Involved = i;
        Sim->Handler.LastAtom = a;
        std::string text;
        const long double result = interpreter.ExecuteCommand(script, text);
        Sim->Handler.CurrentAtom = nullptr;
        Sim->Handler.Involved = nullptr;
        return result;
    }
    std::string RunText(const std::string& script, TAtom* c = nullptr) {
        Sim->Handler.CurrentAtom = c;
        std::string text;
        interpreter.ExecuteCommand(script, text);
        Sim->Handler.CurrentAtom = nullptr;
        return text;
    }

    // The names of Atom's contents in content order.
    static std::vector<std::string> ContentNames(const TAtom* atom) {
        std::vector<std::string> names;
        for (const TAtom* part = atom->FirstChild; part != nullptr; part = part->NextSibling)
            names.push_back(part->Name);
        return names;
    }

    // Asserts that none of Ids is still unbuilt and that each has its help text and syntax line.
    void ExpectBuilt(std::initializer_list<int> ids) {
        const std::vector<int> unbuilt = UnbuiltIds(interpreter);
        for (int id : ids) {
            EXPECT_EQ(std::count(unbuilt.begin(), unbuilt.end(), id), 0) << id;
            EXPECT_EQ(GetLangText(kSyntaxTextBase + id).rfind(interpreter.FunctionName(id), 0), 0u) << id;
            EXPECT_NE(GetLangText(kHelpTextBase + id).front(), '[') << id;
        }
    }
};

} // namespace kq

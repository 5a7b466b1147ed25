#pragma once
// An interpreter with the start-up registry and the built-ins in its function table, set as
// gInterpreter, and the error lines it reports.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builtins/function_table.h"
#include "kernel/base/lang_texts.h"
#include "kernel/script/interpreter.h"
#include "kernel/services/trace.h"
#include "kernel/atoms/atom_handles.h"

namespace kq {

// A script variable Name of Interpreter that holds Atom.
inline void BindAtomVariable(TInterpreter& interpreter, const std::string& name, const TAtom* atom) {
    auto variable = std::make_unique<TScriptVariable>();
    variable->Name = name;
    variable->Kind = TVariableKind::AtomReference;
    variable->Atom = AtomHandle(atom);
    interpreter.Variables.push_back(std::move(variable));
}

class InterpreterTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(LoadLanguageModule(kDefaultLanguage));
        previousSink_ = SetTraceSink([this](const std::string& text, bool isError) {
            if (isError) errors.push_back(text);
        });
        RegisterFunctionCategories(interpreter);
        RegisterBuiltinFunctions(interpreter);
        RegisterNamedConstants(interpreter);
        InitFunctionTable(interpreter);
        LoadSyntaxHelp(interpreter);
        gInterpreter = &interpreter;
    }
    void TearDown() override {
        gInterpreter = nullptr;
        SetTraceSink(previousSink_);
    }

    // The error lines reported since the last call.
    std::vector<std::string> TakeErrors() { return std::exchange(errors, {}); }

    TInterpreter interpreter;
    std::vector<std::string> errors;

private:
    TraceSink previousSink_;
};

} // namespace kq

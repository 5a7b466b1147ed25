#pragma once
// A simulator with the model atom "Model" (tests/kernel/simulation/simulator_fixture.h), the full function table
// and a fresh headless environment, reset as the start-up does. Scripts run as commands; atoms are
// handed to them as atom variables, and trigger code is compiled onto atoms directly. "Trace(n)" in
// trigger code records the firing (current atom, trigger, involved atom, mark n). Lines written to the
// message tracer are kept apart from the error lines.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/trace.h"
#include "kernel/atoms/atom_handles.h"
#include "kernel/simulation/simulator.h"
#include "tests/builtins/atom_script_fixture.h"

namespace kq {

class ModelScriptTest : public AtomScriptTest {
protected:
    void SetUp() override {
        savedEnvironment_ = InstallEnvironmentServices(nullptr);
        AtomScriptTest::SetUp();
        SetTraceSink(
            [this](const std::string& text, bool isError) { (isError ? errors : messages).push_back(text); });
        Sim->Reset(true);
        Bind("model", Model);
    }
    void TearDown() override {
        FreeExprNode(gTerminatingCondition.Code);
        gTerminatingCondition.Text.clear();
        gExperimentAtom = TAtomRef();
        SimulatorTest::TearDown();
        InstallEnvironmentServices(std::move(savedEnvironment_));
    }

    // An atom variable Name holding Atom.
    void Bind(const std::string& name, TAtom* atom) { BindAtomVariable(interpreter, name, atom); }
    // An atom Name in Container, bound to the variable of the same name.
    TAtom* MakeBound(TAtom* container, const std::string& name) {
        TAtom* atom = Make(container, name);
        Bind(name, atom);
        return atom;
    }
    // Slot Trigger of Atom gets the code Text.
    void Code(TAtom* atom, TAtomTrigger trigger, const std::string& text) {
        interpreter.CompileExpression(text, atom, atom->EditTrigger(trigger));
    }
    const TScriptVariable& Variable(const std::string& name) const {
        const TScriptVariable* variable = interpreter.FindVariable(name);
        EXPECT_NE(variable, nullptr) << name;
        static const TScriptVariable none;
        return variable != nullptr ? *variable : none;
    }

    std::vector<std::string> TakeMessages() { return std::exchange(messages, {}); }

    RunControl& RunWindow() { return Environment().Run(); }

    std::vector<std::string> messages;

private:
    std::unique_ptr<EnvironmentServices> savedEnvironment_;
};

} // namespace kq

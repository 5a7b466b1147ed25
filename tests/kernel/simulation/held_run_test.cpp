#include <gtest/gtest.h>

#include "kernel/script/interpreter.h"
#include "tests/kernel/script/scripted_debugger.h"
#include "tests/kernel/simulation/simulator_fixture.h"

namespace kq {
namespace {

class HeldRunTest : public SimulatorTest {
protected:
    void TearDown() override {
        interpreter.SetDebugMode(false);
        SimulatorTest::TearDown();
    }
    testing::TScriptedDebugger debugger;
};

// While the debugger holds trigger code, resetting the model and loading another would free the
// atoms under it: both are refused with a message, and the held code goes on afterwards.
TEST_F(HeldRunTest, ResetAndModelLoadingAreRefusedWhileTheDebuggerHoldsARun) {
    TAtom* atom = Make(Model, "Atom");
    interpreter.CompileExpression("Do(EnterDebugger(1), Trace(1))", atom, atom->EditTrigger(TAtomTrigger::OnEvent));
    bool held = false;
    debugger.Form().Steps.push_back([&](TInterpreter&) {
        held = interpreter.RunHeld();
        Sim->RunCommand(1);
        Sim->RunCommand(4);
        EXPECT_EQ(interpreter.ExecuteModelFile((WorkFolder / "other.mod").string(), ""), 0);
    });
    Sim->EventList.AddEvent(atom, 7, 1, 0, nullptr);
    Sim->Run(FarDeadline(), 5);
    EXPECT_TRUE(held);
    EXPECT_FALSE(interpreter.RunHeld());
    ASSERT_EQ(Firings.size(), 1u); // the held code finished on its atom
    EXPECT_EQ(Firings.front().Atom, "Atom");
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_EQ(errors.size(), 3u);
    EXPECT_NE(errors[0].find(GetLangText(9090)), std::string::npos);
    EXPECT_NE(errors[1].find(GetLangText(9090)), std::string::npos);
    EXPECT_NE(errors[2].find(GetLangText(9091)), std::string::npos);
    Sim->RunCommand(1); // without a held run the reset goes through
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
} // namespace kq

/*
 * Evaluates small script statements and checks how the interpreter stops, steps, breaks and
 * profiles while it walks their nodes. A scripted form stands in for the user: a test queues
 * commands, runs a statement and compares the form's record of stops and values, while a scripted
 * environment answers the break questions. Whether a node stops depends on DebugState, StopMask
 * and CodeKind together, so the tests arrange these before they run code. Pending breaks are held
 * in BreakCounter, which is taken back to 0 when a break is handled. The last test uses a real
 * SIGINT instead of setting that counter.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "kernel/script/break_watch.h"
#include "kernel/script/interpreter.h"
#include "tests/kernel/script/evaluation_fixture.h"
#include "tests/kernel/script/scripted_debugger.h"

namespace kq {
namespace {

using testing::TScriptedDebugger;
using Strings = std::vector<std::string>;

class DebuggerHooksTest : public EvaluationTest {
protected:
    void SetUp() override {
        EvaluationTest::SetUp();
        // f doubles its argument, so f(3) is 6. The infix body compiles to a product node, which
        // is why the stops below show it as *(p(1),2).
        interpreter.RegisterFunction("f", "Basic", "", "", "p(1)*2", 1, 1, false, false, true, "");
    }
    void TearDown() override {
        // Switching off also updates the form, so it has to happen while debugger still exists;
        // members are destroyed only after TearDown.
        interpreter.SetDebugMode(false);
        // A break marks the program's run as ended by it; the next test starts with a run of its own.
        gScriptEndedByBreak = false;
        gScriptFilesEnding = false;
        EvaluationTest::TearDown();
    }

    // Debugging on, simulation code running, stop at the next statement.
    void StopAtNextStatement() {
        interpreter.SetDebugMode(true);
        // The kind has to be set before EnterDebugger, which adds the running kind to StopMask and
        // turns the state from running to stepping in.
        interpreter.CodeKind = kCodeSimulation;
        interpreter.EnterDebugger();
    }

    TScriptedDebugger debugger;
};

// A node with parameters is shown before it runs and again after, while a number is shown once and
// its value follows without another wait. The order also shows that an argument is evaluated on
// demand: p(1) first evaluates its own index 1, then the 3 of f(3).
TEST_F(DebuggerHooksTest, StepInStopsBeforeAndAfterEveryNodeAndInsideUserFunctions) {
    StopAtNextStatement();
    // Twelve commands answer twelve waits: eight "stop" entries and four "after" entries. The "= "
    // entries only report values and take no command, so Steps must be empty at the end.
    debugger.Form().Script({TDebuggerCommand::StepIn, TDebuggerCommand::StepIn, TDebuggerCommand::StepIn,
                            TDebuggerCommand::StepIn, TDebuggerCommand::StepIn, TDebuggerCommand::StepIn,
                            TDebuggerCommand::StepIn, TDebuggerCommand::StepIn, TDebuggerCommand::StepIn,
                            TDebuggerCommand::StepIn, TDebuggerCommand::StepIn, TDebuggerCommand::StepIn});
    EXPECT_EQ(Run("+(f(3),1)"), 7);
    const Strings expected = {"stop +(f(3),1)",  "stop f(3)", "stop *(p(1),2)", "stop p(1)", "stop 1", "= 1",
                              "stop 3",          "= 3",       "after p(1)",     "= 3",       "stop 2", "= 2",
                              "after *(p(1),2)", "= 6",       "after f(3)",     "= 6",       "stop 1", "= 1",
                              "after +(f(3),1)", "= 7"};
    EXPECT_EQ(debugger.Form().Shown, expected);
    EXPECT_TRUE(debugger.Form().Steps.empty());
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(DebuggerHooksTest, StepOverRunsAUserFunctionThroughAndStopsAtTheNextNode) {
    StopAtNextStatement();
    // The commands go into the sum, over f(3), over 1 and past the wait after the sum. Stepping
    // over f(3) leaves out the stops in its body and the "after f(3)" one too; only its value 6 is
    // shown.
    debugger.Form().Script({TDebuggerCommand::StepIn, TDebuggerCommand::StepOver, TDebuggerCommand::StepOver,
                            TDebuggerCommand::StepOver});
    EXPECT_EQ(Run("+(f(3),1)"), 7);
    const Strings expected = {"stop +(f(3),1)",  "stop f(3)", "= 6", "stop 1", "= 1",
                              "after +(f(3),1)", "= 7"};
    EXPECT_EQ(debugger.Form().Shown, expected);
}

TEST_F(DebuggerHooksTest, RunGoesOnWithoutStoppingUntilStopIsPressed) {
    StopAtNextStatement();
    debugger.Form().Script({TDebuggerCommand::Run});
    EXPECT_EQ(Run("+(f(3),1)"), 7);
    // The node at which Run was given still reports its value, 7, but none of the nodes below it
    // shows up.
    EXPECT_EQ(debugger.Form().Shown, (Strings{"stop +(f(3),1)", "= 7"}));
    EXPECT_EQ(interpreter.DebugState, kDebugRun);

    // Stop pressed while the run goes on: the next node stops.
    debugger.Form().Shown.clear();
    // The command arrives while Trace(0) is being evaluated, so the first stop is the one after
    // that node. The probe ignores its parameter, so no stop for the 0 appears either.
    SetProbe([&](TScriptNode*, std::string&) {
        interpreter.ApplyDebuggerCommand(TDebuggerCommand::Stop);
        return 5.0L;
    });
    debugger.Form().Script({TDebuggerCommand::Run});
    EXPECT_EQ(Run("+(Trace(0),1)"), 6);
    EXPECT_EQ(debugger.Form().Shown, (Strings{"after Trace(0)", "= 5"}));
}

TEST_F(DebuggerHooksTest, ResetEndsTheHeldCodeSilently) {
    StopAtNextStatement();
    int runs = 0;
    SetProbe([&](TScriptNode*, std::string&) {
        ++runs;
        return 0.0L;
    });
    // StepIn passes the sum and Reset answers the stop before Trace(1), so the probe is not
    // reached and runs stays 0.
    debugger.Form().Script({TDebuggerCommand::StepIn, TDebuggerCommand::Reset});
    try {
        Run("+(Trace(1),Trace(2))");
        // Reached only if Run returns normally. The try block is used instead of EXPECT_THROW
        // because the code inside the exception is checked too.
        ADD_FAILURE() << "no abort";
    } catch (const EDebugger& abort) {
        EXPECT_EQ(abort.Code, 0);
    }
    EXPECT_EQ(runs, 0);
    EXPECT_FALSE(interpreter.AbortFlag);

    // Through an entry point the abort ends the statement without a report.
    interpreter.CodeKind = 0;
    // Without this bit Trace(3) would run without a stop and raise runs to 1. CodeKind is 0 here,
    // a kind that stops nowhere, so the kind in force during the statement has to come from
    // ExecuteUserEvent itself.
    interpreter.StopMask |= kCodeUserEvents;
    debugger.Form().Script({TDebuggerCommand::Reset});
    std::string text;
    EXPECT_EQ(interpreter.ExecuteUserEvent("Trace(3)", text), 0);
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(DebuggerHooksTest, SwitchingDebuggingOffLetsAHeldRunContinue) {
    StopAtNextStatement();
    // This step is a callable instead of a command: it switches debugging off in the middle of the
    // wait. The hold has to end through that alone, hence one wait and then the value 7.
    debugger.Form().Steps.push_back([](TInterpreter& held) { held.SetDebugMode(false); });
    EXPECT_EQ(Run("+(f(3),1)"), 7);
    EXPECT_EQ(debugger.Form().Shown, (Strings{"stop +(f(3),1)", "= 7"}));
    EXPECT_EQ(debugger.Form().Waits, 1);
    EXPECT_FALSE(debugger.Form().DebugModeShown);
}

TEST_F(DebuggerHooksTest, StopsOnlyWhileCodeOfAKindInTheStopMaskRuns) {
    interpreter.SetDebugMode(true);
    EXPECT_EQ(interpreter.StopMask, kCodeSimulation); // the form's check boxes
    struct Case {
        std::uint8_t Kind;
        std::uint8_t Mask;
        bool Stops;
    };
    // Stops is true exactly where Kind and Mask share a bit. Kind 0 shares none, so it passes even
    // with all three kinds in the mask.
    const Case cases[] = {
        {kCodeSimulation, kCodeSimulation, true},
        {kCodeAnimation, kCodeSimulation, false},
        {kCodeAnimation, kCodeAnimation, true},
        {kCodeUserEvents, kCodeSimulation | kCodeAnimation, false},
        {kCodeUserEvents, kCodeUserEvents, true},
        {0, kCodeSimulation | kCodeAnimation | kCodeUserEvents, false},
    };
    for (const Case& c : cases) {
        debugger.Form().Shown.clear();
        interpreter.CodeKind = c.Kind;
        interpreter.StopMask = c.Mask;
        // Set again in each round, because the Run command of a case that stopped leaves
        // kDebugRun, in which the next case would not stop.
        interpreter.DebugState = kDebugStepIn;
        debugger.Form().Script({TDebuggerCommand::Run});
        EXPECT_EQ(Run("+(1,2)"), 3);
        // The values are widened to int since a std::uint8_t would be printed as a character.
        EXPECT_EQ(!debugger.Form().Shown.empty(), c.Stops) << int{c.Kind} << " " << int{c.Mask};
    }
}

TEST_F(DebuggerHooksTest, EnterDebuggerAddsTheRunningKindAndTicksItsCheckBox) {
    interpreter.SetDebugMode(true);
    interpreter.CodeKind = kCodeAnimation;
    interpreter.EnterDebugger();
    // The mask held only simulation before; the running kind is added to it, not put in its place.
    EXPECT_EQ(interpreter.StopMask, kCodeSimulation | kCodeAnimation);
    EXPECT_TRUE(debugger.Form().StopKinds() & kCodeAnimation);
    EXPECT_EQ(interpreter.DebugState, kDebugStepIn);
    EXPECT_EQ(interpreter.SavedDebugState, kDebugStepIn);
    EXPECT_FALSE(interpreter.ContinueFlag);
}

TEST_F(DebuggerHooksTest, AStopRequestStopsAtTheNearestEnclosingLinkedNode) {
    interpreter.SetDebugMode(true);
    interpreter.CodeKind = kCodeSimulation;
    // AbortExecution leaves by an exception, so nothing is returned. The explicit return type is
    // still needed: a deduced void would not convert to a Probe.
    SetProbe([&](TScriptNode*, std::string&) -> long double { interpreter.AbortExecution(1); });
    // The one StepIn answers the wait after Trace(1) and leads to the stop before 4.
    debugger.Form().Script({TDebuggerCommand::StepIn});
    EXPECT_EQ(Run("+(Trace(1),4)"), 4); // Trace ends with 0; the stop follows
    EXPECT_EQ(debugger.Form().Shown, (Strings{"after Trace(1)", "= 0", "stop 4", "= 4"}));
    // Code 0 is never caught.
    interpreter.DebugState = kDebugRun;
    SetProbe([&](TScriptNode*, std::string&) -> long double { interpreter.AbortExecution(0); });
    EXPECT_THROW(Run("+(Trace(1),4)"), EDebugger);
}

TEST_F(DebuggerHooksTest, AUserFunctionCallCatchesAStopRequestOfItsBody) {
    interpreter.RegisterFunction("stopper", "Basic", "", "", "Trace(1)", 0, 0, false, false, true, "");
    interpreter.CodeKind = kCodeSimulation;
    // Debugging goes on inside the body, which runs on the fast path: the call is the nearest
    // enclosing linked node that can catch the request.
    SetProbe([&](TScriptNode*, std::string&) -> long double {
        // Run starts with debugging off and it comes on only here, so the request thrown next
        // finds a debugger that can take it. The call then counts as 0, the sum gives 0 + 2 = 2,
        // and the next node, 2, stops.
        interpreter.SetDebugMode(true);
        interpreter.AbortExecution(1);
    });
    debugger.Form().Script({TDebuggerCommand::Run});
    EXPECT_EQ(Run("+(stopper,2)"), 2);
    EXPECT_EQ(interpreter.DebugState, kDebugRun);
    EXPECT_EQ(debugger.Form().Shown, (Strings{"stop 2", "= 2"}));
    // With debugging off the request passes on.
    interpreter.SetDebugMode(false);
    SetProbe([&](TScriptNode*, std::string&) -> long double { interpreter.AbortExecution(1); });
    EXPECT_THROW(Run("stopper"), EDebugger);
}

TEST_F(DebuggerHooksTest, ProfilerCountsEveryEvaluatedWord) {
    interpreter.SetDebugMode(true);
    interpreter.CodeKind = kCodeCommands; // never stops, still debuggable: bit 7 is clear
    // With this value words are counted but not timed: Calls grows while Ticks and the simulation
    // total stay 0.
    debugger.Form().Options = 2;
    EXPECT_EQ(Run("+(f(3),f(1),1)"), 9);
    const auto& counts = debugger.Form().Words.Counts();
    const int userId = interpreter.FunctionId("f");
    EXPECT_EQ(counts.at(kTestSumId).Calls, 1u);
    EXPECT_EQ(counts.at(userId).Calls, 2u);
    EXPECT_EQ(counts.at(kTestProductId).Calls, 2u);
    EXPECT_EQ(counts.at(kTestParamId).Calls, 2u);
    // 3, 1, 1 of the statement; 1 and 2 in each body.
    EXPECT_EQ(counts.at(TWordProfileList::kNumberWord).Calls, 7u);
    // The sum, f, the product, p, and one entry shared by all numbers.
    EXPECT_EQ(counts.size(), 5u);
    for (const auto& [word, count] : counts)
        EXPECT_EQ(count.Ticks, 0u) << word;
    EXPECT_EQ(debugger.Form().SimulationTicks(), 0u);
}

// Some work that takes well over 128 processor cycles.
long double Spin(TScriptNode*, std::string&) {
    // volatile keeps the compiler from dropping a loop whose sum is not used, which could leave
    // the measured time at 0.
    volatile long double sum = 0;
    for (int i = 0; i < 20000; ++i)
        sum = sum + i;
    return 1;
}

TEST_F(DebuggerHooksTest, ProfilerTimesSimulationAndAnimationCodeAndWords) {
    SetProbe(Spin);
    interpreter.SetDebugMode(true);
    // With no kind in the mask the form does not hold the run, so no commands have to be scripted.
    interpreter.StopMask = 0;
    // With this value only the totals per kind grow; Words stays empty, as checked at the end of
    // this part.
    debugger.Form().Options = 1;
    interpreter.CodeKind = kCodeSimulation;
    EXPECT_EQ(Run("+(Trace(1),Trace(2))"), 2);
    EXPECT_GT(debugger.Form().SimulationTicks(), 0u);
    EXPECT_EQ(debugger.Form().AnimationTicks(), 0u);
    interpreter.CodeKind = kCodeAnimation;
    EXPECT_EQ(Run("Trace(1)"), 1);
    EXPECT_GT(debugger.Form().AnimationTicks(), 0u);
    EXPECT_TRUE(debugger.Form().Words.Counts().empty());

    // Word times: every word timed and counted once per evaluation; user-event code is timed per
    // word but not added to a kind's total.
    debugger.Form().Options = 7;
    interpreter.CodeKind = kCodeUserEvents;
    // The total is already above 0 from the run before, so its old value is kept to show that
    // user-event code adds nothing.
    const unsigned __int128 animation = debugger.Form().AnimationTicks();
    EXPECT_EQ(Run("+(Trace(1),Trace(2))"), 2);
    const auto& counts = debugger.Form().Words.Counts();
    EXPECT_EQ(counts.at(kTestProbeId).Calls, 2u);
    EXPECT_GT(counts.at(kTestProbeId).Ticks, 0u);
    EXPECT_EQ(counts.at(kTestSumId).Calls, 1u);
    // Only the sum and Trace: Spin ignores its node, so the numbers 1 and 2 are not evaluated and
    // get no entry.
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_EQ(debugger.Form().AnimationTicks(), animation);
    EXPECT_EQ(interpreter.ProfilerChain, nullptr);
}

TEST_F(DebuggerHooksTest, ProfilerChainIsRestoredWhenAnExceptionPasses) {
    interpreter.SetDebugMode(true);
    interpreter.StopMask = 0;
    interpreter.CodeKind = kCodeSimulation;
    debugger.Form().Options = 7;
    // The exception starts two nodes deep, in Trace inside the sum, so both entries have to leave
    // the chain while the stack unwinds. Otherwise the next evaluation would begin under entries
    // that have already ended.
    SetProbe([](TScriptNode*, std::string&) -> long double { throw EDebugger(0); });
    EXPECT_THROW(Run("+(1,Trace(1))"), EDebugger);
    EXPECT_EQ(interpreter.ProfilerChain, nullptr);
}

TEST_F(DebuggerHooksTest, BreakWithDebuggingOffAsksWhetherToEndTheScript) {
    int runs = 0;
    SetProbe([&](TScriptNode*, std::string&) {
        ++runs;
        return 1.0L;
    });
    // No: the node is evaluated afresh and the run goes on.
    debugger.Environment().Answers = {TAnswer::No};
    // Two presses are pending, yet only one question follows and the counter drops to 0, not to 1.
    interpreter.BreakCounter = 2;
    EXPECT_EQ(Run("+(Trace(1),Trace(2))"), 2);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(interpreter.BreakCounter.load(), 0);
    ASSERT_EQ(debugger.Environment().Questions.size(), 1u);
    EXPECT_EQ(debugger.Environment().Questions[0], GetLangText(3034) + "\r" + GetLangText(3035));
    EXPECT_EQ(debugger.Environment().Buttons[0], TQuestionButtons::YesNo);

    // Yes: the whole run ends (code 1, which nothing catches with debugging off).
    debugger.Environment().Answers = {TAnswer::Yes};
    interpreter.BreakCounter = 1;
    std::string text;
    EXPECT_EQ(interpreter.ExecuteUserEvent("Trace(1)", text), 0);
    // Still 2 from the first part: the break is found before Trace(1) calls the probe.
    EXPECT_EQ(runs, 2);
    EXPECT_TRUE(TakeErrors().empty());
}

// Yes to "End the script?" ends the script file, not only the statement that ran; a script file
// run afterwards runs whole.
TEST_F(DebuggerHooksTest, YesEndsTheScriptFileNotOnlyItsStatement) {
    int runs = 0;
    SetProbe([&](TScriptNode*, std::string&) {
        // The break is raised inside Trace(1) and found at the next node, Trace(2). That leaves
        // runs at 1, and the statements on the following lines do not start.
        if (++runs == 1) interpreter.BreakCounter = 1;
        return 1.0L;
    });
    debugger.Environment().Answers = {TAnswer::Yes};
    interpreter.ExecuteTextSection("+(Trace(1),Trace(2));\r\nTrace(3);\r\nTrace(4);\r\n", "");
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(gScriptEndedByBreak) << "with a screen the program's status stays";

    // Counting from 10 keeps the probe's test for 1 from matching again, so no new break is raised
    // and two statements give 12.
    runs = 10;
    interpreter.ExecuteTextSection("Trace(5);\r\nTrace(6);\r\n", "");
    EXPECT_EQ(runs, 12);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(DebuggerHooksTest, BreakWithDebuggingOnStopsOrAsks) {
    interpreter.SetDebugMode(true);
    interpreter.CodeKind = kCodeSimulation;
    // The kind stops: no question, the stop follows at once.
    interpreter.BreakCounter = 1;
    debugger.Form().Script({TDebuggerCommand::Run});
    EXPECT_EQ(Run("+(1,2)"), 3);
    EXPECT_EQ(debugger.Form().Shown, (Strings{"stop +(1,2)", "= 3"}));
    EXPECT_TRUE(debugger.Environment().Questions.empty());

    // The kind does not stop: texts 3036 to 3038.
    interpreter.CodeKind = kCodeAnimation;
    interpreter.DebugState = kDebugRun;
    struct Case {
        TAnswer Answer;
        bool Aborts;
        bool Stops;
    };
    // Cancel goes on, No ends and Yes stops, unlike the question with debugging off, where No goes
    // on and Yes ends. Yes has to come last: it ticks the animation kind, and a break in a ticked
    // kind stops without a question.
    const Case cases[] = {
        {TAnswer::Cancel, false, false}, {TAnswer::No, true, false}, {TAnswer::Yes, false, true}};
    for (const Case& c : cases) {
        debugger.Form().Shown.clear();
        debugger.Environment().Answers = {c.Answer};
        debugger.Form().Script({TDebuggerCommand::Run});
        interpreter.BreakCounter = 1;
        if (c.Aborts) {
            EXPECT_THROW(Run("+(1,2)"), EDebugger);
        } else {
            EXPECT_EQ(Run("+(1,2)"), 3);
        }
        EXPECT_EQ(!debugger.Form().Shown.empty(), c.Stops) << static_cast<int>(c.Answer);
        EXPECT_EQ(interpreter.BreakCounter.load(), 0);
    }
    EXPECT_EQ(debugger.Environment().Questions.back(),
              GetLangText(3036) + "\r" + GetLangText(3037) + "\r" + GetLangText(3038));
    EXPECT_EQ(debugger.Environment().Buttons.back(), TQuestionButtons::YesNoCancel);
    EXPECT_TRUE(debugger.Form().StopKinds() & kCodeAnimation); // Yes ticked "&Animation"
}

// One press, one question: code that the question's event loop runs meanwhile finds no break.
TEST_F(DebuggerHooksTest, CodeRunWhileTheBreakQuestionIsUpIsNotAskedAgain) {
    for (const bool debugging : {false, true}) {
        SCOPED_TRACE(debugging);
        interpreter.SetDebugMode(debugging);
        interpreter.CodeKind = kCodeAnimation;
        debugger.Environment().Questions.clear();
        // The answer that lets the run go on differs: Cancel with debugging on, No with it off.
        debugger.Environment().Answers = {debugging ? TAnswer::Cancel : TAnswer::No};
        // Runs a second statement in the middle of the question. If the counter were cleared only
        // after the answer, this run would find the same press and ask again, and Questions would
        // hold more than one entry.
        debugger.Environment().WhileAsking = [this] {
            try {
                Run("+(3,4)");
            } catch (const EDebugger&) {
                ADD_FAILURE() << "the code run meanwhile was ended";
            }
        };
        interpreter.BreakCounter = 1;
        EXPECT_EQ(Run("+(1,2)"), 3);
        EXPECT_EQ(debugger.Environment().Questions.size(), 1u);
        EXPECT_EQ(interpreter.BreakCounter.load(), 0);
        debugger.Environment().WhileAsking = nullptr;
    }
}

TEST_F(DebuggerHooksTest, BreakWithoutAScreenEndsTheScript) {
    // Debugging off and on lead to different questions when there is someone to ask. Here both
    // must end alike, with code 0, which no node catches, instead of the code 1 that a Yes gives.
    for (std::uint8_t state : {std::uint8_t{kDebugOff}, std::uint8_t{kDebugRun}}) {
        interpreter.DebugState = state;
        interpreter.CodeKind = kCodeAnimation;
        interpreter.BreakCounter = 1;
        try {
            Run("+(1,2)");
            ADD_FAILURE() << "no abort";
        } catch (const EDebugger& abort) {
            EXPECT_EQ(abort.Code, 0);
        }
    }
}

TEST_F(DebuggerHooksTest, BreakKeyCountsOnlyWhileDebuggingIsOn) {
    BreakKeyPressed();
    EXPECT_EQ(interpreter.BreakCounter.load(), 0);
    interpreter.SetDebugMode(true);
    BreakKeyPressed();
    BreakKeyPressed();
    EXPECT_EQ(interpreter.BreakCounter.load(), 2);
    // Switching off discards the two pending presses, so they cannot break into a later run.
    interpreter.SetDebugMode(false);
    EXPECT_EQ(interpreter.BreakCounter.load(), 0);
    BreakKeyPressed();
    EXPECT_EQ(interpreter.BreakCounter.load(), 0);
}

TEST_F(DebuggerHooksTest, DebugModeSwitchBindsTheFormOnceAndKeepsBit7) {
    // The mode sits beside bit 7 in the same byte. It goes from off to run, then to step over,
    // then back to off, and the bit has to survive each switch.
    interpreter.DebugState = kDebugNotDebuggable;
    interpreter.SetDebugMode(true);
    EXPECT_EQ(interpreter.DebugState, kDebugNotDebuggable | kDebugRun);
    EXPECT_EQ(debugger.Form().Attached, &interpreter);
    EXPECT_TRUE(debugger.Form().DebugModeShown);
    interpreter.DebugState = kDebugNotDebuggable | kDebugStepOver;
    interpreter.SetDebugMode(true); // already on: the mode stays
    EXPECT_EQ(interpreter.DebugState, kDebugNotDebuggable | kDebugStepOver);
    interpreter.SetDebugMode(false);
    EXPECT_EQ(interpreter.DebugState, kDebugNotDebuggable);
    // EnterDebugger clears this flag; switching off sets it, so that a run held at a stop is not
    // left waiting.
    EXPECT_TRUE(interpreter.ContinueFlag);
    EXPECT_FALSE(debugger.Form().DebugModeShown);
}

TEST_F(DebuggerHooksTest, HeadlessDebuggerLetsEveryStopGoOn) {
    InstallEnvironmentServices(nullptr); // headless until the fixture puts its own back
    interpreter.SetDebugMode(true);
    interpreter.CodeKind = kCodeSimulation;
    // The state is now stepping in, and no command is scripted, so a stop that waited for one
    // would hang the test. Instead the state falls back to kDebugRun.
    interpreter.EnterDebugger();
    EXPECT_EQ(Run("+(f(3),1)"), 7);
    EXPECT_EQ(interpreter.DebugState, kDebugRun);
}

// Ctrl+C in a terminal ------------------------------------------------------------------------

// A loop of the test: Repeat(count, body) evaluates body count times and counts the rounds; an
// abort that ends it is recorded and passed on.
struct TLoopRecord {
    // Counts only rounds whose body came to its end.
    int Rounds = 0;
    // -1 means that no abort was seen, as 0 is itself a valid code.
    int AbortCode = -1;
};
// Global because TestRepeat is a free function without access to the fixture; it is reset before
// each loop.
TLoopRecord gLoop;

long double TestRepeat(int, TScriptNode* node, std::string& text) {
    // Evaluated once before the loop, whereas parameter 2 is evaluated anew in each round.
    const int count = Int(node, 1, text);
    for (int round = 0; round < count; ++round) {
        try {
            gInterpreter->EvalParam(node, 2);
        } catch (const EDebugger& abort) {
            gLoop.AbortCode = abort.Code;
            // Without this the loop would simply go on with the next round.
            throw;
        }
        ++gLoop.Rounds;
    }
    return count;
}

// Without a screen the break is named on the error tracer (it also ends the script files being run).
TEST_F(DebuggerHooksTest, CtrlCEndsARunningLoopAndNamesTheBreak) {
    struct sigaction before {};
    // Only reads the handler in force. The default action of SIGINT would end the test process, so
    // ExecuteCommand has to put a handler of its own in place while the statement runs.
    sigaction(SIGINT, nullptr, &before);
    Install(3, TestRepeat);
    gLoop = {};
    SetProbe([&](TScriptNode*, std::string&) {
        // raise returns only after the handler has run, so the press is already counted when the
        // sixth body ends. The seventh round finds it, which leaves Rounds at 6.
        if (gLoop.Rounds == 5) std::raise(SIGINT);
        return 0.0L;
    });
    std::string text;
    EXPECT_EQ(interpreter.ExecuteCommand("Repeat(1000000,Trace(1))", text), 0);
    EXPECT_EQ(gLoop.Rounds, 6); // the round that raised the signal ends, the next one does not start
    EXPECT_EQ(gLoop.AbortCode, 0);
    EXPECT_EQ(interpreter.BreakCounter.load(), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"The running script was interrupted."});

    // Nothing else is touched: the next statement runs whole, and SIGINT has its old handler back.
    gLoop = {};
    EXPECT_EQ(interpreter.ExecuteCommand("Repeat(3,Trace(1))", text), 3);
    EXPECT_EQ(gLoop.Rounds, 3);
    struct sigaction after {};
    sigaction(SIGINT, nullptr, &after);
    EXPECT_EQ(after.sa_handler, before.sa_handler);
}

} // namespace
} // namespace kq

/*
 * Runs channel, listening and routing script functions against a live simulator and compares their
 * results with the kernel state. The base fixture wires a sender and a receiver, and scripts reach
 * them as the variables c and i. A test sets up connections by script, then reads them back
 * through other script functions or straight from the atoms. Opening a channel moves waiting atoms
 * within the same call, so contents and firings are checked without running the clock. A derived
 * fixture adds two intermediate atoms and a target, giving the route search two paths of different
 * length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/base/lang_texts.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/simulation/simulator.h"
#include "tests/builtins/atom_status_fixture.h"

namespace kq {
namespace {

using T = TAtomTrigger;

// A sender with three outputs and a receiver with two inputs, both in the model.
class ChannelsTest : public AtomStatusScriptTest {
protected:
    void SetUp() override {
        AtomStatusScriptTest::SetUp();
        Sender = Make(Model, "Sender");
        Receiver = Make(Model, "Receiver");
        // The first argument is the number of inputs and the second the number of outputs, so the
        // sender gets 0 in and 3 out and the receiver 2 in and 1 out. The tests below count on
        // these numbers when they probe channels past the end.
        Run("SetChannels(0, 3, c)", Sender);
        Run("SetChannels(2, 1, c)", Receiver);
    }

    struct Check {
        std::string Script;
        long double Expected;
    };
    // Each script runs with c the sender and i the receiver.
    void ExpectAll(const std::vector<Check>& checks) {
        // The checks run in order and a failure does not stop the rest; the script text is printed
        // to tell which one failed.
        for (const Check& check : checks)
            EXPECT_EQ(Run(check.Script, Sender, Receiver), check.Expected) << check.Script;
    }

    TAtom* Sender = nullptr;
    TAtom* Receiver = nullptr;
};

TEST_F(ChannelsTest, ChannelCountsAndRangesAreSetFromScript) {
    ExpectAll({{"NrOC(c)", 3}, {"NrIC(c)", 0}, {"NrIC(i)", 2}, {"NrOC(i)", 1}});
    // The arguments are minimum and maximum inputs, then minimum and maximum outputs.
    Run("SetChannelRanges(1, 4, 0, 9, c)", Receiver);
    EXPECT_EQ(Receiver->MinInputs, 1);
    EXPECT_EQ(Receiver->MaxInputs, 4);
    EXPECT_EQ(Receiver->MinOutputs, 0);
    EXPECT_EQ(Receiver->MaxOutputs, 9);
}

TEST_F(ChannelsTest, ConnectionsAreMadeAndReadFromScript) {
    // Connect takes the output number and its atom, then the input number and its atom.
    Run("Connect(1, c, 1, i)", Sender, Receiver);
    Run("Connect(3, c, 2, i)", Sender, Receiver);
    EXPECT_EQ(OutputAtom(Sender, 3), Receiver);
    // Outputs 1 and 3 and both inputs are now taken, so the last free output is 2 and no input is
    // free, which reads as 0. OcIcNo gives the input number at the far end of an output, and
    // IcOcNo the output number at the far end of an input. Channel numbers outside the range, such
    // as output 4, input 3 or input 0, read as 0.
    ExpectAll({
        {"OcConnected(1, c)", 1},
        {"OcConnected(2, c)", 0},
        {"OcConnected(4, c)", 0},
        {"IcConnected(2, i)", 1},
        {"IcConnected(3, i)", 0},
        {"LastUnconnectedOc(c)", 2},
        {"LastUnconnectedIc(i)", 0},
        {"OcIcNo(3, c)", 2},
        {"IcOcNo(2, i)", 3},
        {"IcOcNo(0, i)", 0},
    });
    Run("Connect(2, c, 2, i)", Sender, Receiver); // takes input 2 away from output 3
    // An input holds one connection, so output 3 loses its link and becomes the last free output.
    ExpectAll({{"OcConnected(3, c)", 0}, {"IcOcNo(2, i)", 2}, {"LastUnconnectedOc(c)", 3}});
}

TEST_F(ChannelsTest, ChannelsOpenAndCloseFromScript) {
    struct Step {
        std::string Script, Read;
        long double Expected;
    };
    // State carries over from step to step, so the order matters. Closing the absent output 4
    // reads as 0 without an error. CloseOutput shuts the whole side but leaves the flag of each
    // channel alone, which is why OCOpen(1, c) still gives 1 after it.
    const std::vector<Step> steps = {
        {"CloseOC(2, c)", "OCOpen(2, c)", 0},     {"CloseOC(2, c)", "OCOpen(1, c)", 1},
        {"OpenOC(2, c)", "OCOpen(2, c)", 1},      {"CloseOC(4, c)", "OCOpen(4, c)", 0},
        {"CloseIC(1, i)", "ICOpen(1, i)", 0},     {"OpenIC(1, i)", "ICOpen(1, i)", 1},
        {"CloseAllOC(c)", "OCOpen(3, c)", 0},     {"OpenAllOC(c)", "OCOpen(3, c)", 1},
        {"CloseAllIC(i)", "ICOpen(2, i)", 0},     {"OpenAllIC(i)", "ICOpen(2, i)", 1},
        {"CloseOutput(c)", "IsOutputOpen(c)", 0}, {"CloseOutput(c)", "OCOpen(1, c)", 1},
        {"OpenOutput(c)", "IsOutputOpen(c)", 1},  {"CloseInput(i)", "IsInputOpen(i)", 0},
        {"OpenInput(i)", "IsInputOpen(i)", 1},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(Run(step.Script, Sender, Receiver), 0) << step.Script;
        EXPECT_EQ(Run(step.Read, Sender, Receiver), step.Expected) << step.Script << "; " << step.Read;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

// A channel is ready when it is connected and nothing on the way is closed: the output side, the
// output channel, the input channel and the input side. Either end therefore loses readiness when
// something closes at the other.
TEST_F(ChannelsTest, ReadinessFollowsTheSidesAndTheChannels) {
    Run("Connect(1, c, 1, i)", Sender, Receiver);
    Run("Connect(3, c, 2, i)", Sender, Receiver);
    ExpectAll({{"OCReady(1, c)", 1}, {"ICReady(1, i)", 1}, {"OCReady(2, c)", 0}, {"ICReady(3, i)", 0}});
    ExpectAll({{"OCReady(3, c)", 1}, {"oc(c)", 3}, {"ic(i)", 2}});
    Run("CloseOutput(c)", Sender);
    ExpectAll({{"OCReady(1, c)", 0}, {"OCReady(3, c)", 0}, {"OCOpen(1, c)", 1}, {"ICReady(1, i)", 0}});
    Run("OpenOutput(c)", Sender);
    // Input 2 is fed by output 3, so closing it blocks that output while output 1, whose side has
    // just reopened, is ready again.
    Run("CloseIC(2, i)", Sender, Receiver);
    ExpectAll({{"OCReady(1, c)", 1}, {"OCReady(3, c)", 0}, {"ICReady(2, i)", 0}});
    Run("CloseInput(i)", Sender, Receiver);
    ExpectAll({{"OCReady(1, c)", 0}, {"ICReady(1, i)", 0}});
}

TEST_F(ChannelsTest, OpeningAnOutputMovesTheWaitingAtomsInContentOrder) {
    Run("Connect(1, c, 1, i)", Sender, Receiver);
    Run("CloseOC(1, c)", Sender);
    std::vector<TAtom*> parts;
    for (const char* name : {"p1", "p2", "p3", "p4"})
        parts.push_back(Make(Sender, name));
    double result = 0;
    // The requests are accepted while the output is closed, and the parts wait inside the sender.
    // Part p2 makes no request and must stay behind.
    for (TAtom* part : {parts[0], parts[2], parts[3]})
        ASSERT_TRUE(Sim->RequestMove(part, Sender, 1, result));
    EXPECT_EQ(result, 0);
    SetCode(Receiver, T::OnICReady, 11);
    SetCode(Sender, T::OnOCReady, 10);
    Run("OpenOC(1, c)", Sender);
    // A firing lists the atom, the trigger number, the involved atom and the mark. The receiver's
    // input reports ready before the sender's output does.
    const std::vector<TFiring> ready = {{"Receiver", 11, "Sender", 11}, {"Sender", 10, "Receiver", 10}};
    EXPECT_EQ(Firings, ready);
    EXPECT_EQ(ContentNames(Receiver), (std::vector<std::string>{"p1", "p3", "p4"}));
    EXPECT_EQ(ContentNames(Sender), std::vector<std::string>{"p2"});
}

TEST_F(ChannelsTest, TriggerCodeThatClosesTheChannelStopsThePush) {
    Run("Connect(1, c, 1, i)", Sender, Receiver);
    Run("CloseOC(1, c)", Sender);
    double result = 0;
    for (const char* name : {"p1", "p2", "p3"})
        Sim->RequestMove(Make(Sender, name), Sender, 1, result);
    // The receiver closes its own input whenever an atom enters, so readiness has to be tested
    // again before each move. Opening the output lets p1 in and no more; each later opening of the
    // input admits one further atom until none is waiting.
    interpreter.CompileExpression("CloseIC(1, c)", Receiver, Receiver->EditTrigger(T::OnEntered));
    Run("OpenOC(1, c)", Sender);
    EXPECT_EQ(ContentNames(Receiver), std::vector<std::string>{"p1"});
    Run("OpenIC(1, c)", Receiver);
    EXPECT_EQ(ContentNames(Receiver), (std::vector<std::string>{"p1", "p2"}));
    Run("OpenAllIC(c)", Receiver);
    EXPECT_EQ(ContentNames(Receiver), (std::vector<std::string>{"p1", "p2", "p3"}));
    // Channels is indexed from 0, so entry 0 belongs to channel 1.
    EXPECT_EQ(Sender->Channels[0].OutWaiting, 0);
}

TEST_F(ChannelsTest, NamesAndStylesAreReadAndSet) {
    Run("SetChannels(4, 1, c)", Receiver);
    // Set and := are two ways to assign to the same target; both are tried.
    Run("Set(IcName(2, c), [entry])", Receiver);
    Run("OcName(1, c) := [exit]", Receiver);
    EXPECT_EQ(RunText("IcName(2, c)", Receiver), "entry");
    EXPECT_EQ(RunText("OcName(1, c)", Receiver), "exit");
    EXPECT_EQ(RunText("IcName(5, c)", Receiver), "");
    // A name read as a number gives 0.
    EXPECT_EQ(Run("IcName(2, c)", Receiver), 0);
    struct Case {
        std::string Set, Read;
        long double Expected;
    };
    // A style is rounded and held within 0 to 6: 2.6 becomes 3, 9 becomes 6 and -2 becomes 0. With
    // 4 inputs and 1 output, setting input 0, input 5 or output 2 has no effect and reads as 0.
    const std::vector<Case> cases = {
        {"Set(ICStyle(4, c), 9)", "ICStyle(4, c)", 6},  {"Set(ICStyle(3, c), 2.6)", "ICStyle(3, c)", 3},
        {"Set(OCStyle(1, c), -2)", "OCStyle(1, c)", 0}, {"Set(OCStyle(1, c), 4)", "OCStyle(1, c)", 4},
        {"Set(ICStyle(0, c), 5)", "ICStyle(0, c)", 0},  {"Set(ICStyle(5, c), 5)", "ICStyle(5, c)", 0},
        {"Set(OCStyle(2, c), 5)", "OCStyle(2, c)", 0},
    };
    for (const Case& c : cases) {
        Run(c.Set, Receiver);
        EXPECT_EQ(Run(c.Read, Receiver), c.Expected) << c.Set;
    }
    EXPECT_EQ(Receiver->Channels[1].InStyle, 0); // output 2 does not exist; pair 2 is untouched
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(ChannelsTest, OneListenerPerSender) {
    TAtom* other = Make(Model, "Other");
    Run("SetChannels(1, 0, c)", other);
    Run("Connect(1, c, 1, i)", Sender, Receiver);
    Run("Connect(2, c, 1, i)", Sender, other);
    // The listener is kept on the sending atom, so a second receiver is refused even though it
    // hangs on a different output. Stopping frees the place and answers 1; stopping again answers
    // 0.
    EXPECT_EQ(Run("StartListen(1, c)", Receiver), 1);
    EXPECT_EQ(Sender->Listener, Receiver);
    EXPECT_EQ(Run("StartListen(1, c)", other), 0);
    EXPECT_EQ(TakeErrors(), std::vector<std::string>{"Listen not possible, other atom listening already"});
    EXPECT_EQ(Run("StopListen(1, c)", Receiver), 1);
    EXPECT_EQ(Run("StopListen(1, c)", Receiver), 0);
    EXPECT_EQ(Run("StartListen(1, c)", other), 1);
    EXPECT_EQ(Run("StartListen(2, c)", Receiver), 0); // no sender on input 2
    EXPECT_EQ(Sender->Listener, other);
}

// Sender -> A (10, 0, 0) on output 1 and -> B (3, 4, 0) on output 2; both lead to Target (6, 8, 0).
class RoutesTest : public ChannelsTest {
protected:
    void SetUp() override {
        ChannelsTest::SetUp();
        A = Place("A", {10, 0, 0});
        B = Place("B", {3, 4, 0});
        Target = Place("Target", {6, 8, 0});
        Run("SetChannels(2, 0, c)", Target);
        // By distance the path through B costs 5 + 5 = 10, and the one through A costs 10 + 8.94 =
        // 18.94, so output 2 is the cheaper choice.
        Run("Connect(1, c, 1, i)", Sender, A);
        Run("Connect(2, c, 1, i)", Sender, B);
        Run("Connect(1, c, 1, i)", A, Target);
        Run("Connect(1, c, 2, i)", B, Target);
    }
    TAtom* Place(const std::string& name, const Vector3d& at) {
        TAtom* atom = Make(Model, name);
        atom->Location = at;
        Run("SetChannels(1, 1, c)", atom);
        return atom;
    }
    long double Route(const std::string& script) { return Run(script, Sender, Target); }

    TAtom* A = nullptr;
    TAtom* B = nullptr;
    TAtom* Target = nullptr;
};

TEST_F(RoutesTest, TheCheapestRouteWinsByDistanceOrByTheCostExpression) {
    struct Case {
        std::string Script;
        long double Expected;
    };
    // With a budget of 4 the first hops of 10 and 5 are both too long, and the smaller gives 5 + 4
    // = 9. A route from an atom to itself costs 0, and CurNode reads 0 outside a search.
    const std::vector<Case> cases = {
        {"BestChannel(c, i)", 2},
        {"MinBurden(c, i)", 10},
        {"BestChannel(c, i, 0, AtomDistance(CurNode, NextNode))", 2},
        {"MinBurden(c, i, 0, AtomDistance(CurNode, NextNode))", 10},
        {"MinBurden(c, i, 4)", 9}, // both first hops exceed the budget: hop + budget
        {"BestChannel(c, c)", 0},
        {"MinBurden(c, c)", 0},
        {"AtomDistance(c, i)", 10},
        {"CurNode", 0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(static_cast<double>(Route(c.Script)), static_cast<double>(c.Expected), 1e-9) << c.Script;
    // Two atoms in B make entering it cost 2, while A and the target are empty. The route through
    // A then costs 0 and output 1 wins, although it is the longer way.
    Make(B, "Busy");
    Make(B, "Busy");
    EXPECT_EQ(Route("BestChannel(c, i, 0, Content(NextNode))"), 1);
    EXPECT_EQ(Route("MinBurden(c, i, 0, Content(NextNode))"), 0);
    EXPECT_EQ(Route("BestChannel(c, i, 0, 1)"), 1); // equal costs: the lower output
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(RoutesTest, AnAtomWithOneOutputNeedsNoSearch) {
    // Trace in the cost expression would leave a firing, so an empty list shows that the
    // expression was not evaluated. The answer is 1 although A's output leads to the target and
    // not to the sender asked for.
    EXPECT_EQ(Run("BestChannel(c, i, 0, Trace(1))", A, Sender), 1);
    EXPECT_TRUE(Firings.empty());
}

TEST_F(ChannelsTest, AnAtomThatDoesNotResolveIsReportedAndNothingChanges) {
    for (const std::string script : {"OpenOC(1, c)", "SetChannels(1, 1, c)", "Connect(1, c, 1, i)",
                                     "BestChannel(c, i)", "OCReady(1, c)", "Set(IcName(1, c), [x])"}) {
        // With c bound to no atom each script must give exactly one error, beginning with language
        // text 3531.
        Run(script, nullptr, Receiver);
        const std::vector<std::string> errors = TakeErrors();
        ASSERT_EQ(errors.size(), 1u) << script;
        EXPECT_EQ(errors[0].rfind(GetLangText(3531), 0), 0u) << errors[0];
    }
    Run("Connect(1, c, 1, i)", Sender, nullptr);
    EXPECT_EQ(TakeErrors().size(), 1u);
    EXPECT_EQ(OutputAtom(Sender, 1), nullptr);
    // The receiver was bound to i in the failed SetChannels call above, and must keep its two
    // channel records.
    EXPECT_EQ(Receiver->ChannelRecords(), 2);
}

TEST_F(ChannelsTest, EveryChannelAndNetworkBuiltinIsBuilt) {
    const int ids[] = {286, 287, 288, 289, 335, 336, 339, 340, 341, 342, 343, 344, 345,  346,
                 347, 348, 349, 350, 351, 352, 525, 526, 531, 568, 569, 629, 630,  631,
                 632, 635, 636, 637, 638, 639, 644, 645, 961, 962, 963, 964, 1129, 1130};
    ExpectBuiltWithHelp(ids);
}

} // namespace
} // namespace kq

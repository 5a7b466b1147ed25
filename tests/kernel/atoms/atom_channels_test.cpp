/*
 * Checks the channels that join atoms: first the link records, then atoms moving through them in a
 * simulator, then the search for the cheapest route along them. A link between numbered channels
 * is recorded at both ends, channel n at index n - 1 with the peer's number beside it, so the
 * tests look at both sides. Channel 0 has no record and is only counted in ZeroChannelLinks. In
 * the simulator tests SetCode gives a trigger a mark, OnMark hangs a test action on that mark, and
 * Firings holds what ran in order.
 */
#include "kernel/atoms/atom_channels.h"

#include <gtest/gtest.h>

#include "kernel/atoms/atom.h"
#include "tests/kernel/atoms/atom_test_fixture.h"
#include "tests/kernel/simulation/simulator_fixture.h"

namespace kq {
namespace {

using T = TAtomTrigger;

constexpr int Slot(TAtomTrigger trigger) {
    return static_cast<int>(trigger);
}

// --- Channel records and links ----------------------------------------------------------------

class ChannelLinkTest : public testing::AtomTreeFixture {
protected:
    ChannelLinkTest() {
        SetChannelCount(*A, 0, 3); // sender
        SetChannelCount(*B, 3, 0); // receiver
    }
};

TEST_F(ChannelLinkTest, ReconnectingAnOutputFreesTheInputItWasLinkedTo) {
    ConnectChannels(A, 2, B, 1);
    // Output 2 can hold one link, so the second call must also clear input 1 of B, or B would
    // still name A as its sender there.
    ConnectChannels(A, 2, B, 3);
    EXPECT_EQ(InputAtom(B, 1), nullptr);
    EXPECT_EQ(InputAtom(B, 3), A);
    EXPECT_EQ(B->Channels[2].InPeer, 2);
    EXPECT_EQ(OutputAtom(A, 2), B);
    EXPECT_EQ(A->Channels[1].OutPeer, 3);
}

TEST_F(ChannelLinkTest, DisposingTheChannelZeroSideFreesTheOtherSidesRecord) {
    // C keeps no record of this link, only a count, so disposal cannot find B by walking C's
    // channels.
    ConnectChannels(C, 0, B, 1);
    Handler.DisposeTree(C);
    EXPECT_EQ(InputAtom(B, 1), nullptr) << "the receiver must not keep the freed sender";
}

TEST_F(ChannelLinkTest, ALinkWithChannelZeroIsCountedOnThatSide) {
    ConnectChannels(A, 0, B, 1);
    EXPECT_EQ(A->ZeroChannelLinks, 1);
    EXPECT_EQ(InputAtom(B, 1), A);
    // Only B's end names the link, so taking it apart there has to lower the count at A as well.
    DisconnectInput(B, 1);
    EXPECT_EQ(A->ZeroChannelLinks, 0);
    EXPECT_EQ(InputAtom(B, 1), nullptr);
}

TEST_F(ChannelLinkTest, ConnectionsOutOfRangeOrToNothingAreRefused) {
    struct Case {
        int OutNo, InNo;
    };
    // A has outputs 1 to 3 and B inputs 1 to 3, so 4 and -1 are out of range. The pair 0,0 is
    // refused too: it would leave no record at either end.
    for (Case c : {Case{4, 1}, Case{1, 4}, Case{-1, 1}, Case{1, -1}, Case{0, 0}}) {
        ConnectChannels(A, c.OutNo, B, c.InNo);
        EXPECT_EQ(A->ZeroChannelLinks + B->ZeroChannelLinks, 0) << c.OutNo << "," << c.InNo;
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(InputAtom(B, n), nullptr) << c.OutNo << "," << c.InNo;
    }
    ConnectChannels(A, 1, nullptr, 1);
    EXPECT_EQ(OutputAtom(A, 1), nullptr);
}

TEST_F(ChannelLinkTest, FewerOutputsTakeTheirLinksApartAtBothEndsAndEndTheWaits) {
    for (int n = 1; n <= 3; ++n)
        ConnectChannels(A, n, B, n);
    WaitAtOutput(*A1, *A, 3);
    WaitAtOutput(*A2, *A, 1);
    // Going from three outputs to one drops outputs 2 and 3 with their links. A1 waited at output
    // 3, so its wait ends and its number becomes 0; A2 waits at output 1, which stays, and is
    // still counted there.
    SetChannelCount(*A, 0, 1);
    EXPECT_EQ(A->ChannelRecords(), 1);
    EXPECT_EQ(InputAtom(B, 1), A);
    EXPECT_EQ(InputAtom(B, 2), nullptr);
    EXPECT_EQ(InputAtom(B, 3), nullptr);
    EXPECT_EQ(A1->WaitingOutput, 0);
    EXPECT_EQ(A2->WaitingOutput, 1);
    EXPECT_EQ(A->Channels[0].OutWaiting, 1);
}

TEST_F(ChannelLinkTest, RangesAlwaysHoldThePresentCounts) {
    // A has 0 inputs and 3 outputs. The minimums asked for, 1 and 5, lie above those counts and
    // are lowered to 0 and 3, while the maximums 2 and 6 already hold them.
    SetChannelRanges(*A, 1, 2, 5, 6);
    EXPECT_EQ(A->MinInputs, 0);
    EXPECT_EQ(A->MaxInputs, 2);
    EXPECT_EQ(A->MinOutputs, 3);
    EXPECT_EQ(A->MaxOutputs, 6);
}

TEST_F(ChannelLinkTest, ListeningMarksOneListenerPerSender) {
    SetChannelCount(*C, 1, 0);
    ConnectChannels(A, 1, B, 1);
    ConnectChannels(A, 2, C, 1);
    EXPECT_EQ(SetInputListening(B, 2, true), 0); // no sender on input 2
    EXPECT_EQ(SetInputListening(B, 4, true), 0); // no input 4
    // For a marked input the result equals the sender's output number: 1 for B and 2 for C. It is
    // 0 when there is no sender to listen to or when listening is switched off.
    EXPECT_EQ(SetInputListening(B, 1, true), 1);
    EXPECT_EQ(A->Listener, B);
    EXPECT_EQ(SetInputListening(C, 1, true), 2);
    EXPECT_EQ(SetInputListening(C, 1, false), 0);
    DisconnectInput(B, 1);
    EXPECT_EQ(A->Listener, nullptr);
}

TEST_F(ChannelLinkTest, AChannelIsReadyOnlyWhenEverythingOnTheWayIsOpen) {
    ConnectChannels(A, 1, B, 2);
    struct Case {
        const char* Closed;
        std::function<void()> Close;
    };
    const std::vector<Case> cases = {
        {"outputs", [&] { A->OutputsOpen = false; }}, {"output", [&] { A->Channels[0].OutOpen = false; }},
        {"inputs", [&] { B->InputsOpen = false; }},   {"input", [&] { B->Channels[1].InOpen = false; }},
        {"link", [&] { DisconnectOutput(A, 1); }},
    };
    for (const Case& c : cases) {
        c.Close();
        EXPECT_FALSE(CheckChannelReady(A, 1)) << c.Closed;
        // Opens everything and links again after each case, so that the next case has exactly one
        // thing closed.
        A->OutputsOpen = B->InputsOpen = A->Channels[0].OutOpen = B->Channels[1].InOpen = true;
        ConnectChannels(A, 1, B, 2);
    }
    EXPECT_FALSE(CheckChannelReady(A, 4));
    EXPECT_TRUE(CheckChannelReady(A, 1));
    // A successful check also leaves the channel pair it found in the two atoms.
    EXPECT_EQ(A->CurrentOutput, 1);
    EXPECT_EQ(B->CurrentInput, 2);
}

TEST_F(ChannelLinkTest, DisconnectFromTreeTakesEveryLinkToTheAtomApart) {
    SetChannelCount(*C1, 1, 1);
    ConnectChannels(A, 1, C1, 1);
    ConnectChannels(C1, 1, B, 1);
    ConnectChannels(A, 2, B, 2);
    // C1 stands between A and B, and both of its links go, while the direct link from A's output 2
    // to B's input 2 stays.
    DisconnectFromTree(C1, Main);
    EXPECT_EQ(OutputAtom(A, 1), nullptr);
    EXPECT_EQ(InputAtom(B, 1), nullptr);
    EXPECT_EQ(InputAtom(B, 2), A);
}

// --- Flow -------------------------------------------------------------------------------------

class ChannelFlowTest : public SimulatorTest {
protected:
    // Queue holds First, Second and Third in that order and feeds Server through a single channel.
    // The marks tell the triggers apart: 1 for a ready output, 2 for a ready input, 3 for an
    // entry.
    void SetUp() override {
        SimulatorTest::SetUp();
        Queue = Make(Model, "Queue");
        Server = Make(Model, "Server");
        SetChannelCount(*Queue, 0, 1);
        SetChannelCount(*Server, 1, 0);
        ConnectChannels(Queue, 1, Server, 1);
        SetCode(Queue, T::OnOCReady, 1);
        SetCode(Server, T::OnICReady, 2);
        SetCode(Server, T::OnEntered, 3);
        First = Make(Queue, "First");
        Second = Make(Queue, "Second");
        Third = Make(Queue, "Third");
    }
    TAtom* Queue = nullptr;
    TAtom* Server = nullptr;
    TAtom* First = nullptr;
    TAtom* Second = nullptr;
    TAtom* Third = nullptr;
};

TEST_F(ChannelFlowTest, ARequestToAReadyOutputMovesAtOnce) {
    double result = 0;
    EXPECT_TRUE(Sim->RequestMove(Second, Queue, 1, result));
    EXPECT_EQ(result, 1);
    EXPECT_EQ(testing::ContentNames(*Server), std::vector<std::string>{"Second"});
    // Second is in Server by now and Queue has no output 2, so this request is refused.
    EXPECT_FALSE(Sim->RequestMove(Second, Queue, 2, result));
}

TEST_F(ChannelFlowTest, WaitingAtomsMoveInContentOrderWhenTheOutputOpens) {
    Queue->Channels[0].OutOpen = false;
    double result = 0;
    // Third asks before First, to tell the order of the requests from the order of the content.
    // Both requests are accepted, but the result of 0 says that the atom waits.
    for (TAtom* atom : {Third, First})
        EXPECT_TRUE(Sim->RequestMove(atom, Queue, 1, result));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Queue->Channels[0].OutWaiting, 2);
    Sim->OpenOutputChannel(Queue, 1);
    // The receiver's ready trigger runs first, then the sender's, once each for the whole push.
    // The entries follow with First before Third, although Third asked first.
    const std::vector<TFiring> expected = {{"Server", Slot(T::OnICReady), "Queue", 2},
                                           {"Queue", Slot(T::OnOCReady), "Server", 1},
                                           {"Server", Slot(T::OnEntered), "First", 3},
                                           {"Server", Slot(T::OnEntered), "Third", 3}};
    EXPECT_EQ(Firings, expected);
    EXPECT_EQ(testing::ContentNames(*Queue), std::vector<std::string>{"Second"});
    EXPECT_EQ(Queue->Channels[0].OutWaiting, 0);
}

TEST_F(ChannelFlowTest, ClosingTheChannelFromEntryCodeStopsThePush) {
    Queue->Channels[0].OutOpen = false;
    double result = 0;
    for (TAtom* atom : {First, Second})
        Sim->RequestMove(atom, Queue, 1, result);
    // The entry of First closes the input, so Second stays behind with its wait intact. Opening
    // the input later moves it without a new request.
    OnMark(3, [&] { Server->Channels[0].InOpen = false; });
    Sim->OpenOutputChannel(Queue, 1);
    EXPECT_EQ(testing::ContentNames(*Server), std::vector<std::string>{"First"});
    EXPECT_EQ(Second->WaitingOutput, 1);
    Sim->OpenInputChannel(Server, 1);
    EXPECT_EQ(testing::ContentNames(*Server), (std::vector<std::string>{"First", "Second"}));
}

TEST_F(ChannelFlowTest, TriggerCodeMayDestroyTheNextAtomOfTheWalk) {
    Queue->Channels[0].OutOpen = false;
    double result = 0;
    for (TAtom* atom : {First, Second, Third})
        Sim->RequestMove(atom, Queue, 1, result);
    // The entry of First destroys Second, the atom the walk was about to visit.
    OnMark(3, [&] {
        // The entry of Third fires the same mark, so the action is limited to that of First.
        if (Sim->Handler.Involved == First) {
            EXPECT_TRUE(Sim->DestroyAtom(Second, false));
        }
    });
    Sim->OpenAllOutputChannels(Queue);
    EXPECT_EQ(testing::ContentNames(*Server), (std::vector<std::string>{"First", "Third"}));
    EXPECT_EQ(Queue->Content, 0);
    // The wait of the destroyed atom must be taken off the count too, or the output would seem to
    // have an atom waiting.
    EXPECT_EQ(Queue->Channels[0].OutWaiting, 0);
}

TEST_F(ChannelFlowTest, DestroyingAnAtomLinkedWithChannelZeroClearsThePeers) {
    TAtom* monitor = Make(Model, "Monitor");
    // Server's input 1 was linked to Queue in SetUp, and this link takes its place. After the
    // monitor is gone the input is empty and does not go back to Queue.
    ConnectChannels(monitor, 0, Server, 1);
    EXPECT_EQ(monitor->ZeroChannelLinks, 1);
    EXPECT_TRUE(Sim->DestroyAtom(monitor, false));
    EXPECT_EQ(InputAtom(Server, 1), nullptr);
}

// --- Routes -----------------------------------------------------------------------------------

// Start -> Left -> Goal and Start -> Right -> Goal, each hop one unit long unless moved.
class RouteTest : public SimulatorTest {
protected:
    // Places must be made before they are linked, since Place sets the channel counts and
    // ConnectChannels refuses a channel that is not there.
    void SetUp() override {
        SimulatorTest::SetUp();
        Start = Place("Start", 0, 0, 0, 2);
        Left = Place("Left", 1, 0, 1, 1);
        Right = Place("Right", 0, 1, 1, 1);
        Goal = Place("Goal", 1, 1, 2, 0);
        ConnectChannels(Start, 1, Left, 1);
        ConnectChannels(Start, 2, Right, 1);
        ConnectChannels(Left, 1, Goal, 1);
        ConnectChannels(Right, 1, Goal, 2);
    }
    TAtom* Place(const std::string& name, double x, double y, int inputs, int outputs) {
        TAtom* atom = Make(Model, name);
        atom->Location = {x, y, 0};
        SetChannelCount(*atom, static_cast<std::uint16_t>(inputs), static_cast<std::uint16_t>(outputs));
        return atom;
    }
    TAtom* Start = nullptr;
    TAtom* Left = nullptr;
    TAtom* Right = nullptr;
    TAtom* Goal = nullptr;
};

TEST_F(RouteTest, EqualCostsGiveTheLowerLink) {
    TAtom* next = nullptr;
    // Both ways cost 1 + 1 = 2, and the tie goes to output 1, which leads to Left.
    EXPECT_EQ(Sim->BestChannel(Start, Goal, 1e30, nullptr, false, next), 1);
    EXPECT_EQ(next, Left);
    EXPECT_EQ(Sim->RouteCost(Start, Goal, 0, 1e30, nullptr, false, true), 2);
}

TEST_F(RouteTest, TheShorterWayWins) {
    // The way over Left now costs 5 plus about 4.1, against 2 over Right.
    Left->Location = {5, 0, 0};
    TAtom* next = nullptr;
    EXPECT_EQ(Sim->BestChannel(Start, Goal, 1e30, nullptr, false, next), 2);
    EXPECT_EQ(next, Right);
    // The search marks atoms as it goes and has to restore the marks, or the next search would
    // start with atoms already visited.
    for (TAtom* atom : {Start, Left, Right, Goal})
        EXPECT_TRUE(atom->RouteUnvisited) << atom->Name;
}

TEST_F(RouteTest, ACostExpressionSeesTheHopAndMayDestroyAtoms) {
    interpreter.CompileExpression("Trace(9)", nullptr, gTerminatingCondition); // any compiled code
    // Takes the compiled node out of the global and clears it there, so that the test alone owns
    // the node and frees it at the end.
    PScriptNode cost = gTerminatingCondition.Code;
    gTerminatingCondition.Code = nullptr;
    std::vector<std::string> hops;
    OnMark(9, [&] {
        hops.push_back(Sim->Handler.RouteFrom->Name + ">" + Sim->Handler.RouteTo->Name);
        // Destroys Right while the cost of the hop to it is being worked out. The search has to
        // drop that branch, which is why no hop from Right to Goal is recorded and output 1 wins.
        if (Sim->Handler.RouteTo == Right) Sim->DestroyAtom(Right, false);
    });
    TAtom* next = nullptr;
    EXPECT_EQ(Sim->BestChannel(Start, Goal, 1e30, cost, false, next), 1);
    EXPECT_EQ(hops, (std::vector<std::string>{"Start>Left", "Left>Goal", "Start>Right"}));
    EXPECT_EQ(Sim->Handler.RouteFrom, nullptr);
    FreeExprNode(cost);
}

TEST_F(RouteTest, ASingleInputChainBeforeTheTargetIsResolvedUpstream) {
    TAtom* tail = Place("Tail", 3, 3, 1, 0);
    SetChannelCount(*Goal, 2, 1);
    ConnectChannels(Goal, 1, tail, 1);
    // Tail has a single input, fed by Goal, so each way to Tail passes Goal and the search can aim
    // there. It stops at Goal, which has two inputs.
    EXPECT_EQ(TSimulator::ResolveRouteTarget(Start, tail), Goal);
    EXPECT_EQ(TSimulator::ResolveRouteTarget(Start, Left), Left); // its single input is the start
    // A ring of single-input atoms ends the walk too.
    TAtom* ringA = Place("RingA", 0, 0, 1, 1);
    TAtom* ringB = Place("RingB", 0, 0, 1, 1);
    TAtom* target = Place("Target", 0, 0, 1, 0);
    ConnectChannels(ringA, 1, ringB, 1);
    ConnectChannels(ringB, 1, ringA, 1);
    // Adds a second output to RingB for Target; its link to RingA stays.
    SetChannelCount(*ringB, 1, 2);
    ConnectChannels(ringB, 2, target, 1);
    // Going upstream from Target leads to RingB, RingA and RingB again, each with one input, and
    // never meets Start or a branching atom. The check is that the walk ends at all and gives some
    // atom.
    EXPECT_NE(TSimulator::ResolveRouteTarget(Start, target), nullptr);
}

} // namespace
} // namespace kq

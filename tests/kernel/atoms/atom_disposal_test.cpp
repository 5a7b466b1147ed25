#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/kernel/atoms/atom_test_fixture.h"
#include "kernel/atoms/atom_bindings.h"
#include "kernel/simulation/event_list.h"
#include "kernel/simulation/simulator_guards.h"

namespace kq::testing {
namespace {

// Gives Atom channel pairs for Inputs inputs and Outputs outputs.
void GiveChannels(TAtom& atom, std::uint16_t inputs, std::uint16_t outputs) {
    atom.InputChannels = inputs;
    atom.OutputChannels = outputs;
    atom.Channels.resize(std::max(inputs, outputs));
}

// Output OutNo of Sender to input InNo of Receiver; a channel 0 side counts a zero link.
void Link(TAtom& sender, std::uint16_t outNo, TAtom& receiver, std::uint16_t inNo) {
    if (outNo > 0) {
        sender.Channels[outNo - 1].OutAtom = &receiver;
        sender.Channels[outNo - 1].OutPeer = inNo;
    } else {
        ++sender.ZeroChannelLinks;
    }
    if (inNo > 0) {
        receiver.Channels[inNo - 1].InAtom = &sender;
        receiver.Channels[inNo - 1].InPeer = outNo;
    } else {
        ++receiver.ZeroChannelLinks;
    }
}

struct TFreedData : TBindingData, TAttachedFile {
    explicit TFreedData(std::vector<std::string>& log, std::string name) : Log(log), Name(std::move(name)) {}
    ~TFreedData() override { Log.push_back("freed " + Name); }
    std::vector<std::string>& Log;
    std::string Name;
};

class AtomDisposalTest : public AtomTreeFixture {
protected:
    AtomDisposalTest() { Handler.AttachEventList(&Events); }
    // Events goes before the fixture's Handler, which disposes the tree when it goes.
    ~AtomDisposalTest() override { Handler.AttachEventList(nullptr); }

    // Takes Atom out of its container, as the simulator does before it disposes an atom.
    void Detach(TAtom* atom) {
        UnlinkChild(*atom->Parent, *atom);
        atom->Parent = nullptr;
    }

    TEventHandler Events;
    std::vector<std::string> Log;
};

TEST_F(AtomDisposalTest, DisposalUndoesLinksClearsReferencesAndCallsListenersInOrder) {
    // B: inputs 1 (from A1, listened to) and 2 (from A2 with output 0); outputs 1 (to C1's input 0)
    // and 2 (to C's input 1).
    GiveChannels(*B, 2, 2);
    GiveChannels(*A1, 0, 1);
    GiveChannels(*C, 1, 0);
    Link(*A1, 1, *B, 1);
    B->Channels[0].Listening = true;
    A1->Listener = B;
    Link(*A2, 0, *B, 2);
    Link(*B, 1, *C1, 0);
    Link(*B, 2, *C, 1);

    Handler.SetAttributeCount(*B, 2, "att");
    B->Attributes[1]->Expr.Code = new TScriptNode;
    B->EditTrigger(TAtomTrigger::OnEvent).Code = new TScriptNode;
    B->EditTrigger(TAtomTrigger::OnInit).Text = "x";
    B->Mother = A;
    A->MotherUses = 1;
    for (TAtom** slot : {&Handler.CurrentAtom, &Handler.Involved, &Handler.LastAtom, &Handler.GlobalKeptAtom,
                         &Handler.RouteFrom, &Handler.RouteTo, &Handler.LibraryRoot, &Handler.ModelAtom}) {
        *slot = B;
    }
    TAtom* runningAtom = B;
    Handler.WatchAtomSlot(runningAtom);
    const std::uint32_t handle = AtomHandle(B);

    struct TState {
        TAtomHandler* Handler;
        std::vector<std::string>* Log;
        std::uint32_t Handle;
    } state{&Handler, &Log, handle};
    AddDestroyCallback(*B, {[](void* object, TAtom& atom) {
                                auto& s = *static_cast<TState*>(object);
                                EXPECT_FALSE(atom.Alive);
                                EXPECT_EQ(atom.AttributeCount(), 0);
                                EXPECT_EQ(atom.ChannelRecords(), 0);
                                EXPECT_EQ(atom.Trigger(1).Code, nullptr);
                                EXPECT_EQ(atom.Trigger(15).Text, "x");
                                EXPECT_EQ(s.Handler->CurrentAtom, nullptr);
                                EXPECT_EQ(AtomFromHandle(s.Handle), nullptr);
                                EXPECT_EQ(atom.Rare().GuiControls.size(), 3u) << "controls come after the callbacks";
                                s.Log->push_back("callback");
                            },
                            &state});
    TGuiAtomControl first{B, [this](TGuiAtomControl& c) { Log.push_back(c.Atom ? "first bound" : "first"); }};
    TGuiAtomControl second{B,
                           [this](TGuiAtomControl& c) { Log.push_back(c.Atom ? "second bound" : "second"); }};
    TGuiAtomControl silent{B, nullptr};
    B->EditRare().GuiControls = {&first, &silent, &second};
    BindAtomEvent(*B, 1, 5, std::make_unique<TFreedData>(Log, "binding"), false);
    B->EditRare().AttachedFileRecord = std::make_unique<TFreedData>(Log, "file");

    Detach(B);
    Handler.DisposeAtom(B);

    EXPECT_EQ(Log, (std::vector<std::string>{"callback", "second", "first", "freed binding", "freed file"}));
    EXPECT_EQ(silent.Atom, nullptr);
    EXPECT_EQ(A->MotherUses, 0);
    EXPECT_EQ(A1->Listener, nullptr);
    EXPECT_EQ(A1->Channels[0].OutAtom, nullptr);
    EXPECT_EQ(A2->ZeroChannelLinks, 0);
    EXPECT_EQ(C1->ZeroChannelLinks, 0);
    EXPECT_EQ(C->Channels[0].InAtom, nullptr);
    for (TAtom* slot :
         {Handler.CurrentAtom, Handler.Involved, Handler.LastAtom, Handler.GlobalKeptAtom, Handler.RouteFrom,
          Handler.RouteTo, Handler.LibraryRoot, Handler.ModelAtom, runningAtom}) {
        EXPECT_EQ(slot, nullptr);
    }
    EXPECT_EQ(Handler.MainRoot, Main);
    Handler.UnwatchAtomSlot(runningAtom);
    ExpectContentListSound(*Main);
}

// Slots are usually unwatched last first, but not always: a slot unwatched out of turn is no longer
// cleared, and the slots watched before and after it still are.
TEST_F(AtomDisposalTest, ASlotUnwatchedOutOfTurnIsNoLongerCleared) {
    TAtom* first = B;
    TAtom* middle = B;
    TAtom* last = B;
    Handler.WatchAtomSlot(first);
    Handler.WatchAtomSlot(middle);
    Handler.WatchAtomSlot(last);
    Handler.UnwatchAtomSlot(middle);
    Detach(B);
    Handler.DisposeAtom(B);
    EXPECT_EQ(first, nullptr);
    EXPECT_NE(middle, nullptr);
    EXPECT_EQ(last, nullptr);
    Handler.UnwatchAtomSlot(last);
    Handler.UnwatchAtomSlot(first);
    TAtom* later = A2;
    Handler.WatchAtomSlot(later);
    Handler.UnwatchAtomSlot(later);
    Detach(A2);
    Handler.DisposeAtom(A2);
    EXPECT_NE(later, nullptr) << "every slot was unwatched";
}

// A trigger saves c, i and a as one group: the saved ones that are disposed while it runs come back
// as nullptr, the others as they were, also when a nested save watched after it is still open.
TEST_F(AtomDisposalTest, ASavedContextComesBackWithoutTheAtomsDisposedMeanwhile) {
    Handler.CurrentAtom = B;
    Handler.Involved = A2;
    Handler.LastAtom = B;
    {
        TAtomContextSave outer(Handler);
        Handler.CurrentAtom = A1;
        Handler.Involved = B;
        TAtomContextSave inner(Handler);
        Detach(B);
        Handler.DisposeAtom(B);
        EXPECT_EQ(Handler.Involved, nullptr) << "the live slot forgets the atom at once";
    }
    EXPECT_EQ(Handler.CurrentAtom, nullptr);
    EXPECT_EQ(Handler.Involved, A2);
    EXPECT_EQ(Handler.LastAtom, nullptr);
    Detach(A2);
    Handler.DisposeAtom(A2);
    EXPECT_EQ(Handler.Involved, nullptr) << "the handler's own slot is cleared";
}

TEST_F(AtomDisposalTest, DisposingARootClearsItsRootSlot) {
    TAtom* clip = MakeAtom(nullptr, "clip");
    Handler.ClipRoot = clip;
    MakeAtom(clip, "copy");
    Handler.DisposeTree(clip);
    EXPECT_EQ(Handler.ClipRoot, nullptr);
    Handler.DisposeTree(Main);
    EXPECT_EQ(Handler.MainRoot, nullptr);
}

TEST_F(AtomDisposalTest, AnAtomDisposedWhileItsCodeRunsIsFreedWhenTheCodeEnds) {
    B->EditTrigger(TAtomTrigger::OnEvent).Code = new TScriptNode;
    B->EditTrigger(TAtomTrigger::OnEvent).Code->Params.push_back(new TScriptNode);
    Handler.SetAttributeCount(*B, 1, "att");
    Events.AddEvent(B, 1, 1.0, 0, nullptr);
    Events.AddEvent(B, 2, 2.0, 0, nullptr);
    Events.AddEvent(C, 3, 3.0, 0, B);
    Events.AddWaiting(nullptr, B);
    const std::uint32_t handle = AtomHandle(B);

    double time = 0;
    TEventRec* executing = Events.BeginFirst(time);
    ASSERT_EQ(executing->Atom, B);
    {
        TAtomRunGuard outer(B);
        {
            TAtomRunGuard inner(B); // a message or an immediate trigger on the same atom
            // The atom's own event code destroys it.
            Events.RemoveEventsOfAtom(B, 0);
            EXPECT_EQ(Events.Executing(), executing) << "the executing event is never removed";
            Detach(B);
            Handler.DisposeAtom(B);
            // The code goes on with its own tree and the atom's record.
            EXPECT_EQ(B->Trigger(TAtomTrigger::OnEvent).Code->Params.size(), 1u);
            EXPECT_EQ(B->AttributeCount(), 1);
            EXPECT_FALSE(B->Alive);
            EXPECT_TRUE(B->FreePending);
        }
        EXPECT_FALSE(B->Alive) << "still there while the outer code runs";
    }
    // B is freed now (the sanitizer reports any use from here on).
    EXPECT_EQ(AtomFromHandle(handle), nullptr);
    EXPECT_EQ(executing->Atom, nullptr) << "the executing event forgets the atom";
    ASSERT_EQ(Events.Count(), 1u);
    EXPECT_EQ(Events.First()->Atom, C);
    EXPECT_EQ(Events.First()->Involved.Get(), nullptr);
    Events.RemoveFirst();

    Events.BeginRetry();
    TScriptNode* node = nullptr;
    TAtom* atom = nullptr;
    EXPECT_FALSE(Events.NextWaiting(node, atom)) << "the waiting statement of the gone atom is dropped";
}

TEST_F(AtomDisposalTest, DisposalRemovesPendingEventsWithoutTheSimulator) {
    Events.AddEvent(A1, 1, 1.0, 0, nullptr);
    Events.AddEvent(A2, 1, 2.0, 0, nullptr);
    Events.AddEvent(A1, 2, 3.0, 0, nullptr);
    Detach(A);
    Handler.DisposeTree(A);
    EXPECT_TRUE(Events.Empty());
}

TEST_F(AtomDisposalTest, AMotherStaysUntilItsLastInstanceIsDisposed) {
    A1->Mother = C;
    A2->Mother = C;
    C->MotherUses = 2;
    C->EditTrigger(TAtomTrigger::OnEntered).Code = new TScriptNode;
    const std::uint32_t handle = AtomHandle(C);
    Detach(C);
    Handler.DisposeTree(C);
    EXPECT_EQ(AtomFromHandle(handle), nullptr) << "gone for scripts at once";
    EXPECT_TRUE(C->FreePending);
    EXPECT_NE(C->Trigger(TAtomTrigger::OnEntered).Code, nullptr) << "its instances may still run its code";
    Detach(A1);
    Handler.DisposeAtom(A1);
    EXPECT_EQ(C->MotherUses, 1);
    Detach(A2);
    Handler.DisposeAtom(A2); // frees C as well (checked by the sanitizer)
}

TEST_F(AtomDisposalTest, TheHandlerDisposesItsTreesWhateverTheMotherLinks) {
    TAtom* clip = MakeAtom(nullptr, "clip");
    Handler.ClipRoot = clip;
    TAtom* copy = MakeAtom(clip, "copy");
    copy->Mother = C1;
    ++C1->MotherUses;
    A2->Mother = A;
    ++A->MotherUses;
    // The destructor runs at the end of the test; the sanitizer checks that nothing leaks.
}

} // namespace
} // namespace kq::testing

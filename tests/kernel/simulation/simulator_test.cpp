/*
 * Drives one simulator through small atom trees and checks what its trigger code saw. A test
 * builds atoms under Model, attaches Trace(n) code with SetCode and, where it must act from inside
 * a trigger, gives mark n an action with OnMark. It then calls the simulator directly, through
 * Run, or through the environment and view services, and compares Firings or values captured by
 * the action with the expected sequence. RunLoopTest adds a worker with pending events for the
 * clock and stop rules, and DeepTreeTest adds a very long chain of atoms for the tree walks.
 * Captured values matter because the current atom, trigger and executing event are put back once
 * the trigger ends.
 */
#include "kernel/simulation/simulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "builtins/function_table.h"
#include "kernel/base/lang_texts.h"
#include "kernel/base/number_text.h"
#include "kernel/services/environment_services.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom_bindings.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/simulation/run_history.h"
#include "tests/kernel/atoms/atom_test_fixture.h"
#include "tests/kernel/simulation/simulator_fixture.h"

namespace kq {
namespace {

using T = TAtomTrigger;

// Firings store the trigger as a plain int, as Sim->CurrentTrigger and FireTrigger do, so
// enumerators go through this before they are compared or passed.
constexpr int Slot(TAtomTrigger trigger) {
    return static_cast<int>(trigger);
}

// --- Tree changes and their triggers ----------------------------------------------------------

TEST_F(SimulatorTest, MoveFiresTheFourTriggersInOrderAndPlacesTheAtomAtTheOrigin) {
    TAtom* from = Make(Model, "From");
    TAtom* to = Make(Model, "To");
    TAtom* atom = Make(from, "Atom");
    atom->Location = {3, 4, 5};
    atom->EntryTime = 0;
    // All three atoms carry all four triggers, so a trigger fired on the wrong atom would show up
    // as an extra firing.
    for (TAtom* a : {from, to, atom})
        SetCodes(a, {T::OnEntering, T::OnEntered, T::OnExiting, T::OnExited}, 1);
    bool caughtBetween = false;
    // Looks at the tree in the middle of the move. When OnExiting runs, the atom already names To
    // as its parent, yet neither container counts it as content; exit code must not expect to find
    // it in either one.
    OnMark(1, [&] {
        if (Sim->CurrentTrigger == Slot(T::OnExiting))
            caughtBetween = atom->Parent == to && from->Content == 0 && to->Content == 0;
    });
    Sim->Time = 7;
    Sim->MoveAtomDirect(atom, from, to);

    // The atom's own trigger comes before that of the container, first for leaving and then for
    // entering. The involved atom is the other party: the container for the atom, the atom for the
    // container.
    const std::vector<TFiring> expected = {{"Atom", Slot(T::OnExiting), "From", 1},
                                           {"From", Slot(T::OnExited), "Atom", 1},
                                           {"Atom", Slot(T::OnEntering), "To", 1},
                                           {"To", Slot(T::OnEntered), "Atom", 1}};
    EXPECT_EQ(Firings, expected);
    EXPECT_TRUE(caughtBetween);
    EXPECT_EQ(atom->Location, (Vector3d{0, 0, 0}));
    EXPECT_EQ(testing::ContentNames(*to), std::vector<std::string>{"Atom"});
    EXPECT_EQ(from->OutputCount, 1);
    // The atom entered at 0 and left at 7, so From gains a stay of 7 - 0 = 7, and the same clock
    // value becomes the atom's new EntryTime.
    EXPECT_EQ(from->TotalStay, 7);
    EXPECT_EQ(to->InputCount, 1);
    EXPECT_EQ(atom->EntryTime, 7);
}

// The move puts the atom at the origin through the motion setter, whose location binding reaches the
// simulator's immediate event through the view services.
TEST_F(SimulatorTest, AMoveFiresTheLocationBindingOfTheAtomAsAnImmediateEvent) {
    TAtom* from = Make(Model, "From");
    TAtom* to = Make(Model, "To");
    TAtom* atom = Make(from, "Atom");
    atom->Location = {3, 4, 5};
    BindAtomEvent(*atom, 1, 71, nullptr, false);
    SetCode(atom, T::OnEvent, 1);
    std::int32_t code = 0;
    double timeOfDay = -1;
    Vector3d seen{9, 9, 9};
    // The immediate event can be read only while its trigger runs, since Executing() is null again
    // after the move. The location is captured here too, to show that the code already sees the
    // atom at the origin.
    OnMark(1, [&] {
        code = Sim->EventList.Executing()->EventCode;
        timeOfDay = Sim->EventList.Executing()->Time;
        seen = atom->Location;
    });
    Sim->MoveAtom(atom, from, to);
    const std::vector<TFiring> expected = {{"Atom", Slot(T::OnEvent), "Atom", 1}};
    EXPECT_EQ(Firings, expected);
    EXPECT_EQ(code, 71);
    EXPECT_GE(timeOfDay, 0) << "the immediate event's time is the wall-clock time of day";
    EXPECT_LT(timeOfDay, 1);
    EXPECT_EQ(seen, (Vector3d{0, 0, 0}));
    EXPECT_EQ(Sim->EventList.Executing(), nullptr);

    Firings.clear();
    Sim->MoveAtom(atom, to, from); // already at the origin: nothing changes, nothing fires
    EXPECT_TRUE(Firings.empty());
}

TEST_F(SimulatorTest, CreateFiresOnCreationOfTheAtomBeforeItsCopiedContents) {
    TAtom* library = Make(Sim->Handler.MainRoot, "Library");
    TAtom* cls = Make(library, "Class");
    TAtom* part = Make(cls, "Part");
    SetCode(cls, T::OnCreation, 1);
    SetCode(part, T::OnCreation, 2);
    // Sounds stay with the class: the instance made below must come out with none.
    cls->EditRare().Sounds = {4};
    Sim->Time = 3;

    // Copied code is off, so Made keeps Class as its mother and finds the creation code there. The
    // true after the location asks for the contents of Class to be copied as well.
    TAtom* made = Sim->CreateAtom(cls, Model, "Made", false, {1, 2, 0}, true, nullptr, true);
    ASSERT_NE(made, nullptr);
    // Made fires first, inside Model, and only then its copied Part, inside Made. Creation code of
    // the outer atom therefore runs before that of its contents.
    const std::vector<TFiring> expected = {{"Made", Slot(T::OnCreation), "Model", 1},
                                           {"Part", Slot(T::OnCreation), "Made", 2}};
    EXPECT_EQ(Firings, expected);
    EXPECT_EQ(made->Mother, cls);
    EXPECT_EQ(cls->MotherUses, 1);
    EXPECT_TRUE(made->Rare().Sounds.empty());
    EXPECT_EQ(made->Location, (Vector3d{1, 2, 0}));
    EXPECT_EQ(made->CreationTime, 3);
    EXPECT_EQ(made->ID, Sim->Handler.Count - 1); // its content was numbered after it
}

TEST_F(SimulatorTest, CreateWithCopiedCodeGivesTheClassMotherAndItsOwnCode) {
    TAtom* base = Make(Model, "Base");
    TAtom* cls = Sim->CreateAtom(base, Model, "Class", false, {}, false, nullptr, false);
    SetCode(cls, T::OnUser, 5);
    cls->EditRare().Labels = ">Colour:Red.";
    TAtom* copy = Sim->CreateAtom(cls, Model, "Copy", true, {}, false, nullptr, false);
    ASSERT_NE(copy, nullptr);
    // With copied code the new atom stands beside Class instead of below it: it takes over Base as
    // mother. Base then has two users, Class and Copy, while Class has none and could be destroyed
    // freely.
    EXPECT_EQ(copy->Mother, base);
    EXPECT_EQ(cls->MotherUses, 0);
    EXPECT_EQ(base->MotherUses, 2);
    EXPECT_NE(copy->Trigger(T::OnUser).Code, nullptr);
    // The two atoms hold separate compiled code, so replacing the code of one leaves the other's
    // alone.
    EXPECT_NE(copy->Trigger(T::OnUser).Code, cls->Trigger(T::OnUser).Code);
    // The label's key is put in lower case on the way, Colour to colour, while its value Red keeps
    // its capital.
    EXPECT_EQ(copy->Rare().Labels, ">colour:Red.");
}

// An instance that runs its class's code and uses no texts gets neither trigger slots nor rare parts,
// with or without copied code; copied code or texts give them.
TEST_F(SimulatorTest, CreatedAtomsGetTriggerSlotsAndRarePartsOnlyWhenTheyHoldSomething) {
    TAtom* plain = Sim->CreateAtom(Model, Model, "Plain", true, {}, false, nullptr, false);
    TAtom* cls = Sim->CreateAtom(plain, Model, "Class", false, {}, false, nullptr, false);
    SetCode(cls, T::OnEvent, 1);
    for (const bool copyCode : {false, true}) {
        SCOPED_TRACE(copyCode);
        TAtom* bare = Sim->CreateAtom(plain, Model, "Bare", copyCode, {}, false, nullptr, false);
        ASSERT_NE(bare, nullptr);
        EXPECT_EQ(bare->TriggerSlots, nullptr);
        EXPECT_EQ(bare->RareParts, nullptr);
        TAtom* instance = Sim->CreateAtom(cls, Model, "Instance", copyCode, {}, false, nullptr, false);
        ASSERT_NE(instance, nullptr);
        // Without copied code the instance reaches the OnEvent code through its mother and needs
        // no slots; with it, the code has to be stored in slots of its own.
        EXPECT_EQ(instance->TriggerSlots != nullptr, copyCode);
        EXPECT_EQ(instance->RareParts, nullptr);
    }
    cls->EditRare().Info = "kind";
    TAtom* informed = Sim->CreateAtom(cls, Model, "Informed", true, {}, false, nullptr, false);
    ASSERT_NE(informed, nullptr);
    EXPECT_EQ(informed->Rare().Info, "kind");
}

TEST_F(SimulatorTest, DestroyRemovesTheContentLastFirstAndThenTheAtom) {
    TAtom* box = Make(Model, "Box");
    TAtom* first = Make(box, "First");
    TAtom* second = Make(box, "Second");
    for (TAtom* a : {box, first, second})
        SetCode(a, T::OnDestruction, 1);
    // A pending event of Box must disappear along with it, or the event list would keep pointing
    // at a destroyed atom.
    Sim->EventList.AddEvent(box, 1, 5, 0, nullptr);

    EXPECT_TRUE(Sim->DestroyAtom(box, false));
    // Contents go before their container, the last child first, and each destruction trigger still
    // sees its container as the involved atom.
    const std::vector<TFiring> expected = {{"Second", Slot(T::OnDestruction), "Box", 1},
                                           {"First", Slot(T::OnDestruction), "Box", 1},
                                           {"Box", Slot(T::OnDestruction), "Model", 1}};
    EXPECT_EQ(Firings, expected);
    EXPECT_EQ(Model->Content, 0);
    EXPECT_TRUE(Sim->EventList.Empty());
}

TEST_F(SimulatorTest, DestroyKeepsAClassInUseAndTheAtomAboveIt) {
    TAtom* box = Make(Model, "Box");
    TAtom* cls = Make(box, "Class");
    Make(box, "Other");
    // Instance lies outside Box but has Class as its mother, and that use is what keeps Class
    // alive.
    TAtom* instance = Sim->CreateAtom(cls, Model, "Instance", false, {}, false, nullptr, false);

    // A false result does not mean that nothing happened: Other is gone. Class stays because it is
    // in use, and Box stays because it still holds Class.
    EXPECT_FALSE(Sim->DestroyAtom(box, false));
    EXPECT_TRUE(box->Alive);
    EXPECT_EQ(testing::ContentNames(*box), std::vector<std::string>{"Class"});
    // The order counts: destroying Instance ends the use of Class, and only then can Box go with
    // its contents.
    EXPECT_TRUE(Sim->DestroyAtom(instance, false));
    EXPECT_TRUE(Sim->DestroyAtom(box, false));
}

TEST_F(SimulatorTest, DestroyWithKeepSelfEmptiesTheAtomOnly) {
    TAtom* box = Make(Model, "Box");
    Make(box, "Inside");
    EXPECT_TRUE(Sim->DestroyAtom(box, true));
    EXPECT_TRUE(box->Alive);
    EXPECT_EQ(box->Content, 0);
}

TEST_F(SimulatorTest, DestroyingALayerSearchesTheContentOfOtherAtoms) {
    TAtom* keep = Make(Model, "Keep");
    TAtom* inner = Make(keep, "Inner");
    TAtom* gone = Make(Model, "Gone");
    Make(gone, "GoneInside");
    // Inner has the layer while its container Keep does not, and Gone has it while its own content
    // does not. The search must go into Keep to find Inner, and GoneInside goes along with its
    // container.
    inner->Layer = 3;
    gone->Layer = 3;
    Sim->DestroyAtomsOfLayer(3);
    EXPECT_EQ(testing::ContentNames(*Model), std::vector<std::string>{"Keep"});
    EXPECT_EQ(keep->Content, 0);
}

TEST_F(SimulatorTest, ResetAtomDefinitionClearsGeometryTextsAndChannels) {
    TAtom* atom = Make(Model, "Old");
    TAtom* peer = Make(Model, "Peer");
    SetChannelCount(*atom, 2, 1);
    SetChannelCount(*peer, 1, 0);
    ConnectChannels(atom, 1, peer, 1);
    atom->Location = {1, 2, 3};
    atom->Size = {4, 5, 6};
    atom->RotationAc = 1;
    atom->EditRare().Labels = ">a:1.";
    atom->EditRare().Info = "info";
    atom->MaxOutputs = 5;
    // The colour packs red in the lowest byte, then green, then blue: 255 + 256 * 255 gives red
    // 255, green 255 and blue 0, read back below as 1, 1 and 0.
    Sim->ResetAtomDefinition(atom, "New", 255 + 256 * 255, 7);
    EXPECT_EQ(atom->Name, "New");
    EXPECT_EQ(atom->Location, (Vector3d{}));
    EXPECT_EQ(atom->Size, (Vector3d{}));
    EXPECT_EQ(atom->RotationAc, 0);
    EXPECT_TRUE(atom->Rare().Labels.empty() && atom->Rare().Info.empty());
    EXPECT_EQ(atom->ChannelRecords(), 0);
    EXPECT_EQ(atom->MaxOutputs, 0);
    // The connection is cut at the peer's end too, so no input is left referring to an atom that
    // has lost its channels.
    EXPECT_EQ(InputAtom(peer, 1), nullptr);
    EXPECT_EQ(atom->Color.R, 1.0f);
    EXPECT_EQ(atom->Color.G, 1.0f);
    EXPECT_EQ(atom->Color.B, 0.0f);
    EXPECT_EQ(atom->DrawFlags, 7u);
}

TEST_F(SimulatorTest, TriggerCodeMayDestroyTheRunningAtomAndItsNeighbours) {
    TAtom* box = Make(Model, "Box");
    TAtom* first = Make(box, "First");
    Make(box, "Second");
    SetCode(first, T::OnEvent, 1);
    SetCode(first, T::OnDestruction, 2);
    // The event of First destroys the whole box, First included; First's destruction code tries to
    // destroy First again.
    OnMark(1, [&] { EXPECT_TRUE(Sim->DestroyAtom(box, false)); });
    // First is already under destruction when its OnDestruction code runs, so the second request
    // is refused with false rather than started again.
    OnMark(2, [&] { EXPECT_FALSE(Sim->DestroyAtom(Sim->Handler.CurrentAtom, false)); });
    Sim->EventList.AddEvent(first, 1, 1, 0, nullptr);
    // This event is still pending when First dies at time 1. It has to be dropped, as its atom no
    // longer exists at time 2.
    Sim->EventList.AddEvent(first, 2, 2, 0, nullptr);

    Sim->Run(FarDeadline(), 10);
    EXPECT_EQ(Model->Content, 0);
    // The run survives the loss of the atom whose code it was executing and still brings the clock
    // to its target.
    EXPECT_EQ(Sim->Time, 10);
    EXPECT_EQ(Sim->RunningAtom, nullptr);
    EXPECT_EQ(Sim->Handler.CurrentAtom, nullptr);
}

TEST_F(SimulatorTest, DestroyingTheAtomThatMovesFromItsExitCodeEndsTheMove) {
    TAtom* from = Make(Model, "From");
    TAtom* to = Make(Model, "To");
    TAtom* atom = Make(from, "Atom");
    SetCode(atom, T::OnExiting, 1);
    SetCode(to, T::OnEntered, 2);
    // OnExiting is the first of the four move triggers, so the atom is gone before any of the
    // others. The move must notice this after the trigger returns and not touch the atom again.
    OnMark(1, [&] { EXPECT_TRUE(Sim->DestroyAtom(atom, false)); });
    Sim->MoveAtom(atom, from, to);
    EXPECT_EQ(from->Content, 0);
    EXPECT_EQ(to->Content, 0);
    // Only the exit code ran: To never fired OnEntered for an atom that no longer exists.
    EXPECT_EQ(Firings.size(), 1u);
}

TEST_F(SimulatorTest, AnAtomWhoseNewContainerGoesDuringTheMoveGoesWithIt) {
    TAtom* from = Make(Model, "From");
    TAtom* to = Make(Model, "To");
    TAtom* atom = Make(from, "Atom");
    SetCode(from, T::OnExited, 1);
    // By the time OnExited runs, the atom already has To as parent without being listed in its
    // content. Destroying To at this moment has to take the atom along, although a walk over To's
    // content would not meet it.
    OnMark(1, [&] { EXPECT_TRUE(Sim->DestroyAtom(to, false)); });
    Sim->MoveAtom(atom, from, to);
    EXPECT_EQ(testing::ContentNames(*Model), std::vector<std::string>{"From"});
}

TEST_F(SimulatorTest, TriggerCodeMayReplaceItsOwnCode) {
    TAtom* atom = Make(Model, "Atom");
    SetCode(atom, T::OnUser, 1);
    // Compiles new code into the very slot that is executing. The old code must stay usable until
    // it returns, and the next firing must pick up the new one.
    OnMark(1, [&] { SetCode(atom, T::OnUser, 2); });
    Sim->FireTrigger(atom, nullptr, Slot(T::OnUser));
    Sim->FireTrigger(atom, nullptr, Slot(T::OnUser));
    ASSERT_EQ(Firings.size(), 2u);
    EXPECT_EQ(Firings[1].Mark, 2);
}

TEST_F(SimulatorTest, MotherCodeRunsWithTheFiredAtomAsCurrentAndContextIsRestored) {
    TAtom* cls = Make(Model, "Class");
    TAtom* instance = Sim->CreateAtom(cls, Model, "Instance", false, {}, false, nullptr, false);
    SetCode(cls, T::OnUser, 1);
    TAtom* running = nullptr;
    OnMark(1, [&] { running = Sim->RunningAtom; });
    // Gives the current atom a value other than null, so that the check below tells restoring it
    // from merely clearing it.
    Sim->Handler.CurrentAtom = Model;
    Sim->FireTrigger(instance, cls, Slot(T::OnUser));
    const std::vector<TFiring> expected = {{"Instance", Slot(T::OnUser), "Class", 1}};
    EXPECT_EQ(Firings, expected);
    // RunningAtom is the atom that holds the code, here Class, while the current atom is the one
    // the trigger was fired on, here Instance.
    EXPECT_EQ(running, cls);
    EXPECT_EQ(Sim->Handler.CurrentAtom, Model);
    EXPECT_EQ(Sim->CurrentTrigger, 0);
    EXPECT_EQ(interpreter.CurrentTrigger, 0);
}

TEST_F(SimulatorTest, InheritedCodeIsThatOfTheNearestMotherWithCode) {
    TAtom* base = Make(Model, "Base");
    TAtom* cls = Sim->CreateAtom(base, Model, "Class", false, {}, false, nullptr, false);
    TAtom* instance = Sim->CreateAtom(cls, Model, "Instance", false, {}, false, nullptr, false);
    // Only Base has code, two steps up from Instance. The search has to pass Class, which has
    // none, before it finds Trace(1).
    SetCode(base, T::OnUser, 1);
    std::string text = "old";
    EXPECT_TRUE(InheritedCode(*instance, Slot(T::OnUser), text));
    EXPECT_EQ(text, "Trace(1)");
    EXPECT_FALSE(InheritedCode(*instance, Slot(T::OnEvent), text));
    // When no mother has code the text is emptied, so a caller cannot mistake an earlier result
    // for this one.
    EXPECT_EQ(text, "");
}

TEST_F(SimulatorTest, FireOnInitUsesOnlyTheAtomsOwnTextAndFreesTheCodeAgain) {
    TAtom* cls = Make(Model, "Class");
    TAtom* instance = Sim->CreateAtom(cls, Model, "Instance", false, {}, false, nullptr, false);
    SetCode(cls, T::OnInit, 1);
    Sim->FireOnInit(instance, nullptr);
    // Unlike OnUser above, OnInit is not taken from the mother: Instance has no text of its own,
    // so the code of Class does not run.
    EXPECT_TRUE(Firings.empty());

    // Sets the text without compiling it; FireOnInit has to compile it itself.
    instance->EditTrigger(T::OnInit).Text = "Trace(2)";
    Sim->FireOnInit(instance, cls);
    const std::vector<TFiring> expected = {{"Instance", Slot(T::OnInit), "Class", 2}};
    EXPECT_EQ(Firings, expected);
    // The compiled code is dropped after the single use while the text stays.
    EXPECT_EQ(instance->Trigger(T::OnInit).Code, nullptr);
    EXPECT_EQ(instance->Trigger(T::OnInit).Text, "Trace(2)");
}

TEST_F(SimulatorTest, ScriptErrorsInTriggersCarryTimeAtomAndTrigger) {
    TAtom* queue = Make(Model, "Queue1");
    SetCode(queue, T::OnEntered, 1);
    OnMark(1, [&] { interpreter.ReportError("boom"); });
    Sim->Time = 12.5;
    Sim->FireTrigger(queue, nullptr, Slot(T::OnEntered));
    ASSERT_EQ(errors.size(), 1u);
    // The bare message "boom" gets a prefix made of the clock time, the atom's name and ID and the
    // trigger's name, which tells the modeller where it came from.
    EXPECT_EQ(errors[0], GetLangText(3026) + " 12.5 " + GetLangText(3027) + " Queue1 (" + GetLangText(3028) +
                             std::to_string(queue->ID) + "), onEntered>boom");
}

// --- Listeners and messages -------------------------------------------------------------------

TEST_F(SimulatorTest, AListenerHearsNotifyAfterEventCodeButNotAfterCreationCode) {
    TAtom* sender = Make(Model, "Sender");
    TAtom* receiver = Make(Model, "Receiver");
    SetChannelCount(*sender, 0, 1);
    SetChannelCount(*receiver, 1, 0);
    // Output 1 of Sender feeds input 1 of Receiver. Connecting is not enough to be notified: the
    // input must also be set to listen.
    ConnectChannels(sender, 1, receiver, 1);
    ASSERT_EQ(SetInputListening(receiver, 1, true), 1);
    SetCodes(sender, {T::OnEvent, T::OnCreation}, 1);
    SetCode(receiver, T::OnMessage, 2);
    std::string text;
    std::int32_t port = -1;
    OnMark(2, [&] {
        text = Sim->MessageText;
        port = Sim->MessagePort;
    });
    Sim->FireTrigger(sender, nullptr, Slot(T::OnCreation));
    Sim->FireTrigger(sender, nullptr, Slot(T::OnEvent));
    // Creation code ran first and brought no message. The event code is followed by one, with the
    // sender as the involved atom.
    const std::vector<TFiring> expected = {{"Sender", Slot(T::OnCreation), "-", 1},
                                           {"Sender", Slot(T::OnEvent), "-", 1},
                                           {"Receiver", Slot(T::OnMessage), "Sender", 2}};
    EXPECT_EQ(Firings, expected);
    EXPECT_EQ(text, "notify");
    // The port started at -1, so this 0 was really set by the delivery.
    EXPECT_EQ(port, 0);
    EXPECT_EQ(Sim->MessageDepth, 0);
}

TEST_F(SimulatorTest, AMessageToAnUnconnectedOutputIsReportedAndChangesNothing) {
    TAtom* sender = Make(Model, "Sender");
    // A text that a refused message must leave as it was.
    Sim->MessageText = "before";
    Sim->SendAtomMessage(sender, nullptr, 1, false, "hello");
    EXPECT_EQ(errors, std::vector<std::string>{GetLangText(3528)});
    EXPECT_EQ(Sim->MessageText, "before");
    EXPECT_EQ(Sim->MessageDepth, 0);
}

TEST_F(SimulatorTest, TheThousandthNestedMessageIsRefusedAndStopsTheRun) {
    TAtom* echo = Make(Model, "Echo");
    SetCode(echo, T::OnMessage, 1);
    int deliveries = 0;
    // Echo answers each message with another to itself before the first one has returned, so the
    // depth grows by one per delivery.
    OnMark(1, [&] {
        ++deliveries;
        Sim->SendAtomMessage(echo, echo, 0, true, "again");
    });
    // Set by hand, since no run command is given here; otherwise Running would be false at the end
    // whatever the limit did.
    Sim->Running = true;
    Sim->Time = 4;
    Sim->SendAtomMessage(nullptr, echo, 0, true, "start");
    // The fixture sets MessageNesting to 1000. The start message is at depth 1, the 999th delivery
    // tries to send at depth 1000, and that one is refused.
    EXPECT_EQ(deliveries, 999);
    EXPECT_EQ(errors, std::vector<std::string>{GetLangText(3026) + " 4 " + GetLangText(3027) + " Echo (" +
                                               GetLangText(3028) + std::to_string(echo->ID) +
                                               "), onMessage>" + GetLangText(3529)});
    EXPECT_FALSE(Sim->Running);
    // The run's target is pulled back to the current clock, 4, so a run loop around this code
    // would have nothing left to do.
    EXPECT_EQ(Sim->RunUntil, 4);
    EXPECT_EQ(Sim->MessageDepth, 0);
}

// --- The run loop -----------------------------------------------------------------------------

class RunLoopTest : public SimulatorTest {
protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        Worker = Make(Model, "Worker");
        SetCode(Worker, T::OnEvent, 1);
        // Setting another action for mark 1 replaces this one, so a test that does so must record
        // Fired itself if it checks it.
        OnMark(1, [this] { Fired.push_back(Sim->Time); });
        // The gap between 3 and 5 leaves room for targets and stop times at which no event is due.
        for (double time : {1.0, 2.0, 3.0, 5.0})
            Sim->EventList.AddEvent(Worker, 1, time, 0, nullptr);
        // False keeps the events just added, and since the clock is still at 0 their times do not
        // shift.
        Sim->Reset(false);
    }
    std::vector<double> Fired;
    TAtom* Worker = nullptr;
};

// The marker of a target is the newest event at its time: an event due exactly at the target runs
// with the next run.
TEST_F(RunLoopTest, ARunExecutesExactlyTheEventsDueBeforeItsTarget) {
    Sim->Run(FarDeadline(), 3);
    EXPECT_EQ(Fired, (std::vector<double>{1, 2}));
    EXPECT_EQ(Sim->Time, 3);
    EXPECT_TRUE(Sim->RunUntilReached);
    EXPECT_TRUE(Sim->Idle);
    // The event at 3 was left pending by the first run; this run executes it and then stops at 4,
    // ahead of the event at 5.
    Sim->Run(FarDeadline(), 4);
    EXPECT_EQ(Fired, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Sim->Time, 4);
    ASSERT_NE(Sim->EventList.First(), nullptr);
    EXPECT_EQ(Sim->EventList.First()->Time, 5);
}

TEST_F(RunLoopTest, AStepExecutesOneEvent) {
    // kSingleEvent stands in place of a deadline: the loop leaves after one event. The target is
    // not reached that way, so RunUntilReached stays false.
    Sim->Run(kSingleEvent, kNoStopTime);
    EXPECT_EQ(Fired, (std::vector<double>{1}));
    EXPECT_FALSE(Sim->RunUntilReached);
    // Command 5 is the same step asked for through the run service, and it leaves the model
    // stopped.
    Environment().Run().RunCommand(5);
    EXPECT_EQ(Fired, (std::vector<double>{1, 2}));
    EXPECT_FALSE(Sim->Running);
}

// Events of 2 ms each against a deadline 9 ms away: the clock is read after every one of them, so
// the run ends after the fifth event at the latest, however the sleeps stretch. (A first step
// compiles the trigger code, so that the run measures the events alone.)
TEST_F(RunLoopTest, SlowEventsAreCheckedAgainstTheDeadlineOneByOne) {
    // Together with 2, 3 and 5 this leaves 38 events after the first step, at least 76 ms of
    // sleeping, so only the deadline can end the run early.
    for (int time = 6; time <= 40; ++time)
        Sim->EventList.AddEvent(Worker, 1, time, 0, nullptr);
    Sim->Run(kSingleEvent, kNoStopTime);
    Fired.clear();
    OnMark(1, [this] {
        Fired.push_back(Sim->Time);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    Sim->Run(std::chrono::steady_clock::now() + std::chrono::milliseconds(9), 100);
    EXPECT_GE(Fired.size(), 1u);
    // sleep_for never returns early, so five events take at least 10 ms, past the 9 ms deadline. A
    // slow machine can only make the number smaller, which is why no exact count is expected.
    EXPECT_LE(Fired.size(), 5u);
}

TEST_F(RunLoopTest, TheClockStopsAtTheStopTime) {
    // The stop time is lower than the target of 100 and wins, so the event at 5 stays pending.
    Sim->SetStopTime(4);
    Sim->Run(FarDeadline(), 100);
    EXPECT_EQ(Fired, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(Sim->Time, 4);
}

TEST_F(RunLoopTest, StopFromEventCodeEndsTheLoopAfterThatEvent) {
    OnMark(1, [this] {
        Fired.push_back(Sim->Time);
        // The event that calls StopRun is completed; those at 3 and 5 are not started.
        if (Sim->Time == 2) Sim->StopRun();
    });
    Sim->Running = true;
    Sim->Run(FarDeadline(), 10);
    EXPECT_EQ(Fired, (std::vector<double>{1, 2}));
    EXPECT_FALSE(Sim->Running);
}

TEST_F(RunLoopTest, AnAbortEscapingAnEventStopsTheRunAndDropsThatEvent) {
    OnMark(1, [this] {
        Fired.push_back(Sim->Time);
        // The exception leaves the event's code altogether, so the loop itself must restore the
        // state that the trigger had set up.
        if (Sim->Time == 2) throw EDebugger(0);
    });
    Sim->Running = true;
    Sim->Run(FarDeadline(), 10);
    EXPECT_FALSE(Sim->Running);
    EXPECT_EQ(Sim->Time, 2);
    EXPECT_EQ(Sim->EventList.Executing(), nullptr);
    EXPECT_EQ(Sim->Handler.CurrentAtom, nullptr);
    Sim->Run(FarDeadline(), 10);
    // The second run continues with 3. The event at 2 was removed when it failed and is not tried
    // again.
    EXPECT_EQ(Fired, (std::vector<double>{1, 2, 3, 5}));
}

TEST_F(RunLoopTest, RemovingTheMarkerOrTheModelAtomLeavesTheLoopSound) {
    // The target marker is an event of the model atom, so this call takes it out of the list while
    // the loop is counting on it.
    OnMark(1, [this] { Sim->EventList.RemoveEventsOfAtom(Model, 0); });
    Sim->Run(FarDeadline(), 2.5);
    EXPECT_EQ(Sim->Time, 5); // the marker had gone: the run went on to the last event
    EXPECT_TRUE(Sim->RunUntilReached);
    EXPECT_TRUE(Sim->DestroyAtom(Model, false));
    // The handler drops its pointer with the atom. The next run therefore has no model atom and
    // must still carry the clock to 8.
    EXPECT_EQ(Sim->Handler.ModelAtom, nullptr);
    Sim->Run(FarDeadline(), 8);
    EXPECT_EQ(Sim->Time, 8);
}

TEST_F(RunLoopTest, AResetKeepingEventsShiftsThemToTheNewClock) {
    Sim->Run(FarDeadline(), 4);
    Sim->Reset(false);
    EXPECT_EQ(Sim->Time, 0);
    ASSERT_NE(Sim->EventList.First(), nullptr);
    EXPECT_EQ(Sim->EventList.First()->Time, 1); // pending at 5 with the clock at 4
    // True discards the pending events instead of shifting them.
    Sim->Reset(true);
    EXPECT_TRUE(Sim->EventList.Empty());
}

TEST_F(SimulatorTest, ResetRunsOnResetOfContentsFirstAndKeepsStatus) {
    TAtom* box = Make(Model, "Box");
    TAtom* inside = Make(box, "Inside");
    SetCode(box, T::OnReset, 1);
    SetCode(inside, T::OnReset, 2);
    Sim->EnableStatusMonitor(box, true);
    Sim->SetStatus(box, 7);
    // With speed 1 along X and the clock at 10, the reset has to carry the motion up to that time
    // before it sets the clock back, giving X = 10.
    box->Speed = {1, 0, 0};
    box->Moving = true;
    Sim->Time = 10;
    Sim->Reset(true);
    // Inside resets before Box, so a container's reset code finds its contents already reset.
    const std::vector<TFiring> expected = {{"Inside", Slot(T::OnReset), "-", 2},
                                           {"Box", Slot(T::OnReset), "-", 1}};
    EXPECT_EQ(Firings, expected);
    EXPECT_FALSE(box->Rare().StatusMonitor.Enabled);
    // The reset switches the monitor off but leaves the status value itself alone.
    EXPECT_EQ(box->Status, 7);
    EXPECT_EQ(box->Location.X, 10); // the motion went on up to the old clock
    EXPECT_EQ(box->Stamp, 0);
}

// A small reference model with ties: every OnEvent schedules two more events at the same later time,
// one with the same priority and one with a higher one, up to time 3. The order of (time, code, atom)
// is fixed by the ordering rule: the larger priority first, then the newest first.
TEST_F(SimulatorTest, TiesInEventOrderGiveTheStoredSequence) {
    TAtom* a = Make(Model, "A");
    TAtom* b = Make(Model, "B");
    for (TAtom* atom : {a, b})
        SetCode(atom, T::OnEvent, 1);
    std::string fingerprint;
    OnMark(1, [&] {
        const TEventRec* event = Sim->EventList.Executing();
        // An entry such as 1/2/B is time, event code and atom name; the trailing blank also
        // separates the entries.
        fingerprint += FormatShortest(Sim->Time) + "/" + std::to_string(event->EventCode) + "/" +
                       Sim->Handler.CurrentAtom->Name + " ";
        // Ends the growth: 2 events at time 1, 4 at time 2 and 8 at time 3 make 14 entries.
        if (Sim->Time >= 3) return;
        TAtom* other = Sim->Handler.CurrentAtom == a ? b : a;
        // At time 1, B runs first as the newest and adds A/20 and B/3; A then adds B/10 and A/2.
        // At time 2 the higher priority gives A/2, B/3, newest first, followed by B/10, A/20.
        // Changing the order of these two calls would not alter this, as their priorities differ,
        // but changing the priorities would.
        Sim->EventList.AddEvent(other, event->EventCode * 10, Sim->Time + 1, 0, nullptr);
        Sim->EventList.AddEvent(Sim->Handler.CurrentAtom, event->EventCode + 1, Sim->Time + 1, 1, nullptr);
    });
    Sim->EventList.AddEvent(a, 1, 1, 0, nullptr);
    Sim->EventList.AddEvent(b, 2, 1, 0, nullptr);
    Sim->Run(FarDeadline(), 4);
    EXPECT_EQ(fingerprint, "1/2/B 1/1/A 2/2/A 2/3/B 2/10/B 2/20/A 3/21/A 3/11/B 3/4/B 3/3/A 3/200/B "
                           "3/100/A 3/30/A 3/20/B ");
}

TEST_F(SimulatorTest, AnImmediateEventShowsItsCodeAndRestoresTheExecutingEvent) {
    TAtom* camera = Make(Model, "Camera");
    SetCode(camera, T::OnEvent, 1);
    std::int32_t code = 0;
    OnMark(1, [&] { code = Sim->EventList.Executing()->EventCode; });
    // The event with code 77 exists only for this call: the trigger sees it as the executing one,
    // and afterwards the former value, here null, is back.
    Views().RunAtomChangeTrigger(camera, camera, Slot(T::OnEvent), 77);
    EXPECT_EQ(code, 77);
    EXPECT_EQ(Sim->EventList.Executing(), nullptr);
}

// --- Status monitor and history ---------------------------------------------------------------

TEST_F(SimulatorTest, TheStatusMonitorAddsTheTimeOfEachStatus) {
    TAtom* machine = Make(Model, "Machine");
    Sim->EnableStatusMonitor(machine, true);
    Sim->Time = 4;
    Sim->SetStatus(machine, 2);
    Sim->Time = 10;
    EXPECT_EQ(Sim->GetStatusTime(machine, 0), 4);
    // Status 0 lasted from 0 to 4. Status 2 began at 4 and still holds at 10, so the 6 includes
    // time of a status that has not ended.
    EXPECT_EQ(Sim->GetStatusTime(machine, 2), 6);
    // Given -1 as the status, the call sets the time of status 0, from 4 to 1.
    Sim->SetStatusTime(machine, -1, 1);
    EXPECT_EQ(Sim->GetStatusTime(machine, 0), 1);
    Sim->EnableStatusMonitor(machine, false);
    Sim->SetStatusTime(machine, 0, 50);
    // With the monitor off a set time is ignored and a query gives 0, even for a status that had a
    // time before.
    EXPECT_EQ(Sim->GetStatusTime(machine, 0), 0);
}

TEST_F(SimulatorTest, AModelRunWritesEntriesExitsAndStatusChangesToTheHistoryFile) {
    TAtom* from = Make(Model, "From");
    TAtom* to = Make(Model, "To");
    from->RecordHistory = true;
    Sim->Reset(true);
    // Command 7 turns recording on. It comes after the reset and before Atom is made, so that
    // Atom's entry into From is the first record.
    Environment().Run().RunCommand(7);
    ASSERT_TRUE(Sim->History.Recording());
    TAtom* atom = Make(from, "Atom");
    atom->RecordHistory = true;
    SetCode(atom, T::OnEvent, 1);
    OnMark(1, [&] {
        Sim->MoveAtom(atom, from, to); // To does not record its entries
        Sim->SetStatus(atom, 9);
    });
    Sim->EventList.AddEvent(atom, 0, 2, 0, nullptr);
    Sim->Run(FarDeadline(), 5);
    EXPECT_EQ(Sim->Time, 5);
    // The last field follows From's content, 1 after the entry and 0 after the exit. There is no
    // record of the entry into To, which does not record, and the status change comes from Atom's
    // own setting.
    const std::vector<THistoryRec> expected = {
        {from->ID, atom->ID, kHistoryContentRecord, 0, 0, kHistoryEntry, 1},
        {from->ID, atom->ID, kHistoryContentRecord, 2, 2, kHistoryExit, 0},
        {atom->ID, 0, kHistoryStatusRecord, 2, 0, 9, 0}};
    EXPECT_EQ(HistoryRecords(WorkFolder), expected);

    // Command 8 turns recording off, so the status change that follows adds nothing to the three
    // records.
    Environment().Run().RunCommand(8);
    Sim->SetStatus(atom, 3);
    EXPECT_EQ(HistoryRecords(WorkFolder).size(), 3u) << "recording is off";
    Environment().Run().RunCommand(7);
    Sim->Reset(true);
    EXPECT_TRUE(HistoryRecords(WorkFolder).empty()) << "every reset starts an empty history";
    Sim->SetStatus(atom, 4);
    EXPECT_EQ(HistoryRecords(WorkFolder).size(), 1u) << "recording goes on after the reset";
    EXPECT_TRUE(errors.empty());
}

TEST_F(SimulatorTest, AHistoryFileThatCannotBeOpenedIsReportedAndTheModelStillRuns) {
    // The fixture only removes the work folder and sets its path, so it has to be made before a
    // file can be put in it.
    std::filesystem::create_directories(WorkFolder);
    // A plain file is used as if it were a folder. Opening a path below it fails for any user,
    // whereas a write-protected folder would not stop a privileged one.
    std::ofstream(WorkFolder / "plain") << "x";
    const std::string unwritable = (WorkFolder / "plain" / "sub").string() + "/";
    gPreferences.WorkDirectory = unwritable;
    TAtom* box = Make(Model, "Box");
    box->RecordHistory = true;
    SetCode(box, T::OnEvent, 1);
    // Box records history, so each of these moves would write an entry; with no open file it must
    // pass quietly.
    OnMark(1, [&] { Sim->MoveAtom(Make(Model, "Part"), Model, box); });
    Sim->Time = 6;
    Sim->Reset(true);
    // TakeErrors also empties the list, so the later checks for no errors cover only what came
    // after this one.
    EXPECT_EQ(TakeErrors(),
              std::vector<std::string>{"Could not open file '" + unwritable + "kq.his' for writing."});
    EXPECT_EQ(Sim->Time, 0);
    // The record button says why in an information box (without a display: a message line).
    std::vector<std::string> messages;
    // Keeps errors going to the fixture's list and gathers the other lines apart. The former sink
    // is kept to be put back, as this one refers to local variables that end with the test.
    const TraceSink errorSink = SetTraceSink([&](const std::string& text, bool isError) {
        (isError ? errors : messages).push_back(text);
    });
    // With no history file open, recording cannot start; the refusal comes as a message and not as
    // an error.
    Environment().Run().RunCommand(7);
    SetTraceSink(errorSink);
    EXPECT_FALSE(Sim->History.Recording());
    EXPECT_TRUE(TakeErrors().empty());
    EXPECT_EQ(messages, std::vector<std::string>{GetLangText(4108) + "\r\n" + GetLangText(4109) + "\r\n" +
                                                 GetLangText(4110)});
    Sim->EventList.AddEvent(box, 0, 1, 0, nullptr);
    Sim->Run(FarDeadline(), 2);
    EXPECT_EQ(Sim->Time, 2);
    EXPECT_EQ(box->Content, 1);
    EXPECT_TRUE(TakeErrors().empty());

    // A valid path alone changes nothing yet: the reset opens the file, and only then can command
    // 7 succeed.
    gPreferences.WorkDirectory = WorkFolder.string() + "/";
    Sim->Reset(true);
    Environment().Run().RunCommand(7);
    EXPECT_TRUE(Sim->History.Recording()) << "the next reset opens the history file again";
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(SimulatorTest, RunCommandsSwitchTheRunningFlagAndReset) {
    RunControl& run = Environment().Run();
    run.RunCommand(2);
    EXPECT_TRUE(Sim->Running);
    run.RunCommand(3);
    EXPECT_FALSE(Sim->Running);
    // Command 6 sets the running flag just as command 2 does.
    run.RunCommand(6);
    EXPECT_TRUE(Sim->Running);
    Sim->Time = 9;
    Sim->EventList.AddEvent(Model, 1, 12, 0, nullptr);
    // Command 4 stops the model and resets it with its events kept: the one due at 12 with the
    // clock at 9 is now due at 3.
    run.RunCommand(4);
    EXPECT_FALSE(Sim->Running);
    EXPECT_EQ(Sim->EventList.First()->Time, 3);
    // Command 1 resets as well, but clears the event list.
    run.RunCommand(1);
    EXPECT_TRUE(Sim->EventList.Empty());
}

} // namespace
} // namespace kq

namespace kq {
namespace {

// Checks that walks over the atom tree do not use the call stack for depth. A walk that called
// itself once per level would overflow on the chain built here, so this test also guards changes
// to copying, searching, resetting and destroying.
class DeepTreeTest : public SimulatorTest {
protected:
    // Deeper than a walk by recursion could go under the sanitizers.
    static constexpr int kDepth = 200000;

    // Atoms nested Depth deep under Model; the deepest one.
    TAtom* MakeDeepTree() {
        TAtom* atom = Model;
        for (int i = 0; i < kDepth; ++i)
            atom = Make(atom, "Level");
        return atom;
    }
    // Counts the levels below an atom by following first children only, which is the full depth
    // just for a chain without branches such as the one made above.
    static int DepthBelow(const TAtom* atom) {
        int depth = 0;
        for (; atom->FirstChild != nullptr; atom = atom->FirstChild) ++depth;
        return depth;
    }
};

TEST_F(SimulatorTest, ATriggerThatFiresItselfIsEndedByTheNestingLimit) {
    InitFunctionTable(interpreter);
    TAtom* self = Make(Model, "Self");
    interpreter.CompileExpression("ExecOnUser(c)", self, self->EditTrigger(TAtomTrigger::OnUser));
    // The code fires OnUser on the current atom, so Self has to be current for the first call to
    // enter the loop.
    Sim->Handler.CurrentAtom = self;
    std::string text;
    interpreter.ExecuteCommand("ExecOnUser(c)", text);
    // This local hides the fixture's list of the same name; the checks below read the copy taken
    // here.
    const std::vector<std::string> errors = TakeErrors();
    ASSERT_FALSE(errors.empty());
    // The limit's text is searched for within the line because the report may carry a prefix with
    // time, atom and trigger.
    EXPECT_NE(errors.back().find(GetLangText(3781)), std::string::npos) << errors.back();
    // All levels have been unwound. A depth left above 0 would make later code reach the limit too
    // soon.
    EXPECT_EQ(interpreter.NestingDepth, 0);
    EXPECT_EQ(interpreter.ExecuteCommand("1+2", text), 3) << "the interpreter goes on";
}

TEST_F(DeepTreeTest, ResetReachesEveryLevelOfATreeDeeperThanTheStack) {
    TAtom* deepest = MakeDeepTree();
    // Values at both ends of the chain, so that a walk stopping part of the way down is noticed.
    deepest->InputCount = 5;
    Model->FirstChild->InputCount = 7;
    Sim->Reset(true);
    EXPECT_EQ(deepest->InputCount, 0);
    EXPECT_EQ(Model->FirstChild->InputCount, 0);
}

TEST_F(DeepTreeTest, CopyTakesEveryLevelOfATreeDeeperThanTheStack) {
    MakeDeepTree();
    TAtom* copy = Sim->CreateAtom(Model->FirstChild, Model, "Copy", false, {}, true, nullptr, false);
    ASSERT_NE(copy, nullptr);
    // The copied chain has kDepth atoms counting Copy itself, which leaves kDepth - 1 below it.
    EXPECT_EQ(DepthBelow(copy), kDepth - 1);
}

TEST_F(DeepTreeTest, FindByNameReachesEveryLevelOfATreeDeeperThanTheStack) {
    TAtom* deepest = MakeDeepTree();
    deepest->Name = "Deepest";
    // The name is stored with a capital and sought without one, so the search ignores case.
    EXPECT_EQ(FindAtomByName(Model, "deepest"), deepest);
    EXPECT_EQ(FindAtomByID(Model, deepest->ID), deepest);
}

TEST_F(DeepTreeTest, DestroyRemovesEveryLevelOfATreeDeeperThanTheStack) {
    MakeDeepTree();
    EXPECT_TRUE(Sim->DestroyAtom(Model->FirstChild, false));
    EXPECT_EQ(Model->FirstChild, nullptr);
    EXPECT_EQ(Model->Content, 0);
}

TEST_F(DeepTreeTest, ADestructionTriggerCannotDestroyAnAtomBeingDestroyedAgain) {
    TAtom* top = Make(Model, "Top");
    TAtom* middle = Make(top, "Middle");
    TAtom* bottom = Make(middle, "Bottom");
    SetCode(bottom, TAtomTrigger::OnDestruction, 1);
    // Bottom's code runs while Middle is waiting for its contents to go. Middle already counts as
    // under destruction, so the nested request must be refused, or it would be destroyed twice.
    OnMark(1, [&] { EXPECT_FALSE(Sim->DestroyAtom(middle, false)); });
    // True keeps Top and removes only what is inside it.
    EXPECT_TRUE(Sim->DestroyAtom(top, true));
    EXPECT_TRUE(top->Alive);
    EXPECT_EQ(top->Content, 0);
}

// An atom without content is left at once by the walk, yet it is under destruction as one with
// content would be: its own destruction trigger cannot destroy it again, nor its container.
TEST_F(DeepTreeTest, AnAtomWithoutContentCannotBeDestroyedAgainByItsOwnTrigger) {
    TAtom* box = Make(Model, "Box");
    TAtom* leaf = Make(box, "Leaf");
    SetCode(leaf, TAtomTrigger::OnDestruction, 1);
    int runs = 0;
    OnMark(1, [&] {
        // Counts the firings, as the two refusals below would prove nothing if the code had never
        // run.
        ++runs;
        EXPECT_FALSE(Sim->DestroyAtom(leaf, false));
        EXPECT_FALSE(Sim->DestroyAtom(box, false));
    });
    EXPECT_TRUE(Sim->DestroyAtom(box, false));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(Model->Content, 0);
}

TEST_F(DeepTreeTest, DestroyingALayerReachesEveryLevel) {
    TAtom* deepest = MakeDeepTree();
    TAtom* marked = Make(deepest, "Marked");
    // Only the lowest atom has the layer, so the search must go down through all the levels that
    // lack it.
    marked->Layer = 3;
    Sim->DestroyAtomsOfLayer(3);
    EXPECT_EQ(deepest->Content, 0);
}

TEST_F(DeepTreeTest, TheHandlerDisposesATreeDeeperThanTheStack) {
    MakeDeepTree();
    TAtom* top = Model->FirstChild;
    // The tree is taken out of Model by hand before it is disposed of, so that Model keeps no link
    // to freed atoms. This goes to the handler directly and not through DestroyAtom.
    UnlinkChild(*Model, *top);
    top->Parent = nullptr;
    Sim->Handler.DisposeTree(top);
    EXPECT_EQ(Model->Content, 0);
}

} // namespace
} // namespace kq

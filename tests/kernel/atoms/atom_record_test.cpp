/*
 * Checks the atom record and the helpers around it, from the start values of a new record to
 * handles, weak links, event bindings and destroy callbacks. Atoms come from NewAtomRecord as bare
 * pointers and go back through a TAtomHandler's DisposeAtom, which makes handles stale, frees
 * binding data and runs the callbacks. Several tests therefore dispose an atom midway and then
 * look at what is left of its handle, its links or a counter.
 */
#include "kernel/atoms/atom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/kernel/atoms/atom_test_fixture.h"
#include "kernel/atoms/atom_bindings.h"

namespace kq::testing {
namespace {

TEST(AtomRecordTest, NewRecordHoldsTheTemplateValues) {
    TAtomHandler handler;
    TAtom* atom = NewAtomRecord();
    EXPECT_TRUE(atom->Alive);
    EXPECT_TRUE(atom->InputsOpen);
    EXPECT_TRUE(atom->OutputsOpen);
    EXPECT_TRUE(atom->RouteUnvisited);
    EXPECT_EQ(atom->Size, (Vector3d{1, 1, 1}));
    EXPECT_EQ(atom->Location, Vector3d{});
    EXPECT_EQ(atom->Icon, 1);
    EXPECT_EQ(atom->Layer, 1);
    // 1226 is 1024 + 128 + 64 + 8 + 2, one bit for each of the five flags below. The number pins
    // the bit values, the names tie them to the flags.
    EXPECT_EQ(atom->DrawFlags, 1226u);
    EXPECT_EQ(atom->DrawFlags,
              kDraw2DOutline | kDraw3DOutline | kDrawIconContour | kDrawFillOutline | kDrawContents);
    EXPECT_EQ(atom->ChannelRecords(), 0);
    EXPECT_EQ(atom->InputChannels + atom->OutputChannels, 0);
    EXPECT_EQ(atom->AttributeCount(), 0);
    EXPECT_EQ(atom->Table, nullptr);
    EXPECT_TRUE(atom->Materials.empty());
    EXPECT_EQ(atom->ID, 0);
    EXPECT_EQ(atom->Content, 0);
    EXPECT_FALSE(atom->Moving);
    EXPECT_FALSE(atom->HasEvents);
    for (int slot = 1; slot <= kTriggerCount; ++slot)
        EXPECT_EQ(atom->Trigger(slot).Code, nullptr);
    handler.DisposeAtom(atom);
}

// Slots count from 1, so slot 1 reads expected[0] and slot 15 the last entry; 0 and 16 lie just
// outside and give an empty text. The enumerator OnICReady stands for slot 11.
TEST(AtomRecordTest, TriggerNamesInSlotOrder) {
    const char* expected[] = {"onEvent",    "onEntry",       "onEntered", "onExit",    "onExited",
                              "onCreation", "onDestruction", "onReset",   "onUser",    "onOcReady",
                              "onIcReady",  "on2DDraw",      "on3DDraw",  "onMessage", "onInit"};
    for (int slot = 1; slot <= kTriggerCount; ++slot)
        EXPECT_EQ(TriggerName(slot), expected[slot - 1]) << slot;
    EXPECT_EQ(TriggerName(static_cast<int>(TAtomTrigger::OnICReady)), "onIcReady");
    EXPECT_EQ(TriggerName(0), "");
    EXPECT_EQ(TriggerName(16), "");
}

TEST(AtomRecordTest, InitAttributeAndInitChannelRecordGiveFreshRecords) {
    TAttribute attribute;
    // The fields start away from their fresh values, so one that InitAttribute passes over shows
    // up below.
    attribute.Value = 3;
    attribute.Name = "x";
    attribute.Expr.Text = "1+1";
    attribute.Expr.Code = new TScriptNode;
    attribute.Shared = attribute.Inherited = true;
    attribute.IsNumber = false;
    InitAttribute(attribute); // frees the code (checked by the sanitizer)
    EXPECT_EQ(attribute.Value, 0);
    EXPECT_EQ(attribute.Name, "");
    EXPECT_EQ(attribute.Expr.Text, "");
    EXPECT_EQ(attribute.Expr.Code, nullptr);
    EXPECT_FALSE(attribute.Shared);
    EXPECT_FALSE(attribute.Inherited);
    EXPECT_TRUE(attribute.IsNumber);

    TAtom peer;
    // Filled by position, so the values follow the order of the members. None of them equals its
    // fresh value.
    qchan channel{&peer, &peer, 4, 2, 3, false, false, true, "in", "out", 5, 6};
    InitChannelRecord(channel);
    EXPECT_EQ(channel.InAtom, nullptr);
    EXPECT_EQ(channel.OutAtom, nullptr);
    EXPECT_EQ(channel.OutWaiting, 0);
    EXPECT_EQ(channel.InPeer + channel.OutPeer, 0);
    EXPECT_TRUE(channel.InOpen);
    EXPECT_TRUE(channel.OutOpen);
    EXPECT_FALSE(channel.Listening);
    EXPECT_EQ(channel.InName + channel.OutName, "");
    EXPECT_EQ(channel.InStyle + channel.OutStyle, 0);
}

TEST(AtomHandleTest, HandleNamesTheLiveAtomAndSurvivesAScriptNumber) {
    TAtomHandler handler;
    TAtom* atom = NewAtomRecord();
    const std::uint32_t handle = AtomHandle(atom);
    // 0 is kept for no atom. Staying below 2^31 keeps a handle exact in a double, whose 53-bit
    // mantissa holds such whole numbers without rounding.
    EXPECT_GT(handle, 0u);
    EXPECT_LT(handle, 1u << 31);
    EXPECT_EQ(AtomFromHandle(handle), atom);
    EXPECT_EQ(AtomFromHandle(static_cast<long double>(handle)), atom);
    EXPECT_EQ(AtomFromHandle(static_cast<long double>(static_cast<double>(handle))), atom);
    EXPECT_EQ(AtomHandle(nullptr), 0u);
    EXPECT_EQ(AtomFromHandle(0u), nullptr);
    handler.DisposeAtom(atom);
}

TEST(AtomHandleTest, StaleAndMadeUpNumbersNameNoAtom) {
    TAtomHandler handler;
    TAtom* first = NewAtomRecord();
    const std::uint32_t stale = AtomHandle(first);
    handler.DisposeAtom(first);
    EXPECT_EQ(AtomFromHandle(stale), nullptr);

    // Fill the free slots, so that the stale number's slot is taken again.
    std::vector<TAtom*> atoms;
    for (int i = 0; i < 64; ++i)
        atoms.push_back(NewAtomRecord());
    EXPECT_EQ(AtomFromHandle(stale), nullptr) << "a reused slot has a new generation";
    for (TAtom* atom : atoms) {
        EXPECT_NE(AtomHandle(atom), stale);
        EXPECT_EQ(AtomFromHandle(AtomHandle(atom)), atom);
    }

    // A plain cast would cut live + 0.5 down to live and name a real atom, so fractions have to be
    // refused before converting. 2147483648 is 2^31, the first number past the handle range, and
    // -0.0 compares equal to 0, the number for no atom.
    const std::uint32_t live = AtomHandle(atoms.front());
    const long double madeUp[] = {-1.0L,
                                  0.5L,
                                  live + 0.5L,
                                  2147483648.0L,
                                  1e300L,
                                  -0.0L,
                                  std::numeric_limits<long double>::quiet_NaN(),
                                  std::numeric_limits<long double>::infinity()};
    for (long double value : madeUp)
        EXPECT_EQ(AtomFromHandle(value), nullptr) << static_cast<double>(value);
    EXPECT_EQ(AtomFromHandle((1u << 31) - 1), nullptr) << "beyond every slot handed out";
    for (TAtom* atom : atoms)
        handler.DisposeAtom(atom);
}

TEST(AtomHandleTest, WeakLinksAndIdPairsReadNothingOnceTheAtomIsGone) {
    TAtomHandler handler;
    TAtom* atom = NewAtomRecord();
    atom->ID = 7;
    TAtom* keeper = NewAtomRecord();
    keeper->KeptAtom = atom;
    TAtomIDRef ref;
    MakeAtomRef(atom, ref);
    EXPECT_EQ(ref.ID, 7);
    EXPECT_EQ(ResolveAtomRef(ref), atom);
    // With ID 8 the atom no longer matches the 7 stored in the pair. Putting 7 back makes sure
    // that the disposal below, and not a changed number, is what ends the pair.
    atom->ID = 8;
    EXPECT_EQ(ResolveAtomRef(ref), nullptr) << "renumbered since the pair was made";
    atom->ID = 7;

    handler.DisposeAtom(atom);
    EXPECT_EQ(keeper->KeptAtom.Get(), nullptr);
    EXPECT_TRUE(keeper->KeptAtom.Expired());
    EXPECT_EQ(ResolveAtomRef(ref), nullptr);
    EXPECT_FALSE(TAtomRef().Expired()) << "a link that never named an atom has not expired";

    MakeAtomRef(nullptr, ref);
    EXPECT_EQ(ref.ID, 0);
    EXPECT_EQ(ResolveAtomRef(ref), nullptr);
    handler.DisposeAtom(keeper);
}

// Binding data that counts its own destruction. The counter is held by reference and has to
// outlive the atom that owns the data.
struct TCountedData : TBindingData {
    explicit TCountedData(int& freed) : Freed(freed) {}
    ~TCountedData() override { ++Freed; }
    int& Freed;
};

TEST(AtomBindingTest, BindUnbindAndFind) {
    TAtomHandler handler;
    TAtom* atom = NewAtomRecord();
    int freed = 0;
    // The result is the index of the slot, counted from 0. Binding the same kind again without
    // duplicates gives back slot 0 and leaves event code 10 in place.
    EXPECT_EQ(BindAtomEvent(*atom, 1, 10, std::make_unique<TCountedData>(freed), false), 0);
    EXPECT_EQ(BindAtomEvent(*atom, 1, 20, nullptr, false), 0) << "the same kind again without duplicates";
    EXPECT_EQ(FindEventBinding(*atom, 1)->EventCode, 10);
    EXPECT_EQ(BindAtomEvent(*atom, 1, 30, nullptr, true), 1);
    EXPECT_EQ(BindAtomEvent(*atom, 2, 40, std::make_unique<TCountedData>(freed), false), 2);
    EXPECT_EQ(FindEventBinding(*atom, 3), nullptr);

    // Unbinding frees the data and sets the kind to 0 but leaves the slot in the list, so later
    // bindings keep their indexes.
    UnbindAtomEvent(*atom, 1);
    EXPECT_EQ(atom->Rare().EventBindings[0].Kind, 0);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(FindEventBinding(*atom, 1)->EventCode, 30) << "the second binding of the kind is found now";

    // The slots now hold the kinds 0, -1 and 2. Kind 4 takes slot 1; kind 5 then finds no negative
    // slot left and is added as slot 3.
    atom->EditRare().EventBindings[1].Kind = -1;
    EXPECT_EQ(BindAtomEvent(*atom, 4, 50, nullptr, false), 1) << "a slot with a negative kind is reused";
    EXPECT_EQ(BindAtomEvent(*atom, 5, 60, nullptr, false), 3) << "a slot of kind 0 is not";

    handler.DisposeAtom(atom);
    EXPECT_EQ(freed, 2) << "disposal frees the data of the remaining bindings";
}

TEST_F(AtomTreeFixture, FindEventBindingInTreeSearchesContentThenFollowingSiblings) {
    BindAtomEvent(*A2, 3, 1, nullptr, false);
    BindAtomEvent(*C1, 3, 2, nullptr, false);
    BindAtomEvent(*C1, 4, 3, nullptr, false);
    // The atom goes in as the start of the walk and comes out as the owner of the binding found; a
    // search without a match leaves it alone.
    TAtom* atom = A;
    EXPECT_EQ(FindEventBindingInTree(3, atom)->EventCode, 1);
    EXPECT_EQ(atom, A2);
    atom = B;
    EXPECT_EQ(FindEventBindingInTree(3, atom)->EventCode, 2) << "B's following sibling C and its content";
    EXPECT_EQ(atom, C1);
    atom = A1;
    EXPECT_EQ(FindEventBindingInTree(4, atom), nullptr) << "the walk does not climb above A1";
    EXPECT_EQ(atom, A1);
}

void CountCall(void* object, TAtom&) {
    ++*static_cast<int*>(object);
}
void OtherCall(void*, TAtom&) {}

TEST(AtomBindingTest, DestroyCallbacksUseTheFirstFreeSlot) {
    TAtomHandler handler;
    TAtom* atom = NewAtomRecord();
    int calls = 0;
    AddDestroyCallback(*atom, {CountCall, &calls});
    AddDestroyCallback(*atom, {OtherCall, nullptr});
    // Removal matches on Code alone: the object here is nullptr while the entry holds &calls. The
    // entry is blanked in place, which is why the next add leaves the list at two entries.
    RemoveDestroyCallback(*atom, {CountCall, nullptr});
    EXPECT_EQ(atom->Rare().DestroyCallbacks[0].Code, nullptr);
    AddDestroyCallback(*atom, {CountCall, &calls});
    EXPECT_EQ(atom->Rare().DestroyCallbacks.size(), 2u);
    EXPECT_EQ(atom->Rare().DestroyCallbacks[0].Code, CountCall);
    handler.DisposeAtom(atom);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace kq::testing

/*
 * Exercises two ways of copying atoms. The simulator's clipboard tree keeps one copied sub-tree
 * under ClipRoot and pastes it without channel links. TAtomsClipboard takes a list of selected
 * atoms and, on pasting, restores the containers, classes and links that lie within the selection.
 * The tests build atoms under Model, copy, paste into a target, and then check both the pasted
 * atoms and the ones copied from, which must keep their links and use counts.
 */
#include "kernel/simulation/atom_clipboard.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

#include "kernel/atoms/atom_channels.h"
#include "tests/kernel/simulation/simulator_fixture.h"

namespace kq {
namespace {

class AtomClipboardTest : public SimulatorTest {
protected:
    void SetUp() override {
        SimulatorTest::SetUp();
        // The clipboard is built on the simulator, so the base SetUp has to create that first.
        Board = std::make_unique<TAtomsClipboard>(*Sim);
    }
    // The clipboard goes before the simulator.
    void TearDown() override {
        Board.reset();
        SimulatorTest::TearDown();
    }
    std::unique_ptr<TAtomsClipboard> Board;
};

// --- Clipboard tree ---

TEST_F(AtomClipboardTest, CopyPasteAndCutThroughTheClipboardTree) {
    TAtom* box = Make(Model, "Box");
    Make(box, "Inner");
    TAtom* copy = Sim->CopyToClipboard(box);
    ASSERT_NE(copy, nullptr);
    // Content counts direct children: Box brings Inner along, yet ClipRoot holds 1 and the copy of
    // Box holds 1.
    EXPECT_EQ(Sim->Handler.ClipRoot->Content, 1);
    EXPECT_EQ(copy->Content, 1);

    // A second copy replaces the first.
    TAtom* other = Make(Model, "Other");
    Sim->CopyToClipboard(other);
    ASSERT_EQ(Sim->Handler.ClipRoot->Content, 1);
    EXPECT_EQ(Sim->Handler.ClipRoot->FirstChild->Name, "Other");

    Sim->CopyToClipboard(box);
    TAtom* pasted = Sim->PasteFromClipboard(other);
    ASSERT_NE(pasted, nullptr);
    EXPECT_EQ(pasted->Parent, other);
    EXPECT_EQ(pasted->Name, "Box");
    EXPECT_EQ(pasted->Content, 1);

    // Cut gives the previous neighbour and leaves the atom in the clipboard.
    TAtom* last = Make(Model, "Last");
    // The atoms in Model are Box, Other and Last, so the neighbour before Last is Other. The
    // pasted Box lies inside Other and does not count.
    EXPECT_EQ(Sim->CutAtom(last, true), other);
    EXPECT_EQ(Sim->Handler.ClipRoot->FirstChild->Name, "Last");
}

// A chain of atoms, each inside the one before, deeper than a copy by recursion could go.
TEST_F(AtomClipboardTest, TheClipboardTakesATreeDeeperThanTheCallStack) {
    constexpr int kLevels = 200000;
    TAtom* top = Make(Model, "Top");
    TAtom* deepest = top;
    for (int i = 0; i < kLevels; ++i)
        deepest = Make(deepest, "Level");
    TAtom* copy = Sim->CopyToClipboard(top);
    ASSERT_NE(copy, nullptr);
    int depth = 0;
    // Walks down by the first child and counts the steps. Top itself is not counted, so the depth
    // equals the number of levels added below it.
    for (; copy->FirstChild != nullptr; copy = copy->FirstChild) ++depth;
    EXPECT_EQ(depth, kLevels);
}

// The copy and the paste are plain atom copies with their channels: no link comes along, neither
// inside the copied sub-tree nor leaving it, and the atoms copied from keep theirs.
TEST_F(AtomClipboardTest, TheClipboardTreeCopiesAtomsWithoutTheirLinks) {
    TAtom* line = Make(Model, "Line");
    TAtom* a = Make(line, "A");
    TAtom* b = Make(line, "B");
    TAtom* outside = Make(Model, "Outside");
    for (TAtom* atom : {a, b, outside})
        SetChannelCount(*atom, 2, 2);
    // Output 1 of A feeds input 2 of B, the next link leaves A by channel 0, and the third leads
    // from B out of the copied sub-tree, so each kind of link is covered.
    ConnectChannels(a, 1, b, 2);
    ConnectChannels(a, 0, b, 1);
    ConnectChannels(b, 1, outside, 1);
    Sim->CopyToClipboard(line);
    TAtom* target = Make(Model, "Target");
    TAtom* pasted = Sim->PasteFromClipboard(target);
    ASSERT_NE(pasted, nullptr);
    ASSERT_EQ(pasted->Content, 2);
    TAtom* pastedA = pasted->FirstChild;
    TAtom* pastedB = pasted->LastChild;
    // The channels themselves are copied, 2 outputs as on A, while their ends stay unconnected.
    EXPECT_EQ(pastedA->OutputChannels, 2);
    EXPECT_EQ(OutputAtom(pastedA, 1), nullptr);
    EXPECT_EQ(InputAtom(pastedB, 2), nullptr);
    EXPECT_EQ(InputAtom(pastedB, 1), nullptr);
    EXPECT_EQ(pastedA->ZeroChannelLinks, 0);
    EXPECT_EQ(OutputAtom(pastedB, 1), nullptr);
    EXPECT_EQ(OutputAtom(a, 1), b);
    EXPECT_EQ(InputAtom(outside, 1), b);
}

TEST_F(AtomClipboardTest, PasteFromAnEmptyClipboardGivesNil) {
    EXPECT_EQ(Sim->PasteFromClipboard(Model), nullptr);
}

TEST_F(AtomClipboardTest, CutKeepsAClassOfOtherAtoms) {
    TAtom* type = Make(Model, "Type");
    Sim->CreateAtom(type, Model, "Instance", false, {}, false, nullptr, false);
    // Instance has Type as its class, so the cut is refused. The atom itself comes back instead of
    // a neighbour, which is how a caller can tell.
    EXPECT_EQ(Sim->CutAtom(type, false), type);
    EXPECT_TRUE(type->Alive);
}

// --- Selection clipboard ---

TEST_F(AtomClipboardTest, ContainerAndContentArePastedAsAPair) {
    TAtom* box = Make(Model, "Box");
    TAtom* inner = Make(box, "Inner");
    TAtom* target = Make(Model, "Target");
    // Both atoms are selected, but Inner belongs inside Box. The target must end up with one
    // child, not two, and Inner goes below the pasted Box.
    Board->CopyAtoms(Model, {box, inner});
    Board->PasteAtoms(target);
    ASSERT_EQ(target->Content, 1);
    TAtom* pastedBox = target->FirstChild;
    EXPECT_EQ(pastedBox->Name, "Box");
    ASSERT_EQ(pastedBox->Content, 1);
    EXPECT_EQ(pastedBox->FirstChild->Name, "Inner");
}

TEST_F(AtomClipboardTest, ContentWithoutItsContainerCannotBePastedElsewhere) {
    TAtom* box = Make(Model, "Box");
    TAtom* inner = Make(box, "Inner");
    TAtom* target = Make(Model, "Target");
    // Box is neither in the selection nor the atom pasted into, so Inner has no container to go
    // to. The error is caught by hand because its text is checked too.
    Board->CopyAtoms(Model, {inner});
    try {
        Board->PasteAtoms(target);
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Could not load from clipboard. The parent of atom 'Inner' does not exist anymore.");
    }
}

TEST_F(AtomClipboardTest, AContainerDestroyedAfterCopyingIsReportedNotFollowed) {
    TAtom* box = Make(Model, "Box");
    TAtom* inner = Make(box, "Inner");
    Board->CopyAtoms(Model, {inner});
    // The clipboard still remembers Inner's container after Box is gone. Pasting has to notice
    // this and throw instead of using the destroyed atom.
    ASSERT_TRUE(Sim->DestroyAtom(box, false));
    EXPECT_THROW(Board->PasteAtoms(Model), std::runtime_error);
}

TEST_F(AtomClipboardTest, APastedInstanceTakesThePastedClass) {
    TAtom* type = Make(Model, "Type");
    TAtom* instance = Sim->CreateAtom(type, Model, "Instance", false, {}, false, nullptr, false);
    TAtom* target = Make(Model, "Target");
    Board->CopyAtoms(Model, {type, instance});
    Board->PasteAtoms(target);
    ASSERT_EQ(target->Content, 2);
    TAtom* pastedType = target->FirstChild;
    TAtom* pastedInstance = target->LastChild;
    // The pasted instance is tied to the pasted class, not to the original Type, so the original's
    // use count does not grow through it.
    EXPECT_EQ(pastedInstance->Mother, pastedType);
    // The order matters: a class can be destroyed once nothing uses it, so the clipboard is
    // emptied first, then the original instance goes, then the class.
    Board->Clear();
    EXPECT_TRUE(Sim->DestroyAtom(instance, false));
    EXPECT_TRUE(Sim->DestroyAtom(type, false)) << "the clipboard still held a use of the class";
}

TEST_F(AtomClipboardTest, LinksInsideTheSelectionAreRebuiltOthersAreNot) {
    TAtom* a = Make(Model, "A");
    TAtom* b = Make(Model, "B");
    TAtom* c = Make(Model, "C");
    for (TAtom* atom : {a, b, c})
        SetChannelCount(*atom, 2, 2);
    ConnectChannels(a, 1, b, 2);
    ConnectChannels(b, 1, c, 1);
    TAtom* target = Make(Model, "Target");
    Board->CopyAtoms(Model, {b, a}); // the order of the selection does not matter
    Board->PasteAtoms(target);
    // Pasting follows the order of the selection, so B comes first. The link from A to B is
    // rebuilt although B was pasted before its source, and the one to C is dropped because C was
    // not selected.
    TAtom* pastedB = target->FirstChild;
    TAtom* pastedA = target->LastChild;
    ASSERT_EQ(pastedA->Name, "A");
    EXPECT_EQ(OutputAtom(pastedA, 1), pastedB);
    EXPECT_EQ(InputAtom(pastedB, 2), pastedA);
    EXPECT_EQ(OutputAtom(pastedB, 1), nullptr);
    // The originals keep their links.
    EXPECT_EQ(OutputAtom(b, 1), c);
    EXPECT_EQ(InputAtom(c, 1), b);
}

TEST_F(AtomClipboardTest, AZeroChannelLinkIsMadeOnceAgain) {
    TAtom* a = Make(Model, "A");
    TAtom* b = Make(Model, "B");
    SetChannelCount(*a, 1, 1);
    SetChannelCount(*b, 1, 1);
    ConnectChannels(a, 0, b, 1);
    TAtom* target = Make(Model, "Target");
    Board->CopyAtoms(Model, {a, b});
    Board->PasteAtoms(target);
    TAtom* pastedA = target->FirstChild;
    TAtom* pastedB = target->LastChild;
    // A count of 2 would mean that the link had been made twice.
    EXPECT_EQ(pastedA->ZeroChannelLinks, 1);
    EXPECT_EQ(InputAtom(pastedB, 1), pastedA);
}

TEST_F(AtomClipboardTest, ClearingLeavesTheModelsCountsAlone) {
    TAtom* a = Make(Model, "A");
    TAtom* b = Make(Model, "B");
    SetChannelCount(*a, 1, 1);
    SetChannelCount(*b, 1, 1);
    ConnectChannels(a, 1, b, 1);
    TAtom* type = Make(Model, "Type");
    TAtom* instance = Sim->CreateAtom(type, Model, "Instance", false, {}, false, nullptr, false);
    const int usesBefore = type->MotherUses;
    // B and Type are left out on purpose: the copies come from atoms that refer to something
    // outside the selection, and neither copying nor clearing may cut that link or shift the use
    // count.
    Board->CopyAtoms(Model, {a, instance});
    Board->Clear();
    EXPECT_EQ(OutputAtom(a, 1), b);
    EXPECT_EQ(InputAtom(b, 1), a);
    EXPECT_EQ(type->MotherUses, usesBefore);
}

TEST(IndexOfAtomTest, FindsOrGivesMinusOne) {
    // Both atoms are freshly made and alike, so finding the first and missing the second shows
    // that the search goes by address.
    TAtom first, second;
    const pAtomsArr atoms{&first};
    EXPECT_EQ(IndexOfAtom(atoms, &first), 0);
    EXPECT_EQ(IndexOfAtom(atoms, &second), -1);
}

} // namespace
} // namespace kq

/*
 * Checks the atom tree: walking it, numbering it, finding atoms by number or name, and changing
 * the order and links of a container's content. The walks and rank changes are checked against
 * fixed lists, with the sibling links verified in both directions. Look-ups by name and by load
 * number reuse what earlier look-ups found, so their tests ask once, change the tree, ask again
 * and compare the answer with a plain pre-order walk that keeps nothing.
 */
#include "kernel/atoms/atom_tree.h"

#include <gtest/gtest.h>

#include "tests/kernel/atoms/atom_test_fixture.h"
#include "kernel/base/text_routines.h"

namespace kq::testing {
namespace {

using AtomTreeTest = AtomTreeFixture;

TEST_F(AtomTreeTest, PreOrderWalkVisitsAtomThenEachChildSubTreeAndStopsAtTheRoot) {
    std::vector<std::string> names;
    for (TAtom* a = Main; a != nullptr; a = NextInPreOrder(Main, a))
        names.push_back(a->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"main", "A", "A1", "A2", "B", "C", "C1"}));

    // Starting at A, the step after A2 must give nullptr and not climb on to B, which a walk from
    // Main would visit next.
    names.clear();
    for (TAtom* a = A; a != nullptr; a = NextInPreOrder(A, a))
        names.push_back(a->Name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "A1", "A2"}))
        << "the walk of a sub-tree ends at its root";
}

TEST_F(AtomTreeTest, RenumberTreeNumbersInPreOrderFromTheCounter) {
    // The numbers run main 1, A 2, A1 3, A2 4, B 5, C 6, C1 7, and Count holds the last one given.
    EXPECT_EQ(Main->ID, 1);
    EXPECT_EQ(A1->ID, 3);
    EXPECT_EQ(C1->ID, 7);
    EXPECT_EQ(Handler.Count, 7);

    // Numbering goes on from Count, so A's three atoms get 11 to 13 and the new Count is returned.
    // A null root numbers nothing and returns Count as it stands.
    Handler.Count = 10;
    EXPECT_EQ(Handler.RenumberTree(A), 13);
    EXPECT_EQ(A->ID, 11);
    EXPECT_EQ(A1->ID, 12);
    EXPECT_EQ(A2->ID, 13);
    EXPECT_EQ(B->ID, 5) << "atoms outside the sub-tree keep their numbers";
    EXPECT_EQ(Handler.RenumberTree(nullptr), 13);
}

TEST_F(AtomTreeTest, SearchesByNumberLoadNumberAndName) {
    EXPECT_EQ(FindAtomByID(Main, 6), C);
    EXPECT_EQ(FindAtomByID(A, 6), nullptr) << "C lies outside A's sub-tree";
    EXPECT_EQ(FindAtomByID(nullptr, 1), nullptr);

    // SetLoadIDs gives the same number to C and all its content, so two atoms match 42 and the
    // first in pre-order is the answer.
    SetLoadIDs(C, 42);
    EXPECT_EQ(FindAtomByLoadID(Main, 42), C) << "the container comes before its content";
    EXPECT_EQ(C1->LoadID, 42);
    EXPECT_EQ(B->LoadID, 0);
    ClearLoadIDs(Main);
    EXPECT_EQ(FindAtomByLoadID(Main, 42), nullptr);

    struct Case {
        TAtom* Root;
        const char* Name;
        TAtom* Expected;
    };
    // Names are compared with letter case ignored for ASCII letters alone. The x and X of this
    // name match each other, while the two-byte letters before them must be equal byte for byte.
    RenameAtom(*A2, "\xC3\x84x"); // "Äx"
    const Case cases[] = {
        {Main, "a1", A1},
        {Main, "C1", C1},
        {A, "a", A} /* the root itself */,
        {A, "B", nullptr},
        {Main, "A", A},
        {Main, "\xC3\xA4x" /* "äx" */, nullptr},
        {Main, "\xC3\x84X", A2},
        {nullptr, "main", nullptr},
        {Main, "", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindAtomByName(c.Root, c.Name), c.Expected) << c.Name;
}

TEST_F(AtomTreeTest, IsInTreeExcludesTheRootAndIsSameOrInTreeIncludesIt) {
    struct Case {
        TAtom* Root;
        TAtom* Atom;
        bool InTree;
        bool SameOrInTree;
    };
    const Case cases[] = {
        {Main, A1, true, true},
        {A, A2, true, true},
        {A, A, false, true},
        {A, C1, false, false},
        {B, B, false, true} /* no content */,
        {nullptr, A, false, false},
        {A, nullptr, false, false},
        {A1, A, false, false},
    };
    for (const Case& c : cases) {
        // Root or Atom may be nullptr in these cases, so the label must not read a name without
        // checking.
        const std::string label = (c.Root ? c.Root->Name : "nil") + " / " + (c.Atom ? c.Atom->Name : "nil");
        EXPECT_EQ(IsInTree(c.Root, c.Atom), c.InTree) << label;
        EXPECT_EQ(IsSameOrInTree(c.Root, c.Atom), c.SameOrInTree) << label;
    }
}

TEST_F(AtomTreeTest, ChildByRankAndRankOf) {
    TAtom* d = MakeAtom(Main, "D");
    TAtom* e = MakeAtom(Main, "E");
    // The index is the rank asked for. Ranks count from 1, so 0 and 6 fall outside the five
    // children.
    const TAtom* expected[] = {nullptr, A, B, C, d, e, nullptr};
    for (int n = 0; n <= 6; ++n)
        EXPECT_EQ(ChildByRank(n, Main), expected[n]) << n;
    EXPECT_EQ(ChildByRank(-1, Main), nullptr);
    EXPECT_EQ(ChildByRank(1, nullptr), nullptr);
    EXPECT_EQ(ChildByRank(1, B), nullptr);

    EXPECT_EQ(RankOf(A), 1);
    EXPECT_EQ(RankOf(d), 4);
    EXPECT_EQ(RankOf(Main), 1) << "a root counts as the first of its own";
    EXPECT_EQ(RankOf(nullptr), 0);
}

TEST_F(AtomTreeTest, SetAtomRankMovesWithinTheContentList) {
    struct Case {
        const char* Moved;
        std::int32_t Rank;
        std::vector<std::string> Order;
    };
    // A rank below 1 means first and one above the count means last. The rank is the place after
    // the move: A to 4 leaves B, C, D, E, and A then goes in as the fourth, giving B, C, D, A, E.
    const Case cases[] = {
        {"C", 1, {"C", "A", "B", "D", "E"}},  {"C", 0, {"C", "A", "B", "D", "E"}},
        {"C", -5, {"C", "A", "B", "D", "E"}}, {"A", 1, {"A", "B", "C", "D", "E"}},
        {"A", 5, {"B", "C", "D", "E", "A"}},  {"A", 99, {"B", "C", "D", "E", "A"}},
        {"E", 9, {"A", "B", "C", "D", "E"}},  {"A", 2, {"B", "A", "C", "D", "E"}},
        {"A", 4, {"B", "C", "D", "A", "E"}},  {"E", 2, {"A", "E", "B", "C", "D"}},
        {"B", 3, {"A", "C", "B", "D", "E"}},  {"D", 2, {"A", "D", "B", "C", "E"}},
    };
    MakeAtom(Main, "D");
    MakeAtom(Main, "E");
    // Sending A to E to the end one after the other restores their order whatever the case before
    // left, as each lands behind the ones already sent.
    for (const Case& c : cases) {
        // Back to A, B, C, D, E.
        for (const char* name : {"A", "B", "C", "D", "E"})
            SetAtomRank(99, FindAtomByName(Main, name));
        SetAtomRank(c.Rank, FindAtomByName(Main, c.Moved));
        EXPECT_EQ(ContentNames(*Main), c.Order) << c.Moved << " to " << c.Rank;
        ExpectContentListSound(*Main);
    }
}

TEST_F(AtomTreeTest, SetAtomRankLeavesRootsAndSingleAtomsAlone) {
    // None of these can move: a root has no siblings, C1 is the only content of C, and nullptr
    // names no atom.
    SetAtomRank(1, Main);
    SetAtomRank(2, C1);
    SetAtomRank(1, nullptr);
    EXPECT_EQ(ContentNames(*C), (std::vector<std::string>{"C1"}));
    ExpectContentListSound(*C);
}

TEST_F(AtomTreeTest, InsertAndUnlinkKeepTheListSound) {
    TAtom* x = MakeAtom(nullptr, "X");
    InsertChildAfter(*Main, A, *x);
    EXPECT_EQ(ContentNames(*Main), (std::vector<std::string>{"A", "X", "B", "C"}));
    ExpectContentListSound(*Main);
    // The atoms taken out have their Parent cleared here, after the unlinking. They no longer hang
    // under MainRoot, so they are disposed one by one at the end.
    for (TAtom* atom : {A, C, x}) {
        UnlinkChild(*Main, *atom);
        atom->Parent = nullptr;
    }
    EXPECT_EQ(ContentNames(*Main), (std::vector<std::string>{"B"}));
    ExpectContentListSound(*Main);
    for (TAtom* atom : {A, C, x})
        Handler.DisposeTree(atom);
}

// The first match of a plain pre-order walk: what FindAtomByName must answer.
TAtom* WalkForName(TAtom* root, std::string_view name) {
    for (TAtom* a = root; a != nullptr; a = NextInPreOrder(root, a))
        if (SameTextAscii(a->Name, name)) return a;
    return nullptr;
}

// A leaf, or a small tree, made apart from the sample tree; each case links it in.
TAtom* Detached(const char* name, const char* child = nullptr) {
    TAtom* atom = MakeAtom(nullptr, name);
    if (child != nullptr) MakeAtom(atom, child);
    return atom;
}

// Takes Atom out of its container and keeps it until the handler goes.
void TakeOut(TSampleTree& t, TAtom* atom) {
    // The container is needed for the unlinking, so Parent is cleared after it. The atom must have
    // a parent, and ClipRoot holds a single atom, so this is meant for one call per tree.
    UnlinkChild(*atom->Parent, *atom);
    atom->Parent = nullptr;
    t.Handler.ClipRoot = atom;
}

// The answer of a look-up is kept; a change of the tree between two look-ups of the same name must
// give the answer that a walk gives.
TEST(AtomNameLookUpTest, AnswersFollowEveryChangeBetweenTwoLookUps) {
    // Root is a pointer to a member because each case gets its own tree, whose atoms do not exist
    // yet when the table is made. Expected is a name for the same reason: some answers are atoms
    // that Apply creates.
    struct Case {
        const char* Change;
        TAtom* TSampleTree::*Root;
        const char* Name;
        void (*Apply)(TSampleTree&);
        const char* Expected; // the name of the answer after the change, "" for none
    };
    // Letter case in Expected tells two matching atoms apart. When A1 is renamed to c1, a look-up
    // of C1 must give c1, which now comes first in pre-order, and not the C1 it gave before.
    const Case cases[] = {
        {"an earlier atom takes the name", &TSampleTree::Main, "C1",
         [](TSampleTree& t) { RenameAtom(*t.A1, "c1"); }, "c1"},
        {"a later atom takes the name", &TSampleTree::Main, "A1",
         [](TSampleTree& t) { RenameAtom(*t.C1, "a1"); }, "A1"},
        {"the answer is renamed", &TSampleTree::Main, "A2", [](TSampleTree& t) { RenameAtom(*t.A2, "Z"); }, ""},
        {"the answer is renamed to the same name in other letters", &TSampleTree::Main, "B",
         [](TSampleTree& t) { RenameAtom(*t.B, "b"); }, "b"},
        {"the root takes the name", &TSampleTree::A, "Q", [](TSampleTree& t) { RenameAtom(*t.A, "q"); }, "q"},
        {"an atom outside the root takes the name", &TSampleTree::A, "Q",
         [](TSampleTree& t) { RenameAtom(*t.B, "q"); }, ""},
        {"a leaf with the name is linked in", &TSampleTree::Main, "D",
         [](TSampleTree& t) { AppendChild(*t.B, *Detached("d")); }, "d"},
        {"a leaf with another name is linked in first", &TSampleTree::Main, "C1",
         [](TSampleTree& t) { InsertChildAfter(*t.Main, nullptr, *Detached("X")); }, "C1"},
        {"a tree holding the name is linked in first", &TSampleTree::Main, "C1",
         [](TSampleTree& t) { InsertChildAfter(*t.Main, nullptr, *Detached("R", "c1")); }, "c1"},
        {"a match moves to the front",
         &TSampleTree::Main, "A1",
         [](TSampleTree& t) {
             // The rename alone leaves A1 as the answer, as C1 comes later. Moving C to the front
             // then puts C1 ahead of A1 without any name changing, so a change of order has to
             // count as well.
             RenameAtom(*t.C1, "a1");
             SetAtomRank(1, t.C);
         },
         "a1"},
        {"a leaf without a name is linked in first and takes the name",
         &TSampleTree::Main, "C1",
         [](TSampleTree& t) {
             // The leaf matches nothing when it is linked in and gets its name afterwards, so here
             // the rename, and not the linking, has to change the answer.
             TAtom* leaf = Detached("");
             InsertChildAfter(*t.Main, nullptr, *leaf);
             RenameAtom(*leaf, "c1");
         },
         "c1"},
        {"the answer is taken out", &TSampleTree::Main, "B", [](TSampleTree& t) { TakeOut(t, t.B); }, ""},
        {"the answer's container is taken out", &TSampleTree::Main, "A2",
         [](TSampleTree& t) { TakeOut(t, t.A); }, ""},
        {"the answer is disposed", &TSampleTree::Main, "C1",
         [](TSampleTree& t) { t.Handler.DisposeTree(t.C1); }, ""},
        {"nothing changes", &TSampleTree::Main, "a2", [](TSampleTree&) {}, "A2"},
    };
    for (const Case& c : cases) {
        TSampleTree t;
        TAtom* root = t.*c.Root;
        // Other answers kept beside it, more than are kept at once.
        for (const char* other : {"main", "A", "A1", "A2", "B", "C", "C1", "none"})
            FindAtomByName(t.Main, other);
        // The first look-up is there to have its answer kept; without it the second would have
        // nothing outdated to return.
        FindAtomByName(root, c.Name);
        c.Apply(t);
        TAtom* found = FindAtomByName(root, c.Name);
        // The walk checks that the very same atom is found; the fixed name guards against a
        // mistake shared by the walk and the look-up.
        EXPECT_EQ(found, WalkForName(root, c.Name)) << c.Change;
        EXPECT_EQ(found != nullptr ? found->Name : "", c.Expected) << c.Change;
        // The change may also alter the answers for other names, so these are compared with the
        // walk again.
        for (const char* other : {"main", "A", "A1", "A2", "B", "C", "C1", "none"})
            EXPECT_EQ(FindAtomByName(t.Main, other), WalkForName(t.Main, other)) << c.Change << ": " << other;
    }
}

// A kept answer is given for its own name only: a name of the same length that differs in any one
// letter, and a name one letter longer or shorter, are answers of their own.
TEST(AtomNameLookUpTest, KeptAnswersAreToldApartByEveryLetterAndLength) {
    TSampleTree t;
    // For length 3 the kept name is kkk, and okk, kok and kko are made beside it in turn. Both
    // names are looked up after each new atom, so an answer given for the wrong one of the pair
    // shows at once.
    for (std::size_t length = 1; length <= 12; ++length) {
        const std::string kept(length, 'k');
        TAtom* keptAtom = MakeAtom(t.B, kept);
        // From the second length on, this name was already looked up at the end of the round
        // before and found nothing. That answer must not outlast the linking of the new atom.
        ASSERT_EQ(FindAtomByName(t.Main, kept), keptAtom);
        for (std::size_t place = 0; place < length; ++place) {
            std::string other = kept;
            other[place] = 'o';
            TAtom* otherAtom = MakeAtom(t.C, other);
            EXPECT_EQ(FindAtomByName(t.Main, other), otherAtom) << other;
            EXPECT_EQ(FindAtomByName(t.Main, kept), keptAtom) << other;
        }
        EXPECT_EQ(FindAtomByName(t.Main, kept + "k"), WalkForName(t.Main, kept + "k")) << length;
        // At length 1 the shortened name is empty. No atom in this tree is without a name, so the
        // walk finds none either.
        EXPECT_EQ(FindAtomByName(t.Main, kept.substr(1)), WalkForName(t.Main, kept.substr(1))) << length;
    }
}

// The first atom in pre-order with the number: what FindAtomByLoadID must answer.
TAtom* WalkForLoadID(TAtom* root, std::int32_t loadId) {
    // A number of 0 is matched like any other, so cleared atoms are found by it.
    for (TAtom* a = root; a != nullptr; a = NextInPreOrder(root, a))
        if (a->LoadID == loadId) return a;
    return nullptr;
}

// The numbers are indexed at the first look-up; a change of the tree or of a number between two
// look-ups must give the answer that a walk gives.
TEST(AtomLoadIDLookUpTest, AnswersFollowEveryChangeBetweenTwoLookUps) {
    struct Case {
        const char* Change;
        TAtom* TSampleTree::*Root;
        std::int32_t LoadID;
        void (*Apply)(TSampleTree&);
        const char* Expected; // the name of the answer after the change, "" for none
    };
    // The numbers follow the tree before the change: A1 has 2, A2 3, B 4 and C1 6. The last two
    // cases change nothing and show that one set of numbers serves different roots, C finding its
    // own C1 and A refusing it.
    const Case cases[] = {
        {"an earlier atom takes the number", &TSampleTree::Main, 6, [](TSampleTree& t) { SetLoadID(*t.A1, 6); },
         "A1"},
        {"a later atom takes the number", &TSampleTree::Main, 2, [](TSampleTree& t) { SetLoadID(*t.C1, 2); }, "A1"},
        {"the answer's number changes", &TSampleTree::Main, 6, [](TSampleTree& t) { SetLoadID(*t.C1, 9); }, ""},
        {"a numbered atom is linked in first", &TSampleTree::Main, 6,
         [](TSampleTree& t) {
             // X has its number before it is linked in, so the linking itself must bring the
             // number into the look-up.
             TAtom* x = Detached("X");
             SetLoadID(*x, 6);
             InsertChildAfter(*t.Main, nullptr, *x);
         },
         "X"},
        {"a match moves to the front", &TSampleTree::Main, 2,
         [](TSampleTree& t) {
             // A1 and C1 now share the number 2, and A1 comes first until C moves to the front of
             // Main.
             SetLoadID(*t.C1, 2);
             SetAtomRank(1, t.C);
         },
         "C1"},
        {"the answer is taken out", &TSampleTree::Main, 4, [](TSampleTree& t) { TakeOut(t, t.B); }, ""},
        {"the answer is disposed", &TSampleTree::Main, 6, [](TSampleTree& t) { t.Handler.DisposeTree(t.C1); }, ""},
        {"every number is cleared", &TSampleTree::Main, 3, [](TSampleTree& t) { ClearLoadIDs(t.Main); }, ""},
        {"another root", &TSampleTree::C, 6, [](TSampleTree&) {}, "C1"},
        {"outside the root", &TSampleTree::A, 6, [](TSampleTree&) {}, ""},
    };
    for (const Case& c : cases) {
        TSampleTree t;
        std::int32_t number = 0;
        for (TAtom* a = t.Main; a != nullptr; a = NextInPreOrder(t.Main, a))
            SetLoadID(*a, number++); // main 0, A 1, A1 2, A2 3, B 4, C 5, C1 6
        TAtom* root = t.*c.Root;
        // This makes the index exist before the change; its answer is not needed.
        FindAtomByLoadID(root, c.LoadID);
        c.Apply(t);
        TAtom* found = FindAtomByLoadID(root, c.LoadID);
        EXPECT_EQ(found != nullptr ? found->Name : "", c.Expected) << c.Change;
        // 0 to 9 takes in the numbers 0 to 6 given above, the 9 that one case sets, and 7 and 8,
        // which no atom has. After ClearLoadIDs the number 0 belongs to the whole tree, and Main
        // must be the answer.
        for (std::int32_t id = 0; id <= 9; ++id)
            EXPECT_EQ(FindAtomByLoadID(root, id), WalkForLoadID(root, id)) << c.Change << ": " << id;
    }
}

} // namespace
} // namespace kq::testing

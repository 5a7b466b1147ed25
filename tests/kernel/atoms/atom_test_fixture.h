#pragma once
// A small model tree for the atom tests:
//   main
//     A: A1, A2
//     B
//     C: C1

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_tree.h"

namespace kq::testing {

// A new atom named Name at the end of Container's content (a root when Container is nullptr).
inline TAtom* MakeAtom(TAtom* container, const std::string& name) {
    TAtom* atom = NewAtomRecord();
    atom->Name = name;
    if (container != nullptr) AppendChild(*container, *atom);
    return atom;
}

inline std::vector<std::string> ContentNames(const TAtom& container) {
    std::vector<std::string> names;
    for (const TAtom* a = container.FirstChild; a != nullptr; a = a->NextSibling)
        names.push_back(a->Name);
    return names;
}

// Content, the sibling links in both directions and the parents agree.
inline void ExpectContentListSound(const TAtom& container) {
    std::int32_t count = 0;
    const TAtom* previous = nullptr;
    for (const TAtom* a = container.FirstChild; a != nullptr; a = a->NextSibling) {
        EXPECT_EQ(a->Parent, &container) << a->Name;
        EXPECT_EQ(a->PrevSibling, previous) << a->Name;
        previous = a;
        ++count;
    }
    EXPECT_EQ(container.LastChild, previous);
    EXPECT_EQ(container.Content, count);
}

// The tree above; disposed with its handler.
struct TSampleTree {
    TSampleTree() {
        Main = MakeAtom(nullptr, "main");
        Handler.MainRoot = Main;
        A = MakeAtom(Main, "A");
        A1 = MakeAtom(A, "A1");
        A2 = MakeAtom(A, "A2");
        B = MakeAtom(Main, "B");
        C = MakeAtom(Main, "C");
        C1 = MakeAtom(C, "C1");
        Handler.RenumberTree(Main);
    }

    TAtomHandler Handler;
    TAtom* Main;
    TAtom* A;
    TAtom* A1;
    TAtom* A2;
    TAtom* B;
    TAtom* C;
    TAtom* C1;
};

// A fresh tree for each test.
class AtomTreeFixture : public ::testing::Test, protected TSampleTree {};

} // namespace kq::testing

/*
 * Runs the pointer list's edits on a list of five items, and its search and resizing on an empty
 * one. Lists hold addresses of elements of gItems, and Indexes turns these back into positions, so
 * expected results can be written as plain numbers. gItems is not resized here, which keeps those
 * addresses valid.
 */
#include "guibuilder/core/forms/ptr_list.h"

#include <gtest/gtest.h>

#include <vector>

namespace kq::gui {
namespace {

// Items 0..n-1 standing for the pointers the list holds.
std::vector<int> gItems(10);

TPtrListRec ListOf(std::initializer_list<int> indexes) {
    TPtrListRec list;
    for (int i : indexes)
        PtrListAdd(list, &gItems[static_cast<std::size_t>(i)]);
    return list;
}

std::vector<int> Indexes(const TPtrListRec& list) {
    std::vector<int> indexes;
    // The subtraction is defined only for pointers into gItems, so a list with null entries must
    // not come here.
    for (void* item : list.Items)
        indexes.push_back(static_cast<int>(static_cast<int*>(item) - gItems.data()));
    return indexes;
}

TEST(PtrList, EditsKeepOrder) {
    struct TCase {
        const char* What;
        void (*Edit)(TPtrListRec&);
        std::vector<int> Expected;
    };
    // Move targets count in the list after the moved items are taken out: moving 0 and 1 to 3
    // leaves 2, 3, 4 and puts them behind, giving 2, 3, 4, 0, 1.
    const TCase cases[] = {
        {"delete", [](TPtrListRec& l) { PtrListDelete(l, 1); }, {0, 2, 3, 4}},
        {"delete range cut at end", [](TPtrListRec& l) { PtrListDeleteRange(l, 3, 9); }, {0, 1, 2}},
        {"insert inside", [](TPtrListRec& l) { PtrListInsert(l, &gItems[9], 2); }, {0, 1, 9, 2, 3, 4}},
        {"insert past end appends",
         [](TPtrListRec& l) { PtrListInsert(l, &gItems[9], 42); },
         {0, 1, 2, 3, 4, 9}},
        {"move forward", [](TPtrListRec& l) { PtrListMove(l, 0, 3); }, {1, 2, 3, 0, 4}},
        {"move back", [](TPtrListRec& l) { PtrListMove(l, 4, 1); }, {0, 4, 1, 2, 3}},
        {"move range forward", [](TPtrListRec& l) { PtrListMoveRange(l, 0, 2, 3); }, {2, 3, 4, 0, 1}},
        {"move range back", [](TPtrListRec& l) { PtrListMoveRange(l, 3, 2, 0); }, {3, 4, 0, 1, 2}},
        {"remove absent",
         [](TPtrListRec& l) { EXPECT_EQ(PtrListRemove(l, &gItems[8]), -1); },
         {0, 1, 2, 3, 4}},
        {"remove present", [](TPtrListRec& l) { EXPECT_EQ(PtrListRemove(l, &gItems[2]), 2); }, {0, 1, 3, 4}},
        {"insert array",
         [](TPtrListRec& l) {
             void* items[] = {&gItems[7], &gItems[8]};
             PtrListInsertArray(items, 2, l, 1);
         },
         {0, 7, 8, 1, 2, 3, 4}},
        {"set count grows with nulls then shrinks", [](TPtrListRec& l) { PtrListSetCount(l, 2); }, {0, 1}},
    };
    for (const TCase& c : cases) {
        TPtrListRec list = ListOf({0, 1, 2, 3, 4});
        c.Edit(list);
        EXPECT_EQ(Indexes(list), c.Expected) << c.What;
        // Each edit must leave the storage exactly as large as its content.
        EXPECT_EQ(list.Items.capacity(), list.Items.size()) << c.What << ": no spare room";
    }
}

TEST(PtrList, IndexOfOnEmptyListIsMinusOne) {
    TPtrListRec list;
    EXPECT_EQ(PtrListIndexOf(list, &gItems[0]), -1);
    // Growing fills the new slots with null.
    PtrListSetCount(list, 3);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(list[2], nullptr);
    PtrListSetCount(list, 0);
    // Emptying the list gives its storage back as well.
    EXPECT_EQ(list.Items.capacity(), 0u);
}

} // namespace
} // namespace kq::gui

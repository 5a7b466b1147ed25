/*
 * Edits lists of untyped pointers by index or by value. The items are never dereferenced or freed,
 * so what they point to stays the caller's concern. A change of the count ends in Fit, which may
 * move the array, so addresses into it must not be kept. Deletes and moves ignore a bad start
 * index, while inserts clamp it to the nearest end.
 */
#include "guibuilder/core/forms/ptr_list.h"

#include <algorithm>

namespace kq::gui {

namespace {
auto At(TPtrListRec& list, std::int32_t index) {
    return list.Items.begin() + index;
}
// The array keeps exactly Count entries: each change of the count gives it that size again
// (size over speed: the lists of a form are short).
void Fit(TPtrListRec& list) {
    list.Items.shrink_to_fit();
}
} // namespace

// Growing adds null entries at the end, shrinking drops the last ones, and a negative count
// empties the list.
void PtrListSetCount(TPtrListRec& list, std::int32_t count) {
    list.Items.resize(static_cast<std::size_t>(std::max(count, 0)), nullptr);
    Fit(list);
}

std::int32_t PtrListAdd(TPtrListRec& list, void* item) {
    list.Items.push_back(item);
    Fit(list);
    return list.Count() - 1;
}

void PtrListDelete(TPtrListRec& list, std::int32_t index) {
    if (index < 0 || index >= list.Count()) return;
    list.Items.erase(At(list, index));
    Fit(list);
}

void PtrListDeleteRange(TPtrListRec& list, std::int32_t index, std::int32_t n) {
    if (n <= 0 || index < 0 || index >= list.Count()) return;
    // Cuts the range at the end of the list: with 5 items, index 3 and n 10, two are removed.
    n = std::min(n, list.Count() - index);
    list.Items.erase(At(list, index), At(list, index + n));
    Fit(list);
}

std::int32_t PtrListIndexOf(const TPtrListRec& list, const void* item) {
    const auto found = std::find(list.Items.begin(), list.Items.end(), item);
    return found == list.Items.end() ? -1 : static_cast<std::int32_t>(found - list.Items.begin());
}

void PtrListInsert(TPtrListRec& list, void* item, std::int32_t index) {
    if (index < 0) index = 0;
    if (index >= list.Count())
        list.Items.push_back(item);
    else
        list.Items.insert(At(list, index), item);
    Fit(list);
}

void PtrListMove(TPtrListRec& list, std::int32_t from, std::int32_t to) {
    PtrListMoveRange(list, from, 1, to);
}

// To is the index of the block's first item after the move. Moving 2 items from 1 to 3 in A B C D
// E rotates B C past D E and gives A D E B C. A range that does not fit is refused whole, not
// shortened.
void PtrListMoveRange(TPtrListRec& list, std::int32_t from, std::int32_t n, std::int32_t to) {
    if (n <= 0 || from == to || from < 0 || to < 0) return;
    if (from + n > list.Count() || to + n > list.Count()) return;
    if (to < from)
        std::rotate(At(list, to), At(list, from), At(list, from + n));
    else
        std::rotate(At(list, from), At(list, from + n), At(list, to + n));
}

// Removes only the first occurrence and returns the index it had, or -1.
std::int32_t PtrListRemove(TPtrListRec& list, const void* item) {
    const std::int32_t index = PtrListIndexOf(list, item);
    if (index >= 0) PtrListDelete(list, index);
    return index;
}

// Items must not point into the list's own array, because the insertion may move it while copying.
void PtrListInsertArray(void* const* items, std::int32_t n, TPtrListRec& list, std::int32_t index) {
    if (n <= 0) return;
    if (index < 0) index = 0;
    if (index > list.Count()) index = list.Count();
    list.Items.insert(At(list, index), items, items + n);
    Fit(list);
}

} // namespace kq::gui

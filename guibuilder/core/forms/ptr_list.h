#pragma once
// The pointer list of the GUI builder: a count and an array of exactly that many pointers, no
// spare room: every routine that changes the count gives the array that size again. It owns
// nothing that its entries point to. Change it only through these routines.

#include <cstdint>
#include <vector>

namespace kq::gui {

struct TPtrListRec {
    std::vector<void*> Items;
    std::int32_t Count() const { return static_cast<std::int32_t>(Items.size()); }
    void* operator[](std::int32_t index) const { return Items[static_cast<std::size_t>(index)]; }
};

void PtrListSetCount(TPtrListRec& list, std::int32_t count); // new entries are null
std::int32_t PtrListAdd(TPtrListRec& list, void* item);
void PtrListDelete(TPtrListRec& list, std::int32_t index);
void PtrListDeleteRange(TPtrListRec& list, std::int32_t index, std::int32_t n);
std::int32_t PtrListIndexOf(const TPtrListRec& list, const void* item); // -1 when absent
void PtrListInsert(TPtrListRec& list, void* item, std::int32_t index);  // appends when index >= count
void PtrListMove(TPtrListRec& list, std::int32_t from, std::int32_t to);
void PtrListMoveRange(TPtrListRec& list, std::int32_t from, std::int32_t n, std::int32_t to);
std::int32_t PtrListRemove(TPtrListRec& list, const void* item); // former index, -1 when absent
void PtrListInsertArray(void* const* items, std::int32_t n, TPtrListRec& list, std::int32_t index);

// The entries as pointers to T.
template <class T> T* PtrAt(const TPtrListRec& list, std::int32_t index) {
    return static_cast<T*>(list[index]);
}

} // namespace kq::gui

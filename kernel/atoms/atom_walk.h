#pragma once
// A pre-order walk of a large atom tree whose records are not in the cache. The walk reads each
// atom's links only once the atom before is read: one wait for memory after another. Atoms made one
// after another lie at even distances, so the links of the atom kWalkAhead steps ahead, as far apart
// as the last step, are fetched in advance; where the guess is wrong the fetch goes unused.

#include <cstdint>

#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_tree.h"

namespace kq {

inline constexpr std::uintptr_t kWalkAhead = 32;

// Fetches the memory Step bytes beyond Field (a hint only: nothing is read there).
inline void FetchBeyond(const void* field, std::uintptr_t step) {
    __builtin_prefetch(reinterpret_cast<const void*>(reinterpret_cast<std::uintptr_t>(field) + step));
}

// Calls Visit with each atom of the pre-order walk of Root's sub-tree from First on; Visit must
// leave the links of the tree as they are.
template <typename TVisit> void WalkPreOrderAhead(const TAtom* root, TAtom* first, TVisit&& visit) {
    std::uintptr_t last = 0;
    for (TAtom* atom = first; atom != nullptr; atom = NextInPreOrder(root, atom)) {
        const auto at = reinterpret_cast<std::uintptr_t>(atom);
        const std::uintptr_t step = (at - last) * kWalkAhead;
        FetchBeyond(&atom->FirstChild, step); // with NextSibling
        FetchBeyond(&atom->Parent, step);
        last = at;
        visit(*atom);
    }
}

} // namespace kq

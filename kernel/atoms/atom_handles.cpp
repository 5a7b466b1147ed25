/*
 * Gives atoms numbers that scripts can hold instead of pointers, and turns such numbers back into
 * atoms. A handle joins a slot number with that slot's generation, which rises on release, so a
 * number kept from a disposed atom finds nothing until the generations wrap round. The table and
 * the last pair looked up, gRecent, are shared by the whole program and used without a lock.
 */
#include "kernel/atoms/atom_handles.h"

#include <cmath>
#include <deque>
#include <vector>

#include "kernel/services/trace.h"
#include "kernel/atoms/atom.h"

namespace kq {

namespace {

constexpr std::uint32_t kIndexMask = (1u << kHandleIndexBits) - 1;
// Leaves the generation the bits between the index and bit 31, so every handle stays below
// 2147483648.
constexpr std::uint32_t kGenerationLimit = 1u << (31 - kHandleIndexBits);

struct THandleSlot {
    TAtom* Atom = nullptr;
    std::uint32_t Generation = 0;
};

// Slot i holds handle number i + 1 of its generation, so that 0 is never a handle.
struct THandleTable {
    std::vector<THandleSlot> Slots;
    std::deque<std::uint32_t> FreeSlots; // oldest freed first
};

THandleTable& Table() {
    static THandleTable table;
    return table;
}

// Slot 0 gives handle 1 in generation 0; after one release it gives 1 plus 2 to the power
// kHandleIndexBits.
std::uint32_t MakeHandle(std::uint32_t slot, std::uint32_t generation) {
    return (generation << kHandleIndexBits) | (slot + 1);
}

} // namespace

namespace handle_detail {
TRecentHandle gRecent;
} // namespace handle_detail

using handle_detail::gRecent;
using handle_detail::TRecentHandle;

void AcquireAtomHandle(TAtom& atom) {
    THandleTable& table = Table();
    std::uint32_t slot;
    if (!table.FreeSlots.empty()) {
        // Taking the slot freed longest ago spreads reuse over all free slots, which delays the
        // return of an old generation.
        slot = table.FreeSlots.front();
        table.FreeSlots.pop_front();
    } else if (table.Slots.size() < kMaxAtomHandles) {
        slot = static_cast<std::uint32_t>(table.Slots.size());
        table.Slots.emplace_back();
    } else {
        atom.Handle = 0;
        AddTraceLine("Too many atoms: the atom \"" + atom.Name + "\" cannot be named by scripts", true);
        return;
    }
    table.Slots[slot].Atom = &atom;
    atom.Handle = MakeHandle(slot, table.Slots[slot].Generation);
}

void ReleaseAtomHandle(TAtom& atom) {
    if (atom.Handle == 0) return;
    THandleTable& table = Table();
    const std::uint32_t slot = (atom.Handle & kIndexMask) - 1;
    THandleSlot& entry = table.Slots[slot];
    // The remembered pair must go too, as it points straight at the atom and bypasses the
    // generation test.
    if (gRecent.Atom == &atom) gRecent = TRecentHandle{};
    entry.Atom = nullptr;
    entry.Generation = (entry.Generation + 1) % kGenerationLimit;
    table.FreeSlots.push_back(slot);
    atom.Handle = 0;
}

std::uint32_t AtomHandle(const TAtom* atom) {
    if (atom == nullptr) return 0;
    if (atom->Handle != 0) gRecent = TRecentHandle{atom->Handle, const_cast<TAtom*>(atom)};
    return atom->Handle;
}

TAtom* handle_detail::AtomFromTable(std::uint32_t handle) {
    const std::uint32_t index = handle & kIndexMask;
    const THandleTable& table = Table();
    if (index == 0 || index > table.Slots.size() || handle >= (1u << 31)) return nullptr;
    const THandleSlot& entry = table.Slots[index - 1];
    if (entry.Atom == nullptr || entry.Generation != handle >> kHandleIndexBits) return nullptr;
    gRecent = TRecentHandle{handle, entry.Atom};
    return entry.Atom;
}

TAtom* AtomFromHandle(long double value) {
    // Written as a negated range so that NaN fails as well; 5.5 is refused by the floor test.
    if (!(value >= 1 && value < 2147483648.0L) || std::floor(value) != value) return nullptr;
    return AtomFromHandle(static_cast<std::uint32_t>(value));
}

void MakeAtomRef(TAtom* atom, TAtomIDRef& ref) {
    ref.Atom = TAtomRef(atom);
    ref.ID = atom == nullptr ? 0 : atom->ID;
}

TAtom* ResolveAtomRef(const TAtomIDRef& ref) {
    TAtom* atom = ref.Atom.Get();
    // RenumberTree changes IDs, so a reference made before it resolves to nullptr although its
    // atom still lives.
    return atom != nullptr && atom->ID == ref.ID ? atom : nullptr;
}

} // namespace kq

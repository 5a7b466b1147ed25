#pragma once
// Atom handles: the number by which a script names an atom. A handle is an index into one
// program-wide table plus the generation of that table slot, always below 2^31, so it survives a
// round trip through a script number. Once an atom is disposed its handle names no atom; a slot is
// reused only after every other free slot, and with a new generation, so a stale or made-up number
// resolves to no atom instead of to freed memory.

#include <cstdint>

namespace kq {

struct TAtom;

inline constexpr int kHandleIndexBits = 22;
// Largest number of atoms that can hold a handle at one time.
inline constexpr std::uint32_t kMaxAtomHandles = (1u << kHandleIndexBits) - 1;

// Gives Atom a handle (Atom.Handle). Atom keeps handle 0, and a line goes to the error trace, when
// the table is full.
void AcquireAtomHandle(TAtom& atom);

// Frees Atom's handle: from now on it names no atom. Nothing when Atom has none.
void ReleaseAtomHandle(TAtom& atom);

// The handle of Atom as scripts see it; 0 for no atom.
std::uint32_t AtomHandle(const TAtom* atom);

namespace handle_detail {
// The handle handed out or resolved last and its atom: code usually resolves the handle it has just
// been given (the current atom's), which then costs neither a call nor a read of the table.
struct TRecentHandle {
    std::uint32_t Handle = 0;
    TAtom* Atom = nullptr;
};
extern TRecentHandle gRecent;

// AtomFromHandle for a handle other than 0 and the recent one: looked up in the table.
TAtom* AtomFromTable(std::uint32_t handle);
} // namespace handle_detail

// The live atom that Handle names, nullptr for 0, a stale handle or a number that was never handed
// out.
inline TAtom* AtomFromHandle(std::uint32_t handle) {
    // No atom is the most frequent handle after the recent one (an event without an involved atom).
    if (handle == 0) return nullptr;
    if (handle == handle_detail::gRecent.Handle) return handle_detail::gRecent.Atom;
    return handle_detail::AtomFromTable(handle);
}

// The same for a script value: anything that is not a whole number in the range of handles gives
// nullptr.
TAtom* AtomFromHandle(long double value);

// A link to an atom that does not keep it alive: it reads nullptr once the atom is disposed.
class TAtomRef {
public:
    TAtomRef() = default;
    TAtomRef(TAtom* atom) : Handle_(AtomHandle(atom)) {}

    TAtom* Get() const { return AtomFromHandle(Handle_); }
    // True when the link named an atom that has gone since.
    bool Expired() const { return Handle_ != 0 && Get() == nullptr; }

private:
    std::uint32_t Handle_ = 0;
};

// The pair a window keeps to find an atom again: the atom and its number when the pair was made.
struct TAtomIDRef {
    TAtomRef Atom;
    std::int32_t ID = 0;
};

// Ref := (Atom, Atom's ID, or 0 for no atom).
void MakeAtomRef(TAtom* atom, TAtomIDRef& ref);

// The atom of Ref when it still lives and still has the number it had; nullptr otherwise.
TAtom* ResolveAtomRef(const TAtomIDRef& ref);

} // namespace kq

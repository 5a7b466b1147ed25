#pragma once
// The data an atom carries besides attributes: its 3D model references. The table and the attached
// file are kept by TAtomHandler (atom_handler.h).

#include <cstdint>

namespace kq {

struct TAtom;

// Puts ModelID into the first free slot of Atom's Models3D (a slot below 1), or appends a slot;
// returns the slot (1-based).
std::int32_t AddAtomModel3D(TAtom& atom, std::int32_t modelId);

} // namespace kq

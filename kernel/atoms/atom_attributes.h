#pragma once
// Looking up an atom's attributes by name. The attribute list operations that change an atom
// (count, names, clearing) are members of TAtomHandler (atom_handler.h).

#include <string_view>

namespace kq {

struct TAtom;

// The 1-based index of the first attribute of Atom named Name, ignoring the case of the ASCII letters
// only; 0 when Name is empty or no attribute bears it.
int AttributeIndexByName(const TAtom& atom, std::string_view name);

// The same for an atom that may be missing: 0 for nullptr.
int FindAttributeIndex(const TAtom* atom, std::string_view name);

} // namespace kq

#pragma once
// Routine shapes of the built-ins whose one parameter is an atom: a reader of one of its values and
// a change of it. The atom is parameter 1 (a when missing); when it does not resolve, the report of
// AtomParameter stands and the routine returns 0.

#include <string>

#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_references.h"
#include "kernel/atoms/model_changes.h"

namespace kq {

// Read: a callable from const TAtom& to a number.
template <auto Read> long double ReadAtom(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    return AtomParameter(node, 1, atom) ? static_cast<long double>(Read(*atom)) : 0;
}

// Change: a callable taking TAtom&; the routine returns 0.
template <auto Change> long double ChangeAtom(int, TScriptNode* node, std::string&) {
    TAtom* atom = nullptr;
    if (!AtomParameter(node, 1, atom)) return 0;
    NoteModelChange();
    Change(*atom);
    return 0;
}

} // namespace kq

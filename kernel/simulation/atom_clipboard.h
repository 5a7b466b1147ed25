#pragma once
// The atom clipboards. The clipboard tree (the simulator's "clip" root) holds one copied atom with its
// content for the model tree window. TAtomsClipboard holds a selection of atoms as detached copies
// and pastes them back with their relations (container, class, listener, channel links) rebuilt
// among the pasted atoms.

#include <cstdint>
#include <vector>

#include "kernel/atoms/atom_handles.h"

namespace kq {

struct TAtom;
class TSimulator;

using pAtomsArr = std::vector<TAtom*>;

// Index of Atom in Atoms; -1 when absent.
std::int32_t IndexOfAtom(const pAtomsArr& atoms, const TAtom* atom);

class TAtomsClipboard {
public:
    explicit TAtomsClipboard(TSimulator& simulator) : Simulator_(simulator) {}
    ~TAtomsClipboard() { Clear(); }
    TAtomsClipboard(const TAtomsClipboard&) = delete;
    TAtomsClipboard& operator=(const TAtomsClipboard&) = delete;

    // Stores a copy of each atom of Atoms; references into the selection point at the copies, a
    // container that is Root becomes none.
    void CopyAtoms(TAtom* root, const pAtomsArr& atoms);
    // Creates the copies again inside Target, each once its class and container exist. Throws
    // std::runtime_error when a class or a container outside the selection no longer exists; atoms
    // pasted before that stay.
    void PasteAtoms(TAtom* target);
    // Disposes the copies without touching any atom of the model.
    void Clear();
    const pAtomsArr& Copies() const { return Copies_; }

private:
    TAtom* Mapped(const pAtomsArr& atoms, TAtom* atom) const;
    TAtom* PastedFor(TAtom* reference, const std::vector<TAtom*>& pasted, bool& pending) const;
    void LinkPasted(const std::vector<TAtom*>& pasted);

    TSimulator& Simulator_;
    pAtomsArr Copies_;
    // The container of copy i when it lies outside the selection: a link that reads nil once that
    // container has gone, so that a paste never follows a freed record.
    std::vector<TAtomRef> OuterParents_;
};

// The one selection clipboard, made by the start-up and freed at shutdown; nil before.
extern TAtomsClipboard* gAtomsClipboard;

} // namespace kq

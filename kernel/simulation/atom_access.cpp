// The interpreter's view of the atoms (script/atom_access.h), over the atom records and the simulator.

#include "kernel/script/atom_access.h"

#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_handles.h"
#include "kernel/simulation/simulator.h"

namespace kq {

// The three atoms are kept as handles, not as pointers, so that a restore looks each one up again
// instead of reusing an address taken earlier.
TSavedAtomContext SaveAtomContext(const TAtomHandler& atoms) {
    return {AtomHandle(atoms.CurrentAtom), AtomHandle(atoms.Involved), AtomHandle(atoms.LastAtom)};
}

void RestoreAtomContext(TAtomHandler& atoms, const TSavedAtomContext& saved) {
    atoms.CurrentAtom = AtomFromHandle(saved.Current);
    atoms.Involved = AtomFromHandle(saved.Involved);
    atoms.LastAtom = AtomFromHandle(saved.Last);
}

TAtom* RunningAtom(const TAtomHandler& atoms) {
    return atoms.CurrentAtom;
}

// Translates the handle to an atom and back, so the result describes what the lookup found now.
// LastAtom takes that same result, null included; a null Atoms leaves it alone.
std::uint32_t LiveAtomHandle(std::uint32_t handle, TAtomHandler* atoms) {
    TAtom* atom = AtomFromHandle(handle);
    if (atoms != nullptr) atoms->LastAtom = atom;
    return AtomHandle(atom);
}

std::uint32_t LastAtomHandle(const TAtomHandler& atoms) {
    return AtomHandle(atoms.LastAtom);
}

void ForgetLastAtom(TAtomHandler& atoms) {
    atoms.LastAtom = nullptr;
}

const std::string& AtomName(const TAtom& atom) {
    return atom.Name;
}

std::int32_t AtomNumber(const TAtom& atom) {
    return atom.ID;
}

bool AtomAlive(const TAtom& atom) {
    return atom.Alive;
}

// Does nothing while no simulator exists, so a script may ask for it at any time.
void StopSimulationRun() {
    if (gSimulator != nullptr) gSimulator->StopRun();
}

} // namespace kq

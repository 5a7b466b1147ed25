#pragma once
// What the compiler, the evaluator and the execution need of the atoms that running code names. The
// atom records, their handles and the simulator belong to the layers above (kernel/atoms/,
// kernel/simulation/), which run script; the simulation defines these routines
// (simulation/atom_access.cpp), so that the interpreter includes none of their headers.

#include <cstdint>
#include <string>
#include <string_view>

namespace kq {

struct TAtom;
class TAtomHandler;

// c, i and a of running code (TAtomHandler's CurrentAtom, Involved and LastAtom), kept as handles: an
// atom disposed while they are kept comes back as none.
struct TSavedAtomContext {
    std::uint32_t Current = 0;
    std::uint32_t Involved = 0;
    std::uint32_t Last = 0;
};
TSavedAtomContext SaveAtomContext(const TAtomHandler& atoms);
void RestoreAtomContext(TAtomHandler& atoms, const TSavedAtomContext& saved);

// c: the atom whose code runs.
TAtom* RunningAtom(const TAtomHandler& atoms);

// Handle when it names a live atom, otherwise 0. Given Atoms, that atom (or none) becomes a, the atom
// last referred to.
std::uint32_t LiveAtomHandle(std::uint32_t handle, TAtomHandler* atoms = nullptr);
// a: its handle, and a forgotten.
std::uint32_t LastAtomHandle(const TAtomHandler& atoms);
void ForgetLastAtom(TAtomHandler& atoms);

// What error texts show of an atom: its name and number, and whether it is still alive.
const std::string& AtomName(const TAtom& atom);
std::int32_t AtomNumber(const TAtom& atom);
bool AtomAlive(const TAtom& atom);

// Declared with the atom records as well (atoms/atom_attributes.h, atoms/atom.h).
int AttributeIndexByName(const TAtom& atom, std::string_view name);
std::string_view TriggerName(int slot);

// Stops the simulation run when there is a simulator.
void StopSimulationRun();

} // namespace kq

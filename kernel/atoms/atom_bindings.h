#pragma once
// Who hears of an atom: destroy callbacks (called when the atom is disposed) and event bindings
// (change notifications that fire the atom's OnEvent with a code of their own).

#include <cstdint>
#include <memory>

#include "kernel/atoms/atom.h"

namespace kq {

// Stores Callback in the first free slot of Atom's DestroyCallbacks, appending when none is free.
void AddDestroyCallback(TAtom& atom, TOnAtomDestroyEvent callback);
// Frees the first slot whose code equals Callback's.
void RemoveDestroyCallback(TAtom& atom, TOnAtomDestroyEvent callback);

// Without AllowDuplicate, the first slot that already binds Kind is returned unchanged. Otherwise
// (Kind, EventCode, Data) goes into the last slot whose Kind is negative, or into a new slot at the
// end; the slot (0-based) is returned.
std::int32_t BindAtomEvent(TAtom& atom, std::int32_t kind, std::int32_t eventCode,
                           std::unique_ptr<TBindingData> data, bool allowDuplicate);
// The first binding of Kind gets Kind 0 and its data is freed.
void UnbindAtomEvent(TAtom& atom, std::int32_t kind);
// The first binding of Kind, or nullptr.
TAtomEventBinding* FindEventBinding(TAtom& atom, std::int32_t kind);
// Searches Atom, its content, then Atom's following siblings with their content; Atom is left on the
// atom that holds the binding found. nullptr when none (Atom is then left as it was).
TAtomEventBinding* FindEventBindingInTree(std::int32_t kind, TAtom*& atom);

} // namespace kq

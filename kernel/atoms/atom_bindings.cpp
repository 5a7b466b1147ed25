/*
 * Keeps two lists in an atom's rare parts: callbacks for its disposal and bindings from an event
 * kind to an event code with data. Adding goes through EditRare, while removal and lookup test
 * RareParts first and do nothing on an atom without them. Slots are blanked or overwritten, not
 * erased, so the slot numbers BindAtomEvent returns do not shift.
 */
#include "kernel/atoms/atom_bindings.h"

#include <algorithm>

#include "kernel/atoms/atom_tree.h"

namespace kq {

void AddDestroyCallback(TAtom& atom, TOnAtomDestroyEvent callback) {
    std::vector<TOnAtomDestroyEvent>& callbacks = atom.EditRare().DestroyCallbacks;
    // A null Code marks a free slot. Because removal leaves the slot in place, a callback may
    // remove itself while disposal walks this list by index.
    auto free = std::find_if(callbacks.begin(), callbacks.end(),
                             [](const TOnAtomDestroyEvent& entry) { return entry.Code == nullptr; });
    if (free != callbacks.end()) {
        *free = callback;
    } else {
        callbacks.push_back(callback);
    }
}

void RemoveDestroyCallback(TAtom& atom, TOnAtomDestroyEvent callback) {
    if (!atom.RareParts) return;
    std::vector<TOnAtomDestroyEvent>& callbacks = atom.RareParts->DestroyCallbacks;
    auto found = std::find_if(callbacks.begin(), callbacks.end(),
                              [&](const TOnAtomDestroyEvent& entry) { return entry.Code == callback.Code; });
    if (found != callbacks.end()) *found = TOnAtomDestroyEvent{};
}

std::int32_t BindAtomEvent(TAtom& atom, std::int32_t kind, std::int32_t eventCode,
                           std::unique_ptr<TBindingData> data, bool allowDuplicate) {
    auto& bindings = atom.EditRare().EventBindings;
    if (!allowDuplicate) {
        for (std::size_t i = 0; i < bindings.size(); ++i) {
            // The data handed in is freed on this return, since the parameter owns it; the
            // existing binding keeps its own.
            if (bindings[i].Kind == kind) return static_cast<std::int32_t>(i);
        }
    }
    std::size_t slot = bindings.size();
    // Scans from the end: kinds 3, -1, 5, -1 give slot 3, while 3, 5 leave slot at 2, the size,
    // which means append.
    for (std::size_t i = bindings.size(); i-- > 0;) {
        if (bindings[i].Kind < 0) {
            slot = i;
            break;
        }
    }
    if (slot == bindings.size()) bindings.emplace_back();
    bindings[slot] = TAtomEventBinding{kind, eventCode, std::move(data)};
    return static_cast<std::int32_t>(slot);
}

void UnbindAtomEvent(TAtom& atom, std::int32_t kind) {
    if (TAtomEventBinding* binding = FindEventBinding(atom, kind)) {
        binding->Kind = 0;
        binding->Data.reset();
    }
}

// The result points into the vector, so a later BindAtomEvent that appends can leave it dangling.
TAtomEventBinding* FindEventBinding(TAtom& atom, std::int32_t kind) {
    if (!atom.RareParts) return nullptr;
    for (TAtomEventBinding& binding : atom.RareParts->EventBindings) {
        if (binding.Kind == kind) return &binding;
    }
    return nullptr;
}

TAtomEventBinding* FindEventBindingInTree(std::int32_t kind, TAtom*& atom) {
    for (TAtom* sibling = atom; sibling != nullptr; sibling = sibling->NextSibling) {
        // The walk is bounded by sibling, so the outer loop alone moves along the sibling chain
        // and no subtree is searched twice.
        for (TAtom* a = sibling; a != nullptr; a = NextInPreOrder(sibling, a)) {
            if (TAtomEventBinding* binding = FindEventBinding(*a, kind)) {
                atom = a;
                return binding;
            }
        }
    }
    return nullptr;
}

} // namespace kq

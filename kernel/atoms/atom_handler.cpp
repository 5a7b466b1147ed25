#include "kernel/atoms/atom_handler.h"

#include <algorithm>
#include <initializer_list>

#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_tree.h"

namespace kq {

namespace {

// Links made through channel 0 of this atom are held only by the other side's records: they are
// found by walking the trees, so that no record is left pointing at a freed atom.
void DisconnectAllChannels(TAtom& atom, std::initializer_list<TAtom*> roots) {
    if (atom.ZeroChannelLinks != 0) {
        for (TAtom* root : roots)
            DisconnectFromTree(&atom, root);
    }
    if (atom.Channels.empty()) return;
    for (int n = 1; n <= atom.InputChannels; ++n)
        DisconnectInput(&atom, n);
    for (int n = 1; n <= atom.OutputChannels; ++n)
        DisconnectOutput(&atom, n);
    atom.Channels.clear();
    atom.InputChannels = 0;
    atom.OutputChannels = 0;
}

void DetachGuiControls(TAtom& atom) {
    if (!atom.RareParts) return;
    std::vector<TGuiAtomControl*>& controls = atom.RareParts->GuiControls;
    for (std::size_t i = controls.size(); i-- > 0;) {
        TGuiAtomControl* control = controls[i];
        control->Atom = nullptr;
        if (control->OnAtomDestroyed) control->OnAtomDestroyed(*control);
    }
    controls.clear();
}

} // namespace

TAtomHandler::~TAtomHandler() {
    for (TAtom* root : {MainRoot, ClipRoot})
        DisposeTree(root);
    for (TAtom* root : {LibraryRoot, ModelAtom})
        DisposeTree(root); // roots of their own, if any are left
}

void TAtomHandler::UnwatchEarlierSlots(std::span<TAtom*> group) {
    auto found = std::find_if(WatchedSlots_.rbegin(), WatchedSlots_.rend(),
                              [group](std::span<TAtom*> watched) { return watched.data() == group.data(); });
    if (found != WatchedSlots_.rend()) WatchedSlots_.erase(std::next(found).base());
}

void TAtomHandler::DisposeAtom(TAtom* atom) {
    if (atom == nullptr) return;
    // While the record has to stay, so do the code and data that running code may still be using.
    const bool freeNow = CanFreeAtomRecord(*atom);
    if (freeNow) ClearAttributes(*atom);
    DisconnectAllChannels(*atom, {MainRoot, LibraryRoot, ClipRoot});
    if (freeNow) {
        atom->Table.reset();
        FreeTriggerCode(*atom);
    }
    if (atom->Mother != nullptr) {
        --atom->Mother->MotherUses;
        FreeDisposedAtom(atom->Mother);
    }
    atom->Alive = false;
    ReleaseAtomHandle(*atom);
    ClearReferencesTo(*atom);
    NotifyDestroyed(*atom);
    DetachGuiControls(*atom);
    // The record goes with the event bindings' data and the attached-file record.
    atom->FreePending = true;
    FreeDisposedAtom(atom);
}

void TAtomHandler::ClearReferencesTo(const TAtom& atom) {
    for (TAtom** slot : {&MainRoot, &LibraryRoot, &ModelAtom, &ClipRoot, &CurrentAtom, &Involved, &LastAtom,
                         &GlobalKeptAtom, &RouteFrom, &RouteTo}) {
        if (*slot == &atom) *slot = nullptr;
    }
    for (std::span<TAtom*> group : WatchedSlots_)
        for (TAtom*& slot : group)
            if (slot == &atom) slot = nullptr;
    if (Events_ != nullptr) Events_->ForgetAtom(atom);
}

void TAtomHandler::NotifyDestroyed(TAtom& atom) {
    // By index: a callback may add or free slots while the list is called.
    for (std::size_t i = 0; i < atom.Rare().DestroyCallbacks.size(); ++i) {
        const TOnAtomDestroyEvent callback = atom.Rare().DestroyCallbacks[i];
        if (callback.Code != nullptr) callback.Code(callback.Object, atom);
    }
}

// Last child first, down to the leaves, without recursion: a tree may nest deeper than the stack.
void TAtomHandler::DisposeTree(TAtom* root) {
    if (root == nullptr) return;
    TAtom* atom = root;
    while (true) {
        while (atom->LastChild != nullptr)
            atom = atom->LastChild;
        TAtom* container = atom == root ? nullptr : atom->Parent;
        if (atom->Parent != nullptr) {
            UnlinkChild(*atom->Parent, *atom);
            atom->Parent = nullptr;
        }
        DisposeAtom(atom);
        if (container == nullptr) return;
        atom = container;
    }
}

std::int32_t TAtomHandler::RenumberTree(TAtom* atom) {
    for (TAtom* a = atom; a != nullptr; a = NextInPreOrder(atom, a))
        a->ID = ++Count;
    return Count;
}

} // namespace kq

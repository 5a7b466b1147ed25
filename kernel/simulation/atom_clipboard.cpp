/*
 * Sets atoms aside and creates them again, in two independent ways. The simulator's methods keep
 * one atom under Handler.ClipRoot and paste from there. TAtomsClipboard keeps a list of copies
 * without a container, in which Copies_[i], OuterParents_[i] and, during a paste, pasted[i] belong
 * to the same selected atom. CopyAtoms makes all copies before it redirects their references;
 * PasteAtoms creates atoms in repeated passes until their dependencies are met, and LinkPasted
 * then rebuilds listeners and channel links.
 */
#include "kernel/simulation/atom_clipboard.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "kernel/base/text_routines.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_channels.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/atoms/atom_tree.h"
#include "kernel/simulation/simulator.h"

namespace kq {

TAtomsClipboard* gAtomsClipboard = nullptr;

namespace {

std::runtime_error PasteError(const char* what, const std::string& name) {
    return std::runtime_error(std::string("Could not load from clipboard. The ") + what + " of atom '" + name +
                              "' does not exist anymore.");
}

} // namespace

// Compares addresses from the front, so the first match counts. The index is what ties a selected
// atom to its copy and to its paste.
std::int32_t IndexOfAtom(const pAtomsArr& atoms, const TAtom* atom) {
    const auto found = std::find(atoms.begin(), atoms.end(), atom);
    return found == atoms.end() ? -1 : static_cast<std::int32_t>(found - atoms.begin());
}

// --- Clipboard tree ---

// An atom left in the clipboard tree that cannot go (it is the class of other atoms) refuses the copy.
TAtom* TSimulator::CopyToClipboard(TAtom* atom) {
    TAtom* clip = Handler.ClipRoot;
    if (atom == nullptr || clip == nullptr) return nullptr;
    // Removing the last child is enough to empty the tree, because each copy enters only after the
    // one before it has gone.
    if (clip->LastChild != nullptr && !DestroyAtom(clip->LastChild, false)) return nullptr;
    return CreateAtom(atom, clip, atom->Name, true, atom->Location, true, nullptr, true);
}

TAtom* TSimulator::CutAtom(TAtom* atom, bool copyFirst) {
    if (atom == nullptr) return nullptr;
    // Held as a TAtomRef because destroying the atom may take the neighbour with it; the reference
    // then reads nil instead of pointing at a freed record. The result is this neighbour, or the
    // atom itself when it could not be destroyed.
    TAtomRef neighbour(atom->PrevSibling != nullptr ? atom->PrevSibling : atom->NextSibling);
    if (copyFirst) CopyToClipboard(atom);
    return DestroyAtom(atom, false) ? neighbour.Get() : atom;
}

TAtom* TSimulator::PasteFromClipboard(TAtom* container) {
    TAtom* clip = Handler.ClipRoot;
    if (clip == nullptr || clip->FirstChild == nullptr) return nullptr;
    TAtom* source = clip->FirstChild;
    return CreateAtom(source, container, source->Name, true, source->Location, true, nullptr, true);
}

// --- Selection clipboard ---

TAtom* TAtomsClipboard::Mapped(const pAtomsArr& atoms, TAtom* atom) const {
    // Indexes Copies_ with a position in Atoms, so it may be called only after the first loop of
    // CopyAtoms has stored an entry for each atom. An atom outside the selection is returned
    // unchanged.
    const std::int32_t index = IndexOfAtom(atoms, atom);
    return index < 0 ? atom : Copies_[static_cast<std::size_t>(index)];
}

void TAtomsClipboard::CopyAtoms(TAtom* root, const pAtomsArr& atoms) {
    Clear();
    OuterParents_.assign(atoms.size(), TAtomRef());
    const double now = Simulator_.Time;
    for (TAtom* source : atoms) {
        const Vector3d location = TAtomHandler::LocationAt(*source, now);
        TAtom* copy = Simulator_.CreateAtom(source, nullptr, source->Name, true, location, false, nullptr, false);
        // A null result is stored too, since leaving it out would shift the later copies away from
        // their sources.
        Copies_.push_back(copy);
    }
    // A second loop, because an atom may refer to one that stands later in the selection and whose
    // copy the first loop had not made yet.
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        TAtom* source = atoms[i];
        TAtom* copy = Copies_[i];
        if (copy == nullptr) continue;
        // With root R and a selection of A in R and B in A, the copy of A gets no container and
        // the copy of B gets the copy of A. PasteAtoms reads a missing container as its target.
        copy->Parent = source->Parent == root ? nullptr : Mapped(atoms, source->Parent);
        OuterParents_[i] = IndexOfAtom(atoms, copy->Parent) < 0 && IndexOfAtom(Copies_, copy->Parent) < 0
                               ? TAtomRef(copy->Parent)
                               : TAtomRef();
        TAtom* mother = Mapped(atoms, source->Mother);
        if (mother != copy->Mother) {
            // The use count moves with the reference: the former mother loses one use and the new
            // one gains one, which keeps the count right when Clear disposes the copy.
            if (copy->Mother != nullptr) --copy->Mother->MotherUses;
            copy->Mother = mother;
            if (mother != nullptr) ++mother->MotherUses;
        }
        copy->Listener = Mapped(atoms, source->Listener);
        // The pairs are taken over whole and then pointed at the copies. Partner atoms are not
        // told, so for an outside partner the link is known on the copy's side alone.
        copy->Channels = source->Channels;
        for (qchan& pair : copy->Channels) {
            pair.InAtom = Mapped(atoms, pair.InAtom);
            pair.OutAtom = Mapped(atoms, pair.OutAtom);
            pair.OutWaiting = 0;
        }
    }
}

// The atom that Reference stands for when pasting: a stored copy is replaced by its paste (Pending
// when it has none yet); any other atom stands for itself.
TAtom* TAtomsClipboard::PastedFor(TAtom* reference, const std::vector<TAtom*>& pasted, bool& pending) const {
    const std::int32_t index = IndexOfAtom(Copies_, reference);
    if (index < 0) return reference;
    TAtom* atom = pasted[static_cast<std::size_t>(index)];
    // Pending is set here but never cleared, so one flag can gather the lookups of both mother and
    // container.
    pending = pending || atom == nullptr;
    return atom;
}

void TAtomsClipboard::PasteAtoms(TAtom* target) {
    std::vector<TAtom*> pasted(Copies_.size(), nullptr);
    TAtom* mainRoot = Simulator_.Handler.MainRoot;
    // Passes repeat until one creates nothing. For a list of a child followed by its container,
    // the first pass skips the child and creates the container, the second creates the child and
    // the third ends the loop.
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t i = 0; i < Copies_.size(); ++i) {
            TAtom* copy = Copies_[i];
            if (copy == nullptr || pasted[i] != nullptr) continue;
            bool pending = false;
            TAtom* mother = PastedFor(copy->Mother, pasted, pending);
            // Three cases: no stored container means the target, a container among the copies
            // means its paste, and an outside container is read through its guarded link, which is
            // nil once that atom has gone.
            TAtom* container = copy->Parent == nullptr                        ? target
                               : IndexOfAtom(Copies_, copy->Parent) >= 0 ? PastedFor(copy->Parent, pasted, pending)
                                                                          : OuterParents_[i].Get();
            // Must come before the checks below: a pending reference is still null and would be
            // reported as an atom that no longer exists.
            if (pending) continue;
            // A null mother is accepted; any other must still belong to the model tree. The
            // container, by contrast, is required and must be the target or lie inside it.
            if (mother != nullptr && !IsSameOrInTree(mainRoot, mother)) throw PasteError("mother", copy->Name);
            if (container == nullptr || !IsSameOrInTree(target, container)) throw PasteError("parent", copy->Name);
            // The new atom's class is the resolved mother: the copy's own mother reference stands in
            // for it during the call.
            TAtom* storedMother = copy->Mother;
            copy->Mother = mother;
            TAtom* atom = Simulator_.CreateAtom(copy, container, copy->Name, true, copy->Location, false, nullptr, true);
            // The copy gets its own mother back, so that it can be pasted again and the use it
            // holds is given back to the right atom.
            copy->Mother = storedMother;
            pasted[i] = atom;
            progress = true;
        }
    }
    LinkPasted(pasted);
}

void TAtomsClipboard::LinkPasted(const std::vector<TAtom*>& pasted) {
    for (std::size_t i = 0; i < Copies_.size(); ++i) {
        TAtom* atom = pasted[i];
        if (atom == nullptr || !atom->Alive) continue;
        bool pending = false;
        // A listener outside the selection is not touched here; the pasted atom keeps what its
        // creation gave it.
        if (IndexOfAtom(Copies_, Copies_[i]->Listener) >= 0) {
            TAtom* listener = PastedFor(Copies_[i]->Listener, pasted, pending);
            if (listener != nullptr) atom->Listener = listener;
        }
        // Takes the stored pairs but empties both partners, since the stored ones name copies and
        // not pasted atoms. The real links are made in the next loop.
        atom->Channels = Copies_[i]->Channels;
        for (qchan& pair : atom->Channels) {
            pair.InAtom = nullptr;
            pair.OutAtom = nullptr;
        }
    }
    // Runs after the channels of all pasted atoms are reset. In a single loop, the reset of a
    // later atom would wipe out a link just made to it.
    for (std::size_t i = 0; i < Copies_.size(); ++i) {
        TAtom* atom = pasted[i];
        if (atom == nullptr || !atom->Alive) continue;
        const std::vector<qchan>& stored = Copies_[i]->Channels;
        for (std::size_t j = 0; j < stored.size(); ++j) {
            // Channels count from 1, so pair j belongs to channel j + 1; channel 0 has no pair in
            // the list.
            const int channel = static_cast<int>(j + 1);
            const std::int32_t receiver = IndexOfAtom(Copies_, stored[j].OutAtom);
            if (receiver >= 0 && pasted[static_cast<std::size_t>(receiver)] != nullptr)
                ConnectChannels(atom, channel, pasted[static_cast<std::size_t>(receiver)], stored[j].OutPeer);
            const std::int32_t sender = IndexOfAtom(Copies_, stored[j].InAtom);
            // Links between numbered channels are made above from the sender's side. One that
            // starts at the sender's channel 0 appears in no pair of the sender, so it is found
            // here from the receiver.
            if (stored[j].InPeer == 0 && sender >= 0 && pasted[static_cast<std::size_t>(sender)] != nullptr)
                ConnectChannels(pasted[static_cast<std::size_t>(sender)], 0, atom, channel);
        }
    }
}

// The references of a copy are information, not links: they are cleared before the record goes, so
// that its disposal tells no other atom anything. Only the mother use the copy holds is given back.
void TAtomsClipboard::Clear() {
    for (TAtom* copy : Copies_) {
        if (copy == nullptr) continue;
        copy->Parent = nullptr;
        copy->Listener = nullptr;
        for (qchan& pair : copy->Channels) {
            pair.InAtom = nullptr;
            pair.OutAtom = nullptr;
        }
        // Links from channel 0 have no pair to empty, so their count is reset separately before
        // the disposal.
        copy->ZeroChannelLinks = 0;
        Simulator_.Handler.DisposeAtom(copy);
    }
    Copies_.clear();
    OuterParents_.clear();
}

} // namespace kq

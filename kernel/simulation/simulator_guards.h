#pragma once
// Scope guards of the simulator. Trigger code may re-enter the simulator and destroy any atom,
// replace any code and change any context; each dispatch keeps what it needs alive and puts back
// what it changed, also when an exception passes.

#include <deque>
#include <vector>

#include "kernel/base/restore_on_exit.h"
#include "kernel/script/script_node.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_handler.h"
#include "kernel/simulation/event_list.h"

namespace kq {

// Keeps the present value of an atom slot and puts it back at the end of the scope; when that atom is
// disposed meanwhile, the slot gets nullptr instead.
class TWatchedAtomSave {
public:
    TWatchedAtomSave(TAtomHandler& handler, TAtom*& slot) : Handler_(handler), Slot_(slot), Saved_(slot) {
        Handler_.WatchAtomSlot(Saved_);
    }
    ~TWatchedAtomSave() {
        Handler_.UnwatchAtomSlot(Saved_);
        Slot_ = Saved_;
    }
    TWatchedAtomSave(const TWatchedAtomSave&) = delete;
    TWatchedAtomSave& operator=(const TWatchedAtomSave&) = delete;

private:
    TAtomHandler& Handler_;
    TAtom*& Slot_;
    TAtom* Saved_;
};

// The current, involved and last atom (c, i, a) of the handler, put back at the end of the scope;
// one that is disposed meanwhile comes back as nullptr. The three are watched as one group: every
// trigger saves them.
class TAtomContextSave {
public:
    explicit TAtomContextSave(TAtomHandler& handler)
        : Handler_(handler), Saved_{handler.CurrentAtom, handler.Involved, handler.LastAtom} {
        Handler_.WatchAtomSlots(Saved_);
    }
    ~TAtomContextSave() {
        Handler_.UnwatchAtomSlots(Saved_);
        Handler_.CurrentAtom = Saved_[0];
        Handler_.Involved = Saved_[1];
        Handler_.LastAtom = Saved_[2];
    }
    TAtomContextSave(const TAtomContextSave&) = delete;
    TAtomContextSave& operator=(const TAtomContextSave&) = delete;

private:
    TAtomHandler& Handler_;
    TAtom* Saved_[3];
};

// Marks a call tree in use while it is evaluated, so that code replacing the code that holds it
// (FreeExprNode) only asks for its release; the tree is freed when the evaluation is over. A tree
// that a waiting statement holds (it became one during the evaluation, or Owned: the waiting list
// handed it back for a retry) stays marked for the list.
class TNodeHold {
public:
    TNodeHold(TScriptNode* node, const TEventHandler& events, bool owned)
        : Node_(node), Events_(events), Held_(owned || (node->Flags & kNodeInUse) == 0) {
        if (Held_) Node_->Flags |= kNodeInUse;
    }
    ~TNodeHold() {
        if (!Held_ || Events_.IsWaiting(Node_)) return;
        Node_->Flags &= static_cast<std::uint8_t>(~kNodeInUse);
        if (Node_->Flags & kNodeReleaseRequested) FreeExprNode(Node_);
    }
    TNodeHold(const TNodeHold&) = delete;
    TNodeHold& operator=(const TNodeHold&) = delete;

private:
    TScriptNode* Node_;
    const TEventHandler& Events_;
    bool Held_;
};

// Links to the content atoms of Container in order: a walk over them survives trigger code that
// destroys or moves any of them (a gone atom reads nullptr).
inline std::vector<TAtomRef> ContentSnapshot(const TAtom& container) {
    std::vector<TAtomRef> atoms;
    atoms.reserve(static_cast<std::size_t>(container.Content));
    for (TAtom* a = container.FirstChild; a != nullptr; a = a->NextSibling)
        atoms.emplace_back(a);
    return atoms;
}

// Walks the tree under Root depth first, content before its container, on a stack of its own: a
// model tree may nest deeper than the call stack allows. A container is held while its content is
// walked; the content is taken as it stands when the container is entered (LastFirst: in reverse), and
// an atom is entered only when it is still inside that container when its turn comes.
// Enter(atom) -> bool: false leaves the atom out, and its container sees a failed part.
// Leave(atom, partsOk) -> bool: what the atom's container sees; the walk returns Root's.
template <typename Enter, typename Leave>
bool WalkTreePostOrder(TAtom* root, bool lastFirst, Enter enter, Leave leave) {
    struct TFrame {
        explicit TFrame(TAtom* atom) : Atom(atom), Keep(atom), Content(ContentSnapshot(*atom)) {}
        TAtom* Atom;
        TAtomRunGuard Keep;
        std::vector<TAtomRef> Content;
        std::size_t Next = 0;
        bool PartsOk = true;
    };
    if (!enter(root)) return false;
    std::deque<TFrame> stack;
    stack.emplace_back(root);
    while (true) {
        TFrame& top = stack.back();
        if (top.Next < top.Content.size()) {
            const std::size_t index = lastFirst ? top.Content.size() - 1 - top.Next : top.Next;
            ++top.Next;
            TAtom* part = top.Content[index].Get();
            if (part == nullptr || part->Parent != top.Atom) continue;
            if (!enter(part)) {
                top.PartsOk = false;
            } else if (part->FirstChild == nullptr) {
                // A part without content is left at once, held as its frame would hold it.
                TAtomRunGuard keep(part);
                if (!leave(part, true)) top.PartsOk = false;
            } else {
                stack.emplace_back(part);
            }
            continue;
        }
        const bool ok = leave(top.Atom, top.PartsOk);
        stack.pop_back();
        if (stack.empty()) return ok;
        if (!ok) stack.back().PartsOk = false;
    }
}

// Atom stands in its container's content list (during a move it has a container but is in no list).
inline bool IsListed(const TAtom& atom) {
    return atom.Parent != nullptr && (atom.PrevSibling != nullptr || atom.Parent->FirstChild == &atom);
}

// Atom when it is alive, else nullptr.
inline TAtom* LiveOrNull(TAtom* atom) {
    return atom != nullptr && atom->Alive ? atom : nullptr;
}

} // namespace kq

/*
 * Maintains the tree of atoms: children form a doubly linked list under their container, whose
 * Content counts them. Insertion and unlinking keep links, end pointers and count in step, and
 * moves by rank are built from these two. Searches and marking share one pre-order walk that needs
 * no stack, as it climbs back through Parent.
 */
#include "kernel/atom_tree.h"

#include "kernel/atom.h"
#include "kernel/text_routines.h"

namespace kq {

// A null prev puts the atom first. The atom must already be out of its old list, since its former
// neighbours are not touched here.
void InsertChildAfter(TAtom& container, TAtom* prev, TAtom& atom) {
    TAtom* next = prev == nullptr ? container.FirstChild : prev->NextSibling;
    atom.Parent = &container;
    atom.PrevSibling = prev;
    atom.NextSibling = next;
    (prev == nullptr ? container.FirstChild : prev->NextSibling) = &atom;
    (next == nullptr ? container.LastChild : next->PrevSibling) = &atom;
    ++container.Content;
}

void AppendChild(TAtom& container, TAtom& atom) {
    InsertChildAfter(container, container.LastChild, atom);
}

// The neighbours, or the container's end pointers, are joined before the atom's own links are
// cleared, because those links tell where to join. Parent keeps its old value until the next
// insertion.
void UnlinkChild(TAtom& container, TAtom& atom) {
    (atom.PrevSibling == nullptr ? container.FirstChild : atom.PrevSibling->NextSibling) = atom.NextSibling;
    (atom.NextSibling == nullptr ? container.LastChild : atom.NextSibling->PrevSibling) = atom.PrevSibling;
    atom.PrevSibling = nullptr;
    atom.NextSibling = nullptr;
    --container.Content;
}

// Children come first, then the next sibling, then the next sibling of the nearest ancestor that
// has one. Stopping at root keeps the walk out of root's own siblings. The atom passed in must not
// be nullptr.
TAtom* NextInPreOrder(const TAtom* root, TAtom* atom) {
    if (atom->FirstChild != nullptr) return atom->FirstChild;
    while (atom != nullptr && atom != root) {
        if (atom->NextSibling != nullptr) return atom->NextSibling;
        atom = atom->Parent;
    }
    return nullptr;
}

namespace {

// Root itself is tested too; among several matches the first in pre-order wins.
template <typename Match> TAtom* FindInTree(TAtom* root, Match match) {
    for (TAtom* atom = root; atom != nullptr; atom = NextInPreOrder(root, atom)) {
        if (match(*atom)) return atom;
    }
    return nullptr;
}

} // namespace

TAtom* FindAtomByID(TAtom* root, std::int32_t id) {
    return FindInTree(root, [id](const TAtom& atom) { return atom.ID == id; });
}

TAtom* FindAtomByLoadID(TAtom* root, std::int32_t loadId) {
    return FindInTree(root, [loadId](const TAtom& atom) { return atom.LoadID == loadId; });
}

TAtom* FindAtomByName(TAtom* root, std::string_view name) {
    return FindInTree(root, [name](const TAtom& atom) { return SameTextAscii(atom.Name, name); });
}

// Root does not count as being in its own tree.
bool IsInTree(const TAtom* root, const TAtom* atom) {
    if (root == nullptr || atom == nullptr || root->Content == 0) return false;
    for (TAtom* a = root->FirstChild; a != nullptr; a = NextInPreOrder(root, a)) {
        if (a == atom) return true;
    }
    return false;
}

bool IsSameOrInTree(const TAtom* root, const TAtom* atom) {
    return atom != nullptr && (atom == root || IsInTree(root, atom));
}

void SetLoadIDs(TAtom* atom, std::int32_t value) {
    for (TAtom* a = atom; a != nullptr; a = NextInPreOrder(atom, a))
        a->LoadID = value;
}

void ClearLoadIDs(TAtom* atom) {
    SetLoadIDs(atom, 0);
}

// Walks from the nearer end: with Content 10, rank 8 takes two steps back from LastChild. This
// relies on Content matching the list's length.
TAtom* ChildByRank(std::int32_t n, const TAtom* atom) {
    if (atom == nullptr || n <= 0 || n > atom->Content) return nullptr;
    TAtom* child;
    if (n > atom->Content / 2) {
        child = atom->LastChild;
        for (std::int32_t i = atom->Content; i > n; --i)
            child = child->PrevSibling;
    } else {
        child = atom->FirstChild;
        for (std::int32_t i = 1; i < n; ++i)
            child = child->NextSibling;
    }
    return child;
}

std::int32_t RankOf(const TAtom* atom) {
    if (atom == nullptr) return 0;
    std::int32_t rank = 1;
    for (const TAtom* a = atom->PrevSibling; a != nullptr; a = a->PrevSibling)
        ++rank;
    return rank;
}

// Ranks beyond either end are clamped to first or last.
void SetAtomRank(std::int32_t rank, TAtom* atom) {
    if (atom == nullptr || atom->Parent == nullptr || atom->Parent->Content < 2) return;
    TAtom& container = *atom->Parent;
    if (rank <= 1) {
        if (atom == container.FirstChild) return;
        UnlinkChild(container, *atom);
        InsertChildAfter(container, nullptr, *atom);
    } else if (rank >= container.Content) {
        if (atom == container.LastChild) return;
        UnlinkChild(container, *atom);
        AppendChild(container, *atom);
    } else {
        // Unlinking first makes the ranks count the other children only: moving B to rank 4 in A B
        // C D E leaves A C D E, where rank 3 is D, and gives A C D B E.
        UnlinkChild(container, *atom);
        InsertChildAfter(container, ChildByRank(rank - 1, &container), *atom);
    }
}

} // namespace kq

#include "kernel/atoms/atom_tree.h"

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>

#include "kernel/base/same_bytes.h"
#include "kernel/base/text_routines.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_walk.h"
#include "kernel/atoms/model_changes.h"

namespace kq {

namespace {

// FindAtomByName keeps its last answers: a model file looks up the same mother atom after atom, and
// the walk to it may pass many atoms. The answer to (root, name), the first match in pre-order,
// stays true as long as
// - no atom is unlinked and no record freed (either forgets every answer: the answer or its root may
//   be gone, and a sub-tree may come back elsewhere);
// - an atom that is linked in has no content and a name that does not match (an atom with content
//   forgets every answer): the atoms that were there keep their order and the new one cannot match;
// - a renamed atom neither takes a matching name nor was the answer (either forgets that answer).
// Links change only in InsertChildAfter and UnlinkChild, names only through RenameAtom or before a
// fresh record is first linked, records go only through ~TAtom: each of these checks here.
struct TFoundName {
    const TAtom* Root = nullptr;
    TAtom* Found = nullptr;
    std::string Name; // as it was searched; another spelling is another answer
};

struct TFoundNames {
    static constexpr std::size_t kSize = 4;
    std::array<TFoundName, kSize> Entries;
    std::size_t Count = 0;
    std::size_t Next = 0;        // the entry that a new answer replaces once all are taken
    std::uint64_t NameSizes = 0; // bit (size % 64) set for the size of each kept name

    // The names are a few letters long: compared in place, without a call of memcmp.
    TAtom* const* Find(const TAtom* root, std::string_view name) const {
        for (std::size_t i = 0; i < Count; ++i) {
            const std::string& kept = Entries[i].Name;
            if (Entries[i].Root == root && kept.size() == name.size() &&
                SameBytes(kept.data(), name.data(), name.size()))
                return &Entries[i].Found;
        }
        return nullptr;
    }

    void Keep(const TAtom* root, std::string_view name, TAtom* found) {
        TFoundName& entry = Count < kSize ? Entries[Count++] : Entries[std::exchange(Next, (Next + 1) % kSize)];
        entry.Root = root;
        entry.Found = found;
        entry.Name.assign(name);
        NoteSizes();
    }

    // False when no kept name can match Name: a quick test before the answers are checked.
    bool MayMatch(std::string_view name) const { return ((NameSizes >> (name.size() % 64)) & 1) != 0; }

    bool IsAnswer(const TAtom& atom) const {
        for (std::size_t i = 0; i < Count; ++i)
            if (Entries[i].Found == &atom) return true;
        return false;
    }

    // Forgets the answers that Atom was, or that an atom named Name could now be.
    void ForgetFor(const TAtom& atom, std::string_view name) {
        for (std::size_t i = 0; i < Count;) {
            if (Entries[i].Found != &atom && !SameTextAscii(Entries[i].Name, name)) {
                ++i;
                continue;
            }
            if (i != --Count) std::swap(Entries[i], Entries[Count]);
        }
        NoteSizes();
    }

    void NoteSizes() {
        NameSizes = 0;
        for (std::size_t i = 0; i < Count; ++i)
            NameSizes |= std::uint64_t{1} << (Entries[i].Name.size() % 64);
    }
};

TFoundNames gFoundNames;

// FindAtomByLoadID indexes the whole tree of its root at its first look-up: a model file numbers its
// atoms and then names them by number for every connection and pending event. The index holds the
// first atom in pre-order of each number and stays true while no atom is linked in or unlinked, no
// record freed and no number changed (each drops it; numbers change only through SetLoadID and
// SetLoadIDs).
struct TLoadIDIndex {
    const TAtom* Root = nullptr; // nullptr while there is no index
    std::unordered_map<std::int32_t, TAtom*> First;
};

TLoadIDIndex gLoadIDIndex;

void DropLoadIDIndex() {
    gLoadIDIndex.Root = nullptr;
}

} // namespace

void ForgetFoundNames() {
    gFoundNames.Count = 0;
    gFoundNames.NameSizes = 0;
    DropLoadIDIndex();
}

void RenameAtom(TAtom& atom, std::string_view name) {
    NoteModelChange();
    if (gFoundNames.MayMatch(name) || gFoundNames.IsAnswer(atom)) gFoundNames.ForgetFor(atom, name);
    // The atoms of a model file are created without a name and named next: appending to an empty name
    // costs less than the general assign, which has to allow for a name that overlaps its own.
    if (atom.Name.empty())
        atom.Name.append(name);
    else
        atom.Name.assign(name);
}

// An atom linked in cannot be the answer of a root other than itself, whose walk does not change.
void InsertChildAfter(TAtom& container, TAtom* prev, TAtom& atom) {
    NoteModelChange();
    DropLoadIDIndex();
    if (atom.FirstChild != nullptr)
        ForgetFoundNames();
    else if (gFoundNames.MayMatch(atom.Name))
        gFoundNames.ForgetFor(atom, atom.Name);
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

void UnlinkChild(TAtom& container, TAtom& atom) {
    NoteModelChange();
    ForgetFoundNames();
    (atom.PrevSibling == nullptr ? container.FirstChild : atom.PrevSibling->NextSibling) = atom.NextSibling;
    (atom.NextSibling == nullptr ? container.LastChild : atom.NextSibling->PrevSibling) = atom.PrevSibling;
    atom.PrevSibling = nullptr;
    atom.NextSibling = nullptr;
    --container.Content;
}

TAtom* NextInPreOrder(const TAtom* root, TAtom* atom) {
    if (atom->FirstChild != nullptr) return atom->FirstChild;
    while (atom != nullptr && atom != root) {
        if (atom->NextSibling != nullptr) return atom->NextSibling;
        atom = atom->Parent;
    }
    return nullptr;
}

namespace {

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
    if (root == nullptr) return nullptr;
    if (gLoadIDIndex.Root != root) {
        gLoadIDIndex.First.clear();
        for (TAtom* a = root; a != nullptr; a = NextInPreOrder(root, a))
            gLoadIDIndex.First.try_emplace(a->LoadID, a);
        gLoadIDIndex.Root = root;
    }
    const auto found = gLoadIDIndex.First.find(loadId);
    return found != gLoadIDIndex.First.end() ? found->second : nullptr;
}

namespace {

// FindAtomByName without a kept answer; out of line, so that a kept answer is given without a frame.
[[gnu::noinline]] TAtom* FindAndKeepName(TAtom* root, std::string_view name) {
    TAtom* found = FindInTree(root, [name](const TAtom& atom) { return SameTextAscii(atom.Name, name); });
    gFoundNames.Keep(root, name, found);
    return found;
}

} // namespace

TAtom* FindAtomByName(TAtom* root, std::string_view name) {
    if (root == nullptr) return nullptr;
    if (TAtom* const* found = gFoundNames.Find(root, name)) return *found;
    return FindAndKeepName(root, name);
}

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

void SetLoadID(TAtom& atom, std::int32_t value) {
    DropLoadIDIndex();
    atom.LoadID = value;
}

void SetLoadIDs(TAtom* atom, std::int32_t value) {
    gLoadIDIndex = {}; // its memory too: the numbers of a whole model go at once
    WalkPreOrderAhead(atom, atom, [value](TAtom& a) { a.LoadID = value; });
}

void ClearLoadIDs(TAtom* atom) {
    SetLoadIDs(atom, 0);
}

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
        UnlinkChild(container, *atom);
        InsertChildAfter(container, ChildByRank(rank - 1, &container), *atom);
    }
}

} // namespace kq

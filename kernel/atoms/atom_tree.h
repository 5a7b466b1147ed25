#pragma once
// The links of the atom tree: the content list of a container, pre-order walks and searches, and the
// rank of an atom in its container. A container's content is a doubly linked list (FirstChild,
// LastChild, PrevSibling, NextSibling) of Content atoms whose Parent is the container.

#include <cstdint>
#include <string_view>

namespace kq {

struct TAtom;

// Sets Atom's Parent to Container and links it in after Prev (at the front when Prev is nullptr).
void InsertChildAfter(TAtom& container, TAtom* prev, TAtom& atom);
// Sets Atom's Parent to Container and links it in at the end of its content.
void AppendChild(TAtom& container, TAtom& atom);
// Takes Atom out of Container's content list; Atom's Parent is left as it is.
void UnlinkChild(TAtom& container, TAtom& atom);

// The atom after Atom in a pre-order walk of Root's sub-tree; nullptr when the walk is over.
TAtom* NextInPreOrder(const TAtom* root, TAtom* atom);

// Pre-order searches of Root's sub-tree, Root itself first; nullptr when none or Root is nullptr.
TAtom* FindAtomByID(TAtom* root, std::int32_t id);
// Indexes Root's tree at its first look-up, and again after a change of the links or numbers.
TAtom* FindAtomByLoadID(TAtom* root, std::int32_t loadId);
// Names compare ignoring the case of the ASCII letters only. The last few answers are kept and
// given again while no change of the links or names could alter them.
TAtom* FindAtomByName(TAtom* root, std::string_view name);
// Atom's Name := Name. Every rename of an atom goes through here, so that the kept answers of
// FindAtomByName stay true; only a fresh record may be named directly before it is first linked.
void RenameAtom(TAtom& atom, std::string_view name);
// Forgets the kept answers of FindAtomByName and FindAtomByLoadID; done when an atom record is freed.
void ForgetFoundNames();

// Atom lies below Root (Root itself excluded).
bool IsInTree(const TAtom* root, const TAtom* atom);
// Atom is Root or lies below it; false for a nullptr Atom.
bool IsSameOrInTree(const TAtom* root, const TAtom* atom);

// Atom's LoadID := Value. Every change of a LoadID goes through here or SetLoadIDs.
void SetLoadID(TAtom& atom, std::int32_t value);
// LoadID := Value in Atom's whole sub-tree; ClearLoadIDs sets 0.
void SetLoadIDs(TAtom* atom, std::int32_t value);
void ClearLoadIDs(TAtom* atom);

// The N-th content atom of Atom (1-based); nullptr when Atom is nullptr or N is outside 1..Content.
TAtom* ChildByRank(std::int32_t n, const TAtom* atom);
// 1 + the number of atoms before Atom in its container; 0 for nullptr.
std::int32_t RankOf(const TAtom* atom);
// Moves Atom to position Rank of its container's content list; a rank below 1 means the front, one
// beyond the content the end.
void SetAtomRank(std::int32_t rank, TAtom* atom);

} // namespace kq

/*
 * Lists, as script text, what a sub-tree draws from outside itself: atom files of mothers beyond
 * it and files of its icons, 3D models, textures and sounds. One pre-order walk hands each atom to
 * CollectAtom, which adds mothers before resources. Found keeps first-seen order without
 * duplicates.
 */
#include "kernel/atoms/resource_references.h"

#include <algorithm>
#include <cstdint>

#include "kernel/base/text_routines.h"
#include "kernel/services/service_registry.h"
#include "kernel/services/view_services.h"
#include "kernel/atoms/atom.h"
#include "kernel/atoms/atom_tree.h"

namespace kq {

namespace {

bool InsideTree(const TAtom* atom, const TAtom* root) {
    for (; atom != nullptr; atom = atom->Parent)
        if (atom == root) return true;
    return false;
}

class TResourceReferences {
public:
    explicit TResourceReferences(const TAtom* root) : Root_(root) {}

    // Root's sub-tree in pre-order, without recursion: a tree may nest deeper than the stack allows.
    // The walk only reads the atoms.
    void Collect(const TAtom& root) {
        for (const TAtom* atom = &root; atom != nullptr; atom = NextInPreOrder(&root, const_cast<TAtom*>(atom)))
            CollectAtom(*atom);
    }

    std::vector<std::string> Found;

private:
    void CollectAtom(const TAtom& atom) {
        std::string indent;
        // Stops at the first mother inside the tree, whatever lies further up. Outside mothers A,
        // then B, give pdir([atoms\A.atm]) and, indented by one blank, pdir([atoms\B.atm]).
        for (const TAtom* mother = atom.Mother; mother != nullptr && !InsideTree(mother, Root_);
             mother = mother->Mother) {
            Add(indent + "pdir([atoms\\" + mother->Name + ".atm])");
            indent += ' ';
        }
        ViewServices& views = Views();
        if (atom.Icon != 0) AddFile(views.Icons2D().GetFileName(atom.Icon));
        AddFiles(views.Models3D(), atom.Rare().Models3D);
        AddFiles(views.Textures(), atom.Rare().Textures);
        AddFiles(views.Sounds(), atom.Rare().Sounds);
    }

    void Add(const std::string& text) {
        // The indent is part of the text compared, so one mother met at two depths is listed
        // twice.
        if (std::find(Found.begin(), Found.end(), text) == Found.end()) Found.push_back(text);
    }
    // An id that names no resource has no file and adds nothing.
    void AddFile(const std::string& file) {
        if (!file.empty()) Add(PathToScriptText(file));
    }
    template <class List> void AddFiles(const List& list, const RResourceIDs& ids) {
        for (const std::int32_t id : ids)
            if (id != 0) AddFile(list.GetFileName(id));
    }

    const TAtom* Root_;
};

} // namespace

std::vector<std::string> ResourceReferences(const TAtom& root) {
    TResourceReferences references(&root);
    references.Collect(root);
    // Found is a member, so without std::move the return would copy it.
    return std::move(references.Found);
}

} // namespace kq

#pragma once
// The items of an atom tree in a tree widget, made and removed on stacks of their own: the atom tree
// may nest deeper than the call stack allows, and Qt deletes an item's children by recursion.

#include <QTreeWidget>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "kernel/atoms/atom.h"

namespace kq {

// Makes the items of Root's sub-tree, an atom's contents in order under its item:
// Make(parent item or nullptr, atom, position among its siblings from 1; 0 for Root) returns the
// item it made.
template <class Make> void AddAtomItems(TAtom* root, Make make) {
    struct TPending {
        QTreeWidgetItem* Parent;
        TAtom* Atom;
        int Position;
    };
    std::vector<TPending> pending{{nullptr, root, 0}};
    while (!pending.empty()) {
        const TPending next = pending.back();
        pending.pop_back();
        QTreeWidgetItem* item = make(next.Parent, next.Atom, next.Position);
        const std::size_t first = pending.size();
        int position = 1;
        for (TAtom* child = next.Atom->FirstChild; child != nullptr; child = child->NextSibling)
            pending.push_back({item, child, position++});
        std::reverse(pending.begin() + static_cast<std::ptrdiff_t>(first), pending.end());
    }
}

// Deletes every item of Tree, the deepest first.
void ClearAtomItems(QTreeWidget& tree);

} // namespace kq

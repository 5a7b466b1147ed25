#include "environment/model/atom_tree_items.h"

namespace kq {

// Each item taken out of a tree, or out of an item, has its whole sub-tree walked by Qt: the items
// leave the tree once, then go leaf by leaf from the bottom, each a leaf without a tree when it goes.
void ClearAtomItems(QTreeWidget& tree) {
    while (QTreeWidgetItem* item = tree.takeTopLevelItem(tree.topLevelItemCount() - 1)) {
        while (item != nullptr) {
            if (item->childCount() > 0) {
                item = item->child(item->childCount() - 1);
                continue;
            }
            QTreeWidgetItem* parent = item->parent();
            delete item;
            item = parent;
        }
    }
}

} // namespace kq

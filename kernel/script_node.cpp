#include "kernel/script_node.h"

namespace kq {

void FreeExprNode(PScriptNode& node) {
    if (node == nullptr) return;
    if (node->Flags & kNodeInUse) {
        node->Flags |= kNodeReleaseRequested;
        node = nullptr;
        return;
    }
    for (PScriptNode& param : node->Params) FreeExprNode(param);
    delete node;
    node = nullptr;
}

} // namespace kq

#include "kernel/script_node.h"

#include <vector>

namespace kq {

// A node in use is only marked; its owner frees it when the use ends. The walk keeps its own list
// instead of recursing, as a tree read from a file may nest deeper than the stack allows.
void FreeExprNode(PScriptNode& node) {
    std::vector<PScriptNode> pending;
    auto take = [&pending](PScriptNode& next) {
        if (next == nullptr) return;
        if (next->Flags & kNodeInUse)
            next->Flags |= kNodeReleaseRequested;
        else
            pending.push_back(next);
        next = nullptr;
    };
    take(node);
    while (!pending.empty()) {
        PScriptNode next = pending.back();
        pending.pop_back();
        for (PScriptNode& param : next->Params) take(param);
        delete next;
    }
}

} // namespace kq

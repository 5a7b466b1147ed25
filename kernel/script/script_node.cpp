#include "kernel/script/script_node.h"

#include <array>
#include <vector>

namespace kq {

namespace {

// The nodes still to free: most trees are small enough for the buffer on the stack, so that freeing
// them allocates nothing; a larger tree spills into the vector. Popped last in, first out.
class TPendingNodes {
public:
    void Push(PScriptNode node) {
        if (fCount < fLocal.size())
            fLocal[fCount++] = node;
        else
            fMore.push_back(node);
    }
    bool Empty() const { return fCount == 0 && fMore.empty(); }
    PScriptNode Pop() {
        if (fMore.empty()) return fLocal[--fCount];
        PScriptNode node = fMore.back();
        fMore.pop_back();
        return node;
    }

private:
    std::array<PScriptNode, 32> fLocal;
    std::size_t fCount = 0;
    std::vector<PScriptNode> fMore;
};

} // namespace

// A node in use is only marked; its owner frees it when the use ends. The walk keeps its own list
// instead of recursing, as a tree read from a file may nest deeper than the stack allows.
void FreeExprNode(PScriptNode& node) {
    TPendingNodes pending;
    auto take = [&pending](PScriptNode& next) {
        if (next == nullptr) return;
        if (next->Flags & kNodeInUse)
            next->Flags |= kNodeReleaseRequested;
        else
            pending.Push(next);
        next = nullptr;
    };
    take(node);
    while (!pending.Empty()) {
        PScriptNode next = pending.Pop();
        for (PScriptNode& param : next->Params) take(param);
        delete next;
    }
}

void ClearExpression(TExpression& expression) {
    expression.Text.clear();
    expression.Code = nullptr;
}

} // namespace kq

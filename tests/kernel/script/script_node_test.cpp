#include <gtest/gtest.h>

#include <cstdint>
#include <functional>

#include "kernel/script/script_node.h"

namespace kq {
namespace {

// Every write that gives a node a hold flag it did not have counts, however it is written; other
// writes do not.
TEST(ScriptNodeTest, WritesThatGiveANodeAHoldFlagCount) {
    struct Case {
        const char* Name;
        std::uint8_t Start;
        std::function<void(TNodeFlags&)> Write;
        std::uint64_t Counted;
    };
    const Case cases[] = {
        {"a hold flag assigned", 0, [](TNodeFlags& flags) { flags = kNodeInUse; }, 1},
        {"a hold flag added", kNodeLinked, [](TNodeFlags& flags) { flags |= kNodeDebugRecord; }, 1},
        {"the release asked for", kNodeInUse, [](TNodeFlags& flags) { flags |= kNodeReleaseRequested; }, 1},
        {"two hold flags at once", 0, [](TNodeFlags& flags) { flags |= kNodeInUse | kNodeDebugRecord; }, 1},
        {"a held node's flags copied", 0, [](TNodeFlags& flags) { flags = TNodeFlags(kNodeInUse); }, 1},
        {"a hold flag it had", kNodeInUse, [](TNodeFlags& flags) { flags |= kNodeInUse; }, 0},
        {"kind and link flags", 0, [](TNodeFlags& flags) { flags = kNodeNumber | kNodeLinked; }, 0},
        {"a hold flag taken away", kNodeInUse,
         [](TNodeFlags& flags) { flags &= static_cast<std::uint8_t>(~kNodeInUse); }, 0},
    };
    for (const Case& item : cases) {
        TNodeFlags flags(item.Start);
        const std::uint64_t before = TNodeFlags::Holds();
        item.Write(flags);
        EXPECT_EQ(TNodeFlags::Holds() - before, item.Counted) << item.Name;
    }
}

// A tree freed while a statement holds it is only marked for release, which counts as a hold.
TEST(ScriptNodeTest, FreeingATreeInUseMarksItAndCounts) {
    PScriptNode node = new TScriptNode;
    node->Flags = kNodeInUse;
    PScriptNode holder = node;
    const std::uint64_t before = TNodeFlags::Holds();
    FreeExprNode(node);
    EXPECT_EQ(node, nullptr);
    EXPECT_EQ(holder->Flags, kNodeInUse | kNodeReleaseRequested);
    EXPECT_EQ(TNodeFlags::Holds() - before, 1u);
    holder->Flags = 0;
    FreeExprNode(holder);
}

} // namespace
} // namespace kq

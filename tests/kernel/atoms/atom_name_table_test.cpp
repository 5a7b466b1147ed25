#include <gtest/gtest.h>

#include <string>

#include "kernel/atoms/atom_name_table.h"

namespace kq {
namespace {

TEST(AtomNameTableTest, LibraryCodesGiveTheCurrentNames) {
    const struct {
        std::string Name;
        std::string Expected;
    } cases[] = {
        {"T050 Product", "Product"},
        {"t050 old product", "Product"}, // letter case ignored
        {"T0", "T0"},
        {"t192-turntableunit 1", "Turntable Unit"}, // the longer code stands first
        {"T192-TURNTABLE", "Turntable"},
        {"T136-A-PORTAL CRANE", "Portal Crane"},
        {"T136-PORTAL CRANE", "Portal Crane"},
        {"T136-CRANE", "Crane"},
        {"T029", "StatusList"}, // the last row
        {"Queue", "Queue"},
        {"queue", "queue"}, // an unmatched name keeps its letters
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OldAtomNameToCurrent(c.Name), c.Expected) << c.Name;
        // The quick test may only rule out names that stay unchanged.
        EXPECT_TRUE(MayBeOldAtomName(c.Name) || c.Expected == c.Name) << c.Name;
    }
    EXPECT_FALSE(MayBeOldAtomName("Queue"));
    EXPECT_FALSE(MayBeOldAtomName(""));
}

} // namespace
} // namespace kq

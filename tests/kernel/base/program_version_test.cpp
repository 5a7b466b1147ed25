/*
 * Checks that a version text is split into its first two parts and whatever follows the third dot.
 */
#include "kernel/base/program_version.h"

#include <gtest/gtest.h>

namespace kq {
namespace {

TEST(ProgramVersion, SplitIntoHeadAndBuild) {
    const struct {
        const char* Version;
        const char* Head;
        const char* Tail;
    } cases[] = {
        {"6.0.0.455", "6.0", "455"}, {"6.0.0", "6.0", ""}, {"6.0", "", ""}, {"", "", ""},
        {"1.2.3.4.5", "1.2", "4.5"},
    };
    for (const auto& c : cases) {
        // The preset texts prove that both results are overwritten, also when the version has too
        // few parts. The third part is in neither result.
        std::string head = "old";
        std::string tail = "old";
        SplitProgramVersion(c.Version, head, tail);
        EXPECT_EQ(head, c.Head) << c.Version;
        EXPECT_EQ(tail, c.Tail) << c.Version;
    }
    EXPECT_EQ(GetProgramFileVersion(), "6.0.0.455");
}

} // namespace
} // namespace kq

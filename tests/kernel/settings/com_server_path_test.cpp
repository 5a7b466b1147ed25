#include "kernel/settings/com_server_path.h"

#include <gtest/gtest.h>

namespace kq {
namespace {

// The headless links read no server registrations: every ProgID is unknown and gives an empty text.
TEST(ComServerPathFromProgIDTest, WithoutTheLinksEveryProgIDIsUnknown) {
    for (const char* progID : {"KQ.KQApp", "Word.Application", "", "x.y.z"})
        EXPECT_EQ(ComServerPathFromProgID(progID), "") << progID;
}

} // namespace
} // namespace kq

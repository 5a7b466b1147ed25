#include "kernel/com_server_path.h"

#include <gtest/gtest.h>

namespace kq {
namespace {

// Without a class registry every ProgID is unknown: the answer for an unknown class, an empty text.
TEST(ComServerPathFromProgIDTest, EveryProgIDIsUnknownAndGivesAnEmptyText) {
    for (const char* progID : {"Word.Application", "", "CLSID\\{00000000-0000-0000-0000-000000000000}", "x.y.z"})
        EXPECT_EQ(ComServerPathFromProgID(progID), "") << progID;
}

} // namespace
} // namespace kq

/*
 * Allocates blocks of four sizes, checks their alignment, fills them to the last byte and frees
 * them with the size they were allocated with.
 */
#include "kernel/large_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace kq::testing {
namespace {

TEST(LargeBlocks, AlignmentFollowsTheSizeAndTheWholeBlockIsUsable) {
    struct Case {
        std::size_t Bytes;
        std::size_t Alignment;
    };
    // The limit is 2 MiB: one byte less needs only cache line alignment, and 5 MiB + 3 needs 2
    // MiB.
    for (const Case& c : {Case{100, kCacheLine}, Case{(std::size_t{2} << 20) - 1, kCacheLine},
                          Case{std::size_t{2} << 20, std::size_t{2} << 20},
                          Case{(std::size_t{5} << 20) + 3, std::size_t{2} << 20}}) {
        void* block = AllocateLargeBlock(c.Bytes);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % c.Alignment, 0u) << c.Bytes;
        std::memset(block, 0xA5, c.Bytes);
        EXPECT_EQ(static_cast<unsigned char*>(block)[c.Bytes - 1], 0xA5);
        FreeLargeBlock(block, c.Bytes);
    }
}

} // namespace
} // namespace kq::testing

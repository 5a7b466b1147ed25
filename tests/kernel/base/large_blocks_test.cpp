#include "kernel/base/large_blocks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

namespace kq::testing {
namespace {

TEST(LargeBlocks, AlignmentFollowsTheSizeAndTheWholeBlockIsUsable) {
    struct Case {
        std::size_t Bytes;
        std::size_t Alignment;
    };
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

// More slots than one block holds, for each slot alignment: every slot is distinct, aligned and
// usable, and a freed slot is the next one taken.
TEST(LargeBlocks, SlotPoolCutsDistinctSlotsAndReusesFreedOnes) {
    constexpr std::size_t kSlotBytes = 980;
    constexpr std::size_t kCount = 3000; // about 1.5 blocks of slots rounded up to 992 or 1024 bytes
    for (const std::size_t alignment : {kCacheLine, std::size_t{32}}) {
        SCOPED_TRACE(alignment);
        TSlotPool pool(kSlotBytes, alignment);
        std::vector<void*> slots;
        for (std::size_t k = 0; k < kCount; ++k) {
            slots.push_back(pool.Take());
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(slots.back()) % alignment, 0u);
            std::memset(slots.back(), static_cast<int>(k % 251), kSlotBytes);
        }
        std::set<void*> distinct(slots.begin(), slots.end());
        EXPECT_EQ(distinct.size(), kCount);
        for (std::size_t k = 0; k < kCount; ++k)
            ASSERT_EQ(static_cast<unsigned char*>(slots[k])[kSlotBytes - 1], k % 251) << k;
        pool.Give(slots[7]);
        EXPECT_EQ(pool.Take(), slots[7]);
    }
}

} // namespace
} // namespace kq::testing

#pragma once
// Memory for large arrays that are read at random (the event heap, the event records): a block of
// 2 MiB or more is aligned to 2 MiB and marked for transparent huge pages, so that reads spread over
// it cost far fewer address translation misses. Smaller blocks are aligned to a cache line.

#include <cstddef>
#include <vector>

namespace kq {

inline constexpr std::size_t kCacheLine = 64;

void* AllocateLargeBlock(std::size_t bytes);
// Bytes must be the size the block was allocated with.
void FreeLargeBlock(void* block, std::size_t bytes);

// Slots of one size cut from blocks of 2 MiB: many objects read at random share few huge pages. A
// freed slot is used again before a new one is cut; the blocks go only with the pool.
class TSlotPool {
public:
    // Slots are aligned to Alignment, a power of two up to a cache line.
    explicit TSlotPool(std::size_t slotBytes, std::size_t alignment = kCacheLine);
    TSlotPool(const TSlotPool&) = delete;
    TSlotPool& operator=(const TSlotPool&) = delete;
    ~TSlotPool();

    // Uninitialised memory for one object.
    void* Take();
    void Give(void* slot);

private:
    std::size_t BlockBytes() const;

    std::size_t SlotBytes_;
    std::vector<void*> Free_;
    std::vector<std::byte*> Blocks_;
    std::byte* Next_ = nullptr; // the unused rest of the newest block
    std::byte* End_ = nullptr;
};

} // namespace kq

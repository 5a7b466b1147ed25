/*
 * Hands out raw memory whose alignment, a cache line or 2 MiB, follows from the requested size
 * alone. Release works that alignment out again, which is why it needs the same size. The pool
 * cuts slots from such blocks and takes returned slots first, last in, first out.
 */
#include "kernel/base/large_blocks.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>

namespace kq {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t AlignmentFor(std::size_t bytes) {
    return bytes >= kHugePage ? kHugePage : kCacheLine;
}

// 100 bytes become 128, and one byte over 2 MiB becomes 4 MiB, so a huge-page block covers whole
// huge pages.
std::size_t RoundedSize(std::size_t bytes) {
    const std::size_t alignment = AlignmentFor(bytes);
    return (bytes + alignment - 1) / alignment * alignment;
}

} // namespace

void* AllocateLargeBlock(std::size_t bytes) {
    const std::size_t size = RoundedSize(bytes);
    void* block = ::operator new (size, std::align_val_t{AlignmentFor(bytes)});
    // Only a hint: without huge pages the block works the same.
    if (AlignmentFor(bytes) == kHugePage) madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void FreeLargeBlock(void* block, std::size_t bytes) {
    // The unsized form: sized deallocation is not on in every compiler by default.
    ::operator delete (block, std::align_val_t{AlignmentFor(bytes)});
}

// A slot of 70 bytes aligned to 64 takes 128, which keeps the slots behind the first aligned too.
TSlotPool::TSlotPool(std::size_t slotBytes, std::size_t alignment)
    : SlotBytes_((slotBytes + alignment - 1) / alignment * alignment) {}

TSlotPool::~TSlotPool() {
    for (std::byte* block : Blocks_)
        FreeLargeBlock(block, BlockBytes());
}

std::size_t TSlotPool::BlockBytes() const {
    return std::max(kHugePage, SlotBytes_);
}

void* TSlotPool::Take() {
    if (!Free_.empty()) {
        void* slot = Free_.back();
        Free_.pop_back();
        return slot;
    }
    // Before the first block both pointers are null, so the rest is 0 and a block is fetched.
    if (static_cast<std::size_t>(End_ - Next_) < SlotBytes_) {
        Next_ = static_cast<std::byte*>(AllocateLargeBlock(BlockBytes()));
        Blocks_.push_back(Next_);
        End_ = Next_ + BlockBytes();
    }
    void* slot = Next_;
    Next_ += SlotBytes_;
    return slot;
}

void TSlotPool::Give(void* slot) {
    Free_.push_back(slot);
}

} // namespace kq

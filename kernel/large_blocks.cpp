/*
 * Allocates and frees blocks whose rounded size and alignment both follow from the requested byte
 * count, so nothing about them is stored with the block.
 */
#include "kernel/large_blocks.h"

#include <sys/mman.h>

#include <new>

namespace kq {

namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t AlignmentFor(std::size_t bytes) {
    return bytes >= kHugePage ? kHugePage : kCacheLine;
}

// Rounds up to whole multiples of the alignment: 100 bytes become 128, and 3 MiB become 4 MiB.
std::size_t RoundedSize(std::size_t bytes) {
    const std::size_t alignment = AlignmentFor(bytes);
    return (bytes + alignment - 1) / alignment * alignment;
}

} // namespace

void* AllocateLargeBlock(std::size_t bytes) {
    const std::size_t size = RoundedSize(bytes);
    void* block = ::operator new(size, std::align_val_t{AlignmentFor(bytes)});
    // Only a hint: without huge pages the block works the same.
    if (AlignmentFor(bytes) == kHugePage) madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void FreeLargeBlock(void* block, std::size_t bytes) {
    ::operator delete(block, RoundedSize(bytes), std::align_val_t{AlignmentFor(bytes)});
}

} // namespace kq

#pragma once
// Memory for large arrays that are read at random (the event heap, the event records): a block of
// 2 MiB or more is aligned to 2 MiB and marked for transparent huge pages, so that reads spread over
// it cost far fewer address translation misses. Smaller blocks are aligned to a cache line.

#include <cstddef>

namespace kq {

inline constexpr std::size_t kCacheLine = 64;

void* AllocateLargeBlock(std::size_t bytes);
// Bytes must be the size the block was allocated with.
void FreeLargeBlock(void* block, std::size_t bytes);

} // namespace kq

/*
 * Passes libFuzzer's bytes unchanged to the shared WaveFileEntry.
 */
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return kq::fuzz::WaveFileEntry(data, size);
}

/*
 * Walks the chunks of a RIFF WAVE image once and derives the frame count from its format and data
 * chunks. GetWaveInfo loads the whole file through ReadWaveFile, passes the bytes to ReadWaveInfo
 * and adds the duration. The result holds offsets into the file instead of pointers, so it
 * outlives the bytes it was read from. Parsing that stops early may leave some fields filled, so
 * Valid has to be tested before the others are used.
 */
#include "kernel/files/wave_file.h"

#include <algorithm>
#include <fstream>

#include "kernel/services/headless_support.h"

namespace kq {

namespace {

// Little-endian whatever the host's byte order. The caller makes sure that four bytes lie at At.
std::uint32_t Read32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[at + 2]) << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

std::uint16_t Read16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] | bytes[at + 1] << 8);
}

bool IdAt(std::span<const std::uint8_t> bytes, std::size_t at, const char* id) {
    return std::equal(id, id + 4, bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

struct TFormat {
    std::uint16_t Tag = 0, Channels = 0, BlockAlign = 0, BitsPerSample = 0;
    std::uint32_t SampleRate = 0;
};

} // namespace

TWaveInfo ReadWaveInfo(std::span<const std::uint8_t> bytes) {
    TWaveInfo info;
    if (bytes.size() < 12 || !IdAt(bytes, 0, "RIFF") || !IdAt(bytes, 8, "WAVE")) return info;
    bool haveFormat = false;
    bool haveData = false;
    TFormat format;
    std::size_t at = 12;
    while ((!haveFormat || !haveData) && bytes.size() - at >= 8) {
        const std::size_t size = Read32(bytes, at + 4);
        const std::size_t body = at + 8;
        if (size > bytes.size() - body) return info; // the chunk claims more than the file holds
        if (IdAt(bytes, at, "fmt ")) {
            if (size < 16) return info;
            format = {Read16(bytes, body), Read16(bytes, body + 2), Read16(bytes, body + 12),
                      Read16(bytes, body + 14), Read32(bytes, body + 4)};
            if (format.Tag != 1) return info;
            haveFormat = true;
        } else if (IdAt(bytes, at, "data")) {
            info.DataOffset = body;
            info.DataSize = size;
            haveData = true;
        }
        // An odd chunk is followed by a pad byte, as RIFF prescribes: reading the next header without
        // it, one byte early, would refuse a sound whose LIST chunk before "data" has an odd size.
        at = body + size + (size & 1);
        // A last chunk of odd size without its pad byte puts At one past the end. Leaving here
        // keeps the chunks already found and stops the unsigned subtraction in the loop condition
        // from wrapping.
        if (at > bytes.size()) break;
    }
    if (!haveFormat || !haveData || format.BlockAlign == 0 || format.Channels == 0 ||
        format.SampleRate == 0 || format.BitsPerSample == 0)
        return info;
    info.Frames = static_cast<std::int32_t>(info.DataSize / format.BlockAlign);
    info.Channels = format.Channels;
    info.BitsPerSample = format.BitsPerSample;
    // Clamped so that a huge rate does not turn negative in the signed field.
    info.SampleRate = static_cast<std::int32_t>(std::min<std::uint32_t>(format.SampleRate, INT32_MAX));
    // Block align and sample size are independent fields of the file and may disagree: 1000 data
    // bytes with block align 2, two channels and 16 bits give 500 frames that need 2000 bytes, so
    // the file is refused.
    info.Valid = WaveSampleBytes(info) <= info.DataSize;
    return info;
}

std::size_t WaveSampleBytes(const TWaveInfo& info) {
    return static_cast<std::size_t>(info.Frames) * static_cast<std::size_t>(info.Channels) *
           static_cast<std::size_t>(info.BitsPerSample / 8);
}

std::vector<std::uint8_t> ReadWaveFile(const std::string& fileName) {
    std::ifstream file(fileName, std::ios::binary | std::ios::ate);
    if (!file) return {};
    const std::streamoff size = file.tellg();
    if (size < 0 || static_cast<std::size_t>(size) > kMaxWaveFileBytes) return {};
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    file.seekg(0);
    if (!file.read(reinterpret_cast<char*>(bytes.data()), size)) return {};
    return bytes;
}

TWaveInfo GetWaveInfo(const std::string& fileName) {
    if (LowerExtension(fileName) != "wav") return {};
    // The temporary vector lives until the end of this statement, which is as long as the span
    // over it is used.
    TWaveInfo info = ReadWaveInfo(ReadWaveFile(fileName));
    if (info.Valid) info.Duration = static_cast<double>(info.Frames) / info.SampleRate;
    return info;
}

} // namespace kq

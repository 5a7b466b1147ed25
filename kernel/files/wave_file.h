#pragma once
// Reading RIFF WAVE files of PCM samples. Every chunk header, size and offset is checked against the
// bytes that are there; odd chunk sizes are padded to even as RIFF prescribes, and the "data" chunk
// may come before or after the "fmt " chunk.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace kq {

struct TWaveInfo {
    bool Valid = false;
    std::int32_t Frames = 0; // data bytes / block align
    std::int32_t Channels = 0;
    std::int32_t BitsPerSample = 0;
    std::int32_t SampleRate = 0;
    double Duration = 0; // seconds; filled by GetWaveInfo
    // Where the sample bytes lie in the file.
    std::size_t DataOffset = 0;
    std::size_t DataSize = 0;
};

// The format of a wave file held in Bytes; Valid false for anything that is no PCM wave file.
TWaveInfo ReadWaveInfo(std::span<const std::uint8_t> bytes);

// The file's format with its duration; Valid false for a file without the ".wav" extension (any
// case), one that cannot be read or is larger than kMaxWaveFileBytes.
TWaveInfo GetWaveInfo(const std::string& fileName);

// The file's bytes; empty when it cannot be read or is too large.
std::vector<std::uint8_t> ReadWaveFile(const std::string& fileName);

// The bytes handed to the sound library: Frames x Channels x (BitsPerSample / 8).
std::size_t WaveSampleBytes(const TWaveInfo& info);

constexpr std::size_t kMaxWaveFileBytes = std::size_t{1} << 30;

} // namespace kq

#pragma once
// Wave files made in memory for the tests: a RIFF header and the chunks given, in their order.

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace kq::testing {

struct TChunk {
    std::string Id;
    std::vector<std::uint8_t> Body;
    bool Pad = true; // an odd body is followed by one pad byte, as RIFF prescribes
};

inline void Put(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// A "fmt " chunk; BlockAlign 0 takes channels x bytes per sample.
inline TChunk FormatChunk(int channels, int rate, int bits, int tag = 1, int blockAlign = 0) {
    if (blockAlign == 0) blockAlign = channels * (bits / 8);
    std::vector<std::uint8_t> body;
    Put(body, static_cast<std::uint32_t>(tag), 2);
    Put(body, static_cast<std::uint32_t>(channels), 2);
    Put(body, static_cast<std::uint32_t>(rate), 4);
    Put(body, static_cast<std::uint32_t>(rate * blockAlign), 4);
    Put(body, static_cast<std::uint32_t>(blockAlign), 2);
    Put(body, static_cast<std::uint32_t>(bits), 2);
    return {"fmt ", body};
}

// A "data" chunk of Size bytes counting up from 0.
inline TChunk DataChunk(std::size_t size) {
    std::vector<std::uint8_t> body(size);
    for (std::size_t i = 0; i < size; ++i)
        body[i] = static_cast<std::uint8_t>(i);
    return {"data", body};
}

inline std::vector<std::uint8_t> WaveBytes(const std::vector<TChunk>& chunks) {
    std::vector<std::uint8_t> out{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const TChunk& chunk : chunks) {
        out.insert(out.end(), chunk.Id.begin(), chunk.Id.end());
        Put(out, static_cast<std::uint32_t>(chunk.Body.size()), 4);
        out.insert(out.end(), chunk.Body.begin(), chunk.Body.end());
        if (chunk.Pad && chunk.Body.size() % 2 != 0) out.push_back(0);
    }
    const auto riffSize = static_cast<std::uint32_t>(out.size() - 8);
    for (int i = 0; i < 4; ++i)
        out[4 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(riffSize >> (8 * i));
    return out;
}

// A 16-bit mono wave of 22050 Hz with Frames frames, written to Path.
inline void WriteWaveFile(const std::string& path, std::size_t frames = 100) {
    const std::vector<std::uint8_t> bytes = WaveBytes({FormatChunk(1, 22050, 16), DataChunk(frames * 2)});
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace kq::testing

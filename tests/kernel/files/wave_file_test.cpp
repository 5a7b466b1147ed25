/*
 * Feeds wave headers to ReadWaveInfo as byte vectors from the wave builder, and to GetWaveInfo as
 * files in a sandbox folder. The vectors vary the order of the chunks, leave chunks out, or carry
 * sizes and marks that do not fit the file. Accepted files are compared in their format, frame
 * count and data position.
 */
#include "kernel/files/wave_file.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "tests/builtins/file_sandbox.h"
#include "tests/kernel/files/wave_builder.h"

namespace kq {
namespace {

using namespace kq::testing;

TEST(WaveFile, FormatAndFramesAreReadWhateverTheChunkOrder) {
    struct TCase {
        std::string what;
        std::vector<std::uint8_t> bytes;
        bool valid;
        std::int32_t frames, channels, bits, rate;
        std::size_t sampleBytes;
    };
    const TChunk list{"LIST", std::vector<std::uint8_t>(7, 'x')}; // odd: padded
    // 1002 bytes of 16-bit stereo hold 1002 / 4 = 250 whole frames, hence 1000 sample bytes. The
    // block align of 0xFFFF + 1 is stored in two bytes and so becomes 0; a plain 0 would make
    // FormatChunk work out a value itself.
    const TCase cases[] = {
        {"8-bit mono", WaveBytes({FormatChunk(1, 8000, 8), DataChunk(1000)}), true, 1000, 1, 8, 8000, 1000},
        {"16-bit stereo", WaveBytes({FormatChunk(2, 44100, 16), DataChunk(1002)}), true, 250, 2, 16, 44100,
         1000},
        {"LIST between", WaveBytes({FormatChunk(1, 8000, 8), list, DataChunk(10)}), true, 10, 1, 8, 8000, 10},
        {"data first", WaveBytes({DataChunk(20), FormatChunk(2, 8000, 8)}), true, 10, 2, 8, 8000, 20},
        {"odd data first", WaveBytes({list, DataChunk(9), FormatChunk(1, 8000, 8)}), true, 9, 1, 8, 8000, 9},
        {"not PCM", WaveBytes({FormatChunk(1, 8000, 8, 3), DataChunk(10)}), false, 0, 0, 0, 0, 0},
        {"no data", WaveBytes({FormatChunk(1, 8000, 8)}), false, 0, 0, 0, 0, 0},
        {"no format", WaveBytes({DataChunk(10)}), false, 0, 0, 0, 0, 0},
        {"block align 0", WaveBytes({FormatChunk(1, 8000, 8, 1, 0xFFFF + 1), DataChunk(10)}), false, 0, 0, 0,
         0, 0},
        {"short format", WaveBytes({TChunk{"fmt ", {1, 0, 1, 0}}, DataChunk(10)}), false, 0, 0, 0, 0, 0},
        {"block align below the frame", WaveBytes({FormatChunk(2, 8000, 16, 1, 1), DataChunk(10)}), false, 0,
         0, 0, 0, 0},
        {"empty", {}, false, 0, 0, 0, 0, 0},
    };
    for (const TCase& c : cases) {
        const TWaveInfo info = ReadWaveInfo(c.bytes);
        EXPECT_EQ(info.Valid, c.valid) << c.what;
        // A refused file is judged by Valid alone.
        if (!c.valid) continue;
        EXPECT_EQ(std::make_tuple(info.Frames, info.Channels, info.BitsPerSample, info.SampleRate,
                                  WaveSampleBytes(info)),
                  std::make_tuple(c.frames, c.channels, c.bits, c.rate, c.sampleBytes))
            << c.what;
        // The sample bytes start where the data chunk's body does: 0, 1, 2, ...
        EXPECT_EQ(c.bytes[info.DataOffset + 1], 1) << c.what;
    }
}

TEST(WaveFile, SizesBeyondTheFileAndBrokenHeadersAreRefused) {
    std::vector<std::uint8_t> truncated = WaveBytes({FormatChunk(1, 8000, 8), DataChunk(100)});
    // The data chunk still claims 100 bytes while 99 are left.
    truncated.resize(truncated.size() - 1);
    std::vector<std::uint8_t> notRiff = WaveBytes({FormatChunk(1, 8000, 8), DataChunk(4)});
    notRiff[0] = 'X';
    std::vector<std::uint8_t> notWave = WaveBytes({FormatChunk(1, 8000, 8), DataChunk(4)});
    notWave[8] = 'X';
    std::vector<std::uint8_t> hugeChunk =
        WaveBytes({TChunk{"junk", {}}, FormatChunk(1, 8000, 8), DataChunk(4)});
    // Bytes 16 to 19 are the size of the first chunk, after the 12 bytes of the RIFF header and
    // the id. With this size a 32-bit sum of position and size would wrap: 20 + 0xFFFFFFFF gives
    // 19.
    hugeChunk[16] = hugeChunk[17] = hugeChunk[18] = hugeChunk[19] = 0xFF;
    for (const auto& bytes : {truncated, notRiff, notWave, hugeChunk})
        EXPECT_FALSE(ReadWaveInfo(bytes).Valid);
    // Header bytes alone, and a chunk header cut short.
    std::vector<std::uint8_t> cut = WaveBytes({});
    EXPECT_FALSE(ReadWaveInfo(cut).Valid);
    // Three of the eight bytes that a chunk header has.
    cut.insert(cut.end(), {'f', 'm', 't'});
    EXPECT_FALSE(ReadWaveInfo(cut).Valid);
}

TEST(WaveFile, OnlyWavFilesAreReadAndTheirDurationKnown) {
    const TFileSandbox folder("kq_wave_");
    for (const char* name : {"a.wav", "b.WAV", "c.wave"})
        WriteWaveFile(folder.PathOf(name), 11025);
    const TWaveInfo a = GetWaveInfo(folder.PathOf("a.wav"));
    EXPECT_TRUE(a.Valid);
    // 11025 frames at 22050 Hz.
    EXPECT_DOUBLE_EQ(a.Duration, 0.5);
    EXPECT_TRUE(GetWaveInfo(folder.PathOf("b.WAV")).Valid);
    // Same bytes as the other two, so the extension alone decides; its letter case does not
    // matter.
    EXPECT_FALSE(GetWaveInfo(folder.PathOf("c.wave")).Valid);
    EXPECT_FALSE(GetWaveInfo(folder.PathOf("missing.wav")).Valid);
}

} // namespace
} // namespace kq

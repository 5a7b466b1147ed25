/*
 * Checks how script lines are packed into a marked zlib stream and how that stream is turned back
 * into text. CompressStringListToFile writes the marker and the deflated lines,
 * HasCompressedTextMarker recognises the result, and DecompressText checks and inflates it.
 * ReadFileText does the same for a file when asked to. The tests compare round trips with text
 * joined here, and feed damaged, cut or oversized streams to see the matching error. The cases sit
 * around the sizes of the internal buffers, where a change is most likely to break something.
 */
#include "kernel/files/compression.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "tests/kernel/files/stored_compressed_text.h"
#include "tests/test_folder.h"

namespace kq {
namespace {

std::string Compress(const std::vector<std::string>& lines) {
    std::ostringstream out;
    CompressStringListToFile(out, lines);
    return out.str();
}

// The expected text: CR LF follows the last line as well, so a list of three empty lines gives six
// bytes.
std::string Joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}

// Characters run from '!' to 'z', so a line contains no space, CR or LF. With 90 equally likely
// characters one carries about 6.5 bits, and deflate can save only about a fifth.
std::string RandomLine(std::size_t length, unsigned seed) {
    std::mt19937 random(seed);
    std::string line(length, ' ');
    for (char& c : line)
        c = static_cast<char>('!' + random() % 90);
    return line;
}

// E is the exception type that must arrive, or a base of it. Another type passes through to the
// test framework, which reports it as a failure.
template <typename E> void ExpectThrowWithText(const std::function<void()>& call, const std::string& part) {
    try {
        call();
        ADD_FAILURE() << "no exception";
    } catch (const E& e) {
        EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << e.what();
    }
}

class CompressionFiles : public ::testing::Test {
protected:
    void SetUp() override {
        mDir =
            TestFolderPath("compression_");
        // Clears away what an interrupted earlier run may have left.
        std::filesystem::remove_all(mDir);
        std::filesystem::create_directories(mDir);
    }
    void TearDown() override { std::filesystem::remove_all(mDir); }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = (mDir / name).string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }

    std::filesystem::path mDir;
};

TEST(CompressedText, LinesRoundTripWithCrLfAfterEveryLine) {
    const std::vector<std::vector<std::string>> cases = {
        {"one line"},
        {"", "", ""},
        {"Dim x := 1", "x := x + 1", ""},
        {std::string(16380, 'a')},           // with CR LF exactly fills the input area
        {std::string(16381, 'b'), "after"},  // one byte too long for the input area with CR LF
        {"before", std::string(20000, 'c')}, // deflated from its own memory
        std::vector<std::string>(3000, "a line of script text that repeats"), // many input flushes
    };
    for (const auto& lines : cases) {
        const std::string compressed = Compress(lines);
        // Stops the test here if the marker is missing, because DecompressText would then throw
        // and hide the real cause.
        ASSERT_TRUE(HasCompressedTextMarker(compressed));
        EXPECT_EQ(DecompressText(compressed), Joined(lines)) << lines.size() << " lines";
    }
}

TEST(CompressedText, OutputLargerThanTheOutputAreaIsWrittenInBlocks) {
    std::vector<std::string> lines;
    for (unsigned i = 0; i < 90; ++i)
        lines.push_back(RandomLine(16000, i)); // about 1.4 MB, little to gain
    const std::string compressed = Compress(lines);
    // Makes sure the test does its job: 90 lines of 16000 random characters shrink to roughly 1.17
    // million bytes, still above this size. Text that packed better would not get past the first
    // block.
    EXPECT_GT(compressed.size(), std::size_t{1048560});
    EXPECT_EQ(DecompressText(compressed), Joined(lines));
}

TEST(CompressedText, EmptyLineListWritesNothing) {
    // No lines means no marker and no stream either, unlike a single empty line, which still gives
    // a CR LF.
    EXPECT_EQ(Compress({}), "");
}

TEST(CompressedText, WriteFailureOfTheFileIsReported) {
    // Opening this device works, but writing to it fails as on a full disk. So short a text can
    // sit in the stream's own buffer, where the failure does not show until the buffer is flushed.
    std::ofstream full("/dev/full", std::ios::binary);
    if (!full) GTEST_SKIP() << "/dev/full is missing";
    ExpectThrowWithText<EKQCompression>([&] { CompressStringListToFile(full, {"x"}); }, "Can not write file");
}

TEST(CompressedText, MarkerIsRecognisedOnlyWithDataBehindIt) {
    // The marker must match byte for byte, case included, and at least one byte must follow it. A
    // text that consists of the marker alone therefore counts as plain.
    const std::string marker(kCompressedTextMarker);
    const struct {
        std::string bytes;
        bool expected;
    } cases[] = {
        {"", false},
        {marker, false},
        {marker + "x", true},
        {"KQ\x63\x01\x08\x08\x08\x09x", false},
        {"kq\x63\x01\x08\x08\x08\x08x", false},
        {"plain script text", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasCompressedTextMarker(c.bytes), c.expected) << c.bytes;
}

TEST(CompressedText, HighlyCompressedTextNeedsManyBufferGrowths) {
    const std::vector<std::string> lines(40000, "SetLoc(1, 2, 3, c)");
    const std::string compressed = Compress(lines);
    // The lines make 40000 * 20 = 800000 bytes, so the packed form must stay below 8000. A result
    // buffer sized from the input is then far too small and has to grow again and again.
    ASSERT_LT(compressed.size() * 100, Joined(lines).size()); // grows by about 1% per step
    EXPECT_EQ(DecompressText(compressed), Joined(lines));
}

TEST(CompressedText, DamagedTruncatedAndForeignInputIsRefused) {
    const std::string good = Compress({"first line", "second line", std::string(3000, 'z')});
    std::string flipped = good;
    flipped[flipped.size() - 2] ^= 0x55; // the stream's check value
    std::string badHeader = good;
    // The first byte behind the 8-byte marker. A zlib header read as a 16-bit number must be
    // divisible by 31; this bit changes it by 256, which leaves a remainder of 8.
    badHeader[8] ^= 0x01;
    const struct {
        std::string source;
        std::string message;
    } cases[] = {
        {flipped, "Decompression error (-3): incorrect data check"},
        {badHeader, "Decompression error (-3): incorrect header check"},
        {good.substr(0, good.size() - 5), "Decompression error (-5): buffer error"}, // cut short
        {std::string(kCompressedTextMarker), "Decompression error (-5): buffer error"},
        {"plain text", "does not begin with the compressed text marker"},
    };
    for (const auto& c : cases)
        ExpectThrowWithText<EDecompressionError>([&] { DecompressText(c.source); }, c.message);
}

TEST(CompressedText, TextChangedInsideASoundStreamIsRefusedByItsCheckValue) {
    const std::string text = RandomLine(100000, 7);
    std::string changed = testing::StoredCompressedText(text);
    // Changes one bit in the middle of the text while the stream can still be inflated, so the
    // check value is all that can reveal it.
    changed[changed.size() / 2] ^= 0x20;
    ASSERT_EQ(DecompressText(testing::StoredCompressedText(text)), text);
    ExpectThrowWithText<EDecompressionError>([&] { DecompressText(changed); },
                                             "Decompression error (-3): incorrect data check");
    // Asking for the length alone must verify the check value too.
    ExpectThrowWithText<EDecompressionError>([&] { CheckedTextLength(changed); }, "incorrect data check");
}

// The check value summed 16 bytes at a time is zlib's: every length around the steps and blocks,
// bytes at their largest (the sums' worst case) and at random, from the start value and from others.
TEST(CompressedText, CheckValueIsZlibsAdler32) {
    std::mt19937 random(54);
    std::string bytes(70000, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    const std::string largest(70000, '\xFF');
    // Besides the steps of 16, the lengths surround 5536 and 5552, both multiples of 16, and their
    // doubles 11072 and 11104. zlib itself sums 5552 bytes before it reduces, the longest run that
    // cannot overflow 32 bits.
    const std::size_t lengths[] = {0,    1,    15,   16,   17,    31,    32,    33,   5535,
                                   5536, 5537, 5552, 5553, 11072, 11104, 65536, 70000};
    for (const std::string* source : std::initializer_list<const std::string*>{&bytes, &largest})
        for (const std::uint32_t start : {1u, 0xFFF0FFF0u, 0x12345678u}) // both halves below 65521
            for (const std::size_t length : lengths)
                for (const std::size_t offset : {std::size_t{0}, std::size_t{3}}) {
                    // Keeps the range inside the buffer: with offset 3 the longest case covers
                    // 69997 bytes. That offset also makes the data start away from a 16-byte
                    // boundary.
                    const std::size_t count = std::min(length, source->size() - offset);
                    const auto* data = reinterpret_cast<const Bytef*>(source->data() + offset);
                    EXPECT_EQ(AdlerCheckValue(start, data, count),
                              adler32(start, data, static_cast<uInt>(count)))
                        << length << " bytes from " << start;
                }
}

// A stream of zeros that inflates to one byte more than a script text may hold.
std::string ZeroBomb() {
    z_stream stream{};
    deflateInit(&stream, 1);
    const std::string zeros(1 << 20, '\0');
    std::string out(kCompressedTextMarker);
    std::string chunk(1 << 16, '\0');
    // Sends the same block of zeros again and again, so the text is never held in memory as a
    // whole. The limit is 256 such blocks, and one more pass adds the single byte that goes beyond
    // it.
    for (std::size_t left = kMaxScriptTextSize + 1; left > 0;) {
        const std::size_t piece = std::min(zeros.size(), left);
        left -= piece;
        // Z_FINISH goes with the last piece, since nothing may be added to the stream after it.
        const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
        stream.avail_in = static_cast<uInt>(piece);
        int code = Z_OK;
        do {
            stream.next_out = reinterpret_cast<Bytef*>(chunk.data());
            stream.avail_out = static_cast<uInt>(chunk.size());
            code = deflate(&stream, flush);
            // Takes over just the part of the chunk that deflate filled. The loop repeats until
            // the input is used up and, for the last piece, until Z_STREAM_END, as finished output
            // may need several chunks.
            out.append(chunk.data(), chunk.size() - stream.avail_out);
        } while (stream.avail_in > 0 || (flush == Z_FINISH && code != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return out;
}

TEST(CompressedText, TextAboveTheLimitIsRefused) {
    ExpectThrowWithText<EDecompressionError>([] { DecompressText(ZeroBomb()); },
                                             "inflates to more than 268435456 bytes");
}

TEST_F(CompressionFiles, ReadFileTextDecompressesOnlyWhenAskedAndMarked) {
    const std::string compressed = Compress({"a", "b"});
    const std::string packed = Write("packed.mod", compressed);
    EXPECT_EQ(ReadFileText(packed, true), "a\r\nb\r\n");
    EXPECT_EQ(ReadFileText(packed, false), compressed);
    const std::string markerOnly = Write("marker.mod", std::string(kCompressedTextMarker));
    // A file with nothing behind the marker comes back unchanged, although DecompressText would
    // refuse the same bytes.
    EXPECT_EQ(ReadFileText(markerOnly, true), kCompressedTextMarker);
    const std::string plain = Write("plain.mod", "Dim x\r\n");
    EXPECT_EQ(ReadFileText(plain, true), "Dim x\r\n");
}

TEST_F(CompressionFiles, ReadFileTextReportsFileProblems) {
    const std::string empty = Write("empty.mod", "");
    ExpectThrowWithText<EKQCompression>([&] { ReadFileText(empty, true); }, "File length is zero.");
    ExpectThrowWithText<EKQCompression>([&] { ReadFileText((mDir / "missing.mod").string(), true); },
                                        "Invalid file handle.");
    // A folder gets the same error as a missing file.
    ExpectThrowWithText<EKQCompression>([&] { ReadFileText(mDir.string(), true); }, "Invalid file handle.");
    const std::string damaged = Write("damaged.mod", std::string(kCompressedTextMarker) + "not a stream");
    EXPECT_THROW(ReadFileText(damaged, true), EDecompressionError);
    // Without the request to decompress, the content is not examined, so a damaged file can still
    // be read as it is.
    EXPECT_EQ(ReadFileText(damaged, false), std::string(kCompressedTextMarker) + "not a stream");
}

} // namespace
} // namespace kq

/*
 * Checks PictureBytesHoldDeclaredSize, which decides whether a picture's bytes can hold the width
 * and height its header declares. The helpers build small BMP, GIF and JPEG files byte by byte, so
 * that the declared size and the amount of data can be chosen independently. One JPEG comes from
 * the program's own writer instead. A single table then pairs each byte string with the expected
 * answer, often one that just suffices beside one that is just too short.
 */
#include "kernel/files/picture_bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kernel/files/byte_stream.h"
#include "kernel/files/picture_conversion.h"

namespace kq {
namespace {

using namespace std::string_literals;

// Gives the low Size bytes of Value, lowest first: Le(40, 4) is 28 00 00 00 in hex. A negative
// height passes as its two's complement, so -3 becomes FD FF FF FF. Size must not exceed 4, the
// width of the shifted value.
std::string Le(std::uint32_t value, int size) {
    std::string bytes;
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

// A bitmap file: the file header, an info header of 40 bytes (or the 12-byte core header), a
// palette of 2^Bits entries up to 8 bits, then Data.
std::string Bmp(std::int32_t width, std::int32_t height, int bits, std::uint32_t compression, const std::string& data,
                bool coreHeader = false) {
    const std::string info = coreHeader ? Le(12, 4) + Le(width, 2) + Le(height, 2) + Le(1, 2) + Le(bits, 2)
                                        : Le(40, 4) + Le(width, 4) + Le(height, 4) + Le(1, 2) + Le(bits, 2) +
                                              Le(compression, 4) + std::string(20, '\0');
    // Four bytes per entry: 8 bytes for 1 bit, 1024 for 8 bits, none for 24.
    const std::string palette(bits <= 8 ? 4u << bits : 0, '\0');
    // The pixel data starts after the 14-byte file header, the info header and the palette: at 54
    // for 24 bits, at 1078 for 8 bits.
    const std::size_t offset = 14 + info.size() + palette.size();
    return "BM" + Le(static_cast<std::uint32_t>(offset + data.size()), 4) + Le(0, 4) +
           Le(static_cast<std::uint32_t>(offset), 4) + info + palette + data;
}

// A GIF of one Width x Height image coded by a real LZW coder (codes of growing width, a clear code
// when the table is full), four colours.
std::string Gif(int width, int height, const std::vector<std::uint8_t>& pixels, int screenWidth = 0,
                int screenHeight = 0) {
    constexpr int kMinimumBits = 2;
    // With two bits per pixel, codes 0 to 3 are the colours, 4 clears, 5 ends and 6 is the first
    // free entry; codes start 3 bits wide.
    constexpr std::uint32_t kClear = 1 << kMinimumBits, kEnd = kClear + 1;
    std::string data;
    std::uint32_t accumulator = 0;
    int filled = 0, codeBits = kMinimumBits + 1;
    // Packs codes from the lowest bit up and emits each full byte. The clear code 4 followed by
    // colour 1, both 3 bits wide, leaves 4 + (1 << 3) = 12 with 6 bits filled, so no byte goes out
    // yet.
    auto put = [&](std::uint32_t code) {
        accumulator |= code << filled;
        for (filled += codeBits; filled >= 8; filled -= 8, accumulator >>= 8)
            data += static_cast<char>(accumulator & 0xFF);
    };
    std::map<std::pair<std::uint32_t, std::uint8_t>, std::uint32_t> table;
    std::uint32_t next = kEnd + 1;
    put(kClear);
    // Pixels must not be empty, and its values must stay below 4 to be valid colour codes.
    std::uint32_t prefix = pixels.front();
    for (std::size_t i = 1; i < pixels.size(); ++i) {
        if (const auto found = table.find({prefix, pixels[i]}); found != table.end()) {
            prefix = found->second;
            continue;
        }
        put(prefix);
        if (next < 4096) {
            table[{prefix, pixels[i]}] = next++;
            // A decoder's table runs one entry behind the coder's, so the width grows only once
            // the entry just added no longer fits: adding entry 8 moves from 3 to 4 bits, adding
            // entry 7 does not.
            if (next - 1 == (1u << codeBits) && codeBits < 12) ++codeBits;
        } else {
            // The clear code still goes out at the old width; resetting codeBits first would put
            // it out of step with the decoder.
            put(kClear);
            table.clear();
            next = kEnd + 1, codeBits = kMinimumBits + 1;
        }
        prefix = pixels[i];
    }
    put(prefix);
    put(kEnd);
    // The last code may end inside a byte, and its remaining bits are written padded with zeros.
    if (filled > 0) data += static_cast<char>(accumulator & 0xFF);
    std::string blocks;
    // GIF data travels in blocks of at most 255 bytes, each led by its length; the zero length
    // added below ends them.
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::string block = data.substr(at, 255);
        blocks += static_cast<char>(block.size()) + block;
    }
    return "GIF89a" + Le(screenWidth ? screenWidth : width, 2) + Le(screenHeight ? screenHeight : height, 2) +
           "\x81" + std::string(2, '\0') + std::string(12, '\x40') + "," + Le(0, 4) + Le(width, 2) + Le(height, 2) +
           '\0' + static_cast<char>(kMinimumBits) + blocks + '\0' + ";";
}

// Pixels of four colours that repeat only now and then, so that the LZW table fills and is cleared.
std::vector<std::uint8_t> Noise(std::size_t count) {
    std::vector<std::uint8_t> pixels(count);
    std::uint32_t state = 12345;
    for (std::uint8_t& pixel : pixels) {
        // The fixed seed gives the same pixels on every run. Bits 16 and 17 are taken because the
        // lowest bits of such a generator repeat after a few steps.
        state = state * 1103515245 + 12345;
        pixel = static_cast<std::uint8_t>(state >> 16 & 3);
    }
    return pixels;
}

std::string Marker(std::uint8_t code, const std::string& body) {
    // The length counts its own two bytes and is stored high byte first: a body of 65 bytes gives
    // 00 43 in hex.
    const auto length = static_cast<std::uint32_t>(body.size() + 2);
    return std::string{'\xFF', static_cast<char>(code), static_cast<char>(length >> 8), static_cast<char>(length & 0xFF)} +
           body;
}

// JPEG markers up to the entropy-coded data of one scan of a grey Width x Height frame: the frame
// (Kind: 0xC0 sequential, 0xC2 progressive, 0xC9 arithmetic), one-code Huffman tables, and a scan
// of the values First to Last of each block; then Data and the end marker.
std::string Jpeg(std::uint8_t kind, int width, int height, int first, int last, const std::string& data) {
    // Height comes before width in a JPEG frame, both high byte first; one component makes the
    // picture grey.
    const std::string frame = std::string{8, static_cast<char>(height >> 8), static_cast<char>(height & 0xFF),
                                          static_cast<char>(width >> 8), static_cast<char>(width & 0xFF), 1, 1, 0x11, 0};
    // One byte for class and number, then 16 counts of codes per length. The single code is one
    // bit long and stands for the value 0; the second table differs only in its first byte, which
    // makes it an AC table.
    std::string tables(17, '\0');
    tables[1] = 1;
    tables += '\0';
    const std::string scan = {1, 1, 0, static_cast<char>(first), static_cast<char>(last), 0};
    return "\xFF\xD8" + Marker(0xDB, std::string(65, '\x01')) + Marker(kind, frame) + Marker(0xC4, tables) +
           Marker(0xC4, '\x10' + tables.substr(1)) + Marker(0xDA, scan) + data + "\xFF\xD9";
}

std::string WrittenJpeg(int width, int height) {
    TRgbPicture picture{width, height, {}};
    // Three noise values per pixel, spread to 0, 85, 170 and 255.
    for (std::uint8_t value : Noise(static_cast<std::size_t>(width) * height * 3))
        picture.Pixels.push_back(static_cast<std::uint8_t>(value * 85));
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / "kq_picture_bytes.jpg";
    EXPECT_TRUE(WriteJpegFile(path.string(), picture, 90));
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile(path.string(), bytes, 1 << 20));
    std::filesystem::remove(path);
    return bytes;
}

TEST(PictureBytes, DeclaredSizesAgainstTheBytesThatHoldThem) {
    const std::string row24(8, '\x7F'); // two 24-bit pixels and their padding
    const std::string rle8Rows = "\x02\x05\x00\x00\x02\x06\x00\x00\x02\x07\x00\x01"s; // three rows, end
    const std::vector<std::uint8_t> noise = Noise(200 * 150);
    const std::string gif = Gif(200, 150, noise);
    const std::string jpeg = WrittenJpeg(64, 48);
    const std::size_t scan = jpeg.find("\xFF\xDA");
    // The scan header's length follows its marker and includes itself, so adding it to the
    // position after the marker gives the first entropy-coded byte.
    const std::size_t scanData = scan + 2 + (static_cast<std::uint8_t>(jpeg[scan + 2]) << 8 | static_cast<std::uint8_t>(jpeg[scan + 3]));
    // Holds is the expected answer. Rows of two 24-bit pixels take 8 bytes, but the last may lack
    // its padding: 8 + 8 + 6 = 22 bytes suffice, 21 do not. A 1-bit row of 33 pixels pads to 8
    // bytes. The RLE jump moves down 255 and then 44 rows, reaching row 299, the last of 300. The
    // GIF without image data ends right after its 10-byte image descriptor.
    const struct {
        const char* Name;
        std::string Bytes;
        bool Holds;
    } cases[] = {
        {"bmp rows", Bmp(2, 3, 24, 0, row24 + row24 + row24), true},
        {"bmp rows top-down", Bmp(2, -3, 24, 0, row24 + row24 + row24), true},
        {"bmp last row without padding", Bmp(2, 3, 24, 0, row24 + row24 + row24.substr(0, 6)), true},
        {"bmp a row short", Bmp(2, 3, 24, 0, row24 + row24 + row24.substr(0, 5)), false},
        {"bmp of 25 million pixels in 3 bytes", Bmp(5000, 5000, 24, 0, "\xFF\0\0"s), false},
        {"bmp lowest height", Bmp(2, INT32_MIN, 24, 0, row24), false},
        {"bmp 1-bit rows", Bmp(33, 2, 1, 0, std::string(16, '\0')), true},
        {"bmp core header", Bmp(2, 3, 24, 0, row24 + row24 + row24, true), true},
        {"bmp core header short", Bmp(2, 3, 24, 0, row24, true), false},
        {"rle8 ends of line to the last row", Bmp(2, 3, 8, 1, rle8Rows), true},
        {"rle8 end of bitmap before the last row", Bmp(2, 3, 8, 1, "\x02\x05\x00\x01"s), false},
        {"rle8 stream that runs out", Bmp(5000, 5000, 8, 1, "\xFF\x01\xFF\x01"s), false},
        {"rle8 jump to the last row", Bmp(2, 300, 8, 1, "\x00\x02\x00\xFF\x00\x02\x00\x2C\x02\x01"s), true},
        {"rle8 pixels as they are, cut", Bmp(8, 2, 8, 1, "\x00\x08\x01\x02\x03"s), false},
        {"rle4 pixels as they are", Bmp(5, 2, 4, 2, "\x00\x05\x12\x34\x50\x00\x00\x00\x05\x11"s), true},
        {"gif", gif, true},
        {"gif cut", gif.substr(0, gif.size() - 100), false},
        {"gif without image data", gif.substr(0, gif.find(',') + 10), false},
        // The screen outside the first image is the reader's background.
        {"gif small image on a large screen", Gif(2, 2, {0, 1, 2, 3}, 4000, 4000), true},
        {"jpeg", jpeg, true},
        // 72 blocks (4:2:0) of two bits at the least: 18 bytes.
        {"jpeg cut in its scan", jpeg.substr(0, scanData + 10), false},
        {"jpeg of 25 million pixels in one byte", Jpeg(0xC0, 5000, 5000, 0, 63, "\0"s), false},
        // 100 blocks of one bit at the least: 13 bytes.
        {"jpeg progressive, first dc values", Jpeg(0xC2, 80, 80, 0, 0, std::string(13, '\0')), true},
        {"jpeg progressive, dc values short", Jpeg(0xC2, 80, 80, 0, 0, std::string(12, '\0')), false},
        {"jpeg progressive without dc values", Jpeg(0xC2, 80, 80, 1, 5, std::string(100, '\0')), false},
        {"jpeg arithmetic coding, left to the reader", Jpeg(0xC9, 5000, 5000, 0, 63, "\0"s), true},
        {"png, left to the reader", "\x89PNG\r\n\x1A\n"s, true},
        {"empty", "", true},
    };
    // True also covers input left for the reader to judge, such as PNG, arithmetic coding and the
    // empty string.
    for (const auto& c : cases)
        EXPECT_EQ(PictureBytesHoldDeclaredSize(c.Bytes), c.Holds) << c.Name;
}

} // namespace
} // namespace kq

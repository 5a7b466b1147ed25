#include "kernel/files/picture_bytes.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace kq {

namespace {

// An unsigned field of Size bytes at At, 0 where the bytes end.
std::uint32_t Field(std::string_view bytes, std::size_t at, int size, bool bigEndian = false) {
    if (at > bytes.size() || bytes.size() - at < static_cast<std::size_t>(size)) return 0;
    std::uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
        const int from = bigEndian ? i : size - 1 - i;
        value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(from)]);
    }
    return value;
}

std::uint8_t Byte(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint8_t>(bytes[at]);
}

// ---- BMP ----------------------------------------------------------------------------------------

constexpr std::size_t kBmpFileHeader = 14;
constexpr std::uint32_t kBmpRle8 = 1, kBmpRle4 = 2;

// Whether a run-length stream from At reaches the last of Rows rows before its end of bitmap or
// the end of the bytes. Rows advance by ends of line and by the downward part of jumps.
bool RunLengthReachesLastRow(std::string_view bytes, std::size_t at, std::uint64_t rows, bool fourBits) {
    std::uint64_t row = 0;
    while (row + 1 < rows) {
        if (bytes.size() - at < 2) return false;
        const std::uint8_t count = Byte(bytes, at), code = Byte(bytes, at + 1);
        at += 2;
        if (count != 0) continue; // a run of one colour
        if (code == 0) {          // end of line
            ++row;
        } else if (code == 1) { // end of bitmap
            return false;
        } else if (code == 2) { // a jump right and down
            if (bytes.size() - at < 2) return false;
            row += Byte(bytes, at + 1);
            at += 2;
        } else { // Code pixels as they are, padded to a whole word
            const std::size_t pixelBytes = fourBits ? (code + 1u) / 2 : code;
            const std::size_t padded = (pixelBytes + 1) / 2 * 2;
            if (bytes.size() - at < padded) return false;
            at += padded;
        }
    }
    return true;
}

bool BmpHoldsDeclaredSize(std::string_view bytes) {
    const std::uint32_t infoSize = Field(bytes, kBmpFileHeader, 4);
    std::int64_t width, height;
    std::uint32_t bits, compression = 0;
    if (infoSize == 12) { // the old core header of 16-bit fields
        width = Field(bytes, 18, 2), height = Field(bytes, 20, 2), bits = Field(bytes, 24, 2);
    } else if (infoSize >= 16) {
        width = static_cast<std::int32_t>(Field(bytes, 18, 4));
        height = static_cast<std::int32_t>(Field(bytes, 22, 4));
        bits = Field(bytes, 28, 2);
        if (infoSize >= 20) compression = Field(bytes, 30, 4);
    } else {
        return true;
    }
    const std::uint64_t rows = static_cast<std::uint64_t>(std::abs(height));
    if (width <= 0 || rows == 0) return true;
    // The rows begin at the offset the file header gives, and never inside the headers.
    const std::size_t headers = kBmpFileHeader + infoSize;
    const std::size_t offset = Field(bytes, 10, 4);
    const std::size_t start = offset >= headers ? offset : headers;
    if (start > bytes.size()) return false;
    if (compression == kBmpRle8 || compression == kBmpRle4)
        return RunLengthReachesLastRow(bytes, start, rows, compression == kBmpRle4);
    if (compression != 0 && compression != 3 && compression != 6) return true; // not rows of pixels
    const std::uint64_t rowBits = static_cast<std::uint64_t>(width) * bits;
    const std::uint64_t stride = (rowBits + 31) / 32 * 4, lastRow = (rowBits + 7) / 8;
    if (stride == 0) return true;
    const std::uint64_t left = bytes.size() - start;
    return left >= lastRow && (left - lastRow) / stride >= rows - 1;
}

// ---- GIF ----------------------------------------------------------------------------------------

constexpr int kLzwMaxBits = 12;
constexpr std::size_t kLzwCodes = std::size_t{1} << kLzwMaxBits;

// Reads codes of a changing width from the concatenated data of an image's sub-blocks.
class TCodeReader {
public:
    explicit TCodeReader(std::vector<std::uint8_t> data) : Data_(std::move(data)) {}
    bool Read(int width, std::uint32_t& code) {
        if (Data_.size() * 8 - Bit_ < static_cast<std::size_t>(width)) return false;
        code = 0;
        for (int i = 0; i < width; ++i, ++Bit_)
            code |= static_cast<std::uint32_t>(Data_[Bit_ / 8] >> (Bit_ % 8) & 1) << i;
        return true;
    }

private:
    std::vector<std::uint8_t> Data_;
    std::size_t Bit_ = 0;
};

// The pixels an LZW stream decodes into, counted up to Needed: each code stands for a string whose
// length the table keeps, the strings themselves are never made.
std::uint64_t LzwPixels(TCodeReader codes, int minimumBits, std::uint64_t needed) {
    const std::uint32_t clear = 1u << minimumBits, end = clear + 1;
    std::array<std::uint32_t, kLzwCodes> lengths;
    lengths.fill(1);
    int width = minimumBits + 1;
    std::uint32_t next = clear + 2, code = 0;
    std::int64_t previous = -1;
    std::uint64_t pixels = 0;
    while (pixels < needed && codes.Read(width, code)) {
        if (code == clear) {
            width = minimumBits + 1, next = clear + 2, previous = -1;
            continue;
        }
        if (code == end || code > next || (previous < 0 && code >= clear)) break;
        if (previous < 0) {
            pixels += 1, previous = code;
            continue;
        }
        const std::uint32_t length = code < next ? lengths[code] : lengths[previous] + 1;
        pixels += length;
        if (next < kLzwCodes) {
            lengths[next++] = lengths[previous] + 1;
            if (next == (1u << width) && width < kLzwMaxBits) ++width;
        }
        previous = code;
    }
    return pixels;
}

// Sub-blocks from At (a length byte, that many bytes, until a length of 0); At moves past them.
std::vector<std::uint8_t> SubBlocks(std::string_view bytes, std::size_t& at) {
    std::vector<std::uint8_t> data;
    while (at < bytes.size()) {
        const std::size_t length = Byte(bytes, at++);
        if (length == 0) break;
        const std::size_t taken = std::min(length, bytes.size() - at);
        data.insert(data.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                    bytes.begin() + static_cast<std::ptrdiff_t>(at + taken));
        at += taken;
    }
    return data;
}

// A colour table's bytes when Flags say it is there.
std::size_t ColorTableBytes(std::uint8_t flags) {
    return flags & 0x80 ? 3u << ((flags & 7) + 1) : 0;
}

bool GifHoldsDeclaredSize(std::string_view bytes) {
    std::size_t at = 13 + ColorTableBytes(static_cast<std::uint8_t>(Field(bytes, 10, 1)));
    while (at < bytes.size()) {
        const std::uint8_t block = Byte(bytes, at++);
        if (block == 0x21) { // an extension: its label, then sub-blocks
            ++at;
            SubBlocks(bytes, at);
            continue;
        }
        if (block != 0x2C) return true; // the trailer, or what no reader takes for an image
        const std::uint64_t frame = std::uint64_t{Field(bytes, at + 4, 2)} * Field(bytes, at + 6, 2);
        at += 9 + ColorTableBytes(static_cast<std::uint8_t>(Field(bytes, at + 8, 1)));
        if (at >= bytes.size()) return frame == 0;
        const int minimumBits = Byte(bytes, at++);
        if (minimumBits < 1 || minimumBits >= kLzwMaxBits) return true;
        return LzwPixels(TCodeReader(SubBlocks(bytes, at)), minimumBits, frame) >= frame;
    }
    return true;
}

// ---- JPEG ---------------------------------------------------------------------------------------

struct TJpegComponent {
    std::uint8_t Id = 0;
    std::uint64_t Blocks = 0;
    bool Covered = false;
};

struct TJpegFrame {
    bool Progressive = false;
    std::vector<TJpegComponent> Components;
};

// A frame of Huffman-coded blocks (sequential or progressive); false for the other kinds, which
// the check leaves to the reader.
bool ReadJpegFrame(std::uint8_t marker, std::string_view segment, TJpegFrame& frame) {
    if (marker != 0xC0 && marker != 0xC1 && marker != 0xC2) return false;
    const std::uint64_t height = Field(segment, 1, 2, true), width = Field(segment, 3, 2, true);
    const std::size_t count = Field(segment, 5, 1);
    if (height == 0 || segment.size() < 6 + count * 3) return false;
    std::uint32_t maxH = 1, maxV = 1;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t sampling = Byte(segment, 7 + i * 3);
        maxH = std::max<std::uint32_t>(maxH, sampling >> 4), maxV = std::max<std::uint32_t>(maxV, sampling & 15);
    }
    frame.Progressive = marker == 0xC2;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t sampling = Byte(segment, 7 + i * 3);
        const std::uint64_t columns = (width * (sampling >> 4) + maxH - 1) / maxH;
        const std::uint64_t lines = (height * (sampling & 15) + maxV - 1) / maxV;
        frame.Components.push_back({Byte(segment, 6 + i * 3), ((columns + 7) / 8) * ((lines + 7) / 8), false});
    }
    return true;
}

// The bytes of entropy-coded data from At up to the next marker (a stuffed 0xFF counts as data,
// restart markers are skipped); At moves to that marker or the end.
std::uint64_t EntropyBytes(std::string_view bytes, std::size_t& at) {
    std::uint64_t count = 0;
    while (at < bytes.size()) {
        if (Byte(bytes, at) != 0xFF) {
            ++count, ++at;
            continue;
        }
        if (at + 1 >= bytes.size()) break;
        const std::uint8_t next = Byte(bytes, at + 1);
        if (next == 0x00) {
            ++count, at += 2;
        } else if (next >= 0xD0 && next <= 0xD7) {
            at += 2;
        } else {
            break;
        }
    }
    return count;
}

// Whether the scan's bytes hold the bits its blocks need at the least; marks the components whose
// values the scan brings.
bool ScanHoldsItsBlocks(std::string_view header, std::uint64_t dataBytes, TJpegFrame& frame) {
    const std::size_t count = Field(header, 0, 1);
    const std::size_t spectrum = 1 + count * 2;
    const bool firstDc = Field(header, spectrum, 1) == 0 && (Field(header, spectrum + 2, 1) >> 4) == 0;
    const std::uint64_t bitsPerBlock = frame.Progressive ? (firstDc ? 1 : 0) : 2;
    std::uint64_t blocks = 0;
    for (std::size_t i = 0; i < count && bitsPerBlock > 0; ++i) {
        const auto id = Field(header, 1 + i * 2, 1);
        const auto component = std::find_if(frame.Components.begin(), frame.Components.end(),
                                            [id](const TJpegComponent& c) { return c.Id == id; });
        if (component == frame.Components.end()) continue;
        blocks += component->Blocks;
        component->Covered = true;
    }
    return dataBytes >= (blocks * bitsPerBlock + 7) / 8;
}

bool JpegHoldsDeclaredSize(std::string_view bytes) {
    TJpegFrame frame;
    bool haveFrame = false;
    std::size_t at = 2;
    while (at + 1 < bytes.size()) {
        if (Byte(bytes, at) != 0xFF) { // bytes before a marker, which the reader passes over
            ++at;
            continue;
        }
        const std::uint8_t marker = Byte(bytes, at + 1);
        at += 2;
        if (marker == 0xFF) {
            --at; // a fill byte before the marker
            continue;
        }
        if (marker == 0xD9) break;
        if ((marker >= 0xD0 && marker <= 0xD8) || marker == 0x01) continue;
        const std::size_t length = Field(bytes, at, 2, true);
        if (length < 2) return true;
        const std::string_view segment = bytes.substr(at + 2, std::min(length - 2, bytes.size() - at - 2));
        at += length;
        const bool isFrame = (marker >= 0xC0 && marker <= 0xCF) && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (isFrame) {
            if (haveFrame || !ReadJpegFrame(marker, segment, frame)) return true;
            haveFrame = true;
        } else if (marker == 0xDA) {
            if (!haveFrame) return true;
            at = std::min(at, bytes.size());
            if (!ScanHoldsItsBlocks(segment, EntropyBytes(bytes, at), frame)) return false;
        }
    }
    if (!haveFrame) return true;
    for (const TJpegComponent& component : frame.Components)
        if (!component.Covered) return false;
    return true;
}

bool StartsWith(std::string_view bytes, std::string_view signature) {
    return bytes.substr(0, signature.size()) == signature;
}

} // namespace

bool PictureBytesHoldDeclaredSize(std::string_view bytes) {
    if (StartsWith(bytes, "BM")) return BmpHoldsDeclaredSize(bytes);
    if (StartsWith(bytes, "GIF87a") || StartsWith(bytes, "GIF89a")) return GifHoldsDeclaredSize(bytes);
    if (StartsWith(bytes, "\xFF\xD8")) return JpegHoldsDeclaredSize(bytes);
    return true;
}

} // namespace kq

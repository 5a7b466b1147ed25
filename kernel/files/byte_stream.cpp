/*
 * Turns numbers and strings into a flat run of bytes and back. Every read passes through Raw,
 * which checks the bytes left and then advances; a field that does not fit throws, and
 * ReadAfterSignature turns that into false. Fields carry no tags, so they must be read in the
 * order they were written.
 */
#include "kernel/files/byte_stream.h"

#include <bit>
#include <cstring>
#include <fstream>

#include "kernel/files/windows1252.h"

namespace kq {

void TByteReader::Need(std::size_t size) const {
    if (size > Left()) throw EByteStreamError("The file ends in the middle of a field.");
}

std::string_view TByteReader::Raw(std::size_t size) {
    Need(size);
    // The view points into the caller's bytes, which must outlive it.
    const std::string_view raw = Bytes_.substr(Pos_, size);
    Pos_ += size;
    return raw;
}

std::uint8_t TByteReader::Byte() {
    return static_cast<std::uint8_t>(Raw(1)[0]);
}

std::int32_t TByteReader::Int32() {
    const std::string_view raw = Raw(4);
    std::uint32_t value = 0;
    // Starts at the highest byte: 2C 01 00 00 gives 0, 0, 1, then 256 + 44 = 300. The unsigned
    // cast keeps bytes from 80 hex up from being sign-extended.
    for (int i = 3; i >= 0; --i)
        value = value << 8 | static_cast<std::uint8_t>(raw[static_cast<std::size_t>(i)]);
    return static_cast<std::int32_t>(value);
}

double TByteReader::Double() {
    const std::string_view raw = Raw(8);
    std::uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | static_cast<std::uint8_t>(raw[static_cast<std::size_t>(i)]);
    return std::bit_cast<double>(bits);
}

std::size_t TByteReader::Count(std::size_t minItemSize) {
    const std::int32_t count = Int32();
    if (count < 0) throw EByteStreamError("A count in the file is negative.");
    // Dividing avoids an overflowing product: 20 bytes left hold 20 / 8 = 2 items of 8 bytes, so a
    // count of 3 is refused.
    if (minItemSize > 0 && static_cast<std::size_t>(count) > Left() / minItemSize)
        throw EByteStreamError("A count in the file exceeds what the file holds.");
    return static_cast<std::size_t>(count);
}

std::string TByteReader::String() {
    return Cp1252ToUtf8(Raw(Count(1)));
}

void TByteWriter::Int32(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void TByteWriter::Double(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        Byte(static_cast<std::uint8_t>(bits >> (8 * i)));
}

void TByteWriter::String(std::string_view utf8) {
    const std::string bytes = Utf8ToCp1252(utf8);
    // The length is that of the converted bytes, which can be fewer than the UTF-8 ones.
    Int32(static_cast<std::int32_t>(bytes.size()));
    Raw(bytes);
}

std::string LinesToFileText(const std::string& lines) {
    std::string text;
    std::size_t start = 0;
    // "a" and "a\n" both give one line, "a\r\n"; an empty text gives no line.
    while (start < lines.size()) {
        std::size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        text += lines.substr(start, end - start) + "\r\n";
        start = end + 1;
    }
    return text;
}

std::string LinesFromFileText(const std::string& text) {
    std::string lines;
    for (char c : text)
        if (c != '\r') lines += c;
    if (!lines.empty() && lines.back() == '\n') lines.pop_back();
    return lines;
}

bool ReadAfterSignature(std::string_view bytes, std::string_view signature,
                        const std::function<bool(TByteReader&)>& read) {
    if (bytes.substr(0, signature.size()) != signature) return false;
    TByteReader reader(bytes.substr(signature.size()));
    try {
        return read(reader);
    } catch (const EByteStreamError&) {
        return false;
    }
}

bool ReadWholeFile(const std::string& fileName, std::string& bytes, std::size_t maxSize) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    bytes.clear();
    char buffer[65536];
    // The last, partial block makes read fail, so gcount decides whether bytes are still to be
    // kept.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
        if (bytes.size() > maxSize) return false;
    }
    return !in.bad();
}

} // namespace kq

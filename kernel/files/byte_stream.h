#pragma once
// Little-endian fields of the small binary files of result windows (chart and Gantt files): a
// reader over the bytes of a whole file that checks every field against the bytes left, and a
// writer that collects the bytes. Strings are an int32 byte count and that many Windows-1252
// bytes; inside the program they are UTF-8.

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kq {

// A field that the bytes left cannot hold.
class EByteStreamError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TByteReader {
public:
    explicit TByteReader(std::string_view bytes) : Bytes_(bytes) {}
    std::uint8_t Byte();
    bool Bool() { return Byte() != 0; }
    std::int32_t Int32();
    double Double();
    std::string String();
    std::string_view Raw(std::size_t size);
    // A count read as int32 that must not be negative and whose items, each at least
    // MinItemSize bytes, must fit into the bytes left.
    std::size_t Count(std::size_t minItemSize);
    std::size_t Left() const { return Bytes_.size() - Pos_; }

private:
    void Need(std::size_t size) const;
    std::string_view Bytes_;
    std::size_t Pos_ = 0;
};

class TByteWriter {
public:
    void Byte(std::uint8_t value) { Bytes_ += static_cast<char>(value); }
    void Bool(bool value) { Byte(value ? 1 : 0); }
    void Int32(std::int32_t value);
    void Double(double value);
    void String(std::string_view utf8);
    void Raw(std::string_view bytes) { Bytes_ += bytes; }
    const std::string& Bytes() const { return Bytes_; }

private:
    std::string Bytes_;
};

// Lines separated by "\n" as a file stores them: each followed by CR LF.
std::string LinesToFileText(const std::string& lines);
// The reverse: CR dropped, a last line break dropped.
std::string LinesFromFileText(const std::string& text);

// Reads the bytes after Signature with Read; false when the bytes do not begin with Signature,
// when Read gives false or when a field does not fit into the bytes left.
bool ReadAfterSignature(std::string_view bytes, std::string_view signature,
                        const std::function<bool(TByteReader&)>& read);

// The whole file, false when it cannot be read; a file larger than MaxSize is refused.
bool ReadWholeFile(const std::string& fileName, std::string& bytes, std::size_t maxSize);

} // namespace kq

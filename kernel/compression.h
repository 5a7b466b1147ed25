#pragma once
// The compressed text form of script files: an 8-byte marker followed by one zlib stream
// (level 9) of the text, every line ending in CR LF. The form is not scrambled.

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/text_lines.h"

namespace kq {

inline constexpr std::string_view kCompressedTextMarker{"KQ\x63\x01\x08\x08\x08\x08", 8};

// The largest text a script file may hold, read as it is or inflated from the compressed form.
inline constexpr std::size_t kMaxScriptTextSize = std::size_t{256} << 20;

// File problems of ReadFileText and CompressStringListToFile.
class EKQCompression : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Deflate failures.
class ECompressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Inflate failures, damaged or truncated streams, and texts above kMaxScriptTextSize.
class EDecompressionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prefix + " (Code): " + the stream's message, or zlib's text of Code when the stream has none.
std::string ZlibErrorText(const char* prefix, int code, const char* streamMessage);

// True when Bytes is longer than the marker and begins with it.
bool HasCompressedTextMarker(std::string_view bytes);

// Appends the compressed text form of Lines to TextFile, which the caller has opened for appending.
// Nothing is written when Lines is empty. Raises ECompressionError or, when the file cannot be
// written, EKQCompression.
void CompressStringListToFile(std::ostream& textFile, const std::vector<std::string>& lines);
void CompressStringListToFile(std::ostream& textFile, const TTextLines& lines);

// The text of Source, a whole file in the compressed text form (marker included).
std::string DecompressText(std::string_view source);

// The whole file as one text; when Decompress is set and the file holds the compressed text form,
// its decompressed text. Raises EKQCompression when the file cannot be opened or read, or is empty.
std::string ReadFileText(const std::string& fileName, bool decompress);

} // namespace kq

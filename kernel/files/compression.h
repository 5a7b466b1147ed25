#pragma once
// The compressed text form of script files: an 8-byte marker followed by one zlib stream
// (level 9) of the text, every line ending in CR LF. The form is not scrambled.

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace kq {

inline constexpr std::string_view kCompressedTextMarker{"KQ\x63\x01\x08\x08\x08\x08", 8};

// The largest script text read or inflated, so that a damaged length cannot make one allocate without bound.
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

// The compressed text form written to Out as its text arrives: the marker, then deflate's output
// whenever its area is full. Deflate is fed without flushes, so the output does not depend on how
// the text is cut into pieces. Raises ECompressionError, or EKQCompression when Out fails.
class TTextDeflater {
public:
    explicit TTextDeflater(std::ostream& out);
    ~TTextDeflater();
    TTextDeflater(const TTextDeflater&) = delete;
    TTextDeflater& operator=(const TTextDeflater&) = delete;

    // Line followed by CR LF.
    void AddLine(std::string_view line);
    // Text as it stands (whole lines with their CR LF, or any piece of the text).
    void AddText(std::string_view text);
    // Ends the stream and writes the rest of the output.
    void Finish();

private:
    char* InputArea();
    void Append(std::string_view bytes);
    void DeflatePending();
    // Runs deflate over Data until it is taken whole (with Z_FINISH: until the stream ends),
    // writing the output area whenever it is full.
    void Deflate(const char* data, std::size_t count, int flush);
    void WriteOutput();
    int Check(int code);

    std::ostream& mOut;
    std::vector<char> mWork;
    std::size_t mOutFill = 0;
    std::size_t mPending = 0;
    z_stream mStream{};
    bool mStreamOpen = false;
};

// The text of Source, a whole file in the compressed text form (marker included), of at most Limit
// bytes.
std::string DecompressText(std::string_view source, std::size_t limit = kMaxScriptTextSize);

// The text of Source, as DecompressText gives it, inflated piece by piece as it is read: a large
// model's text then needs no memory of its size. Raises what DecompressText raises, a damaged stream
// or a text above Limit only when the reading reaches it. Source must outlive the inflater.
// Checked: the stream has already been read whole and its check value compared (CheckedTextLength),
// so this reading does not compare it again.
class TTextInflater {
public:
    TTextInflater(std::string_view source, std::size_t limit = kMaxScriptTextSize, bool checked = false);
    ~TTextInflater();
    TTextInflater(const TTextInflater&) = delete;
    TTextInflater& operator=(const TTextInflater&) = delete;

    // Up to Room (at least 1) more bytes of the text into Into; 0 at its end.
    std::size_t Read(char* into, std::size_t room);

private:
    [[noreturn]] void Fail(int code);
    // Refuses the stream that has just ended when its check value is not that of the text read.
    void CompareCheckValue() const;

    std::size_t mLimit;
    std::size_t mProduced = 0;
    bool mEnded = false;
    bool mComparing;
    std::uint32_t mCheckValue; // of the text read so far
    z_stream mStream{};
};

// The length of the text of Source, inflated whole into a small buffer and dropped: raises what
// DecompressText raises, so that a damaged text is refused before any of it is used.
std::size_t CheckedTextLength(std::string_view source, std::size_t limit = kMaxScriptTextSize);

// The check value stored at the end of the zlib stream Stream, which inflate has just ended: the four
// bytes it took last, big-endian. A reader that turned zlib's own comparing off (inflateValidate)
// compares it with AdlerCheckValue of the bytes it inflated.
std::uint32_t StoredCheckValue(const z_stream& stream);

// The check value of a zlib stream (Adler-32) continued from Adler over Size bytes at Data, as zlib's
// adler32 gives it. Summed 16 bytes at a time: four times as fast as zlib's own, whose summing is
// most of an inflate of the compressed text form.
std::uint32_t AdlerCheckValue(std::uint32_t adler, const void* data, std::size_t size);
// The check value of no bytes, where AdlerCheckValue starts.
inline constexpr std::uint32_t kAdlerStart = 1;

// The whole file as one text; when Decompress is set and the file holds the compressed text form,
// its decompressed text. Raises EKQCompression when the file cannot be opened or read, or is empty.
std::string ReadFileText(const std::string& fileName, bool decompress);

} // namespace kq

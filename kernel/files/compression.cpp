#include "kernel/files/compression.h"

#include <zlib.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <ostream>

#include "kernel/files/text_file.h"

namespace kq {

std::string ZlibErrorText(const char* prefix, int code, const char* streamMessage) {
    return std::string(prefix) + " (" + std::to_string(code) +
           "): " + (streamMessage ? streamMessage : zError(code));
}

bool HasCompressedTextMarker(std::string_view bytes) {
    return bytes.size() > kCompressedTextMarker.size() && bytes.starts_with(kCompressedTextMarker);
}

namespace {

// One work buffer: the output area at its start, the input area of whole lines at its end.
constexpr std::size_t kWorkSize = 1048560;
constexpr std::size_t kInputAreaSize = 16382;
constexpr std::size_t kOutputAreaSize = kWorkSize - kInputAreaSize;

} // namespace

TTextDeflater::TTextDeflater(std::ostream& out) : mOut(out), mWork(kWorkSize) {
    std::copy(kCompressedTextMarker.begin(), kCompressedTextMarker.end(), mWork.begin());
    mOutFill = kCompressedTextMarker.size();
    Check(deflateInit(&mStream, Z_BEST_COMPRESSION));
    mStreamOpen = true;
}

TTextDeflater::~TTextDeflater() {
    if (mStreamOpen) deflateEnd(&mStream);
}

void TTextDeflater::AddLine(std::string_view line) {
    // A line whose CR LF would not fit into an empty input area is deflated from its own memory.
    if (line.size() + kLineEnd.size() > kInputAreaSize) {
        AddText(line);
        Append(kLineEnd);
        return;
    }
    if (mPending + line.size() + kLineEnd.size() > kInputAreaSize) DeflatePending();
    Append(line);
    Append(kLineEnd);
    if (mPending >= kInputAreaSize) DeflatePending();
}

void TTextDeflater::AddText(std::string_view text) {
    DeflatePending();
    Deflate(text.data(), text.size(), Z_NO_FLUSH);
}

void TTextDeflater::Finish() {
    DeflatePending();
    Deflate(nullptr, 0, Z_FINISH);
    WriteOutput();
}

char* TTextDeflater::InputArea() {
    return mWork.data() + kOutputAreaSize;
}

void TTextDeflater::Append(std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), InputArea() + mPending);
    mPending += bytes.size();
}

void TTextDeflater::DeflatePending() {
    Deflate(InputArea(), mPending, Z_NO_FLUSH);
    mPending = 0;
}

void TTextDeflater::Deflate(const char* data, std::size_t count, int flush) {
    if (count == 0 && flush == Z_NO_FLUSH) return;
    mStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
    mStream.avail_in = static_cast<uInt>(count);
    for (;;) {
        mStream.next_out = reinterpret_cast<Bytef*>(mWork.data() + mOutFill);
        mStream.avail_out = static_cast<uInt>(kOutputAreaSize - mOutFill);
        const int code = Check(deflate(&mStream, flush));
        mOutFill = kOutputAreaSize - mStream.avail_out;
        if (mOutFill == kOutputAreaSize) WriteOutput();
        const bool done = flush == Z_FINISH ? code == Z_STREAM_END : mStream.avail_in == 0;
        if (done) return;
    }
}

void TTextDeflater::WriteOutput() {
    if (mOutFill == 0) return;
    mOut.write(mWork.data(), static_cast<std::streamsize>(mOutFill));
    mOut.flush();
    if (!mOut) throw EKQCompression("Can not write file.");
    mOutFill = 0;
}

int TTextDeflater::Check(int code) {
    if (code < 0) throw ECompressionError(ZlibErrorText("Compression error", code, mStream.msg));
    return code;
}

// zlib's own comparing of the check value is turned off: the inflater sums the text itself, faster.
TTextInflater::TTextInflater(std::string_view source, std::size_t limit, bool checked)
    : mLimit(limit), mComparing(!checked), mCheckValue(kAdlerStart) {
    if (!source.starts_with(kCompressedTextMarker))
        throw EDecompressionError(
            "Decompression error: the text does not begin with the compressed text marker");
    source.remove_prefix(kCompressedTextMarker.size());
    if (source.size() > limit)
        throw EDecompressionError("Decompression error: the compressed text is larger than " +
                                  std::to_string(limit) + " bytes");
    if (const int code = inflateInit(&mStream); code != Z_OK) Fail(code);
    inflateValidate(&mStream, 0);
    mStream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.data()));
    mStream.avail_in = static_cast<uInt>(source.size());
}

TTextInflater::~TTextInflater() {
    inflateEnd(&mStream);
}

std::size_t TTextInflater::Read(char* into, std::size_t room) {
    if (mEnded) return 0;
    if (mProduced >= mLimit)
        throw EDecompressionError("Decompression error: the text inflates to more than " +
                                  std::to_string(mLimit) + " bytes");
    room = std::min({room, mLimit - mProduced, std::size_t{std::numeric_limits<uInt>::max()}});
    mStream.next_out = reinterpret_cast<Bytef*>(into);
    mStream.avail_out = static_cast<uInt>(room);
    const int code = inflate(&mStream, Z_FINISH);
    const std::size_t count = room - mStream.avail_out;
    mProduced += count;
    mEnded = code == Z_STREAM_END;
    // A full output area is the one reason to go on; anything else is a damaged stream.
    if (!mEnded && ((code != Z_OK && code != Z_BUF_ERROR) || mStream.avail_out != 0)) Fail(code);
    if (mComparing) {
        mCheckValue = AdlerCheckValue(mCheckValue, into, count);
        if (mEnded) CompareCheckValue();
    }
    return count;
}

// zlib's text for a difference is kept.
void TTextInflater::CompareCheckValue() const {
    if (StoredCheckValue(mStream) != mCheckValue)
        throw EDecompressionError(ZlibErrorText("Decompression error", Z_DATA_ERROR, "incorrect data check"));
}

void TTextInflater::Fail(int code) {
    throw EDecompressionError(ZlibErrorText("Decompression error", code, mStream.msg));
}

std::size_t CheckedTextLength(std::string_view source, std::size_t limit) {
    TTextInflater inflater(source, limit);
    std::vector<char> scratch(std::size_t{64} << 10);
    std::size_t length = 0;
    while (const std::size_t count = inflater.Read(scratch.data(), scratch.size()))
        length += count;
    return length;
}

namespace {

constexpr std::uint32_t kAdlerBase = 65521;
// The most bytes after which the sums, taken modulo the base, still fit: zlib's 5552, in whole steps
// of 16.
constexpr std::size_t kAdlerBlock = 5552 / 16 * 16;

} // namespace

std::uint32_t StoredCheckValue(const z_stream& stream) {
    const Bytef* const value = stream.next_in - 4;
    return std::uint32_t{value[0]} << 24 | std::uint32_t{value[1]} << 16 | std::uint32_t{value[2]} << 8 |
           value[3];
}

// Per block of N bytes x(1..N): A grows by their sum, B by N times A before the block plus the sum of
// (N - j + 1) x(j). In steps of 16 bytes, that weight is 16 times the steps after the byte's own
// plus 16 - i for the byte at i in its step: the sums of the steps before each step (Before) and the
// bytes weighed 16 down to 1 (Weighed) give it.
std::uint32_t AdlerCheckValue(std::uint32_t adler, const void* data, std::size_t size) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint64_t a = adler & 0xFFFF;
    std::uint64_t b = adler >> 16;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128i firstWeights = _mm_setr_epi16(16, 15, 14, 13, 12, 11, 10, 9);
    const __m128i lastWeights = _mm_setr_epi16(8, 7, 6, 5, 4, 3, 2, 1);
    while (size >= 16) {
        const std::size_t block = std::min(size, kAdlerBlock) & ~std::size_t{15};
        size -= block;
        __m128i sum = zero, before = zero, weighed = zero;
        for (const std::uint8_t* const end = bytes + block; bytes != end; bytes += 16) {
            const __m128i step = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
            before = _mm_add_epi32(before, sum);
            sum = _mm_add_epi32(sum, _mm_sad_epu8(step, zero)); // two 64-bit halves, each below 2^32
            weighed = _mm_add_epi32(
                weighed, _mm_add_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(step, zero), firstWeights),
                                       _mm_madd_epi16(_mm_unpackhi_epi8(step, zero), lastWeights)));
        }
        alignas(16) std::uint32_t sums[3][4];
        _mm_store_si128(reinterpret_cast<__m128i*>(sums[0]), sum);
        _mm_store_si128(reinterpret_cast<__m128i*>(sums[1]), before);
        _mm_store_si128(reinterpret_cast<__m128i*>(sums[2]), weighed);
        const std::uint64_t blockSum = std::uint64_t{sums[0][0]} + sums[0][2];
        const std::uint64_t beforeSum = std::uint64_t{sums[1][0]} + sums[1][2];
        const std::uint64_t weighedSum = std::uint64_t{sums[2][0]} + sums[2][1] + sums[2][2] + sums[2][3];
        b = (b + block * a + 16 * beforeSum + weighedSum) % kAdlerBase;
        a = (a + blockSum) % kAdlerBase;
    }
#endif
    while (size > 0) {
        const std::size_t block = std::min(size, kAdlerBlock);
        size -= block;
        for (const std::uint8_t* const end = bytes + block; bytes != end; ++bytes) {
            a += *bytes;
            b += a;
        }
        a %= kAdlerBase;
        b %= kAdlerBase;
    }
    return static_cast<std::uint32_t>(b << 16 | a);
}

namespace {

class FileHandle {
public:
    explicit FileHandle(const std::string& name) : mFd(::open(name.c_str(), O_RDONLY | O_CLOEXEC)) {}
    ~FileHandle() {
        if (mFd >= 0) ::close(mFd);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Fd() const { return mFd; }

private:
    int mFd;
};

// Reads up to Size bytes; fewer when the file has shrunk since its size was taken.
std::string ReadUpTo(int fd, std::size_t size) {
    std::string text(size, '\0');
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, text.data() + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        // A read that fails says so; "File length is zero." would send the modeller to look at the size.
        if (n < 0) throw EKQCompression("Can not read file.");
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    text.resize(done);
    return text;
}

} // namespace

void CompressStringListToFile(std::ostream& textFile, const std::vector<std::string>& lines) {
    if (lines.empty()) return;
    TTextDeflater deflater(textFile);
    for (const std::string& line : lines)
        deflater.AddLine(line);
    deflater.Finish();
}

// The text grows by a step of the compressed size whenever it is full.
std::string DecompressText(std::string_view source, std::size_t limit) {
    TTextInflater inflater(source, limit);
    const std::size_t step = std::max<std::size_t>((source.size() + 1023) / 1024 * 1024, 1024);
    std::string text;
    std::size_t size = 0;
    for (;;) {
        if (size == text.size()) text.resize(size + step);
        const std::size_t count = inflater.Read(text.data() + size, text.size() - size);
        if (count == 0) break;
        size += count;
    }
    text.resize(size);
    return text;
}

std::string ReadFileText(const std::string& fileName, bool decompress) {
    FileHandle file(fileName);
    struct stat info {};
    if (file.Fd() < 0 || ::fstat(file.Fd(), &info) != 0 || !S_ISREG(info.st_mode))
        throw EKQCompression("Invalid file handle.");
    if (info.st_size <= 0) throw EKQCompression("File length is zero.");
    if (static_cast<std::uint64_t>(info.st_size) > kMaxScriptTextSize)
        throw EKQCompression("File is larger than " + std::to_string(kMaxScriptTextSize) + " bytes.");
    std::string text = ReadUpTo(file.Fd(), static_cast<std::size_t>(info.st_size));
    if (decompress && HasCompressedTextMarker(text)) return DecompressText(text);
    return text;
}

} // namespace kq

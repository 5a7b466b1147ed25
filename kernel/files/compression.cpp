#include "kernel/files/compression.h"

#include <zlib.h>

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

TTextInflater::TTextInflater(std::string_view source, std::size_t limit) : mLimit(limit) {
    if (!source.starts_with(kCompressedTextMarker))
        throw EDecompressionError(
            "Decompression error: the text does not begin with the compressed text marker");
    source.remove_prefix(kCompressedTextMarker.size());
    if (source.size() > limit)
        throw EDecompressionError("Decompression error: the compressed text is larger than " +
                                  std::to_string(limit) + " bytes");
    if (const int code = inflateInit(&mStream); code != Z_OK) Fail(code);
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
    return count;
}

void TTextInflater::Fail(int code) {
    if (code == Z_BUF_ERROR)
        throw EDecompressionError("Decompression error (" + std::to_string(Z_BUF_ERROR) +
                                  "): the compressed text ends too early");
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
